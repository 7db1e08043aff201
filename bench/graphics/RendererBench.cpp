// The software device against pixman and SDL2's software renderer on the same work, and a
// plain copy of the frame as the floor. Compare ratios within one run, not absolute times.
#include "platform/gpu/Device.h"
#include "platform/gpu/soft/SoftAdapter.h"
#include "platform/gpu/soft/SpanKernels.h"

#include <SDL.h>
#include <benchmark/benchmark.h>
#include <pixman.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <random>
#include <vector>

namespace {

// Times the same drawing work on the gpu soft device, pixman and SDL's software renderer. Ours,
// Pix and Sdl each own a target that starts as 0xFF336699 and a source image loaded from the
// texels they are given, built before the timed loop and released after it. The scene functions
// set a wrapper's blend state and keep only draw calls inside the loop, while thin BM_ functions
// choose art, counts and colours. Fixed seeds give each renderer the same art and quad positions.
// The SIMD level sits outside the wrappers, so a change to it outlasts the scene that made it.
constexpr int kW = 1280, kH = 720;

// The shared machines are noisy: with --benchmark_repetitions, "min" is the fairest figure.
double Fastest(const std::vector<double>& v)
{
    // On an empty list min_element returns end(), which must not be read, hence the 0.0.
    return v.empty() ? 0.0 : *std::min_element(v.begin(), v.end());
}
// The statistic is computed over the repetitions of a row, so a "min" line appears only when rows
// are repeated.
#define ROW(fn) BENCHMARK(fn)->ComputeStatistics("min", Fastest)

// Goes to the device as raw bytes, so the field order must match the FVF set in Ours: position,
// diffuse colour, one pair of texture coordinates. The 12 + 4 + 8 = 24 bytes are also the stride
// of each draw.
struct Vertex {
    float x, y, z;
    uint32_t color;
    float u, v;
};

// Adding 127 before dividing by 255 rounds to nearest, and no channel can end above alpha, as
// premultiplied colour requires. For 0x80FF4000, a is 128: red is (255 x 128 + 127) / 255 = 128,
// green (64 x 128 + 127) / 255 = 32, blue 0, giving 0x80802000.
uint32_t Premultiply(uint32_t c)
{
    uint32_t a = c >> 24;
    auto m = [a](uint32_t v) { return (v * a + 127) / 255; };
    return a << 24 | m((c >> 16) & 0xFF) << 16 | m((c >> 8) & 0xFF) << 8 | m(c & 0xFF);
}

std::vector<uint32_t> Pixels(int w, int h, uint32_t seed, bool translucent)
{
    // The standard fixes the sequence mt19937 yields for a seed, so equal arguments give equal
    // pixels in each run and for each renderer.
    std::mt19937 rng(seed);
    std::vector<uint32_t> p(size_t(w) * h);
    for (auto& v : p) {
        uint32_t c = rng();
        // Alpha is forced before premultiplying: at 255 Premultiply returns the channels
        // unchanged, so opaque art keeps its random colours.
        if (!translucent)
            c |= 0xFF000000u;
        v = Premultiply(c);
    }
    return p;
}

// Scenes: where quads go, the same for every renderer.
struct Quad {
    int x, y, w, h, sx, sy;
    uint32_t color;
};

// Braced initialisers are evaluated left to right, so x, y, sx and sy take the random draws in a
// fixed order and one seed gives one layout. Positions stay below kW - w and kH - h, which keeps
// each quad wholly inside the frame and spares the renderers clipping. The remainders need w < kW,
// h < kH and a quad no larger than the atlas. With w = 64, x runs from 0 to 1215.
std::vector<Quad> Sprites(int count, int w, int h, int atlasW, int atlasH, uint32_t seed)
{
    std::mt19937 rng(seed);
    std::vector<Quad> q;
    for (int i = 0; i < count; ++i)
        q.push_back(Quad{int(rng() % (kW - w)), int(rng() % (kH - h)), w, h, int(rng() % (atlasW - w + 1)),
                         int(rng() % (atlasH - h + 1)), 0xFFFFFFFFu});
    return q;
}

// ---- ours ----

struct Ours {
    gpu::Adapter* adapter = nullptr;
    gpu::Device* device = nullptr;
    gpu::Surface* target = nullptr;
    gpu::Texture* texture = nullptr;
    int texW = 0, texH = 0;

