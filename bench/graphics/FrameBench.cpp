// A busy frame through Graphics on the software device, and the same composite
// through pixman in the same run (the turned sprites from their own cel, over the tight box
// of the turned square): a full-screen background, 400 sprites from a
// sheet, 2,000 glyph-sized quads in batches and 20 rotated or scaled sprites.
#include <benchmark/benchmark.h>
#include <pixman.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "graphics/D3DInterface.h"
#include "graphics/Graphics.h"
#include "graphics/Image.h"
#include "graphics/ImageHost.h"
#include "graphics/Transform2D.h"
#include "platform/gpu/MemoryWindow.h"
#include "platform/gpu/soft/SoftAdapter.h"

namespace {

constexpr int kWidth = 1280, kHeight = 720;
constexpr int kSprites = 400, kGlyphs = 2000, kTransformed = 20;
// The sheet is 8 x 4 = 32 cels of 64 pixels, 512 x 256 in all.
constexpr int kSheetCols = 8, kSheetRows = 4, kCel = 64;
// Parts of the frame, as the benchmark argument: 15 is the whole frame.
constexpr int kBackground = 1, kSpriteSheet = 2, kText = 4, kTurned = 8;
constexpr int kGlyphW = 8, kGlyphH = 12, kGlyphCols = 32, kGlyphRows = 4;

// Makes repeatable test art: the same size and seed give the same pixels, so both renderers draw
// identical input.
std::vector<uint32_t> Art(int width, int height, uint32_t seed, bool holes)
{
    std::mt19937 random(seed);
    std::vector<uint32_t> pixels(size_t(width) * size_t(height));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // With holes, 5 x 3 blocks are cut out in a diagonal pattern and every ninth diagonal
            // of the rest is half transparent. Pixel (0, 0) gets alpha 0, (5, 0) gets 0xFF, and
            // (5, 4) gets 0x80 because 5 + 4 = 9. This mix exercises the skip, copy and blend
            // cases of source-over.
            uint32_t a = holes && ((x / 5 + y / 3) % 4 == 0) ? 0 : (holes && (x + y) % 9 == 0 ? 0x80 : 0xFF);
            uint32_t r = uint32_t(x * 7 + seed) & 0xFF, g = uint32_t(y * 5) & 0xFF, b = random() & 0xFF;
            // Premultiplied, as both renderers store pixels.
            pixels[size_t(y) * size_t(width) + size_t(x)] = a << 24 | (r * a / 255) << 16 | (g * a / 255) << 8 | (b * a / 255);
        }
    return pixels;
}

struct Placement {
    // The top left corner for sprites and text, but the centre for turned sprites.
    float x, y;
    int cel;
    float angle, scale;
};

struct Scene {
    std::vector<uint32_t> background = Art(kWidth, kHeight, 1, false);
    std::vector<uint32_t> sheet = Art(kSheetCols * kCel, kSheetRows * kCel, 2, true);
    std::vector<uint32_t> glyphs = Art(kGlyphCols * kGlyphW, kGlyphRows * kGlyphH, 3, true);
    std::vector<Placement> sprites, text, turned;

    Scene()
    {
        // A fixed seed gives the same scene in each run. Values inside braces are evaluated left
        // to right, so the order of the random draws is fixed too; adding or moving one changes
        // the placements after it.
        std::mt19937 random(42);
        // The result is a whole number from 0 to range - 1. With a range of 1280 - 64, a sprite
        // starts at 1215 at most and stays fully on screen.
        auto coord = [&](int range) { return float(random() % unsigned(range)); };
        for (int i = 0; i < kSprites; ++i)
            sprites.push_back({coord(kWidth - kCel), coord(kHeight - kCel), int(random() % (kSheetCols * kSheetRows)), 0, 1});
        // Lays the glyphs out like text, 150 to a row: glyph 151 lands at x = 28, y = 54. The
        // 2,000 glyphs fill 14 rows, the last at y = 222.
        for (int i = 0; i < kGlyphs; ++i)
            text.push_back({float((i % 150) * kGlyphW + 20), float((i / 150) * (kGlyphH + 2) + 40),
                            int(random() % (kGlyphCols * kGlyphRows)), 0, 1});
        // Centres keep at least 100 pixels from the edges. Scale runs from 0.5 to 1.99, and a 64
        // pixel cel at 1.99 reaches about 90 pixels from its centre at 45 degrees, so nothing is
        // clipped.
        for (int i = 0; i < kTransformed; ++i)
            turned.push_back({coord(kWidth - 200) + 100, coord(kHeight - 200) + 100,
                              int(random() % (kSheetCols * kSheetRows)), float(random() % 360),
                              0.5f + float(random() % 150) / 100.0f});
    }
};

const Scene& GetScene()
{
    // Built on the first call and shared by both benchmarks, before their timed loops begin.
    static Scene scene;
    return scene;
}

