// Image fonts drawn on the software device: two layers with draw orders, offsets,
// kerning and colour multiply, compared pixel for pixel.
#include "RendererFixture.h"
#include "graphics/Graphics.h"
#include "graphics/ImageFont.h"
#include "support/TempFolder.h"

#include <fstream>
#include <sstream>

namespace {

// Each test starts with a fresh renderer, one glyph image and the descriptor two.txt in a
// temporary folder. The fixture owns the image, and the fonts reach it through the installed
// loader.
class ImageFontDraw : public RendererTest {
protected:
    void SetUp() override {
        StartRenderer();
        // Two glyph boxes side by side: A is 4x6, V is 3x6, all opaque white.
        glyphs = MakeImage(7, 6, std::vector<uint32_t>(42, 0xFFFFFFFFu));
        // The loader ignores the names it is given and returns a raw pointer to the fixture's
        // image, so glyphs must outlive every font built from it.
        FontData::SetImageLoader([this](const std::string&, const std::string&, bool) {
            return FontData::LayerImage{glyphs.get(), 7, 6};
        });
        // Shadow is created from Main after Main is filled in, so it starts with the same image,
        // map, widths, ascent and kerning. The lines after that change just its offset, order and
        // colour.
        WriteFileBytes(dir.File("two.txt"),
                       "CreateLayer Main;\n"
                       "LayerSetImage Main 'glyphs.png';\n"
                       "LayerSetImageMap Main ('A' 'V') ((0 0 4 6) (4 0 3 6));\n"
                       "LayerSetCharWidths Main ('A' 'V') (5 4);\n"
                       "LayerSetAscent Main 6;\n"
                       "LayerSetKerningPairs Main ('AV') (-1);\n"
                       "LayerSetColorMult Main (1 0 0 1);\n"
                       "CreateLayerFrom Shadow Main;\n"
                       "LayerSetOffset Shadow (1 1);\n"
                       "LayerSetBaseOrder Shadow -1;\n"
                       "LayerSetColorMult Shadow (0 0 1 1);\n");
    }
    void TearDown() override {
        // The loader is static state that captures this, so it is removed before the image it
        // hands out is released.
        FontData::SetImageLoader(nullptr);
        glyphs.reset();
        RendererTest::TearDown();
    }
    // Turns the canvas into one character per pixel, so a failed comparison can be read as a
    // picture. Fully transparent is a dot, and opaque red and blue are R and B. A blended or
    // otherwise unexpected colour becomes '?', which no expected picture contains.
    std::string Picture(Image& canvas) {
        std::vector<uint32_t> p = Pixels(canvas);
        std::string s;
        for (int y = 0; y < canvas.mHeight; ++y) {
            for (int x = 0; x < canvas.mWidth; ++x) {
                uint32_t c = p[static_cast<std::size_t>(y * canvas.mWidth + x)];
                s += c == 0 ? '.' : c == 0xFFFF0000u ? 'R' : c == 0xFF0000FFu ? 'B' : '?';
            }
            s += '\n';
        }
        return s;
    }
    TempFolder dir;
    std::unique_ptr<Image> glyphs;
};

TEST_F(ImageFontDraw, LayersDrawByOrderWithOffsetKerningAndColour) {
    ImageFont font(dir.File("two.txt"), false, 1.0);
    ASSERT_TRUE(font.mFontData->mLoaded);
    auto canvas = MakeCanvas(12, 9);
    {
        Graphics g(canvas.get());
        font.DrawString(&g, 1, 7, L"AV", gColorWhite, FRect(0, 0, 12, 9));
    }
    // With the pen at x 1 and the baseline at y 7, an ascent of 6 puts the top row at 1. A fills
    // columns 1 to 4; V starts at 1 + 5 - 1 = 5 and fills 5 to 7. The shadow covers columns 2 to 8
    // and rows 2 to 7, but its order of -1 puts it underneath, so blue shows just in column 8 and
    // row 7.
    EXPECT_EQ(Picture(*canvas),
              "............\n"
              ".RRRRRRR....\n"
              ".RRRRRRRB...\n"
              ".RRRRRRRB...\n"
              ".RRRRRRRB...\n"
              ".RRRRRRRB...\n"
              ".RRRRRRRB...\n"
              "..BBBBBBB...\n"
              "............\n");
}

TEST_F(ImageFontDraw, OrdersPastTwoShareTheOuterBuckets) {
    // Orders 10 and 3 both land in the last bucket, so list order decides: the shadow,
    // made after the main layer, now covers it.
    std::string text;
    {
        std::ifstream in(dir.File("two.txt"));
        std::stringstream s;
        s << in.rdbuf();
        text = s.str();
    }
    // The appended commands override the orders set earlier in the same text, and everything else
    // stays as in two.txt.
    WriteFileBytes(dir.File("orders.txt"), text + "LayerSetBaseOrder Main 10;\nLayerSetBaseOrder Shadow 3;\n");
    ImageFont font(dir.File("orders.txt"), false, 1.0);
    auto canvas = MakeCanvas(12, 9);
    {
        Graphics g(canvas.get());
        font.DrawString(&g, 1, 7, L"A", gColorWhite, FRect(0, 0, 12, 9));
    }
    // Red fills columns 1 to 4 of rows 1 to 6 and the blue copy lies one pixel down and right on
    // top, leaving red in the top row and left column. Sorting by the plain numbers would draw 10
    // after 3 and put red on top.
    EXPECT_EQ(Picture(*canvas),
              "............\n"
              ".RRRR.......\n"
              ".RBBBB......\n"
              ".RBBBB......\n"
              ".RBBBB......\n"
              ".RBBBB......\n"
              ".RBBBB......\n"
              "..BBBB......\n"
              "............\n");
}

// Both fonts read the same descriptor and draw the same text at the same place, so a difference in
// pixels can come only from the second constructor argument.
TEST_F(ImageFontDraw, BatchedDrawingGivesTheSamePixels) {
    ImageFont plain(dir.File("two.txt"), false, 1.0);
    ImageFont batched(dir.File("two.txt"), true, 1.0);
    auto a = MakeCanvas(12, 9), b = MakeCanvas(12, 9);
    {
        Graphics g(a.get());
        plain.DrawString(&g, 1, 7, L"AV", gColorWhite, FRect(0, 0, 12, 9));
    }
    {
        Graphics g(b.get());
        batched.DrawString(&g, 1, 7, L"AV", gColorWhite, FRect(0, 0, 12, 9));
    }
    EXPECT_EQ(Pixels(*a), Pixels(*b));
}

TEST_F(ImageFontDraw, ScaledLayersDrawFromAStripOfBiggerCells) {
    ImageFont font(dir.File("two.txt"), false, 2.0);
    // Prepare builds the active layers, and with them the scaled strips, before the test looks
    // inside the list.
    font.Prepare();
    ASSERT_EQ(font.mActiveLayerList.size(), 2u);
    const ActiveFontLayer& main = font.mActiveLayerList.front();
    ASSERT_TRUE(main.mOwnsImage);
    ASSERT_NE(main.mScaledImage, nullptr);
    // At scale 2 the 4x6 box of A becomes 8x12 at the start of the strip, and V grows from 3 to 6
    // wide. Widths, kerning and ascent double as well: 5, 4, -1 and 6 become 10, 8, -2 and 12.
    EXPECT_EQ(*main.GetCell(L'A'), Rect(0, 0, 8, 12));
    EXPECT_EQ(main.GetCell(L'V')->mWidth, 6);
    EXPECT_EQ(font.StringWidth(L"AV"), 10 + 8 - 2);
    EXPECT_EQ(font.GetAscent(), 12);
    std::unique_ptr<Font> copy(font.Duplicate());
    auto* c = static_cast<ImageFont*>(copy.get());
    // The layer owns its strip, so a copy that shared the pointer would give one image two owners.
    EXPECT_NE(c->mActiveLayerList.front().mScaledImage, main.mScaledImage);  // its own strip
}

// A strip wider than the largest texture is drawn through a window of texture size and
// copied piece by piece; it must come out as the strip drawn in one go.
class ImageFontStrip : public RendererTest {
protected:
    // Builds a 20-glyph font at scale 3 under the given texture limit and returns the pixels of
    // its strip, or an empty vector if there is none. It starts and tears down the renderer
    // itself, so one test can call it twice with different limits. The framework calls TearDown
    // once more after the test, so a repeated call has to be harmless.
    std::vector<uint32_t> Strip(int maxTexture) {
        StartRenderer(maxTexture);
        std::vector<uint32_t> art(7 * 6);
        // Every source pixel gets its own opaque colour, from red 0 and blue 255 at index 0 to red
        // 246 and blue 9 at index 41, so a piece copied to the wrong place shows up.
        for (std::size_t i = 0; i < art.size(); ++i)
            art[i] = 0xFF000000u | static_cast<uint32_t>(i * 6) << 16 | static_cast<uint32_t>(255 - i * 6);
        auto glyphs = MakeImage(7, 6, art);
        FontData::SetImageLoader([&](const std::string&, const std::string&, bool) {
            return FontData::LayerImage{glyphs.get(), 7, 6};
        });
        std::string chars, rects;
        for (char c = 'a'; c <= 't'; ++c) {
            chars += std::string("'") + c + "' ";
            // The boxes are 3 wide, start at x 0 to 3 and are 3 to 6 high, so they stay inside the
            // 7x6 art. For example 'g', index 6, gives (2 0 3 5).
            rects += "(" + std::to_string((c - 'a') % 4) + " 0 3 " + std::to_string(3 + (c - 'a') % 4) + ") ";
        }
        WriteFileBytes(dir.File("many.txt"), "CreateLayer Main; LayerSetImage Main 'g.png';\n"
                                             "LayerSetImageMap Main (" + chars + ") (" + rects + ");\n");
        std::vector<uint32_t> pixels;
        {
            ImageFont font(dir.File("many.txt"), false, 3.0);
            font.Prepare();
            EXPECT_EQ(font.mActiveLayerList.size(), 1u);
            Image* strip = font.mActiveLayerList.front().mScaledImage;
            EXPECT_NE(strip, nullptr);
            // A fatal assertion needs a function returning void, so the null case is guarded by
            // hand. The caller then fails on the empty result.
            if (strip) {
                // Each of the 20 cells is 3 * 3 = 9 wide, and the tallest glyph sets the height at
                // 6 * 3 = 18. The strip's 180 pixels fit a limit of 2048 but not one of 64.
                EXPECT_EQ(strip->GetWidth(), 20 * 9);
                EXPECT_EQ(strip->GetHeight(), 18);
                pixels = Pixels(*strip);
            }
        }
        // The font is already gone here. The loader refers to the local glyphs, so it is removed
        // before that image is released.
        FontData::SetImageLoader(nullptr);
        glyphs.reset();
        TearDown();
        return pixels;
    }
    TempFolder dir;
};

TEST_F(ImageFontStrip, AWindowedStripMatchesTheDirectOne) {
    std::vector<uint32_t> direct = Strip(2048);
    std::vector<uint32_t> windowed = Strip(64);
    ASSERT_FALSE(direct.empty());
    EXPECT_EQ(windowed, direct);
    // Two blank strips would also compare equal, so the opaque pixels are counted. The bound is
    // what 20 of the shortest glyphs would fill, each 9 wide and 3 * 3 = 9 high.
    int opaque = 0;
    for (uint32_t p : direct)
        opaque += (p >> 24) == 0xFF;
    EXPECT_GT(opaque, 20 * 9 * 9);  // every cell holds its glyph
}

} // namespace
