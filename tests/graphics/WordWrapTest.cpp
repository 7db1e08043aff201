// Text layout of Graphics: WriteString and the word-wrapping rules.
#include <gtest/gtest.h>

#include "FixedFont.h"
#include "RecordingImage.h"
#include "graphics/SysFont.h"

namespace {

// Wraps the text with a fresh FixedFont and returns the lines that font was asked to draw, in
// order. The rectangle's zero height does not limit the number of lines, and a line spacing of -1
// picks the font's own. The optional outputs receive the returned height and the widest line.
std::vector<std::wstring> Wrap(const std::wstring& text, int width, int* height = nullptr, int* widest = nullptr)
{
    FixedFont font;
    Graphics g;
    g.SetFont(&font);
    int h = g.WriteWordWrapped(Rect(0, 0, width, 0), text, -1, -1, widest);
    if (height)
        *height = h;
    std::vector<std::wstring> lines;
    for (const auto& line : font.mLines)
        lines.push_back(line.text);
    return lines;
}

using Lines = std::vector<std::wstring>;

} // namespace

// FixedFont makes each character 10 wide, so a width of 50 holds five. In "well-known" at 60,
// "well-k" would fit, but the break goes back to just after the hyphen. A line takes at least one
// character even when the width is 5, otherwise wrapping would never advance.
TEST(WordWrap, BreakRules)
{
    struct Case {
        const char* name;
        std::wstring text;
        int width;
        Lines lines;
    } cases[] = {
        {"break at the space", L"abc def", 50, {L"abc", L"def"}},
        {"hyphen stays on the line", L"well-known", 60, {L"well-", L"known"}},
        {"long word cut at the width", L"abcdefgh", 30, {L"abc", L"def", L"gh"}},
        {"character wider than the width", L"ab", 5, {L"a", L"b"}},
        {"two line feeds: an empty middle line", L"a\n\nb", 100, {L"a", L"", L"b"}},
        {"several spaces: all but the last kept", L"ab   cd", 50, {L"ab  ", L"cd"}},
        {"spaces after the break skipped", L"abcd    efg", 50, {L"abcd ", L"efg"}},
        {"spaces then a line feed", L"abcde  \nfg", 50, {L"abcde", L"fg"}},
        {"everything fits", L"one two", 100, {L"one two"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Wrap(c.text, c.width), c.lines);
    }
}

// The height is descent + (ascent - padding) + lines * spacing - spacing, so "a\n" gives 4 + 7 +
// 28 - 14 = 25.
TEST(WordWrap, HeightsAndWidestLine)
{
    // ascent 8, padding 1, height 12 (descent 4), line spacing 14.
    int height = 0, widest = 0;
    Wrap(L"a\n", 100, &height);   // two lines, the second empty
    EXPECT_EQ(height, 4 + 7 + 2 * 14 - 14);
    // An empty text adds no line, yet one spacing is still taken off, so the result is negative: 7
    // + 4 - 14 = -3.
    Wrap(L"", 100, &height, &widest);
    EXPECT_EQ(height, 8 - 1 + 4 - 14);
    EXPECT_EQ(widest, 0);
    // Wraps to "abc", "defgh" and "ij", as "defgh ij" would need 80. The widest is the middle
    // line, so taking the first or last line's width would not pass.
    Wrap(L"abc defgh ij", 60, &height, &widest);
    EXPECT_EQ(height, 4 + 7 + 3 * 14 - 14);
    EXPECT_EQ(widest, 50);
}

TEST(WordWrap, ATextWrappedAtItsOwnWidthStaysOnOneLine)
{
    // System faces kern pairs such as "Fa", "AV" and "To": the wrap must measure them as drawn.
    struct Face {
        const char* face;
        int points;
        bool bold;
    } faces[] = {{"DejaVu Sans", 14, true}, {"Arial Unicode MS", 12, true}, {"DejaVu Sans", 26, true},
                 {"DejaVu Serif", 13, false}};
    for (const Face& f : faces) {
        SysFont font(f.face, f.points, f.bold, false, false);
        ASSERT_NE(font.mGdiFont, nullptr) << f.face;
        Graphics g;
        g.SetFont(&font);
        for (const wchar_t* text : {L"Fair 2", L"AVAT To", L"Tolvane fair"}) {
            SCOPED_TRACE(std::string(f.face) + " " + std::to_string(f.points));
            int widest = 0;
            // A width of 10000 keeps the text on one line, so the height is that of a single line
            // and widest is its full drawn width.
            const int oneLine = g.GetWordWrappedHeight(10000, text, &widest);
            EXPECT_EQ(widest, font.StringWidth(text));
            int again = 0;
            // Feeding the measured width back is the tightest width that must still fit. Summing
            // characters without kerning would come out larger than the drawn width and push the
            // last word down.
            EXPECT_EQ(g.GetWordWrappedHeight(widest, text, &again), oneLine) << "the last word went to a line of its own";
            EXPECT_EQ(again, widest);
        }
    }
}

TEST(WordWrap, LinesArePlacedAndJustified)
{
    FixedFont font;
    RecordingImage screen(200, 200);
    Graphics g(&screen);
    g.SetFont(&font);
    g.Translate(5, 0);
    // Centred lines with an explicit spacing of 20. "ab" is 20 wide and starts (60 - 20) / 2 = 20
    // into the rectangle, "cdef" at (60 - 40) / 2 = 10. The translation adds 5 to x, and the first
    // baseline is 100 + 7.
    g.WriteWordWrapped(Rect(10, 100, 60, 0), L"ab cdef", 20, 0);
    EXPECT_EQ(font.mLines, (std::vector<FixedFont::Line>{{15 + 20, 107, L"ab"}, {15 + 10, 127, L"cdef"}}));
    font.mLines.clear();
    // Cleared so that the indices checked below count from the next draw: one entry for it, then
    // two from measuring "abc def".
    font.mDestinations.clear();
    g.DrawStringWordWrapped(L"xy", 0, 50, 100, 1);   // first baseline at y
    EXPECT_EQ(font.mLines, (std::vector<FixedFont::Line>{{5 + 80, 50, L"xy"}}));

    int widest = 0;
    EXPECT_EQ(g.GetWordWrappedHeight(40, L"abc def", &widest), 4 + 7 + 2 * 14 - 14);
    EXPECT_EQ(widest, 30);
    // Measuring runs on the null image, never on this context's destination.
    ASSERT_EQ(font.mDestinations.size(), 3u);
    EXPECT_EQ(font.mDestinations[0], &screen);
    EXPECT_EQ(font.mDestinations[1], &gNullImage());
    EXPECT_EQ(font.mDestinations[2], &gNullImage());
}

TEST(WordWrap, LineCapEndsEndlessText)
{
    FixedFont font;
    Graphics g;
    g.SetFont(&font);
    // Five line feeds more than the cap: each capped line uses up one, and the remaining five are
    // drawn unsplit as the last line.
    std::wstring text(100005, L'\n');
    int height = g.WriteWordWrapped(Rect(0, 0, 10, 0), text, 1, -1);
    // 100,000 lines, then the rest of the text as one last line.
    ASSERT_EQ(font.mLines.size(), 100001u);
    EXPECT_EQ(font.mLines.back().text, std::wstring(5, L'\n'));
    EXPECT_EQ(font.mLines.back().y, 7 + 100000);
    EXPECT_EQ(height, 4 + 7 + 100001 - 1);
}

// The return value is the width of the text, whatever the justification. Out-of-range offsets and
// lengths are clamped instead of rejected.
TEST(WriteString, JustifiesAndClampsTheRange)
{
    FixedFont font;
    Graphics g;
    g.SetFont(&font);
    EXPECT_EQ(g.WriteString(L"abcd", 10, 20, 100, 0), 40);   // centred: (100 - 40) / 2
    EXPECT_EQ(g.WriteString(L"abc", 10, 20, 100, 1), 30);    // right-aligned
    EXPECT_EQ(g.WriteString(L"abc", 10, 20, 100, -1), 30);   // left
    // The margin goes negative, (5 - 30) / 2 = -12 with integer division, so the text sticks out
    // on both sides.
    EXPECT_EQ(g.WriteString(L"abc", 0, 0, 5, 0), 30);        // centring in less than the text
    EXPECT_EQ(g.WriteString(L"abcdef", 0, 0, 0, -1, true, 2, 2), 20);
    EXPECT_EQ(g.WriteString(L"abcdef", 0, 0, 0, -1, true, 4, 50), 20);   // length past the end
    EXPECT_EQ(g.WriteString(L"abcdef", 0, 0, 0, -1, true, 9, 3), 0);     // offset past the end
    // The offset becomes 0 while the length stays 2, which gives "ab".
    EXPECT_EQ(g.WriteString(L"abcdef", 0, 0, 0, -1, true, -3, 2), 20);   // negative offset
    EXPECT_EQ(g.WriteString(L"abc", 0, 0, 0, -1, false), 30);            // measure only
    // The empty range still reaches the font as an empty line, while the measure-only call leaves
    // no entry.
    EXPECT_EQ(font.mLines, (std::vector<FixedFont::Line>{{40, 20, L"abcd"},
                                                         {80, 20, L"abc"},
                                                         {10, 20, L"abc"},
                                                         {-12, 0, L"abc"},
                                                         {0, 0, L"cd"},
                                                         {0, 0, L"ef"},
                                                         {0, 0, L""},
                                                         {0, 0, L"ab"}}));
    // Without a font there is nothing to measure with, and the width is 0.
    Graphics noFont;
    EXPECT_EQ(noFont.WriteString(L"abc", 0, 0, 0, 0), 0);
}
