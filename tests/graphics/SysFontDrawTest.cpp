// System font text drawn on the software device: where the glyphs land, and the shadow.
#include "RendererFixture.h"
#include "graphics/Graphics.h"
#include "graphics/SysFont.h"
#include "platform/font/FontFace.h"

namespace {

using SysFontDraw = RendererTest;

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
    for (int y = 0; y < 30 && top < 0; ++y)
        for (int x = 0; x < 40; ++x)
            if (p[static_cast<std::size_t>(y * 40 + x)] >> 24) {
                top = y;
                break;
            }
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
    auto coverage = [&](int x, int y) {
        int gx = x - (x0 + h.left), gy = y - (y0 + 1 - h.top);
        if (gx < 0 || gy < 0 || gx >= h.width || gy >= h.height)
            return 0;
        return static_cast<int>(h.coverage[static_cast<std::size_t>(gy * h.width + gx)]);
    };
    int checked = 0;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            if (coverage(x - 1, y - 1) == 255 && coverage(x, y) == 0) {
                EXPECT_EQ(p[static_cast<std::size_t>(y * W + x)], 0xFF000000u) << x << "," << y;
                ++checked;
            }
    EXPECT_GT(checked, 3);
    font.ReleaseD3DXFont();  // as at device loss: the next draw makes the glyphs again
    auto again = MakeCanvas(W, H);
    {
        Graphics g(again.get());
        font.DrawString(&g, x0, y0, L"H", Color(255, 255, 255, 128), FRect(0, 0, W, H));
    }
    EXPECT_EQ(Pixels(*again), p);
}

} // namespace
