#pragma once
// The single-line text field: editing with a blinking cursor, selection by Shift,
// mouse drag and double click, clipboard copy, cut and paste, one undo step that
// groups runs of typing, optional length limits and a password mask, and an
// EditListener that may veto keys, characters and whole texts and is told of Enter.
// A null listener allows everything and is told nothing.
//
// Keys are matched by their codes (KeyDown) and characters by the characters
// (KeyChar), so a typed '%' is text although Left has its code. Letters reach the
// field only as characters. With a password character nothing is copied or cut.

#include <memory>
#include <string>
#include <vector>

#include "widgets/ColorWidget.h"

class EditListener;
class Font;

class EditWidget : public ColorWidget {
public:
    enum ColorRole { kBackground = 0, kOutline = 1, kText = 2, kSelection = 3, kSelectedText = 4 };

    struct WidthLimitFont {
        std::unique_ptr<Font> mFont;
        int mMaxPixels = -1;  // -1: mMaxPixels
    };

    explicit EditWidget(EditListener* listener);
    ~EditWidget() override;

    void Update() override;
    void Draw(Graphics* g) override;
    bool WantsFocus() override { return true; }
    void GotFocus() override;
    void LostFocus() override;
    void KeyChar(wchar_t ch) override;
    void KeyDown(int key) override;
    void MouseEnter() override;
    void MouseLeave() override;
    void MouseDownButton(int x, int y, int button, int clickCount) override;
    void MouseUpButton(int x, int y, int button, int clickCount) override;
    void MouseDrag(int x, int y) override;

    // key: a virtual-key code (0 for none); ch: a typed character (0 for none).
    virtual void ProcessKey(int key, wchar_t ch);
    virtual void HiliteWord();
    // Keeps duplicates; widthLimitFont (may be null) is a font the text must also fit in.
    virtual void SetFont(Font* font, Font* widthLimitFont = nullptr);
    // The whole new text ends up selected, so typing replaces it.
    virtual void SetText(const std::wstring& text, bool resetScroll);
    virtual bool IsPartOfWord(wchar_t ch);
    // The insertion index for a point in the field.
    virtual int GetCharAt(int x, int y);
    using Widget::Resize;
    virtual void Resize(int x, int y, int width, int height);
    virtual void ScrollToCursor(bool bigSteps);

    void SetDefaultColors();
    void EnforceMaxPixels();
    // Places the system caret at the field, 10 pixels inside the application area.
    void UpdateCaretPos();
    // The text as shown: the password mask when there is a password character.
    const std::wstring& GetDisplayText();

    std::wstring mText;
    std::wstring mDisplayText;
    Font* mFont = nullptr;  // owned
    std::vector<WidthLimitFont> mWidthLimitFonts;
    EditListener* mEditListener;
    bool mCursorVisible = false;
    bool mWordSelectPending = false;
    int mCursor = 0;
    int mSelectionAnchor = -1;  // -1: no selection
    int mBlinkCounter = 0;
    int mBlinkPeriod = 40;
    int mScrollPos = 0;
    int mMaxChars = -1;
    int mMaxPixels = -1;
    wchar_t mPasswordChar = 0;
    std::wstring mUndoText;
    int mUndoCursor = 0;
    int mUndoSelectionAnchor = 0;
    int mLastEditPos = 0;

private:
    bool IsKeyHeld(int key) const;
    bool HasSelection() const { return mSelectionAnchor != -1 && mSelectionAnchor != mCursor; }
    // Cursor to the selection's start, no anchor.
    void DeleteSelection();
    void CopySelection();
    // False when the clipboard is empty.
    bool Paste();
    // Width of the display text from mScrollPos up to index (0 when before it).
    int VisibleWidth(int index);
    int TextLength() const { return static_cast<int>(mText.size()); }
};
