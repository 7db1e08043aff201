/*
 * Drives the frame scheduler against a fake application on a manual clock, so seconds of pacing
 * run without real waiting and give repeatable counts. The scheduler calls the host to pump
 * messages, update, draw, present and sleep; the host counts these calls, logs some as letters and
 * moves the clock by the costs a test sets. A test sets flags and costs, runs loop steps up to a
 * clock time, then compares counts or the order in the log. Time passes in the host's sleeps and
 * costs or when a test moves the clock, so a loop that does neither would stand still.
 */
#include <algorithm>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/Clock.h"
#include "shell/FrameScheduler.h"

namespace {

// The application side of the loop on a manual clock: sleeping moves the clock,
// and the other steps take the time the test gives them.
class FakeHost : public FrameHost {
public:
    explicit FakeHost(ManualClock& clock) : clock(clock) {}

    bool ProcessMessages() override
    {
        // A pass is counted even when the queue is empty. At most one message is taken, and the
        // result tells whether more remain: with 3 pending, three passes return true, true, false.
        ++messagePasses;
        if (pendingMessages > 0) {
            --pendingMessages;
            log += 'M';
        }
        return pendingMessages > 0;
    }
    void HandleShutdownRequest() override {}
    bool TryUpdateOneStep() override
    {
        // A refused update costs no time, so the scheduler has to sleep by itself or the clock
        // would stand still.
        if (idleSuspended)
            return false;
        ++updates;
        log += 'U';
        // An update can add dirt but not remove it, so a full redraw asked for earlier survives
        // until DrawScreen.
        dirty = dirty || updatesMakeDirty;
        clock.AdvanceMilliseconds(updateCost);
        // The callback runs after the count, the log and the clock have taken in this update, so
        // it sees the new values.
        if (onUpdate)
            onUpdate();
        return true;
    }
    void UpdateDrawnFrame(float f) override { lastFrameFraction = f; ++frameUpdates; }
    void ProcessSafeDeleteList() override { ++safeDeletes; }
    void Sleep(int ms) override
    {
        ++sleeps;
        sleptMs += ms;
        lastSleep = ms;
        // A sleep of zero or less is counted but moves no time; without the check a negative value
        // would become a huge unsigned advance.
        clock.AdvanceMilliseconds(static_cast<uint64_t>(ms > 0 ? ms : 0));
    }
    bool IsLoadingCompletedHandled() override { return loadingHandled; }
    bool IsYieldingToLoading() override { return yielding; }
    bool IsLoadingThreadRunning() override { return loadingRunning; }
    bool RetryFailedPresent() override { return presentFailed; }
    void CheckScreenSaverIdle(uint64_t) override { ++idleChecks; }
    bool IsIdleSuspended() override { return idleSuspended; }
    void MarkAllDirty() override { dirty = true; ++fullRedraws; }
    bool DrawScreen() override
    {
        // The draw cost is paid even when nothing is dirty. Drawing clears the mark, so a second
        // call without new dirt reports no frame.
        clock.AdvanceMilliseconds(drawCost);
        const bool drew = dirty;
        dirty = false;
        return drew;
    }
    void PresentFrame() override
    {
        ++presents;
        log += 'D';
        // The present cost can stand for the wait for the blank, which is how the full-screen
        // tests pace the loop.
        clock.AdvanceMilliseconds(presentCost);
    }
    void RefreshOverlay() override { ++overlayRefreshes; }
    void DrawOverlay() override { log += 'o'; }
    void FramePresented() override { log += 'p'; }

