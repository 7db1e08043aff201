#pragma once
// The main window's timer, made from the program clock: at most one tick is
// pending at a time, and ticks missed while the program was busy are not caught up.

#include <cstdint>

class WindowTimer {
public:
    void Start(uint64_t now, int periodMs)
    {
        mPeriod = periodMs > 0 ? static_cast<uint64_t>(periodMs) : 1;
        mNextTick = now + mPeriod;
        mRunning = true;
    }
    void Stop() { mRunning = false; }
    bool Running() const { return mRunning; }
    // True when a tick is due at `now`; the next one then lies a period later.
    bool Poll(uint64_t now)
    {
        if (!mRunning || now < mNextTick)
            return false;
        mNextTick = now + mPeriod;
        return true;
    }
    // Time until the next tick (0 when due); used to bound waits for events.
    uint64_t TimeToNextTick(uint64_t now) const { return !mRunning || now >= mNextTick ? 0 : mNextTick - now; }

private:
    uint64_t mPeriod = 10;
    uint64_t mNextTick = 0;
    bool mRunning = false;
};
