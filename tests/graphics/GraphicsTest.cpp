// What Graphics hands to its destination: translation, clip, colours, cells,
// batching order, scratch layers and copies.
#include <gtest/gtest.h>

#include "RecordingImage.h"
#include "graphics/Graphics.h"
#include "graphics/Image.h"

namespace {

// Gives the image real dimensions, because source rectangles and clipping are worked out from
// them. The caller owns it and must keep it alive as long as a Graphics may hold queued draws of
// it, which can be as late as the destruction of that Graphics.
std::unique_ptr<Image> SizedImage(int width, int height)
{
    auto image = std::make_unique<Image>();
    image->Create(width, height);
    return image;
}

} // namespace

TEST(Graphics, ClipAndTranslation)
{
    RecordingImage dest(200, 100);
    Graphics g(&dest);
    EXPECT_TRUE(g.mClipRect.Equals(FRect(0, 0, 200, 100)));
    g.Translate(10, 5);
    // The rectangle is moved by the translation and then cut to the destination: x runs from 10 to
    // 510 and is cut at 200, which leaves a width of 190, while y runs from 5 to 55 and fits.
    g.SetClipRect(0, 0, 500, 50);
    EXPECT_TRUE(g.mClipRect.Equals(FRect(10, 5, 190, 50)));
    // Translated, this spans 0 to 1000 by 0 to 20. Against the current clip the left and top edges
    // stay at 10 and 5, and the bottom moves from 55 to 20, so the height becomes 15.
    g.ClipRect(-10, -5, 1000, 20);   // only shrinks
    EXPECT_TRUE(g.mClipRect.Equals(FRect(10, 5, 190, 15)));
    // The width of 30.9 becomes 30, so the fraction is dropped, not rounded. The bottom asked for,
    // 45.5, lies below the current 20 and changes nothing.
    g.ClipRect(FRect(0, 0, 30.9f, 40.5f));
    EXPECT_TRUE(g.mClipRect.Equals(FRect(10, 5, 30, 15)));
    g.SetClipRect(Rect(-10, -5, 300, 300));   // may grow again, up to the destination
    EXPECT_TRUE(g.mClipRect.Equals(FRect(0, 0, 200, 100)));
}

TEST(Graphics, FillRectClipsAgainstTheTruncatedClip)
{
    RecordingImage dest(200, 200);
    Graphics g(&dest);
    // The field is set directly so that a fractional left edge reaches FillRect.
    g.mClipRect = FRect(10.7f, 5, 100, 100);
    g.SetColor(Color(1, 2, 3));
    g.Translate(0.9f, 0);
    // Fractions are truncated: the fill would start at 0.9 and the clip starts at 10.7, which
    // gives x 10 and width 40. Vertically 5 to 50 leaves a height of 45. Rounding would start the
    // fill at 11.
    g.FillRect(0, 0, 50, 50);
    ASSERT_EQ(dest.calls.size(), 1u);
    EXPECT_EQ(dest.calls[0].rect, Rect(10, 5, 40, 45));
    EXPECT_EQ(dest.calls[0].color, Color(1, 2, 3));
    // The outline is one polyline of five points. Its far corner is the last pixel inside the
    // rectangle: x is 1 + 3 - 1 = 3 and y is 2 + 4 - 1 = 5. The translation keeps its fraction
    // here.
    g.DrawRect(1, 2, 3, 4);
    ASSERT_EQ(dest.calls.size(), 2u);
    EXPECT_EQ(dest.calls[1].op, "PolyLine");
    ASSERT_EQ(dest.calls[1].points.size(), 5u);
    EXPECT_FLOAT_EQ(dest.calls[1].points[2].mX, 3 + 0.9f);
    EXPECT_FLOAT_EQ(dest.calls[1].points[2].mY, 5);
}

