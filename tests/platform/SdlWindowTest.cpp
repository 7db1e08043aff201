#include <gtest/gtest.h>

#include <vector>

#include "platform/window/sdl/SdlWindow.h"

namespace {

// Tests run with SDL_VIDEODRIVER=offscreen: a real SDL window, no display.
class SdlWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(window.VideoAvailable());
        WindowOptions options;
        options.title = L"Tolvane \u00E9";
        options.clientWidth = 320;
        options.clientHeight = 200;
        ASSERT_TRUE(window.Open(options));
    }

    std::vector<DeferredMessage> Pump(uint64_t now)
    {
        DeferredMessageQueue queue;
        window.PumpMessages(queue, now);
        return {queue.Messages().begin(), queue.Messages().end()};
    }

    SdlWindow window;
};

}  // namespace

TEST_F(SdlWindowTest, OpensWithTheRequestedClientSizeAndCaption)
{
    EXPECT_TRUE(window.IsOpen());
    EXPECT_NE(window.Id(), 0u);
    EXPECT_NE(window.NativeHandle(), nullptr);
    const WindowRect client = window.GetClientRect();
    EXPECT_EQ(client.width, 320);
    EXPECT_EQ(client.height, 200);
    EXPECT_STREQ(SDL_GetWindowTitle(window.GetSdlWindow()), "Tolvane \xC3\xA9");
    window.SetTitle(L"Other");
    EXPECT_STREQ(SDL_GetWindowTitle(window.GetSdlWindow()), "Other");
    window.Destroy();
    EXPECT_FALSE(window.IsOpen());
    EXPECT_EQ(window.Id(), 0u);
}

TEST_F(SdlWindowTest, NativeEventsArriveAsRecordsAndTheTimerTicksFromTheGivenTime)
{
    window.StartTimer(1000, 10);
    SDL_Event key{};
    key.type = SDL_KEYDOWN;
    key.key.windowID = window.Id();
    key.key.keysym.sym = SDLK_q;
    key.key.keysym.scancode = SDL_SCANCODE_Q;
    ASSERT_EQ(SDL_PushEvent(&key), 1);

    const auto first = Pump(1005);
    ASSERT_FALSE(first.empty());
    EXPECT_EQ(first.back().kind, MessageKind::KeyDown);
    EXPECT_EQ(first.back().key, 'Q');

    const auto second = Pump(1010);
    ASSERT_FALSE(second.empty());
    EXPECT_EQ(second.back().kind, MessageKind::Timer);
    for (const DeferredMessage& m : Pump(1012))
        EXPECT_NE(m.kind, MessageKind::Timer);
}

TEST_F(SdlWindowTest, PointerPositionIsKeptForOtherThreads)
{
    SDL_Event motion{};
    motion.type = SDL_MOUSEMOTION;
    motion.motion.windowID = window.Id();
    motion.motion.x = -12;
    motion.motion.y = 34;
    SDL_PushEvent(&motion);
    // Known as soon as SDL queues the move, before the main thread pumps it.
    EXPECT_EQ(window.GetPointerPosition(), (WindowPosition{-12, 34}));
    Pump(0);
    EXPECT_EQ(window.GetPointerPosition(), (WindowPosition{-12, 34}));
}

TEST_F(SdlWindowTest, DesktopFullScreenLeavesTheDisplayModeAlone)
{
    SDL_DisplayMode before{};
    ASSERT_EQ(SDL_GetCurrentDisplayMode(0, &before), 0);
    ASSERT_TRUE(window.SetFullscreen(true));
    EXPECT_TRUE(window.IsFullscreen());
    SDL_DisplayMode during{};
    ASSERT_EQ(SDL_GetCurrentDisplayMode(0, &during), 0);
    EXPECT_EQ(during.w, before.w);
    EXPECT_EQ(during.h, before.h);
    EXPECT_EQ(during.refresh_rate, before.refresh_rate);
    ASSERT_TRUE(window.SetFullscreen(false));
    EXPECT_FALSE(window.IsFullscreen());
}

TEST_F(SdlWindowTest, TheSystemScreenSaverWaitsUntilAllowed)
{
    EXPECT_FALSE(SDL_IsScreenSaverEnabled());
    window.SetScreenSaverAllowed(true);
    EXPECT_TRUE(SDL_IsScreenSaverEnabled());
    window.SetScreenSaverAllowed(false);
    EXPECT_FALSE(SDL_IsScreenSaverEnabled());
}

TEST_F(SdlWindowTest, WorkAreaLiesInsideTheDesktop)
{
    const WindowRect desktop = window.GetDesktopBounds();
    const WindowRect work = window.GetWorkArea();
    EXPECT_GT(desktop.width, 0);
    EXPECT_GT(work.width, 0);
    EXPECT_GE(work.x, desktop.x);
    EXPECT_LE(work.x + work.width, desktop.x + desktop.width);
}

TEST_F(SdlWindowTest, ClipboardTextRoundTrips)
{
    ASSERT_TRUE(window.SetClipboardText("copied \xC3\xA9"));
    EXPECT_EQ(window.GetClipboardText(), "copied \xC3\xA9");
}

TEST_F(SdlWindowTest, WithoutCursorSupportImageCursorsReportFailureAndCursorCallsAreHarmless)
{
    ASSERT_EQ(window.DriverName(), "offscreen");
    std::vector<uint32_t> pixels(16 * 16, 0x80402010u);
    const CursorId cursor = window.CreateImageCursor(pixels.data(), 16, 16, 3, 4, true);
    EXPECT_EQ(cursor, 0);
    window.SetImageCursor(cursor);
    window.SetSystemCursor(SystemCursor::IBeam);
    window.HideCursor();
    window.DestroyImageCursor(cursor);
    EXPECT_EQ(window.CreateImageCursor(nullptr, 16, 16, 0, 0, false), 0);
    EXPECT_EQ(window.CreateImageCursor(pixels.data(), 0, 16, 0, 0, false), 0);
}

TEST(SdlWindowCursor, PremultipliedPixelsAreTurnedBackToStraightAlpha)
{
    const uint32_t pixels[] = {0x80402010u, 0xFF123456u, 0x00000000u, 0x40404040u, 0x01010101u};
    const std::vector<uint32_t> straight = StraightAlphaPixels(pixels, 5, true);
    EXPECT_EQ(straight[0], 0x80804020u);
    EXPECT_EQ(straight[1], 0xFF123456u);
    EXPECT_EQ(straight[2], 0x00000000u);
    EXPECT_EQ(straight[3], 0x40FFFFFFu);
    EXPECT_EQ(straight[4], 0x01FFFFFFu);
    EXPECT_EQ(StraightAlphaPixels(pixels, 5, false), std::vector<uint32_t>(pixels, pixels + 5));
}

TEST(SdlWindow, WaitingForEventsNeverBlocksLongerThanAsked)
{
    SdlWindow window;
    // Returns at once with an event waiting, else after the timeout; offscreen, nothing hangs.
    SDL_Event user{};
    user.type = SDL_USEREVENT;
    SDL_PushEvent(&user);
    EXPECT_TRUE(window.WaitForEvent(1000));
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    EXPECT_FALSE(window.WaitForEvent(1));
}