    Ours(int targetW, int targetH, const std::vector<uint32_t>& texels, int tw, int th)
    {
        adapter = new gpu::soft::SoftAdapter(gpu::soft::AdapterConfig::ForDesktop(1920, 1080));
        gpu::PresentParameters pp;
        // The back buffer can stay tiny because the draws go to the separate render target bound
        // below.
        pp.backBufferWidth = 64;
        pp.backBufferHeight = 64;
        pp.backBufferFormat = gpu::Format::X8R8G8B8;
        adapter->CreateDevice(0, nullptr, 0, pp, &device);
        device->CreateRenderTarget(targetW, targetH, gpu::Format::A8R8G8B8, false, &target);
        device->SetRenderTarget(0, target);
        device->ColorFill(target, nullptr, 0xFF336699u);
        device->CreateTexture(tw, th, 1, 0, gpu::Format::A8R8G8B8, gpu::Pool::Managed, &texture);
        gpu::LockedRect lr;
        texture->LockRect(0, &lr, nullptr, 0);
        // Copied row by row because the locked texture's pitch is the device's choice and need not
        // equal tw * 4.
        for (int y = 0; y < th; ++y)
            std::memcpy(static_cast<uint8_t*>(lr.bits) + y * lr.pitch, texels.data() + size_t(y) * tw, size_t(tw) * 4);
        texture->UnlockRect(0);
        texW = tw;
        texH = th;
        gpu::Matrix p{};
        // Maps pixel coordinates to clip space with y pointing down: x becomes 2x / targetW - 1
        // and y becomes 1 - 2y / targetH. On a 1280 x 720 target (0, 0) lands on (-1, 1), (640,
        // 360) on (0, 0) and (1280, 720) on (1, -1). The translation sits in elements 12 and 13,
        // the row-vector layout.
        p.m[0] = 2.0f / targetW;
        p.m[5] = -2.0f / targetH;
        p.m[10] = 1;
        p.m[12] = -1;
        p.m[13] = 1;
        p.m[15] = 1;
        device->SetTransform(gpu::TransformType::Projection, p);
        device->SetFVF(gpu::FVF_XYZ | gpu::FVF_DIFFUSE | gpu::FVF_TEX1);
        device->SetRenderState(gpu::RenderState::CullMode, gpu::CULL_NONE);
        device->SetRenderState(gpu::RenderState::AlphaBlendEnable, 1);
        device->SetTextureStageState(0, gpu::TextureStageState::AlphaOp, gpu::TOP_MODULATE);
        for (auto s : {gpu::SamplerState::MinFilter, gpu::SamplerState::MagFilter})
            device->SetSamplerState(0, s, gpu::TEXF_LINEAR);
        // Linear filtering at a border reaches past the last texel centre; clamping repeats the
        // edge texel there instead of bringing in the opposite side. In the 1280 to 1920 stretch
        // the first pixel samples at 0.5 x 1280 / 1920 = 0.33 texels, left of the first centre at
        // 0.5.
        device->SetSamplerState(0, gpu::SamplerState::AddressU, gpu::TADDRESS_CLAMP);
        device->SetSamplerState(0, gpu::SamplerState::AddressV, gpu::TADDRESS_CLAMP);
        device->SetTexture(0, texture);
        device->BeginScene();
    }
    // Ends the scene the constructor began and unbinds the texture before giving up its reference;
    // the adapter, which made the device, goes last. Copying an Ours would release the same
    // pointers twice.
    ~Ours()
    {
        device->EndScene();
        device->SetTexture(0, nullptr);
        texture->Release();
        target->Release();
        device->Release();
        adapter->Release();
    }
    // The factors stay set on the device until the next call, so scenes choose them once, ahead of
    // the timed loop.
    void Blend(uint32_t src, uint32_t dst)
    {
        device->SetRenderState(gpu::RenderState::SrcBlend, src);
        device->SetRenderState(gpu::RenderState::DestBlend, dst);
    }
    // Takes the target rectangle in pixels and the source rectangle in texels. The half-pixel
    // shift puts integer positions on pixel centres: at position x of an unscaled quad, u comes to
    // (sx + 0.5) / texW, the middle of texel sx, so linear filtering returns that texel unmixed.
    // Without the shift, neighbouring texels would blend. Corners run top left, bottom left, top
    // right, bottom right, the order a two-triangle strip needs.
    void Draw(float x, float y, float w, float h, float sx, float sy, float sw, float sh, uint32_t color)
    {
        float x0 = x - 0.5f, y0 = y - 0.5f, u0 = sx / texW, v0 = sy / texH, u1 = (sx + sw) / texW,
              v1 = (sy + sh) / texH;
        Vertex v[4] = {{x0, y0, 0, color, u0, v0}, {x0, y0 + h, 0, color, u0, v1}, {x0 + w, y0, 0, color, u1, v0},
                       {x0 + w, y0 + h, 0, color, u1, v1}};
        device->DrawPrimitiveUP(gpu::PrimitiveType::TriangleStrip, 2, v, sizeof(Vertex));
    }
};

// ---- pixman ----

struct Pix {
    // The pixman images point into these vectors and do not own them, so neither vector may be
    // resized while the images live. The texels are copied because callers pass temporaries that
    // die once the constructor returns. The destructor's body runs before the members are
    // destroyed, so the images go first.
    std::vector<uint32_t> dstPixels, srcPixels;
    pixman_image_t* dst;
    pixman_image_t* src;
    Pix(int dw, int dh, const std::vector<uint32_t>& texels, int tw, int th)
        : dstPixels(size_t(dw) * dh, 0xFF336699u), srcPixels(texels)
    {
        dst = pixman_image_create_bits(PIXMAN_a8r8g8b8, dw, dh, dstPixels.data(), dw * 4);
        src = pixman_image_create_bits(PIXMAN_a8r8g8b8, tw, th, srcPixels.data(), tw * 4);
    }
    ~Pix()
    {
        pixman_image_unref(dst);
        pixman_image_unref(src);
    }
};

// ---- SDL software renderer ----

struct Sdl {
    SDL_Surface* surface;
    SDL_Renderer* renderer;
    SDL_Texture* texture;
    Sdl(int dw, int dh, const std::vector<uint32_t>& texels, int tw, int th)
    {
        surface = SDL_CreateRGBSurfaceWithFormat(0, dw, dh, 32, SDL_PIXELFORMAT_ARGB8888);
        SDL_FillRect(surface, nullptr, 0xFF336699u);
        renderer = SDL_CreateSoftwareRenderer(surface);
        texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, tw, th);
        SDL_UpdateTexture(texture, nullptr, texels.data(), tw * 4);
        SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
    }
    ~Sdl()
    {
        // The order matters: destroying a renderer also frees its textures, so the texture must go
        // before it, and the surface last because the renderer draws into it.
        SDL_DestroyTexture(texture);
        SDL_DestroyRenderer(renderer);
        SDL_FreeSurface(surface);
    }
};

