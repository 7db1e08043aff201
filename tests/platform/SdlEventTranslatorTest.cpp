/*
 * Feeds hand-made SDL events to SdlEventTranslator and checks the message records it queues. The
 * helpers zero an event and fill in just the fields a test needs; the two Translate functions pass
 * a list of events in order through a fresh queue and return its records. The translator remembers
 * things between events, such as the pointer's position, a held Alt and a pending repaint. Tests
 * about that memory therefore keep one translator over several calls, while the others get a new
 * one per call.
 */
#include <gtest/gtest.h>

#include <vector>

#include "platform/window/sdl/SdlEventTranslator.h"

namespace {

// The sym is what the layout makes of the key, the scancode its place on the keyboard. Window 7 is
// an arbitrary id that has to turn up again in the queued records.
SDL_Event Key(bool down, SDL_Keycode sym, SDL_Scancode scancode, Uint16 modifiers = 0)
{
    SDL_Event event{};
    event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    event.key.windowID = 7;
    event.key.keysym.sym = sym;
    event.key.keysym.scancode = scancode;
    event.key.keysym.mod = modifiers;
    return event;
}

SDL_Event Text(const char* utf8)
{
    SDL_Event event{};
    event.type = SDL_TEXTINPUT;
    event.text.windowID = 7;
    // The event holds its text in a fixed array, so the copy is cut to that size and always ends
    // in a zero.
    SDL_strlcpy(event.text.text, utf8, sizeof(event.text.text));
    return event;
}

SDL_Event Button(bool down, Uint8 button, Uint8 clicks, int x = 10, int y = 20)
{
    SDL_Event event{};
    event.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    event.button.windowID = 7;
    event.button.button = button;
    event.button.clicks = clicks;
    event.button.x = x;
    event.button.y = y;
    return event;
}

// Whole notches and the precise amount are set apart, so that a case can give half a notch (0,
// 0.5) or a driver that fills in only the whole ones (1, 0.0).
SDL_Event Wheel(int notches, float precise, Uint32 direction = SDL_MOUSEWHEEL_NORMAL)
{
    SDL_Event event{};
    event.type = SDL_MOUSEWHEEL;
    event.wheel.y = notches;
    event.wheel.preciseY = precise;
    event.wheel.direction = direction;
    return event;
}

// What data1 and data2 mean depends on the kind; for a move they are the new x and y.
SDL_Event WindowEvent(Uint8 kind, int data1 = 0, int data2 = 0)
{
    SDL_Event event{};
    event.type = SDL_WINDOWEVENT;
    event.window.event = kind;
    event.window.data1 = data1;
    event.window.data2 = data2;
    return event;
}

// The caller's translator keeps its state after the call, but the queue is new each time. A close
// queued in one call therefore does not hold back records in the next.
std::vector<DeferredMessage> Translate(SdlEventTranslator& translator, const std::vector<SDL_Event>& events)
{
    DeferredMessageQueue queue;
    for (const SDL_Event& event : events)
        translator.Translate(event, queue);
    // The records are copied out because the queue ends with this function.
    return {queue.Messages().begin(), queue.Messages().end()};
}

// For cases that must not depend on earlier events: the translator lives for this one call.
std::vector<DeferredMessage> Translate(const std::vector<SDL_Event>& events)
{
    SdlEventTranslator translator;
    return Translate(translator, events);
}

}  // namespace

// The control character is the letter's place in the alphabet: C is the third letter and gives 3,
// Z gives 26. It is queued between the press and the release, and the release adds no character of
// its own.
TEST(SdlEventTranslator, CtrlWithALetterAlsoTypesItsControlCharacter)
{
    struct Case {
        SDL_Keycode sym;
        SDL_Scancode scancode;
        int key;
        char16_t character;
    };
    const Case cases[] = {
        {SDLK_c, SDL_SCANCODE_C, 'C', 3},
        {SDLK_v, SDL_SCANCODE_V, 'V', 22},
        {SDLK_x, SDL_SCANCODE_X, 'X', 24},
        {SDLK_z, SDL_SCANCODE_Z, 'Z', 26},
        {SDLK_a, SDL_SCANCODE_A, 'A', 1},
    };
    for (const Case& c : cases) {
        const auto messages = Translate({Key(true, c.sym, c.scancode, KMOD_LCTRL), Key(false, c.sym, c.scancode, KMOD_LCTRL)});
        // An ASSERT, because the lines below index three records and must not run on a shorter
        // list.
        ASSERT_EQ(messages.size(), 3u) << c.key;
        EXPECT_EQ(messages[0].kind, MessageKind::KeyDown);
        EXPECT_EQ(messages[0].key, c.key);
        EXPECT_EQ(messages[0].window, 7u);
        EXPECT_EQ(messages[1].kind, MessageKind::Char);
        EXPECT_EQ(messages[1].character, c.character);
        EXPECT_EQ(messages[2].kind, MessageKind::KeyUp);
        EXPECT_EQ(messages[2].key, c.key);
    }
}

