// The software device's shortcuts for common spans give the same bytes as its general
// per-pixel path, at every SIMD level.
#include "SimdLevelsHere.h"
#include "platform/gpu/soft/SpanKernels.h"
#include "support/gpu/DeviceKit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>

using testkit::DeviceKit;
using testkit::Vertex;

namespace {

struct TurnedQuad {
    // Centre in target pixels, clockwise angle in degrees as seen with y pointing down, and target
    // pixels per texel.
    float cx, cy, angle, scale;
    float u0, v0, u1, v1; // the part of the texture drawn
    uint32_t color;
    // Used for both u and v.
    uint32_t address;
    bool opaque; // X8R8G8B8 texture
    bool point;
};

// Random premultiplied texels: each colour channel is scaled by the texel's alpha, as the ONE,
// INVSRCALPHA blend in Draw expects. The fixed seed gives the reference and every compared drawing
// the same texture.
std::vector<uint32_t> Texels(int w, int h)
{
    std::mt19937 rng(77);
    std::vector<uint32_t> p(size_t(w) * size_t(h));
    for (auto& v : p) {
        uint32_t a = rng() & 0xFF;
        // About one texel in five is forced to alpha 0 or 255, values that plain random alpha
        // would rarely produce.
        if (rng() % 5 == 0)
            a = rng() % 2 ? 0 : 255;
        v = a << 24 | gpu::soft::Mul255(rng() & 0xFF, a) << 16 | gpu::soft::Mul255(rng() & 0xFF, a) << 8 |
            gpu::soft::Mul255(rng() & 0xFF, a);
    }
    return p;
}

// The X8R8G8B8 texture still receives the random alpha bytes in its unused channel, so a span
// routine that read them would differ from the general path.
gpu::Texture* MakeTexture(DeviceKit& kit, int w, int h, const std::vector<uint32_t>& texels, bool opaque)
{
    if (!opaque)
        return kit.MakeTexture(w, h, texels);
    gpu::Texture* t = nullptr;
    EXPECT_FALSE(gpu::Failed(kit.device->CreateTexture(w, h, 1, 0, gpu::Format::X8R8G8B8, gpu::Pool::Managed, &t)));
    gpu::LockedRect lr;
    t->LockRect(0, &lr, nullptr, 0);
    // Copied row by row because the pitch of a locked texture may be larger than the row's bytes.
    for (int y = 0; y < h; ++y)
        std::memcpy(static_cast<uint8_t*>(lr.bits) + y * lr.pitch, texels.data() + size_t(y) * size_t(w), size_t(w) * 4);
    t->UnlockRect(0);
    return t;
}

// Renders one case on a fresh device, so no state carries over between drawings. The fast path
// switch and SIMD level are not parameters: they are global, and the caller sets them first.
std::vector<uint32_t> Draw(const TurnedQuad& q, int w, int h, const std::vector<uint32_t>& texels)
{
    DeviceKit kit(64, 48);
    kit.Fill(kit.backBuffer, 0xFF305070u);
    kit.BlendMode(gpu::BLEND_ONE, gpu::BLEND_INVSRCALPHA);
    gpu::Texture* t = MakeTexture(kit, w, h, texels, q.opaque);
    kit.device->SetTexture(0, t);
    kit.device->SetSamplerState(0, gpu::SamplerState::AddressU, q.address);
    kit.device->SetSamplerState(0, gpu::SamplerState::AddressV, q.address);
    // Both filters are set because a quad's scale decides whether its texture is magnified or
    // minified.
    if (q.point) {
        kit.device->SetSamplerState(0, gpu::SamplerState::MagFilter, gpu::TEXF_POINT);
        kit.device->SetSamplerState(0, gpu::SamplerState::MinFilter, gpu::TEXF_POINT);
    }
    // The scale is folded into the sine and cosine. For the case at (30, 22) turned by 90 degrees
    // at scale 2, c is 0 and s is 2, so the top-left corner, (-10, -7) from the texture's centre,
    // lands at (44, 2).
    double a = q.angle * 3.14159265358979 / 180, c = std::cos(a) * q.scale, s = std::sin(a) * q.scale;
    auto corner = [&](float px, float py, float u, float v) {
        float x = px - w / 2.0f, y = py - h / 2.0f;
        return Vertex{float(q.cx + c * x - s * y), float(q.cy + s * x + c * y), 0, q.color, u, v};
    };
    Vertex tl = corner(0, 0, q.u0, q.v0), bl = corner(0, float(h), q.u0, q.v1), tr = corner(float(w), 0, q.u1, q.v0),
           br = corner(float(w), float(h), q.u1, q.v1);
    // The two triangles share the edge from bl to tr and have the same winding.
    kit.Triangles({tl, bl, tr, tr, bl, br});
    std::vector<uint32_t> out = kit.ReadBack();
    kit.device->SetTexture(0, nullptr);
    t->Release();
    return out;
}

// Puts the global settings back when a test ends, also when it leaves early, so later tests in the
// process run with the defaults.
struct RestoreDefaults {
    ~RestoreDefaults()
    {
        gpu::soft::SetFastPaths(true);
        gpu::soft::SetSimdLevel(gpu::soft::BestSimdLevel());
    }
};

// The reference is the general path at scalar level. Comparison is exact, without tolerance,
// because the shortcuts must not change a single byte.
TEST(SoftFastPath, TurnedAndScaledQuadsMatchTheGeneralPath)
{
    RestoreDefaults restore;
    const int w = 20, h = 14;
    auto texels = Texels(w, h);
    // Coordinates outside 0 to 1 make the address mode matter: u from -0.4 to 1.7 on 20 texels
    // spans texel positions -8 to 34.
    const TurnedQuad cases[] = {
        {32, 24, 17, 1.5f, 0, 0, 1, 1, 0xFFFFFFFFu, gpu::TADDRESS_CLAMP, false, false},
        {30, 22, 90, 2.0f, 0, 0, 1, 1, 0xFFFFFFFFu, gpu::TADDRESS_CLAMP, false, false},   // texel rows become columns
        {33, 25, 200, 0.6f, 0, 0, 1, 1, 0xC0806040u, gpu::TADDRESS_CLAMP, false, false},  // minified, tinted
        {32, 24, 33, 1.3f, -0.4f, -0.2f, 1.7f, 1.5f, 0xFFFFFFFFu, gpu::TADDRESS_WRAP, false, false},
        {32, 24, 300, 1.8f, -0.4f, -0.2f, 1.7f, 1.5f, 0xFFFFFFFFu, gpu::TADDRESS_MIRROR, false, false},
        {32, 24, 300, 1.8f, -0.4f, -0.2f, 1.7f, 1.5f, 0xFFFFFFFFu, gpu::TADDRESS_CLAMP, false, false}, // clamped rim
        {31, 23, 45, 2.2f, 0.1f, 0.2f, 0.6f, 0.9f, 0xFFFFFFFFu, gpu::TADDRESS_CLAMP, true, false},
        {32, 24, 0.5f, 2.9f, 0, 0, 1, 1, 0xFFFFFFFFu, gpu::TADDRESS_CLAMP, false, false},  // nearly axis-aligned
        {32, 24, 17, 1.5f, 0, 0, 1, 1, 0xFFFFFFFFu, gpu::TADDRESS_CLAMP, false, true},     // point sampled
    };
    const std::vector<gpu::soft::SimdLevel> levels = SimdLevelsHere(true);
    for (const TurnedQuad& q : cases) {
        // Reset for each case, since the loop below leaves the shortcuts on and the last level
        // selected.
        gpu::soft::SetFastPaths(false);
        gpu::soft::SetSimdLevel(gpu::soft::SimdLevel::Scalar);
        auto reference = Draw(q, w, h, texels);
        // The quad really drew something over the background.
        EXPECT_GT(std::count_if(reference.begin(), reference.end(), [](uint32_t p) { return p != 0xFF305070u; }), 100);
        gpu::soft::SetFastPaths(true);
        for (auto level : levels) {
            gpu::soft::SetSimdLevel(level);
            EXPECT_EQ(Draw(q, w, h, texels), reference) << "angle " << q.angle << " level " << int(level);
        }
    }
}

// Axis-aligned stretches, as the present does: rows of the texture filtered once and shared
// between the target rows that fall between the same two texel rows.
struct Stretch {
    // Swapped x or y ends mirror the image. The coordinates reach the quad without a half-pixel
    // shift, so texels and pixels are not lined up even at whole numbers.
    float x0, y0, x1, y1; // on a 96 x 64 target
    float u0, v0, u1, v1;
    uint32_t color;
    bool blend;
};

std::vector<uint32_t> DrawStretch(const Stretch& q, int w, int h, const std::vector<uint32_t>& texels)
{
    DeviceKit kit(96, 64);
    kit.Fill(kit.backBuffer, 0xFF305070u);
    // Opaque copying and blending are both covered, since each finishes the filtered row
    // differently.
    if (q.blend)
        kit.BlendMode(gpu::BLEND_ONE, gpu::BLEND_INVSRCALPHA);
    else
        kit.NoBlend();
    gpu::Texture* t = kit.MakeTexture(w, h, texels);
    kit.device->SetTexture(0, t);
    kit.Quad(q.x0, q.y0, q.x1, q.y1, q.color, q.u0, q.v0, q.u1, q.v1);
    std::vector<uint32_t> out = kit.ReadBack();
    kit.device->SetTexture(0, nullptr);
    t->Release();
    return out;
}

TEST(SoftFastPath, StretchedQuadsMatchTheGeneralPath)
{
    RestoreDefaults restore;
    const int w = 20, h = 14;
    auto texels = Texels(w, h);
    // The 14 texel rows stretched over 64 target rows give about 4.6 target rows per texel row.
    // The last case is the extreme: v covers 0.03 * 14 = 0.42 of a texel, so every target row lies
    // between the same two texel rows.
    const Stretch cases[] = {
        {0, 0, 96, 64, 0, 0, 1, 1, 0xFFFFFFFFu, false},             // whole target, copied
        {0, 8, 96, 56, 0, 0, 1, 1, 0xFFFFFFFFu, false},             // letterboxed
        {0, 0, 30, 21, 0, 0, 1, 1, 0xFFFFFFFFu, false},             // 1.5 times, as 1280 x 720 to 1920 x 1080
        {3.3f, 2.7f, 90.1f, 61.4f, 0, 0, 1, 1, 0xFFFFFFFFu, true},  // uneven edges, blended
        {5, 4, 91, 60, -0.3f, -0.2f, 1.4f, 1.3f, 0xFFFFFFFFu, true}, // clamped beyond both ends
        {96, 0, 0, 64, 0, 0, 1, 1, 0xFFFFFFFFu, false},             // mirrored across
        {0, 64, 96, 0, 0.1f, 0.2f, 0.9f, 0.7f, 0xC0806040u, true},  // mirrored down, tinted
        {0, 0, 96, 64, 0.5f, 0.5f, 0.52f, 0.53f, 0xFFFFFFFFu, false}, // a few texels over everything
    };
    const std::vector<gpu::soft::SimdLevel> levels = SimdLevelsHere(true);
    // Identifies the failing case in the message, because the stretches carry no name.
    int index = 0;
    for (const Stretch& q : cases) {
        gpu::soft::SetFastPaths(false);
        gpu::soft::SetSimdLevel(gpu::soft::SimdLevel::Scalar);
        // Checked below to have changed over 300 pixels, so that two drawings which both left the
        // background untouched cannot pass as equal.
        auto reference = DrawStretch(q, w, h, texels);
        EXPECT_GT(std::count_if(reference.begin(), reference.end(), [](uint32_t p) { return p != 0xFF305070u; }), 300);
        gpu::soft::SetFastPaths(true);
        for (auto level : levels) {
            gpu::soft::SetSimdLevel(level);
            EXPECT_EQ(DrawStretch(q, w, h, texels), reference) << "case " << index << " level " << int(level);
        }
        ++index;
    }
}

} // namespace