// TOLVANE_SIMD=scalar|sse2|avx2 runs "ours" on a lower level than the best.
void SetLevel(benchmark::State& state)
{
    // The match is exact and case-sensitive; an unset variable or another word leaves the best
    // level chosen.
    const char* forced = std::getenv("TOLVANE_SIMD");
    gpu::soft::SimdLevel level = gpu::soft::BestSimdLevel();
    if (forced && std::string(forced) == "sse2")
        level = gpu::soft::SimdLevel::Sse2;
    else if (forced && std::string(forced) == "scalar")
        level = gpu::soft::SimdLevel::Scalar;
    else if (forced && std::string(forced) == "avx2")
        level = gpu::soft::SimdLevel::Avx2;
    gpu::soft::SetSimdLevel(level);
    // Read back so that the label names the level reported as in force, not the one asked for.
    level = gpu::soft::GetSimdLevel();
    state.SetLabel(level == gpu::soft::SimdLevel::Avx512 ? "avx512"
                   : level == gpu::soft::SimdLevel::Avx2 ? "avx2"
                   : level == gpu::soft::SimdLevel::Sse2 ? "sse2"
                                                         : "scalar");
}

// ---- the frame copy ----

void BM_FrameCopy(benchmark::State& state)
{
    // Filling both buffers first brings their pages into memory before timing starts. Each copy
    // moves 1280 x 720 x 4 = 3,686,400 bytes.
    std::vector<uint32_t> a(size_t(kW) * kH, 1), b(size_t(kW) * kH, 2);
    for (auto _ : state) {
        std::memcpy(b.data(), a.data(), a.size() * 4);
        // Nothing reads b afterwards, so without these two calls the compiler could drop the copy
        // as a dead store.
        benchmark::DoNotOptimize(b.data());
        benchmark::ClobberMemory();
    }
}
ROW(BM_FrameCopy);

