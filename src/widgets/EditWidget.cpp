/*
 * Turns key, character and mouse events into edits of mText, with mCursor and mSelectionAnchor as
 * the two ends of the selection. Keyboard input meets in ProcessKey, which takes a snapshot,
 * applies one edit, trims the text to the limits, scrolls, asks the listener, and then rolls back
 * or stores the snapshot for undo. Mouse input moves only the cursor, the anchor and the scroll
 * position. Drawing, hit testing and scrolling measure GetDisplayText, while edits and limits work
 * on mText; an index fits both because the mask is as long as the text.
 */
#include "widgets/EditWidget.h"

#include <algorithm>

#include "base/StringUtils.h"
#include "graphics/Font.h"
#include "graphics/Graphics.h"
#include "graphics/SysFont.h"
#include "platform/window/VirtualKeys.h"
#include "widgets/EditListener.h"
#include "widgets/WidgetApp.h"
#include "widgets/WidgetManager.h"

namespace {

// Ctrl with a letter arrives in KeyChar as the letter's place in the alphabet: C is 3, V is 22, X
// is 24 and Z is 26.
constexpr wchar_t kCopy = 3;
constexpr wchar_t kPaste = 22;
constexpr wchar_t kCut = 24;
constexpr wchar_t kUndo = 26;

}  // namespace

EditWidget::EditWidget(EditListener* listener) : mEditListener(listener)
{
    SetDefaultColors();
}

EditWidget::~EditWidget()
{
    delete mFont;
}

void EditWidget::SetDefaultColors()
{
    SetColor(kBackground, Color(255, 255, 255, 255));
    SetColor(kOutline, Color(0, 0, 0, 255));
    SetColor(kText, Color(0, 0, 0, 255));
    SetColor(kSelection, Color(0, 0, 0, 255));
    SetColor(kSelectedText, Color(255, 255, 255, 255));
}

// The caller keeps both fonts, as only copies are stored. A null font leaves mFont null until Draw
// creates a default one. The width-limit copy gets -1 and so falls back to the field's mMaxPixels.
void EditWidget::SetFont(Font* font, Font* widthLimitFont)
{
    delete mFont;
    mFont = font != nullptr ? font->Duplicate() : nullptr;
    mWidthLimitFonts.clear();
    if (widthLimitFont != nullptr)
        mWidthLimitFonts.push_back({std::unique_ptr<Font>(widthLimitFont->Duplicate()), -1});
}

// Replaces the text without asking the listener, applying the limits or touching the undo step;
// limits and AllowText come into play with the next key that ProcessKey handles. For an empty text
// cursor and anchor are both 0, which HasSelection counts as no selection.
void EditWidget::SetText(const std::wstring& text, bool resetScroll)
{
    mText = text;
    mCursor = TextLength();
    mSelectionAnchor = 0;
    if (resetScroll) {
        mScrollPos = 0;
    } else {
        ScrollToCursor(true);
    }
    MarkDirty();
}

// Only ASCII letters, digits, the underscore and 0 count, so an accented letter ends a word.
bool EditWidget::IsPartOfWord(wchar_t ch)
{
    return (ch >= L'A' && ch <= L'Z') || (ch >= L'a' && ch <= L'z') || (ch >= L'0' && ch <= L'9') || ch == L'_' ||
           ch == 0;
}

const std::wstring& EditWidget::GetDisplayText()
{
    if (mPasswordChar == 0)
        return mText;
    // The mask is one repeated character, so its length and first character are enough to tell
    // whether it is still current. Replacing five letters by five others keeps the same mask.
    if (mDisplayText.size() != mText.size() || (!mDisplayText.empty() && mDisplayText[0] != mPasswordChar))
        mDisplayText.assign(mText.size(), mPasswordChar);
    return mDisplayText;
}

bool EditWidget::IsKeyHeld(int key) const
{
    return mWidgetManager != nullptr && mWidgetManager->mKeyDown[key];
}

