/*
 * Tests HighResTimer against a ManualClock, so elapsed times are exact and no test has to wait.
 * The fixture installs its clock before each test and removes it afterwards, while the clock
 * object still exists. Tests move the clock by hand between timer calls and read the result in
 * milliseconds.
 */
#include "base/HighResTimer.h"

#include "platform/Clock.h"

#include <gtest/gtest.h>

namespace {
class HighResTimerTest : public ::testing::Test {
protected:
    void SetUp() override { SetClock(&mClock); }
    void TearDown() override { SetClock(nullptr); }
    ManualClock mClock;
};
} // namespace

TEST_F(HighResTimerTest, MeasuresWhileRunningAndKeepsTheValueWhenStopped)
{
    HighResTimer timer;
    EXPECT_EQ(timer.GetElapsedMs(), 0.0);
    timer.Start();
    mClock.AdvanceMicroseconds(12500);
    EXPECT_DOUBLE_EQ(timer.GetElapsedMs(), 12.5);
    mClock.AdvanceMilliseconds(3);
    timer.Stop();
    // Time that passes after Stop must not count: the value stays at 12.5 + 3 = 15.5.
    mClock.AdvanceMilliseconds(100);
    EXPECT_FALSE(timer.mRunning);
    EXPECT_DOUBLE_EQ(timer.GetElapsedMs(), 15.5);
    timer.Stop(); // stopping again changes nothing
    EXPECT_DOUBLE_EQ(timer.GetElapsedMs(), 15.5);
    // Start measures afresh, so the result below is 1.0 and not 16.5.
    timer.Start();
    mClock.AdvanceMilliseconds(1);
    EXPECT_DOUBLE_EQ(timer.GetElapsedMs(), 1.0);
}

TEST_F(HighResTimerTest, NoCounterMeansNoElapsedTime)
{
    // Set before Start, so the timer has no counter at either end of the measurement.
    mClock.SetCounterMissing(true);
    HighResTimer timer;
    timer.Start();
    mClock.AdvanceMilliseconds(5);
    EXPECT_EQ(timer.GetElapsedMs(), 0.0);
}

TEST_F(HighResTimerTest, LongRunsDoNotOverflow)
{
    HighResTimer timer;
    timer.Start();
    // 10^16 counts: the counts times 1000 no longer fit 64 bits.
    mClock.SetMilliseconds(10000000000000ull);
    EXPECT_DOUBLE_EQ(timer.GetElapsedMs(), 1e13);
}

// Reads the fields directly and needs no clock. It holds only while no other test in the same
// program leaves the global timer started.
TEST(HighResTimer, GlobalStartsIdle)
{
    EXPECT_FALSE(gHighResTimer.mRunning);
    EXPECT_EQ(gHighResTimer.mElapsedMs, 0.0);
}