    ManualClock& clock;
    int pendingMessages = 0;
    int messagePasses = 0;
    int updates = 0;
    int frameUpdates = 0;
    int presents = 0;
    int sleeps = 0;
    // Starts at -1 so that no sleep at all differs from a sleep of 0.
    int lastSleep = -1;
    int64_t sleptMs = 0;
    int safeDeletes = 0;
    int idleChecks = 0;
    int fullRedraws = 0;
    int overlayRefreshes = 0;
    float lastFrameFraction = 0;
    bool dirty = false;
    // With this and the loading flags at their defaults, the host is past loading and each update
    // leaves something to draw.
    bool updatesMakeDirty = true;
    bool loadingHandled = true;
    bool yielding = false;
    bool loadingRunning = false;
    bool presentFailed = false;
    bool idleSuspended = false;
    uint64_t updateCost = 0;
    uint64_t drawCost = 0;
    uint64_t presentCost = 0;
    std::function<void()> onUpdate;
    // One letter per step, in the order they ran: M a message taken, U an update, o the overlay
    // drawn, D a present, p the call that follows it.
    std::string log;
};

class FrameSchedulerTest : public ::testing::Test {
protected:
    FrameSchedulerTest() : host(clock), scheduler(clock) {}

    // Runs loop steps for `ms` of clock time; fails when the loop spins without time passing.
    void RunFor(uint64_t ms)
    {
        // The loop stops at the first step that reaches the end, so the last sleep or cost may
        // overshoot it; the counts are therefore compared with a tolerance.
        const uint64_t end = clock.GetMilliseconds() + ms;
        int stepsWithoutTime = 0;
        while (clock.GetMilliseconds() < end) {
            const uint64_t before = clock.GetMilliseconds();
            // A failed ASSERT leaves just this helper; the calling test carries on with its own
            // checks.
            ASSERT_TRUE(scheduler.RunLoopStep(host, nullptr));
            // Some steps rightly take no time, such as a message pass or an update without cost,
            // so only a long unbroken series of them counts as spinning.
            stepsWithoutTime = clock.GetMilliseconds() == before ? stepsWithoutTime + 1 : 0;
            ASSERT_LT(stepsWithoutTime, 200) << "the loop spins without sleeping";
        }
    }

    // Longest run of updates between two presents in the log.
    int LongestUpdateRun() const
    {
        // Only a present ends a run; messages and overlay letters do not. The log "UMUoDpU" gives
        // 2, and a run still open at the end counts too.
        int longest = 0;
        int run = 0;
        for (char c : host.log) {
            if (c == 'U')
                longest = std::max(longest, ++run);
            else if (c == 'D')
                run = 0;
        }
        return longest;
    }

    // Must stay the first member: the host and the scheduler are built from it, and members are
    // built in the order they are declared.
    ManualClock clock;
    FakeHost host;
    FrameScheduler scheduler;
};

}  // namespace

TEST_F(FrameSchedulerTest, WindowedAt100HzOneUpdatePerTenMillisecondsAndOneFramePerUpdate)
{
    clock.SetMilliseconds(5000);
    // Starts the timing afresh at 5000, so the jump does not count as time owed. The run then
    // holds 2000 / 10 = 200 updates.
    scheduler.ResetTiming();
    RunFor(2000);
    EXPECT_NEAR(host.updates, 200, 2);
    EXPECT_NEAR(host.presents, 200, 2);
    EXPECT_GT(host.sleeps, 100);  // the rest of each period is slept
    EXPECT_FLOAT_EQ(host.lastFrameFraction, 1.0f);
    EXPECT_EQ(scheduler.UpdateCount(), host.updates);
}

TEST_F(FrameSchedulerTest, At60HzFiveUpdatesPerThreeDrawnFrames)
{
    scheduler.SetRefreshRate(60);
    scheduler.ResetTiming();
    RunFor(3000);
    // 100 updates a second over 60 frames give 5/3 per frame, so 3 s hold 300 updates and 180
    // frames.
    EXPECT_NEAR(scheduler.UpdatesPerFrame(), 1.6667, 1e-3);
    EXPECT_NEAR(host.presents, 180, 2);
    EXPECT_NEAR(host.updates, 300, 3);
    EXPECT_FLOAT_EQ(host.lastFrameFraction, static_cast<float>(1000.0 / 600.0));
}

