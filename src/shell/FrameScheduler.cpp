/*
 * Runs the main loop as a state machine spread over calls of RunLoopStep: pump messages, update,
 * finish the update, then draw or sleep. ScheduleFrame picks the work by comparing the time owed
 * in mPendingUpdateTime with the frame period, and kDone sends the next step back to the messages.
 * AccumulateElapsedTime adds to the time owed and each updated frame pays off one period.
 * DrawScreenIfDirty reports through mLastDrawFailed and mUpdatedSinceDraw, which steer the pacing
 * of later passes.
 */
#include "shell/FrameScheduler.h"

#include <algorithm>
#include <cmath>

#include "platform/Clock.h"

namespace {

constexpr double kMaxPendingMs = 200.0;
constexpr int kMaxYieldMs = 250;

// Counts nested RunLoopStep calls, so a step run from within a host callback shows as depth 2; the
// destructor restores the count on every return path.
class DepthGuard {
public:
    explicit DepthGuard(int& depth) : mDepth(depth) { ++mDepth; }
    ~DepthGuard() { --mDepth; }
    DepthGuard(const DepthGuard&) = delete;
    DepthGuard& operator=(const DepthGuard&) = delete;

private:
    int& mDepth;
};

}  // namespace

FrameScheduler::FrameScheduler(Clock& clock) : mClock(clock)
{
    mLastDrawTick = mClock.GetMilliseconds();
    mNextDrawTick = mLastDrawTick;
}

void FrameScheduler::SetVSyncBroken(bool broken)
{
    mVSyncBroken = broken;
    mVSyncBrokenCount = 0;
    mVSyncBrokenTestUpdates = 0;
    mVSyncBrokenTestStartTick = mClock.GetMilliseconds();
}

bool FrameScheduler::IsVSyncDriven() const
{
    // A draw phase that put nothing on screen also sets mLastDrawFailed, so pacing falls back to
    // the clock until a frame is presented.
    return !mLastDrawFailed && !mVSyncBroken && (!mIsPhysWindowed || mWaitForVSync) && mUpdateMultiplier == 1.0;
}

double FrameScheduler::UpdatePeriod() const
{
    return 1000.0 / (mRefreshRate * mUpdateMultiplier);
}

double FrameScheduler::UpdatesPerFrame() const
{
    // With a frame time of 10 ms, 60 Hz gives 1.67 updates per frame and 100 Hz gives 1.
    return 1000.0 / (static_cast<double>(mFrameTime) * mRefreshRate);
}

void FrameScheduler::AccumulateElapsedTime()
{
    const uint64_t now = mClock.GetMilliseconds();
    // The first call only sets the mark. The cap drops the rest of a long stall: 150 ms owed plus
    // 100 elapsed leaves 200.
    if (mLastTimeCheck)
        mPendingUpdateTime = std::min(mPendingUpdateTime + static_cast<double>(now - *mLastTimeCheck), kMaxPendingMs);
    mLastTimeCheck = now;
}

void FrameScheduler::ResetTiming()
{
    mPendingUpdateTime = 0.0;
    mLastTimeCheck = mClock.GetMilliseconds();
}

bool FrameScheduler::RunLoopStep(FrameHost& host, bool* updated)
{
    if (updated)
        *updated = false;
    if (mBreakLoops)
        return false;
    if (mLoopState == kDone)
        mLoopState = kMessages;
    DepthGuard depth(mLoopStepDepth);

    if (mLoopState == kMessages) {
        if (!host.ProcessMessages())
            mLoopState = kUpdate;
        return true;
    }
    if (mStepMode != 0) {
        if (mStepMode == 2) {
            host.Sleep(mFrameTime);
            mLoopState = kDone;
        } else {
            // Step mode 1 runs a single update and its draw phase, then turns into mode 2, which
            // only sleeps between message pumps.
            mStepMode = 2;
            if (host.TryUpdateOneStep())
                ++mUpdateCount;
            host.UpdateDrawnFrame(1.0f);
            DrawScreenIfDirty(host);
        }
        return true;
    }
    // ScheduleFrame's result tells only whether a sleep was refused, so an update is detected by
    // the count.
    const int before = mUpdateCount;
    ScheduleFrame(host, true);
    if (updated)
        *updated = mUpdateCount != before;
    return true;
}