class BenchApp : public RendererApp, public ImageHost {
public:
    int GetAppWidth() const override { return kWidth; }
    int GetAppHeight() const override { return kHeight; }
    bool IsMinimizedNow() const override { return false; }
    void SetVSyncBroken(bool) override {}
    void SetMouseRects(const Rect&, const Rect&) override {}
    D3DInterface* GetImageRenderer() override { return mRenderer; }
    D3DInterface* mRenderer = nullptr;
};

// Draws the chosen parts in a fixed order: background, sprites, text, turned sprites.
// PixmanFrameTightCels keeps the same order, which matters because the parts overlap.
void OursFrame(benchmark::State& state)
{
    const Scene& scene = GetScene();
    BenchApp app;
    gpu::MemoryWindow window(kWidth, kHeight);
    D3DInterface renderer(&app);
    app.mRenderer = &renderer;
    SetImageHost(&app);
    if (renderer.Init(&window, true, false) != RESULT_OK) {
        state.SkipWithError("renderer did not start");
        return;
    }
    auto make = [&](const std::vector<uint32_t>& pixels, int w, int h, int cols, int rows) {
        auto image = std::make_unique<Image>(&renderer, false);
        image->mNumCols = cols;
        image->mNumRows = rows;
        image->SetBits(pixels.data(), w, h, false);
        // Art has already multiplied the colours by alpha, and this flag says so.
        image->mPremultiplied = true;
        return image;
    };
    auto background = make(scene.background, kWidth, kHeight, 1, 1);
    auto sheet = make(scene.sheet, kSheetCols * kCel, kSheetRows * kCel, kSheetCols, kSheetRows);
    auto glyphs = make(scene.glyphs, kGlyphCols * kGlyphW, kGlyphRows * kGlyphH, kGlyphCols, kGlyphRows);
    Image* target = renderer.GetDrawBuffer();

    const int parts = int(state.range(0));
    for (auto _ : state) {
        Graphics g(target);
        if (parts & kBackground) {
            // An opaque background is copied, as pixman's SRC does.
            g.SetDrawMode(DRAWMODE_NONE);
            g.DrawImage(background.get(), 0, 0);
            g.SetDrawMode(DRAWMODE_NORMAL);
        }
        g.SetBatching(true, 0);
        if (parts & kSpriteSheet)
            for (const Placement& p : scene.sprites)
                g.DrawImageCel(sheet.get(), int(p.x), int(p.y), p.cel);
        // The sprite batch is closed before the text batch opens, so the two sheets are never
        // queued in one batch.
        g.SetBatching(false, 0);
        g.SetBatching(true, 1);
        if (parts & kText)
            for (const Placement& p : scene.text)
                g.DrawImageCel(glyphs.get(), int(p.x), int(p.y), p.cel);
        g.SetBatching(false, -1);
        // When this part is not chosen the loop leaves at the first element.
        for (const Placement& p : scene.turned) {
            if (!(parts & kTurned))
                break;
            Transform2D t;
            t.Scale(p.scale, p.scale);
            t.RotateDegrees(p.angle, 0, 0, 1);
            g.DrawImageTransformed(sheet.get(), t, sheet->GetCelRect(p.cel), p.x, p.y);
        }
        // Inside the timed loop, so work the renderer puts off until the end of the scene is
        // counted.
        renderer.EndScene();
    }
    state.counters["frames/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    // The images were made with this renderer, so they are released while it and the image host
    // are still in place.
    sheet.reset();
    glyphs.reset();
    background.reset();
    ClearScratchImages();
    SetImageHost(nullptr);
}

// Wraps the vector without copying, with the stride in bytes. The vector must outlive the image
// and keep its size. The const_cast is there because pixman takes a plain pointer; only the
// target, whose vector is not const, is written through it.
pixman_image_t* PixmanImage(const std::vector<uint32_t>& pixels, int w, int h)
{
    return pixman_image_create_bits(PIXMAN_a8r8g8b8, w, h, const_cast<uint32_t*>(pixels.data()), w * 4);
}

void PixmanFrameTightCels(benchmark::State& state)
{
    const Scene& scene = GetScene();
    std::vector<uint32_t> targetPixels(size_t(kWidth) * kHeight);
    pixman_image_t* target = PixmanImage(targetPixels, kWidth, kHeight);
    pixman_image_t* background = PixmanImage(scene.background, kWidth, kHeight);
    pixman_image_t* sheet = PixmanImage(scene.sheet, kSheetCols * kCel, kSheetRows * kCel);
    pixman_image_t* glyphs = PixmanImage(scene.glyphs, kGlyphCols * kGlyphW, kGlyphRows * kGlyphH);
    std::vector<pixman_image_t*> cels;
    for (int i = 0; i < kSheetCols * kSheetRows; ++i) {
        const int stride = kSheetCols * kCel;
        // Points at the cel's first pixel inside the sheet. Cel 10 is column 2, row 1, so it
        // starts at 64 * 512 + 128 = 32896 pixels. The image keeps the sheet's stride, so its rows
        // step over the neighbouring cels.
        uint32_t* origin = const_cast<uint32_t*>(scene.sheet.data()) + size_t((i / kSheetCols) * kCel) * stride +
                           size_t((i % kSheetCols) * kCel);
        pixman_image_t* cel = pixman_image_create_bits(PIXMAN_a8r8g8b8, kCel, kCel, origin, stride * 4);
        pixman_image_set_filter(cel, PIXMAN_FILTER_BILINEAR, nullptr, 0);
        pixman_image_set_repeat(cel, PIXMAN_REPEAT_NONE);
        cels.push_back(cel);
    }

    const int parts = int(state.range(0));
    for (auto _ : state) {
        if (parts & kBackground)
            pixman_image_composite32(PIXMAN_OP_SRC, background, nullptr, target, 0, 0, 0, 0, 0, 0, kWidth, kHeight);
        // Cel numbers run along the rows, so cel 10 is read from (2 * 64, 1 * 64) = (128, 64). The
        // text below works the same way with 32 columns.
        if (parts & kSpriteSheet)
            for (const Placement& p : scene.sprites)
                pixman_image_composite32(PIXMAN_OP_OVER, sheet, nullptr, target, (p.cel % kSheetCols) * kCel,
                                         (p.cel / kSheetCols) * kCel, 0, 0, int(p.x), int(p.y), kCel, kCel);
        if (parts & kText)
            for (const Placement& p : scene.text)
                pixman_image_composite32(PIXMAN_OP_OVER, glyphs, nullptr, target, (p.cel % kGlyphCols) * kGlyphW,
                                         (p.cel / kGlyphCols) * kGlyphH, 0, 0, int(p.x), int(p.y), kGlyphW, kGlyphH);
        for (const Placement& p : scene.turned) {
            if (!(parts & kTurned))
                break;
            // The cel alone as a 64 x 64 image (nothing around it is painted, outside it is
            // transparent) over the tight box of its turned square: the area ours rasterizes.
            pixman_image_t* cel = cels[size_t(p.cel)];
            double a = p.angle * M_PI / 180, c = std::cos(a), s = std::sin(a);
            // Half the side of the upright box around the turned square: at scale 1 it is 32 at 0
            // degrees and about 45.25 at 45 degrees.
            double half = p.scale * kCel * (std::fabs(c) + std::fabs(s)) / 2;
            int x0 = int(std::floor(p.x - half)), y0 = int(std::floor(p.y - half));
            // One size serves both directions because the centres are whole numbers, so x and y
            // round alike. A centre of 300 with half 45.25 runs from 254 to 346, a size of 92.
            int size = int(std::ceil(p.x + half)) - x0;
            // Destination pixel -> source pixel: src = R^-1 (dst - centre) / scale + cel centre,
            // with dst relative to (x0, y0).
            double ix = c / p.scale, iy = s / p.scale, cx = kCel / 2.0, cy = kCel / 2.0;
            pixman_transform_t t;
            // Sets the bottom row to 0, 0, 1, which keeps the transform affine; the six entries
            // above it are filled in below.
            pixman_transform_init_identity(&t);
            t.matrix[0][0] = pixman_double_to_fixed(ix);
            t.matrix[0][1] = pixman_double_to_fixed(-iy);
            t.matrix[1][0] = pixman_double_to_fixed(iy);
            t.matrix[1][1] = pixman_double_to_fixed(ix);
            double ox = x0 - p.x, oy = y0 - p.y;
            t.matrix[0][2] = pixman_double_to_fixed(ix * ox - iy * oy + cx);
            t.matrix[1][2] = pixman_double_to_fixed(iy * ox + ix * oy + cy);
            // The transform stays on the cel image until replaced, and two placements may share a
            // cel, so it is set before each composite.
            pixman_image_set_transform(cel, &t);
            pixman_image_composite32(PIXMAN_OP_OVER, cel, nullptr, target, 0, 0, 0, 0, x0, y0, size, size);
        }
    }
    state.counters["frames/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    // Drops only pixman's handles; the pixels belong to the vectors, which are still alive here.
    for (pixman_image_t* image : {target, background, sheet, glyphs})
        pixman_image_unref(image);
    for (pixman_image_t* cel : cels)
        pixman_image_unref(cel);
}

} // namespace

// Both benchmarks take the same arguments, so their rows pair up: the whole frame first, then
// background, sprites, text and turned sprites alone.
BENCHMARK(OursFrame)->Arg(15)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond);
BENCHMARK(PixmanFrameTightCels)->Arg(15)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond);
