#include <gtest/gtest.h>

#include "shell/WindowPlacement.h"

TEST(PlaceMainWindow, KeepsARememberedWindowInsideTheWorkAreaWithItsCaptionOnScreen)
{
    const WindowRect work{0, 0, 1920, 1040};
    struct Case {
        WindowPosition remembered;
        int width;
        int height;
        WindowPosition expected;
    };
    const Case cases[] = {
        {{100, 200}, 1286, 749, {100, 200}},
        {{-1, -1}, 1286, 749, {4, 4}},  // -1 is a real place left of the display, not "none"
        {{1000, 500}, 1286, 749, {630, 287}},  // right and bottom edges end 4 pixels inside
        {{-3000, 5000}, 1286, 749, {4, 287}},
        {{4, 4}, 1286, 749, {4, 4}},
        // Larger than the work area: the left/top rule wins and the caption stays reachable.
        {{0, 0}, 2000, 1100, {4, 4}},
        {{500, 300}, 2000, 1100, {4, 4}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PlaceMainWindow(work, c.width, c.height, c.remembered), c.expected)
            << c.remembered.x << "," << c.remembered.y;
}

TEST(PlaceMainWindow, RespectsAWorkAreaThatDoesNotStartAtZero)
{
    const WindowRect work{1920, 30, 1280, 994};  // a second display with a panel on top
    EXPECT_EQ(PlaceMainWindow(work, 800, 600, WindowPosition{0, 0}), (WindowPosition{1924, 34}));
    EXPECT_EQ(PlaceMainWindow(work, 800, 600, WindowPosition{5000, 2000}), (WindowPosition{2396, 420}));
}

TEST(PlaceMainWindow, WithoutARememberedPositionCentresAtTheGoldenHeight)
{
    const WindowRect work{0, 0, 1920, 1040};
    // free height 1040 - 749 = 291; 0.382 x 291 = 111.2
    EXPECT_EQ(PlaceMainWindow(work, 1286, 749, std::nullopt), (WindowPosition{317, 111}));
    EXPECT_EQ(PlaceMainWindow(WindowRect{100, 50, 800, 600}, 400, 300, std::nullopt), (WindowPosition{300, 164}));
    // Larger than the work area: pinned to its top-left corner.
    EXPECT_EQ(PlaceMainWindow(work, 2000, 1200, std::nullopt), (WindowPosition{0, 0}));
}

TEST(MustRunFullScreen, WhenTheLogicalScreenReachesTheDesktopLessTenPixels)
{
    EXPECT_FALSE(MustRunFullScreen(1280, 720, 1920, 1050));
    EXPECT_TRUE(MustRunFullScreen(1280, 720, 1290, 1050));
    EXPECT_FALSE(MustRunFullScreen(1280, 720, 1291, 1050));
    EXPECT_TRUE(MustRunFullScreen(1280, 720, 1366, 730));
    EXPECT_TRUE(MustRunFullScreen(1280, 720, 1280, 720));
}

TEST(ChooseProgramMouseSpeed, RaisesTheUsersSpeedForAnEnlargedPicture)
{
    EXPECT_EQ(ChooseProgramMouseSpeed(10, 1920, 1280), 11);  // r = 1.5
    EXPECT_EQ(ChooseProgramMouseSpeed(10, 5120, 1280), 20);  // r = 4, capped
    EXPECT_EQ(ChooseProgramMouseSpeed(10, 1536, 1280), 10);  // r = 1.2 exactly
    EXPECT_EQ(ChooseProgramMouseSpeed(7, 1280, 1280), 7);
    EXPECT_EQ(ChooseProgramMouseSpeed(7, 1280, 0), 7);
}