TEST(Graphics, ImageColourAndCells)
{
    RecordingImage dest(200, 200);
    auto sheet = SizedImage(40, 30);
    sheet->mNumCols = 4;
    sheet->mNumRows = 3;
    Graphics g(&dest);
    g.SetColor(Color(10, 20, 30, 40));
    // Four columns by three rows on 40 x 30 pixels give cells of 10 x 10. Cell 6 is column 6 % 4 =
    // 2 and row 6 / 4 = 1, so its source starts at (20, 10). Colourizing is still off, so the
    // current colour is ignored, alpha included, and white is sent.
    g.DrawImageCel(sheet.get(), 5, 6, 6);
    g.SetColorizeImages(true);
    g.DrawImageCel(sheet.get(), 5, 6, 3, 2);
    g.DrawImageCel(sheet.get(), 0, 0, 12);    // past the grid
    g.DrawImageCel(sheet.get(), 0, 0, 4, 0);  // column out of range
    g.DrawImageCel(sheet.get(), 0, 0, -1);
    // The three bad cells are dropped without a call, so just the two draws inside the grid are
    // recorded.
    ASSERT_EQ(dest.calls.size(), 2u);
    EXPECT_EQ(dest.calls[0].op, "BltClipped");
    EXPECT_TRUE(dest.calls[0].srcRect.Equals(FRect(20, 10, 10, 10)));
    EXPECT_EQ(dest.calls[0].color, Color(255, 255, 255, 255));
    EXPECT_TRUE(dest.calls[1].srcRect.Equals(FRect(30, 20, 10, 10)));
    EXPECT_EQ(dest.calls[1].color, Color(10, 20, 30, 40));
}

TEST(Graphics, BatchesFlushByDepthModeAndImage)
{
    RecordingImage dest(300, 300);
    auto a = SizedImage(10, 10), b = SizedImage(10, 10);
    // Groups of equal depth and mode come out in the order of their image addresses, which the
    // heap decides. The test therefore sorts the two pointers instead of assuming that a comes
    // before b.
    Image* low = std::min(a.get(), b.get());
    Image* high = std::max(a.get(), b.get());
    Graphics g(&dest);
    g.SetBatching(true, 1);
    // Queued first but at depth 1, so it has to come out last.
    g.DrawImage(high, 0, 0);
    g.SetBatching(true, -1);   // depth 0
    g.DrawImage(a.get(), 1, 0);
    g.DrawImage(b.get(), 2, 0);
    g.DrawImage(a.get(), 3, 0);
    g.DrawImage(a.get(), 400, 0);   // wholly outside the clip: dropped
    // A change of mode does not flush: the mode is kept with the queued draws, so both modes can
    // wait in one queue.
    g.SetDrawMode(DRAWMODE_ADDITIVE);
    g.DrawImage(low, 4, 0);
    EXPECT_TRUE(dest.calls.empty());
    // Turning batching off draws the whole queue, sorted by depth, then mode, then image.
    g.SetBatching(false, 0);

    struct Expect {
        Image* image;
        int mode;
        std::vector<float> xs;
    };
    std::vector<Expect> expected;
    // The draws of a at x 1 and 3 share one batch although b was queued between them. Within one
    // depth and mode, order is kept for a single image but not between images, so overlapping
    // draws that must stack need different depths.
    auto xsOf = [&](Image* image) { return image == a.get() ? std::vector<float>{1, 3} : std::vector<float>{2}; };
    expected.push_back({low, DRAWMODE_NORMAL, xsOf(low)});
    expected.push_back({high, DRAWMODE_NORMAL, xsOf(high)});
    expected.push_back({low, DRAWMODE_ADDITIVE, {4}});
    expected.push_back({high, DRAWMODE_NORMAL, {0}});   // depth 1 after all of depth 0
    ASSERT_EQ(dest.calls.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(dest.calls[i].op, "BltBatch");
        EXPECT_EQ(dest.calls[i].src, expected[i].image);
        EXPECT_EQ(dest.calls[i].mode, expected[i].mode);
        std::vector<float> xs;
        for (const auto& blit : dest.calls[i].blits)
            xs.push_back(blit.mX);
        EXPECT_EQ(xs, expected[i].xs);
    }
    // The last group drawn was a normal one, yet the mode set by the caller must survive the
    // flush.
    EXPECT_EQ(g.GetDrawMode(), DRAWMODE_ADDITIVE);
    EXPECT_TRUE(g.GetBatches().empty());
}