TEST_F(FrameSchedulerTest, VSyncDrivenInFullScreenPresentingPacesTheLoop)
{
    struct Case {
        int hz;
        uint64_t presentMs;  // the present waits for the blank
        int frames;          // in 10 s
        int updates;
    };
    // At 60 Hz the blank comes every 16 ms here: 625 frames of 1.667 updates.
    for (const Case c : {Case{100, 10, 1000, 1000}, Case{60, 16, 625, 1042}}) {
        // Each case has its own clock, host and scheduler, so neither owed time nor a verdict on
        // the blank carries over from the last one.
        ManualClock caseClock;
        FakeHost caseHost(caseClock);
        FrameScheduler caseScheduler(caseClock);
        caseScheduler.SetRefreshRate(c.hz);
        caseScheduler.SetPhysWindowed(false);
        caseHost.presentCost = c.presentMs;
        caseScheduler.ResetTiming();
        ASSERT_TRUE(caseScheduler.IsVSyncDriven());
        const uint64_t end = 10000;
        int steps = 0;
        while (caseClock.GetMilliseconds() < end) {
            ASSERT_TRUE(caseScheduler.RunLoopStep(caseHost, nullptr));
            ASSERT_LT(++steps, 100000) << c.hz << " at " << caseClock.GetMilliseconds() << " log "
                                       << caseHost.log.substr(caseHost.log.size() > 40 ? caseHost.log.size() - 40 : 0);
        }
        EXPECT_FALSE(caseScheduler.VSyncBroken()) << c.hz;
        EXPECT_NEAR(caseHost.presents, c.frames, 2) << c.hz;
        EXPECT_NEAR(caseHost.updates, c.updates, 3) << c.hz;
    }
}

TEST_F(FrameSchedulerTest, PresentingThatDoesNotWaitTurnsVSyncPacingOffAfterThreeChecks)
{
    scheduler.SetPhysWindowed(false);
    host.presentCost = 1;  // 100 updates in about 100 ms
    // The blank is judged once per 100 updates, about every 100 ms here, so 250 ms hold two fast
    // checks, one short of the three needed.
    RunFor(250);
    EXPECT_FALSE(scheduler.VSyncBroken());
    RunFor(1000);
    EXPECT_TRUE(scheduler.VSyncBroken());
    EXPECT_FALSE(scheduler.IsVSyncDriven());
    // Paced by real time from then on.
    const int before = host.updates;
    RunFor(1000);
    // A present still costs just 1 ms, so 100 updates in a second show that the loop now sleeps
    // out the rest of each period.
    EXPECT_NEAR(host.updates - before, 100, 2);
    // A renderer restart trusts the blank again.
    scheduler.SetVSyncBroken(false);
    EXPECT_TRUE(scheduler.IsVSyncDriven());
}

TEST_F(FrameSchedulerTest, OneSlowCheckBetweenFastOnesStartsTheCountAgain)
{
    scheduler.SetPhysWindowed(false);
    host.presentCost = 1;
    // Two fast checks (100 updates each), one slow, two fast: never three fast in a row.
    int check = 0;
    // The counter reaches 2 at update 200 and 3 at update 300, so presents cost 9 ms between them
    // and that hundred takes about 900 ms.
    host.onUpdate = [&] {
        if (host.updates % 100 == 0)
            ++check;
        host.presentCost = check == 2 ? 9 : 1;
    };
    while (host.updates < 500)
        ASSERT_TRUE(scheduler.RunLoopStep(host, nullptr));
    EXPECT_FALSE(scheduler.VSyncBroken());
    // The slow third hundred resets the count and the fourth and fifth bring it back to two. The
    // sixth is the third fast one in a row, well before update 700.
    while (host.updates < 700)
        ASSERT_TRUE(scheduler.RunLoopStep(host, nullptr));
    EXPECT_TRUE(scheduler.VSyncBroken());
}

TEST_F(FrameSchedulerTest, AStallCatchesUpAtMost200MillisecondsInRunsOfTenAfterLoading)
{
    scheduler.ResetTiming();
    RunFor(100);
    // Clears the log of the warm-up, so the longest run found below comes from the stall.
    host.log.clear();
    const int before = host.updates;
    clock.AdvanceMilliseconds(5000);  // the machine stalled
    RunFor(300);
    // 200 ms owed (20 updates) plus the 300 ms run (30): not 530.
    EXPECT_NEAR(host.updates - before, 50, 2);
    // The 20 updates owed are split by a present after ten, so the screen keeps moving while the
    // loop catches up.
    EXPECT_EQ(LongestUpdateRun(), 10);
}