// ---- full-screen blends ----

enum Mode { Over, Add, Multiply };

// The source factor is ONE for Over and Add because the texels already carry their alpha. The
// target is not refilled between iterations: each pass blends onto the result of the one before.
void FullScreenOurs(benchmark::State& state, Mode mode, gpu::soft::SimdLevel level)
{
    Ours o(kW, kH, Pixels(kW, kH, 1, true), kW, kH);
    gpu::soft::SetSimdLevel(level);
    if (mode == Over)
        o.Blend(gpu::BLEND_ONE, gpu::BLEND_INVSRCALPHA);
    else if (mode == Add)
        o.Blend(gpu::BLEND_ONE, gpu::BLEND_ONE);
    else
        o.Blend(gpu::BLEND_DESTCOLOR, gpu::BLEND_ZERO);
    for (auto _ : state)
        o.Draw(0, 0, kW, kH, 0, 0, kW, kH, 0xFFFFFFFFu);
    // The level is not part of the device, so it is put back here; otherwise a scalar or SSE2 row
    // would slow the rows after it.
    gpu::soft::SetSimdLevel(gpu::soft::BestSimdLevel());
}

void FullScreenPixman(benchmark::State& state, Mode mode)
{
    Pix p(kW, kH, Pixels(kW, kH, 1, true), kW, kH);
    if (mode == Multiply) {
        // Ours multiplies every channel, alpha too: d = s d. Pixman's MULTIPLY is the separable
        // PDF mode (another result, no fast path); IN_REVERSE from opaque white through the image
        // as a component-alpha mask is d = m d per channel, with the same rounding.
        pixman_color_t white{0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF};
        // A white source has alpha 1, so each destination channel is scaled by the mask channel
        // alone: 200 under a mask of 128 becomes 200 x 128 / 255, about 100. The solid image is
        // not owned by Pix and needs its own unref before the early return.
        pixman_image_t* solid = pixman_image_create_solid_fill(&white);
        pixman_image_set_component_alpha(p.src, 1);
        for (auto _ : state)
            pixman_image_composite32(PIXMAN_OP_IN_REVERSE, solid, p.src, p.dst, 0, 0, 0, 0, 0, 0, kW, kH);
        pixman_image_unref(solid);
        return;
    }
    pixman_op_t op = mode == Over ? PIXMAN_OP_OVER : PIXMAN_OP_ADD;
    for (auto _ : state)
        pixman_image_composite32(op, p.src, nullptr, p.dst, 0, 0, 0, 0, 0, 0, kW, kH);
}

void FullScreenSdl(benchmark::State& state, Mode mode)
{
    Sdl s(kW, kH, Pixels(kW, kH, 1, true), kW, kH);
    // Replaces the blend mode set in the constructor. Texture and target have the same size, so
    // the null rectangles below copy without scaling.
    SDL_SetTextureBlendMode(s.texture, mode == Over ? SDL_BLENDMODE_BLEND : mode == Add ? SDL_BLENDMODE_ADD : SDL_BLENDMODE_MOD);
    for (auto _ : state)
        SDL_RenderCopy(s.renderer, s.texture, nullptr, nullptr);
}

