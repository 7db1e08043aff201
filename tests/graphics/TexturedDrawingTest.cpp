// The primitives the textured drawing hands the device: quads per piece, batches,
// triangles and grids, as recorded on their way to the software device.
#include <algorithm>
#include <climits>

#include "RendererFixture.h"
#include "graphics/Graphics.h"
#include "graphics/TextureData.h"
#include "graphics/Transform2D.h"

namespace {

// Keeps just the draw calls, in the order they were made. The pointers refer into log.calls, so
// the result has to be used before the log is cleared.
std::vector<const gpu::record::Call*> Draws(const gpu::record::CallLog& log)
{
    std::vector<const gpu::record::Call*> out;
    for (const auto& call : log.calls)
        if (call.name == "DrawPrimitiveUP" || call.name == "DrawIndexedPrimitiveUP")
            out.push_back(&call);
    return out;
}

const Color kWhite(255, 255, 255, 255);
const DrawState kNormal;

} // namespace

using TexturedDrawing = RendererTest;

// The same blit with one piece and with two. At a limit of 2048 the 100x50 image sits in one
// 128x64 texture. At 64 it needs a second piece for the last 36 columns, and the blit becomes two
// quads that share an edge.
TEST_F(TexturedDrawing, BltQuadsPerPiece)
{
    for (int maxTexture : {2048, 64}) {
        SCOPED_TRACE(maxTexture);
        StartRenderer(maxTexture, true, true);
        auto image = MakeImage(100, 50, TestPattern(100, 50));
        auto canvas = MakeCanvas(128, 80);
        mRenderer->EnsureTextureData(image.get());
        mLog->Clear();
        canvas->Blt(image.get(), 10, 20, FRect(0, 0, 100, 50), kWhite, &kNormal);
        auto draws = Draws(*mLog);
        if (maxTexture == 2048) {
            ASSERT_EQ(draws.size(), 1u);
            const auto* d = draws[0];
            EXPECT_EQ(d->primitive, gpu::PrimitiveType::TriangleStrip);
            EXPECT_EQ(d->primitiveCount, 2);
            // TL, BL, TR, BR: x y z colour u v
            EXPECT_FLOAT_EQ(d->VertexFloat(0, 0), 9.5f);
            // Corners lie half a pixel up and left of the position, so that texels fall on pixel
            // centres: 20 becomes 19.5 and the right edge 10 + 100 becomes 109.5.
            EXPECT_FLOAT_EQ(d->VertexFloat(0, 1), 19.5f);
            EXPECT_FLOAT_EQ(d->VertexFloat(3, 0), 109.5f);
            EXPECT_FLOAT_EQ(d->VertexFloat(3, 1), 69.5f);
            EXPECT_FLOAT_EQ(d->VertexFloat(0, 4), 0);
            // The image ends inside its texture, so u stops at 100 / 128 and v at 50 / 64, both
            // 0.78125.
            EXPECT_FLOAT_EQ(d->VertexFloat(3, 4), 0.78125f);
            EXPECT_FLOAT_EQ(d->VertexFloat(3, 5), 0.78125f);
            EXPECT_EQ(d->VertexWord(0, 3), 0xFFFFFFFFu);
        } else {
            ASSERT_EQ(draws.size(), 2u);
            // The first piece ends at 10 + 64 - 0.5, and the second quad must start at exactly
            // that x or a seam would show.
            EXPECT_FLOAT_EQ(draws[0]->VertexFloat(2, 0), 73.5f);   // first quad, 64 wide
            EXPECT_FLOAT_EQ(draws[1]->VertexFloat(0, 0), 73.5f);   // second quad, 36 wide
            EXPECT_FLOAT_EQ(draws[1]->VertexFloat(2, 0), 109.5f);
        }
        // Image and canvas belong to the current renderer, so they go before it is torn down. The
        // next pass starts another one.
        image.reset();
        canvas.reset();
        TearDown();
    }
}

// A source of width 0 draws nothing, yet the masked path has by then changed the vertex format and
// used the second texture stage. Both must be put back, or the next plain draw would be read with
// the wrong vertex layout.
TEST_F(TexturedDrawing, EmptyMaskedBlitRestoresTheVertexFormat)
{
    StartRenderer(2048, false, true);
    auto image = MakeImage(16, 16, TestPattern(16, 16));
    auto mask = MakeImage(16, 16, TestPattern(16, 16, 2));
    auto canvas = MakeCanvas(32, 32);
    mLog->Clear();
    canvas->BltMasked(image.get(), 0, 0, FRect(0, 0, 0, 16), mask.get(), FRect(0, 0, 16, 16), kWhite, &kNormal);
    EXPECT_TRUE(Draws(*mLog).empty());
    auto fvf = mLog->Texts("SetFVF");
    ASSERT_FALSE(fvf.empty());
    EXPECT_EQ(fvf.back(), "SetFVF(0x142)");
    EXPECT_EQ(mLog->Texts("SetTexture").back(), "SetTexture(1,null)");
}

// All three source rectangles end at column 30 at most, inside the first 64 wide piece, so they
// share one texture and go out as one draw.
TEST_F(TexturedDrawing, BatchesMakeOneDrawPerPiece)
{
    StartRenderer(64, true, true);
    auto image = MakeImage(100, 50, TestPattern(100, 50));
    auto canvas = MakeCanvas(128, 80);
    std::vector<BatchedBlt> blits(3);
    for (int i = 0; i < 3; ++i) {
        blits[size_t(i)].mX = float(i * 20);
        blits[size_t(i)].mSrcRect = FRect(float(i * 10), 0, 10, 10);
        blits[size_t(i)].mColor = kWhite;
    }
    mLog->Clear();
    canvas->BltBatch(image.get(), blits, &kNormal);
    auto draws = Draws(*mLog);
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0]->VertexCount(), 12);
    EXPECT_EQ(draws[0]->primitiveCount, 6);
    // Each record adds four vertices and two triangles that share the diagonal, 0 1 2 and 2 1 3.
    // The next record repeats the pattern with 4 added.
    EXPECT_EQ(draws[0]->indices, (std::vector<uint16_t>{0, 1, 2, 2, 1, 3, 4, 5, 6, 6, 5, 7, 8, 9, 10, 10, 9, 11}));
}

