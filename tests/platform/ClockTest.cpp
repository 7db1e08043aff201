/*
 * Checks the shared clock behind the free time functions, with the default source and with a
 * manual one that SetClock swaps in.
 */
#include "platform/Clock.h"

#include <gtest/gtest.h>

TEST(Clock, SystemClockIsMonotonic)
{
    SetClock(nullptr);
    const uint64_t first = GetTickCountMs();
    const uint64_t counter = GetPerformanceCounter();
    uint64_t last = first;
    for (int i = 0; i < 1000; ++i) {
        const uint64_t now = GetTickCountMs();
        ASSERT_GE(now, last);
        last = now;
    }
    EXPECT_GE(GetPerformanceCounter(), counter);
    EXPECT_GT(GetPerformanceFrequency(), 0u);
}

TEST(Clock, ManualClockReplacesAndRestores)
{
    ManualClock manual;
    manual.SetMilliseconds(5000);
    SetClock(&manual);
    EXPECT_EQ(GetTickCountMs(), 5000u);
    manual.AdvanceMilliseconds(10);
    EXPECT_EQ(GetTickCountMs(), 5010u);
    // The counter runs at 1000000 per second, so 5010 ms reads as 5010 * 1000 = 5010000.
    EXPECT_EQ(GetPerformanceCounter(), 5010000u);
    EXPECT_EQ(GetPerformanceFrequency(), 1000000u);
    manual.SetCounterMissing(true);
    EXPECT_EQ(GetPerformanceFrequency(), 0u);
    // The manual clock is a local, so it must be uninstalled before it goes out of scope.
    SetClock(nullptr);
    EXPECT_NE(&GetClock(), &manual);
}