void BM_OverFullScreen_Ours(benchmark::State& s) { SetLevel(s); FullScreenOurs(s, Over, gpu::soft::BestSimdLevel()); }
// The fixed-level rows skip SetLevel, so the environment variable does not move them and they
// carry no label.
void BM_OverFullScreen_OursScalar(benchmark::State& s) { FullScreenOurs(s, Over, gpu::soft::SimdLevel::Scalar); }
void BM_OverFullScreen_OursSse2(benchmark::State& s) { FullScreenOurs(s, Over, gpu::soft::SimdLevel::Sse2); }
void BM_OverFullScreen_Pixman(benchmark::State& s) { FullScreenPixman(s, Over); }
void BM_OverFullScreen_Sdl(benchmark::State& s) { FullScreenSdl(s, Over); }
void BM_AddFullScreen_Ours(benchmark::State& s) { SetLevel(s); FullScreenOurs(s, Add, gpu::soft::BestSimdLevel()); }
void BM_AddFullScreen_Pixman(benchmark::State& s) { FullScreenPixman(s, Add); }
void BM_AddFullScreen_Sdl(benchmark::State& s) { FullScreenSdl(s, Add); }
void BM_MultiplyFullScreen_Ours(benchmark::State& s) { SetLevel(s); FullScreenOurs(s, Multiply, gpu::soft::BestSimdLevel()); }
void BM_MultiplyFullScreen_PixmanInReverseCa(benchmark::State& s) { FullScreenPixman(s, Multiply); }
void BM_MultiplyFullScreen_Sdl(benchmark::State& s) { FullScreenSdl(s, Multiply); }
ROW(BM_OverFullScreen_Ours);
ROW(BM_OverFullScreen_OursSse2);
ROW(BM_OverFullScreen_OursScalar);
ROW(BM_OverFullScreen_Pixman);
ROW(BM_OverFullScreen_Sdl);
ROW(BM_AddFullScreen_Ours);
ROW(BM_AddFullScreen_Pixman);
ROW(BM_AddFullScreen_Sdl);
ROW(BM_MultiplyFullScreen_Ours);
ROW(BM_MultiplyFullScreen_PixmanInReverseCa);
ROW(BM_MultiplyFullScreen_Sdl);

// ---- solid fills: an untextured quad of one colour, as FillRect sends it ----

void FillOurs(benchmark::State& state, uint32_t color)
{
    SetLevel(state);
    // The 4 x 4 texture only satisfies the constructor; it is unbound before drawing, and the zero
    // source size makes all texture coordinates 0.
    Ours o(kW, kH, Pixels(4, 4, 1, true), 4, 4);
    o.Blend(gpu::BLEND_ONE, gpu::BLEND_INVSRCALPHA);
    o.device->SetTexture(0, nullptr);
    for (auto _ : state)
        o.Draw(0, 0, kW, kH, 0, 0, 0, 0, color);
}

// The floor of an opaque fill: the same rows set with memset.
void BM_FillOpaqueFullScreen_Memset(benchmark::State& state)
{
    std::vector<uint32_t> frame(size_t(kW) * kH);
    for (auto _ : state) {
        // memset repeats one byte, so the pixels become 0x5A5A5A5A and not the fill colour; what
        // matches is the amount written, 720 rows of 5,120 bytes.
        for (int y = 0; y < kH; ++y)
            std::memset(frame.data() + size_t(y) * kW, 0x5A, size_t(kW) * 4);
        benchmark::DoNotOptimize(frame.data());
        benchmark::ClobberMemory();
    }
}

// Pixman colours have 16 bits a channel. Multiplying by 257 repeats the byte, so 0x80 becomes
// 0x8080 and 0xFF becomes 0xFFFF, and full opacity stays full. A shift by 8 would leave 0xFF00,
// slightly translucent.
void FillPixman(benchmark::State& state, uint32_t color)
{
    Pix p(kW, kH, Pixels(4, 4, 1, true), 4, 4);
    // The colour is premultiplied already: OVER of it is s + d (255 - sa), as ours.
    pixman_color_t c{uint16_t(((color >> 16) & 0xFF) * 257), uint16_t(((color >> 8) & 0xFF) * 257),
                     uint16_t((color & 0xFF) * 257), uint16_t((color >> 24) * 257)};
    pixman_image_t* solid = pixman_image_create_solid_fill(&c);
    for (auto _ : state)
        pixman_image_composite32(PIXMAN_OP_OVER, solid, nullptr, p.dst, 0, 0, 0, 0, 0, 0, kW, kH);
    pixman_image_unref(solid);
}