// Indices have 16 bits, so one draw can address 65536 vertices, which is 16384 records of four.
// The other 3616 records need a second draw with 14464 vertices.
TEST_F(TexturedDrawing, LargeBatchesAreSplitBeforeIndicesWrap)
{
    StartRenderer(2048, false, true);
    auto image = MakeImage(8, 8, TestPattern(8, 8));
    auto canvas = MakeCanvas(64, 64);
    std::vector<BatchedBlt> blits(20000);
    for (size_t i = 0; i < blits.size(); ++i) {
        blits[i].mX = float(i % 56);
        blits[i].mY = float(i % 50);
        blits[i].mSrcRect = FRect(0, 0, 8, 8);
        blits[i].mColor = kWhite;
    }
    mLog->Clear();
    canvas->BltBatch(image.get(), blits, &kNormal);
    auto draws = Draws(*mLog);
    ASSERT_EQ(draws.size(), 2u);
    EXPECT_EQ(draws[0]->VertexCount(), 65536);
    EXPECT_EQ(draws[1]->VertexCount(), (20000 - 16384) * 4);
    // The indices of the second draw have to count from its own first vertex. Carried on from the
    // first draw, they would point past its vertices or wrap.
    for (const auto* d : draws)
        for (uint16_t index : d->indices)
            ASSERT_LT(int(index), d->VertexCount());
}

// 250 triangles go out as 100, 100 and 50, so the last list must carry the remainder and not a
// full hundred.
TEST_F(TexturedDrawing, TrianglesGoInListsOfAHundred)
{
    StartRenderer(2048, false, true);
    auto image = MakeImage(16, 16, TestPattern(16, 16));
    auto canvas = MakeCanvas(32, 32);
    std::vector<TriVertex> flat(250 * 3);
    // Three vertices make a triangle with corners (0,0), (10,0) and (0,10). They lie one after
    // another in the vector, which is what lets the call below read them as rows of three.
    for (size_t i = 0; i < flat.size(); ++i)
        flat[i] = {float(i % 3 == 1 ? 10 : 0), float(i % 3 == 2 ? 10 : 0), 0, 0, 0};
    mLog->Clear();
    canvas->BltTriangles(image.get(), reinterpret_cast<const TriVertex(*)[3]>(flat.data()), 250, kWhite, &kNormal, 2,
                         3);
    auto draws = Draws(*mLog);
    ASSERT_EQ(draws.size(), 3u);
    EXPECT_EQ(draws[0]->primitiveCount, 100);
    EXPECT_EQ(draws[1]->primitiveCount, 100);
    EXPECT_EQ(draws[2]->primitiveCount, 50);
    EXPECT_FLOAT_EQ(draws[0]->VertexFloat(1, 0), 12);   // offset by (x, y), no half-pixel shift
    EXPECT_FLOAT_EQ(draws[0]->VertexFloat(1, 1), 3);
}

// The position given to BltGrid is the centre of the grid: a 20x10 source at (30, 30) reaches from
// 20 to 40 and from 25 to 35, less the half pixel. One cell has 2 x 2 vertices, and the vertex
// format is set back after the draw.
TEST_F(TexturedDrawing, GridOfOneCellIsTwoTrianglesAroundThePosition)
{
    StartRenderer(2048, false, true);
    auto image = MakeImage(20, 10, TestPattern(20, 10));
    auto canvas = MakeCanvas(64, 64);
    Matrix4x4 identity;
    identity.SetIdentity();
    mLog->Clear();
    canvas->BltGrid(image.get(), identity, FRect(0, 0, 20, 10), 0, 1, FRect(0, 0, 64, 64), kWhite, &kNormal, 30, 30);
    auto draws = Draws(*mLog);
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0]->stride, 36);
    EXPECT_EQ(draws[0]->VertexCount(), 4);   // columns of 0 count as 1
    EXPECT_EQ(draws[0]->primitiveCount, 2);
    EXPECT_FLOAT_EQ(draws[0]->VertexFloat(0, 0), 30 - 10 - 0.5f);
    EXPECT_FLOAT_EQ(draws[0]->VertexFloat(0, 1), 30 - 5 - 0.5f);
    EXPECT_FLOAT_EQ(draws[0]->VertexFloat(3, 0), 30 + 10 - 0.5f);
    EXPECT_EQ(mLog->Texts("SetFVF").back(), "SetFVF(0x142)");
}

// Drawing into an image leaves its newest pixels on the device, so the copy in memory is dropped
// and fetched when somebody asks for it. Draw and fetch together raise the change count by one.
TEST_F(TexturedDrawing, ReadBackAfterDrawingIntoAnImage)
{
    StartRenderer(2048, false, true);
    auto image = MakeImage(4, 4, std::vector<uint32_t>(16, 0xFFFF0000));
    auto canvas = MakeCanvas(8, 8, 0xFF0000FF);
    int count = canvas->mBitsChangedCount;
    canvas->Blt(image.get(), 2, 2, FRect(0, 0, 4, 4), kWhite, &kNormal);
    EXPECT_EQ(canvas->mBits, nullptr);
    mLog->Clear();
    std::vector<uint32_t> pixels = Pixels(*canvas);
    EXPECT_EQ(mLog->Count("GetRenderTargetData"), 1);
    EXPECT_EQ(canvas->mBitsChangedCount, count + 1);
    EXPECT_EQ(pixels[0], 0xFF0000FFu);
    // The 4x4 image covers columns and rows 2 to 5, so (2, 2) and (5, 5) are its corners and (6,
    // 6) is the first pixel past it on the diagonal.
    EXPECT_EQ(pixels[2 * 8 + 2], 0xFFFF0000u);
    EXPECT_EQ(pixels[5 * 8 + 5], 0xFFFF0000u);
    EXPECT_EQ(pixels[6 * 8 + 6], 0xFF0000FFu);
    // Asking twice gives the same buffer, and the count below shows that the kept copy was used
    // and no second transfer made.
    EXPECT_EQ(canvas->GetBits(), canvas->GetBits());
    EXPECT_EQ(mLog->Count("GetRenderTargetData"), 1);
}

// With textures of at most 64 a side, 100x70 needs two columns and two rows of pieces. Purging the
// bits leaves those textures as the source, and the parts have to be put together again at their
// places.
TEST_F(TexturedDrawing, RecoverBitsGivesThePixelsBack)
{
    StartRenderer(64);
    std::vector<uint32_t> art = TestPattern(100, 70);
    auto image = MakeImage(100, 70, art);
    // Taken from the image before the purge instead of from art, since loading may alter the
    // pixels and the textures are filled from the loaded ones.
    std::vector<uint32_t> premultiplied = Pixels(*image);
    ASSERT_TRUE(mRenderer->EnsureTextureData(image.get()));
    image->PurgeBits();
    EXPECT_EQ(image->mBits, nullptr);
    EXPECT_EQ(Pixels(*image), premultiplied);   // restored from the four pieces, borders left out
    image->SetBits(art.data(), 100, 70, true);
    // New bits make the textures out of date. Recovering from them would put older pixels over
    // newer ones, so the call has to refuse.
    EXPECT_FALSE(mRenderer->RecoverBits(image.get()));
}

