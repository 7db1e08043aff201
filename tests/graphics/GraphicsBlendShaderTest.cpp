// The overlay and soft-light draw modes through Graphics, with the two programs the
// renderer loads, against the blend formulas on the 8-bit pixels the device holds.
#include "RendererFixture.h"
#include "graphics/Graphics.h"
#include "graphics/ShaderProgram.h"

#include <cmath>
#include <fstream>
#include <sstream>

namespace {

// Kept at file level because Lookup is a plain function and has no object to find them through.
// They are null outside a running test.
ShaderProgram* gOverlay = nullptr;
ShaderProgram* gSoftLight = nullptr;

// For other modes it returns false and leaves *program untouched.
bool Lookup(int mode, ShaderProgram** program) {
    if (mode == DRAWMODE_OVERLAY)
        *program = gOverlay;
    else if (mode == DRAWMODE_SOFTLIGHT)
        *program = gSoftLight;
    else
        return false;
    return true;
}

// Reads from the source tree, so the test uses the shader text as it stands there. A file that
// cannot be opened gives an empty string.
std::string ReadData(const std::string& name) {
    std::ifstream in(std::string(TOLVANE_SOURCE_DIR) + "/data/properties/" + name);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The backdrop cb picks the branch. Both give cs at cb = 0.5, so there is no jump there.
float Overlay(float cb, float cs) { return cb <= 0.5f ? 2 * cs * cb : 1 - 2 * (1 - cs) * (1 - cb); }
// The source cs picks the branch: at 0.5 the backdrop comes back unchanged, less darkens it and
// more lightens it. The two forms of d meet at cb = 0.25, where both give 0.5.
float SoftLight(float cb, float cs) {
    if (cs <= 0.5f)
        return cb - (1 - 2 * cs) * cb * (1 - cb);
    float d = cb <= 0.25f ? ((16 * cb - 12) * cb + 4) * cb : std::sqrt(cb);
    return cb + (2 * cs - 1) * (d - cb);
}

int Channel(uint32_t p, int shift) { return static_cast<int>(p >> shift & 0xFF); }

// Straight-alpha art: every channel walks its own ramp, alpha cycles through a few levels.
std::vector<uint32_t> Art(int w, int h, uint32_t salt) {
    static const uint32_t alphas[] = {0xFF, 0xC0, 0x80, 0x40, 0x00, 0xFF, 0xE0};
    std::vector<uint32_t> p;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // The salt shifts colors and alpha, so source and backdrop differ. Alpha changes every
            // few pixels and includes 0 and 255, the two ends where the blend formula is most
            // easily wrong.
            uint32_t i = static_cast<uint32_t>(y * w + x) * 37u + salt * 101u;
            uint32_t a = alphas[(i / 5 + salt) % 7];
            p.push_back(a << 24 | (i * 7 & 0xFF) << 16 | ((i * 13 + 50) & 0xFF) << 8 | (255 - (i * 3 & 0xFF)));
        }
    return p;
}

class GraphicsBlendShaders : public RendererTest {
protected:
    void TearDown() override {
        // The lookup goes first, so that nothing can reach a program about to be deleted. The
        // programs go before the renderer they were loaded with. After an early failure they may
        // be null, which delete accepts.
        SetBlendShaderLookup(nullptr);
        delete gOverlay;
        delete gSoftLight;
        gOverlay = gSoftLight = nullptr;
        RendererTest::TearDown();
    }
};

TEST_F(GraphicsBlendShaders, MatchTheReference) {
    StartRenderer();
    InstallShaderRendererHooks();
    ASSERT_TRUE(gShadersUsable);
    // The sources must be in the cache before LoadShader is called; the key is the shader's name
    // with .hlsl added.
    gShaderSourceCache()["overlay.hlsl"] = ReadData("overlay.hlsl");
    gShaderSourceCache()["softlight.hlsl"] = ReadData("softlight.hlsl");
    gOverlay = LoadShader("overlay", mRenderer.get());
    gSoftLight = LoadShader("softlight", mRenderer.get());
    ASSERT_NE(gOverlay, nullptr);
    ASSERT_NE(gSoftLight, nullptr);
    SetBlendShaderLookup(Lookup);

    const int w = 24, h = 16;
    for (int mode : {DRAWMODE_OVERLAY, DRAWMODE_SOFTLIGHT}) {
        auto image = MakeImage(w, h, Art(w, h, 1));
        auto canvas = MakeImage(w, h, Art(w, h, 2));
        // Read before drawing, because the draw overwrites the canvas. These are the 8-bit values
        // the device works from, so the reference starts with the same rounding.
        std::vector<uint32_t> src = Pixels(*image), back = Pixels(*canvas);
        {
            Graphics g(canvas.get());
            g.SetDrawMode(mode);
            g.DrawImageShaderBlend(image.get(), 0, 0, FRect(0, 0, w, h));
        }
        std::vector<uint32_t> out = Pixels(*canvas);
        int bad = 0;
        // Stops after five or so bad channels per mode, to keep a broken shader from flooding the
        // output.
        for (std::size_t i = 0; i < out.size() && bad < 5; ++i) {
            float as = Channel(src[i], 24) / 255.0f, ab = Channel(back[i], 24) / 255.0f;
            for (int shift : {16, 8, 0}) {
                float cs = Channel(src[i], shift) / 255.0f, cb = Channel(back[i], shift) / 255.0f;
                // The device holds colors multiplied by alpha, while the blend formulas want plain
                // ones, hence the division. A fully transparent pixel has no color to recover and
                // counts as 0.
                float Cs = as > 0 ? cs / as : 0, Cb = ab > 0 ? cb / ab : 0;
                float blend = mode == DRAWMODE_OVERLAY ? Overlay(Cb, Cs) : SoftLight(Cb, Cs);
                // Source where the backdrop is clear, backdrop where the source is clear, and the
                // blend where both cover. With both alphas 1 only the blend is left; with source
                // alpha 0 the result is cb.
                float want = cs * (1 - ab) + cb * (1 - as) + as * ab * blend;
                int got = Channel(out[i], shift);
                // One step of 255 is allowed for rounding on the device.
                if (std::fabs(got - want * 255) > 1.0f) {
                    ++bad;
                    ADD_FAILURE() << "mode " << mode << " pixel " << i << " channel " << shift << ": " << got
                                  << " want " << want * 255;
                }
            }
            // Joint coverage: two half covered pixels give 0.5 + 0.5 - 0.25 = 0.75.
            float alpha = as + ab - as * ab;
            EXPECT_LE(std::fabs(Channel(out[i], 24) - alpha * 255), 1.0f) << "pixel " << i;
        }
    }
}

} // namespace
