/*
 * Checks a translator that turns queued message records into input values, and a tick tracker that
 * judges timer gaps and the outcome of opening a URL. Small helpers build records with a fixed
 * position, so a test fills in just the fields it looks at. Character records leave state in the
 * translator from one call to the next, so their order within a test matters. The tick tests
 * likewise feed one object rising times, and later expectations depend on the earlier ticks.
 */
#include <gtest/gtest.h>

#include "shell/DeferredInput.h"

namespace {

// The negative x and the y above 255 would expose a translation that loses the sign or narrows the
// position to a byte.
DeferredMessage Make(MessageKind kind)
{
    DeferredMessage message;
    message.kind = kind;
    message.x = -7;
    message.y = 1200;
    return message;
}

DeferredMessage Wheel(int amount)
{
    DeferredMessage message = Make(MessageKind::MouseWheel);
    message.wheel = amount;
    return message;
}

DeferredMessage Char(char16_t unit)
{
    DeferredMessage message = Make(MessageKind::Char);
    message.character = unit;
    return message;
}

}  // namespace

TEST(DeferredMessageTranslator, MouseRecordsGiveTheClickCountsOfTheWidgetManager)
{
    using Action = DeferredInput::Action;
    // The sign of the click count carries the button and its size the double click: left is
    // positive, right negative, middle 0. A move also gives 0, so the action is needed to tell it
    // from the middle button.
    struct Case {
        MessageKind kind;
        Action action;
        int clickCount;
    };
    const Case cases[] = {
        {MessageKind::LeftButtonDown, Action::MouseDown, 1},
        {MessageKind::LeftButtonDoubleClick, Action::MouseDown, 2},
        {MessageKind::RightButtonDown, Action::MouseDown, -1},
        {MessageKind::RightButtonDoubleClick, Action::MouseDown, -2},
        {MessageKind::MiddleButtonDown, Action::MouseDown, 0},
        {MessageKind::LeftButtonUp, Action::MouseUp, 1},
        {MessageKind::RightButtonUp, Action::MouseUp, -1},
        {MessageKind::MiddleButtonUp, Action::MouseUp, 0},
        {MessageKind::MouseMove, Action::MouseMove, 0},
    };
    DeferredMessageTranslator translator;
    for (const Case& c : cases) {
        const DeferredInput input = translator.Translate(Make(c.kind));
        // The kind is streamed as a number so that a failure tells which row of the table it came
        // from.
        EXPECT_EQ(input.action, c.action) << static_cast<int>(c.kind);
        EXPECT_EQ(input.clickCount, c.clickCount) << static_cast<int>(c.kind);
        EXPECT_EQ(input.x, -7);
        EXPECT_EQ(input.y, 1200);
        EXPECT_TRUE(input.IsMouse());
    }
}

TEST(DeferredMessageTranslator, WheelTurnsBecomeWholeNotchesTowardZero)
{
    // The notches are amount / 120 with the fraction cut off, then limited to -128..127. So 239
    // gives 1, -60 gives 0 where rounding down would give -1, and 120 * 500 stops at 127 instead
    // of 500.
    const std::pair<int, int> cases[] = {{120, 1}, {60, 0}, {-60, 0}, {-120, -1}, {239, 1}, {-360, -3},
                                         {120 * 500, 127}, {-120 * 500, -128}};
    DeferredMessageTranslator translator;
    for (auto [amount, notches] : cases) {
        const DeferredInput input = translator.Translate(Wheel(amount));
        EXPECT_EQ(input.action, DeferredInput::Action::MouseWheel);
        EXPECT_EQ(input.wheelDelta, notches) << amount;
    }
}

TEST(DeferredMessageTranslator, KeysKeepTheirCodesAndSystemKeysAreMarked)
{
    DeferredMessageTranslator translator;
    DeferredMessage down = Make(MessageKind::SysKeyDown);
    down.key = 0x0D;
    const DeferredInput altEnter = translator.Translate(down);
    EXPECT_EQ(altEnter.action, DeferredInput::Action::KeyDown);
    // The system mark is a flag beside the action: code that reads the action alone sees a plain
    // KeyDown.
    EXPECT_TRUE(altEnter.system);
    EXPECT_EQ(altEnter.key, 0x0D);
    DeferredMessage up = Make(MessageKind::KeyUp);
    up.key = 'D';
    const DeferredInput release = translator.Translate(up);
    EXPECT_EQ(release.action, DeferredInput::Action::KeyUp);
    EXPECT_FALSE(release.system);
    EXPECT_EQ(release.key, 'D');
}

