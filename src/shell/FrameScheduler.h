#pragma once
// The main loop's schedule: which step of a pass runs next, when fixed updates
// are owed, when to draw and when to sleep. It owns the loop's timing state and
// calls back into the application for the work (FrameHost), with the time taken
// from the program clock, so tests drive it on a manual clock.
//
// Sections: FrameHost (what the application does for the loop); FrameScheduler
// (RunLoopStep, ScheduleFrame, DrawScreenIfDirty and the timing they share).
//
// Time is 64-bit milliseconds throughout: nothing stalls when a 32-bit tick
// count would wrap. A multiplier of 0 or less stops updates and drawing but still
// pumps messages and sleeps a period per pass, as does an update refused while
// the system screen saver has the machine.

#include <cstdint>
#include <optional>

class Clock;

class FrameHost {
public:
    virtual ~FrameHost() = default;

    // Pumps the window's messages and hands on at most one deferred message;
    // returns whether further deferred messages wait.
    virtual bool ProcessMessages() = 0;
    // Carries out a Shutdown that another thread asked for (called at every frame step).
    virtual void HandleShutdownRequest() = 0;
    // One fixed update unless the program is idle-suspended (false: none ran).
    virtual bool TryUpdateOneStep() = 0;
    virtual void UpdateDrawnFrame(float frameFraction) = 0;
    virtual void ProcessSafeDeleteList() = 0;
    // Waits up to ms milliseconds (0: gives up the processor); input may end it early.
    virtual void Sleep(int ms) = 0;

    virtual bool IsLoadingCompletedHandled() = 0;  // switches the cap of updates in a row on
    virtual bool IsYieldingToLoading() = 0;        // the loading thread runs: leave it time
    virtual bool IsLoadingThreadRunning() = 0;     // started and not completed: frames 50 ms apart

    // The draw phase.
    // When the last present failed: presents again and returns true (nothing is drawn then).
    virtual bool RetryFailedPresent() = 0;
    virtual void CheckScreenSaverIdle(uint64_t now) = 0;
    virtual bool IsIdleSuspended() = 0;
    virtual void MarkAllDirty() = 0;
    // Draws the widget tree when dirty (or the cursor changed); true when a frame was drawn.
    virtual bool DrawScreen() = 0;
    // Puts the drawn frame on screen (compose, present).
    virtual void PresentFrame() = 0;
    // The debug overlay: refreshed at every draw phase, drawn onto a frame that is
    // about to be presented.
    virtual void RefreshOverlay() {}
    virtual void DrawOverlay() {}
    // A drawn frame was presented.
    virtual void FramePresented() {}
};

class FrameScheduler {
public:
    enum LoopState { kMessages = 0, kUpdate = 1, kAfterUpdate = 2, kDone = 3 };

    explicit FrameScheduler(Clock& clock);

    // Settings the application changes.
    void SetFrameTime(int ms) { mFrameTime = ms > 0 ? ms : 1; }
    void SetRefreshRate(int hz) { mRefreshRate = hz > 0 ? hz : 60; }
    void SetUpdateMultiplier(double multiplier) { mUpdateMultiplier = multiplier; }
    void SetWaitForVSync(bool wait) { mWaitForVSync = wait; }
    void SetPhysWindowed(bool windowed) { mIsPhysWindowed = windowed; }
    // The renderer restarted: it knows whether presenting waits for the vertical blank again.
    void SetVSyncBroken(bool broken);
    void SetStepMode(int mode) { mStepMode = mode; }
    void SetBreakLoops(bool breakLoops) { mBreakLoops = breakLoops; }

    // One state of the loop; false only while the loops are told to break.
    bool RunLoopStep(FrameHost& host, bool* updated);
    // Loop steps until one ran an update (true) or the loops break (false).
    bool RunLoopIteration(FrameHost& host);
    // The frame step; false when it would sleep but sleeping is not allowed.
    bool ScheduleFrame(FrameHost& host, bool allowSleep);
    // The draw phase; true when a frame was drawn and presented.
    bool DrawScreenIfDirty(FrameHost& host);

    void AccumulateElapsedTime();
    // Forgets the time owed (after message boxes, window drags, mode changes).
    void ResetTiming();

    // Whether drawing is paced by the display's vertical blank now.
    bool IsVSyncDriven() const;
    double UpdatePeriod() const;       // ms of real time per fixed update
    double UpdatesPerFrame() const;    // fixed updates per drawn frame

    int LoopState() const { return mLoopState; }
    int LoopStepDepth() const { return mLoopStepDepth; }
    int StepMode() const { return mStepMode; }
    double PendingUpdateTime() const { return mPendingUpdateTime; }
    bool VSyncBroken() const { return mVSyncBroken; }
    bool UpdatedSinceDraw() const { return mUpdatedSinceDraw; }
    bool LastDrawFailed() const { return mLastDrawFailed; }
    int UpdateCount() const { return mUpdateCount; }
    int DrawCount() const { return mDrawCount; }
    int SleepCount() const { return mSleepCount; }
    uint64_t DrawTime() const { return mDrawTime; }
    uint64_t ScreenBltTime() const { return mScreenBltTime; }
    uint64_t LastDrawTick() const { return mLastDrawTick; }
    uint64_t NextDrawTick() const { return mNextDrawTick; }

private:
    void CheckVSync(uint64_t now);
    bool DrawOrSleep(FrameHost& host, bool allowSleep, double period, uint64_t& slept);
    bool SleepFor(FrameHost& host, bool allowSleep, int ms, uint64_t& slept);

    Clock& mClock;
    int mFrameTime = 10;
    int mRefreshRate = 100;
    double mUpdateMultiplier = 1.0;
    bool mWaitForVSync = false;
    bool mIsPhysWindowed = true;
    bool mBreakLoops = false;
    int mStepMode = 0;

    int mLoopState = kMessages;
    int mLoopStepDepth = 0;
    int mConsecutiveUpdates = 0;
    bool mUpdatedSinceDraw = true;
    bool mLastDrawFailed = false;
    double mUpdateFTimeAcc = 0.0;
    double mPendingUpdateTime = 0.0;
    std::optional<uint64_t> mLastTimeCheck;

    bool mVSyncBroken = false;
    int mVSyncBrokenCount = 0;
    uint64_t mVSyncBrokenTestStartTick = 0;
    int mVSyncBrokenTestUpdates = 0;

    uint64_t mLastDrawTick;
    uint64_t mNextDrawTick;
    std::optional<uint64_t> mLastIdleCheck;

    int mUpdateCount = 0;
    int mDrawCount = 0;
    int mSleepCount = 0;
    uint64_t mDrawTime = 0;
    uint64_t mScreenBltTime = 0;
};