// A single-frame image holds one cell in its texture at a time, so asking for cells 1, 0 and 1
// makes it change the contents between draws. The right-hand cell has gaps, which shows whether
// leftovers of the green cell remain.
TEST_F(TexturedDrawing, SingleFrameImageShowsTheAskedCell)
{
    StartRenderer();
    std::vector<uint32_t> art(16 * 8);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 16; ++x)
            art[size_t(y * 16 + x)] = x < 8 ? 0xFF00FF00 : (x % 2 ? 0xFFFF0000 : 0);
    Image image(mRenderer.get(), false);
    image.mFlags = IMAGE_FLAG_SINGLE_FRAME | IMAGE_FLAG_MIN_SUBDIVIDE;
    image.mNumCols = 2;
    image.SetBits(art.data(), 16, 8, false);
    auto canvas = MakeCanvas(24, 8, 0xFF000000);
    {
        Graphics g(canvas.get());
        g.DrawImageCel(&image, 0, 0, 1);
        g.DrawImageCel(&image, 8, 0, 0);
        g.DrawImageCel(&image, 16, 0, 1);
        g.DrawImageCel(&image, 16, 0, 2);   // past the last cell: nothing
    }
    std::vector<uint32_t> pixels = Pixels(*canvas);
    for (int x = 0; x < 24; ++x) {
        // The cells are placed at 0, 8 and 16, all even, so odd canvas columns match the odd red
        // columns of cell 1 and even ones let the black canvas through.
        uint32_t expected = (x >= 8 && x < 16) ? 0xFF00FF00 : (x % 2 ? 0xFFFF0000 : 0xFF000000);
        EXPECT_EQ(pixels[size_t(3 * 24 + x)], expected) << x;
    }
    EXPECT_EQ(image.GetBits(), nullptr);
}

TEST_F(TexturedDrawing, RefillsKeepTheTexturesAndRenderTargetsShareTheirPiece)
{
    StartRenderer(2048, false, true);
    std::vector<uint32_t> art = TestPattern(16, 16);
    auto image = MakeImage(16, 16, art);
    auto canvas = MakeCanvas(32, 32);
    canvas->Blt(image.get(), 0, 0, FRect(0, 0, 16, 16), kWhite, &kNormal);
    mLog->Clear();
    image->SetBits(art.data(), 16, 16, true);
    canvas->Blt(image.get(), 0, 0, FRect(0, 0, 16, 16), kWhite, &kNormal);
    // New bits of the same size go into the texture that is already there. Only the contents are
    // renewed.
    EXPECT_EQ(mLog->Count("CreateTexture"), 0);
    EXPECT_EQ(Draws(*mLog).size(), 1u);

    Image target(mRenderer.get(), true);
    target.Create(40, 30);
    ASSERT_TRUE(target.CreateSurface());
    // For a render target that fits one piece, the surface drawn into is the piece's own texture
    // and no copy is needed to draw from it. The flag records this sharing, so deleting the
    // texture data has to clear it too.
    EXPECT_TRUE(target.mFlags & IMAGE_FLAG_SURFACE_IS_TEXTURE);
    EXPECT_EQ(target.GetBits(), nullptr);   // device-only
    target.DeleteTextureData();
    EXPECT_FALSE(target.mFlags & IMAGE_FLAG_SURFACE_IS_TEXTURE);
}

namespace {

// Knows the overlay mode but has no program for it. The true result with a null program is
// different from false, which means the mode has no entry.
bool NoBlendProgram(int mode, ShaderProgram** program)
{
    *program = nullptr;
    return mode == DRAWMODE_OVERLAY;
}

} // namespace

// Three lookups, three outcomes: without a table nothing is drawn, a mode without an entry draws
// nothing either, and an entry with a null program falls back to multiplying the image with what
// lies below it.
TEST_F(TexturedDrawing, ShaderBlendWithoutProgramMultipliesImageAndBackground)
{
    StartRenderer();
    auto image = MakeImage(8, 8, std::vector<uint32_t>(64, 0xFFFF8000));
    auto canvas = MakeCanvas(32, 32, 0xFF808080);
    SetBlendShaderLookup(nullptr);
    {
        Graphics g(canvas.get());
        g.SetDrawMode(DRAWMODE_OVERLAY);
        g.DrawImageShaderBlend(image.get(), 4, 4, FRect(0, 0, 8, 8));   // no table: nothing drawn
    }
    EXPECT_EQ(Pixels(*canvas)[6 * 32 + 6], 0xFF808080u);
    SetBlendShaderLookup(NoBlendProgram);
    {
        Graphics g(canvas.get());
        g.SetDrawMode(DRAWMODE_SOFTLIGHT);
        g.DrawImageShaderBlend(image.get(), 4, 4, FRect(0, 0, 8, 8));   // no entry for mode 4
        g.SetDrawMode(DRAWMODE_OVERLAY);
        g.DrawImageShaderBlend(image.get(), 4, 4, FRect(0, 0, 8, 8));
    }
    std::vector<uint32_t> pixels = Pixels(*canvas);
    uint32_t p = pixels[6 * 32 + 6];
    EXPECT_EQ(p >> 24, 0xFFu);
    // Multiplying FF8000 by 808080 gives 80 for red, 80 * 80 / FF = 40 for green (all hex) and 0
    // for blue. The tolerance of 1 allows for rounding. The soft light draw before it must leave
    // no trace, or the values would be darker.
    EXPECT_NEAR(int((p >> 16) & 0xFF), 0x80, 1);
    EXPECT_NEAR(int((p >> 8) & 0xFF), 0x40, 1);
    EXPECT_EQ(p & 0xFF, 0u);
    EXPECT_EQ(pixels[2 * 32 + 2], 0xFF808080u);

    // The transformed form changes only its clip rectangle.
    auto before = Pixels(*canvas);
    {
        Graphics g(canvas.get());
        g.SetDrawMode(DRAWMODE_OVERLAY);
        g.ClipRect(16, 16, 8, 8);
        Transform2D t;
        t.Scale(3, 3);
        // The 8x8 image scaled by 3 is 24 pixels wide and centred on (20, 20), so it spans 8 to 32
        // and covers the whole clip rectangle. That is why all 64 pixels inside it change below.
        g.DrawImageShaderBlendTransformed(image.get(), t, FRect(0, 0, 8, 8), 20, 20);
    }
    auto after = Pixels(*canvas);
    int changedInside = 0;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            bool inside = x >= 16 && x < 24 && y >= 16 && y < 24;
            if (!inside)
                ASSERT_EQ(after[size_t(y * 32 + x)], before[size_t(y * 32 + x)]) << x << "," << y;
            else if (after[size_t(y * 32 + x)] != before[size_t(y * 32 + x)])
                ++changedInside;
        }
    EXPECT_EQ(changedInside, 64);
    // The lookup is not tied to a renderer or a Graphics, so it is set back here and does not
    // carry over into later tests.
    SetBlendShaderLookup(nullptr);
}