// Premultiplied colours, as the renderer hands them to the device.
constexpr uint32_t kOpaqueFill = 0xFF3C5A78u, kTranslucentFill = 0x80203040u;
void BM_FillOpaqueFullScreen_Ours(benchmark::State& s) { FillOurs(s, kOpaqueFill); }
void BM_FillOpaqueFullScreen_Pixman(benchmark::State& s) { FillPixman(s, kOpaqueFill); }
void BM_FillTranslucentFullScreen_Ours(benchmark::State& s) { FillOurs(s, kTranslucentFill); }
void BM_FillTranslucentFullScreen_Pixman(benchmark::State& s) { FillPixman(s, kTranslucentFill); }
ROW(BM_FillOpaqueFullScreen_Ours);
ROW(BM_FillOpaqueFullScreen_Memset);
ROW(BM_FillOpaqueFullScreen_Pixman);
ROW(BM_FillTranslucentFullScreen_Ours);
ROW(BM_FillTranslucentFullScreen_Pixman);

// ---- many quads: 400 sprites of 64 x 64; 5,000 glyphs of 8 x 12, plain and tinted ----

// Glyph art as fonts make it: premultiplied white coverage (every channel equals alpha).
std::vector<uint32_t> Coverage(int w, int h, uint32_t seed)
{
    std::mt19937 rng(seed);
    std::vector<uint32_t> p(size_t(w) * h);
    for (auto& v : p) {
        uint32_t a = rng() & 0xFF;
        // The multiplication copies the byte into all four channels without carries: 0x80 becomes
        // 0x80808080.
        v = a * 0x01010101u;
    }
    return p;
}

// Sends one draw call per quad, so the cost of a call counts as much as the pixels. The art must
// hold 256 x 256 texels, because the upload reads that many whatever the vector's size.
void QuadsOurs(benchmark::State& state, const std::vector<uint32_t>& art, int count, int w, int h, uint32_t tint)
{
    Ours o(kW, kH, art, 256, 256);
    o.Blend(gpu::BLEND_ONE, gpu::BLEND_INVSRCALPHA);
    auto quads = Sprites(count, w, h, 256, 256, 3);
    for (auto _ : state)
        for (const Quad& q : quads)
            o.Draw(float(q.x), float(q.y), float(w), float(h), float(q.sx), float(q.sy), float(w), float(h), tint);
}

// The renderer's batches: all quads in one indexed triangle list, as the texture code sends them.
void QuadsOursBatched(benchmark::State& state, const std::vector<uint32_t>& art, int count, int w, int h,
                      uint32_t tint)
{
    Ours o(kW, kH, art, 256, 256);
    o.Blend(gpu::BLEND_ONE, gpu::BLEND_INVSRCALPHA);
    auto quads = Sprites(count, w, h, 256, 256, 3);
    // The corners are computed once, ahead of the timed loop, with the same half-pixel shift and
    // corner order as Ours::Draw. Any change there has to be repeated here, or the two forms stop
    // drawing the same picture.
    std::vector<Vertex> vertices;
    std::vector<uint16_t> indices;
    for (const Quad& q : quads) {
        float x0 = q.x - 0.5f, y0 = q.y - 0.5f, u0 = q.sx / 256.0f, v0 = q.sy / 256.0f, u1 = (q.sx + w) / 256.0f,
              v1 = (q.sy + h) / 256.0f;
        // Indices are 16-bit, which limits a batch to 65,536 vertices or 16,384 quads; 5,000
        // glyphs use 20,000 vertices.
        uint16_t b = uint16_t(vertices.size());
        vertices.insert(vertices.end(), {{x0, y0, 0, tint, u0, v0}, {x0, y0 + h, 0, tint, u0, v1},
                                         {x0 + w, y0, 0, tint, u1, v0}, {x0 + w, y0 + h, 0, tint, u1, v1}});
        // Two triangles share the diagonal and wind the same way. The second quad has b = 4 and
        // gets 4, 5, 6 and 6, 5, 7.
        indices.insert(indices.end(), {b, uint16_t(b + 1), uint16_t(b + 2), uint16_t(b + 2), uint16_t(b + 1),
                                       uint16_t(b + 3)});
    }
    for (auto _ : state)
        o.device->DrawIndexedPrimitiveUP(gpu::PrimitiveType::TriangleList, 0, int(vertices.size()), count * 2,
                                         indices.data(), vertices.data(), sizeof(Vertex));
}

