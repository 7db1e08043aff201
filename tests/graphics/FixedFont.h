#pragma once
// Fonts for layout and drawing tests. FixedFont: every character advances `advance`
// pixels; drawing records the lines instead of rendering glyphs.

#include <string>
#include <vector>

#include "graphics/Font.h"
#include "graphics/Graphics.h"

class FixedFont : public Font {
public:
    struct Line {
        int x, y;
        std::wstring text;
        bool operator==(const Line&) const = default;
    };

    explicit FixedFont(int advance = 10) : mAdvance(advance)
    {
        mAscent = 8;
        mAscentPadding = 1;
        mHeight = 12;
        mLineSpacingOffset = 2;
    }

    int StringWidth(const std::wstring& text) override { return int(text.size()) * mAdvance; }
    void DrawString(Graphics* g, int x, int y, const std::wstring& text, const Color&, const FRect&) override
    {
        mLines.push_back({x + int(g->mTransX), y + int(g->mTransY), text});
        mDestinations.push_back(g->GetDestImage());
    }
    Font* Duplicate() override { return new FixedFont(*this); }

    int mAdvance;
    std::vector<Line> mLines;
    std::vector<ImageInterface*> mDestinations;
};

// A fixed-width font whose glyphs are filled boxes, so text shows as pixels.
class BoxFont : public FixedFont {
public:
    BoxFont() : FixedFont(6) {}
    void DrawString(Graphics* g, int x, int y, const std::wstring& text, const Color& color, const FRect&) override
    {
        Color saved = g->GetColor();
        g->SetColor(color);
        for (size_t i = 0; i < text.size(); ++i)
            if (text[i] != L' ')
                g->FillRect(x + int(i) * mAdvance, y - 7, mAdvance - 1, 7 + int(text[i] % 3));
        g->SetColor(saved);
    }
    Font* Duplicate() override { return new BoxFont(*this); }
};