bool FrameScheduler::RunLoopIteration(FrameHost& host)
{
    for (;;) {
        bool updated = false;
        if (!RunLoopStep(host, &updated))
            return false;
        if (updated)
            return true;
    }
}

bool FrameScheduler::SleepFor(FrameHost& host, bool allowSleep, int ms, uint64_t& slept)
{
    if (!allowSleep)
        return false;
    ++mSleepCount;
    host.Sleep(ms);
    slept = static_cast<uint64_t>(ms);
    return true;
}

bool FrameScheduler::DrawOrSleep(FrameHost& host, bool allowSleep, double period, uint64_t& slept)
{
    mLoopState = kDone;
    mConsecutiveUpdates = 0;
    if (mUpdatedSinceDraw) {
        DrawScreenIfDirty(host);
        return true;
    }
    // Rounded up: a remainder below a millisecond is slept too, not spun away.
    const int ms = static_cast<int>(std::ceil(period - mPendingUpdateTime));
    // With a period of 10 and 3.4 ms owed this sleeps 7 ms.
    if (ms > 0)
        return SleepFor(host, allowSleep, ms, slept);
    return true;
}

void FrameScheduler::CheckVSync(uint64_t now)
{
    ++mVSyncBrokenTestUpdates;
    // One test spans the updates of a nominal second, rounded up: 100 at 10 ms.
    if (mVSyncBrokenTestUpdates < (mFrameTime + 999) / mFrameTime)
        return;
    // Presenting that waits for the blank cannot fit 100 updates into 800 ms.
    if (now - mVSyncBrokenTestStartTick <= 800) {
        // Three fast tests in a row are needed, and only SetVSyncBroken clears the flag again.
        if (++mVSyncBrokenCount >= 3)
            mVSyncBroken = true;
    } else {
        mVSyncBrokenCount = 0;
    }
    mVSyncBrokenTestStartTick = now;
    mVSyncBrokenTestUpdates = 0;
}

