// The text field through the widget manager: editing keys, undo grouping, the
// clipboard, limits, scrolling, the blink, the caret and the mouse.
#include <gtest/gtest.h>

#include <algorithm>

#include "ButtonTestSupport.h"
#include "platform/window/VirtualKeys.h"
#include "widgets/EditWidget.h"

namespace {

// One input step: typed characters, or a key with the modifiers held around it.
struct Step {
    // Sent one character at a time through KeyChar, after the key if the step has both.
    std::wstring text;
    // 0 means the step presses no key.
    int key = 0;
    bool shift = false;
    bool control = false;
};
Step Type(const std::wstring& text)
{
    return {text};
}
// Sends only the key going down and up, without a character, so Key('A') types nothing.
Step Key(int key)
{
    return {L"", key};
}
Step ShiftKey(int key)
{
    return {L"", key, true};
}
Step CtrlKey(int key)
{
    return {L"", key, false, true};
}
// A control character as the window delivers it with Ctrl (3 copy, 22 paste, 24 cut, 26 undo).
Step CtrlChar(wchar_t ch)
{
    return {std::wstring(1, ch), 0, false, true};
}

// A font that cannot draw '~'.
class GappyFont : public FixedFont {
public:
    // '~' adds no width, which is how this font marks a character it lacks: "a~b" measures two
    // advances.
    int StringWidth(const std::wstring& text) override
    {
        int width = 0;
        for (wchar_t ch : text)
            width += ch == L'~' ? 0 : mAdvance;
        return width;
    }
    // Without this override a copy would be a plain FixedFont, which gives '~' a width again.
    Font* Duplicate() override { return new GappyFont(*this); }
};

// Every test starts with an empty, focused field and then sends input through the manager, so key
// routing and focus are tested along with the field. Run plays the steps, Shown turns text, cursor
// and selection into one string to compare, and Start resets the field between the rows of a
// table.
class EditTest : public testing::Test {
protected:
    void SetUp() override
    {
        manager.SetMouseRects(Rect(0, 0, 400, 100), Rect(0, 0, 400, 100));
        field = new EditWidget(&listener);
        field->Resize(10, 10, 208, 20);  // 200 pixels inside: 20 characters of the test font
        field->SetFont(&font);
        manager.AddWidget(field);
        manager.MouseDown(12, 15, 1);  // a press focuses it
        manager.MouseUp(12, 15, 1);
        // Drops whatever the set-up recorded, so each test compares only its own entries.
        log.clear();
    }
    // Modifiers go down before the key and the characters and come up after both, control before
    // shift, so each step leaves no modifier held for the next.
    void Run(const std::vector<Step>& steps)
    {
        for (const Step& step : steps) {
            if (step.shift)
                manager.KeyDown(VirtualKey::Shift);
            if (step.control)
                manager.KeyDown(VirtualKey::Control);
            if (step.key != 0) {
                manager.KeyDown(step.key);
                manager.KeyUp(step.key);
            }
            for (wchar_t ch : step.text)
                manager.KeyChar(ch);
            if (step.control)
                manager.KeyUp(VirtualKey::Control);
            if (step.shift)
                manager.KeyUp(VirtualKey::Shift);
        }
    }
    // The field's text with the cursor as '|' and the anchor as '^'.
    std::wstring Shown() const
    {
        std::wstring shown;
        // Runs one past the last character, so a cursor at the end is shown too: "ab" with the
        // cursor at 2 gives "ab|".
        for (int i = 0; i <= static_cast<int>(field->mText.size()); ++i) {
            // An anchor of -1, meaning no selection, never matches, so no '^' appears. Anchor 0
            // and cursor 3 in "hello" give "^hel|lo".
            if (i == field->mSelectionAnchor)
                shown += L'^';
            if (i == field->mCursor)
                shown += L'|';
            if (i < static_cast<int>(field->mText.size()))
                shown += field->mText[static_cast<size_t>(i)];
        }
        return shown;
    }
    // Puts text in without a selection, the cursor at `cursor`.
    void Start(const std::wstring& text, int cursor)
    {
        // SetText comes first because it changes the cursor and the selection itself; the lines
        // below then replace what it left.
        field->SetText(text, true);
        // Tables that use one cursor position for every row may contain an empty text, where the
        // cursor has to be 0.
        field->mCursor = std::min(cursor, static_cast<int>(text.size()));
        field->mSelectionAnchor = -1;
        // No cursor position is next to -5, so the first edit of a row cannot join the undo step
        // of the row before.
        field->mLastEditPos = -5;
    }

