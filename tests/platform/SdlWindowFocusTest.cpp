// The main window's activity without a window system (SDL's offscreen driver): its focus
// events decide, and the focus stays with a window the program opens in place of its own.
#include <gtest/gtest.h>

#include <SDL.h>

#include "platform/window/sdl/SdlWindow.h"

namespace {

void PushFocus(uint32_t windowId, bool gained)
{
    SDL_Event event{};
    event.type = SDL_WINDOWEVENT;
    event.window.windowID = windowId;
    event.window.event = gained ? SDL_WINDOWEVENT_FOCUS_GAINED : SDL_WINDOWEVENT_FOCUS_LOST;
    ASSERT_EQ(SDL_PushEvent(&event), 1);
}

TEST(SdlWindowFocus, FollowsItsFocusEventsAndSurvivesReopening)
{
    SdlWindow window;
    ASSERT_TRUE(window.Open(WindowOptions{}));
    ASSERT_EQ(window.DriverName(), "offscreen");
    EXPECT_FALSE(window.IsActive()) << "nobody gave it the focus yet";
    PushFocus(window.Id() + 1, true);
    EXPECT_FALSE(window.IsActive()) << "another window's focus";
    PushFocus(window.Id(), true);
    EXPECT_TRUE(window.IsActive());

    WindowOptions windowed;
    windowed.fullscreen = false;
    ASSERT_TRUE(window.Open(windowed));
    window.Show(true);
    EXPECT_TRUE(window.IsActive()) << "the program's new window keeps the focus";
    PushFocus(window.Id(), false);
    EXPECT_FALSE(window.IsActive());
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
}

}  // namespace