// Callers check HasSelection first: an anchor of -1 would turn into a huge offset and make erase
// throw. With cursor 5 and anchor 2, three characters go and the cursor ends at 2.
void EditWidget::DeleteSelection()
{
    const int start = std::min(mCursor, mSelectionAnchor);
    const int end = std::max(mCursor, mSelectionAnchor);
    mText.erase(static_cast<size_t>(start), static_cast<size_t>(end - start));
    mCursor = start;
    mSelectionAnchor = -1;
}

void EditWidget::CopySelection()
{
    const int start = std::min(mCursor, mSelectionAnchor);
    const int end = std::max(mCursor, mSelectionAnchor);
    std::wstring selected = mText.substr(static_cast<size_t>(start), static_cast<size_t>(end - start));
    // The clipboard text is single-byte: what does not fit shows as '?' instead of losing the copy.
    for (wchar_t& ch : selected) {
        // wchar_t is signed on some platforms, hence the test for negative values.
        if (ch < 0 || ch > 0xFF)
            ch = L'?';
    }
    GetApp()->CopyToClipboard(NarrowString(selected));
}

// Inserts the first line of the clipboard only, so "ab", a line break and "cd" give "ab".
// Characters without width in the font or refused by the listener are left out one by one. Once
// the clipboard held something the selection is replaced and true is returned, even if no
// character passed.
bool EditWidget::Paste()
{
    std::wstring clip = WidenString(GetApp()->GetClipboardText());
    if (clip.empty())
        return false;
    std::wstring insert;
    for (wchar_t ch : clip) {
        if (ch == L'\r' || ch == L'\n')
            break;
        if (mFont != nullptr && mFont->CharWidth(ch) == 0)
            continue;
        if (mEditListener != nullptr && !mEditListener->AllowChar(mId, ch))
            continue;
        insert += ch;
    }
    if (HasSelection())
        DeleteSelection();
    mText.insert(static_cast<size_t>(mCursor), insert);
    mCursor += static_cast<int>(insert.size());
    mSelectionAnchor = -1;
    return true;
}

void EditWidget::KeyDown(int key)
{
    if (key < 'A' || key > 'Z') {
        if (mEditListener == nullptr || mEditListener->AllowKey(mId, key))
            ProcessKey(key, 0);
    }
    // Runs after a veto too, so Tab still moves the focus.
    Widget::KeyDown(key);
}

void EditWidget::KeyChar(wchar_t ch)
{
    ProcessKey(0, ch);
}

