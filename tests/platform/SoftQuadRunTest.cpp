// The software device's runs of small quads and its solid rectangles give the bytes of its
// general per-pixel path, at every SIMD level, in every state that may take them.
#include "SimdLevelsHere.h"
#include "platform/gpu/soft/SpanKernels.h"
#include "support/gpu/DeviceKit.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <random>
#include <string>

using testkit::DeviceKit;

namespace {

constexpr int kW = 64, kH = 48, kTex = 32;

struct TwoSetVertex {
    float x, y, z;
    uint32_t color;
    float u0, v0, u1, v1;
};

// One quad in pixel coordinates of its corners (x0 > x1 mirrors it) and texels from (sx, sy).
struct QuadSpec {
    float x0, y0, x1, y1;
    float sx, sy, sw, sh; // texels
    bool varyColour = false;
    float z = 0;
};

// The quads a frame of text and sprites is made of, and the ones next to them that are not.
const QuadSpec kQuads[] = {
    {3 - 0.5f, 4 - 0.5f, 11 - 0.5f, 16 - 0.5f, 2, 3, 8, 12},          // whole pixels, one to one
    {6 - 0.5f, 7 - 0.5f, 14 - 0.5f, 19 - 0.5f, 12, 3, 8, 12},         // over the one before: order tells
    {-0.5f, -0.5f, 7.5f, 11.5f, 0, 0, 8, 12},                          // at the top-left corner
    {55.5f, 35.5f, 63.5f, 47.5f, 24, 20, 8, 12},                       // touching the right and bottom edges
    {-4.5f, 30.5f, 3.5f, 42.5f, 1, 1, 8, 12},                          // partly left of the target
    {58.5f, -5.5f, 66.5f, 6.5f, 5, 5, 8, 12},                          // partly outside two edges
    {20, 10, 28, 22, 4, 4, 8, 12},                                     // edges on pixel centres: top-left rule
    {30.25f, 5.75f, 38.25f, 17.75f, 9, 2, 8, 12},                      // sub-pixel position
    {12 + 1 / 256.0f - 0.5f, 30 - 0.5f, 20 + 1 / 256.0f - 0.5f, 42 - 0.5f, 0, 10, 8, 12}, // one 256th off
    {40.5f, 20.5f, 41.5f, 21.5f, 7, 7, 1, 1},                          // 1 x 1
    {44.5f, 20.5f, 44.5f, 28.5f, 7, 7, 0, 8},                          // no width
    {46.5f, 20.5f, 50.5f, 20.5f, 7, 7, 4, 0},                          // no height
    {33.5f, 39.5f, 25.5f, 47.5f, 3, 3, 8, 8},                          // mirrored across
    {10.5f, 40.5f, 18.5f, 32.5f, 3, 3, 8, 8},                          // mirrored down
    {50.5f, 10.5f, 58.5f, 22.5f, 27, 25, 8, 12},                       // runs off the texture
    {5.5f, 18.5f, 21.5f, 26.5f, 0, 0, 8, 4},                           // texels stretched twice
    {24.5f, 26.5f, 32.5f, 38.5f, 10, 12, 8, 12, true},                 // one colour per corner
    {36.5f, 28.5f, 44.5f, 40.5f, 10, 12, 8, 12, false, 1.5f},          // behind the far plane
    {-3000.5f, 1.5f, 3000.5f, 3.5f, 0, 0, 32, 2},                      // far outside the guard band
    {3 - 0.5f, 4 - 0.5f, 11 - 0.5f, 16 - 0.5f, 20, 1, 8, 12},          // over the first one again
};

std::vector<uint32_t> Texels(uint32_t seed)
{
    std::mt19937 rng(seed);
    std::vector<uint32_t> p(kTex * kTex);
    for (auto& v : p) {
        uint32_t a = rng() % 3 == 0 ? (rng() % 2 ? 0u : 255u) : rng() & 0xFF;
        v = a << 24 | gpu::soft::Mul255(rng() & 0xFF, a) << 16 | gpu::soft::Mul255(rng() & 0xFF, a) << 8 |
            gpu::soft::Mul255(rng() & 0xFF, a);
    }
    return p;
}

std::vector<uint32_t> Background()
{
    std::mt19937 rng(5);
    std::vector<uint32_t> p(kW * kH);
    for (auto& v : p)
        v = rng() | 0x40000000u;
    return p;
}

// The state a scene is drawn in.
struct DrawSetup {
    std::string name;
    uint32_t src = gpu::BLEND_ONE, dst = gpu::BLEND_INVSRCALPHA, op = gpu::BLENDOP_ADD;
    bool blend = true;
    bool separateAlpha = false;
    uint32_t tint = 0xFFFFFFFFu;
    bool alphaTarget = true;  // A8R8G8B8 render target, else the X8R8G8B8 back buffer
    bool opaqueTexture = false;
    uint32_t minFilter = gpu::TEXF_LINEAR, magFilter = gpu::TEXF_LINEAR;
    uint32_t colorOp = gpu::TOP_MODULATE, alphaOp = gpu::TOP_MODULATE;
    unsigned cull = gpu::CULL_NONE;
    bool scissor = false;
    bool viewport = false; // a viewport smaller than the target
    bool twoSets = false;  // two texture coordinate sets, the second unused
    bool textured = true;
    bool wideW = false; // every clip coordinate times three: w = 3, as under the renderer's projection
    bool rects = false; // the list as the device's rectangles (one colour each, z = 0), where it takes them
};

// Whether the last scene's rectangles were taken as such.
bool gRectsTaken = false;

// The background pattern over the whole of the kit's current target, copied as it is.
void DrawBackground(DeviceKit& kit)
{
    gpu::Texture* bg = kit.MakeTexture(kW, kH, Background());
    kit.NoBlend();
    kit.device->SetTexture(0, bg);
    kit.Quad(-0.5f, -0.5f, kW - 0.5f, kH - 0.5f, 0xFFFFFFFFu);
    kit.device->SetTexture(0, nullptr);
    bg->Release();
}

// Draws kQuads as one indexed list (as batches come), then each as a strip of its own, and
// a list whose quads share no vertices; returns the target's bytes.
std::vector<uint32_t> Scene(const DrawSetup& s)
{
    DeviceKit kit(kW, kH);
    gpu::Device* d = kit.device;
    gpu::Surface* target = kit.backBuffer;
    if (s.alphaTarget) {
        d->CreateRenderTarget(kW, kH, gpu::Format::A8R8G8B8, false, &target);
        kit.UseTarget(target);
    }
    DrawBackground(kit);
    gpu::Texture* tex = nullptr;
    auto texels = Texels(9);
    if (s.opaqueTexture) {
        d->CreateTexture(kTex, kTex, 1, 0, gpu::Format::X8R8G8B8, gpu::Pool::Managed, &tex);
        gpu::LockedRect lr;
        tex->LockRect(0, &lr, nullptr, 0);
        for (int y = 0; y < kTex; ++y)
            std::memcpy(static_cast<uint8_t*>(lr.bits) + y * lr.pitch, texels.data() + y * kTex, kTex * 4);
        tex->UnlockRect(0);
    } else {
        tex = kit.MakeTexture(kTex, kTex, texels);
    }
    if (s.blend)
        kit.BlendMode(s.src, s.dst, s.op);
    else
        kit.NoBlend();
    if (s.separateAlpha) {
        d->SetRenderState(gpu::RenderState::SeparateAlphaBlendEnable, 1);
        d->SetRenderState(gpu::RenderState::SrcBlendAlpha, gpu::BLEND_ONE);
        d->SetRenderState(gpu::RenderState::DestBlendAlpha, gpu::BLEND_INVSRCALPHA);
        d->SetRenderState(gpu::RenderState::BlendOpAlpha, gpu::BLENDOP_ADD);
    }
    d->SetSamplerState(0, gpu::SamplerState::MinFilter, s.minFilter);
    d->SetSamplerState(0, gpu::SamplerState::MagFilter, s.magFilter);
    d->SetTextureStageState(0, gpu::TextureStageState::ColorOp, s.colorOp);
    d->SetTextureStageState(0, gpu::TextureStageState::AlphaOp, s.alphaOp);
    d->SetRenderState(gpu::RenderState::CullMode, s.cull);
    if (s.scissor) {
        d->SetScissorRect(gpu::IntRect{5, 6, 50, 40});
        d->SetRenderState(gpu::RenderState::ScissorTestEnable, 1);
    }
    if (s.viewport) {
        gpu::Viewport vp;
        vp.x = 4;
        vp.y = 2;
        vp.width = 52;
        vp.height = 40;
        vp.minZ = 0;
        vp.maxZ = 1;
        d->SetViewport(vp);
    }
    d->SetTexture(0, s.textured ? tex : nullptr);
    if (s.wideW) {
        gpu::Matrix m = gpu::Matrix::Identity();
        m.m[0] = m.m[5] = m.m[10] = m.m[15] = 3.0f;
        d->SetTransform(gpu::TransformType::World, m);
    }
    if (s.twoSets)
        d->SetFVF(gpu::FVF_XYZ | gpu::FVF_DIFFUSE | gpu::FVF_TEX2);

    std::vector<TwoSetVertex> vertices;
    std::vector<uint16_t> indices;
    for (size_t i = 0; i < std::size(kQuads); ++i) {
        const QuadSpec& q = kQuads[i];
        float u0 = q.sx / kTex, v0 = q.sy / kTex, u1 = (q.sx + q.sw) / kTex, v1 = (q.sy + q.sh) / kTex;
        uint32_t c = s.tint;
        auto corner = [&](int k) { return q.varyColour ? c ^ (0x00102030u * uint32_t(k + 1)) : c; };
        auto b = uint16_t(vertices.size());
        vertices.push_back({q.x0, q.y0, q.z, corner(0), u0, v0, 0.25f, 0.5f});
        vertices.push_back({q.x0, q.y1, q.z, corner(1), u0, v1, 0.25f, 0.5f});
        vertices.push_back({q.x1, q.y0, q.z, corner(2), u1, v0, 0.25f, 0.5f});
        vertices.push_back({q.x1, q.y1, q.z, corner(3), u1, v1, 0.25f, 0.5f});
        indices.insert(indices.end(), {b, uint16_t(b + 1), uint16_t(b + 2), uint16_t(b + 2), uint16_t(b + 1),
                                       uint16_t(b + 3)});
    }
    // The plain layout reads the first 24 bytes of each vertex.
    std::vector<testkit::Vertex> plain;
    for (const auto& v : vertices)
        plain.push_back({v.x, v.y, v.z, v.color, v.u0, v.v0});
    const void* data = s.twoSets ? static_cast<const void*>(vertices.data()) : plain.data();
    int stride = s.twoSets ? int(sizeof(TwoSetVertex)) : int(sizeof(testkit::Vertex));
    gRectsTaken = false;
    if (s.rects) {
        // The quads as rectangles of their first corner's colour and one more whose texture
        // coordinates are not finite; where the device does not take them, their triangle list.
        std::vector<gpu::RectQuad> rects;
        for (size_t i = 0; i < std::size(kQuads); ++i) {
            const TwoSetVertex* v = &vertices[4 * i];
            rects.push_back({v[0].x, v[0].y, v[3].x, v[3].y, v[0].u0, v[0].v0, v[3].u0, v[3].v0, v[0].color});
        }
        rects.push_back({20.5f, 30.5f, 28.5f, 42.5f, std::numeric_limits<float>::quiet_NaN(), 0.25f, 0.5f, 0.5f,
                         s.tint});
        gpu::Result r = d->DrawRects(rects.data(), int(rects.size()));
        gRectsTaken = r == gpu::kOk;
        if (r == gpu::kErrNotAvailable) {
            std::vector<testkit::Vertex> corners;
            std::vector<uint16_t> list;
            for (const gpu::RectQuad& q : rects) {
                auto b = uint16_t(corners.size());
                corners.insert(corners.end(), {{q.x0, q.y0, 0, q.color, q.u0, q.v0},
                                               {q.x0, q.y1, 0, q.color, q.u0, q.v1},
                                               {q.x1, q.y0, 0, q.color, q.u1, q.v0},
                                               {q.x1, q.y1, 0, q.color, q.u1, q.v1}});
                list.insert(list.end(), {b, uint16_t(b + 1), uint16_t(b + 2), uint16_t(b + 2), uint16_t(b + 1),
                                         uint16_t(b + 3)});
            }
            d->DrawIndexedPrimitiveUP(gpu::PrimitiveType::TriangleList, 0, int(corners.size()), int(list.size() / 3),
                                      list.data(), corners.data(), sizeof(testkit::Vertex));
        } else {
            EXPECT_EQ(r, gpu::kOk) << s.name;
        }
    } else {
        d->DrawIndexedPrimitiveUP(gpu::PrimitiveType::TriangleList, 0, int(vertices.size()),
                                  int(indices.size() / 3), indices.data(), data, stride);
    }
    // Each quad again as a strip, moved by a few pixels.
    for (size_t i = 0; i < std::size(kQuads); ++i) {
        std::vector<TwoSetVertex> strip(vertices.begin() + long(4 * i), vertices.begin() + long(4 * i + 4));
        std::vector<testkit::Vertex> plainStrip(plain.begin() + long(4 * i), plain.begin() + long(4 * i + 4));
        for (auto& v : strip)
            v.x += 3, v.y += 2;
        for (auto& v : plainStrip)
            v.x += 3, v.y += 2;
        d->DrawPrimitiveUP(gpu::PrimitiveType::TriangleStrip, 2,
                           s.twoSets ? static_cast<const void*>(strip.data()) : plainStrip.data(), stride);
    }
    // A list of separate triangles: the same quads with the shared corners written twice,
    // and one lone triangle between them.
    std::vector<testkit::Vertex> list;
    for (size_t i = 0; i < 6; ++i) {
        const testkit::Vertex* q = &plain[4 * i];
        list.insert(list.end(), {q[0], q[1], q[2], q[2], q[1], q[3]});
        if (i == 2)
            list.insert(list.end(), {q[0], q[1], q[3]});
    }
    for (auto& v : list)
        v.x += 7, v.y -= 5;
    if (s.twoSets)
        d->SetFVF(gpu::FVF_XYZ | gpu::FVF_DIFFUSE | gpu::FVF_TEX1);
    d->DrawPrimitiveUP(gpu::PrimitiveType::TriangleList, int(list.size() / 3), list.data(), sizeof(testkit::Vertex));
    std::vector<uint32_t> out = kit.Read(target);
    d->SetTexture(0, nullptr);
    tex->Release();
    if (target != kit.backBuffer) {
        kit.UseTarget(kit.backBuffer);
        target->Release();
    }
    return out;
}

struct RestoreDefaults {
    ~RestoreDefaults()
    {
        gpu::soft::SetFastPaths(true);
        gpu::soft::SetSimdLevel(gpu::soft::BestSimdLevel());
    }
};

void ExpectSameAsGeneralPath(const std::vector<DrawSetup>& setups)
{
    RestoreDefaults restore;
    const std::vector<gpu::soft::SimdLevel> levels = SimdLevelsHere(true);
    const auto background = Scene(DrawSetup{.name = "nothing", .src = gpu::BLEND_ZERO, .dst = gpu::BLEND_ONE, .tint = 0u,
                                        .textured = false});
    for (const DrawSetup& s : setups) {
        gpu::soft::SetFastPaths(false);
        gpu::soft::SetSimdLevel(gpu::soft::SimdLevel::Scalar);
        auto reference = Scene(s);
        size_t changed = 0;
        for (size_t i = 0; i < reference.size(); ++i)
            changed += reference[i] != background[i];
        EXPECT_GT(changed, 40u) << s.name << ": the quads drew";
        gpu::soft::SetFastPaths(true);
        for (auto level : levels) {
            gpu::soft::SetSimdLevel(level);
            EXPECT_EQ(Scene(s), reference) << s.name << " level " << int(level);
        }
    }
}

std::vector<DrawSetup> TexturedSetups()
{
    using namespace gpu;
    return {
        {.name = "over"},
        {.name = "over, tinted", .tint = 0xC0806040u},
        {.name = "over, opaque tint", .tint = 0xFFE0C080u},
        {.name = "over, X8R8G8B8 target", .tint = 0xC0806040u, .alphaTarget = false},
        {.name = "copy", .blend = false},
        {.name = "copy, tinted, X8R8G8B8 target", .blend = false, .tint = 0x80402010u, .alphaTarget = false},
        {.name = "add", .dst = BLEND_ONE, .tint = 0xC0806040u},
        {.name = "multiply", .src = BLEND_DESTCOLOR, .dst = BLEND_ZERO},
        {.name = "reverse subtract", .dst = BLEND_ONE, .op = BLENDOP_REVSUBTRACT, .tint = 0xC0806040u},
        {.name = "straight over", .src = BLEND_SRCALPHA, .separateAlpha = true},
        {.name = "general blend", .src = BLEND_SRCALPHA, .tint = 0xC0806040u},
        {.name = "point sampled", .minFilter = TEXF_POINT, .magFilter = TEXF_POINT},
        {.name = "point minified, linear magnified", .minFilter = TEXF_POINT},
        {.name = "linear minified, point magnified", .magFilter = TEXF_POINT},
        {.name = "texel alone", .tint = 0xC0806040u, .colorOp = TOP_SELECTARG1, .alphaOp = TOP_SELECTARG1},
        {.name = "texel colour, diffuse alpha", .tint = 0xC0806040u, .alphaOp = TOP_SELECTARG2},
        {.name = "X8R8G8B8 texture", .opaqueTexture = true},
        {.name = "clockwise culled", .cull = CULL_CW},
        {.name = "counter-clockwise culled", .cull = CULL_CCW},
        {.name = "scissor", .tint = 0xC0806040u, .scissor = true},
        {.name = "viewport", .viewport = true},
        {.name = "two coordinate sets", .tint = 0xC0806040u, .twoSets = true},
        {.name = "w of three", .tint = 0xC0806040u, .wideW = true},
        {.name = "w of three, point sampled", .minFilter = TEXF_POINT, .magFilter = TEXF_POINT, .wideW = true},
    };
}

TEST(SoftQuadRun, TexturedQuadsMatchTheGeneralPath) { ExpectSameAsGeneralPath(TexturedSetups()); }

std::vector<DrawSetup> SolidSetups()
{
    using namespace gpu;
    return {
        {.name = "opaque over", .tint = 0xFF3C5A78u, .textured = false},
        {.name = "translucent over", .tint = 0x80203040u, .textured = false},
        {.name = "nearly clear over", .tint = 0x01010101u, .textured = false},
        {.name = "translucent over, X8R8G8B8 target", .tint = 0x80203040u, .alphaTarget = false, .textured = false},
        {.name = "copy", .blend = false, .tint = 0x80203040u, .textured = false},
        {.name = "copy, X8R8G8B8 target", .blend = false, .tint = 0x80203040u, .alphaTarget = false,
         .textured = false},
        {.name = "opaque over, X8R8G8B8 target", .tint = 0xFF3C5A78u, .alphaTarget = false, .textured = false},
        {.name = "add", .dst = BLEND_ONE, .tint = 0x80203040u, .textured = false},
        {.name = "multiply", .src = BLEND_DESTCOLOR, .dst = BLEND_ZERO, .tint = 0xC0A08060u, .textured = false},
        {.name = "straight over", .src = BLEND_SRCALPHA, .separateAlpha = true, .tint = 0x80203040u, .textured = false},
        {.name = "general blend", .src = BLEND_SRCALPHA, .tint = 0x80203040u, .textured = false},
        {.name = "scissor and viewport", .tint = 0x80203040u, .scissor = true, .viewport = true, .textured = false},
        {.name = "culled", .tint = 0x80203040u, .cull = CULL_CW, .textured = false},
        {.name = "w of three", .tint = 0x80203040u, .textured = false, .wideW = true},
        // The same colour through other stage operations: white from the missing texture alone,
        // and its colour with the diffuse alpha.
        {.name = "texel alone, no texture", .tint = 0x80203040u, .colorOp = TOP_SELECTARG1,
         .alphaOp = TOP_SELECTARG1, .textured = false},
        {.name = "texel colour, diffuse alpha, no texture", .tint = 0x80203040u, .alphaOp = TOP_SELECTARG2,
         .textured = false},
    };
}

TEST(SoftQuadRun, SolidRectanglesMatchTheGeneralPath) { ExpectSameAsGeneralPath(SolidSetups()); }

// The device's rectangles in every state above: where it takes them, the bytes of the general
// path drawing their triangle list.
TEST(SoftQuadRun, RectanglesMatchTheGeneralPath)
{
    std::vector<DrawSetup> setups = TexturedSetups();
    for (const DrawSetup& s : SolidSetups())
        setups.push_back(s);
    std::erase_if(setups, [](const DrawSetup& s) { return s.twoSets; });
    for (DrawSetup& s : setups) {
        s.rects = true;
        s.name += ", as rectangles";
    }
    ExpectSameAsGeneralPath(setups);
    // They are taken as such in the states of text and sprites, and not by the general path.
    RestoreDefaults restore;
    for (const DrawSetup& s : {setups[0], setups[1], setups[4]}) {
        gpu::soft::SetFastPaths(true);
        Scene(s);
        EXPECT_TRUE(gRectsTaken) << s.name;
        gpu::soft::SetFastPaths(false);
        Scene(s);
        EXPECT_FALSE(gRectsTaken) << s.name;
    }
}

// The pixels of a scenario's target, its textures and the target released after.
std::vector<uint32_t> ReadAndRelease(DeviceKit& kit, gpu::Surface* target, std::initializer_list<gpu::Texture*> textures)
{
    std::vector<uint32_t> out = kit.Read(target);
    kit.device->SetTexture(0, nullptr);
    for (gpu::Texture* t : textures)
        t->Release();
    kit.UseTarget(kit.backBuffer);
    target->Release();
    return out;
}

// The same few glyph-sized quads again and again, as text draws them: at every eighth of a
// pixel across and down, from two textures of different sizes under the same coordinates,
// point sampled and filtered, some cut by a scissor rectangle. Each quad's texels must be its
// own wherever an earlier quad of the same size and coordinates was drawn.
std::vector<uint32_t> RepeatedQuads(uint32_t filter, bool scissor)
{
    DeviceKit kit(kW, kH);
    gpu::Device* d = kit.device;
    gpu::Surface* target = nullptr;
    d->CreateRenderTarget(kW, kH, gpu::Format::A8R8G8B8, false, &target);
    kit.UseTarget(target);
    kit.Fill(target, 0xFF204060u);
    gpu::Texture* small = kit.MakeTexture(kTex, kTex, Texels(3));
    std::vector<uint32_t> wide = Texels(4);
    wide.insert(wide.end(), wide.begin(), wide.end());
    gpu::Texture* large = kit.MakeTexture(kTex, 2 * kTex, wide);
    kit.BlendMode(gpu::BLEND_ONE, gpu::BLEND_INVSRCALPHA);
    d->SetSamplerState(0, gpu::SamplerState::MinFilter, filter);
    d->SetSamplerState(0, gpu::SamplerState::MagFilter, filter);
    if (scissor) {
        d->SetScissorRect(gpu::IntRect{9, 7, 45, 33});
        d->SetRenderState(gpu::RenderState::ScissorTestEnable, 1);
    }
    const float cells[][4] = {{0, 0, 6, 9}, {8, 4, 6, 9}, {16, 8, 7, 5}, {3, 20, 1, 1}};
    for (gpu::Texture* tex : {small, large}) {
        d->SetTexture(0, tex);
        std::vector<testkit::Vertex> vertices;
        std::vector<uint16_t> indices;
        int n = 0;
        for (int step = 0; step < 64; ++step) {
            const float* c = cells[step % 4];
            float x = float(step % 8) * 7 + float(step % 8) / 8.0f - 0.5f;
            float y = float(step / 8) * 6 + float(step / 8) / 8.0f - 0.5f;
            float u0 = c[0] / kTex, v0 = c[1] / kTex, u1 = (c[0] + c[2]) / kTex, v1 = (c[1] + c[3]) / kTex;
            auto b = uint16_t(vertices.size());
            vertices.insert(vertices.end(), {{x, y, 0, 0xFFFFFFFFu, u0, v0},
                                             {x, y + c[3], 0, 0xFFFFFFFFu, u0, v1},
                                             {x + c[2], y, 0, 0xFFFFFFFFu, u1, v0},
                                             {x + c[2], y + c[3], 0, 0xFFFFFFFFu, u1, v1}});
            indices.insert(indices.end(), {b, uint16_t(b + 1), uint16_t(b + 2), uint16_t(b + 2), uint16_t(b + 1),
                                           uint16_t(b + 3)});
            ++n;
        }
        // Twice: the second time every quad's set-up has been seen.
        for (int pass = 0; pass < 2; ++pass)
            d->DrawIndexedPrimitiveUP(gpu::PrimitiveType::TriangleList, 0, int(vertices.size()), 2 * n,
                                      indices.data(), vertices.data(), sizeof(testkit::Vertex));
    }
    return ReadAndRelease(kit, target, {small, large});
}

TEST(SoftQuadRun, RepeatedQuadsAtSubPixelOffsetsMatchTheGeneralPath)
{
    RestoreDefaults restore;
    for (uint32_t filter : {gpu::TEXF_POINT, gpu::TEXF_LINEAR})
        for (bool scissor : {false, true}) {
            gpu::soft::SetFastPaths(false);
            gpu::soft::SetSimdLevel(gpu::soft::SimdLevel::Scalar);
            auto reference = RepeatedQuads(filter, scissor);
            gpu::soft::SetFastPaths(true);
            for (auto level : {gpu::soft::SimdLevel::Scalar, gpu::soft::SimdLevel::Sse2, gpu::soft::SimdLevel::Avx2,
                               gpu::soft::BestSimdLevel()}) {
                gpu::soft::SetSimdLevel(level);
                EXPECT_EQ(RepeatedQuads(filter, scissor), reference)
                    << "filter " << filter << (scissor ? ", scissor" : "") << ", level " << int(level);
            }
        }
}

// Rectangles of every row width up to two vectors and a bit, as the device's rectangles:
// ending at the target's last pixel and the texture's last texel, at the right ends of their
// rows, at the first pixel, and cut by a scissor rectangle.
std::vector<uint32_t> NarrowRows(int w, uint32_t tint, bool scissor)
{
    DeviceKit kit(kW, kH);
    gpu::Device* d = kit.device;
    gpu::Surface* target = nullptr;
    d->CreateRenderTarget(kW, kH, gpu::Format::A8R8G8B8, false, &target);
    kit.UseTarget(target);
    DrawBackground(kit);
    gpu::Texture* tex = kit.MakeTexture(kTex, kTex, Texels(11));
    kit.BlendMode(gpu::BLEND_ONE, gpu::BLEND_INVSRCALPHA);
    d->SetTexture(0, tex);
    if (scissor) {
        d->SetScissorRect(gpu::IntRect{1, 1, kW - 1, kH - 1}); // one pixel off each side
        d->SetRenderState(gpu::RenderState::ScissorTestEnable, 1);
    }
    const float h = 3, fw = float(w), t = kTex;
    auto rect = [&](float x, float y, float sx, float sy) {
        return gpu::RectQuad{x - 0.5f, y - 0.5f, x + fw - 0.5f, y + h - 0.5f, sx / t, sy / t, (sx + fw) / t,
                             (sy + h) / t, tint};
    };
    const gpu::RectQuad rects[] = {
        rect(float(kW - w), float(kH - h), t - fw, t - h), // the last pixels of both
        rect(0, 0, 0, 0),                                   // the first pixels of both
        rect(float(kW - w), 20, t - fw, 9),                 // the ends of rows
        rect(20, float(kH - h), 3, t - h),                  // the last rows
    };
    EXPECT_EQ(d->DrawRects(rects, int(std::size(rects))), gpu::soft::FastPaths() ? gpu::kOk : gpu::kErrNotAvailable);
    if (!gpu::soft::FastPaths())
        for (const gpu::RectQuad& q : rects)
            kit.Quad(q.x0, q.y0, q.x1, q.y1, q.color, q.u0, q.v0, q.u1, q.v1);
    return ReadAndRelease(kit, target, {tex});
}

TEST(SoftQuadRun, NarrowRowsAtTheEndsOfTheirBuffersMatchTheGeneralPath)
{
    RestoreDefaults restore;
    const std::vector<gpu::soft::SimdLevel> levels = SimdLevelsHere(true);
    for (int w = 1; w <= 17; ++w)
        for (uint32_t tint : {0xFFFFFFFFu, 0xC0806040u})
            for (bool scissor : {false, true}) {
                gpu::soft::SetFastPaths(false);
                gpu::soft::SetSimdLevel(gpu::soft::SimdLevel::Scalar);
                auto reference = NarrowRows(w, tint, scissor);
                gpu::soft::SetFastPaths(true);
                for (auto level : levels) {
                    gpu::soft::SetSimdLevel(level);
                    EXPECT_EQ(NarrowRows(w, tint, scissor), reference)
                        << "w " << w << " tint " << std::hex << tint << (scissor ? ", scissor" : "") << ", level "
                        << int(level);
                }
            }
}

} // namespace