// Pixman's fastest form of our result. Untinted: OVER of the texels (s + d (255 - sa)).
// Tinted: ours is texel x tint, then OVER; with coverage art (c = a) that is the tint as a
// solid source through the texels as a component-alpha mask: d = t m + d (255 - ta m), the
// same products rounded the same way, on pixman's over_n_8888_8888_ca path.
void QuadsPixman(benchmark::State& state, const std::vector<uint32_t>& art, int count, int w, int h, uint32_t tint)
{
    Pix p(kW, kH, art, 256, 256);
    auto quads = Sprites(count, w, h, 256, 256, 3);
    pixman_color_t c{uint16_t(((tint >> 16) & 0xFF) * 257), uint16_t(((tint >> 8) & 0xFF) * 257),
                     uint16_t((tint & 0xFF) * 257), uint16_t((tint >> 24) * 257)};
    pixman_image_t* solid = pixman_image_create_solid_fill(&c);
    // Only the tinted path reads the texels as a mask. There a coverage of 128 under tint red 224
    // adds 224 x 128 / 255, about 112, and keeps 127 / 255 of the target. This equals texel x tint
    // only where colour equals alpha, so art with differing channels must come with the white
    // tint.
    if (tint != 0xFFFFFFFFu)
        pixman_image_set_component_alpha(p.src, 1);
    for (auto _ : state)
        for (const Quad& q : quads) {
            if (tint == 0xFFFFFFFFu)
                pixman_image_composite32(PIXMAN_OP_OVER, p.src, nullptr, p.dst, q.sx, q.sy, 0, 0, q.x, q.y, w, h);
            else
                pixman_image_composite32(PIXMAN_OP_OVER, solid, p.src, p.dst, 0, 0, q.sx, q.sy, q.x, q.y, w, h);
        }
    pixman_image_unref(solid);
}

void QuadsSdl(benchmark::State& state, const std::vector<uint32_t>& art, int count, int w, int h, uint32_t tint)
{
    Sdl s(kW, kH, art, 256, 256);
    // The colour modulation takes no alpha, so the tint's alpha is dropped; both tints in use have
    // 0xFF there.
    SDL_SetTextureColorMod(s.texture, (tint >> 16) & 0xFF, (tint >> 8) & 0xFF, tint & 0xFF);
    auto quads = Sprites(count, w, h, 256, 256, 3);
    for (auto _ : state)
        for (const Quad& q : quads) {
            SDL_Rect src{q.sx, q.sy, w, h}, dst{q.x, q.y, w, h};
            SDL_RenderCopy(s.renderer, s.texture, &src, &dst);
        }
}

const std::vector<uint32_t>& SpriteArt()
{
    // Built on the first call and shared from then on, so repeated runs of a benchmark do not
    // generate the art again.
    static const std::vector<uint32_t> art = Pixels(256, 256, 2, true);
    return art;
}

const std::vector<uint32_t>& GlyphArt()
{
    static const std::vector<uint32_t> art = Coverage(256, 256, 2);
    return art;
}

// kWhite also selects the path in QuadsPixman, which compares the tint with this exact value.
constexpr uint32_t kWhite = 0xFFFFFFFFu, kTint = 0xFFE0C080u;