// Handles one key or one character; the other argument is 0. The order after the edit matters:
// limits first, then clamping, since a shorter text may leave the cursor behind its end, then
// scrolling, and AllowText last so that the listener judges the final text.
void EditWidget::ProcessKey(int key, wchar_t ch)
{
    if (key == VirtualKey::Shift || key == VirtualKey::Control)
        return;
    const bool shift = IsKeyHeld(VirtualKey::Shift);
    const bool control = IsKeyHeld(VirtualKey::Control);
    // Fields set from outside may leave the cursor or the anchor beyond the text.
    mCursor = std::clamp(mCursor, 0, TextLength());
    if (mSelectionAnchor > TextLength())
        mSelectionAnchor = TextLength();
    bool clearSelection = !shift;
    bool recordUndo = false;
    // With Shift held, the place before the move becomes the fixed end of a new selection.
    if (shift && mSelectionAnchor == -1)
        mSelectionAnchor = mCursor;
    // This snapshot serves two purposes: it is restored when the listener refuses the new text,
    // and it becomes the undo step when the edit starts one.
    const std::wstring oldText = mText;
    const int oldCursor = mCursor;
    const int oldAnchor = mSelectionAnchor;
    const int length = TextLength();

    if ((ch == kCopy || ch == kCut) && HasSelection()) {
        // A masked text never leaves the field.
        if (mPasswordChar == 0) {
            CopySelection();
            if (ch == kCut) {
                DeleteSelection();
                recordUndo = true;
            }
        }
        // Copying keeps the selection, and so does a cut that the mask has blocked; a cut that
        // went through has nothing left to select.
        if (ch == kCopy || mPasswordChar != 0)
            clearSelection = false;
    } else if (ch == kPaste) {
        recordUndo = Paste();
    } else if (ch == kUndo) {
        // Swapping instead of copying keeps the undone state, so a second undo brings it back.
        std::swap(mText, mUndoText);
        std::swap(mCursor, mUndoCursor);
        std::swap(mSelectionAnchor, mUndoSelectionAnchor);
        mLastEditPos = -1;
        clearSelection = false;
    } else if (key == VirtualKey::Left) {
        if (control) {
            // Passes the gap before the cursor, then the word before it: in "ab cd" the cursor
            // goes from 3 to 0.
            while (mCursor > 0 && !IsPartOfWord(mText[static_cast<size_t>(mCursor - 1)]))
                --mCursor;
            while (mCursor > 0 && IsPartOfWord(mText[static_cast<size_t>(mCursor - 1)]))
                --mCursor;
        } else if (!shift && mSelectionAnchor != -1) {
            // Without Shift the first press only collapses the selection to its left end.
            mCursor = std::min(mCursor, mSelectionAnchor);
        } else {
            // May reach -1 here; the clamp after the edit brings it back to 0.
            --mCursor;
        }
    } else if (key == VirtualKey::Right) {
        if (control) {
            // Both loops stop one before the end; moving on from a word's last letter
            // jumps over the next word (kept as it always behaved).
            while (mCursor < length - 1 && IsPartOfWord(mText[static_cast<size_t>(mCursor + 1)]))
                ++mCursor;
            while (mCursor < length - 1 && !IsPartOfWord(mText[static_cast<size_t>(mCursor + 1)]))
                ++mCursor;
        }
        // Also finishes the word jump: in "ab cd" from 0 the loops stop at 2 and this step lands
        // on 3, the start of "cd".
        if (!shift && mSelectionAnchor != -1) {
            mCursor = std::max(mCursor, mSelectionAnchor);
        } else {
            ++mCursor;
        }
    } else if (key == VirtualKey::Back && length > 0) {
        if (HasSelection()) {
            DeleteSelection();
            recordUndo = true;
        } else {
            // At 0 nothing is erased, so the undo step is left as it was.
            if (mCursor > 0) {
                mText.erase(static_cast<size_t>(mCursor - 1), 1);
                --mCursor;
                // Compared after the move: erasing right after typing joins the typing's step.
                if (mCursor != mLastEditPos)
                    recordUndo = true;
                // Typing "abc" leaves the cursor at 3 and mLastEditPos at 2. The first Back moves
                // to 2, which matches, and this lowers the mark to 1 for the next Back, so the
                // whole run shares one undo step.
                mLastEditPos = mCursor - 1;
            }
            mSelectionAnchor = -1;
        }
    } else if (key == VirtualKey::Delete && length > 0) {
        if (HasSelection()) {
            DeleteSelection();
            recordUndo = true;
        } else if (mCursor < length) {
            // At the end nothing is erased, so the undo step is left as it was.
            mText.erase(static_cast<size_t>(mCursor), 1);
            if (mCursor != mLastEditPos)
                recordUndo = true;
            // The cursor stays put, so further presses of Delete match this mark and join the same
            // step.
            mLastEditPos = mCursor;
        }
    } else if (key == VirtualKey::Home) {
        mCursor = 0;
    } else if (key == VirtualKey::End) {
        mCursor = length;
    } else if (key == VirtualKey::Return) {
        if (mEditListener != nullptr)
            mEditListener->TextEntered(mId, mText);
    } else if (ch >= 32 && (mFont == nullptr || mFont->StringWidth(std::wstring(1, ch)) >= 1) &&
               (mEditListener == nullptr || mEditListener->AllowChar(mId, ch))) {
        if (HasSelection()) {
            DeleteSelection();
            recordUndo = true;
        } else {
            // A character typed right behind the previous one joins its step: after one at 4 the
            // cursor is 5, equal to mLastEditPos + 1. Typing anywhere else starts a new step.
            if (mCursor != mLastEditPos + 1)
                recordUndo = true;
            mLastEditPos = mCursor;
        }
        mText.insert(static_cast<size_t>(mCursor), 1, ch);
        ++mCursor;
        // Shift held for a capital letter has set the anchor above and keeps clearSelection false;
        // without this line the new letter would end up selected.
        mSelectionAnchor = -1;
        ScrollToCursor(false);
    } else {
        // Reached by unhandled keys and refused characters, which must not cost the user the
        // selection.
        clearSelection = false;
    }

    // Trimming takes the end of the text, not the new character: with a limit of 4, typing X at 1
    // in "abcd" gives "aXbc".
    if (mMaxChars != -1 && TextLength() > mMaxChars)
        mText.resize(static_cast<size_t>(mMaxChars));
    EnforceMaxPixels();

    mCursor = std::clamp(mCursor, 0, TextLength());
    if (mSelectionAnchor > TextLength())
        mSelectionAnchor = TextLength();
    // Restarts the blink, so the cursor stays visible while it is being moved.
    if (mCursor != oldCursor) {
        mBlinkCounter = 0;
        mCursorVisible = true;
    }
    ScrollToCursor(true);
    if (clearSelection || mSelectionAnchor == mCursor)
        mSelectionAnchor = -1;

    if (mEditListener != nullptr && !mEditListener->AllowText(mId, mText)) {
        mText = oldText;
        mCursor = oldCursor;
        mSelectionAnchor = oldAnchor;
    } else if (recordUndo) {
        mUndoText = oldText;
        mUndoCursor = oldCursor;
        mUndoSelectionAnchor = oldAnchor;
    }
    MarkDirty();
}