bool FrameScheduler::ScheduleFrame(FrameHost& host, bool allowSleep)
{
    host.HandleShutdownRequest();
    const bool vsyncDriven = IsVSyncDriven();
    uint64_t slept = 0;

    if (mUpdateMultiplier <= 0.0) {
        // Stopped: no updates and no drawing, but the next step pumps messages again.
        mLoopState = kDone;
        mConsecutiveUpdates = 0;
        if (!SleepFor(host, allowSleep, mFrameTime, slept))
            return false;
        host.ProcessSafeDeleteList();
        return true;
    }
    const double period = UpdatePeriod();
    const double perFrame = UpdatesPerFrame();
    const uint64_t now = mClock.GetMilliseconds();
    // When the display sets the pace, time is added only after a present, in DrawScreenIfDirty.
    if (!vsyncDriven)
        AccumulateElapsedTime();

    if (mLoopState == kUpdate) {
        ++mConsecutiveUpdates;
        const int cap = static_cast<int>(std::ceil(mUpdateMultiplier * 10.0));
        // At a period of 10 ms, display pacing updates once the last update had its draw phase or
        // 7 ms are owed; clock pacing needs the full 10.
        bool runUpdate = true;
        // After `cap` updates in a row a draw phase comes first.
        if (mConsecutiveUpdates > cap && host.IsLoadingCompletedHandled())
            runUpdate = false;
        else if (vsyncDriven)
            runUpdate = !mUpdatedSinceDraw || mPendingUpdateTime >= std::trunc(0.75 * period);
        else
            runUpdate = mPendingUpdateTime >= period;

        if (!runUpdate) {
            if (!DrawOrSleep(host, allowSleep, period, slept))
                return false;
        } else {
            if (mUpdateMultiplier == 1.0)
                CheckVSync(now);
            if (host.TryUpdateOneStep()) {
                ++mUpdateCount;
                mLoopState = kAfterUpdate;
                mUpdatedSinceDraw = true;
            } else {
                // Idle-suspended: nothing runs, so wait a period instead of retrying at once.
                mLoopState = kDone;
                mConsecutiveUpdates = 0;
                if (!SleepFor(host, allowSleep, mFrameTime, slept))
                    return false;
            }
        }
    } else if (mLoopState == kAfterUpdate) {
        mLoopState = kDone;
        mUpdateFTimeAcc += perFrame - 1.0;
        host.ProcessSafeDeleteList();
        // At 1.67 updates per frame the first frame leaves 0.67; the next reaches 1.33, runs a
        // second update and keeps 0.33. A refused update stays owed.
        while (mUpdateFTimeAcc >= 1.0) {
            ++mConsecutiveUpdates;
            if (!host.TryUpdateOneStep())
                break;
            ++mUpdateCount;
            host.ProcessSafeDeleteList();
            mUpdateFTimeAcc -= 1.0;
        }
        host.UpdateDrawnFrame(static_cast<float>(perFrame));
        host.ProcessSafeDeleteList();
        // One period pays for the whole frame, including the extra updates above.
        mPendingUpdateTime -= period;
        if (vsyncDriven) {
            mPendingUpdateTime -= 0.2;
            if (mPendingUpdateTime <= 0.0)
                mPendingUpdateTime = 0.0;
        }
    } else {
        if (!DrawOrSleep(host, allowSleep, period, slept))
            return false;
    }

    if (host.IsYieldingToLoading()) {
        // The busy time includes the sleep: 30 ms of work without sleep gives a 60 ms pause, while
        // 2 ms of work and 10 slept give -6 and no pause.
        const int64_t busy = static_cast<int64_t>(mClock.GetMilliseconds() - now);
        const int64_t t = std::min<int64_t>(2 * busy - 3 * static_cast<int64_t>(slept), kMaxYieldMs);
        // Zero still gives up the processor. A false result here can follow an update that already
        // ran.
        if (t >= 0) {
            if (!allowSleep)
                return false;
            host.Sleep(static_cast<int>(t));
        }
    }
    host.ProcessSafeDeleteList();
    return true;
}

bool FrameScheduler::DrawScreenIfDirty(FrameHost& host)
{
    const bool drawn = [&] {
        if (host.RetryFailedPresent())
            return false;
        host.RefreshOverlay();
        const uint64_t now = mClock.GetMilliseconds();
        if (!mLastIdleCheck || now - *mLastIdleCheck > 1000) {
            host.CheckScreenSaverIdle(now);
            mLastIdleCheck = now;
        }
        if (host.IsIdleSuspended())
            return false;
        if (now - mLastDrawTick >= 1000)
            host.MarkAllDirty();  // a full frame at least once a second
        if (!host.DrawScreen() || now < mNextDrawTick)
            return false;
        ++mDrawCount;
        const uint64_t drawn = mClock.GetMilliseconds();
        mDrawTime += drawn - now;
        mLastDrawTick = drawn;
        host.DrawOverlay();
        host.PresentFrame();
        host.FramePresented();
        AccumulateElapsedTime();
        const uint64_t presented = mClock.GetMilliseconds();
        mScreenBltTime = presented - drawn;
        // While loading, the tick moves on from its old value: a 5 ms draw adds 50, a 40 ms draw
        // 75.
        if (host.IsLoadingThreadRunning()) {
            // While loading, frames come at least 50 ms apart.
            mNextDrawTick += std::max<uint64_t>(presented - now, 15) + 35;
            if (mNextDrawTick < presented)
                mNextDrawTick = presented;
        } else {
            mNextDrawTick = presented;
        }
        return true;
    }();
    mLastDrawFailed = !drawn;
    // Cleared even if nothing was drawn, so the loop sleeps or updates instead of trying the draw
    // again at once.
    mUpdatedSinceDraw = false;
    return drawn;
}
