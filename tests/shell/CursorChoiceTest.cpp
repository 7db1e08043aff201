/*
 * Checks the rules that turn a cursor number into what the pointer looks like. A number maps to a
 * system cursor by table; ChooseCursor puts a custom image before it when one may be used, and
 * ScreenSaverCursorNumber changes the number itself while a screen saver runs.
 */
#include <gtest/gtest.h>

#include "shell/CursorChoice.h"

TEST(SystemCursorForNumber, FollowsTheCursorTable)
{
    // Thirteen entries, for the numbers 0 to 12.
    const CursorKind expected[kCursorCount] = {
        CursorKind::Arrow,    CursorKind::Hand,   CursorKind::Dragging, CursorKind::IBeam,    CursorKind::No,
        CursorKind::SizeAll,  CursorKind::SizeNESW, CursorKind::SizeNS, CursorKind::SizeNWSE, CursorKind::SizeWE,
        CursorKind::Arrow,    CursorKind::None,   CursorKind::Arrow,
    };
    for (int number = 0; number < kCursorCount; ++number)
        EXPECT_EQ(SystemCursorForNumber(number), expected[number]) << number;
    // Numbers on either side of the table give the arrow; 13 is the first one past its end.
    EXPECT_EQ(SystemCursorForNumber(-1), CursorKind::Arrow);
    EXPECT_EQ(SystemCursorForNumber(13), CursorKind::Arrow);
}

TEST(ChooseCursor, CustomImagesWhenOnAndTheAlwaysCustomNumberEvenWhenOff)
{
    struct Case {
        bool crashed;
        bool inside;
        int number;
        bool hasImage;
        bool enabled;
        // Whether the custom image is used, then the system cursor, which is Arrow when the image
        // is.
        CursorChoice expected;
    };
    // Number 1 needs both an image and the setting. Number 12 needs only the image and falls back
    // to the arrow without one.
    const Case cases[] = {
        {false, true, 1, true, true, {true, CursorKind::Arrow}},
        {false, true, 1, true, false, {false, CursorKind::Hand}},
        {false, true, 1, false, true, {false, CursorKind::Hand}},
        {false, true, 12, true, false, {true, CursorKind::Arrow}},
        {false, true, 12, false, false, {false, CursorKind::Arrow}},
        {false, true, 11, false, true, {false, CursorKind::None}},
        {false, true, 3, false, false, {false, CursorKind::IBeam}},
        {true, true, 1, true, true, {false, CursorKind::Arrow}},    // the crash report has the screen
        {false, false, 3, true, true, {false, CursorKind::Arrow}},  // pointer outside
        {false, true, 40, true, true, {false, CursorKind::Arrow}},  // no such number
    };
    for (const Case& c : cases)
        EXPECT_EQ(ChooseCursor(c.crashed, c.inside, c.number, c.hasImage, c.enabled), c.expected)
            << c.number << " crashed " << c.crashed << " inside " << c.inside;
}

TEST(ScreenSaverCursorNumber, ArrowWhilePreviewingNoneOtherwise)
{
    EXPECT_EQ(ScreenSaverCursorNumber(3, false, false), 3);
    EXPECT_EQ(ScreenSaverCursorNumber(3, true, true), 0);
    EXPECT_EQ(ScreenSaverCursorNumber(3, true, false), kCursorNone);
}