TEST_F(FrameSchedulerTest, BeforeLoadingIsHandledCatchUpUpdatesAreNotCapped)
{
    host.loadingHandled = false;
    scheduler.ResetTiming();
    RunFor(100);
    host.log.clear();
    clock.AdvanceMilliseconds(5000);
    RunFor(50);
    // The same stall as in the test above, but the 20 updates owed now run without a present
    // between them.
    EXPECT_GE(LongestUpdateRun(), 20);
}

TEST_F(FrameSchedulerTest, AFullFrameIsDrawnAtLeastOnceASecondWhenNothingChanges)
{
    // Nothing becomes dirty by itself, so a frame appears only when the scheduler marks the whole
    // screen dirty; 10 s should hold about ten.
    host.updatesMakeDirty = false;
    scheduler.ResetTiming();
    RunFor(10000);
    EXPECT_NEAR(host.updates, 1000, 2);
    EXPECT_NEAR(host.presents, 10, 1);
    EXPECT_GE(host.fullRedraws, 9);
    EXPECT_LE(host.idleChecks, 11);
}

TEST_F(FrameSchedulerTest, ZeroOrNegativeMultiplierStillPumpsMessagesAndSleeps)
{
    // The period is 10 ms divided by the multiplier, which gives nothing usable for zero or less.
    // The loop has to fall back on a fixed 10 ms sleep, about 100 passes in the second.
    for (double multiplier : {0.0, -1.0}) {
        ManualClock caseClock;
        FakeHost caseHost(caseClock);
        FrameScheduler caseScheduler(caseClock);
        caseScheduler.SetUpdateMultiplier(multiplier);
        caseHost.pendingMessages = 3;
        int steps = 0;
        while (caseClock.GetMilliseconds() < 1000) {
            ASSERT_TRUE(caseScheduler.RunLoopStep(caseHost, nullptr));
            ASSERT_LT(++steps, 1000) << "busy loop at multiplier " << multiplier;
        }
        EXPECT_EQ(caseHost.updates, 0);
        EXPECT_EQ(caseHost.presents, 0);
        EXPECT_EQ(caseHost.pendingMessages, 0);
        EXPECT_GE(caseHost.messagePasses, 90);  // one pass per 10 ms sleep
        EXPECT_EQ(caseHost.lastSleep, 10);
    }
}

TEST_F(FrameSchedulerTest, SlowMotionRunsQuarterSpeedWithThreeUpdatesInARow)
{
    scheduler.SetUpdateMultiplier(0.25);
    // 10 / 0.25 = 40 ms per update, so 2000 ms hold 50.
    EXPECT_DOUBLE_EQ(scheduler.UpdatePeriod(), 40.0);
    scheduler.ResetTiming();
    RunFor(2000);
    EXPECT_NEAR(host.updates, 50, 2);
    host.log.clear();
    clock.AdvanceMilliseconds(1000);
    RunFor(100);
    // In slow motion the limit on updates in a row is three, not the ten of normal speed.
    EXPECT_EQ(LongestUpdateRun(), 3);
}

TEST_F(FrameSchedulerTest, IdleSuspensionSleepsInsteadOfSpinningAndKeepsPumping)
{
    host.idleSuspended = true;
    host.pendingMessages = 5;
    scheduler.ResetTiming();
    RunFor(1000);
    EXPECT_EQ(host.updates, 0);
    EXPECT_EQ(host.presents, 0);
    EXPECT_EQ(host.pendingMessages, 0);
    // Also before loading is handled, when there is no cap of updates in a row.
    host.loadingHandled = false;
    RunFor(1000);
    host.idleSuspended = false;
    RunFor(1000);
    // The time owed is capped at 200 ms: at most 20 updates are caught up.
    EXPECT_GE(host.updates, 99);
    // The upper bound is the 100 updates of the last second plus the 20 caught up, with one to
    // spare; the lower bound allows for no catching up at all.
    EXPECT_LE(host.updates, 121);
}

