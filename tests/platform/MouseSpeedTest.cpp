/*
 * Checks that the mouse speed starts at 10, accepts 1 to 20 and keeps its last value when another
 * is refused.
 */
#include <gtest/gtest.h>

#include "platform/window/MouseSpeed.h"

TEST(SystemMouseSpeed, StoresSpeedsOfOneToTwentyAndRefusesOthers)
{
    SystemMouseSpeed speed;
    EXPECT_EQ(speed.Get(), 10);
    EXPECT_TRUE(speed.Set(15));
    EXPECT_EQ(speed.Get(), 15);
    for (int bad : {0, -3, 21}) {
        EXPECT_FALSE(speed.Set(bad));
        EXPECT_EQ(speed.Get(), 15);
    }
    EXPECT_TRUE(speed.Set(1));
    EXPECT_TRUE(speed.Set(20));
    EXPECT_EQ(speed.Get(), 20);
}
