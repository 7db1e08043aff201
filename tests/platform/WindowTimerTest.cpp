#include <gtest/gtest.h>

#include "platform/window/WindowTimer.h"

TEST(WindowTimer, TicksOncePerPeriodAndNeverCatchesUp)
{
    WindowTimer timer;
    EXPECT_FALSE(timer.Poll(1000));  // not started
    timer.Start(1000, 10);
    EXPECT_FALSE(timer.Poll(1009));
    EXPECT_TRUE(timer.Poll(1010));
    EXPECT_FALSE(timer.Poll(1015));
    // A stall of half a second gives one tick, not fifty.
    EXPECT_TRUE(timer.Poll(1520));
    EXPECT_FALSE(timer.Poll(1525));
    EXPECT_EQ(timer.TimeToNextTick(1525), 5u);
    timer.Stop();
    EXPECT_FALSE(timer.Poll(5000));
}

TEST(WindowTimer, KeepsTickingBeyondThirtyTwoBitMilliseconds)
{
    WindowTimer timer;
    const uint64_t fiftyDays = 50ull * 24 * 3600 * 1000;  // past 2^32 ms
    timer.Start(fiftyDays, 10);
    EXPECT_FALSE(timer.Poll(fiftyDays + 9));
    EXPECT_TRUE(timer.Poll(fiftyDays + 10));
}