// A texture coordinate can address one piece at a time, so a triangle over two pieces is cut at
// their border and each part drawn with its own texture. The hypotenuse is at y = 18 where x is
// 64, which leaves a four-sided part on the left and a triangle on the right.
TEST_F(TexturedDrawing, TrianglesAcrossPiecesAreCutPerPiece)
{
    StartRenderer(64, true, true);
    auto image = MakeImage(100, 50, TestPattern(100, 50));   // pieces 64 and 64 (holding 36) wide
    auto canvas = MakeCanvas(128, 64);
    TriVertex triangle[1][3] = {{{0, 0, 0, 0, 0}, {100, 0, 1, 0, 0}, {0, 50, 0, 1, 0}}};
    mLog->Clear();
    canvas->BltTriangles(image.get(), triangle, 1, kWhite, &kNormal, 0, 0);
    auto draws = Draws(*mLog);
    ASSERT_EQ(draws.size(), 2u);
    for (const auto* d : draws) {
        EXPECT_EQ(d->primitive, gpu::PrimitiveType::TriangleFan);
        // A fan of n vertices makes n - 2 triangles, so the four-sided part gives 2 and the
        // three-sided one 1.
        EXPECT_EQ(d->primitiveCount, d->VertexCount() - 2);
        for (int v = 0; v < d->VertexCount(); ++v) {
            EXPECT_GE(d->VertexFloat(v, 4), -1e-5f);   // u within the piece
            EXPECT_LE(d->VertexFloat(v, 4), 1 + 1e-5f);
        }
    }
    // The cut lies where the first piece ends: x = 64 in the image.
    float cutX = 0;
    for (int v = 0; v < draws[0]->VertexCount(); ++v)
        cutX = std::max(cutX, draws[0]->VertexFloat(v, 0));
    EXPECT_NEAR(cutX, 64, 1e-3);
}

// With a four-bit format first in the list, each colour channel keeps its upper four bits: FF
// comes back as F0, 80 as 80 and 40 as 40. Alpha went in as 80 and is expected back as FF.
TEST_F(TexturedDrawing, SixteenBitSurfacesKeepTheHighNibbles)
{
    StartRenderer(2048, false, true, [](gpu::soft::AdapterConfig& config) {
        config.surfaceFormats = {gpu::Format::A4R4G4B4, gpu::Format::R5G6B5};
    });
    ASSERT_EQ(mRenderer->mImageFormat, gpu::Format::A4R4G4B4);
    auto canvas = std::make_unique<Image>(mRenderer.get(), false);
    const uint32_t pixel = 0x80FF8040;
    canvas->SetBits(&pixel, 1, 1, false);
    ASSERT_TRUE(canvas->CreateSurface());
    canvas->DiscardBits();   // as after a draw: the surface holds the newer pixels
    EXPECT_EQ(canvas->GetBits()[0], 0xFFF08040u);
}

// A render target has no copy in memory, so its contents go with the device. An ordinary image
// survives when its pixels have been read back.
TEST_F(TexturedDrawing, RenderTargetsComeBackEmptyAfterDeviceLoss)
{
    StartRenderer();
    Image target(mRenderer.get(), true);
    target.Create(16, 16);
    auto image = MakeImage(8, 8, std::vector<uint32_t>(64, 0xFFFF0000));
    target.Blt(image.get(), 0, 0, FRect(0, 0, 8, 8), kWhite, &kNormal);
    auto canvas = MakeCanvas(16, 16, 0xFF0000FF);
    canvas->Blt(&target, 0, 0, FRect(0, 0, 16, 16), kWhite, &kNormal);
    // This read is more than a check: it fetches the canvas pixels into memory while the device
    // still exists, which is why the canvas has them after Cleanup.
    EXPECT_EQ(Pixels(*canvas)[0], 0xFFFF0000u);

    mRenderer->Cleanup();
    // The target must let go of its surface and textures at Cleanup, since they belong to the
    // device that is going away.
    EXPECT_EQ(target.mSurface, nullptr);
    EXPECT_EQ(target.mTextureData, nullptr);
    ASSERT_EQ(mRenderer->Init(mWindow.get(), true, false), RESULT_OK);
    // The canvas kept its pixels; the render target must be drawn again.
    EXPECT_EQ(Pixels(*canvas)[0], 0xFFFF0000u);
    canvas->Blt(&target, 0, 0, FRect(0, 0, 16, 16), kWhite, &kNormal);
    EXPECT_EQ(Pixels(*canvas)[0], 0xFFFF0000u);   // transparent target: the canvas shows through
    // This time the red square goes to the lower right corner. The blue pixel at the upper left
    // shows that the red drawn there before the loss has not come back.
    target.Blt(image.get(), 8, 8, FRect(0, 0, 8, 8), kWhite, &kNormal);
    auto fresh = MakeCanvas(16, 16, 0xFF0000FF);
    fresh->Blt(&target, 0, 0, FRect(0, 0, 16, 16), kWhite, &kNormal);
    EXPECT_EQ(Pixels(*fresh)[0], 0xFF0000FFu);
    EXPECT_EQ(Pixels(*fresh)[15 * 16 + 15], 0xFFFF0000u);
}

// The cells share one texture that is refilled for each, while batching holds draws back. Records
// already collected have to go out before another cell is loaded, or they would all show the cell
// loaded last.
TEST_F(TexturedDrawing, BatchedCellsOfASingleFrameImageAllDraw)
{
    StartRenderer();
    std::vector<uint32_t> art(24 * 8);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 24; ++x)
            art[size_t(y * 24 + x)] = x < 8 ? 0xFFFF0000 : x < 16 ? 0xFF00FF00 : 0xFF0000FF;
    Image image(mRenderer.get(), false);
    image.mFlags = IMAGE_FLAG_SINGLE_FRAME | IMAGE_FLAG_MIN_SUBDIVIDE;
    image.mNumCols = 3;
    image.SetBits(art.data(), 24, 8, false);
    auto canvas = MakeCanvas(32, 8, 0xFF000000);
    {
        // The end of this block destroys the Graphics, so whatever its batch still holds must be
        // drawn before the pixels are read.
        Graphics g(canvas.get());
        g.SetBatching(true, 0);
        g.DrawImageCel(&image, 0, 0, 2);
        g.DrawImageCel(&image, 8, 0, 0);
        g.DrawImageCel(&image, 16, 0, 1);
        g.DrawImageCel(&image, 24, 0, 2);
    }
    std::vector<uint32_t> pixels = Pixels(*canvas);
    const uint32_t expected[4] = {0xFF0000FF, 0xFFFF0000, 0xFF00FF00, 0xFF0000FF};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(pixels[size_t(3 * 32 + i * 8 + 4)], expected[i]) << i;
}

