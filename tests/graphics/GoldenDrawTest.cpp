// Drawing through Graphics onto the software device, compared pixel for pixel
// with golden PNG images (tests/fixtures/graphics) or with an equivalent draw.
#include <cmath>

#include "FixedFont.h"
#include "RendererFixture.h"
#include "graphics/Graphics.h"
#include "graphics/TextureData.h"
#include "graphics/Transform2D.h"

using GoldenDraw = RendererTest;

// Draws the same art twice, with a texture limit of 64 and then of 2048. At 64 a 100 pixel wide
// image needs two pieces, at 2048 one. No trace of the seam may show in the result.
TEST_F(GoldenDraw, TwoPieceImageDrawsLikeOnePiece)
{
    std::vector<uint32_t> art = TestPattern(100, 40);
    std::vector<uint32_t> results[2];
    const int limits[2] = {64, 2048};
    for (int run = 0; run < 2; ++run) {
        StartRenderer(limits[run]);
        auto image = MakeImage(100, 40, art);
        auto canvas = MakeCanvas(128, 64, 0xFF203040);
        {
            Graphics g(canvas.get());
            g.DrawImage(image.get(), 7, 9);
            g.DrawImage(image.get(), 20, 30, Rect(50, 10, 40, 20));   // a part across the seam
        }
        ASSERT_NE(image->mTextureData, nullptr);
        EXPECT_EQ(image->mTextureData->mPieces.size(), run == 0 ? 2u : 1u);
        results[run] = Pixels(*canvas);
        // One golden image is enough for both runs, because the final check demands equal pixels.
        if (run == 1)
            ExpectGolden("two_pieces", *canvas);
        // Image and canvas go before the renderer they were drawn with. TearDown is called by hand
        // so that the next run can start a new device; the test framework calls it once more at
        // the end, so it must stand being repeated.
        image.reset();
        canvas.reset();
        TearDown();
    }
    EXPECT_EQ(results[0], results[1]);
}

TEST_F(GoldenDraw, StretchedRotatedMirroredAndGrid)
{
    StartRenderer();
    auto image = MakeImage(24, 16, TestPattern(24, 16, 2));
    auto canvas = MakeCanvas(96, 96, 0xFF000000);
    {
        Graphics g(canvas.get());
        g.DrawImageStretched(image.get(), 2, 2, 40, 20);
        Transform2D rotate;
        rotate.RotateDegrees(30, 0, 0, 1);
        g.DrawImageTransformed(image.get(), rotate, 70, 20);
        Transform2D mirror;
        mirror.Scale(-1, 1);
        g.DrawImageTransformed(image.get(), mirror, 20, 40);
        Transform2D grid;
        // Scale comes before rotation here, and the order of the calls is part of what the golden
        // image fixes.
        grid.Scale(1.5f, 1.5f);
        grid.RotateDegrees(-15, 0, 0, 1);
        g.DrawImageGrid(image.get(), grid, Rect(0, 0, 24, 16), 3, 2, 70, 70);
        // The clip covers x 0 to 40 and y 60 to 90. The stretched image covers x 0 to 48 and y 50
        // to 98, so it is cut at the top, right and bottom.
        g.ClipRect(0, 60, 40, 30);
        g.DrawImageStretched(image.get(), 0, 50, 48, 48);   // cut by the clip
    }
    // Mirrors through the canvas itself, beside the mirroring by a negative scale above.
    canvas->BltMirror(image.get(), 40, 44, FRect(0, 0, 24, 16), Color(255, 255, 255, 255), nullptr);
    ExpectGolden("transforms", *canvas);
}