TEST(DeferredMessageTranslator, SurrogatePairsBecomeOneCharacterAndLoneHalvesNone)
{
    DeferredMessageTranslator translator;
    EXPECT_EQ(translator.Translate(Char(u'a')).character, L'a');
    EXPECT_EQ(translator.Translate(Char(3)).character, 3);  // Ctrl+C
    // A high half yields nothing yet and waits in the translator. The low half 0xDE00 then
    // completes it: 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
    EXPECT_EQ(translator.Translate(Char(0xD83D)).action, DeferredInput::Action::None);
    const DeferredInput joined = translator.Translate(Char(0xDE00));
    EXPECT_EQ(joined.action, DeferredInput::Action::Char);
    EXPECT_EQ(joined.character, static_cast<wchar_t>(0x1F600));
    // The pair used up the waiting half, so the same low half now has nothing to join.
    EXPECT_EQ(translator.Translate(Char(0xDE00)).action, DeferredInput::Action::None);
    translator.Translate(Char(0xD83D));
    EXPECT_EQ(translator.Translate(Char(u'b')).character, L'b');  // the waiting half is dropped
}

TEST(DeferredMessageTranslator, WindowRecords)
{
    using Action = DeferredInput::Action;
    DeferredMessageTranslator translator;
    DeferredMessage activate = Make(MessageKind::ActivateApp);
    activate.active = true;
    EXPECT_TRUE(translator.Translate(activate).active);
    DeferredMessage size = Make(MessageKind::Size);
    size.size = SizeKind::Minimized;
    EXPECT_EQ(translator.Translate(size).size, SizeKind::Minimized);
    // Colour and display changes share one action, so a receiver cannot tell them apart by it.
    EXPECT_EQ(translator.Translate(Make(MessageKind::SysColorChange)).action, Action::DisplayChange);
    EXPECT_EQ(translator.Translate(Make(MessageKind::DisplayChange)).action, Action::DisplayChange);
    EXPECT_EQ(translator.Translate(Make(MessageKind::Timer)).action, Action::Timer);
    EXPECT_EQ(translator.Translate(Make(MessageKind::Move)).action, Action::Move);
    EXPECT_EQ(translator.Translate(Make(MessageKind::Close)).action, Action::Close);
    EXPECT_FALSE(translator.Translate(Make(MessageKind::Close)).IsMouse());
}

TEST(WindowTimerTicks, AGapOfMoreThanHalfASecondIsAResumption)
{
    WindowTimerTicks ticks;
    ticks.Tick(10000);
    EXPECT_EQ(ticks.TimerResumeTick(), 10000u);
    ticks.Tick(10010);
    // This gap is exactly 500 ms and still counts as running on; the next, from 10510 to 11011, is
    // 501 ms and moves the resume tick.
    ticks.Tick(10510);
    EXPECT_EQ(ticks.TimerResumeTick(), 10000u);
    ticks.Tick(11011);
    EXPECT_EQ(ticks.TimerResumeTick(), 11011u);
    EXPECT_EQ(ticks.LastTimerTick(), 11011u);
}

TEST(WindowTimerTicks, TheBrowserWaitDecidesAfterEightOrTwelveSeconds)
{
    using Outcome = WindowTimerTicks::UrlOutcome;
    WindowTimerTicks ticks;
    ticks.Tick(1000);
    // Opening and resumption fall on the same tick, so a row's wait is its time less 1000: 9001 is
    // just over 8 s, 13001 just over 12 s.
    const uint64_t opened = 1000;
    struct Case {
        uint64_t now;
        bool active;
        Outcome outcome;
    };
    const Case cases[] = {
        {5000, false, Outcome::Waiting},    // within 5 s of the resumption
        {9000, false, Outcome::Waiting},    // 8 s exactly
        {9001, false, Outcome::Succeeded},  // the browser took the activation
        {9001, true, Outcome::Waiting},
        {13000, true, Outcome::Waiting},
        {13001, true, Outcome::Failed},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ticks.CheckUrlOpen(c.now, opened, c.active), c.outcome) << c.now << " " << c.active;
    // A stall restarts the grace period.
    ticks.Tick(20000);
    // The tick at 20000 comes 19 s after the last one and is a resumption. An active window this
    // long after opening would otherwise be Failed, as at 13001.
    EXPECT_EQ(ticks.CheckUrlOpen(20000, opened, true), Outcome::Waiting);
}