// Drops characters from the end until the text fits. Once there are width-limit fonts, they are
// measured instead of mFont.
void EditWidget::EnforceMaxPixels()
{
    if (mMaxPixels <= 0 && mWidthLimitFonts.empty())
        return;
    // The text itself is measured, not its mask: a width-limit font shows the real text elsewhere.
    auto fit = [this](Font* font, int maxPixels) {
        while (!mText.empty() && font->StringWidth(mText) > maxPixels)
            mText.pop_back();
    };
    if (mWidthLimitFonts.empty()) {
        if (mFont != nullptr)
            fit(mFont, mMaxPixels);
        return;
    }
    for (WidthLimitFont& limit : mWidthLimitFonts) {
        // A font's own limit wins over the field's. As each pass only shortens the text, it does
        // not undo the work of an earlier one.
        const int maxPixels = limit.mMaxPixels > 0 ? limit.mMaxPixels : mMaxPixels;
        if (maxPixels > 0)
            fit(limit.mFont.get(), maxPixels);
    }
}

// Subtracts the widths of two prefixes and needs mFont to be set. The result is not clamped for an
// index before mScrollPos; Draw does that.
int EditWidget::VisibleWidth(int index)
{
    const std::wstring& shown = GetDisplayText();
    const size_t end = static_cast<size_t>(std::clamp(index, 0, static_cast<int>(shown.size())));
    const size_t start = static_cast<size_t>(std::clamp(mScrollPos, 0, static_cast<int>(shown.size())));
    return mFont->StringWidth(shown.substr(0, end)) - mFont->StringWidth(shown.substr(0, start));
}

