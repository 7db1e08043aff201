// The overlay and soft-light programs the renderer loads, run through our compiler and
// compared with the separable blend formulas on straight colours.
#include "platform/shader/ShaderCompiler.h"

#include "support/FakePixelContext.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <sstream>

namespace {

using testing_support::FakePixelContext;

// A file that cannot be opened yields an empty string instead of an error, which is why the test
// asserts on emptiness before it compiles.
std::string ReadData(const std::string& name) {
    std::ifstream in(std::string(TOLVANE_SOURCE_DIR) + "/data/properties/" + name, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The backdrop cb picks the branch. Both sides meet at cb = 0.5, where 2 * cs * 0.5 and 1 - 2 * (1
// - cs) * 0.5 both give cs.
float Overlay(float cb, float cs) { return cb <= 0.5f ? 2 * cs * cb : 1 - 2 * (1 - cs) * (1 - cb); }

// Here the source cs picks the branch, and at cs = 0.5 both forms return cb unchanged.
float SoftLight(float cb, float cs) {
    if (cs <= 0.5f)
        return cb - (1 - 2 * cs) * cb * (1 - cb);
    // The polynomial joins the square root at cb = 0.25: ((4 - 12) * 0.25 + 4) * 0.25 = 0.5 =
    // sqrt(0.25).
    float d = cb <= 0.25f ? ((16 * cb - 12) * cb + 4) * cb : std::sqrt(cb);
    return cb + (2 * cs - 1) * (d - cb);
}

// Source-over with a separable blend, premultiplied in and out.
gpu::Vec4 Reference(const gpu::Vec4& s, const gpu::Vec4& b, const std::function<float(float, float)>& blend) {
    auto channel = [&](float cs, float cb) {
        // A pixel with zero alpha has no straight colour. The 0 used instead cannot show, because
        // the blend term is multiplied by both alphas.
        float straightS = s.w > 0 ? cs / s.w : 0, straightB = b.w > 0 ? cb / b.w : 0;
        // Source alone, backdrop alone and overlap are summed. With cs = 0.25 at alpha 0.5 over an
        // opaque cb = 0.5, Overlay gives 0 + 0.25 + 0.5 * 0.5 = 0.5. The blend takes the backdrop
        // first, the reverse of this lambda's own order.
        return cs * (1 - b.w) + cb * (1 - s.w) + s.w * b.w * blend(straightB, straightS);
    };
    return {channel(s.x, b.x), channel(s.y, b.y), channel(s.z, b.z), s.w + b.w - s.w * b.w};
}

struct Program {
    const char* file;
    float (*blend)(float, float);
};

class BlendPrograms : public testing::TestWithParam<Program> {};

TEST_P(BlendPrograms, MatchTheReferenceWithin1Of255) {
    std::string src = ReadData(GetParam().file);
    ASSERT_FALSE(src.empty()) << GetParam().file;
    shader::CompileOutput out = shader::CompileShader(src, "PS", "ps_2_0");
    ASSERT_TRUE(out.Succeeded()) << out.messages;
    EXPECT_EQ(out.messages, "");
    EXPECT_NE(src.find(" PS("), std::string::npos);  // how the renderer finds a pixel stage
    EXPECT_EQ(src.find(" VS("), std::string::npos);

    // Every pair of premultiplied pixels from a grid of straight colours and alphas.
    const float alphas[] = {0, 0.2f, 0.5f, 0.8f, 1};
    const float straight[] = {0, 0.1f, 0.25f, 0.4f, 0.5f, 0.6f, 0.75f, 0.9f, 1};
    std::vector<gpu::Vec4> pixels;
    // Five alphas times nine colours make 45 pixels. The channels r, 1 - r and r * r usually
    // differ, so swapped channels would show up.
    for (float a : alphas)
        for (float r : straight)
            pixels.push_back({r * a, (1 - r) * a, (r * r) * a, a});
    FakePixelContext ctx;
    std::vector<gpu::Vec4> colors, uv0, uv1;
    // The draw colour multiplies the image: white, and half-transparent grey.
    const gpu::Vec4 tints[] = {{1, 1, 1, 1}, {0.25f, 0.25f, 0.25f, 0.5f}};
    ctx.textures[0] = pixels;
    ctx.textures[1] = pixels;
    // Two tints over 45 * 45 pairs give 4050 samples, all shaded in one span.
    for (const gpu::Vec4& tint : tints)
        for (std::size_t i = 0; i < pixels.size(); ++i)
            for (std::size_t j = 0; j < pixels.size(); ++j) {
                colors.push_back(tint);
                // The coordinate carries a pixel index, not a position from 0 to 1, and the check
                // below casts it back to find the same pixel.
                uv0.push_back({static_cast<float>(i), 0, 0, 0});
                uv1.push_back({static_cast<float>(j), 0, 0, 0});
            }
    // The span borrows the vectors' storage, so they must be fully grown before data() is taken; a
    // later push_back could move them.
    gpu::PixelSpan span;
    span.count = static_cast<int>(colors.size());
    span.color = colors.data();
    span.texcoord[0] = uv0.data();
    span.texcoord[1] = uv1.data();
    std::vector<gpu::Vec4> result(colors.size());
    out.code->RunPixels(span, ctx, result.data());

    int failures = 0;
    for (std::size_t k = 0; k < result.size() && failures < 10; ++k) {
        const gpu::Vec4& t = colors[k];
        const gpu::Vec4& p = pixels[static_cast<std::size_t>(uv0[k].x)];
        // The tint is premultiplied as well (0.25 at alpha 0.5 is a straight 0.5), so the product
        // is a valid premultiplied source.
        gpu::Vec4 s{p.x * t.x, p.y * t.y, p.z * t.z, p.w * t.w};
        const gpu::Vec4& b = pixels[static_cast<std::size_t>(uv1[k].x)];
        gpu::Vec4 e = Reference(s, b, GetParam().blend);
        const gpu::Vec4& r = result[k];
        float worst = std::max({std::fabs(r.x - e.x), std::fabs(r.y - e.y), std::fabs(r.z - e.z), std::fabs(r.w - e.w)});
        // Negated so that a NaN in worst counts as a failure, which a plain greater-than test
        // would let pass.
        if (!(worst <= 1.0f / 255)) {
            ++failures;
            ADD_FAILURE() << GetParam().file << " s=(" << s.x << "," << s.y << "," << s.z << "," << s.w << ") b=("
                          << b.x << "," << b.y << "," << b.z << "," << b.w << ") got (" << r.x << "," << r.y << ","
                          << r.z << "," << r.w << ") want (" << e.x << "," << e.y << "," << e.z << "," << e.w << ")";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Data, BlendPrograms,
                         testing::Values(Program{"overlay.hlsl", Overlay}, Program{"softlight.hlsl", SoftLight}),
                         [](const testing::TestParamInfo<Program>& info) {
                             // GoogleTest allows no dot in a parameter name, so "overlay.hlsl"
                             // becomes "overlay".
                             return std::string(info.param.file).substr(0, std::string(info.param.file).find('.'));
                         });

} // namespace
