// Text and shader-blend drawing on the software renderer: 5,000 glyphs of an image font
// and of a system font per frame (beside pixman drawing the very quads the font sent, apart and
// paired in one loop), and the overlay mode over 512x512 beside a plain source-over of the same area.
#include "graphics/D3DInterface.h"
#include "graphics/Graphics.h"
#include "graphics/Image.h"
#include "graphics/ImageFont.h"
#include "graphics/ImageHost.h"
#include "graphics/ShaderProgram.h"
#include "graphics/SysFont.h"
#include "platform/gpu/MemoryWindow.h"
#include "platform/gpu/soft/SoftAdapter.h"

#include <benchmark/benchmark.h>
#include <pixman.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <unistd.h>

namespace {

class BenchApp : public RendererApp, public ImageHost {
public:
    int GetAppWidth() const override { return 800; }
    int GetAppHeight() const override { return 600; }
    bool IsMinimizedNow() const override { return false; }
    void SetVSyncBroken(bool) override {}
    void SetMouseRects(const Rect&, const Rect&) override {}
    D3DInterface* GetImageRenderer() override { return renderer; }
    D3DInterface* renderer = nullptr;
};

// MakeAdapter is a plain function and ignores its pointer argument, so the configuration reaches
// it through this global, which Renderer fills before installing the factory.
gpu::soft::AdapterConfig gConfig;
gpu::Adapter* MakeAdapter(void*) { return new gpu::soft::SoftAdapter(gConfig); }

// Brings the software renderer up for one benchmark row and takes it down again. Declare it before
// any image or font of the row, so that those are destroyed while the device and image host still
// exist.
struct Renderer {
    BenchApp app;
    gpu::MemoryWindow window{800, 600};
    std::unique_ptr<D3DInterface> d3d;
    Renderer() {
        gConfig = gpu::soft::AdapterConfig::ForDesktop(1920, 1080);
        gpu::SetAdapterFactory(MakeAdapter, nullptr);
        d3d = std::make_unique<D3DInterface>(&app);
        // The app and the renderer need each other: D3DInterface takes the app's address, so the
        // app can learn the renderer's only afterwards. The host and the hooks are then in place
        // before Init runs.
        app.renderer = d3d.get();
        SetImageHost(&app);
        InstallImageRendererHooks();
        InstallShaderRendererHooks();
        InstallSysFontRendererHooks();
        d3d->Init(&window, true, false);
    }
    ~Renderer() {
        // The renderer goes first, while the app and window it was given are still alive; the
        // global host and factory are cleared after it.
        d3d.reset();
        SetImageHost(nullptr);
        gpu::SetAdapterFactory(nullptr, nullptr);
    }
};

std::string Root() { return TOLVANE_SOURCE_DIR; }

const std::wstring kLine = L"The quick brown fox jumps over the lazy dog 0123456789!?";

// Draws the same line again and again, 14 pixels apart, starting over at the top after 40 rows, so
// the lowest baseline is 14 + 39 * 14 = 560 and stays within the 600 pixel canvas. The closing
// flush sends glyphs still held in a batch, so the caller sees the complete text in the canvas or
// the recorder.
void DrawText(Graphics& g, Font& font, int lines) {
    for (int i = 0; i < lines; ++i)
        font.DrawString(&g, 4, 14 + (i % 40) * 14, kLine, gColorWhite, FRect(0, 0, 800, 600));
    g.FlushBatch();
}

// Rounds 5000 glyphs up to whole lines. The text has 56 characters, so (5000 + 55) / 56 = 90
// lines, or 5,040 characters a frame.
int LineCount() {
    int perLine = static_cast<int>(kLine.size());
    return (5000 + perLine - 1) / perLine;
}

// Times a whole frame of text per iteration, including the making of Graphics and the fetching of
// the canvas bits. Items are characters, spaces included.
void DrawLines(benchmark::State& state, Font& font, Image& canvas) {
    for (auto _ : state) {
        Graphics g(&canvas);
        DrawText(g, font, LineCount());
        benchmark::DoNotOptimize(canvas.GetBits());
    }
    state.SetItemsProcessed(state.iterations() * LineCount() * static_cast<int>(kLine.size()));
}

// The quads a font sends to its destination, in the order it sends them.
struct GlyphQuad {
    Image* image;
    int x, y, sx, sy, w, h;
    uint32_t color;
};

// A drawing target that paints nothing and writes down what it is asked to draw. It reports the
// canvas size of 800 x 600, and the three overrides bring the single, clipped and batched paths to
// one list in drawing order.
class QuadRecorder : public ImageInterface {
public:
    QuadRecorder() {
        mWidth = 800;
        mHeight = 600;
    }
    void BltClipped(Image* src, float x, float y, const FRect& s, const FRect& clip, const Color& color,
                    const DrawState*) override {
        // Clips the target rectangle and moves the source by the same amount. A 7 wide glyph at x
        // = -3 with source x 14 and a clip starting at 0 becomes target x 0, source x 17 and width
        // 4. Quads with no visible area are dropped.
        FRect visible = IntersectFRects(FRect(x, y, s.mWidth, s.mHeight), clip);
        if (visible.mWidth > 0 && visible.mHeight > 0)
            Add(src, visible.mX, visible.mY, FRect(s.mX + visible.mX - x, s.mY + visible.mY - y, visible.mWidth,
                                                   visible.mHeight), color);
    }
    void Blt(Image* src, float x, float y, const FRect& s, const Color& color, const DrawState*) override {
        Add(src, x, y, s, color);
    }
    void BltBatch(Image* src, const std::vector<BatchedBlt>& blits, const DrawState*) override {
        // Only blits marked mSimple have the plain position and source rectangle that a quad can
        // hold.
        for (const BatchedBlt& b : blits)
            if (b.mSimple)
                Add(src, b.mX, b.mY, b.mSrcRect, b.mColor);
    }
    std::vector<GlyphQuad> quads;

private:
    // Positions and sizes are cut to whole pixels, since the quads are replayed as integer
    // composites.
    void Add(Image* src, float x, float y, const FRect& s, const Color& color) {
        quads.push_back({src, int(x), int(y), int(s.mX), int(s.mY), int(s.mWidth), int(s.mHeight), color.ToInt()});
    }
};

// Pixman drawing the quads the font drew, from the same glyph images: OVER of the texels when
// untinted, else the tint as a solid source through the coverage as a component-alpha mask
// (texel x tint, then OVER, for white coverage art).
class PixmanQuads {
public:
    // Draws the text once into the recorder, then wraps each glyph image and each tint once, so
    // Draw does no setup. Pixman keeps the pointers it is given and copies no pixels: the font and
    // its glyph images must outlive this object, and mTarget must not be resized.
    explicit PixmanQuads(Font& font)
    {
        {
            Graphics g(&mRecorder);
            DrawText(g, font, LineCount());
        }
        mDst = pixman_image_create_bits(PIXMAN_a8r8g8b8, 800, 600, mTarget.data(), 800 * 4);
        for (const GlyphQuad& q : mRecorder.quads) {
            if (!mImages.count(q.image))
                mImages[q.image] = pixman_image_create_bits(PIXMAN_a8r8g8b8, q.image->mWidth, q.image->mHeight,
                                                            q.image->GetBits(), q.image->mWidth * 4);
            if (q.color != 0xFFFFFFFFu && !mSolids.count(q.color)) {
                uint32_t c = q.color;
                // Widens 8-bit channels to pixman's 16 bits. The factor 257 maps the ends exactly,
                // 0 to 0 and 0xFF to 0xFFFF, and 0x80 becomes 0x8080.
                pixman_color_t pc{uint16_t(((c >> 16) & 0xFF) * 257), uint16_t(((c >> 8) & 0xFF) * 257),
                                  uint16_t((c & 0xFF) * 257), uint16_t((c >> 24) * 257)};
                mSolids[c] = pixman_image_create_solid_fill(&pc);
                pixman_image_set_component_alpha(mImages[q.image], 1);
            }
        }
    }
    ~PixmanQuads()
    {
        // Releases the pixman handles before the members go, so no handle outlasts mTarget, which
        // mDst draws into.
        for (auto& [image, p] : mImages)
            pixman_image_unref(p);
        for (auto& [color, p] : mSolids)
            pixman_image_unref(p);
        pixman_image_unref(mDst);
    }
    // Replays the quads in recorded order over whatever the last call left in the target, which is
    // not cleared between calls.
    void Draw()
    {
        for (const GlyphQuad& q : mRecorder.quads) {
            if (q.color == 0xFFFFFFFFu)
                pixman_image_composite32(PIXMAN_OP_OVER, mImages[q.image], nullptr, mDst, q.sx, q.sy, 0, 0, q.x, q.y,
                                         q.w, q.h);
            else
                pixman_image_composite32(PIXMAN_OP_OVER, mSolids[q.color], mImages[q.image], mDst, 0, 0, q.sx, q.sy,
                                         q.x, q.y, q.w, q.h);
        }
        benchmark::DoNotOptimize(mTarget.data());
    }
    std::size_t Quads() const { return mRecorder.quads.size(); }

private:
    QuadRecorder mRecorder;
    std::vector<uint32_t> mTarget = std::vector<uint32_t>(800 * 600, 0xFF336699u);
    pixman_image_t* mDst = nullptr;
    std::map<Image*, pixman_image_t*> mImages;
    std::map<uint32_t, pixman_image_t*> mSolids;
};

void PixmanLines(benchmark::State& state, Font& font)
{
    PixmanQuads pixman(font);
    for (auto _ : state)
        pixman.Draw();
    // Items here are recorded quads, while DrawLines counts characters. The two differ when a font
    // sends no quad for a character or more than one.
    state.SetItemsProcessed(state.iterations() * int64_t(pixman.Quads()));
}

// Ours and pixman one after the other in every iteration, each timed on its own: a machine
// whose load changes slows both alike, so their ratio holds where the rows apart drift.
void PairedLines(benchmark::State& state, Font& font, Image& canvas)
{
    PixmanQuads pixman(font);
    using Clock = std::chrono::steady_clock;
    Clock::duration ours{}, theirs{};
    for (auto _ : state) {
        auto t0 = Clock::now();
        {
            // The block ends the life of Graphics before t1 is read, so its destructor counts as
            // ours and not as pixman's.
            Graphics g(&canvas);
            DrawText(g, font, LineCount());
            benchmark::DoNotOptimize(canvas.GetBits());
        }
        auto t1 = Clock::now();
        pixman.Draw();
        auto t2 = Clock::now();
        ours += t1 - t0;
        theirs += t2 - t1;
    }
    // At least 1, so the averages never divide by zero. A ratio of 2 means ours took twice as long
    // as pixman.
    const double n = double(std::max<int64_t>(state.iterations(), 1));
    state.counters["ours_us"] = std::chrono::duration<double, std::micro>(ours).count() / n;
    state.counters["pixman_us"] = std::chrono::duration<double, std::micro>(theirs).count() / n;
    state.counters["ratio"] = theirs.count() > 0 ? double(ours.count()) / double(theirs.count()) : 0.0;
}

// A font made on the fly: one white box per character.
struct BoxFont {
    // The process id keeps benchmark processes running at the same time out of each other's
    // folder.
    std::string dir = "/tmp/tolvane_bench_font." + std::to_string(getpid());
    Image glyphs;
    std::unique_ptr<ImageFont> font;
    BoxFont() {
        std::string mkdir = "mkdir -p " + dir;
        if (std::system(mkdir.c_str()) != 0)
            return;
        std::string desc = "CreateLayer Main; LayerSetImage Main 'g.png'; LayerSetAscent Main 10;\n"
                           "CreateHorzSpanRectList R (0 0 0 12) (";
        std::string chars = "(";
        // These 40 characters cover those in kLine. The count ties the description together: 40
        // spans of width 7 fill the 280 pixel sheet, and the 40 widths of 8 below leave a pixel
        // between boxes. A new character needs all three changed.
        for (wchar_t c : std::wstring(L"Thequickbrownfxjmpsvtlazydg0123456789!? ")) {
            desc += "7 ";
            chars += c == L' ' ? std::string("' '") : std::string("'") + static_cast<char>(c) + "'";
            chars += " ";
        }
        desc += ");\nDefine C " + chars + ");\nLayerSetImageMap Main C R; LayerSetCharWidths Main C (";
        for (std::size_t i = 0; i < 40; ++i)
            desc += "8 ";
        desc += ");\n";
        // The temporary stream is closed at the end of this statement, so the file is complete on
        // disk before ImageFont reads it.
        std::ofstream(dir + "/font.txt") << desc;
        glyphs.SetBits(std::vector<uint32_t>(280 * 12, 0xFFFFFFFFu).data(), 280, 12, true);
        // The loader ignores the requested file name and returns the sheet in memory, so no g.png
        // has to exist. It captures this object, so the destructor removes it.
        FontData::SetImageLoader([this](const std::string&, const std::string&, bool) {
            return FontData::LayerImage{&glyphs, 280, 12};
        });
        font = std::make_unique<ImageFont>(dir + "/font.txt", true, 1.0);
    }
    ~BoxFont() {
        // The font is released before the loader and the glyph sheet it was built from.
        font.reset();
        FontData::SetImageLoader(nullptr);
        std::string rm = "rm -rf " + dir;
        std::system(rm.c_str());
    }
};

// A row over the box font or a system font: run(font, canvas) once both are made.
template <typename Run>
void BoxFontRow(benchmark::State& state, Run run) {
    Renderer r;
    BoxFont box;
    if (!box.font) {
        state.SkipWithError("no temp folder");
        return;
    }
    Image canvas(true);
    canvas.Create(800, 600);
    run(*box.font, canvas);
}

// Builds renderer, font and canvas in that order, so they are destroyed in reverse, with the
// renderer last.
template <typename Run>
void SysFontRow(Run run) {
    Renderer r;
    SysFont font("Arial Unicode MS", 10, false, false, false);
    Image canvas(true);
    canvas.Create(800, 600);
    run(font, canvas);
}

void BM_ImageFont5000Glyphs(benchmark::State& state) {
    BoxFontRow(state, [&](Font& font, Image& canvas) { DrawLines(state, font, canvas); });
}
void BM_ImageFont5000Glyphs_Pixman(benchmark::State& state) {
    BoxFontRow(state, [&](Font& font, Image&) { PixmanLines(state, font); });
}
void BM_ImageFont5000Glyphs_Paired(benchmark::State& state) {
    BoxFontRow(state, [&](Font& font, Image& canvas) { PairedLines(state, font, canvas); });
}
void BM_SysFont5000Glyphs(benchmark::State& state) {
    SysFontRow([&](Font& font, Image& canvas) { DrawLines(state, font, canvas); });
}
void BM_SysFont5000Glyphs_Pixman(benchmark::State& state) {
    SysFontRow([&](Font& font, Image&) { PixmanLines(state, font); });
}
void BM_SysFont5000Glyphs_Paired(benchmark::State& state) {
    SysFontRow([&](Font& font, Image& canvas) { PairedLines(state, font, canvas); });
}

// Draws one 512 x 512 image on a canvas of the same size. Both modes do the same setup, shader
// loading included, so the rows differ only in the draw call and the draw mode.
void BlendArea(benchmark::State& state, int mode) {
    Renderer r;
    std::ifstream in(Root() + "/data/properties/overlay.hlsl");
    std::stringstream s;
    s << in.rdbuf();
    gShaderSourceCache()["overlay.hlsl"] = s.str();
    // Static because the lookup below is a lambda without captures, which can still reach a static
    // variable.
    static ShaderProgram* program = nullptr;
    program = LoadShader("overlay", r.d3d.get());
    if (!program) {
        state.SkipWithError("no overlay program");
        return;
    }
    SetBlendShaderLookup([](int, ShaderProgram** p) {
        *p = program;
        return true;
    });
    std::vector<uint32_t> pixels(512 * 512);
    // Alpha is fixed at 0x80 and the mask keeps each colour channel at or below 0x7F, so no
    // channel exceeds alpha. The multiplier scatters the colours: i = 0 gives 0x80000000 and i = 1
    // gives 0x80377931.
    for (std::size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = 0x80000000u | static_cast<uint32_t>(i * 2654435761u & 0x7F7F7Fu);
    Image image;
    image.SetBits(pixels.data(), 512, 512, true);
    Image canvas(true);
    canvas.Create(512, 512);
    for (auto _ : state) {
        Graphics g(&canvas);
        g.SetDrawMode(mode);
        if (mode == DRAWMODE_OVERLAY)
            g.DrawImageShaderBlend(&image, 0, 0, FRect(0, 0, 512, 512));
        else
            g.DrawImage(&image, 0, 0);
        benchmark::DoNotOptimize(canvas.GetBits());
    }
    // The lookup goes first, so nothing can be handed the program once it is deleted. Both happen
    // while the renderer it was loaded with is still alive.
    SetBlendShaderLookup(nullptr);
    delete program;
    program = nullptr;
}

void BM_Overlay512(benchmark::State& state) { BlendArea(state, DRAWMODE_OVERLAY); }
void BM_SourceOver512(benchmark::State& state) { BlendArea(state, DRAWMODE_NORMAL); }

} // namespace

BENCHMARK(BM_ImageFont5000Glyphs)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImageFont5000Glyphs_Pixman)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImageFont5000Glyphs_Paired)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SysFont5000Glyphs)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SysFont5000Glyphs_Pixman)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SysFont5000Glyphs_Paired)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Overlay512)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SourceOver512)->Unit(benchmark::kMillisecond);