TEST(SdlEventTranslator, EditingKeysTypeTheirCharactersAndPlainLettersOnlyTheirKey)
{
    struct Case {
        SDL_Keycode sym;
        SDL_Scancode scancode;
        Uint16 modifiers;
        char16_t character;  // 0: no character record
    };
    const Case cases[] = {
        {SDLK_BACKSPACE, SDL_SCANCODE_BACKSPACE, 0, 8},
        {SDLK_TAB, SDL_SCANCODE_TAB, 0, 9},
        {SDLK_RETURN, SDL_SCANCODE_RETURN, 0, 13},
        {SDLK_KP_ENTER, SDL_SCANCODE_KP_ENTER, 0, 13},
        {SDLK_ESCAPE, SDL_SCANCODE_ESCAPE, 0, 27},
        {SDLK_a, SDL_SCANCODE_A, 0, 0},  // its character comes as text
        {SDLK_LEFT, SDL_SCANCODE_LEFT, 0, 0},
        {SDLK_c, SDL_SCANCODE_C, KMOD_LCTRL | KMOD_LALT, 0},  // AltGr combinations type nothing here
    };
    for (const Case& c : cases) {
        const auto messages = Translate({Key(true, c.sym, c.scancode, c.modifiers)});
        ASSERT_FALSE(messages.empty());
        EXPECT_EQ(messages[0].kind, MessageKind::KeyDown) << c.sym;
        // A row with a character expects two records, the key and then the character; a row with 0
        // expects the key alone. Return gives 2 records, Left gives 1.
        ASSERT_EQ(messages.size(), c.character ? 2u : 1u) << c.sym;
        if (c.character) {
            EXPECT_EQ(messages[1].character, c.character);
        }
    }
}

// A text event has no modifier field, so the translator has to remember from the key events that
// Alt is held. In the first call no press of Alt itself is sent: the modifier on Return is enough
// to drop the x.
TEST(SdlEventTranslator, AltCombinationsAreSystemKeysWithoutCharacters)
{
    SdlEventTranslator translator;
    const auto enter = Translate(translator, {Key(true, SDLK_RETURN, SDL_SCANCODE_RETURN, KMOD_LALT),
                                              Text("x"), Key(false, SDLK_RETURN, SDL_SCANCODE_RETURN, KMOD_LALT)});
    ASSERT_EQ(enter.size(), 2u);  // Alt+Enter: system keys, no character
    EXPECT_EQ(enter[0].kind, MessageKind::SysKeyDown);
    EXPECT_EQ(enter[0].key, 0x0D);
    EXPECT_EQ(enter[1].kind, MessageKind::SysKeyUp);
    const auto messages = Translate(translator, {Key(true, SDLK_LALT, SDL_SCANCODE_LALT, KMOD_LALT),
                                           Key(true, SDLK_F4, SDL_SCANCODE_F4, KMOD_LALT),
                                           Key(true, SDLK_RETURN, SDL_SCANCODE_RETURN, KMOD_LALT),
                                           Text("x"),
                                           Key(false, SDLK_F4, SDL_SCANCODE_F4, KMOD_LALT),
                                           Key(false, SDLK_LALT, SDL_SCANCODE_LALT, 0)});
    // Alt+F4 also closes; nothing is queued behind the close.
    ASSERT_EQ(messages.size(), 3u);
    // Alt, F4, and 0 for the close record, which carries no key. The six events leave just these
    // three records, since the close comes right behind the press of F4.
    const int keys[] = {0x12, 0x73, 0};
    const MessageKind kinds[] = {MessageKind::SysKeyDown, MessageKind::SysKeyDown, MessageKind::Close};
    for (std::size_t i = 0; i < messages.size(); ++i) {
        EXPECT_EQ(messages[i].kind, kinds[i]) << i;
        EXPECT_EQ(messages[i].key, keys[i]) << i;
    }
    // Once Alt is up, text is typed again.
    const auto typed = Translate(translator, {Text("x")});
    // The close was queued in the previous call's queue, so only a still-remembered Alt could
    // swallow this x.
    ASSERT_EQ(typed.size(), 1u);
    EXPECT_EQ(typed[0].character, u'x');
}

