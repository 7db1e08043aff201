/*
 * Checks the mapping from SDL keys to Windows virtual-key codes from two sides. A table runs
 * chosen keys with their sym, scancode and modifiers through VirtualKeyFromSdl and compares exact
 * codes. A sweep then runs whole scancode ranges through VirtualKeyFromScancode, which knows only
 * the key's place, to find keys without a code and codes that are given twice.
 */
#include <gtest/gtest.h>

#include "platform/window/VirtualKeys.h"
#include "platform/window/sdl/SdlKeyMap.h"

namespace {

// One row of the table. The sym comes from the layout and the scancode from the key's place, so
// the two may disagree on purpose; the modifiers matter for the keypad, where Num Lock picks the
// code. An expected 0 means that the key has no code.
struct KeyCase {
    SDL_Keycode sym;
    SDL_Scancode scancode;
    Uint16 modifiers;
    int expected;
};

}  // namespace

// Letters use their upper-case character whatever Shift says: 'a' is 0x61 in SDL and gives 0x41.
// Function keys count up from 0x70, so F4 is 0x73 and F24 is 0x70 + 23 = 0x87. The keypad keys 0
// and period stand in the table twice, because the same sym and scancode give another code without
// Num Lock.
TEST(SdlKeyMap, KeysGiveTheirVirtualKeyCodes)
{
    const KeyCase cases[] = {
        {SDLK_a, SDL_SCANCODE_A, 0, 0x41},
        {SDLK_z, SDL_SCANCODE_Z, KMOD_SHIFT, 0x5A},
        {SDLK_0, SDL_SCANCODE_0, 0, 0x30},
        {SDLK_9, SDL_SCANCODE_9, 0, 0x39},
        {SDLK_RETURN, SDL_SCANCODE_RETURN, 0, 0x0D},
        {SDLK_KP_ENTER, SDL_SCANCODE_KP_ENTER, 0, 0x0D},
        {SDLK_ESCAPE, SDL_SCANCODE_ESCAPE, 0, 0x1B},
        {SDLK_BACKSPACE, SDL_SCANCODE_BACKSPACE, 0, 0x08},
        {SDLK_TAB, SDL_SCANCODE_TAB, 0, 0x09},
        {SDLK_SPACE, SDL_SCANCODE_SPACE, 0, 0x20},
        {SDLK_PAGEUP, SDL_SCANCODE_PAGEUP, 0, 0x21},
        {SDLK_PAGEDOWN, SDL_SCANCODE_PAGEDOWN, 0, 0x22},
        {SDLK_END, SDL_SCANCODE_END, 0, 0x23},
        {SDLK_HOME, SDL_SCANCODE_HOME, 0, 0x24},
        {SDLK_LEFT, SDL_SCANCODE_LEFT, 0, 0x25},
        {SDLK_UP, SDL_SCANCODE_UP, 0, 0x26},
        {SDLK_RIGHT, SDL_SCANCODE_RIGHT, 0, 0x27},
        {SDLK_DOWN, SDL_SCANCODE_DOWN, 0, 0x28},
        {SDLK_INSERT, SDL_SCANCODE_INSERT, 0, 0x2D},
        {SDLK_DELETE, SDL_SCANCODE_DELETE, 0, 0x2E},
        {SDLK_F1, SDL_SCANCODE_F1, 0, 0x70},
        {SDLK_F4, SDL_SCANCODE_F4, KMOD_LALT, 0x73},
        {SDLK_F10, SDL_SCANCODE_F10, 0, 0x79},
        {SDLK_F12, SDL_SCANCODE_F12, 0, 0x7B},
        {SDLK_F13, SDL_SCANCODE_F13, 0, 0x7C},
        {SDLK_F24, SDL_SCANCODE_F24, 0, 0x87},
        // Left and right modifiers are reported as the generic keys.
        {SDLK_LSHIFT, SDL_SCANCODE_LSHIFT, 0, 0x10},
        {SDLK_RSHIFT, SDL_SCANCODE_RSHIFT, 0, 0x10},
        {SDLK_LCTRL, SDL_SCANCODE_LCTRL, 0, 0x11},
        {SDLK_RCTRL, SDL_SCANCODE_RCTRL, 0, 0x11},
        {SDLK_LALT, SDL_SCANCODE_LALT, 0, 0x12},
        {SDLK_RALT, SDL_SCANCODE_RALT, 0, 0x12},
        {SDLK_LGUI, SDL_SCANCODE_LGUI, 0, 0x5B},
        {SDLK_RGUI, SDL_SCANCODE_RGUI, 0, 0x5C},
        {SDLK_APPLICATION, SDL_SCANCODE_APPLICATION, 0, 0x5D},
        {SDLK_CAPSLOCK, SDL_SCANCODE_CAPSLOCK, 0, 0x14},
        {SDLK_NUMLOCKCLEAR, SDL_SCANCODE_NUMLOCKCLEAR, 0, 0x90},
        {SDLK_SCROLLLOCK, SDL_SCANCODE_SCROLLLOCK, 0, 0x91},
        {SDLK_PAUSE, SDL_SCANCODE_PAUSE, 0, 0x13},
        {SDLK_PRINTSCREEN, SDL_SCANCODE_PRINTSCREEN, 0, 0x2C},
        {SDLK_SEMICOLON, SDL_SCANCODE_SEMICOLON, 0, 0xBA},
        {SDLK_EQUALS, SDL_SCANCODE_EQUALS, 0, 0xBB},
        {SDLK_COMMA, SDL_SCANCODE_COMMA, 0, 0xBC},
        {SDLK_MINUS, SDL_SCANCODE_MINUS, 0, 0xBD},
        {SDLK_PERIOD, SDL_SCANCODE_PERIOD, 0, 0xBE},
        {SDLK_SLASH, SDL_SCANCODE_SLASH, 0, 0xBF},
        {SDLK_BACKQUOTE, SDL_SCANCODE_GRAVE, 0, 0xC0},
        {SDLK_LEFTBRACKET, SDL_SCANCODE_LEFTBRACKET, 0, 0xDB},
        {SDLK_BACKSLASH, SDL_SCANCODE_BACKSLASH, 0, 0xDC},
        {SDLK_RIGHTBRACKET, SDL_SCANCODE_RIGHTBRACKET, 0, 0xDD},
        {SDLK_QUOTE, SDL_SCANCODE_APOSTROPHE, 0, 0xDE},
        {SDLK_LESS, SDL_SCANCODE_NONUSBACKSLASH, 0, 0xE2},
        // Keypad: digits with Num Lock, the printed navigation keys without.
        {SDLK_KP_0, SDL_SCANCODE_KP_0, KMOD_NUM, 0x60},
        {SDLK_KP_9, SDL_SCANCODE_KP_9, KMOD_NUM, 0x69},
        {SDLK_KP_PERIOD, SDL_SCANCODE_KP_PERIOD, KMOD_NUM, 0x6E},
        {SDLK_KP_7, SDL_SCANCODE_KP_7, 0, 0x24},
        {SDLK_KP_1, SDL_SCANCODE_KP_1, 0, 0x23},
        {SDLK_KP_5, SDL_SCANCODE_KP_5, 0, 0x0C},
        {SDLK_KP_0, SDL_SCANCODE_KP_0, 0, 0x2D},
        {SDLK_KP_PERIOD, SDL_SCANCODE_KP_PERIOD, 0, 0x2E},
        {SDLK_KP_MULTIPLY, SDL_SCANCODE_KP_MULTIPLY, 0, 0x6A},
        {SDLK_KP_PLUS, SDL_SCANCODE_KP_PLUS, 0, 0x6B},
        {SDLK_KP_MINUS, SDL_SCANCODE_KP_MINUS, 0, 0x6D},
        {SDLK_KP_DIVIDE, SDL_SCANCODE_KP_DIVIDE, 0, 0x6F},
        {SDLK_AUDIOMUTE, SDL_SCANCODE_AUDIOMUTE, 0, 0xAD},
        {SDLK_VOLUMEUP, SDL_SCANCODE_VOLUMEUP, 0, 0xAF},
        {SDLK_AUDIOPLAY, SDL_SCANCODE_AUDIOPLAY, 0, 0xB3},
        {SDLK_AC_BACK, SDL_SCANCODE_AC_BACK, 0, 0xA6},
        // The layout decides letters: the key at the place of Q types 'a' on AZERTY.
        {SDLK_a, SDL_SCANCODE_Q, 0, 0x41},
        {SDLK_z, SDL_SCANCODE_Y, 0, 0x5A},
        // A non-Latin layout falls back to the key's place.
        {0x0444, SDL_SCANCODE_A, 0, 0x41},
        {0x00E9, SDL_SCANCODE_2, 0, 0x32},
        // Keys without a code.
        {SDLK_UNKNOWN, SDL_SCANCODE_UNKNOWN, 0, 0},
        {SDLK_MODE, SDL_SCANCODE_MODE, 0, 0},
    };
    for (const KeyCase& c : cases)
        EXPECT_EQ(VirtualKeyFromSdl(c.sym, c.scancode, c.modifiers), c.expected)
            << "sym " << c.sym << " scancode " << c.scancode;
}