// Moves mScrollPos, the first character shown, until the cursor is in view. Big steps of 10 spare
// a scroll at each key: with the cursor at 12 and the scroll at 15, one step gives 5.
void EditWidget::ScrollToCursor(bool bigSteps)
{
    const int step = bigSteps ? 10 : 1;
    // mCursor must not be negative: mScrollPos stops at 0, so the loop would not end.
    while (mCursor < mScrollPos) {
        mScrollPos = std::max(0, mScrollPos - step);
        MarkDirty();
    }
    // Draw leaves 4 pixels free on either side.
    const int innerWidth = mWidth - 8;
    if (mFont == nullptr || innerWidth <= 0)
        return;
    // Capped at the last character, so a character wider than the field cannot hold it here.
    const int cap = TextLength() - 1;
    while (mScrollPos < cap && VisibleWidth(mCursor) >= innerWidth) {
        mScrollPos = std::min(cap, mScrollPos + step);
        MarkDirty();
    }
}

void EditWidget::Resize(int x, int y, int width, int height)
{
    Widget::Resize(static_cast<float>(x), static_cast<float>(y), width, height);
    // A narrower field may have pushed the cursor out of view. The float overload from Widget does
    // not do this.
    ScrollToCursor(false);
}

int EditWidget::GetCharAt(int x, int)
{
    if (mFont == nullptr)
        return 0;
    const std::wstring& shown = GetDisplayText();
    const int start = std::clamp(mScrollPos, 0, static_cast<int>(shown.size()));
    int result = 0;
    for (int i = start; i < static_cast<int>(shown.size()); ++i) {
        const int before = mFont->StringWidth(shown.substr(static_cast<size_t>(start), static_cast<size_t>(i - start)));
        const int through =
            mFont->StringWidth(shown.substr(static_cast<size_t>(start), static_cast<size_t>(i - start + 1)));
        // A character's middle decides between the index before and after it. With characters 10
        // pixels wide and no scroll, x from 10 to 19 gives 1 and 20 gives 2.
        if (x >= 4 + (before + through) / 2 + 1)
            result = i + 1;
    }
    return result;
}

// Spans the word around the cursor, with the anchor at its start and the cursor behind its last
// letter: in "ab cd" a cursor at 4 gives anchor 3 and cursor 5. At the end of the text nothing
// changes.
void EditWidget::HiliteWord()
{
    const int length = TextLength();
    if (mCursor < 0 || mCursor >= length)
        return;
    mSelectionAnchor = mCursor;
    while (mSelectionAnchor > 0 && IsPartOfWord(mText[static_cast<size_t>(mSelectionAnchor - 1)]))
        --mSelectionAnchor;
    while (mCursor < length - 1 && IsPartOfWord(mText[static_cast<size_t>(mCursor + 1)]))
        ++mCursor;
    ++mCursor;
}

// Draws the text twice: first all of it in the text colour, then again clipped to a strip that is
// either the selection or the cursor.
void EditWidget::Draw(Graphics* g)
{
    if (mFont == nullptr)
        mFont = new SysFont("Arial Unicode MS", 10, false, false, false);
    g->SetColor(mColors[kBackground]);
    g->FillRect(0, 0, mWidth, mHeight);
    g->SetFont(mFont);
    const GraphicsState saved(*g);
    const std::wstring& shown = GetDisplayText();
    const std::wstring visible = shown.substr(static_cast<size_t>(std::clamp(mScrollPos, 0, int(shown.size()))));
    const int top = (mHeight - mFont->GetHeight()) / 2;
    const int baseline = top + mFont->GetAscent();

    g->ClipRect(4, 0, mWidth - 8, mHeight);
    g->SetColor(mColors[kText]);
    g->DrawString(visible, 4, baseline);
    g->RestoreState(saved);

    int cursorX = VisibleWidth(mCursor);
    // Without a selection the strip is the 2-pixel cursor. In the hidden phase cursorX moves by
    // the same 2, so 30 to 32 becomes 32 to 32 and nothing shows.
    int otherX = mSelectionAnchor != -1 ? VisibleWidth(mSelectionAnchor) : cursorX + 2;
    if (!mCursorVisible)
        cursorX += 2;
    const int innerWidth = std::max(0, mWidth - 8);
    cursorX = std::clamp(cursorX, 0, innerWidth);
    otherX = std::clamp(otherX, 0, innerWidth);
    const int left = std::min(cursorX, otherX);
    const int right = std::max(cursorX, otherX);
    g->ClipRect(static_cast<float>(left + 4), static_cast<float>(top), right - left, mFont->GetHeight());
    if (mHasFocus) {
        g->SetColor(mColors[kSelection]);
        g->FillRect(left + 4, top, right - left, mFont->GetHeight());
        g->SetColor(mColors[kSelectedText]);
    } else {
        g->SetColor(mColors[kText]);
    }
    g->DrawString(visible, 4, baseline);
    g->RestoreState(saved);

    g->SetColor(mColors[kOutline]);
    g->DrawRect(0, 0, mWidth, mHeight);
}

