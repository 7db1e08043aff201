#pragma once
// The monotonic clock of the program: milliseconds for timing, a high-resolution
// counter for stopwatches and a fast tick counter for the profiler. Tests install a
// ManualClock so that nothing depends on real time.
//
// Honours: monotonic 64-bit milliseconds (since the first use), nanosecond counter,
// processor time-stamp ticks on x86. Leaves out: wall-clock time (see LocalTime.h).

#include <cstdint>

class Clock {
public:
    virtual ~Clock() = default;
    virtual uint64_t GetMilliseconds() = 0;
    // High-resolution counter and its counts per second; a frequency of 0 means the
    // counter is missing.
    virtual uint64_t GetCounter() = 0;
    virtual uint64_t GetCounterFrequency() = 0;
    // A fast monotonic tick count of unknown rate (measured against the counter).
    virtual uint64_t GetCpuTicks() = 0;
};

// The installed clock (the system clock unless a test installed another).
Clock& GetClock();
// Installs a clock; nullptr puts the system clock back. The caller keeps ownership.
void SetClock(Clock* clock);

// Shorthands for GetClock().GetMilliseconds() and friends.
uint64_t GetTickCountMs();
uint64_t GetPerformanceCounter();
uint64_t GetPerformanceFrequency();
uint64_t GetCpuTicks();

// A clock that only moves when told to. Its counter runs at 1,000,000 counts per
// second and its ticks at the set tick rate, all derived from one microsecond time
// unless set on their own.
class ManualClock : public Clock {
public:
    void SetMilliseconds(uint64_t ms) { mMicroseconds = ms * 1000; }
    void AdvanceMilliseconds(uint64_t ms) { mMicroseconds += ms * 1000; }
    void AdvanceMicroseconds(uint64_t us) { mMicroseconds += us; }
    // Simulates a machine without a high-resolution counter.
    void SetCounterMissing(bool missing) { mCounterMissing = missing; }
    void SetCpuTicksPerMicrosecond(uint64_t ticks) { mTicksPerMicrosecond = ticks; }
    // Each read of the counter then moves time on, so code that spins on it ends.
    void SetCounterStepMicroseconds(uint64_t us) { mCounterStep = us; }

    uint64_t GetMilliseconds() override { return mMicroseconds / 1000; }
    uint64_t GetCounter() override
    {
        if (mCounterMissing)
            return 0;
        const uint64_t now = mMicroseconds;
        mMicroseconds += mCounterStep;
        return now;
    }
    uint64_t GetCounterFrequency() override { return mCounterMissing ? 0 : 1000000; }
    uint64_t GetCpuTicks() override { return mMicroseconds * mTicksPerMicrosecond; }

private:
    uint64_t mMicroseconds = 0;
    uint64_t mTicksPerMicrosecond = 3000;
    uint64_t mCounterStep = 0;
    bool mCounterMissing = false;
};