// Without a device the call has to fail and leave no texture data behind. A set without textures
// would look ready after the restart and keep the real one from being made.
TEST_F(TexturedDrawing, NoTexturesAreMadeWhileTheDeviceIsAway)
{
    StartRenderer();
    auto image = MakeImage(8, 8, TestPattern(8, 8));
    mRenderer->Cleanup();
    EXPECT_FALSE(mRenderer->EnsureTextureData(image.get()));
    EXPECT_EQ(image->mTextureData, nullptr);
    ASSERT_EQ(mRenderer->Init(mWindow.get(), true, false), RESULT_OK);
    EXPECT_TRUE(mRenderer->EnsureTextureData(image.get()));
    EXPECT_NE(image->mTextureData, nullptr);
}

namespace {

// Reads one texel of the top level. A row starts at y * pitch bytes, and the pitch may be more
// than the width times four, so the step is taken on a byte pointer before the cast. EXPECT is
// used because ASSERT does not compile in a function that returns a value.
uint32_t Texel(gpu::Texture* texture, int x, int y)
{
    gpu::LockedRect locked;
    EXPECT_EQ(texture->LockRect(0, &locked, nullptr, gpu::LOCK_READONLY), gpu::kOk);
    uint32_t value = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(locked.bits) +
                                                      size_t(y) * size_t(locked.pitch))[x];
    texture->UnlockRect(0);
    return value;
}

// Writes a texel straight into the texture, past the image that owns it. The image does not learn
// of it, so the value stays until its next upload. A failed ASSERT leaves this helper but not the
// test that called it.
void PokeTexel(gpu::Texture* texture, int x, int y, uint32_t value)
{
    gpu::LockedRect locked;
    ASSERT_EQ(texture->LockRect(0, &locked, nullptr, 0), gpu::kOk);
    reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(locked.bits) + size_t(y) * size_t(locked.pitch))[x] = value;
    texture->UnlockRect(0);
}

} // namespace

// Filtering at the edge of the image part also reads the texel next to it. With a copy of the last
// column and row there, the edge keeps its colour instead of mixing with unused texels. The 88x100
// image fills columns 0 to 87 and rows 0 to 99 of a 128x128 texture, so the copies are at column
// 88 and row 100.
TEST_F(TexturedDrawing, PieceBorderRepeatsThePartsLastColumnAndRow)
{
    StartRenderer(2048, true);
    std::vector<uint32_t> art = TestPattern(88, 100);
    auto image = MakeImage(88, 100, art);
    std::vector<uint32_t> bits = Pixels(*image);
    ASSERT_TRUE(mRenderer->EnsureTextureData(image.get()));
    TextureData* set = image->mTextureData;
    ASSERT_EQ(set->mPieces.size(), 1u);
    ASSERT_EQ(set->mPieces[0].mWidth, 128);
    ASSERT_EQ(set->mPieces[0].mHeight, 128);
    gpu::Texture* texture = set->mPieces[0].mTexture;
    for (int y : {0, 50, 99})
        EXPECT_EQ(Texel(texture, 88, y), bits[size_t(y) * 88 + 87]) << y;
    for (int x : {0, 40, 87})
        EXPECT_EQ(Texel(texture, x, 100), bits[99 * 88 + size_t(x)]) << x;
    // The corner has to be filled as well, because filtering there reads across both edges at
    // once.
    EXPECT_EQ(Texel(texture, 88, 100), bits[99 * 88 + 87]);
}

// A render target too large for one texture keeps its own surface; drawing from it copies the
// surface into the pieces, each with the border that repeats its part's last column and row.
TEST_F(TexturedDrawing, ARenderTargetInSeveralPiecesIsCopiedFromItsSurface)
{
    StartRenderer(64, true);
    std::vector<uint32_t> art = TestPattern(100, 40);
    // Full alpha lets the pixels pass through loading and drawing unchanged, so the results can be
    // compared with art directly.
    for (uint32_t& p : art)
        p |= 0xFF000000u;
    auto image = MakeImage(100, 40, art);
    auto canvas = MakeCanvas(100, 40);
    {
        Image target(mRenderer.get(), true);
        target.Create(100, 40);
        {
            // This Graphics ends before the target is used as a source, so all drawing into its
            // surface is finished by then.
            Graphics g(&target);
            g.SetDrawMode(DRAWMODE_NONE);
            g.DrawImage(image.get(), 0, 0);
        }
        Graphics g(canvas.get());
        g.SetDrawMode(DRAWMODE_NONE);
        g.DrawImage(&target, 0, 0);
        TextureData* set = target.mTextureData;
        ASSERT_NE(set, nullptr);
        ASSERT_EQ(set->mPieces.size(), 2u);
        ASSERT_EQ(set->mPieces[1].mWidth, 64);   // holds the last 36 x 40
        ASSERT_EQ(set->mPieces[1].mHeight, 64);
        gpu::Texture* second = set->mPieces[1].mTexture;
        for (int y : {0, 39})
            EXPECT_EQ(Texel(second, 36, y), art[size_t(y) * 100 + 99]) << y;
        for (int x : {0, 35})
            EXPECT_EQ(Texel(second, x, 40), art[39 * 100 + 64 + size_t(x)]) << x;
        EXPECT_EQ(Texel(second, 36, 40), art[39 * 100 + 99]);
    }
    EXPECT_EQ(Pixels(*canvas), art);
}

// Writing a marker into the texture makes an upload visible: the marker stays if nothing was sent
// and disappears if the cell was filled again.
TEST_F(TexturedDrawing, SingleFrameCellIsUploadedOnlyWhenAnotherIsAsked)
{
    StartRenderer();
    std::vector<uint32_t> art(16 * 8);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 16; ++x)
            art[size_t(y * 16 + x)] = x < 8 ? 0xFF00FF00 : 0xFFFF0000;
    Image image(mRenderer.get(), false);
    image.mFlags = IMAGE_FLAG_SINGLE_FRAME | IMAGE_FLAG_MIN_SUBDIVIDE;
    image.mNumCols = 2;
    image.SetBits(art.data(), 16, 8, false);
    auto canvas = MakeCanvas(8, 8);
    const uint32_t kMarker = 0x12345678;
    // Each call has a Graphics of its own that ends with it, so the draw is complete before the
    // texel is looked at.
    auto drawCel = [&](int cel) {
        Graphics g(canvas.get());
        g.DrawImageCel(&image, 0, 0, cel);
    };
    drawCel(0);
    ASSERT_NE(image.mTextureData, nullptr);
    ASSERT_EQ(image.mTextureData->mPieces.size(), 1u);
    gpu::Texture* texture = image.mTextureData->mPieces[0].mTexture;
    EXPECT_EQ(Texel(texture, 0, 0), 0xFF00FF00u);

    // The same cell again: no upload, so a texel changed behind its back stays.
    PokeTexel(texture, 0, 0, kMarker);
    drawCel(0);
    EXPECT_EQ(Texel(texture, 0, 0), kMarker);
    // Another cell refills the same piece, and going back refills it again.
    drawCel(1);
    // The pointer is compared as well, since a new texture for each cell would show the right
    // colour too.
    EXPECT_EQ(image.mTextureData->mPieces[0].mTexture, texture);
    EXPECT_EQ(Texel(texture, 0, 0), 0xFFFF0000u);
    PokeTexel(texture, 0, 0, kMarker);
    // Cell 0 has been shown before, but the texture holds cell 1 by now, so going back needs a
    // real upload.
    drawCel(0);
    EXPECT_EQ(Texel(texture, 0, 0), 0xFF00FF00u);
}

