/*
 * Translates SDL keys into the Windows virtual-key codes of VirtualKeys.h. VirtualKeyFromSdl is
 * the full lookup: the main keypad block is settled first by scancode and Num Lock, then the
 * character of the current layout decides for letters, digits and punctuation, and whatever
 * remains goes by physical position through VirtualKeyFromScancode. That second function does not
 * look at the layout and combines computed ranges with a table. Both return 0 for a key without a
 * code, and no state is kept between calls.
 */
#include "platform/window/sdl/SdlKeyMap.h"

#include "platform/window/VirtualKeys.h"

namespace {

// One row of the fixed table: a physical key and the code it gives. Several rows may share a code,
// as the left and right Shift keys do, so the table cannot be turned round to find a scancode.
struct ScancodeKey {
    SDL_Scancode scancode;
    int key;
};

namespace VK = VirtualKey;

// Keys with a fixed meaning whatever the layout.
constexpr ScancodeKey kScancodeKeys[] = {
    {SDL_SCANCODE_RETURN, VK::Return},
    {SDL_SCANCODE_ESCAPE, VK::Escape},
    {SDL_SCANCODE_BACKSPACE, VK::Back},
    {SDL_SCANCODE_TAB, VK::Tab},
    {SDL_SCANCODE_SPACE, VK::Space},
    {SDL_SCANCODE_MINUS, VK::OemMinus},
    {SDL_SCANCODE_EQUALS, VK::OemPlus},
    {SDL_SCANCODE_LEFTBRACKET, VK::OemOpenBracket},
    {SDL_SCANCODE_RIGHTBRACKET, VK::OemCloseBracket},
    {SDL_SCANCODE_BACKSLASH, VK::OemBackslash},
    {SDL_SCANCODE_NONUSHASH, VK::OemBackslash},
    {SDL_SCANCODE_SEMICOLON, VK::OemSemicolon},
    {SDL_SCANCODE_APOSTROPHE, VK::OemQuote},
    {SDL_SCANCODE_GRAVE, VK::OemBackquote},
    {SDL_SCANCODE_COMMA, VK::OemComma},
    {SDL_SCANCODE_PERIOD, VK::OemPeriod},
    {SDL_SCANCODE_SLASH, VK::OemSlash},
    {SDL_SCANCODE_NONUSBACKSLASH, VK::Oem102},
    {SDL_SCANCODE_CAPSLOCK, VK::Capital},
    {SDL_SCANCODE_PRINTSCREEN, VK::Snapshot},
    {SDL_SCANCODE_SCROLLLOCK, VK::ScrollLock},
    {SDL_SCANCODE_PAUSE, VK::Pause},
    {SDL_SCANCODE_INSERT, VK::Insert},
    {SDL_SCANCODE_HOME, VK::Home},
    {SDL_SCANCODE_PAGEUP, VK::Prior},
    {SDL_SCANCODE_DELETE, VK::Delete},
    {SDL_SCANCODE_END, VK::End},
    {SDL_SCANCODE_PAGEDOWN, VK::Next},
    {SDL_SCANCODE_RIGHT, VK::Right},
    {SDL_SCANCODE_LEFT, VK::Left},
    {SDL_SCANCODE_DOWN, VK::Down},
    {SDL_SCANCODE_UP, VK::Up},
    {SDL_SCANCODE_NUMLOCKCLEAR, VK::NumLock},
    {SDL_SCANCODE_KP_DIVIDE, VK::Divide},
    {SDL_SCANCODE_KP_MULTIPLY, VK::Multiply},
    {SDL_SCANCODE_KP_MINUS, VK::Subtract},
    {SDL_SCANCODE_KP_PLUS, VK::Add},
    {SDL_SCANCODE_KP_ENTER, VK::Return},
    {SDL_SCANCODE_KP_1, VK::Numpad0 + 1},
    {SDL_SCANCODE_KP_2, VK::Numpad0 + 2},
    {SDL_SCANCODE_KP_3, VK::Numpad0 + 3},
    {SDL_SCANCODE_KP_4, VK::Numpad0 + 4},
    {SDL_SCANCODE_KP_5, VK::Numpad0 + 5},
    {SDL_SCANCODE_KP_6, VK::Numpad0 + 6},
    {SDL_SCANCODE_KP_7, VK::Numpad0 + 7},
    {SDL_SCANCODE_KP_8, VK::Numpad0 + 8},
    {SDL_SCANCODE_KP_9, VK::Numpad0 + 9},
    {SDL_SCANCODE_KP_0, VK::Numpad0},
    {SDL_SCANCODE_KP_PERIOD, VK::Decimal},
    {SDL_SCANCODE_KP_COMMA, VK::Separator},
    {SDL_SCANCODE_KP_EQUALS, VK::OemPlus},
    {SDL_SCANCODE_APPLICATION, VK::Apps},
    {SDL_SCANCODE_MENU, VK::Apps},
    {SDL_SCANCODE_EXECUTE, VK::Execute},
    {SDL_SCANCODE_HELP, VK::Help},
    {SDL_SCANCODE_SELECT, VK::Select},
    {SDL_SCANCODE_CLEAR, VK::Clear},
    {SDL_SCANCODE_MUTE, VK::VolumeMute},
    {SDL_SCANCODE_VOLUMEUP, VK::VolumeUp},
    {SDL_SCANCODE_VOLUMEDOWN, VK::VolumeDown},
    {SDL_SCANCODE_LCTRL, VK::Control},
    {SDL_SCANCODE_RCTRL, VK::Control},
    {SDL_SCANCODE_LSHIFT, VK::Shift},
    {SDL_SCANCODE_RSHIFT, VK::Shift},
    {SDL_SCANCODE_LALT, VK::Menu},
    {SDL_SCANCODE_RALT, VK::Menu},
    {SDL_SCANCODE_LGUI, VK::LeftWindows},
    {SDL_SCANCODE_RGUI, VK::RightWindows},
    {SDL_SCANCODE_AUDIONEXT, VK::MediaNextTrack},
    {SDL_SCANCODE_AUDIOPREV, VK::MediaPrevTrack},
    {SDL_SCANCODE_AUDIOSTOP, VK::MediaStop},
    {SDL_SCANCODE_AUDIOPLAY, VK::MediaPlayPause},
    {SDL_SCANCODE_AUDIOMUTE, VK::VolumeMute},
    {SDL_SCANCODE_MEDIASELECT, VK::LaunchMediaSelect},
    {SDL_SCANCODE_MAIL, VK::LaunchMail},
    {SDL_SCANCODE_CALCULATOR, VK::LaunchApp2},
    {SDL_SCANCODE_COMPUTER, VK::LaunchApp1},
    {SDL_SCANCODE_AC_SEARCH, VK::BrowserSearch},
    {SDL_SCANCODE_AC_HOME, VK::BrowserHome},
    {SDL_SCANCODE_AC_BACK, VK::BrowserBack},
    {SDL_SCANCODE_AC_FORWARD, VK::BrowserForward},
    {SDL_SCANCODE_AC_STOP, VK::BrowserStop},
    {SDL_SCANCODE_AC_REFRESH, VK::BrowserRefresh},
    {SDL_SCANCODE_AC_BOOKMARKS, VK::BrowserFavorites},
    {SDL_SCANCODE_SLEEP, VK::Sleep},
};

// Keypad keys while Num Lock is off act as the navigation keys printed on them.
int KeypadNavigationKey(SDL_Scancode scancode)
{
    // A result of 0 means that the key has no second meaning. Divide, multiply, minus, plus and
    // Enter end there, and the caller then gives them their usual code whatever the state of Num
    // Lock.
    switch (scancode) {
    case SDL_SCANCODE_KP_0: return VK::Insert;
    case SDL_SCANCODE_KP_1: return VK::End;
    case SDL_SCANCODE_KP_2: return VK::Down;
    case SDL_SCANCODE_KP_3: return VK::Next;
    case SDL_SCANCODE_KP_4: return VK::Left;
    case SDL_SCANCODE_KP_5: return VK::Clear;
    case SDL_SCANCODE_KP_6: return VK::Right;
    case SDL_SCANCODE_KP_7: return VK::Home;
    case SDL_SCANCODE_KP_8: return VK::Up;
    case SDL_SCANCODE_KP_9: return VK::Prior;
    case SDL_SCANCODE_KP_PERIOD: return VK::Delete;
    default: return 0;
    }
}

// The punctuation keys by the character they type in the current layout.
int PunctuationKey(SDL_Keycode sym)
{
    // Takes the character and not the position: on a German keyboard the key at SDL_SCANCODE_SLASH
    // types a minus, so it becomes OemMinus and not OemSlash. Characters not listed here return 0
    // and are resolved by position in the caller.
    switch (sym) {
    case SDLK_SEMICOLON: return VK::OemSemicolon;
    case SDLK_EQUALS: return VK::OemPlus;
    case SDLK_COMMA: return VK::OemComma;
    case SDLK_MINUS: return VK::OemMinus;
    case SDLK_PERIOD: return VK::OemPeriod;
    case SDLK_SLASH: return VK::OemSlash;
    case SDLK_BACKQUOTE: return VK::OemBackquote;
    case SDLK_LEFTBRACKET: return VK::OemOpenBracket;
    case SDLK_BACKSLASH: return VK::OemBackslash;
    case SDLK_RIGHTBRACKET: return VK::OemCloseBracket;
    case SDLK_QUOTE: return VK::OemQuote;
    default: return 0;
    }
}

bool IsKeypadScancode(SDL_Scancode scancode)
{
    // Relies on SDL numbering this block without gaps, from divide through the operators, Enter
    // and digits to the period. The keypad's equals and comma keys have scancodes outside it, so
    // Num Lock does not affect them and they are found in the table.
    return scancode >= SDL_SCANCODE_KP_DIVIDE && scancode <= SDL_SCANCODE_KP_PERIOD;
}

}  // namespace

