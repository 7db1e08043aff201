// Text and shader-blend drawing on the software renderer: 5,000 glyphs of an image font
// and of a system font per frame, and the overlay mode over 512x512 beside a plain
// source-over of the same area.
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

#include <cstdio>
#include <fstream>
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

gpu::soft::AdapterConfig gConfig;
gpu::Adapter* MakeAdapter(void*) { return new gpu::soft::SoftAdapter(gConfig); }

struct Renderer {
    BenchApp app;
    gpu::MemoryWindow window{800, 600};
    std::unique_ptr<D3DInterface> d3d;
    Renderer() {
        gConfig = gpu::soft::AdapterConfig::ForDesktop(1920, 1080);
        gpu::SetAdapterFactory(MakeAdapter, nullptr);
        d3d = std::make_unique<D3DInterface>(&app);
        app.renderer = d3d.get();
        SetImageHost(&app);
        InstallImageRendererHooks();
        InstallShaderRendererHooks();
        InstallSysFontRendererHooks();
        d3d->Init(&window, true, false);
    }
    ~Renderer() {
        d3d.reset();
        SetImageHost(nullptr);
        gpu::SetAdapterFactory(nullptr, nullptr);
    }
};

std::string Root() {
    std::string here = __FILE__;
    return here.substr(0, here.rfind("/bench/"));
}

const std::wstring kLine = L"The quick brown fox jumps over the lazy dog 0123456789!?";

void DrawLines(benchmark::State& state, Font& font, Image& canvas) {
    int perLine = static_cast<int>(kLine.size());
    int lines = (5000 + perLine - 1) / perLine;
    for (auto _ : state) {
        Graphics g(&canvas);
        for (int i = 0; i < lines; ++i)
            font.DrawString(&g, 4, 14 + (i % 40) * 14, kLine, gColorWhite, FRect(0, 0, 800, 600));
        g.FlushBatch();
        benchmark::DoNotOptimize(canvas.GetBits());
    }
    state.SetItemsProcessed(state.iterations() * lines * perLine);
}

void BM_ImageFont5000Glyphs(benchmark::State& state) {
    Renderer r;
    // A font made on the fly: one white box per character.
    std::string dir = "/tmp/tolvane_bench_font." + std::to_string(getpid());
    std::string mkdir = "mkdir -p " + dir;
    if (std::system(mkdir.c_str()) != 0) {
        state.SkipWithError("no temp folder");
        return;
    }
    std::string desc = "CreateLayer Main; LayerSetImage Main 'g.png'; LayerSetAscent Main 10;\n"
                       "CreateHorzSpanRectList R (0 0 0 12) (";
    std::string chars = "(";
    for (wchar_t c : std::wstring(L"Thequickbrownfxjmpsvtlazydg0123456789!? ")) {
        desc += "7 ";
        chars += c == L' ' ? std::string("' '") : std::string("'") + static_cast<char>(c) + "'";
        chars += " ";
    }
    desc += ");\nDefine C " + chars + ");\nLayerSetImageMap Main C R; LayerSetCharWidths Main C (";
    for (std::size_t i = 0; i < 40; ++i)
        desc += "8 ";
    desc += ");\n";
    std::ofstream(dir + "/font.txt") << desc;
    Image glyphs;
    glyphs.SetBits(std::vector<uint32_t>(280 * 12, 0xFFFFFFFFu).data(), 280, 12, true);
    FontData::SetImageLoader([&](const std::string&, const std::string&, bool) {
        return FontData::LayerImage{&glyphs, 280, 12};
    });
    ImageFont font(dir + "/font.txt", true, 1.0);
    Image canvas(true);
    canvas.Create(800, 600);
    DrawLines(state, font, canvas);
    FontData::SetImageLoader(nullptr);
    std::string rm = "rm -rf " + dir;
    std::system(rm.c_str());
}

void BM_SysFont5000Glyphs(benchmark::State& state) {
    Renderer r;
    SysFont font("Arial Unicode MS", 10, false, false, false);
    Image canvas(true);
    canvas.Create(800, 600);
    DrawLines(state, font, canvas);
}

void BlendArea(benchmark::State& state, int mode) {
    Renderer r;
    std::ifstream in(Root() + "/data/properties/overlay.hlsl");
    std::stringstream s;
    s << in.rdbuf();
    gShaderSourceCache()["overlay.hlsl"] = s.str();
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
    SetBlendShaderLookup(nullptr);
    delete program;
    program = nullptr;
}

void BM_Overlay512(benchmark::State& state) { BlendArea(state, DRAWMODE_OVERLAY); }
void BM_SourceOver512(benchmark::State& state) { BlendArea(state, DRAWMODE_NORMAL); }

} // namespace

BENCHMARK(BM_ImageFont5000Glyphs)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SysFont5000Glyphs)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Overlay512)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SourceOver512)->Unit(benchmark::kMillisecond);