TEST_F(GoldenDraw, MaskedAndBatchedDraws)
{
    StartRenderer();
    auto sheet = MakeImage(32, 16, TestPattern(32, 16, 3));
    // Two columns make the 32 pixel sheet two cels of 16 pixels each.
    sheet->mNumCols = 2;
    std::vector<uint32_t> maskPixels;
    // Blue climbs by 16 a column, from 0 to 240, so a mask applied shifted or flipped would change
    // the picture.
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            maskPixels.push_back(0xFF000000u | uint32_t((x * 16) & 0xFF));   // blue ramp
    auto mask = MakeImage(16, 16, maskPixels);
    auto canvas = MakeCanvas(80, 64, 0xFF404040);
    {
        Graphics g(canvas.get());
        g.DrawImageMasked(sheet.get(), 2, 2, FRect(0, 0, 16, 16), mask.get(), FRect(0, 0, 16, 16));
        g.SetBatching(true, 0);
        // The cels are 16 wide but step by 9, so neighbours overlap wherever their rows meet and
        // the drawing order becomes visible. The last one starts at x 65 and loses a column at the
        // canvas edge.
        for (int i = 0; i < 6; ++i)
            g.DrawImageCel(sheet.get(), 20 + i * 9, 4 + (i % 2) * 6, i % 2);
        // Colorizing, a masked draw and a rotated draw all happen with batching still on. Each
        // must come out with its own state and in its place in the order.
        g.SetColorizeImages(true);
        g.SetColor(Color(255, 128, 0, 200));
        g.DrawImageMasked(sheet.get(), 2, 30, FRect(16, 0, 16, 16), mask.get(), FRect(0, 0, 16, 16));
        Transform2D spin;
        spin.RotateDegrees(45, 0, 0, 1);
        g.DrawImageTransformed(sheet.get(), spin, Rect(0, 0, 16, 16), 50, 44);
        g.SetBatching(false, 0);
    }
    ExpectGolden("masked_batched", *canvas);
}

TEST_F(GoldenDraw, CrossFadeLayer)
{
    StartRenderer();
    auto a = MakeImage(20, 20, TestPattern(20, 20, 4));
    auto canvas = MakeCanvas(64, 48, 0xFF102030);
    {
        Graphics g(canvas.get());
        g.SetDrawToScratch(true);
        // The two images are 20 pixels square, so they share the square from 14 to 24, where the
        // layer adds them up.
        g.DrawImage(a.get(), 4, 4);
        g.DrawImage(a.get(), 14, 14);   // additive inside the layer
        g.SetColor(Color(0, 0, 255, 255));
        g.FillRect(40, 8, 12, 30);
        g.SetDrawToScratch(false);
        // Drawn after leaving the layer and partly over the blue box, at x 40 to 52 and y 24 to
        // 38, so the golden image fixes how the two combine.
        g.DrawImage(a.get(), 40, 24);
    }
    ExpectGolden("crossfade", *canvas);
}

TEST_F(GoldenDraw, WordWrappedText)
{
    StartRenderer();
    BoxFont font;
    auto canvas = MakeCanvas(96, 100, 0xFFFFFFFF);
    {
        Graphics g(canvas.get());
        g.SetFont(&font);
        g.SetColor(Color(20, 40, 160, 255));
        // A box font character advances 6 pixels, so 14 fit in a width of 88. The first line of
        // the text has 17 characters and must wrap.
        g.WriteWordWrapped(Rect(4, 2, 88, 0), L"word-wrapped text\nin a fixed-width test font", -1, 0);
        g.SetColor(Color(160, 20, 20, 128));
        // Ten characters fit in 60 pixels, so these 13 wrap as well, in a half transparent color.
        g.WriteWordWrapped(Rect(4, 72, 60, 0), L"right aligned", -1, 1);
    }
    ExpectGolden("word_wrap", *canvas);
}

// The image is larger than the limit of 64, so the loss is tried on an image held in several
// textures.
TEST_F(GoldenDraw, DrawAfterDeviceLossIsIdentical)
{
    StartRenderer(64);
    auto image = MakeImage(90, 50, TestPattern(90, 50, 5));
    image->PurgeBits();   // as the loader does: pixels only on the device after the first draw
    // Makes a new canvas at each call, so no canvas has to survive the loss of the device.
    auto draw = [&] {
        auto canvas = MakeCanvas(100, 60, 0xFF000000);
        Graphics g(canvas.get());
        g.DrawImage(image.get(), 3, 4);
        Transform2D t;
        t.Scale(0.5f, 0.5f);
        g.DrawImageTransformed(image.get(), t, 70, 40);
        return Pixels(*canvas);
    };
    std::vector<uint32_t> before = draw();
    // The draw did not bring the pixels back to memory: at this point the device has the sole
    // copy, which Cleanup must save.
    EXPECT_EQ(image->mBits, nullptr);

    mRenderer->Cleanup();   // the device is given up: the image keeps its pixels in memory
    ASSERT_NE(image->mBits, nullptr);
    EXPECT_EQ(image->mTextureData, nullptr);
    // Same renderer object and same window. The image has no texture now and gets a new one when
    // it is next drawn.
    ASSERT_EQ(mRenderer->Init(mWindow.get(), true, false), RESULT_OK);

    std::vector<uint32_t> after = draw();
    EXPECT_EQ(before, after);
}