TEST(SdlEventTranslator, TextBecomesUtf16Units)
{
    // Ten bytes become five units: one each for the first three characters, which take 1, 2 and 3
    // bytes, and a surrogate pair for the last. U+1F600 lies beyond 16 bits and splits into D83D
    // and DE00.
    const auto messages = Translate({Text("a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80")});  // a é € 😀
    const std::u16string expected = u"a\u00E9\u20AC\U0001F600";
    ASSERT_EQ(messages.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(messages[i].kind, MessageKind::Char);
        EXPECT_EQ(messages[i].character, expected[i]) << i;
    }
}

TEST(SdlEventTranslator, BrokenUtf8TypesReplacementCharacters)
{
    // C3 announces one more byte, but '(' cannot continue a sequence; FF never occurs in UTF-8 at
    // all. Each fault gives one U+FFFD.
    const auto messages = Translate({Text("\xC3(\xFF")});
    ASSERT_EQ(messages.size(), 3u);
    EXPECT_EQ(messages[0].character, u'\uFFFD');
    EXPECT_EQ(messages[1].character, u'(');  // the byte that broke the sequence is read again
    EXPECT_EQ(messages[2].character, u'\uFFFD');
}

// SDL counts the clicks of a run upwards, and every second press is a double click: 1 down, 2
// double, 3 down, 4 double. The release is the same for any count, and the middle button has no
// double click.
TEST(SdlEventTranslator, ClickRunsAlternatePressAndDoubleClick)
{
    struct Case {
        Uint8 button;
        Uint8 clicks;
        MessageKind down;
        MessageKind up;
    };
    const Case cases[] = {
        {SDL_BUTTON_LEFT, 1, MessageKind::LeftButtonDown, MessageKind::LeftButtonUp},
        {SDL_BUTTON_LEFT, 2, MessageKind::LeftButtonDoubleClick, MessageKind::LeftButtonUp},
        {SDL_BUTTON_LEFT, 3, MessageKind::LeftButtonDown, MessageKind::LeftButtonUp},
        {SDL_BUTTON_LEFT, 4, MessageKind::LeftButtonDoubleClick, MessageKind::LeftButtonUp},
        {SDL_BUTTON_RIGHT, 1, MessageKind::RightButtonDown, MessageKind::RightButtonUp},
        {SDL_BUTTON_RIGHT, 2, MessageKind::RightButtonDoubleClick, MessageKind::RightButtonUp},
        {SDL_BUTTON_MIDDLE, 1, MessageKind::MiddleButtonDown, MessageKind::MiddleButtonUp},
        {SDL_BUTTON_MIDDLE, 2, MessageKind::MiddleButtonDown, MessageKind::MiddleButtonUp},
    };
    for (const Case& c : cases) {
        // The negative x checks that coordinates keep their sign, as they need to when a drag goes
        // past the window's left edge.
        const auto messages = Translate({Button(true, c.button, c.clicks, -5, 300), Button(false, c.button, c.clicks, -5, 300)});
        ASSERT_EQ(messages.size(), 2u);
        EXPECT_EQ(messages[0].kind, c.down) << int(c.button) << " x" << int(c.clicks);
        EXPECT_EQ(messages[1].kind, c.up);
        EXPECT_EQ(messages[0].x, -5);
        EXPECT_EQ(messages[0].y, 300);
    }
    // The extra side buttons have no record, so their presses queue nothing.
    EXPECT_TRUE(Translate({Button(true, SDL_BUTTON_X1, 1)}).empty());
}