TEST_F(FrameSchedulerTest, WhileLoadingTheMainThreadSleepsTwiceItsBusyTimeAtMost250)
{
    host.yielding = true;
    host.loadingRunning = true;
    host.loadingHandled = false;
    host.updateCost = 4;
    scheduler.ResetTiming();
    scheduler.RunLoopStep(host, nullptr);  // messages
    scheduler.RunLoopStep(host, nullptr);  // nothing owed yet: sleeps the period, then yields
    // Puts time in debt so that the next pair of steps reaches an update instead of sleeping out
    // the period.
    clock.AdvanceMilliseconds(20);
    host.sleeps = 0;
    scheduler.RunLoopStep(host, nullptr);  // messages
    scheduler.RunLoopStep(host, nullptr);  // one update of 4 ms
    EXPECT_EQ(host.updates, 1);
    // Twice the 4 ms that the update kept the thread busy.
    EXPECT_EQ(host.lastSleep, 8);
    host.updateCost = 400;
    scheduler.RunLoopStep(host, nullptr);  // after the update: extra updates none at 100 Hz
    scheduler.RunLoopStep(host, nullptr);
    scheduler.RunLoopStep(host, nullptr);
    // Twice 400 ms would be 800, so the limit applies.
    EXPECT_EQ(host.lastSleep, 250);
}

TEST_F(FrameSchedulerTest, WhileLoadingFramesAreAtLeast50MillisecondsApart)
{
    host.loadingRunning = true;
    host.loadingHandled = false;
    scheduler.ResetTiming();
    RunFor(1000);
    EXPECT_NEAR(host.updates, 100, 2);
    // 1000 / 50 = 20 frames, while the updates keep their full rate of 100 a second.
    EXPECT_NEAR(host.presents, 20, 2);
}

TEST_F(FrameSchedulerTest, TheClockMayPassThirtyTwoBitMilliseconds)
{
    // Starts 500 ms before a 32-bit millisecond count would wrap and ends 1500 ms after it. The
    // 2000 ms between must still give 200 updates.
    clock.SetMilliseconds((1ull << 32) - 500);
    // Built after the clock is set, so it starts from the late time; the fixture's own scheduler
    // is not run here.
    FrameScheduler late(clock);
    late.ResetTiming();
    const uint64_t end = (1ull << 32) + 1500;
    while (clock.GetMilliseconds() < end)
        ASSERT_TRUE(late.RunLoopStep(host, nullptr));
    EXPECT_NEAR(host.updates, 200, 2);
    EXPECT_NEAR(host.presents, 200, 2);
}

TEST_F(FrameSchedulerTest, EachPassHandsOnOneMessageAndUpdatesOnlyOnceTheQueueIsEmpty)
{
    host.pendingMessages = 3;
    clock.AdvanceMilliseconds(100);
    scheduler.ResetTiming();
    // One update is now due, yet it has to wait until all three messages are handed on.
    clock.AdvanceMilliseconds(10);
    for (int i = 0; i < 3; ++i) {
        // Starts as true so that the check shows the step itself writing false.
        bool updated = true;
        ASSERT_TRUE(scheduler.RunLoopStep(host, &updated));
        EXPECT_FALSE(updated);
    }
    EXPECT_EQ(host.log, "MMM");
    EXPECT_EQ(scheduler.LoopState(), FrameScheduler::kUpdate);
    EXPECT_TRUE(scheduler.RunLoopIteration(host));
    EXPECT_EQ(host.log, "MMMU");
}

TEST_F(FrameSchedulerTest, LoopStepDepthCountsNestedSteps)
{
    // A modal wait inside an update runs loop steps of its own, one level deeper.
    std::vector<int> depths;
    host.onUpdate = [&] {
        depths.push_back(scheduler.LoopStepDepth());
        // Only the first update nests a step; without this check each nested update could start
        // another.
        if (depths.size() == 1)
            scheduler.RunLoopStep(host, nullptr);
    };
    scheduler.ResetTiming();
    // Leaves time for two updates, one for the outer step and one for the nested step.
    clock.AdvanceMilliseconds(20);
    scheduler.RunLoopStep(host, nullptr);  // messages
    scheduler.RunLoopStep(host, nullptr);
    EXPECT_EQ(depths, (std::vector<int>{1, 2}));
    EXPECT_EQ(scheduler.LoopStepDepth(), 0);
}