// The ranges include both ends and rely on the order of SDL's scancodes, which follow the USB
// keyboard usage numbers. A to keypad period is one run without gaps, so every number in between
// has to give a code.
TEST(SdlKeyMap, EveryKeyOfAFullKeyboardHasACodeAndLettersAndDigitsAreDistinct)
{
    // Main block, function keys, navigation, keypad and modifiers of a US keyboard.
    const std::pair<SDL_Scancode, SDL_Scancode> ranges[] = {
        {SDL_SCANCODE_A, SDL_SCANCODE_KP_PERIOD},
        {SDL_SCANCODE_NONUSBACKSLASH, SDL_SCANCODE_APPLICATION},
        {SDL_SCANCODE_F13, SDL_SCANCODE_F24},
        {SDL_SCANCODE_LCTRL, SDL_SCANCODE_RGUI},
    };
    // Counts how often each virtual-key code comes up, with the code as index.
    int seen[256] = {};
    for (auto [first, last] : ranges) {
        // An int walks the range because a plain enum cannot be incremented.
        for (int code = first; code <= last; ++code) {
            const int key = VirtualKeyFromScancode(static_cast<SDL_Scancode>(code));
            EXPECT_GT(key, 0) << "scancode " << code;
            EXPECT_LT(key, 255) << "scancode " << code;
            // The EXPECTs above do not stop the test, so a code out of range must be kept from
            // indexing outside the array.
            if (key > 0 && key < 256)
                ++seen[key];
        }
    }
    // Exactly one key per letter, and below per digit: a keypad digit that gave the same code as
    // the digit row would raise the count to 2. Other codes may be shared, as both Shift keys
    // share 0x10, so they are not counted here.
    for (int key = 'A'; key <= 'Z'; ++key)
        EXPECT_EQ(seen[key], 1) << static_cast<char>(key);
    for (int key = '0'; key <= '9'; ++key)
        EXPECT_EQ(seen[key], 1) << static_cast<char>(key);
    // F1 to F12 come from the first range and F13 to F24 from the third, yet their codes form one
    // run of 24. The message turns the code back into the key's number: F1 + 3 prints F4.
    for (int key = VirtualKey::F1; key < VirtualKey::F1 + 24; ++key)
        EXPECT_EQ(seen[key], 1) << "F" << key - VirtualKey::F1 + 1;
}