TEST(Graphics, QueuedDrawsAreCutToTheClip)
{
    RecordingImage dest(100, 100);
    auto image = SizedImage(40, 20);
    auto mask = SizedImage(80, 40);
    Graphics g(&dest);
    g.ClipRect(10, 0, 100, 100);
    g.SetBatching(true, 0);
    // Ten pixels of the image lie left of the clip, so the draw moves from x 0 to 10 and its
    // source shrinks to (10, 0, 30, 20).
    g.DrawImageF(image.get(), 0, 5, FRect(0, 0, 40, 20));
    // The mask is twice the size of the image, so its cut is scaled: 10 of 40 source pixels match
    // 20 of 80 mask pixels. Cutting both by ten would shift the mask against the picture.
    g.DrawImageMasked(image.get(), 0, 5, FRect(0, 0, 40, 20), mask.get(), FRect(0, 0, 80, 40));
    g.FlushBatch();
    ASSERT_EQ(dest.calls.size(), 2u);
    const BatchedBlt& plain = dest.calls[0].blits.at(0);
    EXPECT_FLOAT_EQ(plain.mX, 10);
    EXPECT_TRUE(plain.mSrcRect.Equals(FRect(10, 0, 30, 20)));
    const BatchedMaskedBlt& masked = dest.calls[1].maskedBlits.at(0);
    EXPECT_TRUE(masked.mSrcRect.Equals(FRect(10, 0, 30, 20)));
    EXPECT_TRUE(masked.mMaskRect.Equals(FRect(20, 0, 60, 40)));
    EXPECT_EQ(dest.calls[1].mask, mask.get());
}

TEST(Graphics, MatrixDrawsQueueOnlyInsideTheClip)
{
    RecordingImage dest(100, 100);
    auto image = SizedImage(20, 20);
    Graphics g(&dest);
    g.ClipRect(0, 0, 50, 50);
    g.SetBatching(true, 0);
    Matrix4x4 identity;
    identity.SetIdentity();
    g.DrawImageMatrix(image.get(), identity, FRect(0, 0, 20, 20), 25, 25);   // inside: queued
    EXPECT_TRUE(dest.calls.empty());
    // A 20-pixel image at 45 passes the clip edge at 50, so it cannot wait in the queue. Emptying
    // the queue first keeps the earlier draw underneath.
    g.DrawImageMatrix(image.get(), identity, FRect(0, 0, 20, 20), 45, 25);   // crosses the clip: drawn now
    ASSERT_EQ(dest.calls.size(), 2u);
    EXPECT_EQ(dest.calls[0].op, "BltBatch");   // the queue is flushed first
    EXPECT_FALSE(dest.calls[0].blits.at(0).mSimple);
    EXPECT_EQ(dest.calls[1].op, "BltMatrix");
}

TEST(Graphics, ScratchLayerIsAdditiveAndCompositesOnce)
{
    RecordingImage dest(64, 32);
    auto image = SizedImage(8, 8);
    Graphics g(&dest);
    g.SetDrawMode(DRAWMODE_MULTIPLY);
    // Captured before the layer begins, so restoring it has to bring back the multiply mode as
    // well as end the layer.
    GraphicsState saved(g);
    g.SetDrawToScratch(true);
    EXPECT_EQ(g.GetDrawMode(), DRAWMODE_ADDITIVE);
    g.SetDrawMode(DRAWMODE_NORMAL);   // ignored during the layer
    EXPECT_EQ(g.GetDrawMode(), DRAWMODE_ADDITIVE);
    ImageInterface* scratch = g.GetDestImage();
    EXPECT_NE(scratch, &dest);
    // The pool may hand out an image larger than the destination, hence a lower bound instead of
    // an exact width.
    EXPECT_GE(scratch->mWidth, 64);
    g.DrawImage(image.get(), 0, 0);
    EXPECT_TRUE(dest.calls.empty());

    {
        // A copy draws where the original draws, but never ends its layer.
        Graphics copy(g);
        EXPECT_EQ(copy.GetDestImage(), scratch);
    }
    // The copy is destroyed by now. Had it ended the layer, the composite would already be
    // recorded here.
    EXPECT_TRUE(dest.calls.empty());

    saved.mDrawToScratch = false;
    g.RestoreState(saved);
    ASSERT_EQ(dest.calls.size(), 1u);
    EXPECT_EQ(dest.calls[0].op, "Blt");
    EXPECT_EQ(dest.calls[0].src, scratch);
    EXPECT_EQ(dest.calls[0].mode, DRAWMODE_NORMAL);
    // The composite takes the destination's 64 x 32 pixels, even if the scratch image is larger.
    EXPECT_TRUE(dest.calls[0].srcRect.Equals(FRect(0, 0, 64, 32)));
    EXPECT_EQ(g.GetDestImage(), &dest);
    EXPECT_EQ(g.GetDrawMode(), DRAWMODE_MULTIPLY);   // the restored state's mode
    g.SetDrawToScratch(true);
    // Ending the layer without a saved state leaves the normal mode set and does not bring back
    // the mode from before the layer.
    g.SetDrawToScratch(false);
    EXPECT_EQ(g.GetDrawMode(), DRAWMODE_NORMAL);
    // The pool is shared between tests, so it is emptied for the next one.
    ClearScratchImages();
}

