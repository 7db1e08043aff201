// The overlay and soft-light programs run by our shader compiler's code over a 512x512
// area, beside a plain premultiplied source-over of the same pixels in C++.
#include "platform/shader/ShaderCompiler.h"

#include <benchmark/benchmark.h>

#include <fstream>
#include <sstream>
#include <vector>

namespace {

// Compares per-pixel shading cost between compiled pixel programs and a hand-written blend.
// Textures supplies the samples and Span the per-pixel inputs and output, both for a single row
// that is shaded kSize times to make up the area. Both routes report the pixels processed, so
// their rates compare directly. Compiling and filling the inputs happen before the timed loop.
constexpr int kSize = 512;

class Textures : public gpu::PixelContext {
public:
    std::vector<gpu::Vec4> image, background;
    gpu::Vec4 consts[32] = {};
    Textures() {
        for (int i = 0; i < kSize; ++i) {
            float t = i / float(kSize);
            // Image colours stay at or below their alpha of 0.8, as premultiplied values must.
            image.push_back({t * 0.8f, 0.3f, (1 - t) * 0.6f, 0.8f});
            background.push_back({0.5f * t, t, 0.2f, 1});
        }
    }
    // Register 0 is the image and any other the background. Here u is a texel index, not a 0 to 1
    // fraction: it must not be negative, and 512 wraps to 0. The second coordinate is ignored.
    gpu::Vec4 Sample(int reg, float u, float) const override {
        const auto& row = reg == 0 ? image : background;
        return row[static_cast<std::size_t>(u) % row.size()];
    }
    const gpu::Vec4* Constants() const override { return consts; }
    int ConstantCount() const override { return 32; }
};

// A file that cannot be opened yields empty text, which goes on to the compiler.
std::string Source(const char* name) {
    std::ifstream in(std::string(TOLVANE_SOURCE_DIR) + "/data/properties/" + name);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

struct Span {
    std::vector<gpu::Vec4> color = std::vector<gpu::Vec4>(kSize, gpu::Vec4{1, 1, 1, 1});
    std::vector<gpu::Vec4> uv;
    std::vector<gpu::Vec4> out = std::vector<gpu::Vec4>(kSize);
    Span() {
        for (int i = 0; i < kSize; ++i)
            uv.push_back({float(i), 0, 0, 0});
    }
};

void RunProgram(benchmark::State& state, const char* file) {
    shader::CompileOutput program = shader::CompileShader(Source(file), "PS", "ps_2_0");
    if (!program.Succeeded()) {
        state.SkipWithError(program.messages.c_str());
        return;
    }
    Textures textures;
    Span span;
    gpu::PixelSpan s;
    s.count = kSize;
    // These pointers borrow the vectors in span, which must outlive s and keep their size.
    s.color = span.color.data();
    s.texcoord[0] = span.uv.data();
    s.texcoord[1] = span.uv.data();
    for (auto _ : state) {
        for (int row = 0; row < kSize; ++row)
            program.code->RunPixels(s, textures, span.out.data());
        benchmark::DoNotOptimize(span.out.data());
    }
    state.SetItemsProcessed(state.iterations() * kSize * kSize);
}

void BM_OverlayProgram512(benchmark::State& state) { RunProgram(state, "overlay.hlsl"); }
void BM_SoftLightProgram512(benchmark::State& state) { RunProgram(state, "softlight.hlsl"); }

// The same samples, combined by a fixed source-over in place of a program.
void BM_PlainSourceOver512(benchmark::State& state) {
    Textures textures;
    Span span;
    for (auto _ : state) {
        for (int row = 0; row < kSize; ++row)
            for (int i = 0; i < kSize; ++i) {
                gpu::Vec4 s = textures.Sample(0, span.uv[i].x, 0), b = textures.Sample(1, span.uv[i].x, 0);
                // At i = 256 the image is (0.4, 0.3, 0.3, 0.8) and the background (0.25, 0.5, 0.2,
                // 1), so k is 0.2 and the result (0.45, 0.4, 0.34, 1).
                float k = 1 - s.w;
                span.out[i] = {s.x + b.x * k, s.y + b.y * k, s.z + b.z * k, s.w + b.w * k};
            }
        benchmark::DoNotOptimize(span.out.data());
    }
    state.SetItemsProcessed(state.iterations() * kSize * kSize);
}

} // namespace

BENCHMARK(BM_OverlayProgram512)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SoftLightProgram512)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainSourceOver512)->Unit(benchmark::kMillisecond);
