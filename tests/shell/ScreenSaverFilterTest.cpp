/*
 * Passes made-up window messages to the filter and checks whether it lets them through, swallows
 * them or ends the screen saver. The filter keeps state between calls: the last pointer place, a
 * move count and whether it is closing. The other arguments are the current time and, if known,
 * the time of a monitor power change, both in milliseconds.
 */
#include <gtest/gtest.h>

#include "shell/ScreenSaverFilter.h"

namespace {

using Verdict = ScreenSaverFilter::Verdict;

DeferredMessage Make(MessageKind kind, int x = 0, int y = 0)
{
    DeferredMessage message;
    message.kind = kind;
    message.x = x;
    message.y = y;
    return message;
}

DeferredMessage Deactivate()
{
    DeferredMessage message = Make(MessageKind::ActivateApp);
    message.active = false;
    return message;
}

}  // namespace

TEST(ScreenSaverFilter, FullScreenAnyKeyButtonOrFourthMoveEndsIt)
{
    for (MessageKind kind : {MessageKind::KeyDown, MessageKind::SysKeyDown, MessageKind::LeftButtonDown,
                             MessageKind::RightButtonDown, MessageKind::MiddleButtonDown}) {
        ScreenSaverFilter filter(false, {100, 100});
        EXPECT_EQ(filter.Filter(Make(kind), 5000, std::nullopt), Verdict::End) << static_cast<int>(kind);
        EXPECT_TRUE(filter.Closing());
        // Once closing, the filter lets further input through instead of asking for the end again.
        EXPECT_EQ(filter.Filter(Make(kind), 5000, std::nullopt), Verdict::Pass);  // ends once
    }

    ScreenSaverFilter filter(false, {100, 100});
    EXPECT_EQ(filter.Filter(Make(MessageKind::MouseMove, 100, 100), 0, std::nullopt), Verdict::Swallow);
    EXPECT_EQ(filter.MoveCount(), 0);  // no move at the recorded place
    for (int i = 1; i <= 3; ++i)
        EXPECT_EQ(filter.Filter(Make(MessageKind::MouseMove, 100 + i, 100), 0, std::nullopt), Verdict::Swallow);
    // The moves to 101, 102 and 103 were swallowed; this fourth one ends it. The number of moves
    // decides, not their distance.
    EXPECT_EQ(filter.Filter(Make(MessageKind::MouseMove, 200, 100), 0, std::nullopt), Verdict::End);
    EXPECT_EQ(filter.Filter(Make(MessageKind::Timer), 0, std::nullopt), Verdict::Pass);
}

TEST(ScreenSaverFilter, InThePreviewInputIsSwallowedAndOnlyDeactivationOrCloseEndsIt)
{
    ScreenSaverFilter filter(true, {0, 0});
    EXPECT_EQ(filter.Filter(Make(MessageKind::KeyDown), 0, std::nullopt), Verdict::Swallow);
    EXPECT_EQ(filter.Filter(Make(MessageKind::LeftButtonDown), 0, std::nullopt), Verdict::Swallow);
    // Ten moves are well past the full-screen limit of four, so the preview does not apply it.
    for (int i = 1; i <= 10; ++i)
        EXPECT_EQ(filter.Filter(Make(MessageKind::MouseMove, i, i), 0, std::nullopt), Verdict::Swallow);
    EXPECT_FALSE(filter.Closing());
    EXPECT_EQ(filter.Filter(Deactivate(), 0, std::nullopt), Verdict::End);

    ScreenSaverFilter closed(true, {0, 0});
    EXPECT_EQ(closed.Filter(Make(MessageKind::Close), 0, std::nullopt), Verdict::End);
}

TEST(ScreenSaverFilter, MonitorPowerNoiseWithinASecondDoesNotEndIt)
{
    ScreenSaverFilter filter(false, {0, 0});
    // Five moves would normally be enough, but they come 500 ms after the power change and are not
    // counted.
    for (int i = 1; i <= 5; ++i)
        filter.Filter(Make(MessageKind::MouseMove, i, 0), 10500, 10000);
    EXPECT_FALSE(filter.Closing());
    EXPECT_EQ(filter.Filter(Deactivate(), 10999, 10000), Verdict::Pass);
    EXPECT_EQ(filter.Filter(Make(MessageKind::KeyDown), 10500, 10000), Verdict::End);  // a key is no noise

    ScreenSaverFilter later(false, {0, 0});
    // The quiet time is shorter than a full second: a difference of 999 ms is still ignored, while
    // exactly 1000 ms ends it.
    EXPECT_EQ(later.Filter(Deactivate(), 11000, 10000), Verdict::End);
}