TEST(Graphics, CopiesDoNotShareQueuedDraws)
{
    RecordingImage dest(100, 100);
    auto image = SizedImage(10, 10);
    {
        Graphics g(&dest);
        g.SetBatching(true, 0);
        g.DrawImage(image.get(), 1, 1);
        // The copy takes over the destination and the batching flag but starts with an empty
        // queue. With a copied queue, both destructors would draw it and dest would record two
        // batches.
        Graphics copy(g);
        EXPECT_TRUE(copy.GetBatches().empty());
        EXPECT_TRUE(copy.mBatching);
        EXPECT_EQ(copy.GetDestImage(), &dest);
    }
    ASSERT_EQ(dest.calls.size(), 1u);   // drawn once, by the original
    EXPECT_EQ(dest.calls[0].blits.size(), 1u);
}

TEST(Graphics, ScratchPoolReusesLargerImages)
{
    // An image left over from an earlier test could otherwise be handed out and upset the pointer
    // comparisons.
    ClearScratchImages();
    Image* first = AcquireScratchImage(800, 600);
    ReleaseScratchImage(first);
    // The request fits into the released image, which comes back at its old size. Callers must not
    // take the size of a scratch image for the size they asked for.
    Image* again = AcquireScratchImage(640, 480);
    EXPECT_EQ(again, first);
    EXPECT_EQ(again->mWidth, 800);
    ReleaseScratchImage(again);
    // The free image is too small now, so it is enlarged and handed out again as the same object.
    Image* bigger = AcquireScratchImage(1024, 768);
    EXPECT_EQ(bigger, first);
    EXPECT_EQ(bigger->mWidth, 1024);
    EXPECT_EQ(bigger->mHeight, 768);
    ReleaseScratchImage(bigger);
    ClearScratchImages();
    EXPECT_TRUE(gScratchImagePool().empty());
}

TEST(Graphics, TransformsCompose)
{
    Graphics g;
    Matrix4x4 a, b;
    a.SetIdentity();
    a.Translate(10, 0, 0);
    b.SetIdentity();
    b.Scale(2, 2, 1);
    g.ApplyTransform(a);
    g.ApplyTransform(b);   // applies after a
    float x, y, z;
    // The point is first moved, 1 + 10 = 11, and then scaled to 22. The opposite order would give
    // 1 * 2 + 10 = 12.
    g.mDrawState.mTransform.TransformPoint(1, 0, 0, x, y, z);
    EXPECT_FLOAT_EQ(x, 22);
}