TEST_F(FrameSchedulerTest, SingleStepModeRunsOneUpdateAndFrameThenWaits)
{
    scheduler.SetStepMode(1);
    scheduler.RunLoopStep(host, nullptr);  // messages
    scheduler.RunLoopStep(host, nullptr);
    EXPECT_EQ(host.updates, 1);
    EXPECT_EQ(host.presents, 1);
    // The scheduler itself moves from mode 1 to mode 2 once the update and its frame are done;
    // further steps in mode 2 add no update.
    EXPECT_EQ(scheduler.StepMode(), 2);
    for (int i = 0; i < 10; ++i)
        scheduler.RunLoopStep(host, nullptr);
    EXPECT_EQ(host.updates, 1);
    EXPECT_EQ(host.lastSleep, 10);
}

TEST_F(FrameSchedulerTest, BrokenLoopsRunNothing)
{
    scheduler.SetBreakLoops(true);
    bool updated = true;
    EXPECT_FALSE(scheduler.RunLoopStep(host, &updated));
    EXPECT_FALSE(updated);
    EXPECT_FALSE(scheduler.RunLoopIteration(host));
    // Not even messages are pumped, so the flag is tested before the first phase of a step.
    EXPECT_EQ(host.messagePasses, 0);
}

TEST_F(FrameSchedulerTest, AFailedPresentIsRetriedAndCountsAsNoFrame)
{
    host.presentFailed = true;
    scheduler.ResetTiming();
    RunFor(200);
    EXPECT_EQ(host.presents, 0);
    EXPECT_TRUE(scheduler.LastDrawFailed());
    host.presentFailed = false;
    RunFor(200);
    // 200 / 10 = 20 frames: the ones missed during the failure are not made up.
    EXPECT_NEAR(host.presents, 20, 2);
    EXPECT_FALSE(scheduler.LastDrawFailed());
}

TEST_F(FrameSchedulerTest, SleepsAreRefusedWhenNotAllowed)
{
    scheduler.ResetTiming();
    // Takes care of a frame that may be due at the start, which would give the scheduler something
    // to do other than sleep.
    scheduler.DrawScreenIfDirty(host);
    scheduler.RunLoopStep(host, nullptr);  // messages: state becomes update
    // Nothing owed and nothing to draw: the frame step would sleep.
    EXPECT_FALSE(scheduler.ScheduleFrame(host, false));
    EXPECT_EQ(host.sleeps, 0);
}

TEST_F(FrameSchedulerTest, OnlyAPresentedFrameGetsTheOverlayAndEndsTheCursorChange)
{
    // While loading, drawn frames whose time has not come are not presented.
    host.loadingRunning = true;
    host.loadingHandled = false;
    scheduler.ResetTiming();
    RunFor(500);
    int presented = 0;
    for (size_t i = host.log.find('D'); i != std::string::npos; i = host.log.find('D', i + 1)) {
        ++presented;
        // Checked before the log is read at i - 1, because i is unsigned and 0 - 1 would wrap to a
        // huge index.
        ASSERT_GT(i, 0u);
        EXPECT_EQ(host.log[i - 1], 'o');
        ASSERT_LT(i + 1, host.log.size());
        EXPECT_EQ(host.log[i + 1], 'p');
    }
    EXPECT_EQ(presented, host.presents);
    // The loop shows that each present has its p; equal totals show that no p stands without a
    // present.
    EXPECT_EQ(static_cast<int>(std::count(host.log.begin(), host.log.end(), 'p')), host.presents);
    // The overlay is refreshed at every draw phase, the skipped ones included.
    EXPECT_GT(host.overlayRefreshes, host.presents);
}