void BM_Sprites400_Ours(benchmark::State& s) { SetLevel(s); QuadsOurs(s, SpriteArt(), 400, 64, 64, kWhite); }
void BM_Sprites400_Pixman(benchmark::State& s) { QuadsPixman(s, SpriteArt(), 400, 64, 64, kWhite); }
void BM_Sprites400_Sdl(benchmark::State& s) { QuadsSdl(s, SpriteArt(), 400, 64, 64, kWhite); }
void BM_Sprites400Batched_Ours(benchmark::State& s) { SetLevel(s); QuadsOursBatched(s, SpriteArt(), 400, 64, 64, kWhite); }
void BM_Glyphs5000Plain_Ours(benchmark::State& s) { SetLevel(s); QuadsOurs(s, GlyphArt(), 5000, 8, 12, kWhite); }
void BM_Glyphs5000PlainBatched_Ours(benchmark::State& s) { SetLevel(s); QuadsOursBatched(s, GlyphArt(), 5000, 8, 12, kWhite); }
void BM_Glyphs5000Plain_Pixman(benchmark::State& s) { QuadsPixman(s, GlyphArt(), 5000, 8, 12, kWhite); }
void BM_Glyphs5000Tinted_Ours(benchmark::State& s) { SetLevel(s); QuadsOurs(s, GlyphArt(), 5000, 8, 12, kTint); }
void BM_Glyphs5000TintedBatched_Ours(benchmark::State& s) { SetLevel(s); QuadsOursBatched(s, GlyphArt(), 5000, 8, 12, kTint); }
void BM_Glyphs5000Tinted_PixmanCa(benchmark::State& s) { QuadsPixman(s, GlyphArt(), 5000, 8, 12, kTint); }
void BM_Glyphs5000Tinted_Sdl(benchmark::State& s) { QuadsSdl(s, GlyphArt(), 5000, 8, 12, kTint); }
ROW(BM_Sprites400_Ours);
ROW(BM_Sprites400Batched_Ours);
ROW(BM_Sprites400_Pixman);
ROW(BM_Sprites400_Sdl);
ROW(BM_Glyphs5000Plain_Ours);
ROW(BM_Glyphs5000PlainBatched_Ours);
ROW(BM_Glyphs5000Plain_Pixman);
ROW(BM_Glyphs5000Tinted_Ours);
ROW(BM_Glyphs5000TintedBatched_Ours);
ROW(BM_Glyphs5000Tinted_PixmanCa);
ROW(BM_Glyphs5000Tinted_Sdl);

// ---- the stretched present: 1280 x 720 onto 1920 x 1080, filtered, no blending ----

void BM_StretchPresent_Ours(benchmark::State& state)
{
    SetLevel(state);
    Ours o(1920, 1080, Pixels(kW, kH, 4, false), kW, kH);
    // Undoes the blending the constructor switched on, so the stretched image replaces the target.
    o.device->SetRenderState(gpu::RenderState::AlphaBlendEnable, 0);
    for (auto _ : state)
        o.Draw(0, 0, 1920, 1080, 0, 0, kW, kH, 0xFFFFFFFFu);
}

void BM_StretchPresent_Pixman(benchmark::State& state)
{
    Pix p(1920, 1080, Pixels(kW, kH, 4, false), kW, kH);
    pixman_transform_t t;
    // Pixman's transform leads from target to source, so the factor is 1280 / 1920 = 0.667, the
    // inverse of the enlargement.
    pixman_transform_init_scale(&t, pixman_double_to_fixed(double(kW) / 1920), pixman_double_to_fixed(double(kH) / 1080));
    pixman_image_set_transform(p.src, &t);
    pixman_image_set_filter(p.src, PIXMAN_FILTER_BILINEAR, nullptr, 0);
    // The counterpart of the clamped addressing in Ours: samples beyond the border take the edge
    // pixel, not transparent black.
    pixman_image_set_repeat(p.src, PIXMAN_REPEAT_PAD);
    for (auto _ : state)
        pixman_image_composite32(PIXMAN_OP_SRC, p.src, nullptr, p.dst, 0, 0, 0, 0, 0, 0, 1920, 1080);
}

void BM_StretchPresent_Sdl(benchmark::State& state)
{
    Sdl s(1920, 1080, Pixels(kW, kH, 4, false), kW, kH);
    SDL_SetTextureBlendMode(s.texture, SDL_BLENDMODE_NONE);
    for (auto _ : state)
        SDL_RenderCopy(s.renderer, s.texture, nullptr, nullptr);
}
ROW(BM_StretchPresent_Ours);
ROW(BM_StretchPresent_Pixman);
ROW(BM_StretchPresent_Sdl);

} // namespace