TEST(Graphics, RestoringAStateWithoutBatchingOrAShaderChangeFlushes)
{
    RecordingImage dest(100, 100);
    auto image = SizedImage(10, 10);
    Graphics g(&dest);
    GraphicsState plain(g);
    g.SetBatching(true, 2);
    g.DrawImage(image.get(), 1, 1);
    GraphicsState batching(g);
    g.RestoreState(batching);   // still batching: nothing drawn yet
    EXPECT_TRUE(dest.calls.empty());
    // The address of dest just serves as a distinct non-null pointer, so code reached from here
    // must not dereference it.
    g.SetShader(reinterpret_cast<ShaderProgram*>(&dest));   // a new shader: earlier draws go first
    ASSERT_EQ(dest.calls.size(), 1u);
    g.SetShader(reinterpret_cast<ShaderProgram*>(&dest));   // the same shader: no flush
    g.DrawImage(image.get(), 2, 2);
    EXPECT_EQ(dest.calls.size(), 1u);
    // The draw at (2, 2) goes out because the restored state does not batch. Depth, flag and
    // shader return to their values in plain.
    g.RestoreState(plain);
    ASSERT_EQ(dest.calls.size(), 2u);
    EXPECT_EQ(g.mBatchDepth, 0);
    EXPECT_FALSE(g.mBatching);
    EXPECT_EQ(g.mDrawState.mShader, nullptr);
}

// A run of cells gives the destination exactly what the cells drawn one by one give: the same
// records (clipped, translated, coloured) while batching, the same direct draws otherwise.
TEST(Graphics, CellRunsDrawAsTheirCellsOneByOne)
{
    auto sheet = SizedImage(64, 16);
    const std::vector<ImageCell> cells = {
        {2, 3, Rect(0, 0, 8, 12)},     // whole
        {-4, 5, Rect(8, 0, 8, 12)},    // cut on the left by the clip
        {95, 90, Rect(16, 0, 8, 12)},  // cut on the right and bottom
        {200, 0, Rect(24, 0, 8, 12)},  // wholly outside: dropped
        {10, 10, Rect(32, 4, 0, 6)},   // no width
        {7, 7, Rect(40, 2, 5, 5)},
    };
    auto calls = [&](bool batching, bool runs) {
        RecordingImage dest(100, 100);
        {
            Graphics g(&dest);
            // The fraction in x and the negative y bring out differences in rounding or clipping
            // between the two ways of drawing.
            g.Translate(0.5f, -1);
            g.ClipRect(0, 0, 99, 98);
            g.SetColorizeImages(true);
            g.SetColor(Color(200, 100, 50, 25));
            g.SetDrawMode(DRAWMODE_ADDITIVE);
            g.SetBatching(batching, 0);
            if (runs)
                g.DrawImageCells(sheet.get(), cells.data(), cells.size());
            else
                for (const ImageCell& c : cells)
                    g.DrawImage(sheet.get(), c.mX, c.mY, c.mSource);
        }
        // The Graphics is gone by here and has drawn its queue. Returning the calls from inside
        // the block would miss the batched draws.
        return dest.calls;
    };
    for (bool batching : {true, false}) {
        SCOPED_TRACE(batching);
        std::vector<RecordedCall> one = calls(batching, false), run = calls(batching, true);
        ASSERT_EQ(run.size(), one.size());
        // Without this check, two empty records would pass as equal.
        ASSERT_FALSE(one.empty());
        for (std::size_t i = 0; i < one.size(); ++i) {
            EXPECT_EQ(run[i].op, one[i].op);
            EXPECT_EQ(run[i].mode, one[i].mode);
            EXPECT_EQ(run[i].color, one[i].color);
            EXPECT_TRUE(run[i].srcRect.Equals(one[i].srcRect));
            EXPECT_TRUE(run[i].clip.Equals(one[i].clip));
            EXPECT_EQ(run[i].x, one[i].x);
            EXPECT_EQ(run[i].y, one[i].y);
            ASSERT_EQ(run[i].blits.size(), one[i].blits.size());
            for (std::size_t k = 0; k < one[i].blits.size(); ++k) {
                const BatchedBlt &a = run[i].blits[k], &b = one[i].blits[k];
                // Positions are compared exactly, without a tolerance: a run must arrive at the
                // same floats as the single draws.
                EXPECT_EQ(a.mSimple, b.mSimple);
                EXPECT_EQ(a.mX, b.mX);
                EXPECT_EQ(a.mY, b.mY);
                EXPECT_TRUE(a.mSrcRect.Equals(b.mSrcRect));
                EXPECT_EQ(a.mColor, b.mColor);
            }
        }
    }
    // Six cells less the one wholly outside give five records, so the cell without width still
    // gets one.
    EXPECT_EQ(calls(true, true).front().blits.size(), 5u);
}
