// System font text drawn on the software device: where the glyphs land, and the shadow.
#include "RendererFixture.h"
#include "graphics/Graphics.h"
#include "graphics/SysFont.h"
#include "platform/font/FontFace.h"

#include <algorithm>

namespace {

using SysFontDraw = RendererTest;

// With the pen at y = ascent - 1, a glyph's first row lands at y + 1 - h.top, which is ascent -
// h.top. The test finds the first covered row and column in the canvas and compares them with the
// bearings the face gives for H.
TEST_F(SysFontDraw, GlyphsStandOnTheRowBelowThePen) {
    StartRenderer();
    SysFont font("Tahoma", 15, false, false, false);
    const fontface::Glyph& h = font.mGdiFont->GetGlyph(U'H');
    auto canvas = MakeCanvas(40, 30);
    {
        Graphics g(canvas.get());
        g.SetFont(&font);
        g.SetColor(gColorWhite);
        g.DrawString(L"H", 5, font.GetAscent() - 1);  // the text's top row is row 0
    }
    std::vector<uint32_t> p = Pixels(*canvas);
    int top = -1, left = -1;
    // Scans row by row. The break leaves the inner loop only, so the outer condition top < 0 is
    // what keeps the first hit. Any pixel with nonzero alpha counts, so the canvas has to start
    // out transparent.
    for (int y = 0; y < 30 && top < 0; ++y)
        for (int x = 0; x < 40; ++x)
            if (p[static_cast<std::size_t>(y * 40 + x)] >> 24) {
                top = y;
                break;
            }
    // The same scan column by column, because the first pixel found in the top row need not be the
    // leftmost one of the glyph.
    for (int x = 0; x < 40 && left < 0; ++x)
        for (int y = 0; y < 30; ++y)
            if (p[static_cast<std::size_t>(y * 40 + x)] >> 24) {
                left = x;
                break;
            }
    EXPECT_EQ(top, font.GetAscent() - h.top);
    EXPECT_EQ(left, 5 + h.left);
    // Full coverage draws the colour itself.
    bool solid = false;
    for (uint32_t c : p)
        solid = solid || c == 0xFFFFFFFFu;
    EXPECT_TRUE(solid);
}

// The text is drawn at alpha 128 while the shadow is expected at full alpha, so the shadow must
// not take over the text's alpha.
TEST_F(SysFontDraw, TheShadowIsOpaqueBlackOnePixelRightAndDown) {
    StartRenderer();
    SysFont font("Tahoma", 15, true, false, false);
    font.mShadow = true;
    const int W = 40, H = 30, x0 = 5, y0 = 20;
    auto canvas = MakeCanvas(W, H);
    {
        Graphics g(canvas.get());
        font.DrawString(&g, x0, y0, L"H", Color(255, 255, 255, 128), FRect(0, 0, W, H));
    }
    std::vector<uint32_t> p = Pixels(*canvas);
    const fontface::Glyph& h = font.mGdiFont->GetGlyph(U'H');
    // Gives the coverage the glyph alone would have at a canvas pixel, or 0 outside its box. The
    // box starts at column x0 + h.left and row y0 + 1 - h.top, so for a glyph with top 11 and the
    // pen at 20 its first row would be canvas row 10.
    auto coverage = [&](int x, int y) {
        int gx = x - (x0 + h.left), gy = y - (y0 + 1 - h.top);
        if (gx < 0 || gy < 0 || gx >= h.width || gy >= h.height)
            return 0;
        return static_cast<int>(h.coverage[static_cast<std::size_t>(gy * h.width + gx)]);
    };
    int checked = 0;
    // A pixel qualifies when the glyph pixel up and left of it is fully covered, which makes the
    // shadow solid there, and the glyph itself leaves it bare. Elsewhere the text blends over the
    // shadow or the shadow is partial, and the colour would not be exact.
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            if (coverage(x - 1, y - 1) == 255 && coverage(x, y) == 0) {
                EXPECT_EQ(p[static_cast<std::size_t>(y * W + x)], 0xFF000000u) << x << "," << y;
                ++checked;
            }
    // Without this the test would also pass if no pixel met the condition above.
    EXPECT_GT(checked, 3);
    font.ReleaseD3DXFont();  // as at device loss: the next draw makes the glyphs again
    auto again = MakeCanvas(W, H);
    {
        Graphics g(again.get());
        font.DrawString(&g, x0, y0, L"H", Color(255, 255, 255, 128), FRect(0, 0, W, H));
    }
    EXPECT_EQ(Pixels(*again), p);
}

// The colour here comes from the Graphics instead of an argument. It has to reach the text pass
// without tinting the shadow pass, so both exact colours must occur in the result.
TEST_F(SysFontDraw, AShadowedStringDrawnThroughTheGraphicsKeepsItsColour) {
    StartRenderer();
    SysFont font("Tahoma", 15, true, false, false);
    font.mShadow = true;
    auto canvas = MakeCanvas(40, 30);
    {
        Graphics g(canvas.get());
        g.SetFont(&font);
        g.SetColor(Color(255, 0, 0, 255));
        g.DrawString(L"H", 5, 20);
    }
    std::vector<uint32_t> p = Pixels(*canvas);
    EXPECT_NE(std::count(p.begin(), p.end(), 0xFFFF0000u), 0) << "the text in red over its shadow";
    EXPECT_NE(std::count(p.begin(), p.end(), 0xFF000000u), 0) << "and the black shadow beside it";
}

// Glyphs drawn one by one, each from an image of its own: what a string must come to.
void GlyphByGlyph(SysFont& font, Image& canvas, const std::wstring& text, int x, int y,
                                   const Color& color, const Rect& clip, int shift) {
    fontface::FontFace& face = *font.mGdiFont;
    // Declared before the Graphics so that it is destroyed after it: each glyph image stays alive
    // until g is gone, even if g still holds draws that refer to it.
    std::vector<std::unique_ptr<Image>> images;
    Graphics g(&canvas);
    // Translation first and the clip rectangle second, the same order as in
    // StringsDrawAsTheirGlyphsOneByOne, so both canvases are clipped under the same translation.
    g.Translate(float(shift), float(shift));
    g.SetClipRect(clip);
    g.SetColorizeImages(true);
    // Walks the whole string once in one colour, moved by (dx, dy). The pen restarts at x for each
    // pass, so shadow and text get the same spacing.
    auto pass = [&](int dx, int dy, const Color& c) {
        g.SetColor(c);
        int pen = x;
        for (std::size_t i = 0; i < text.size(); ++i) {
            char32_t ch = static_cast<char32_t>(text[i]);
            // Kerning belongs to a pair, so the first character has none. It moves the pen before
            // the glyph is placed, and the advance follows after it.
            if (i > 0)
                pen += face.Kerning(static_cast<char32_t>(text[i - 1]), ch);
            const fontface::Glyph& gl = face.GetGlyph(ch);
            // A glyph without pixels, such as a space, gets no image but still advances the pen
            // below.
            if (gl.width > 0 && gl.height > 0) {
                std::vector<uint32_t> argb;
                // The coverage becomes the alpha of a white pixel, so colorizing gives the tint
                // its full colour: coverage 0x80 makes 0x80FFFFFF.
                for (uint8_t a : gl.coverage)
                    argb.push_back(uint32_t(a) << 24 | 0xFFFFFFu);
                images.push_back(std::make_unique<Image>());
                images.back()->SetBits(argb.data(), gl.width, gl.height, true);
                g.DrawImage(images.back().get(), pen + gl.left + dx, y + 1 - gl.top + dy);
            }
            pen += face.Advance(ch);
        }
    };
    // The shadow of the whole string goes down before any of the text. Done glyph by glyph, the
    // shadow of a later letter would darken the edge of the one before it.
    if (font.mShadow)
        pass(1, 1, Color(0, 0, 0, 255));
    pass(0, 0, color);
}

// Strings go out as batches from packed glyph pages; the bytes are those of the glyphs drawn
// alone: overlapping italics and shadows, kerned pairs, translucent tints, clip edges through
// glyphs, translation, power-of-two textures or not, and more glyphs than one page holds.
TEST_F(SysFontDraw, StringsDrawAsTheirGlyphsOneByOne) {
    struct Case {
        bool pow2, italic, shadow;
        int size;
        Color color;
        Rect clip;
        int shift;
    };
    const Case cases[] = {
        {false, false, false, 15, Color(255, 255, 255, 255), Rect(0, 0, 200, 60), 0},
        {false, true, true, 15, Color(200, 120, 40, 160), Rect(7, 5, 150, 21), 3},
        {true, true, true, 22, Color(90, 255, 200, 255), Rect(0, 0, 200, 60), -2},
        {true, false, true, 9, Color(255, 255, 255, 40), Rect(31, 12, 57, 40), 1},
        {false, true, false, 90, Color(255, 255, 255, 255), Rect(0, 0, 200, 60), 0},
        {false, false, true, 200, Color(255, 255, 255, 255), Rect(0, 0, 200, 60), 0},
    };
    const std::wstring texts[] = {L"AVAWAY Tf ffi jqy", L"\u00c5\u00e9g|W_!", L"0123456789@#%&MWmw"};
    // Each case needs a renderer with its own power-of-two setting, so it is started and torn down
    // inside the loop. The inner block makes the font and canvases go away before TearDown. The
    // test framework calls TearDown once more after the body, so it has to bear a second call.
    for (const Case& c : cases) {
        StartRenderer(2048, c.pow2);
        {
            SysFont font("Tahoma", c.size, false, c.italic, false);
            font.mShadow = c.shadow;
            for (const std::wstring& text : texts) {
                // The background is coloured and half transparent, so a difference in how either
                // colour or alpha is blended shows in the comparison.
                auto ours = MakeCanvas(200, 60, 0x80336699u);
                {
                    Graphics g(ours.get());
                    g.Translate(float(c.shift), float(c.shift));
                    g.SetClipRect(c.clip);
                    font.DrawString(&g, 4, 30, text, c.color, FRect(0, 0, 200, 60));
                }
                auto alone = MakeCanvas(200, 60, 0x80336699u);
                GlyphByGlyph(font, *alone, text, 4, 30, c.color, c.clip, c.shift);
                std::vector<uint32_t> p = Pixels(*ours);
                EXPECT_EQ(p, Pixels(*alone)) << c.size << (c.italic ? " italic " : " ") << int(c.pow2);
                // Two blank canvases would be equal as well. If every pixel had the value of the
                // first one, the count would equal the size, so this asks for at least one pixel
                // that differs.
                EXPECT_NE(std::count(p.begin(), p.end(), p[0]), std::ptrdiff_t(p.size()));  // text was drawn
            }
        }
        TearDown();
    }
}

} // namespace
