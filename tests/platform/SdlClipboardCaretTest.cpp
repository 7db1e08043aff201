// The window's single-byte clipboard text against SDL's UTF-8, and the caret as SDL's text input.
#include <gtest/gtest.h>

#include <SDL.h>

#include <string>

#include "platform/window/sdl/SdlWindow.h"

namespace {

// Latin-1 bytes equal the first 256 code points, so a byte from 0x80 up takes two bytes in UTF-8:
// 0xE9 becomes C3 A9 and must come back as one byte.
TEST(SdlClipboard, Latin1AndUtf8BothWays)
{
    struct Case {
        const char* name;
        std::string latin1;
        std::string utf8;
    };
    const Case both[] = {
        {"plain ASCII", "Fair 12!", "Fair 12!"},
        {"e acute", "\xe9", "\xc3\xa9"},
        {"the top of the range", "\xff\xa0", "\xc3\xbf\xc2\xa0"},
        {"empty", "", ""},
    };
    for (const Case& c : both) {
        EXPECT_EQ(Utf8FromLatin1(c.latin1), c.utf8) << c.name;
        EXPECT_EQ(Latin1FromUtf8(c.utf8), c.latin1) << c.name;
    }
    // These go one way only: each character without a Latin-1 byte gives one '?', even when it
    // took four bytes. A lead byte without its follower also gives '?', and the x behind it is
    // kept.
    const Case fromSystem[] = {
        {"Cyrillic", "a?b",
         "a\xd0\x96"
         "b"},
        {"beyond 16 bits", "?", "\xf0\x9f\x8e\xaa"},
        {"a broken sequence", "?x", "\xc3x"},
    };
    for (const Case& c : fromSystem)
        EXPECT_EQ(Latin1FromUtf8(c.utf8), c.latin1) << c.name;
}

TEST(SdlClipboard, ERoundTripsThroughTheSystemClipboard)
{
    SdlWindow window;
    ASSERT_TRUE(window.Open(WindowOptions{}));
    ASSERT_TRUE(window.SetClipboardText("caf\xe9"));
    char* system = SDL_GetClipboardText();
    EXPECT_STREQ(system, "caf\xc3\xa9");
    // SDL returns an allocated copy, which the caller has to free.
    SDL_free(system);
    EXPECT_EQ(window.GetClipboardText(), "caf\xe9");
    // Set through SDL directly, as text from another program would arrive.
    SDL_SetClipboardText("\xd0\x96\xc3\xa9");
    EXPECT_EQ(window.GetClipboardText(), "?\xe9");
}

TEST(SdlCaret, ShowingStartsTextInputAndHidingLeavesTypingOn)
{
    SdlWindow window;
    ASSERT_TRUE(window.Open(WindowOptions{}));
    // SDL may already have text input on once video runs, which would hide whether ShowCaret
    // starts it.
    SDL_StopTextInput();
    window.CreateCaret(0, 0);
    window.SetCaretPos(30, 40);
    EXPECT_FALSE(SDL_IsTextInputActive()) << "placing alone starts nothing";
    window.ShowCaret();
    EXPECT_TRUE(SDL_IsTextInputActive());
    window.HideCaret();
    EXPECT_TRUE(SDL_IsTextInputActive());
    window.DestroyCaret();
    EXPECT_TRUE(SDL_IsTextInputActive());
}

}  // namespace