// A precise amount counts even when the whole notches are 0, so 0.5 gives 60. When it is 0 the
// whole notches are used, and a flipped direction turns the sign: 1 becomes -120.
TEST(SdlEventTranslator, WheelTurnsAreCountedIn120PerNotch)
{
    struct Case {
        SDL_Event event;
        int wheel;  // 0: nothing queued
    };
    const Case cases[] = {
        {Wheel(1, 1.0f), 120},
        {Wheel(-2, -2.0f), -240},
        {Wheel(0, 0.5f), 60},
        {Wheel(1, 0.0f), 120},  // drivers without precise amounts
        {Wheel(1, 1.0f, SDL_MOUSEWHEEL_FLIPPED), -120},
        {Wheel(0, 0.0f), 0},
    };
    for (const Case& c : cases) {
        const auto messages = Translate({c.event});
        if (c.wheel == 0) {
            EXPECT_TRUE(messages.empty());
            // Skips the checks below, which need a record to look at.
            continue;
        }
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0].kind, MessageKind::MouseWheel);
        EXPECT_EQ(messages[0].wheel, c.wheel);
    }
}

TEST(SdlEventTranslator, WindowEventsBecomeActivationSizeMoveCloseAndDisplayRecords)
{
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_Event display{};
    display.type = SDL_DISPLAYEVENT;
    const auto messages = Translate({WindowEvent(SDL_WINDOWEVENT_FOCUS_LOST), WindowEvent(SDL_WINDOWEVENT_MINIMIZED),
                               WindowEvent(SDL_WINDOWEVENT_RESTORED), WindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED),
                               WindowEvent(SDL_WINDOWEVENT_MOVED, -30, 45), WindowEvent(SDL_WINDOWEVENT_MAXIMIZED),
                               display, WindowEvent(SDL_WINDOWEVENT_EXPOSED), WindowEvent(SDL_WINDOWEVENT_CLOSE),
                               quit});
    // Ten events give eight records: the exposure only asks for a repaint, and the quit comes
    // behind the close.
    ASSERT_EQ(messages.size(), 8u);  // nothing after the close
    EXPECT_EQ(messages[0].kind, MessageKind::ActivateApp);
    EXPECT_FALSE(messages[0].active);
    EXPECT_EQ(messages[1].size, SizeKind::Minimized);
    EXPECT_EQ(messages[2].size, SizeKind::Restored);
    EXPECT_TRUE(messages[3].active);
    EXPECT_EQ(messages[4].kind, MessageKind::Move);
    EXPECT_EQ(messages[4].x, -30);
    EXPECT_EQ(messages[4].y, 45);
    EXPECT_EQ(messages[5].kind, MessageKind::Size);
    EXPECT_EQ(messages[5].size, SizeKind::Maximized);
    EXPECT_EQ(messages[6].kind, MessageKind::DisplayChange);
    EXPECT_EQ(messages[7].kind, MessageKind::Close);

    // Alone, a quit does queue a close, so above it was dropped only because one was already
    // waiting.
    EXPECT_EQ(Translate({quit}).at(0).kind, MessageKind::Close);

    SdlEventTranslator translator;
    // A repaint is a flag and not a record. Taking it also clears it, so one exposure is answered
    // once.
    EXPECT_FALSE(translator.TakeRepaintRequest());
    EXPECT_TRUE(Translate(translator, {WindowEvent(SDL_WINDOWEVENT_EXPOSED)}).empty());
    EXPECT_TRUE(translator.TakeRepaintRequest());
    EXPECT_FALSE(translator.TakeRepaintRequest());
}

TEST(SdlEventTranslator, PointerPositionFollowsMotionAndButtons)
{
    SdlEventTranslator translator;
    SDL_Event motion{};
    motion.type = SDL_MOUSEMOTION;
    motion.motion.x = 100;
    motion.motion.y = 200;
    // The wheel event is built without a position; its record takes the one the motion left
    // behind.
    const auto messages = Translate(translator, {motion, Wheel(1, 1.0f)});
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0].kind, MessageKind::MouseMove);
    EXPECT_EQ(messages[1].x, 100);
    EXPECT_EQ(messages[1].y, 200);
    // No enter event was sent: motion alone counts as the pointer being inside.
    EXPECT_TRUE(translator.PointerInside());
    // A press moves the remembered position too. Leaving only clears the inside flag, and the last
    // position stays readable.
    Translate(translator, {Button(true, SDL_BUTTON_LEFT, 1, 5, 6), WindowEvent(SDL_WINDOWEVENT_LEAVE)});
    EXPECT_EQ(translator.PointerX(), 5);
    EXPECT_EQ(translator.PointerY(), 6);
    EXPECT_FALSE(translator.PointerInside());
}