// A grid has one more vertex each way than it has cells. 255 by 255 cells give 256 * 256 = 65536
// vertices, just what 16-bit indices can reach, while 256 by 255 give 65792 and are refused.
TEST_F(TexturedDrawing, GridsPastSixteenBitIndicesDrawNothing)
{
    StartRenderer(2048, false, true);
    auto image = MakeImage(20, 10, TestPattern(20, 10));
    auto canvas = MakeCanvas(64, 64);
    Matrix4x4 identity;
    identity.SetIdentity();
    const FRect clip(0, 0, 64, 64);
    mLog->Clear();
    canvas->BltGrid(image.get(), identity, FRect(0, 0, 20, 10), 255, 255, clip, kWhite, &kNormal, 30, 30);
    auto draws = Draws(*mLog);
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0]->VertexCount(), 65536);
    // Adding 1 to INT_MAX overflows an int, and so would the product of the two counts. The limit
    // therefore has to be checked before such sums are formed.
    for (auto [columns, rows] : std::vector<std::pair<int, int>>{{256, 255}, {INT_MAX, 1}, {1, INT_MAX}}) {
        mLog->Clear();
        canvas->BltGrid(image.get(), identity, FRect(0, 0, 20, 10), columns, rows, clip, kWhite, &kNormal, 30, 30);
        EXPECT_TRUE(Draws(*mLog).empty()) << columns << " x " << rows;
    }
}

// The mask is 100 wide and split at column 64. A rectangle from 40 to 80 would need two mask
// textures for one quad, so nothing is drawn, and the vertex format must still be put back. From 8
// to 48 it fits the first piece.
TEST_F(TexturedDrawing, MaskRectangleAcrossMaskPiecesDrawsNothing)
{
    StartRenderer(64, true, true);
    auto image = MakeImage(40, 20, TestPattern(40, 20));
    auto mask = MakeImage(100, 50, TestPattern(100, 50, 2));
    auto canvas = MakeCanvas(64, 64);
    mRenderer->EnsureTextureData(mask.get());
    ASSERT_EQ(mask->mTextureData->mPieces.size(), 2u);
    mLog->Clear();
    canvas->BltMasked(image.get(), 0, 0, FRect(0, 0, 40, 20), mask.get(), FRect(40, 0, 40, 20), kWhite, &kNormal);
    EXPECT_TRUE(Draws(*mLog).empty());
    EXPECT_EQ(mLog->Texts("SetFVF").back(), "SetFVF(0x142)");

    mLog->Clear();
    canvas->BltMasked(image.get(), 0, 0, FRect(0, 0, 40, 20), mask.get(), FRect(8, 4, 40, 20), kWhite, &kNormal);
    auto draws = Draws(*mLog);
    ASSERT_EQ(draws.size(), 1u);
    // Eight values of four bytes: x, y, z, colour, the image's u and v, then the mask's u and v at
    // places 6 and 7.
    EXPECT_EQ(draws[0]->stride, 32);
    // Mask coordinates of the top-left and bottom-right corners: the mask part inside its first piece.
    EXPECT_FLOAT_EQ(draws[0]->VertexFloat(0, 6), 8.0f / 64);
    EXPECT_FLOAT_EQ(draws[0]->VertexFloat(0, 7), 4.0f / 64);
    // The right edge of the mask part is 8 + 40 = 48 and its lower edge 4 + 20 = 24, each over the
    // piece size of 64.
    EXPECT_FLOAT_EQ(draws[0]->VertexFloat(3, 6), 48.0f / 64);
    EXPECT_FLOAT_EQ(draws[0]->VertexFloat(3, 7), 24.0f / 64);
}

namespace {

// Opaque columns that each differ, so a shifted source shows.
std::vector<uint32_t> Columns(int width, int height)
{
    // The factors must keep each channel within a byte, or it would spill into the next one. x * 5
    // allows widths up to 52 and y * 40 heights up to 7, and the callers stay at 50x4 and 6x3.
    std::vector<uint32_t> p;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            p.push_back(0xFF000000u | uint32_t(x * 5) << 16 | uint32_t(200 - x) << 8 | uint32_t(y * 40));
    return p;
}

} // namespace

// Clipping at column 10 has to move the start of the source by the same 10 columns. If just the
// destination moved, canvas column 10 would show source column 0, which has another colour. The
// clip also reaches past the image, so columns 50 to 59 must keep the background.
TEST_F(TexturedDrawing, ClippedBlitTakesTheVisiblePartOfTheSource)
{
    StartRenderer();
    const int w = 50, h = 4;
    std::vector<uint32_t> art = Columns(w, h);
    auto image = MakeImage(w, h, art);
    const uint32_t back = 0xFF102030;

    auto canvas = MakeCanvas(60, h, back);
    canvas->BltClipped(image.get(), 0, 0, FRect(0, 0, w, h), FRect(10, 0, 100, 100), kWhite, &kNormal);
    std::vector<uint32_t> pixels = Pixels(*canvas);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < 60; ++x)
            EXPECT_EQ(pixels[size_t(y * 60 + x)], x >= 10 && x < w ? art[size_t(y * w + x)] : back) << x << "," << y;

    // The clip starts at row 10, below the four rows of the image, so no part of it is left to
    // draw.
    auto missed = MakeCanvas(60, h, back);
    missed->BltClipped(image.get(), 0, 0, FRect(0, 0, w, h), FRect(0, 10, 60, 10), kWhite, &kNormal);
    EXPECT_EQ(Pixels(*missed), std::vector<uint32_t>(size_t(60 * h), back));
}