    FixedFont font{10};
    EventLog log;
    RecordingWidgetListener listener{&log};
    FakeWidgetApp app;
    WidgetManager manager;
    EditWidget* field = nullptr;
};

TEST_F(EditTest, APressFocusesTheFieldAndAPlainWidgetLeavesTheFocusThere)
{
    EXPECT_EQ(manager.mFocusWidget, field);
    auto* plain = new RecordingWidget("plain", nullptr, 300, 10, 50, 50);
    manager.AddWidget(plain);
    // The press lands inside the plain widget, which covers 300 to 350 across, so the manager does
    // deliver it there.
    manager.MouseDown(310, 20, 1);
    manager.MouseUp(310, 20, 1);
    EXPECT_EQ(manager.mFocusWidget, field);
}

TEST_F(EditTest, EditingKeys)
{
    // Each row starts from a text and a cursor, plays its steps and compares the result in the
    // notation of Shown.
    struct Case {
        const char* name;
        std::wstring text;
        int cursor;
        std::vector<Step> steps;
        std::wstring shown;
    };
    // A plain arrow with a selection goes to its edge and moves no further: selecting three from 0
    // and pressing left gives 0, not 2. Ctrl+right passes the rest of the word and then the
    // spaces, so "ab cd" goes from 0 to 3; started on the space at 2 it passes "cd" as well and
    // ends at 5. Ctrl+left passes spaces first and then the word, so "ab  cd" goes from 4 to 0.
    const Case cases[] = {
        {"typing inserts at the cursor", L"ad", 1, {Type(L"bc")}, L"abc|d"},
        {"backspace at 0 changes nothing", L"ab", 0, {Key(VirtualKey::Back)}, L"|ab"},
        {"backspace deletes before the cursor", L"abc", 2, {Key(VirtualKey::Back)}, L"a|c"},
        {"backspace on empty text", L"", 0, {Key(VirtualKey::Back)}, L"|"},
        {"delete deletes at the cursor", L"abc", 1, {Key(VirtualKey::Delete)}, L"a|c"},
        {"delete at the end", L"abc", 3, {Key(VirtualKey::Delete)}, L"abc|"},
        {"home and end", L"abc", 1, {Key(VirtualKey::Home)}, L"|abc"},
        {"end", L"abc", 1, {Key(VirtualKey::End)}, L"abc|"},
        {"left and right stop at the ends", L"ab", 0, {Key(VirtualKey::Left), Key(VirtualKey::Right)}, L"a|b"},
        {"shift+right three times selects three",
         L"hello",
         0,
         {ShiftKey(VirtualKey::Right), ShiftKey(VirtualKey::Right), ShiftKey(VirtualKey::Right)},
         L"^hel|lo"},
        {"then left collapses to the left end",
         L"hello",
         0,
         {ShiftKey(VirtualKey::Right), ShiftKey(VirtualKey::Right), ShiftKey(VirtualKey::Right), Key(VirtualKey::Left)},
         L"|hello"},
        {"right collapses to the right end",
         L"hello",
         3,
         {ShiftKey(VirtualKey::Left), ShiftKey(VirtualKey::Left), Key(VirtualKey::Right)},
         L"hel|lo"},
        {"typing replaces the selection", L"hello", 0, {ShiftKey(VirtualKey::End), Type(L"x")}, L"x|"},
        {"backspace deletes the selection", L"hello", 1, {ShiftKey(VirtualKey::End), Key(VirtualKey::Back)}, L"h|"},
        {"ctrl+right to the next word", L"ab cd", 0, {CtrlKey(VirtualKey::Right)}, L"ab |cd"},
        {"ctrl+right before the space jumps to the end", L"ab cd", 2, {CtrlKey(VirtualKey::Right)}, L"ab cd|"},
        {"ctrl+right on empty text", L"", 0, {CtrlKey(VirtualKey::Right)}, L"|"},
        {"ctrl+right at the end", L"ab", 2, {CtrlKey(VirtualKey::Right)}, L"ab|"},
        {"ctrl+left to the word start", L"ab cd", 5, {CtrlKey(VirtualKey::Left)}, L"ab |cd"},
        {"ctrl+left over spaces first", L"ab  cd", 4, {CtrlKey(VirtualKey::Left)}, L"|ab  cd"},
        {"control characters are not text", L"ab", 1, {Type(L"\x08\x0d\x1b")}, L"a|b"},
        {"up and down do nothing", L"ab", 1, {Key(VirtualKey::Up), Key(VirtualKey::Down)}, L"a|b"},
    };
    for (const Case& c : cases) {
        // All rows share one field, so text, cursor and selection are reset for each.
        Start(c.text, c.cursor);
        Run(c.steps);
        EXPECT_EQ(Shown(), c.shown) << c.name;
    }
}

TEST_F(EditTest, CharactersSharingCodesWithKeysAreTyped)
{
    struct Case {
        wchar_t ch;
        int sharedKey;  // the key with the same code
    };
    const Case cases[] = {{L'%', VirtualKey::Left},
                          {L'$', VirtualKey::Home},
                          {L'#', VirtualKey::End},
                          {L'.', VirtualKey::Delete},
                          {L'\'', VirtualKey::Right}};
    for (const Case& c : cases) {
        // If the codes differed, the row would prove nothing, so the test stops here.
        ASSERT_EQ(static_cast<int>(c.ch), c.sharedKey);
        Start(L"ab", 1);
        // Only the character arrives, with no key press. A field that took '%' for the left key
        // would move the cursor instead of inserting.
        Run({Type(std::wstring(1, c.ch))});
        EXPECT_EQ(Shown(), std::wstring(L"a") + c.ch + L"|b") << static_cast<char>(c.ch);
    }
}

TEST_F(EditTest, LettersNeverReachAllowKeyButOtherKeysDo)
{
    // 'A' and 'Z' are the two ends of the letter range. The digit and the arrow lie outside it and
    // are logged by their codes, 48 and 37.
    Run({Key('A'), Key(VirtualKey::Left), Key('Z'), Key('0')});
    EXPECT_EQ(log, (EventLog{"allow-key 37", "allow-key 48"}));
}

TEST_F(EditTest, EnterTellsTheListener)
{
    Run({Type(L"hi"), Key(VirtualKey::Return)});
    // The listener is asked about the key before it is told of the text. The typed letters leave
    // no entries of their own.
    EXPECT_EQ(log, (EventLog{"allow-key 13", "entered hi"}));
}

TEST_F(EditTest, SetTextSelectsAllSoTypingReplacesIt)
{
    field->SetText(L"Marcel", false);
    // One character takes the place of all six, which happens only if the whole text was selected.
    Run({Type(L"x")});
    EXPECT_EQ(Shown(), L"x|");
}

TEST_F(EditTest, UndoGroupsRunsOfTyping)
{
    struct Case {
        const char* name;
        std::vector<Step> steps;
        std::wstring shown;
    };
    // Undo exchanges the text with the saved one, so a second undo brings the typing back. In the
    // moving row, "ab", left and "c" give "ac|b", and undo takes back only the "c". In the joining
    // row, "x" and two backspaces form one step: "ab|c" becomes "abx|c", "ab|c" and "a|c", and
    // undo returns to the state before the "x". A backspace that erases nothing must not save a
    // new state, or undo would have nothing left to take back.
    const Case cases[] = {
        {"three letters undone at once", {Type(L"abc"), CtrlChar(26)}, L"|"},
        {"a second undo redoes", {Type(L"abc"), CtrlChar(26), CtrlChar(26)}, L"abc|"},
        {"moving between edits starts a new step",
         {Type(L"ab"), Key(VirtualKey::Left), Type(L"c"), CtrlChar(26)},
         L"a|b"},
        {"erasing right after typing joins its step",
         {Type(L"abc"), Key(VirtualKey::Left), Type(L"x"), Key(VirtualKey::Back), Key(VirtualKey::Back), CtrlChar(26)},
         L"ab|c"},
        {"a run of backspaces is one step",
         {Type(L"abc"), Key(VirtualKey::Left), Key(VirtualKey::Back), Key(VirtualKey::Back), CtrlChar(26)},
         L"ab|c"},
        {"erasing after a move starts a new step",
         {Type(L"abcd"), Key(VirtualKey::Left), Key(VirtualKey::Left), Key(VirtualKey::Back), CtrlChar(26)},
         L"ab|cd"},
        {"backspace at 0 keeps the last step",
         {Type(L"ab"), Key(VirtualKey::Home), Key(VirtualKey::Back), CtrlChar(26)},
         L"|"},
        {"a run of deletes is one step",
         {Type(L"abcd"), Key(VirtualKey::Home), Key(VirtualKey::Delete), Key(VirtualKey::Delete), CtrlChar(26)},
         L"|abcd"},
    };
    for (const Case& c : cases) {
        Start(L"", 0);
        // Start does not touch the saved undo state, so it is cleared here; otherwise an undo
        // could bring back text from the row before.
        field->mUndoText.clear();
        field->mUndoCursor = 0;
        field->mUndoSelectionAnchor = -1;
        Run(c.steps);
        EXPECT_EQ(Shown(), c.shown) << c.name;
    }
}

TEST_F(EditTest, ClipboardCopyCutAndPaste)
{
    struct Case {
        const char* name;
        std::wstring text;
        // 0 means the text is not masked.
        wchar_t password;
        std::string clipboardBefore;
        std::vector<Step> steps;
        std::wstring shown;
        std::string clipboardAfter;
    };
    // Copying narrows each character to one byte: U+0416 does not fit and becomes '?', while
    // U+00E9 becomes the byte E9. The "b" after that byte is a separate literal because a hex
    // escape would take it in as another digit. Pasting goes the other way and stops at the first
    // line break, so "xy\r\nzz" inserts "xy" and the clipboard keeps the whole text.
    const Case cases[] = {
        {"copy keeps the selection", L"hello", 0, "", {ShiftKey(VirtualKey::End), CtrlChar(3)}, L"h^ello|", "ello"},
        {"cut removes it", L"hello", 0, "", {ShiftKey(VirtualKey::End), CtrlChar(24)}, L"h|", "ello"},
        {"copy without a selection copies nothing", L"hello", 0, "old", {CtrlChar(3)}, L"h|ello", "old"},
        {"wide characters copy as '?'",
         L"a\u0416\u00e9b",
         0,
         "",
         {ShiftKey(VirtualKey::End), CtrlChar(3)},
         L"a^\u0416\u00e9b|",
         "?\xe9"
         "b"},
        {"a password is never copied",
         L"secret",
         L'*',
         "old",
         {ShiftKey(VirtualKey::End), CtrlChar(3)},
         L"s^ecret|",
         "old"},
        {"nor cut", L"secret", L'*', "old", {ShiftKey(VirtualKey::End), CtrlChar(24)}, L"s^ecret|", "old"},
        {"paste inserts the first line only", L"ab", 0, "xy\r\nzz", {CtrlChar(22)}, L"axy|b", "xy\r\nzz"},
        {"paste widens byte by byte", L"", 0, "\xe9t\xe9", {CtrlChar(22)}, L"\u00e9t\u00e9|", "\xe9t\xe9"},
        {"paste replaces the selection", L"hello", 0, "J", {ShiftKey(VirtualKey::End), CtrlChar(22)}, L"hJ|", "J"},
        {"an empty clipboard changes nothing", L"ab", 0, "", {CtrlChar(22)}, L"a|b", ""},
    };
    for (const Case& c : cases) {
        // The cursor starts at 1, so selecting to the end leaves out the first character: "hello"
        // copies as "ello". Start brings it back to 0 for the empty text.
        Start(c.text, 1);
        // Set for every row, including to 0, so a mask does not carry over into the next one.
        field->mPasswordChar = c.password;
        app.mClipboard = c.clipboardBefore;
        Run(c.steps);
        EXPECT_EQ(Shown(), c.shown) << c.name;
        EXPECT_EQ(app.mClipboard, c.clipboardAfter) << c.name;
    }
}

TEST_F(EditTest, PasteDropsWhatTheFontOrTheListenerRefuses)
{
    // Refuses '0' to '9' and leaves the other questions to the defaults of EditListener.
    struct NoDigits : EditListener {
        bool AllowChar(int, wchar_t ch) override { return ch < L'0' || ch > L'9'; }
    } noDigits;
    GappyFont gappy;
    field->SetFont(&gappy);
    field->mEditListener = &noDigits;
    // The font rejects '~' and the listener rejects 1 and 2, so "ab" is pasted. The typed "3~c"
    // passes the same checks and adds only "c".
    app.mClipboard = "a~1b2";
    Run({CtrlChar(22), Type(L"3~c")});
    EXPECT_EQ(Shown(), L"abc|");
}

TEST_F(EditTest, ListenerVetoesAWholeText)
{
    listener.mMaxTextLength = 8;
    // The ninth letter would make the text longer than 8, so it is taken back and the first eight
    // stay.
    Run({Type(L"abcdefghi")});
    EXPECT_EQ(Shown(), L"abcdefgh|");
}

TEST_F(EditTest, NullListenerAllowsEverythingAndIsToldNothing)
{
    field->mEditListener = nullptr;
    // Left, Return and the characters are all points where a listener would be called. The final
    // paste finds a clipboard that nothing has filled, so the text stays as it was.
    Run({Type(L"ab"), Key(VirtualKey::Left), Key(VirtualKey::Return), CtrlChar(22)});
    EXPECT_EQ(Shown(), L"a|b");
}

TEST_F(EditTest, LengthLimits)
{
    struct Case {
        const char* name;
        // -1 switches a limit off.
        int maxChars, maxPixels;
        bool widthLimitFont;  // a 20-pixel font in which the text must fit 60 pixels
        std::wstring shown;
    };
    // The pixel rows follow from the advance: 40 / 10 gives four characters in the field's font,
    // and 60 / 20 gives three in the limit font. Measured in the field's own font, 60 pixels would
    // have let in six.
    const Case cases[] = {
        {"no limits", -1, -1, false, L"abcdefg|"},
        {"at most five characters", 5, -1, false, L"abcde|"},
        {"at most 40 pixels", -1, 40, false, L"abcd|"},
        {"a width-limit font", -1, 60, true, L"abc|"},
    };
    FixedFont wide(20);
    for (const Case& c : cases) {
        // Passing null takes away the limit font for the rows that do not use one.
        field->SetFont(&font, c.widthLimitFont ? &wide : nullptr);
        Start(L"", 0);
        field->mMaxChars = c.maxChars;
        field->mMaxPixels = c.maxPixels;
        Run({Type(L"abcdefg")});
        EXPECT_EQ(Shown(), c.shown) << c.name;
    }
}

TEST_F(EditTest, WidthLimitsMeasureTheTextNotItsMask)
{
    // The mask character has no width in the limit font; the text itself must still fit.
    GappyFont gappy;
    field->SetFont(&font, &gappy);
    Start(L"", 0);
    field->mPasswordChar = L'~';
    field->mMaxPixels = 40;
    // Measured as its mask, the text would be 0 pixels wide and all seven letters would fit.
    // Measured as letters it is 10 pixels each, so four fill the 40.
    Run({Type(L"abcdefg")});
    EXPECT_EQ(Shown(), L"abcd|");
}

TEST_F(EditTest, ScrollingFollowsTheCursorAndStopsAtItsCap)
{
    Run({Type(L"abcdefghijklmnopqrstuvwxy")});  // 25 characters, 20 fit
    // From 6, the cursor at 25 is 19 characters or 190 pixels in, inside the 200. Scrolling by
    // only 5 would put it at 200, on the edge.
    EXPECT_EQ(field->mScrollPos, 6);
    Run({Key(VirtualKey::Home)});
    EXPECT_EQ(field->mScrollPos, 0);

    // A character wider than the field, and a field narrower than one character.
    FixedFont huge(500);
    field->SetFont(&huge);
    Start(L"ab", 2);
    // Called directly because Start sets the cursor without scrolling to it.
    field->ScrollToCursor(false);
    // The cursor can never fit here, so scrolling stops at the last character, index 1 of "ab",
    // and does not go on past the text.
    EXPECT_EQ(field->mScrollPos, 1);
    field->SetFont(&font);
    // 9 pixels less the 8 of the borders leave 1 inside, narrower than any character. The cap is
    // again the last index, 2 of "abc".
    field->Resize(10, 10, 9, 20);
    Start(L"abc", 3);
    field->ScrollToCursor(true);
    EXPECT_EQ(field->mScrollPos, 2);
}

TEST_F(EditTest, CursorBlinksEvery41Updates)
{
    EXPECT_TRUE(field->mCursorVisible);
    int toggles = 0;
    bool last = field->mCursorVisible;
    // 123 is three times 41, so the cursor is hidden at 41, shown at 82 and hidden again at 123.
    // The checks after the loop rely on it ending hidden.
    for (int update = 1; update <= 123; ++update) {
        manager.UpdateWidgets();
        if (field->mCursorVisible != last) {
            EXPECT_EQ(update % 41, 0) << update;
            last = field->mCursorVisible;
            ++toggles;
        }
    }
    EXPECT_EQ(toggles, 3);
    // The text is empty, so the left key has nowhere to go.
    Run({Key(VirtualKey::Left)});  // no move: the phase runs on
    EXPECT_FALSE(field->mCursorVisible);
    Run({Type(L"a")});  // a move restarts it
    EXPECT_TRUE(field->mCursorVisible);
    EXPECT_EQ(field->mBlinkCounter, 0);
}

TEST_F(EditTest, CaretFollowsTheFieldOnlyOnATabletClampedInsideTheApplication)
{
    // The focus is given up first, so that taking it again with the tablet flag set creates the
    // caret.
    manager.SetFocus(nullptr);
    manager.UpdateWidgets();
    EXPECT_TRUE(app.mCaretCalls.empty());
    app.mIsTabletPC = true;
    app.mWidth = 200;
    app.mHeight = 100;
    // x -5 and y 95 lie too near the edges of a 200 by 100 application, and the caret goes to
    // 10,90, which is 10 in from the left and 10 up from the bottom.
    field->Resize(-5, 95, 208, 20);
    manager.SetFocus(field);
    manager.UpdateWidgets();
    // 50,40 is well inside, so the caret is placed there unchanged.
    field->Resize(50, 40, 208, 20);
    manager.UpdateWidgets();
    manager.SetFocus(nullptr);
    EXPECT_EQ(app.mCaretCalls, (std::vector<std::string>{"create 0,0", "pos 10,90", "show", "pos 10,90", "pos 50,40",
                                                         "hide", "destroy"}));
    // Losing the focus hides the field's own cursor as well as the caret.
    EXPECT_FALSE(field->mCursorVisible);
}

TEST_F(EditTest, MouseSelection)
{
    Start(L"hello world", 0);
    // Characters are 10 wide from x 4 inside the field (absolute 14): a point right of a
    // character's middle puts the cursor behind it.
    EXPECT_EQ(field->GetCharAt(8, 5), 0);
    // 10 - 4 is 6 pixels into the first character, past its middle at 5, so the cursor goes behind
    // it. At 8 it was only 4 pixels in and stayed in front.
    EXPECT_EQ(field->GetCharAt(10, 5), 1);
    // Far right of the text the answer is its length, 11.
    EXPECT_EQ(field->GetCharAt(1000, 5), 11);
    // 20 in the field is 16 into the text, past the middle of the second character at 15, so the
    // anchor is 2. The drag to 60 is 56 into the text, past 55, so the cursor is 6.
    manager.MouseDown(10 + 20, 15, 1);
    manager.MouseDrag(10 + 60, 15);
    manager.MouseUp(10 + 60, 15, 1);
    EXPECT_EQ(Shown(), L"he^llo |world");
    EXPECT_EQ(app.mCursor, 3);  // the text beam while over the field
    // 300,90 is outside the field, which ends at 218 across and 30 down.
    manager.MouseMove(300, 90);
    EXPECT_EQ(app.mCursor, 0);
}

TEST_F(EditTest, DoubleClickSelectsAWordWithUnderscores)
{
    Start(L"hi my_word end", 0);
    // 75 pixels into the text falls on the 'o' at index 7. The word around it runs from 3 to 10
    // because the underscore counts as part of it.
    manager.MouseDown(10 + 4 + 75, 15, 1);  // inside "my_word"
    manager.MouseUp(10 + 4 + 75, 15, 1);
    // The last argument is 2 for the second press of a double click.
    manager.MouseDown(10 + 4 + 75, 15, 2);
    EXPECT_EQ(Shown(), L"hi ^my_word| end");
    // The release must not be taken as the end of a plain click, which would drop the selection.
    manager.MouseUp(10 + 4 + 75, 15, 1);
    EXPECT_EQ(Shown(), L"hi ^my_word| end");
    EXPECT_FALSE(field->mWordSelectPending);
}

TEST_F(EditTest, PasswordMaskIsShownAndFollowsTheCharacter)
{
    field->mPasswordChar = L'*';
    Run({Type(L"abc")});
    EXPECT_EQ(field->GetDisplayText(), L"***");
    // Nothing is typed between the checks, so the shown text has to follow the mask character as
    // it changes, and 0 brings back the real text.
    field->mPasswordChar = L'#';
    EXPECT_EQ(field->GetDisplayText(), L"###");
    field->mPasswordChar = 0;
    EXPECT_EQ(field->GetDisplayText(), L"abc");
}

TEST_F(EditTest, ACursorSetBeyondTheTextIsBroughtBackBeforeEditing)
{
    // Writing the fields directly goes around SetText, so the cursor at 9 and the anchor at 7 both
    // lie past the end at 2. They are brought back to the end before the character goes in; used
    // as they are, they would index outside the text.
    field->mText = L"ab";
    field->mCursor = 9;
    field->mSelectionAnchor = 7;
    Run({Type(L"c")});
    EXPECT_EQ(Shown(), L"abc|");
}

}  // namespace
