#pragma once
// The interface through which all text is measured and drawn; image fonts and
// system fonts implement it. Metrics and widths are whole pixels.

#include <string>

#include "graphics/Color.h"
#include "graphics/Rect.h"

class Graphics;

class Font {
public:
    Font() = default;
    Font(const Font&) = default;
    Font& operator=(const Font&) = default;
    virtual ~Font() = default;

    virtual int GetAscent() { return mAscent; }
    virtual int GetAscentPadding() { return mAscentPadding; }
    virtual int GetDescent() { return mHeight - mAscent; }
    virtual int GetHeight() { return mHeight; }
    virtual int GetLineSpacingOffset() { return mLineSpacingOffset; }
    virtual int GetLineSpacing() { return mHeight + mLineSpacingOffset; }
    virtual int StringWidth(const std::wstring& text);
    virtual int CharWidth(wchar_t c);
    // The advance of c after previous (0: no previous character).
    virtual int CharWidthKern(wchar_t c, wchar_t previous);
    // (x, y) is the pen on the baseline before g's translation is added.
    virtual void DrawString(Graphics* g, int x, int y, const std::wstring& text, const Color& color,
                            const FRect& clip);
    virtual Font* Duplicate() = 0;

    int mAscent = 0;
    int mAscentPadding = 0;
    int mHeight = 0;
    int mLineSpacingOffset = 0;
    Color mColor = Color(255, 255, 255, 255);
    bool mBatch = false;
};