// Cutting 10 of 20 source columns has to cut 20 of the mask's 40, as one source pixel spans two
// mask pixels. Columns 20 to 39 are the showing half, so the result is solid red. With the mask
// left whole and squeezed into the remaining 10 columns, the first 5 would be hidden.
TEST_F(TexturedDrawing, ClippedMaskedBlitShrinksTheMaskInProportion)
{
    StartRenderer();
    const int w = 20, h = 2;
    auto image = MakeImage(w, h, std::vector<uint32_t>(size_t(w * h), 0xFFFF0000));
    // A mask twice the source's size: its left half hides, its right half shows.
    std::vector<uint32_t> maskPixels;
    for (int y = 0; y < 2 * h; ++y)
        for (int x = 0; x < 2 * w; ++x)
            maskPixels.push_back(x < w ? 0x00000000u : 0xFFFFFFFFu);
    auto mask = MakeImage(2 * w, 2 * h, maskPixels);
    const uint32_t back = 0xFF0000FF;

    // Clipped to the source's right half, the blit keeps the mask's right half.
    auto canvas = MakeCanvas(w, h, back);
    canvas->BltMaskedClipped(image.get(), 0, 0, FRect(0, 0, w, h), mask.get(), FRect(0, 0, 2 * w, 2 * h),
                             FRect(10, 0, 10, h), kWhite, &kNormal);
    std::vector<uint32_t> pixels = Pixels(*canvas);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            EXPECT_EQ(pixels[size_t(y * w + x)], x >= 10 ? 0xFFFF0000u : back) << x << "," << y;

    // Wholly clipped away: nothing drawn, and the canvas keeps its bits.
    auto untouched = MakeCanvas(w, h, back);
    untouched->BltMaskedClipped(image.get(), 0, 0, FRect(0, 0, w, h), mask.get(), FRect(0, 0, 2 * w, 2 * h),
                                FRect(0, 5, w, h), kWhite, &kNormal);
    // A draw into the canvas would have dropped its bits, as ReadBackAfterDrawingIntoAnImage
    // shows, so a blit with nothing left must return before it touches the destination.
    EXPECT_NE(untouched->mBits, nullptr);
    EXPECT_EQ(Pixels(*untouched), std::vector<uint32_t>(size_t(w * h), back));
}

namespace {

// The renderer's device, with system-memory surfaces that cannot be made or locked on demand.
class StagingFaults final : public gpu::Device {
public:
    // Borrows the inner device: no reference is taken or given back, so that device has to outlive
    // this object.
    explicit StagingFaults(gpu::Device* inner) : mInner(inner) {}
    bool failCreate = false;
    bool failLock = false;

    gpu::Result CreateOffscreenPlainSurface(int w, int h, gpu::Format f, gpu::Pool p, gpu::Surface** s) override
    {
        // Fails as a device short of memory would, with a null surface, and does not reach the
        // inner device.
        if (failCreate) {
            *s = nullptr;
            return gpu::kErrOutOfVideoMemory;
        }
        gpu::Result r = mInner->CreateOffscreenPlainSurface(w, h, f, p, s);
        // The surface is real and creation reports success, but it is already locked when the
        // caller gets it. The failure thus comes one step later, when the caller tries to write
        // the pixels.
        if (r >= 0 && failLock)
            (*s)->LockRect(&mHeld, nullptr, 0);  // a second lock of it is refused
        return r;
    }
    // From here on the calls go to the inner device unchanged, so apart from the two switches the
    // renderer behaves as usual.
    gpu::Result SetRenderState(gpu::RenderState a, uint32_t b) override { return mInner->SetRenderState(a, b); }
    gpu::Result SetSamplerState(int a, gpu::SamplerState b, uint32_t c) override { return mInner->SetSamplerState(a, b, c); }
    gpu::Result SetTextureStageState(int a, gpu::TextureStageState b, uint32_t c) override
    {
        return mInner->SetTextureStageState(a, b, c);
    }
    gpu::Result SetTexture(int a, gpu::Texture* b) override { return mInner->SetTexture(a, b); }
    gpu::Result SetFVF(unsigned a) override { return mInner->SetFVF(a); }
    gpu::Result SetTransform(gpu::TransformType a, const gpu::Matrix& b) override { return mInner->SetTransform(a, b); }
    gpu::Result SetViewport(const gpu::Viewport& a) override { return mInner->SetViewport(a); }
    gpu::Result SetScissorRect(const gpu::IntRect& a) override { return mInner->SetScissorRect(a); }
    gpu::Result SetRenderTarget(int a, gpu::Surface* b) override { return mInner->SetRenderTarget(a, b); }
    gpu::Result BeginScene() override { return mInner->BeginScene(); }
    gpu::Result EndScene() override { return mInner->EndScene(); }
    gpu::Result Clear(int a, const gpu::IntRect* b, unsigned c, uint32_t d, float e, unsigned f) override
    {
        return mInner->Clear(a, b, c, d, e, f);
    }
    gpu::Result Present() override { return mInner->Present(); }
    gpu::Result DrawPrimitiveUP(gpu::PrimitiveType a, int b, const void* c, int d) override
    {
        return mInner->DrawPrimitiveUP(a, b, c, d);
    }
    gpu::Result DrawIndexedPrimitiveUP(gpu::PrimitiveType a, int b, int c, int d, const uint16_t* e, const void* f,
                                       int g) override
    {
        return mInner->DrawIndexedPrimitiveUP(a, b, c, d, e, f, g);
    }
    gpu::Result GetBackBuffer(int a, int b, gpu::Surface** c) override { return mInner->GetBackBuffer(a, b, c); }
    gpu::Result CreateRenderTarget(int a, int b, gpu::Format c, bool d, gpu::Surface** e) override
    {
        return mInner->CreateRenderTarget(a, b, c, d, e);
    }
    gpu::Result CreateTexture(int a, int b, int c, unsigned d, gpu::Format e, gpu::Pool f, gpu::Texture** g) override
    {
        return mInner->CreateTexture(a, b, c, d, e, f, g);
    }
    gpu::Result UpdateSurface(gpu::Surface* a, const gpu::IntRect* b, gpu::Surface* c, const gpu::IntPoint* d) override
    {
        return mInner->UpdateSurface(a, b, c, d);
    }
    gpu::Result GetRenderTargetData(gpu::Surface* a, gpu::Surface* b) override { return mInner->GetRenderTargetData(a, b); }
    gpu::Result StretchRect(gpu::Surface* a, const gpu::IntRect* b, gpu::Surface* c, const gpu::IntRect* d,
                            gpu::TextureFilter e) override
    {
        return mInner->StretchRect(a, b, c, d, e);
    }
    gpu::Result ColorFill(gpu::Surface* a, const gpu::IntRect* b, uint32_t c) override { return mInner->ColorFill(a, b, c); }
    gpu::Result CreatePixelShader(std::shared_ptr<const gpu::ShaderCode> a, gpu::PixelShader** b) override
    {
        return mInner->CreatePixelShader(std::move(a), b);
    }
    gpu::Result CreateVertexShader(std::shared_ptr<const gpu::ShaderCode> a, gpu::VertexShader** b) override
    {
        return mInner->CreateVertexShader(std::move(a), b);
    }
    gpu::Result SetPixelShader(gpu::PixelShader* a) override { return mInner->SetPixelShader(a); }
    gpu::Result SetVertexShader(gpu::VertexShader* a) override { return mInner->SetVertexShader(a); }
    gpu::Result SetPixelShaderConstantF(int a, const float* b, int c) override
    {
        return mInner->SetPixelShaderConstantF(a, b, c);
    }
    gpu::Result SetVertexShaderConstantF(int a, const float* b, int c) override
    {
        return mInner->SetVertexShaderConstantF(a, b, c);
    }

private:
    gpu::Device* mInner;
    // Receives the result of the lock that is held on purpose. Nothing reads it.
    gpu::LockedRect mHeld;
};

} // namespace