int VirtualKeyFromScancode(SDL_Scancode scancode)
{
    // SDL numbers the letter scancodes in alphabetical order, so the distance from A is also the
    // distance in ASCII: SDL_SCANCODE_C gives 'A' + 2 = 'C'.
    if (scancode >= SDL_SCANCODE_A && scancode <= SDL_SCANCODE_Z)
        return 'A' + (scancode - SDL_SCANCODE_A);
    if (scancode >= SDL_SCANCODE_1 && scancode <= SDL_SCANCODE_9)
        return '1' + (scancode - SDL_SCANCODE_1);
    // Handled apart because SDL places the scancode of 0 after that of 9, while in ASCII '0' comes
    // before '1'.
    if (scancode == SDL_SCANCODE_0)
        return '0';
    if (scancode >= SDL_SCANCODE_F1 && scancode <= SDL_SCANCODE_F12)
        return VK::F1 + (scancode - SDL_SCANCODE_F1);
    // F13 to F24 form a second block of scancodes that does not follow F12 directly, though the
    // virtual-key codes run on: F13 gives 0x70 + 12 = 0x7C.
    if (scancode >= SDL_SCANCODE_F13 && scancode <= SDL_SCANCODE_F24)
        return VK::F1 + 12 + (scancode - SDL_SCANCODE_F13);
    // The first matching row wins, so a second row for the same scancode would have no effect.
    // Letters, digits and function keys have returned by now and need no rows.
    for (const ScancodeKey& entry : kScancodeKeys)
        if (entry.scancode == scancode)
            return entry.key;
    return 0;
}

int VirtualKeyFromSdl(SDL_Keycode sym, SDL_Scancode scancode, Uint16 modifiers)
{
    if (IsKeypadScancode(scancode)) {
        // With Num Lock off, keypad 7 gives Home; with it on, the table gives Numpad0 + 7 = 0x67.
        if (!(modifiers & KMOD_NUM)) {
            if (int key = KeypadNavigationKey(scancode))
                return key;
        }
        return VirtualKeyFromScancode(scancode);
    }
    // SDL keycodes for letters are lower case even with Shift held, while virtual-key codes use
    // upper case. On a French keyboard the key at SDL_SCANCODE_Q types an a and so gives 'A'.
    if (sym >= SDLK_a && sym <= SDLK_z)
        return 'A' + (sym - SDLK_a);
    if (sym >= SDLK_0 && sym <= SDLK_9)
        return '0' + (sym - SDLK_0);
    if (int key = PunctuationKey(sym))
        return key;
    // Also catches keys whose character has no code of its own. On a Russian layout the key at
    // SDL_SCANCODE_A has a Cyrillic keycode and still gives 'A', so key combinations such as
    // Ctrl+A keep working there.
    return VirtualKeyFromScancode(scancode);
}