void EditWidget::Update()
{
    Widget::Update();
    if (!mHasFocus)
        return;
    if (GetApp()->IsTabletPC())
        UpdateCaretPos();
    // With a period of 40 the cursor toggles on each 41st update.
    if (++mBlinkCounter > mBlinkPeriod) {
        MarkDirty();
        mBlinkCounter = 0;
        mCursorVisible = !mCursorVisible;
    }
}

void EditWidget::UpdateCaretPos()
{
    WidgetApp* app = GetApp();
    const FPoint origin = GetAbsolutePosition();
    // std::clamp needs its low bound not above its high one, so the application area must be at
    // least 20 pixels each way.
    const float x = std::clamp(origin.mX, 10.0f, static_cast<float>(app->GetAppWidth() - 10));
    const float y = std::clamp(origin.mY, 10.0f, static_cast<float>(app->GetAppHeight() - 10));
    app->SetCaretPos(static_cast<int>(x), static_cast<int>(y));
}

void EditWidget::GotFocus()
{
    Widget::GotFocus();
    WidgetApp* app = GetApp();
    if (app->IsTabletPC()) {
        app->CreateCaret(0, 0);
        UpdateCaretPos();
        app->ShowCaret();
    }
    mCursorVisible = true;
    mBlinkCounter = 0;
    MarkDirty();
}

void EditWidget::LostFocus()
{
    Widget::LostFocus();
    WidgetApp* app = GetApp();
    if (app->IsTabletPC()) {
        app->HideCaret();
        app->DestroyCaret();
    }
    // Empties the cursor strip in Draw, so a field without focus shows no cursor.
    mCursorVisible = false;
    MarkDirty();
}

void EditWidget::MouseEnter()
{
    GetApp()->SetCursor(3);
}

void EditWidget::MouseLeave()
{
    GetApp()->SetCursor(0);
}

void EditWidget::MouseDownButton(int x, int y, int, int clickCount)
{
    mSelectionAnchor = -1;
    mCursor = GetCharAt(x, y);
    if (clickCount > 1) {
        // Makes the release select the word again, since a drag in between may have changed the
        // selection.
        mWordSelectPending = true;
        HiliteWord();
    }
    MarkDirty();
    ScrollToCursor(false);
}

void EditWidget::MouseDrag(int x, int y)
{
    // The first drag event fixes the place of the press as the anchor.
    if (mSelectionAnchor == -1)
        mSelectionAnchor = mCursor;
    mCursor = GetCharAt(x, y);
    MarkDirty();
    ScrollToCursor(false);
}

void EditWidget::MouseUpButton(int x, int y, int, int)
{
    // A plain click, or a drag back to its start, leaves no empty selection behind.
    if (mSelectionAnchor == mCursor)
        mSelectionAnchor = -1;
    if (mWordSelectPending) {
        mSelectionAnchor = -1;
        mCursor = GetCharAt(x, y);
        mWordSelectPending = false;
        HiliteWord();
    }
    MarkDirty();
}