// CreateSurface fails at two different steps, once when the staging surface is made and once when
// it is locked. After either one the image must have no surface, because an unfilled one would
// later pass for its contents.
TEST_F(TexturedDrawing, ASurfaceThatCannotBeFilledIsNotKept)
{
    StartRenderer();
    const std::vector<uint32_t> art = Columns(6, 3);
    auto source = MakeImage(2, 2, std::vector<uint32_t>(4, 0xFFFF0000));
    for (bool lockFails : {false, true}) {
        SCOPED_TRACE(lockFails ? "lock fails" : "staging surface fails");
        auto image = MakeImage(6, 3, art);
        auto* faults = new StagingFaults(mRenderer->mDevice);
        faults->failCreate = !lockFails;
        faults->failLock = lockFails;
        gpu::Device* device = mRenderer->mDevice;
        // The wrapper stands in for the device during this one call. The real device is put back
        // before the wrapper is released, so the renderer is not left with a pointer to it.
        mRenderer->mDevice = faults;
        EXPECT_FALSE(image->CreateSurface());
        mRenderer->mDevice = device;
        faults->Release();
        EXPECT_EQ(image->mSurface, nullptr);
        // Not a blank target to draw into: the pixels stay, and the next surface is made from them.
        ASSERT_TRUE(image->CreateSurface());
        // A small red square is drawn over the new surface. Pixel 0 shows the draw, while pixel 5
        // and the one at (4, 2) lie outside it and show that the surface was filled from the kept
        // pixels first.
        image->Blt(source.get(), 0, 0, FRect(0, 0, 2, 2), kWhite, &kNormal);
        std::vector<uint32_t> pixels = Pixels(*image);
        ASSERT_EQ(pixels.size(), art.size());
        EXPECT_EQ(pixels[0], 0xFFFF0000u);
        EXPECT_EQ(pixels[5], art[5]);
        EXPECT_EQ(pixels[2 * 6 + 4], art[2 * 6 + 4]);
    }
}

TEST_F(TexturedDrawing, BarsAroundAFullScreenFrameAreCleared)
{
    // The 4:3 application on an 8:3 desktop: a pillarboxed frame.
    StartRenderer(2048, false, true, [](gpu::soft::AdapterConfig& c) {
        // The assignment below replaces the whole configuration, so the capabilities set up before
        // are saved and put back.
        gpu::Caps caps = c.caps;
        // On 256x96 a 4:3 picture of full height is 128 wide, which leaves a bar of 64 on each
        // side. The frame does not paint these bars, so they need a clear of their own.
        c = gpu::soft::AdapterConfig::ForDesktop(256, 96);
        c.caps = caps;
    });
    mRenderer->Cleanup();
    // Forgets the calls of the windowed start, so that a Clear found below belongs to the
    // full-screen one.
    mLog->Clear();
    ASSERT_EQ(mRenderer->Init(mWindow.get(), false, false), RESULT_OK);
    ASSERT_TRUE(mRenderer->mNeedsClear);
    std::vector<std::string> calls = mLog->Texts();
    // rfind with position 0 can match at the start only, which makes it a test for the prefix.
    auto clear = std::find_if(calls.begin(), calls.end(), [](const std::string& c) { return c.rfind("Clear(", 0) == 0; });
    ASSERT_NE(clear, calls.end());
    // The search begins at the Clear, so it succeeds only if a Present follows it. A Present
    // before the Clear would leave the bars as they were.
    EXPECT_NE(std::find(clear, calls.end(), "Present()"), calls.end());
}

// A batched record gives the device the corners and texture coordinates the plain blit of
// the same part gives, piece by piece: inside one piece, across two, and off whole pixels.
TEST_F(TexturedDrawing, BatchedRecordsGiveThePlainBlitsCorners)
{
    StartRenderer(64, true, true);
    auto image = MakeImage(100, 50, TestPattern(100, 50));
    auto canvas = MakeCanvas(128, 80);
    mRenderer->EnsureTextureData(image.get());
    // The second record starts at column 50 and is 30 wide: 14 columns come from the first piece
    // and 16 from the second, which continues at x = 54. The fourth ends at 60.5 + 3.5 = 64,
    // exactly on the border, and must not give an empty quad in the second piece.
    const struct {
        float x, y;
        FRect source;
    } records[] = {
        {3, 4, FRect(10, 5, 20, 10)},        // in the first piece
        {40, 20, FRect(50, 5, 30, 10)},      // across both pieces
        {1, 30, FRect(70, 0, 20, 20)},       // in the second piece
        {5.25f, 6, FRect(60.5f, 1.25f, 3.5f, 2)},
        {0, 0, FRect(0, 0, 100, 50)},        // the whole image
        {0, 0, FRect(-5, 0, 10, 10)},        // starts outside the image: nothing
    };
    // Collects x, y, u and v of each vertex over all draws, leaving out z and colour. The plain
    // blit draws strips and the batch indexed triangles, but both store the four corners of a quad
    // in the same order, so the lists can be compared directly.
    auto corners = [&](const std::vector<const gpu::record::Call*>& draws) {
        std::vector<float> out;
        for (const auto* d : draws)
            for (int v = 0; v < d->VertexCount(); ++v)
                for (int k : {0, 1, 4, 5})
                    out.push_back(d->VertexFloat(v, k));
        return out;
    };
    for (const auto& r : records) {
        SCOPED_TRACE(r.source.mX);
        mLog->Clear();
        canvas->Blt(image.get(), r.x, r.y, r.source, kWhite, &kNormal);
        std::vector<float> plain = corners(Draws(*mLog));
        std::vector<BatchedBlt> blits(1);
        blits[0].mX = r.x, blits[0].mY = r.y, blits[0].mSrcRect = r.source, blits[0].mColor = kWhite;
        mLog->Clear();
        canvas->BltBatch(image.get(), blits, &kNormal);
        // For the record that starts at column -5 both lists are expected to be empty, so the
        // batch has to leave out what the plain blit leaves out.
        EXPECT_EQ(corners(Draws(*mLog)), plain);
    }
}
