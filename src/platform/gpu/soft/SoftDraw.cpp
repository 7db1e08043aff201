// The drawing pipeline of the software device: vertex fetch and transform, clipping,
// triangle and line setup, span shading (texture stages or a pixel program) and blending.
#include "platform/gpu/soft/SoftDevice.h"
#include "platform/gpu/soft/SpanKernels.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

namespace gpu::soft {
namespace {

constexpr int kColorAttrs = 4; // r, g, b, a in 0..255
constexpr int kAttrs = 8;      // colour, u0, v0, u1, v1
constexpr int kInvW = kAttrs;  // 1 / w, interpolated with the attributes
constexpr int kChunk = 256;    // pixels shaded at a time
constexpr double kGuard = 32.0; // clip-space guard band, keeps screen coordinates within 2^19

struct ClipVertex {
    double p[4]; // x, y, z, w
    double a[kAttrs];
};

struct ScreenVertex {
    double x, y;
    double q[kAttrs + 1]; // attributes (times 1 / w when perspective) and 1 / w
};

// One attribute set as planes over the screen: value = base + dx (x - x0) + dy (y - y0).
struct Interp {
    double x0 = 0, y0 = 0;
    double base[kAttrs + 1] = {};
    double dx[kAttrs + 1] = {};
    double dy[kAttrs + 1] = {};
    bool perspective = false;
    bool constantColor = false;
    uint32_t color = 0; // the packed colour when constant
    bool minify[2] = {false, false};
};

struct SpanSource {
    const uint32_t* p = nullptr;
    uint32_t c = 0xFFFFFFFFu;
    bool constant = true;
};

// A read prefetch the compiler keeps (it dropped the builtin's here).
inline void PrefetchLine(const uint8_t* p)
{
    asm volatile("prefetcht0 %0" : : "m"(*p));
}

// std::llround without the library call, for finite values well inside 64 bits (screen
// positions in 1/256 pixel, clamped texel positions): halves away from zero.
inline int64_t RoundHalfAway(double r)
{
    // The conversion truncates as std::trunc does, without its library call.
    int64_t whole = static_cast<int64_t>(r);
    double frac = r - static_cast<double>(whole);
    // Flags, not branches: the halves fall anywhere and would be guessed wrong half the time.
    return whole + static_cast<int64_t>(frac >= 0.5) - static_cast<int64_t>(frac <= -0.5);
}

uint32_t PackColor(const double* c)
{
    uint32_t out = 0;
    const int shifts[4] = {16, 8, 0, 24};
    for (int i = 0; i < 4; ++i) {
        double v = std::clamp(c[i], 0.0, 255.0);
        out |= static_cast<uint32_t>(v + 0.5) << shifts[i];
    }
    return out;
}

inline int WrapCoord(int64_t i, int size, uint32_t mode)
{
    switch (mode) {
    case TADDRESS_WRAP: {
        int64_t m = i % size;
        return static_cast<int>(m < 0 ? m + size : m);
    }
    case TADDRESS_MIRROR: {
        int64_t period = 2 * int64_t(size);
        int64_t m = i % period;
        if (m < 0)
            m += period;
        return static_cast<int>(m < size ? m : period - 1 - m);
    }
    default: return static_cast<int>(std::clamp<int64_t>(i, 0, size - 1));
    }
}

// Channels of a packed colour as 0..1 floats: a table of c / 255.0f, the same values
// without a division per channel.
Vec4 UnitColor(uint32_t c)
{
    static const auto table = [] {
        std::array<float, 256> t{};
        for (int i = 0; i < 256; ++i)
            t[size_t(i)] = float(i) / 255.0f;
        return t;
    }();
    return Vec4{table[(c >> 16) & 0xFF], table[(c >> 8) & 0xFF], table[c & 0xFF], table[c >> 24]};
}

struct Sampler {
    const PixelBuffer* tex = nullptr;
    uint32_t addressU = TADDRESS_CLAMP, addressV = TADDRESS_CLAMP;
    uint32_t magFilter = TEXF_LINEAR, minFilter = TEXF_LINEAR;
    bool opaque = false; // X8R8G8B8: alpha reads 255

    uint32_t Texel(int x, int y) const
    {
        uint32_t t = tex->Row32(y)[x];
        return opaque ? t | 0xFF000000u : t;
    }

    // tx, ty: texel coordinates relative to texel centres, 16.16 fixed point.
    uint32_t Sample(int64_t tx, int64_t ty, bool linear) const
    {
        int w = tex->width, h = tex->height;
        if (!linear) {
            return Texel(WrapCoord((tx + 32768) >> 16, w, addressU), WrapCoord((ty + 32768) >> 16, h, addressV));
        }
        int64_t ix = tx >> 16, iy = ty >> 16;
        uint32_t fx = static_cast<uint32_t>((tx >> 8) & 0xFF), fy = static_cast<uint32_t>((ty >> 8) & 0xFF);
        int x0, x1, y0, y1;
        if (ix >= 0 && ix + 1 < w && iy >= 0 && iy + 1 < h) { // no address mode changes these
            x0 = static_cast<int>(ix);
            x1 = x0 + 1;
            y0 = static_cast<int>(iy);
            y1 = y0 + 1;
        } else {
            x0 = WrapCoord(ix, w, addressU);
            x1 = WrapCoord(ix + 1, w, addressU);
            y0 = WrapCoord(iy, h, addressV);
            y1 = WrapCoord(iy + 1, h, addressV);
        }
        uint32_t a = Texel(x0, y0), b = Texel(x1, y0), c = Texel(x0, y1), d = Texel(x1, y1);
        if (fx == 0 && fy == 0)
            return a;
        uint32_t out = 0;
        for (int shift = 0; shift < 32; shift += 8) {
            uint32_t ta = (a >> shift) & 0xFF, tb = (b >> shift) & 0xFF, tc = (c >> shift) & 0xFF,
                     td = (d >> shift) & 0xFF;
            uint32_t top = ta * (256 - fx) + tb * fx, bottom = tc * (256 - fx) + td * fx;
            out |= ((top * (256 - fy) + bottom * fy + 32768) >> 16) << shift;
        }
        return out;
    }

    int64_t FixedX(double u) const { return ToFixed(u * tex->width - 0.5); }
    int64_t FixedY(double v) const { return ToFixed(v * tex->height - 0.5); }
    static int64_t ToFixed(double t)
    {
        // Far outside any texture the address mode gives the same texel; keep the integers small.
        double r = std::clamp(t, -1.0e9, 1.0e9) * 65536.0;
        return RoundHalfAway(r);
    }
};

class Context final : public PixelContext {
public:
    const SoftDevice::State* state = nullptr;
    PixelBuffer* target = nullptr;
    IntRect clip;
    const SpanKernels* kernels = nullptr;
    bool blendOn = false;
    BlendKind kind = BlendKind::Copy;
    bool generic = false;
    uint32_t srcBlend = 0, dstBlend = 0, op = 0, srcBlendA = 0, dstBlendA = 0, opA = 0;
    bool stageTexture[2] = {false, false}; // stage samples its texture
    Sampler samplers[2];
    int texCoordIndex[2] = {0, 0};
    int texCount = 0;
    const ShaderCode* shader = nullptr;
    unsigned cull = CULL_NONE;
    // Stage 0 gives the texel times the current colour (or the texel alone), stage 1 passes it
    // on, no program, a 32-bit target, one of our blend kernels: texels go to the target in rows.
    bool texelRows = false;
    bool stage0Modulates = false;
    bool solidRows = false; // see SolidStages

    Vec4 Sample(int reg, float u, float v) const override
    {
        if (reg < 0 || reg >= 2 || !samplers[reg].tex)
            return Vec4{};
        const Sampler& s = samplers[reg];
        uint32_t t = s.Sample(s.FixedX(u), s.FixedY(v), s.magFilter == TEXF_LINEAR || s.minFilter == TEXF_LINEAR);
        return UnitColor(t);
    }
    const Vec4* Constants() const override { return state->pixelConstants; }
    int ConstantCount() const override { return Device::kPixelConstants; }
};

uint32_t BlendFactor(uint32_t f, uint32_t s, uint32_t d, uint32_t sa, uint32_t da)
{
    switch (f) {
    case BLEND_ZERO: return 0;
    case BLEND_ONE: return 255;
    case BLEND_SRCCOLOR: return s;
    case BLEND_INVSRCCOLOR: return 255 - s;
    case BLEND_SRCALPHA: return sa;
    case BLEND_INVSRCALPHA: return 255 - sa;
    case BLEND_DESTALPHA: return da;
    case BLEND_INVDESTALPHA: return 255 - da;
    case BLEND_DESTCOLOR: return d;
    case BLEND_INVDESTCOLOR: return 255 - d;
    default: return 0;
    }
}

uint32_t BlendOpApply(uint32_t op, uint32_t s, uint32_t d, uint32_t x, uint32_t y)
{
    switch (op) {
    case BLENDOP_SUBTRACT: return x > y ? x - y : 0;
    case BLENDOP_REVSUBTRACT: return y > x ? y - x : 0;
    case BLENDOP_MIN: return std::min(s, d);
    case BLENDOP_MAX: return std::max(s, d);
    default: return std::min(255u, x + y);
    }
}

void BlendGeneric(const Context& ctx, uint32_t* dst, const uint32_t* src, int n)
{
    for (int i = 0; i < n; ++i) {
        uint32_t s = src[i], d = dst[i], sa = s >> 24, da = d >> 24, out = 0;
        for (int shift = 0; shift < 32; shift += 8) {
            uint32_t sc = (s >> shift) & 0xFF, dc = (d >> shift) & 0xFF;
            bool alpha = shift == 24;
            uint32_t fs = BlendFactor(alpha ? ctx.srcBlendA : ctx.srcBlend, sc, dc, sa, da);
            uint32_t fd = BlendFactor(alpha ? ctx.dstBlendA : ctx.dstBlend, sc, dc, sa, da);
            out |= BlendOpApply(alpha ? ctx.opA : ctx.op, sc, dc, Mul255(sc, fs), Mul255(dc, fd)) << shift;
        }
        dst[i] = out;
    }
}

void ClassifyBlend(Context& ctx)
{
    const uint32_t* r = ctx.state->render;
    ctx.blendOn = r[int(RenderState::AlphaBlendEnable)] != 0;
    ctx.srcBlend = r[int(RenderState::SrcBlend)];
    ctx.dstBlend = r[int(RenderState::DestBlend)];
    ctx.op = r[int(RenderState::BlendOp)];
    if (r[int(RenderState::SeparateAlphaBlendEnable)]) {
        ctx.srcBlendA = r[int(RenderState::SrcBlendAlpha)];
        ctx.dstBlendA = r[int(RenderState::DestBlendAlpha)];
        ctx.opA = r[int(RenderState::BlendOpAlpha)];
    } else {
        ctx.srcBlendA = ctx.srcBlend;
        ctx.dstBlendA = ctx.dstBlend;
        ctx.opA = ctx.op;
    }
    ctx.generic = false;
    if (!ctx.blendOn) {
        ctx.kind = BlendKind::Copy;
        return;
    }
    bool sameAlpha = ctx.srcBlendA == ctx.srcBlend && ctx.dstBlendA == ctx.dstBlend && ctx.opA == ctx.op;
    auto is = [&](uint32_t s, uint32_t d, uint32_t o) { return sameAlpha && ctx.srcBlend == s && ctx.dstBlend == d && ctx.op == o; };
    if (is(BLEND_ONE, BLEND_INVSRCALPHA, BLENDOP_ADD))
        ctx.kind = BlendKind::Over;
    else if (is(BLEND_ONE, BLEND_ONE, BLENDOP_ADD))
        ctx.kind = BlendKind::Add;
    else if (is(BLEND_DESTCOLOR, BLEND_ZERO, BLENDOP_ADD))
        ctx.kind = BlendKind::Multiply;
    else if (is(BLEND_ONE, BLEND_ONE, BLENDOP_REVSUBTRACT))
        ctx.kind = BlendKind::RevSubtract;
    else if (is(BLEND_ONE, BLEND_ZERO, BLENDOP_ADD))
        ctx.kind = BlendKind::Copy;
    else if (ctx.srcBlend == BLEND_SRCALPHA && ctx.dstBlend == BLEND_INVSRCALPHA && ctx.op == BLENDOP_ADD &&
             ctx.srcBlendA == BLEND_ONE && ctx.dstBlendA == BLEND_INVSRCALPHA && ctx.opA == BLENDOP_ADD)
        ctx.kind = BlendKind::StraightOver;
    else
        ctx.generic = true;
}

double Eval(const Interp& in, int k, double x, double y)
{
    return in.base[k] + in.dx[k] * (x - in.x0) + in.dy[k] * (y - in.y0);
}

int64_t FloorDiv(int64_t a, int64_t b);
int64_t CeilDiv(int64_t a, int64_t b);

// The run [lo, hi) of i in [0, n) with 0 <= (t + step i) >> 16 <= last.
void InsideRun(int64_t t, int64_t step, int n, int64_t last, int& lo, int& hi)
{
    lo = hi = 0;
    if (last < 0)
        return;
    int64_t low = 0, high = last * 65536 + 65535, first = 0, end = n - 1;
    if (step == 0) {
        if (t >= low && t <= high)
            hi = n;
        return;
    }
    if (step > 0) {
        first = CeilDiv(low - t, step);
        end = FloorDiv(high - t, step);
    } else {
        first = CeilDiv(high - t, step);
        end = FloorDiv(low - t, step);
    }
    first = std::max<int64_t>(first, 0);
    end = std::min<int64_t>(end, n - 1);
    if (first <= end) {
        lo = static_cast<int>(first);
        hi = static_cast<int>(end + 1);
    }
}

bool TexelRowStages(const Context& ctx)
{
    auto isTextureTimesCurrent = [](const uint32_t* st, TextureStageState op, TextureStageState a1,
                                    TextureStageState a2) {
        uint32_t o = st[int(op)], x = st[int(a1)] & 0xF, y = st[int(a2)] & 0xF;
        return (o == TOP_MODULATE && ((x == TA_TEXTURE && y == TA_CURRENT) || (x == TA_CURRENT && y == TA_TEXTURE))) ||
               (o == TOP_SELECTARG1 && x == TA_TEXTURE) || (o == TOP_SELECTARG2 && y == TA_TEXTURE);
    };
    const uint32_t* s0 = ctx.state->stage[0];
    const uint32_t* s1 = ctx.state->stage[1];
    bool stage1Passes = s1[int(TextureStageState::ColorOp)] == TOP_DISABLE ||
                        (!ctx.stageTexture[1] && s1[int(TextureStageState::ColorOp)] == TOP_MODULATE &&
                         s1[int(TextureStageState::AlphaOp)] == TOP_MODULATE);
    return !ctx.shader && ctx.stageTexture[0] && !ctx.generic &&
           (ctx.target->format == Format::A8R8G8B8 || ctx.target->format == Format::X8R8G8B8) && stage1Passes &&
           isTextureTimesCurrent(s0, TextureStageState::ColorOp, TextureStageState::ColorArg1,
                                 TextureStageState::ColorArg2) &&
           isTextureTimesCurrent(s0, TextureStageState::AlphaOp, TextureStageState::AlphaArg1,
                                 TextureStageState::AlphaArg2) &&
           s0[int(TextureStageState::AlphaOp)] == s0[int(TextureStageState::ColorOp)];
}

// One attribute as a plane over the screen, as Interp holds it.
struct Plane {
    double base, dx, dy, x0, y0;
    double At(double x, double y) const { return base + dx * (x - x0) + dy * (y - y0); }
};

Plane PlaneOf(const Interp& in, int k)
{
    return Plane{in.base[k], in.dx[k], in.dy[k], in.x0, in.y0};
}

// Texels one to one along the rows of an affine mapping.
bool OneToOne(const Sampler& smp, const Plane& u, const Plane& v)
{
    return Sampler::ToFixed(u.dx * smp.tex->width) == 65536 && Sampler::ToFixed(v.dx * smp.tex->height) == 0;
}

// The texel row under the span at (x0, y) when the mapping is one to one (see OneToOne) and
// lands on whole texels inside the texture (or is point sampled), else null.
const uint32_t* DirectTexelRow(const Sampler& smp, const Plane& u, const Plane& v, bool minify, int y, int x0, int n)
{
    if (smp.opaque)
        return nullptr;
    int64_t tx = smp.FixedX(u.At(x0, y)), ty = smp.FixedY(v.At(x0, y));
    bool linear = (minify ? smp.minFilter : smp.magFilter) == TEXF_LINEAR;
    if (linear && ((tx & 0xFFFF) != 0 || (ty & 0xFFFF) != 0))
        return nullptr;
    int64_t ix = (tx + 32768) >> 16, iy = (ty + 32768) >> 16;
    if (iy < 0 || iy >= smp.tex->height || ix < 0 || ix + n > smp.tex->width)
        return nullptr;
    return smp.tex->Row32(static_cast<int>(iy)) + ix;
}

// Blends n source texels, times the constant tint, into dst (scratch holds kChunk pixels).
void BlendTintedRow(const Context& ctx, uint32_t* dst, const uint32_t* row, int n, uint32_t tint, uint32_t* scratch)
{
    BlendFn blend = ctx.kernels->blend[static_cast<int>(ctx.kind)];
    if (tint == 0xFFFFFFFFu) {
        blend(dst, row, n);
    } else if (ctx.kind == BlendKind::Over) {
        ctx.kernels->overTinted(dst, row, n, tint);
    } else {
        for (int i = 0; i < n; i += kChunk) {
            int m = std::min(kChunk, n - i);
            ctx.kernels->modulateConst(scratch, row + i, m, tint);
            blend(dst + i, scratch, m);
        }
    }
    if (ctx.target->format == Format::X8R8G8B8)
        for (int i = 0; i < n; ++i)
            dst[i] |= 0xFF000000u;
}

// The first texel row of a rectangle whose texels land one to one on its pixels, the rows
// below following at the texture's width; null when the rectangle is not of that kind.
const uint32_t* DirectRows(const Context& ctx, const Plane& u, const Plane& v, bool minify, int y0, int y1, int x0,
                           int x1)
{
    const Sampler& smp = ctx.samplers[0];
    int n = x1 - x0;
    if (!OneToOne(smp, u, v))
        return nullptr;
    const uint32_t* first = DirectTexelRow(smp, u, v, minify, y0, x0, n);
    const uint32_t* last = first ? DirectTexelRow(smp, u, v, minify, y1 - 1, x0, n) : nullptr;
    // Whole texel positions at both ends make every row in between whole too.
    if (!last || last - first != static_cast<ptrdiff_t>(y1 - 1 - y0) * smp.tex->width)
        return nullptr;
    return first;
}

// Rows of the texture from first straight into rows of the target (ctx.texelRows holds).
template <typename BeforeRow>
void BlendRows(const Context& ctx, const uint32_t* first, uint32_t tint, int y0, int y1, int x0, int x1,
               uint32_t* scratch, BeforeRow beforeRow)
{
    PixelBuffer& target = *ctx.target;
    ptrdiff_t texWidth = ctx.samplers[0].tex->width;
    if (ctx.kind == BlendKind::Over && target.format == Format::A8R8G8B8 && target.pitch % 4 == 0) {
        for (int y = y0; y < y1; ++y)
            beforeRow(y);
        ctx.kernels->overRect(target.Row32(y0) + x0, target.pitch / 4, first, texWidth, x1 - x0, y1 - y0, tint);
        return;
    }
    for (int y = y0; y < y1; ++y) {
        beforeRow(y);
        BlendTintedRow(ctx, target.Row32(y) + x0, first + (y - y0) * texWidth, x1 - x0, tint, scratch);
    }
}

// No program, no texture in the stages that run, a 32-bit target: a constant diffuse colour
// gives a constant source.
bool SolidStages(const Context& ctx)
{
    if (ctx.shader || !(ctx.target->format == Format::A8R8G8B8 || ctx.target->format == Format::X8R8G8B8))
        return false;
    for (int s = 0; s < 2; ++s) {
        if (ctx.state->stage[s][int(TextureStageState::ColorOp)] == TOP_DISABLE)
            break;
        if (ctx.stageTexture[s])
            return false;
    }
    return true;
}

// Rows of a rectangle blended with one source colour c (scratch holds kChunk pixels).
template <typename BeforeRow>
void SolidRows(const Context& ctx, uint32_t c, int y0, int y1, int x0, int x1, uint32_t* scratch, BeforeRow beforeRow)
{
    PixelBuffer& target = *ctx.target;
    const int n = x1 - x0;
    // Copy, or an opaque source over anything, gives the colour itself.
    const bool fill = !ctx.generic && (ctx.kind == BlendKind::Copy || (ctx.kind == BlendKind::Over && (c >> 24) == 0xFF));
    const bool over = !ctx.generic && ctx.kind == BlendKind::Over;
    if (!fill && !over)
        std::fill(scratch, scratch + std::min(n, kChunk), c);
    // A fill of an X8R8G8B8 target sets the alpha byte it would be given afterwards.
    const bool opaqueTarget = target.format == Format::X8R8G8B8;
    const uint32_t fillColor = opaqueTarget ? c | 0xFF000000u : c;
    for (int y = y0; y < y1; ++y) {
        beforeRow(y);
        uint32_t* dst = target.Row32(y) + x0;
        if (fill) {
            ctx.kernels->fill(dst, n, fillColor);
            continue;
        }
        if (over)
            ctx.kernels->overSolid(dst, n, c);
        else
            for (int i = 0; i < n; i += kChunk) {
                int m = std::min(kChunk, n - i);
                if (ctx.generic)
                    BlendGeneric(ctx, dst + i, scratch, m);
                else
                    ctx.kernels->blend[static_cast<int>(ctx.kind)](dst + i, scratch, m);
            }
        if (opaqueTarget)
            for (int i = 0; i < n; ++i)
                dst[i] |= 0xFF000000u;
    }
}

// Writes the span's colours, texture coordinates and samples, combines them and blends.
class SpanShader {
public:
    SpanShader(const Context& ctx, const Interp& in) : mCtx(ctx), mIn(in)
    {
        // Texel times a constant colour, straight into a 32-bit target: whole rows at once.
        mSimple = FastPaths() && in.constantColor && !in.perspective && ctx.texelRows;
        mTint = ctx.stage0Modulates ? in.color : 0xFFFFFFFFu;
    }

    // A whole rectangle whose texels land one to one on its pixels: rows of the texture
    // straight into rows of the target. False when the rectangle is not of that kind.
    template <typename BeforeRow>
    bool ShadeRect(int y0, int y1, int x0, int x1, BeforeRow beforeRow)
    {
        if (!mSimple || y1 <= y0)
            return false;
        int ku = kColorAttrs + 2 * mCtx.texCoordIndex[0];
        const uint32_t* first = DirectRows(mCtx, PlaneOf(mIn, ku), PlaneOf(mIn, ku + 1), mIn.minify[0], y0, y1, x0, x1);
        if (!first)
            return false;
        BlendRows(mCtx, first, mTint, y0, y1, x0, x1, mSource, beforeRow);
        return true;
    }

    // A rectangle of one colour (no texture read, no program): one constant source for every row.
    template <typename BeforeRow>
    bool ShadeSolidRect(int y0, int y1, int x0, int x1, BeforeRow beforeRow)
    {
        if (!FastPaths() || !mCtx.solidRows || !mIn.constantColor || y1 <= y0)
            return false;
        SpanSource src = FixedStages(y0, x0, 1);
        if (!src.constant)
            return false;
        SolidRows(mCtx, src.c, y0, y1, x0, x1, mSource, beforeRow);
        return true;
    }

    // What the stages make of a constant diffuse colour without textures (constant when
    // ctx.solidRows holds).
    SpanSource ConstantSource() { return FixedStages(0, 0, 1); }

    void Shade(int y, int x0, int x1)
    {
        if (mSimple && ShadeSimple(y, x0, x1))
            return;
        for (int x = x0; x < x1; x += kChunk)
            ShadeChunk(y, x, std::min(kChunk, x1 - x));
    }

private:
    // The texel row under the span when texels land on pixels one to one, else null.
    const uint32_t* DirectRow(int y, int x0, int n)
    {
        int ku = kColorAttrs + 2 * mCtx.texCoordIndex[0];
        Plane u = PlaneOf(mIn, ku), v = PlaneOf(mIn, ku + 1);
        if (!mStepsKnown) {
            mStepsKnown = true;
            mOneToOne = OneToOne(mCtx.samplers[0], u, v);
        }
        return mOneToOne ? DirectTexelRow(mCtx.samplers[0], u, v, mIn.minify[0], y, x0, n) : nullptr;
    }

    bool ShadeSimple(int y, int x0, int x1)
    {
        int n = x1 - x0;
        PixelBuffer& target = *mCtx.target;
        uint32_t* dst = target.Row32(y) + x0;
        const uint32_t* row = DirectRow(y, x0, n);
        if (!row && mTint == 0xFFFFFFFFu && mCtx.kind == BlendKind::Copy && target.format == Format::A8R8G8B8)
            return FilteredRow(y, x0, n, dst) != nullptr; // filtered straight into the target
        if (!row)
            row = FilteredRow(y, x0, n, nullptr);
        if (!row)
            return false;
        BlendTintedRow(target, dst, row, n, mCtx.kernels->blend[static_cast<int>(mCtx.kind)]);
        return true;
    }

    void BlendTintedRow(PixelBuffer&, uint32_t* dst, const uint32_t* row, int n, BlendFn)
    {
        gpu::soft::BlendTintedRow(mCtx, dst, row, n, mTint, mSource);
    }

    // Bilinear rows of an axis-aligned mapping: the two texel rows are blended once per row
    // (unrounded), then each pixel blends two neighbours of that; the same bytes as Sample.
    const uint32_t* FilteredRow(int y, int x0, int n, uint32_t* into)
    {
        const Sampler& smp = mCtx.samplers[0];
        bool linear = (mIn.minify[0] ? smp.minFilter : smp.magFilter) == TEXF_LINEAR;
        int ku = kColorAttrs + 2 * mCtx.texCoordIndex[0], kv = ku + 1;
        if (smp.opaque || smp.addressU != TADDRESS_CLAMP || smp.addressV != TADDRESS_CLAMP ||
            Sampler::ToFixed(mIn.dx[kv] * smp.tex->height) != 0 || n > kRowLimit)
            return nullptr;
        int w = smp.tex->width, h = smp.tex->height;
        int64_t tx = smp.FixedX(Eval(mIn, ku, x0, y)), ty = smp.FixedY(Eval(mIn, kv, x0, y));
        int64_t sx = Sampler::ToFixed(mIn.dx[ku] * w);
        if (!into) {
            mRow.resize(static_cast<size_t>(n));
            into = mRow.data();
        }
        uint32_t* out = into;
        if (!linear) {
            const uint32_t* r = smp.tex->Row32(WrapCoord((ty + 32768) >> 16, h, TADDRESS_CLAMP));
            for (int i = 0; i < n; ++i)
                out[i] = r[WrapCoord((tx + sx * i + 32768) >> 16, w, TADDRESS_CLAMP)];
            return out;
        }
        int64_t iy = ty >> 16;
        uint32_t fy = static_cast<uint32_t>((ty >> 8) & 0xFF);
        int row0 = WrapCoord(iy, h, TADDRESS_CLAMP), row1 = WrapCoord(iy + 1, h, TADDRESS_CLAMP);
        // Magnified rows share their texel rows with the rows next to them: filter each texel
        // row across once, keep the last two, and blend the pair of them per row.
        if (w >= 2 && FastPaths() && std::abs(mIn.dy[kv] * h) < 1.0)
            return SharedRows(tx, sx, n, row0, fy == 0 ? row0 : row1, fy, out);
        const uint32_t* r0 = smp.tex->Row32(row0);
        const uint32_t* r1 = smp.tex->Row32(row1);
        // Columns the span reads, clamped to the texture, with one column of padding each side.
        int64_t first = tx >> 16, last = (tx + sx * (n - 1)) >> 16;
        if (first > last)
            std::swap(first, last);
        int lo = static_cast<int>(std::clamp<int64_t>(first, 0, w - 1));
        int hi = static_cast<int>(std::clamp<int64_t>(last + 1, 0, w - 1));
        // Four channel words per column, one spare column so that every pair can be read.
        int columns = hi - lo + 1;
        mColumns.resize(static_cast<size_t>(columns + 1) * 4);
        mCtx.kernels->verticalLerp(mColumns.data(), r0 + lo, r1 + lo, columns, fy);
        std::copy_n(mColumns.data() + static_cast<size_t>(columns - 1) * 4, 4, mColumns.data() + static_cast<size_t>(columns) * 4);
        if (!(mPairsX0 == tx && mPairsStep == sx && mPairsLo == lo && static_cast<int>(mPairIndex.size()) == n)) {
            // Every row of the rectangle reads the same columns: work them out once.
            mPairsX0 = tx;
            mPairsStep = sx;
            mPairsLo = lo;
            mPairIndex.resize(static_cast<size_t>(n));
            mPairWeight.resize(static_cast<size_t>(n) * 8);
            for (int i = 0; i < n; ++i) {
                int64_t t = tx + sx * i;
                int64_t ix = t >> 16;
                uint32_t fx = static_cast<uint32_t>((t >> 8) & 0xFF);
                int a = static_cast<int>(std::clamp<int64_t>(ix, 0, w - 1));
                int b = static_cast<int>(std::clamp<int64_t>(ix + 1, 0, w - 1));
                // A clamped pair reads one texel twice: the same as weight 0 on it.
                mPairIndex[static_cast<size_t>(i)] = a - lo;
                ExpandWeight(mPairWeight.data() + 8 * static_cast<size_t>(i), a == b ? 0 : fx);
            }
        }
        mCtx.kernels->horizontalLerp(out, mColumns.data(), mPairIndex.data(), mPairWeight.data(), n);
        return out;
    }

    const uint32_t* SharedRows(int64_t tx, int64_t sx, int n, int row0, int row1, uint32_t fy, uint32_t* out)
    {
        const PixelBuffer& tex = *mCtx.samplers[0].tex;
        int w = tex.width;
        if (!(mSharedX0 == tx && mSharedStep == sx && static_cast<int>(mSharedIndex.size()) == n)) {
            mSharedX0 = tx;
            mSharedStep = sx;
            mSharedIndex.resize(static_cast<size_t>(n));
            mSharedWeight.resize(static_cast<size_t>(n) * 8);
            for (auto& c : mCached)
                c.row = -1;
            for (int i = 0; i < n; ++i) {
                int64_t t = tx + sx * i;
                int64_t ix = t >> 16;
                uint32_t fx = static_cast<uint32_t>((t >> 8) & 0xFF);
                // Both texels of the pair inside the row; a pair clamped onto one texel is that
                // texel at full weight, on whichever side of the pair it is.
                int32_t index = static_cast<int32_t>(ix);
                if (ix < 0) {
                    index = 0;
                    fx = 0;
                } else if (ix >= w - 1) {
                    index = w - 2;
                    fx = 256;
                }
                mSharedIndex[static_cast<size_t>(i)] = index;
                ExpandWeight(mSharedWeight.data() + 8 * static_cast<size_t>(i), fx);
            }
        }
        auto find = [&](int row) {
            for (int c = 0; c < 2; ++c)
                if (mCached[c].row == row)
                    return c;
            return -1;
        };
        auto fill = [&](int row, int keep) {
            int c = keep == 0 ? 1 : 0;
            mCached[c].row = row;
            mCached[c].columns.resize(static_cast<size_t>(n) * 4);
            mCtx.kernels->pairLerp(mCached[c].columns.data(), tex.Row32(row), mSharedIndex.data(),
                                   mSharedWeight.data(), n);
            return c;
        };
        int c0 = find(row0);
        int c1 = find(row1);
        if (c0 < 0)
            c0 = fill(row0, c1);
        if (c1 < 0)
            c1 = fill(row1, c0);
        mCtx.kernels->rowLerp(out, mCached[c0].columns.data(), mCached[c1].columns.data(), n, fy);
        return out;
    }

    static constexpr int kRowLimit = 16384;
    bool mSimple = false;
    bool mStepsKnown = false, mOneToOne = false;
    uint32_t mTint = 0xFFFFFFFFu;
    std::vector<uint32_t> mRow;
    std::vector<uint16_t> mColumns;
    std::vector<int32_t> mPairIndex;
    std::vector<uint16_t> mPairWeight;
    int64_t mPairsX0 = 0, mPairsStep = 0;
    int mPairsLo = -1;
    struct CachedRow {
        int row = -1;
        std::vector<uint16_t> columns;
    };
    CachedRow mCached[2];
    std::vector<int32_t> mSharedIndex;
    std::vector<uint16_t> mSharedWeight;
    int64_t mSharedX0 = 0, mSharedStep = 0;

    // Attribute k at pixel x0 + i for i < n, perspective-corrected.
    void AttributeRow(int k, int y, int x0, int n, double* out) const
    {
        double yd = y;
        if (!mIn.perspective) {
            double start = Eval(mIn, k, x0, yd), step = mIn.dx[k];
            for (int i = 0; i < n; ++i)
                out[i] = start + step * i;
            return;
        }
        double q = Eval(mIn, k, x0, yd), w = Eval(mIn, kInvW, x0, yd);
        for (int i = 0; i < n; ++i) {
            out[i] = w != 0.0 ? (q + mIn.dx[k] * i) / (w + mIn.dx[kInvW] * i) : 0.0;
        }
    }

    SpanSource Diffuse(int y, int x0, int n)
    {
        if (mIn.constantColor)
            return SpanSource{nullptr, mIn.color, true};
        double c[kColorAttrs][kChunk];
        for (int k = 0; k < kColorAttrs; ++k)
            AttributeRow(k, y, x0, n, c[k]);
        for (int i = 0; i < n; ++i) {
            double px[4] = {c[0][i], c[1][i], c[2][i], c[3][i]};
            mDiffuse[i] = PackColor(px);
        }
        return SpanSource{mDiffuse, 0, false};
    }

    SpanSource Texture(int s, int y, int x0, int n)
    {
        const Sampler& smp = mCtx.samplers[s];
        int ku = kColorAttrs + 2 * mCtx.texCoordIndex[s], kv = ku + 1;
        bool linear = (mIn.minify[s] ? smp.minFilter : smp.magFilter) == TEXF_LINEAR;
        uint32_t* out = mTexel[s];
        if (!mIn.perspective) {
            double yd = y;
            int64_t tx = smp.FixedX(Eval(mIn, ku, x0, yd)), ty = smp.FixedY(Eval(mIn, kv, x0, yd));
            int64_t sx = Sampler::ToFixed(mIn.dx[ku] * smp.tex->width);
            int64_t sy = Sampler::ToFixed(mIn.dx[kv] * smp.tex->height);
            if (sx == 65536 && sy == 0 && (!linear || ((tx & 0xFFFF) == 0 && (ty & 0xFFFF) == 0)) && !smp.opaque) {
                // Texels land on pixels one to one: read the row in place.
                int64_t ix = (tx + 32768) >> 16, iy = (ty + 32768) >> 16;
                if (iy >= 0 && iy < smp.tex->height && ix >= 0 && ix + n <= smp.tex->width)
                    return SpanSource{smp.tex->Row32(static_cast<int>(iy)) + ix, 0, false};
            }
            int lo = 0, hi = 0;
            if (linear && FastPaths()) {
                // Where the four texels of every pixel lie inside the texture no address mode
                // changes them: those pixels are filtered in one run.
                InsideRun(tx, sx, n, smp.tex->width - 2, lo, hi);
                int ylo = 0, yhi = 0;
                InsideRun(ty, sy, n, smp.tex->height - 2, ylo, yhi);
                lo = std::max(lo, ylo);
                hi = std::max(lo, std::min(hi, yhi));
            }
            for (int i = 0; i < lo; ++i)
                out[i] = smp.Sample(tx + sx * i, ty + sy * i, linear);
            if (hi > lo) {
                mCtx.kernels->bilinear(out + lo, smp.tex->Row32(0), smp.tex->pitch / 4, tx + sx * lo, ty + sy * lo, sx,
                                       sy, hi - lo);
                if (smp.opaque) // filtering four alphas of 255 gives 255
                    for (int i = lo; i < hi; ++i)
                        out[i] |= 0xFF000000u;
            }
            for (int i = hi; i < n; ++i)
                out[i] = smp.Sample(tx + sx * i, ty + sy * i, linear);
            return SpanSource{out, 0, false};
        }
        double u[kChunk], v[kChunk];
        AttributeRow(ku, y, x0, n, u);
        AttributeRow(kv, y, x0, n, v);
        for (int i = 0; i < n; ++i)
            out[i] = smp.Sample(smp.FixedX(u[i]), smp.FixedY(v[i]), linear);
        return SpanSource{out, 0, false};
    }

    SpanSource Modulate(SpanSource a, SpanSource b, uint32_t* buffer, int n)
    {
        if (a.constant && b.constant) {
            uint32_t c;
            mCtx.kernels->modulateConst(&c, &a.c, 1, b.c);
            return SpanSource{nullptr, c, true};
        }
        if (b.constant)
            std::swap(a, b);
        if (a.constant) {
            if (a.c == 0xFFFFFFFFu)
                return b;
            mCtx.kernels->modulateConst(buffer, b.p, n, a.c);
            return SpanSource{buffer, 0, false};
        }
        mCtx.kernels->modulate(buffer, a.p, b.p, n);
        return SpanSource{buffer, 0, false};
    }

    SpanSource Apply(uint32_t op, SpanSource a1, SpanSource a2, uint32_t* buffer, int n)
    {
        switch (op) {
        case TOP_SELECTARG1: return a1;
        case TOP_SELECTARG2: return a2;
        case TOP_MODULATE: return Modulate(a1, a2, buffer, n);
        default: return a1;
        }
    }

    static void Materialize(SpanSource s, uint32_t* buffer, int n)
    {
        if (s.constant)
            std::fill(buffer, buffer + n, s.c);
        else if (s.p != buffer)
            std::memcpy(buffer, s.p, static_cast<size_t>(n) * 4);
    }

    SpanSource FixedStages(int y, int x0, int n)
    {
        SpanSource diffuse = Diffuse(y, x0, n);
        SpanSource current = diffuse;
        for (int s = 0; s < 2; ++s) {
            const uint32_t* st = mCtx.state->stage[s];
            uint32_t colorOp = st[int(TextureStageState::ColorOp)];
            if (colorOp == TOP_DISABLE)
                break;
            SpanSource texel{nullptr, 0xFFFFFFFFu, true};
            if (mCtx.stageTexture[s])
                texel = Texture(s, y, x0, n);
            auto arg = [&](uint32_t a) {
                switch (a & 0xF) {
                case TA_TEXTURE: return texel;
                case TA_DIFFUSE: return diffuse;
                default: return current;
                }
            };
            SpanSource colour = Apply(colorOp, arg(st[int(TextureStageState::ColorArg1)]),
                                      arg(st[int(TextureStageState::ColorArg2)]), mStage[s], n);
            uint32_t alphaOp = st[int(TextureStageState::AlphaOp)];
            bool sameAlpha = alphaOp == colorOp &&
                             st[int(TextureStageState::AlphaArg1)] == st[int(TextureStageState::ColorArg1)] &&
                             st[int(TextureStageState::AlphaArg2)] == st[int(TextureStageState::ColorArg2)];
            if (!sameAlpha) {
                SpanSource alpha = alphaOp == TOP_DISABLE
                                       ? current
                                       : Apply(alphaOp, arg(st[int(TextureStageState::AlphaArg1)]),
                                               arg(st[int(TextureStageState::AlphaArg2)]), mAlpha, n);
                if (colour.constant && alpha.constant) {
                    colour.c = (colour.c & 0x00FFFFFFu) | (alpha.c & 0xFF000000u);
                } else {
                    uint32_t merged[kChunk];
                    Materialize(colour, mStage[s], n);
                    Materialize(alpha, merged, n);
                    for (int i = 0; i < n; ++i)
                        mStage[s][i] = (mStage[s][i] & 0x00FFFFFFu) | (merged[i] & 0xFF000000u);
                    colour = SpanSource{mStage[s], 0, false};
                }
            }
            current = colour;
        }
        return current;
    }

    SpanSource RunShader(int y, int x0, int n)
    {
        SpanSource diffuse = Diffuse(y, x0, n);
        Vec4 color[kChunk], coords[2][kChunk], out[kChunk];
        for (int i = 0; i < n; ++i) {
            uint32_t c = diffuse.constant ? diffuse.c : diffuse.p[i];
            color[i] = UnitColor(c);
        }
        PixelSpan span;
        span.count = n;
        span.color = color;
        for (int t = 0; t < std::min(mCtx.texCount, 2); ++t) {
            double u[kChunk], v[kChunk];
            AttributeRow(kColorAttrs + 2 * t, y, x0, n, u);
            AttributeRow(kColorAttrs + 2 * t + 1, y, x0, n, v);
            for (int i = 0; i < n; ++i)
                coords[t][i] = Vec4{static_cast<float>(u[i]), static_cast<float>(v[i]), 0.0f, 1.0f};
            span.texcoord[t] = coords[t];
        }
        mCtx.shader->RunPixels(span, mCtx, out);
        for (int i = 0; i < n; ++i) {
            double px[4] = {out[i].x * 255.0, out[i].y * 255.0, out[i].z * 255.0, out[i].w * 255.0};
            for (double& p : px)
                if (!std::isfinite(p))
                    p = 0.0;
            mStage[0][i] = PackColor(px);
        }
        return SpanSource{mStage[0], 0, false};
    }

    void ShadeChunk(int y, int x0, int n)
    {
        SpanSource src = mCtx.shader ? RunShader(y, x0, n) : FixedStages(y, x0, n);
        if (src.constant) {
            std::fill(mSource, mSource + n, src.c);
            src.p = mSource;
        }
        PixelBuffer& target = *mCtx.target;
        bool direct = target.format == Format::A8R8G8B8 || target.format == Format::X8R8G8B8;
        uint32_t* dst = direct ? target.Row32(y) + x0 : mTargetRow;
        if (!direct)
            target.ReadArgb(x0, y, n, mTargetRow);
        if (mCtx.generic)
            BlendGeneric(mCtx, dst, src.p, n);
        else
            mCtx.kernels->blend[static_cast<int>(mCtx.kind)](dst, src.p, n);
        if (target.format == Format::X8R8G8B8)
            for (int i = 0; i < n; ++i)
                dst[i] |= 0xFF000000u;
        if (!direct)
            target.WriteArgb(x0, y, n, mTargetRow);
    }

    const Context& mCtx;
    const Interp& mIn;
    uint32_t mDiffuse[kChunk];
    uint32_t mTexel[2][kChunk];
    uint32_t mStage[2][kChunk];
    uint32_t mAlpha[kChunk];
    uint32_t mSource[kChunk];
    uint32_t mTargetRow[kChunk];
};

int64_t FloorDiv(int64_t a, int64_t b)
{
    int64_t q = a / b, r = a % b;
    return (r != 0 && ((r < 0) != (b < 0))) ? q - 1 : q;
}

int64_t CeilDiv(int64_t a, int64_t b)
{
    return -FloorDiv(-a, b);
}

// The plane through three corner values, corners 1 and 2 at (x1, y1) and (x2, y2) from corner 0.
inline double PlaneDx(double v0, double v1, double v2, double y1, double y2, double det)
{
    double q1 = v1 - v0, q2 = v2 - v0;
    return det != 0.0 ? (q1 * y2 - q2 * y1) / det : 0.0;
}

inline double PlaneDy(double v0, double v1, double v2, double x1, double x2, double det)
{
    double q1 = v1 - v0, q2 = v2 - v0;
    return det != 0.0 ? (q2 * x1 - q1 * x2) / det : 0.0;
}

inline void PlaneSteps(double v0, double v1, double v2, double x1, double y1, double x2, double y2, double det,
                       double& base, double& dx, double& dy)
{
    base = v0;
    dx = PlaneDx(v0, v1, v2, y1, y2, det);
    dy = PlaneDy(v0, v1, v2, x1, x2, det);
}

// With firstStageOnly, only the planes that a one-to-one rectangle reads are set up: the
// texture coordinates of stage 0 (and the colour when constant); the rest stay zero.
void SetupInterp(const Context& ctx, const ScreenVertex* v, Interp& in, bool firstStageOnly = false)
{
    const int ku0 = kColorAttrs + 2 * ctx.texCoordIndex[0];
    in.x0 = v[0].x;
    in.y0 = v[0].y;
    double x1 = v[1].x - v[0].x, y1 = v[1].y - v[0].y, x2 = v[2].x - v[0].x, y2 = v[2].y - v[0].y;
    double det = x1 * y2 - x2 * y1;
    in.perspective = !(v[0].q[kInvW] == v[1].q[kInvW] && v[1].q[kInvW] == v[2].q[kInvW]);
    // Without perspective the attributes are interpolated as they are, not divided by w.
    double val[3][kAttrs + 1];
    for (int i = 0; i < 3; ++i)
        for (int k = 0; k <= kAttrs; ++k)
            val[i][k] = (in.perspective || k == kInvW || v[i].q[kInvW] == 1.0) ? v[i].q[k] : v[i].q[k] / v[i].q[kInvW];
    for (int k = 0; k <= kAttrs; ++k) {
        if (firstStageOnly && k != ku0 && k != ku0 + 1)
            continue;
        PlaneSteps(val[0][k], val[1][k], val[2][k], x1, y1, x2, y2, det, in.base[k], in.dx[k], in.dy[k]);
    }
    // Colours constant over the triangle skip per-pixel work.
    in.constantColor = true;
    for (int k = 0; k < kColorAttrs && in.constantColor; ++k)
        in.constantColor = val[0][k] == val[1][k] && val[1][k] == val[2][k];
    if (in.constantColor) {
        double c[4];
        for (int k = 0; k < 4; ++k)
            c[k] = in.perspective ? val[0][k] / val[0][kInvW] : val[0][k];
        in.color = PackColor(c);
    }
    for (int s = 0; s < (firstStageOnly ? 1 : 2); ++s) {
        in.minify[s] = false;
        const Sampler& smp = ctx.samplers[s];
        if (!smp.tex || smp.minFilter == smp.magFilter)
            continue;
        int ku = kColorAttrs + 2 * ctx.texCoordIndex[s];
        double w = in.perspective ? v[0].q[kInvW] : 1.0;
        double su = std::max(std::fabs(in.dx[ku]), std::fabs(in.dy[ku])) / w * smp.tex->width;
        double sv = std::max(std::fabs(in.dx[ku + 1]), std::fabs(in.dy[ku + 1])) / w * smp.tex->height;
        in.minify[s] = su > 1.0 || sv > 1.0;
    }
}

void RasterTriangle(const Context& ctx, ScreenVertex a, ScreenVertex b, ScreenVertex c)
{
    int64_t X[3], Y[3];
    ScreenVertex* v[3] = {&a, &b, &c};
    for (int i = 0; i < 3; ++i) {
        X[i] = RoundHalfAway(v[i]->x * 256.0);
        Y[i] = RoundHalfAway(v[i]->y * 256.0);
    }
    int64_t cross = (X[1] - X[0]) * (Y[2] - Y[0]) - (Y[1] - Y[0]) * (X[2] - X[0]);
    if (cross == 0)
        return;
    if (cross < 0) {
        std::swap(b, c);
        std::swap(X[1], X[2]);
        std::swap(Y[1], Y[2]);
    }
    int64_t A[3], B[3], C[3];
    for (int e = 0; e < 3; ++e) {
        int i = e, j = (e + 1) % 3;
        int64_t dx = X[j] - X[i], dy = Y[j] - Y[i];
        bool topLeft = dy < 0 || (dy == 0 && dx > 0);
        A[e] = -dy;
        B[e] = dx;
        C[e] = -(A[e] * X[i] + B[e] * Y[i]) - (topLeft ? 0 : 1);
    }
    int64_t minY = std::min({Y[0], Y[1], Y[2]}), maxY = std::max({Y[0], Y[1], Y[2]});
    int y0 = static_cast<int>(std::max<int64_t>(CeilDiv(minY, 256), ctx.clip.top));
    int y1 = static_cast<int>(std::min<int64_t>(FloorDiv(maxY, 256), ctx.clip.bottom - 1));
    if (y0 > y1)
        return;
    ScreenVertex sv[3] = {a, b, c};
    for (int i = 0; i < 3; ++i) {
        sv[i].x = X[i] / 256.0;
        sv[i].y = Y[i] / 256.0;
    }
    Interp in;
    SetupInterp(ctx, sv, in);
    SpanShader shader(ctx, in);
    for (int y = y0; y <= y1; ++y) {
        int64_t PY = int64_t(y) * 256;
        int64_t lo = ctx.clip.left, hi = ctx.clip.right - 1;
        for (int e = 0; e < 3 && lo <= hi; ++e) {
            int64_t K = B[e] * PY + C[e];
            if (A[e] > 0)
                lo = std::max(lo, CeilDiv(-K, 256 * A[e]));
            else if (A[e] < 0)
                hi = std::min(hi, FloorDiv(K, -256 * A[e]));
            else if (K < 0)
                hi = lo - 1;
        }
        if (lo <= hi)
            shader.Shade(y, static_cast<int>(lo), static_cast<int>(hi + 1));
    }
}

// Planes of the clip volume as (a, b, c, d): inside when a x + b y + c z + d w >= 0.
constexpr double kPlanes[][4] = {
    {0, 0, 1, 0},       // near: z >= 0
    {0, 0, -1, 1},      // far: z <= w
    {1, 0, 0, kGuard},  // x >= -guard w
    {-1, 0, 0, kGuard}, // x <= guard w
    {0, 1, 0, kGuard},
    {0, -1, 0, kGuard},
};

double PlaneDistance(const ClipVertex& v, const double* p)
{
    return p[0] * v.p[0] + p[1] * v.p[1] + p[2] * v.p[2] + p[3] * v.p[3];
}

ClipVertex Lerp(const ClipVertex& a, const ClipVertex& b, double t)
{
    ClipVertex r;
    for (int i = 0; i < 4; ++i)
        r.p[i] = a.p[i] + (b.p[i] - a.p[i]) * t;
    for (int i = 0; i < kAttrs; ++i)
        r.a[i] = a.a[i] + (b.a[i] - a.a[i]) * t;
    return r;
}

// Positions and texture coordinates: a NaN or infinite one has no pixel or texel to land on.
bool Finite(const ClipVertex& v)
{
    for (double x : v.p)
        if (!std::isfinite(x))
            return false;
    for (double x : v.a)
        if (!std::isfinite(x))
            return false;
    return true;
}

inline double ViewportX(const Viewport& vp, double x, double invW)
{
    return vp.x + (x * invW + 1.0) * 0.5 * vp.width;
}

inline double ViewportY(const Viewport& vp, double y, double invW)
{
    return vp.y + (1.0 - y * invW) * 0.5 * vp.height;
}

ScreenVertex Project(const Context& ctx, const ClipVertex& v)
{
    const Viewport& vp = ctx.state->viewport;
    double invW = v.p[3] == 1.0 ? 1.0 : 1.0 / v.p[3]; // flat 2D drawing has w = 1 throughout
    ScreenVertex s;
    s.x = ViewportX(vp, v.p[0], invW);
    s.y = ViewportY(vp, v.p[1], invW);
    for (int i = 0; i < kAttrs; ++i)
        s.q[i] = v.a[i] * invW;
    s.q[kInvW] = invW;
    return s;
}

void DrawTriangle(const Context& ctx, const ClipVertex& a, const ClipVertex& b, const ClipVertex& c)
{
    if (!Finite(a) || !Finite(b) || !Finite(c))
        return;
    ClipVertex buf[2][16];
    int count = 3;
    buf[0][0] = a;
    buf[0][1] = b;
    buf[0][2] = c;
    int cur = 0;
    for (const auto& plane : kPlanes) {
        bool allIn = true;
        for (int i = 0; i < count && allIn; ++i)
            allIn = PlaneDistance(buf[cur][i], plane) >= 0.0;
        if (allIn)
            continue;
        int n = 0;
        for (int i = 0; i < count; ++i) {
            const ClipVertex& p = buf[cur][i];
            const ClipVertex& q = buf[cur][(i + 1) % count];
            double dp = PlaneDistance(p, plane), dq = PlaneDistance(q, plane);
            if (dp >= 0.0)
                buf[1 - cur][n++] = p;
            if ((dp >= 0.0) != (dq >= 0.0))
                buf[1 - cur][n++] = Lerp(p, q, dp / (dp - dq));
        }
        cur = 1 - cur;
        count = n;
        if (count < 3)
            return;
    }
    // w > 0 follows from near (z >= 0) and far (z <= w) only when z is; keep w strictly positive.
    ScreenVertex s[16];
    for (int i = 0; i < count; ++i) {
        if (!(buf[cur][i].p[3] > 1e-12))
            return;
        s[i] = Project(ctx, buf[cur][i]);
    }
    double area = 0.0;
    for (int i = 0; i < count; ++i) {
        const ScreenVertex& p = s[i];
        const ScreenVertex& q = s[(i + 1) % count];
        area += p.x * q.y - q.x * p.y;
    }
    // Positive area with y down is clockwise on screen.
    if ((ctx.cull == CULL_CW && area > 0.0) || (ctx.cull == CULL_CCW && area < 0.0))
        return;
    for (int i = 1; i + 1 < count; ++i)
        RasterTriangle(ctx, s[0], s[i], s[i + 1]);
}

// An axis-aligned quad (corners a, b, c, d as top-left, bottom-left, top-right, bottom-right
// or any mirror of that) with a constant colour and an axis-aligned texture mapping covers
// exactly the pixels its two triangles would; it is drawn as one rectangle of rows.
bool DrawRect(const Context& ctx, const ClipVertex& a, const ClipVertex& b, const ClipVertex& c, const ClipVertex& d)
{
    const ClipVertex* q[4] = {&a, &b, &c, &d};
    for (const ClipVertex* v : q) {
        if (!Finite(*v) || v->p[3] != a.p[3] || !(v->p[3] > 1e-12))
            return false;
        for (const auto& plane : kPlanes)
            if (PlaneDistance(*v, plane) < 0.0)
                return false;
    }
    for (int k = 0; k < kColorAttrs; ++k)
        if (b.a[k] != a.a[k] || c.a[k] != a.a[k] || d.a[k] != a.a[k])
            return false;
    for (int t = 0; t < 2; ++t) {
        int ku = kColorAttrs + 2 * t, kv = ku + 1;
        if (a.a[ku] != b.a[ku] || c.a[ku] != d.a[ku] || a.a[kv] != c.a[kv] || b.a[kv] != d.a[kv])
            return false;
    }
    ScreenVertex s[4];
    int64_t X[4], Y[4];
    for (int i = 0; i < 4; ++i) {
        s[i] = Project(ctx, *q[i]);
        X[i] = RoundHalfAway(s[i].x * 256.0);
        Y[i] = RoundHalfAway(s[i].y * 256.0);
        s[i].x = X[i] / 256.0;
        s[i].y = Y[i] / 256.0;
    }
    if (X[0] != X[1] || X[2] != X[3] || Y[0] != Y[2] || Y[1] != Y[3])
        return false;
    int64_t cross = (X[1] - X[0]) * (Y[2] - Y[0]) - (Y[1] - Y[0]) * (X[2] - X[0]);
    if (cross == 0)
        return true;
    if ((ctx.cull == CULL_CW && cross > 0) || (ctx.cull == CULL_CCW && cross < 0))
        return true;
    int64_t xs = std::min(X[0], X[2]), xe = std::max(X[0], X[2]);
    int64_t ys = std::min(Y[0], Y[1]), ye = std::max(Y[0], Y[1]);
    // Left and top edges take the pixel centres on them, right and bottom edges do not.
    int64_t x0 = std::max<int64_t>(CeilDiv(xs, 256), ctx.clip.left);
    int64_t x1 = std::min<int64_t>(CeilDiv(xe, 256), ctx.clip.right);
    int64_t y0 = std::max<int64_t>(CeilDiv(ys, 256), ctx.clip.top);
    int64_t y1 = std::min<int64_t>(CeilDiv(ye, 256), ctx.clip.bottom);
    if (x0 >= x1 || y0 >= y1)
        return true;
    // Small rectangles land anywhere in the target: start fetching their rows before the
    // set-up below, so that the cache misses overlap with it and with each other.
    PixelBuffer& target = *ctx.target;
    bool narrow = x1 - x0 <= 64 && target.Is32();
    constexpr int64_t kAhead = 16;
    auto prefetch = [&](int64_t y) {
        if (!narrow || y >= y1)
            return;
        const uint8_t* row = target.Row(static_cast<int>(y));
        for (int64_t b = x0 * 4; b < x1 * 4; b += 64)
            PrefetchLine(row + b);
        PrefetchLine(row + x1 * 4 - 1);
    };
    for (int64_t y = y0; y < std::min(y1, y0 + kAhead); ++y)
        prefetch(y);
    Interp in;
    // Most small rectangles are texels copied one to one: try that on the few planes it needs.
    bool tryDirect = ctx.stageTexture[0] && !ctx.shader;
    if (tryDirect) {
        SetupInterp(ctx, s, in, true);
        SpanShader direct(ctx, in);
        if (direct.ShadeRect(static_cast<int>(y0), static_cast<int>(y1), static_cast<int>(x0), static_cast<int>(x1),
                             [&](int y) { prefetch(y + kAhead); }))
            return true;
    }
    // (Without a texture in stage 0 or with a pixel program there are no whole rows to copy.)
    SetupInterp(ctx, s, in);
    SpanShader shader(ctx, in);
    if (!tryDirect && shader.ShadeSolidRect(static_cast<int>(y0), static_cast<int>(y1), static_cast<int>(x0),
                                            static_cast<int>(x1), [&](int y) { prefetch(y + kAhead); }))
        return true;
    for (int64_t y = y0; y < y1; ++y) {
        prefetch(y + kAhead);
        shader.Shade(static_cast<int>(y), static_cast<int>(x0), static_cast<int>(x1));
    }
    return true;
}

bool SameVertex(const ClipVertex& a, const ClipVertex& b)
{
    return std::memcmp(&a, &b, sizeof(ClipVertex)) == 0;
}

void ShadePixel(const Context& ctx, int x, int y, const ScreenVertex& v)
{
    Interp in;
    in.x0 = x;
    in.y0 = y;
    in.perspective = false;
    double w = v.q[kInvW];
    for (int k = 0; k < kAttrs; ++k)
        in.base[k] = v.q[k] / w;
    in.base[kInvW] = 1.0;
    double c[4] = {in.base[0], in.base[1], in.base[2], in.base[3]};
    in.constantColor = true;
    in.color = PackColor(c);
    SpanShader shader(ctx, in);
    shader.Shade(y, x, x + 1);
}

// Lines step along their major axis, one pixel per column (or row), leaving out the end pixel.
void DrawLine(const Context& ctx, const ClipVertex& a, const ClipVertex& b)
{
    if (!Finite(a) || !Finite(b))
        return;
    ClipVertex p = a, q = b;
    for (const auto& plane : kPlanes) {
        double dp = PlaneDistance(p, plane), dq = PlaneDistance(q, plane);
        if (dp < 0.0 && dq < 0.0)
            return;
        if (dp < 0.0)
            p = Lerp(p, q, dp / (dp - dq));
        else if (dq < 0.0)
            q = Lerp(p, q, dp / (dp - dq));
    }
    if (!(p.p[3] > 1e-12) || !(q.p[3] > 1e-12))
        return;
    ScreenVertex s0 = Project(ctx, p), s1 = Project(ctx, q);
    double dx = s1.x - s0.x, dy = s1.y - s0.y;
    bool xMajor = std::fabs(dx) >= std::fabs(dy);
    double start = xMajor ? s0.x : s0.y, end = xMajor ? s1.x : s1.y, length = end - start;
    if (length == 0.0)
        return;
    int64_t i0 = static_cast<int64_t>(std::floor(start + 0.5)), i1 = static_cast<int64_t>(std::floor(end + 0.5));
    int64_t step = i1 > i0 ? 1 : -1;
    const IntRect& clip = ctx.clip;
    for (int64_t i = i0; i != i1; i += step) {
        double t = (static_cast<double>(i) - start) / length;
        double minor = xMajor ? s0.y + dy * t : s0.x + dx * t;
        int64_t j = static_cast<int64_t>(std::floor(minor + 0.5));
        int64_t x = xMajor ? i : j, y = xMajor ? j : i;
        if (x < clip.left || x >= clip.right || y < clip.top || y >= clip.bottom)
            continue;
        ScreenVertex v;
        double tc = std::clamp(t, 0.0, 1.0);
        for (int k = 0; k <= kAttrs; ++k)
            v.q[k] = s0.q[k] + (s1.q[k] - s0.q[k]) * tc;
        ShadePixel(ctx, static_cast<int>(x), static_cast<int>(y), v);
    }
}

struct Layout {
    int diffuse = -1;
    int tex = 0;
    int texCount = 0;
    int size = 0;
};

bool ReadLayout(unsigned fvf, int stride, Layout& layout)
{
    if (!(fvf & FVF_XYZ))
        return false;
    int offset = 12;
    if (fvf & FVF_NORMAL)
        offset += 12;
    if (fvf & FVF_DIFFUSE) {
        layout.diffuse = offset;
        offset += 4;
    }
    layout.texCount = static_cast<int>((fvf >> 8) & 0xF);
    if (layout.texCount > 2)
        return false;
    layout.tex = offset;
    offset += 8 * layout.texCount;
    layout.size = offset;
    return stride >= offset;
}

Matrix Multiply(const Matrix& a, const Matrix& b)
{
    Matrix r{};
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            float s = 0.0f;
            for (int k = 0; k < 4; ++k)
                s += a.m[4 * i + k] * b.m[4 * k + j];
            r.m[4 * i + j] = s;
        }
    return r;
}

// A vertex position through the combined matrix: component j of the clip-space position.
inline double Transformed(const float* pos, const Matrix& m, int j)
{
    return double(pos[0]) * m.m[j] + double(pos[1]) * m.m[4 + j] + double(pos[2]) * m.m[8 + j] + m.m[12 + j];
}

void FetchVertex(const uint8_t* v, const Layout& layout, const Matrix& m, ClipVertex& cv)
{
    float pos[3];
    std::memcpy(pos, v, 12);
    for (int j = 0; j < 4; ++j)
        cv.p[j] = Transformed(pos, m, j);
    uint32_t diffuse = 0xFFFFFFFFu;
    if (layout.diffuse >= 0)
        std::memcpy(&diffuse, v + layout.diffuse, 4);
    cv.a[0] = (diffuse >> 16) & 0xFF;
    cv.a[1] = (diffuse >> 8) & 0xFF;
    cv.a[2] = diffuse & 0xFF;
    cv.a[3] = diffuse >> 24;
    for (int t = 0; t < 2; ++t) {
        float uv[2] = {0.0f, 0.0f};
        if (t < layout.texCount)
            std::memcpy(uv, v + layout.tex + 8 * t, 8);
        cv.a[4 + 2 * t] = uv[0];
        cv.a[5 + 2 * t] = uv[1];
    }
}

inline uint64_t Bits(double d)
{
    uint64_t b;
    std::memcpy(&b, &d, 8);
    return b;
}

// The texel origins of one-to-one quads worked out so far, by all that they depend on: text
// draws the same glyphs over and over, each at a few sub-pixel offsets. An entry is one cache line.
struct TexelSetups {
    // All of it in six words, made in registers: the coordinates' bit patterns (they come
    // from floats), 1 / w's, the corners apart in 1/256 pixel, the texture's size, the first
    // corner's offset within its pixel and whether each filter is linear (all that the
    // origin takes from them).
    struct Key {
        uint64_t w[6];
        bool operator==(const Key&) const = default;
    };
    static Key MakeKey(float ua, float uc, float va, float vb, double invW, int32_t dx, int32_t dy, int width,
                       int height, int64_t xa, int64_t ya, bool linearMin, bool linearMag)
    {
        auto pair = [](uint32_t lo, uint32_t hi) { return uint64_t(hi) << 32 | lo; };
        return Key{{pair(std::bit_cast<uint32_t>(ua), std::bit_cast<uint32_t>(uc)),
                    pair(std::bit_cast<uint32_t>(va), std::bit_cast<uint32_t>(vb)), std::bit_cast<uint64_t>(invW),
                    pair(uint32_t(dx), uint32_t(dy)), pair(uint32_t(width), uint32_t(height)),
                    uint64_t(xa & 255) | uint64_t(ya & 255) << 8 | uint64_t(linearMin) << 16 |
                        uint64_t(linearMag) << 17}};
    }
    struct alignas(64) Entry {
        Key key{};
        int32_t ix = 0, iy = 0;
        bool valid = false, direct = false;
    };
    static constexpr int kBits = 9;
    Entry entries[size_t(1) << kBits];

    Entry& At(const Key& k)
    {
        // The high bits of a product by an odd constant depend on every bit of the factor
        // (1 / w, word 2, is the same for the quads of a draw).
        const uint64_t* w = k.w;
        uint64_t h = w[0] * 0x9E3779B97F4A7C15ull ^ w[1] * 0xC2B2AE3D27D4EB4Full ^ w[3] * 0x165667B19E3779F9ull ^
                     w[4] * 0x27D4EB2F165667C5ull ^ w[5] * 0xFF51AFD7ED558CCDull;
        return entries[h >> (64 - kBits)];
    }
};
thread_local TexelSetups gTexelSetups;

// The stage operations and arguments a constant colour goes through.
constexpr TextureStageState kStageOps[6] = {TextureStageState::ColorOp,   TextureStageState::ColorArg1,
                                            TextureStageState::ColorArg2, TextureStageState::AlphaOp,
                                            TextureStageState::AlphaArg1, TextureStageState::AlphaArg2};

// The constant sources the untextured stages made of diffuse colours so far.
struct SolidSources {
    struct Key {
        uint32_t diffuse;
        const SpanKernels* kernels;
        uint32_t ops[12];
        bool textured[2];
        bool operator==(const Key&) const = default;
    };
    struct Entry {
        Key key{};
        bool valid = false, constant = false;
        uint32_t color = 0;
    };
    static constexpr size_t kSize = 256;
    Entry entries[kSize];

    Entry& At(const Key& k)
    {
        uint32_t h = k.diffuse;
        for (uint32_t op : k.ops)
            h = (h ^ op) * 0x85EBCA77u + 0x9E3779B9u;
        h ^= (k.diffuse >> 16) ^ static_cast<uint32_t>(reinterpret_cast<uintptr_t>(k.kernels) >> 4);
        // Every bit of the colour reaches the low bits.
        h ^= h >> 16;
        h *= 0x85EBCA6Bu;
        h ^= h >> 13;
        h *= 0xC2B2AE35u;
        h ^= h >> 16;
        return entries[h % kSize];
    }
};
thread_local SolidSources gSolidSources;

// The quads a 2D frame is made of, straight from the caller's vertices: flat (one w for the
// four corners), inside the guard band and the depth range, axis-aligned, one colour, texels one to
// one on pixels (or no texture at all). Each is set up once, in the arithmetic DrawRect uses, so the bytes are its
// bytes; a quad of any other kind is left to DrawRect (Draw returns false, nothing drawn).
// Each quad is blended a few quads after it was set up, so that its rows are fetched by then.
class QuadRun {
public:
    QuadRun(const Context& ctx, const Matrix& m, const Layout& layout, const uint8_t* bytes, int stride)
        : mCtx(ctx), mM(m), mLayout(layout), mBytes(bytes), mStride(static_cast<size_t>(stride))
    {
        on = FastPaths() && ((ctx.texelRows && !ctx.samplers[0].opaque) || ctx.solidRows);
        mKu = 2 * ctx.texCoordIndex[0];
        // A matrix that scales and moves x and y apart and leaves z = 0 at one depth and w
        // (a 2D frame's, under any of its projections): clip x is px m0 + m12 and clip y is
        // py m5 + m13, exactly the sums the full transform makes, for corners with z = 0 (the
        // terms dropped are zero products added to a nonzero sum; a zero sum's sign is lost at
        // the viewport's + 1).
        const float* e = m.m;
        bool finite = true;
        for (int i = 0; i < 16; ++i)
            finite = finite && std::isfinite(e[i]);
        const double z = e[14], w = e[15];
        mFlat = on && finite && e[1] == 0 && e[2] == 0 && e[3] == 0 && e[4] == 0 && e[6] == 0 && e[7] == 0 &&
                w > 1e-12 && w < 1e30 && z >= 0.0 && z <= w;
        mFlatGuard = kGuard * w;
        mFlatInvW = InvW(w);
        mUnitW = mFlatInvW == 1.0;
        // The viewport in 1/256 pixel: (vp.x + (x + 1) 0.5 width) 256 is vp.x 256 + (x + 1) 128 width,
        // every step a scaling by a power of two or an exact conversion, so the same rounding.
        const Viewport& vp = ctx.state->viewport;
        mVpX256 = double(vp.x) * 256.0;
        mVpY256 = double(vp.y) * 256.0;
        mHalfW256 = double(vp.width) * 128.0;
        mHalfH256 = double(vp.height) * 128.0;
        mSameFilters = !ctx.samplers[0].tex || ctx.samplers[0].minFilter == ctx.samplers[0].magFilter;
        PixelBuffer& target = *ctx.target;
        if (ctx.texelRows && ctx.kind == BlendKind::Over && target.format == Format::A8R8G8B8 && target.pitch % 4 == 0) {
            mOverRect = ctx.kernels->overRect;
            mTargetRow0 = target.Row32(0);
            mTargetPitch = target.pitch / 4;
            mTexWidth = ctx.samplers[0].tex->width;
        }
    }

    bool on = false;

    // Corners a, b, c, d: top-left, bottom-left, top-right, bottom-right or a mirror of that.
    bool Draw(int a, int b, int c, int d)
    {
        if (mFlat) {
            int drawn = DrawFlat(a, b, c, d);
            if (drawn >= 0)
                return drawn != 0;
        }
        Corner q[4];
        if (!Fetch(a, q[0]) || !Fetch(b, q[1]) || !Fetch(c, q[2]) || !Fetch(d, q[3]))
            return false;
        if (q[1].w != q[0].w || q[2].w != q[0].w || q[3].w != q[0].w || q[1].color != q[0].color ||
            q[2].color != q[0].color || q[3].color != q[0].color)
            return false;
        for (int t = 0; t < 4; t += 2)
            if (q[0].uv[t] != q[1].uv[t] || q[2].uv[t] != q[3].uv[t] || q[0].uv[t + 1] != q[2].uv[t + 1] ||
                q[1].uv[t + 1] != q[3].uv[t + 1])
                return false;
        const double invW = InvW(q[0].w);
        const Viewport& vp = mCtx.state->viewport;
        for (Corner& k : q) {
            k.X = RoundHalfAway(ViewportX(vp, k.x, invW) * 256.0);
            k.Y = RoundHalfAway(ViewportY(vp, k.y, invW) * 256.0);
        }
        if (q[0].X != q[1].X || q[2].X != q[3].X || q[0].Y != q[2].Y || q[1].Y != q[3].Y)
            return false;
        // The coordinates were floats in the vertices: back to them exactly.
        return Rect(q[0].X, q[2].X, q[0].Y, q[1].Y, q[0].color, static_cast<float>(q[0].uv[mKu]),
                    static_cast<float>(q[2].uv[mKu]), static_cast<float>(q[0].uv[mKu + 1]),
                    static_cast<float>(q[1].uv[mKu + 1]), invW);
    }

    // The quad of corners at (xa, ya), (xa, yb), (xc, ya), (xc, yb) in 1/256 pixel, with texture
    // coordinates ua at a and b, uc at c and d, va at a and c, vb at b and d.
    bool Rect(int64_t xa, int64_t xc, int64_t ya, int64_t yb, uint32_t color, float uaIn, float ucIn, float vaIn,
              float vbIn, double invW)
    {
        // The cross product of b - a and c - a: b lies below a, c beside it.
        const int64_t cross = (ya - yb) * (xc - xa);
        if (cross == 0 || (mCtx.cull == CULL_CW && cross > 0) || (mCtx.cull == CULL_CCW && cross < 0))
            return true;
        const int64_t xs = std::min(xa, xc), xe = std::max(xa, xc);
        const int64_t ys = std::min(ya, yb), ye = std::max(ya, yb);
        // Left and top edges take the pixel centres on them, right and bottom edges do not.
        // (Ceiling division by 256: the negated floor of the negated value, by an arithmetic shift.)
        auto ceil256 = [](int64_t v) { return -((-v) >> 8); };
        const int64_t cx0 = ceil256(xs), cx1 = ceil256(xe), cy0 = ceil256(ys), cy1 = ceil256(ye);
        const IntRect& clip = mCtx.clip;
        // Inside the clip (a glyph's, a sprite's): the pixels are the quad's own.
        const bool whole = cx0 >= clip.left && cx1 <= clip.right && cy0 >= clip.top && cy1 <= clip.bottom;
        int x0, x1, y0, y1;
        if (whole) [[likely]] {
            x0 = static_cast<int>(cx0), x1 = static_cast<int>(cx1);
            y0 = static_cast<int>(cy0), y1 = static_cast<int>(cy1);
        } else {
            x0 = static_cast<int>(std::max<int64_t>(cx0, clip.left));
            x1 = static_cast<int>(std::min<int64_t>(cx1, clip.right));
            y0 = static_cast<int>(std::max<int64_t>(cy0, clip.top));
            y1 = static_cast<int>(std::min<int64_t>(cy1, clip.bottom));
        }
        if (x0 >= x1 || y0 >= y1)
            return true;
        if (mCtx.solidRows)
            return Solid(color, x0, x1, y0, y1);
        const int64_t X[3] = {xa, xa, xc}, Y[3] = {ya, yb, ya};
        // The texel origin depends on the quad's size, its corners' sub-pixel offsets and its
        // texture coordinates, not on where it lies: a quad the clip leaves whole looks it up.
        int64_t ix = 0, iy = 0;
        const Sampler& smp = mCtx.samplers[0];
        const int64_t dx = xc - xa, dy = yb - ya;
        if (whole && dx == int32_t(dx) && dy == int32_t(dy)) {
            const TexelSetups::Key key = TexelSetups::MakeKey(
                uaIn, ucIn, vaIn, vbIn, invW, static_cast<int32_t>(dx), static_cast<int32_t>(dy), smp.tex->width,
                smp.tex->height, xa, ya, smp.minFilter == TEXF_LINEAR, smp.magFilter == TEXF_LINEAR);
            TexelSetups::Entry& e = mTexelSetups.At(key);
            if (!(e.valid && e.key == key)) {
                e.key = key;
                e.valid = true;
                e.direct = TexelOrigin(X, Y, x0, x1, y0, y1, uaIn, ucIn, vaIn, vbIn, invW, ix, iy);
                e.ix = static_cast<int32_t>(ix);
                e.iy = static_cast<int32_t>(iy);
            }
            if (!e.direct)
                return false;
            ix = e.ix;
            iy = e.iy;
        } else if (!TexelOrigin(X, Y, x0, x1, y0, y1, uaIn, ucIn, vaIn, vbIn, invW, ix, iy)) {
            return false;
        }
        const uint32_t* first = smp.tex->Row32(static_cast<int>(iy)) + ix;
        // Its target rows come into the cache while the quads before it are blended: the
        // line of each row's first pixel, and of its last where that is another. Where the
        // rows lie whole lines apart, that is the same for every row.
        if (x1 - x0 <= 64) {
            const PixelBuffer& target = *mCtx.target;
            const uint8_t* row = target.Row(y0) + 4 * static_cast<ptrdiff_t>(x0);
            const ptrdiff_t last = 4 * static_cast<ptrdiff_t>(x1 - x0) - 1;
            const int rows = std::min(y1 - y0, 16);
            if (target.pitch % 64 == 0 && (reinterpret_cast<uintptr_t>(row) & 63) + last < 64) {
                for (int y = 0; y < rows; ++y, row += target.pitch)
                    PrefetchLine(row);
            } else {
                for (int y = 0; y < rows; ++y, row += target.pitch) {
                    PrefetchLine(row);
                    PrefetchLine(row + last);
                }
            }
        }
        if (mPendingCount == kAhead)
            BlendOldest();
        mPending[(mPendingFirst + mPendingCount++) & (kAhead - 1)] =
            Pending{first, mCtx.stage0Modulates ? color : 0xFFFFFFFFu, x0, x1, y0, y1};
        return true;
    }

    // The first texel of a quad drawn one to one (DirectRows on its two planes), as (ix, iy);
    // false when its texels do not land one to one on whole texels inside the texture.
    bool TexelOrigin(const int64_t* X, const int64_t* Y, int x0, int x1, int y0, int y1, double uaIn, double ucIn,
                     double vaIn, double vbIn, double invW, int64_t& ixOut, int64_t& iyOut) const
    {
        // The texture planes through corners a, b, c at their snapped positions, as SetupInterp.
        double sx[3], sy[3];
        for (int i = 0; i < 3; ++i) {
            sx[i] = static_cast<double>(X[i]) / 256.0;
            sy[i] = static_cast<double>(Y[i]) / 256.0;
        }
        double dx1 = sx[1] - sx[0], dy1 = sy[1] - sy[0], dx2 = sx[2] - sx[0], dy2 = sy[2] - sy[0];
        double det = dx1 * dy2 - dx2 * dy1;
        // Corners a and b share u and a column (dx1 = 0), a and c share v and a row (dy2 = 0):
        // u along y and v along x come out zero (of either sign, which nothing below can tell),
        // the other two steps are PlaneSteps' own quotients.
        double ua = uaIn, uc = ucIn, va = vaIn, vb = vbIn;
        if (invW != 1.0) [[unlikely]] {
            ua = Flat(uaIn, invW), uc = Flat(ucIn, invW);
            va = Flat(vaIn, invW), vb = Flat(vbIn, invW);
        }
        Plane u{ua, PlaneDx(ua, ua, uc, dy1, dy2, det), 0.0, sx[0], sy[0]};
        Plane v{va, 0.0, PlaneDy(va, vb, va, dx1, dx2, det), sx[0], sy[0]};
        const Sampler& smp = mCtx.samplers[0];
        bool minify = false;
        if (!mSameFilters) {
            double su = std::max(std::fabs(u.dx), std::fabs(u.dy)) / 1.0 * smp.tex->width;
            double sv = std::max(std::fabs(v.dx), std::fabs(v.dy)) / 1.0 * smp.tex->height;
            minify = su > 1.0 || sv > 1.0;
        }
        // DirectRows on these two planes, each value worked out once: u does not change down
        // the rectangle (its step along y is zero, so the first and last rows share their
        // texel column) and v does not change along a row.
        const int tw = smp.tex->width, th = smp.tex->height;
        if (Sampler::ToFixed(u.dx * tw) != 65536)
            return false;
        const int64_t tx = Sampler::ToFixed((u.base + u.dx * (x0 - u.x0)) * tw - 0.5);
        const int64_t ty = Sampler::ToFixed((v.base + v.dy * (y0 - v.y0)) * th - 0.5);
        const int64_t tyLast = Sampler::ToFixed((v.base + v.dy * ((y1 - 1) - v.y0)) * th - 0.5);
        const bool linear = (minify ? smp.minFilter : smp.magFilter) == TEXF_LINEAR;
        if (linear && ((tx | ty | tyLast) & 0xFFFF) != 0)
            return false;
        const int64_t ix = (tx + 32768) >> 16, iy = (ty + 32768) >> 16, iyLast = (tyLast + 32768) >> 16;
        if (ix < 0 || ix + (x1 - x0) > tw || iy < 0 || iyLast >= th || iyLast - iy != y1 - 1 - y0)
            return false;
        ixOut = ix;
        iyOut = iy;
        return true;
    }

    bool Solid(uint32_t diffuse, int x0, int x1, int y0, int y1)
    {
        if (!mSolidKnown || diffuse != mSolidDiffuse) {
            // What the stages make of a colour depends on it and on the stages' operations
            // alone (no texture runs): widgets fill in a few colours, draw after draw.
            SolidSources::Key key{diffuse, mCtx.kernels, {}, {mCtx.stageTexture[0], mCtx.stageTexture[1]}};
            for (int st = 0; st < 2; ++st)
                for (int k = 0; k < 6; ++k)
                    key.ops[6 * st + k] = mCtx.state->stage[st][int(kStageOps[k])];
            SolidSources::Entry& e = gSolidSources.At(key);
            if (!(e.valid && e.key == key)) {
                Interp in;
                in.constantColor = true;
                in.color = diffuse;
                SpanShader shader(mCtx, in);
                SpanSource src = shader.ConstantSource();
                e = SolidSources::Entry{key, true, src.constant, src.c};
            }
            mSolidKnown = true;
            mSolidDiffuse = diffuse;
            mSolidConstant = e.constant;
            mSolid = e.color;
        }
        if (!mSolidConstant)
            return false;
        Flush();
        SolidRows(mCtx, mSolid, y0, y1, x0, x1, mScratch, [](int) {});
        return true;
    }

    // The quad as Draw takes it when the matrix is flat (see the constructor) and its corners
    // lie at z = 0: 1 drawn, 0 left to DrawRect, -1 not of that kind (Draw's general way decides).
    // Two x and two y values make the four corners; each goes through the transform and the
    // viewport once, in the arithmetic of Fetch and Draw, so the corners are theirs.
    int DrawFlat(int a, int b, int c, int d)
    {
        const uint8_t* v[4] = {Vertex(a), Vertex(b), Vertex(c), Vertex(d)};
        float pos[4][3];
        for (int i = 0; i < 4; ++i)
            std::memcpy(pos[i], v[i], 12);
        if (pos[0][2] != 0.0f || pos[1][2] != 0.0f || pos[2][2] != 0.0f || pos[3][2] != 0.0f ||
            pos[0][0] != pos[1][0] || pos[2][0] != pos[3][0] || pos[0][1] != pos[2][1] || pos[1][1] != pos[3][1])
            return -1;
        uint32_t color[4] = {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu};
        if (mLayout.diffuse >= 0)
            for (int i = 0; i < 4; ++i)
                std::memcpy(&color[i], v[i] + mLayout.diffuse, 4);
        if (color[1] != color[0] || color[2] != color[0] || color[3] != color[0])
            return -1;
        float uv[4][4] = {};
        for (int i = 0; i < 4; ++i)
            for (int t = 0; t < mLayout.texCount; ++t) {
                std::memcpy(uv[i] + 2 * t, v[i] + mLayout.tex + 8 * t, 8);
                if (!std::isfinite(uv[i][2 * t]) || !std::isfinite(uv[i][2 * t + 1]))
                    return -1;
            }
        for (int t = 0; t < 2 * mLayout.texCount; t += 2)
            if (uv[0][t] != uv[1][t] || uv[2][t] != uv[3][t] || uv[0][t + 1] != uv[2][t + 1] ||
                uv[1][t + 1] != uv[3][t + 1])
                return -1;
        return FlatCorners(pos[0][0], pos[2][0], pos[0][1], pos[1][1], color[0], uv[0][mKu], uv[2][mKu],
                           uv[0][mKu + 1], uv[1][mKu + 1]);
    }

    // A rectangle of DrawRects, as DrawFlat takes the four corners it stands for.
    int DrawRectQuad(const RectQuad& q)
    {
        if (!std::isfinite(q.u0) || !std::isfinite(q.v0) || !std::isfinite(q.u1) || !std::isfinite(q.v1))
            return -1;
        return FlatCorners(q.x0, q.x1, q.y0, q.y1, q.color, q.u0, q.u1, q.v0, q.v1);
    }

    bool Flat() const { return mFlat; }

    // The corners' two x (a, c) and two y (a, b) values at z = 0, one colour, the texture
    // coordinates ua at a and b, uc at c and d, va at a and c, vb at b and d.
    int FlatCorners(float xaIn, float xcIn, float yaIn, float ybIn, uint32_t color, float ua, float uc, float va,
                    float vb)
    {
        const float* e = mM.m;
        const double xa = double(xaIn) * e[0] + e[12], xc = double(xcIn) * e[0] + e[12];
        const double ya = double(yaIn) * e[5] + e[13], yb = double(ybIn) * e[5] + e[13];
        auto inside = [this](double x) { return x >= -mFlatGuard && x <= mFlatGuard; };
        if (!inside(xa) || !inside(xc) || !inside(ya) || !inside(yb))
            return -1;
        const double invW = mFlatInvW;
        // x invW is x itself when w is 1 (a 2D frame's), else the product ViewportX makes.
        auto sx = [&](double x) { return RoundHalfAway(mVpX256 + ((mUnitW ? x : x * invW) + 1.0) * mHalfW256); };
        auto sy = [&](double y) { return RoundHalfAway(mVpY256 + (1.0 - (mUnitW ? y : y * invW)) * mHalfH256); };
        // The rows of a line of text share their two y values: those are rounded once.
        if (ya != mLastYa || yb != mLastYb) {
            mLastYa = ya;
            mLastYb = yb;
            mLastYA = sy(ya);
            mLastYB = sy(yb);
        }
        return Rect(sx(xa), sx(xc), mLastYA, mLastYB, color, ua, uc, va, vb, invW) ? 1 : 0;
    }

    // Draws the quad held back; before any other primitive and at the end of the draw.
    void Flush()
    {
        while (mPendingCount > 0)
            BlendOldest();
    }

private:
    struct Corner {
        double x, y, w; // clip space
        int64_t X, Y;   // screen position in 1/256 pixel
        double uv[4];   // both coordinate sets
        uint32_t color;
    };

    const uint8_t* Vertex(int i) const { return mBytes + static_cast<size_t>(i) * mStride; }

    // The quads of a 2D frame share one w: its reciprocal is worked out once.
    double InvW(double w)
    {
        if (w != mLastW) {
            mLastW = w;
            mLastInvW = mLastW == 1.0 ? 1.0 : 1.0 / mLastW;
        }
        return mLastInvW;
    }

    bool Fetch(int i, Corner& out) const
    {
        const uint8_t* v = Vertex(i);
        float pos[3];
        std::memcpy(pos, v, 12);
        double x = Transformed(pos, mM, 0), y = Transformed(pos, mM, 1), z = Transformed(pos, mM, 2),
               w = Transformed(pos, mM, 3);
        // Inside every clip plane (a position that is not finite makes x so too). Below 1e30
        // the tint read back through 1 / w is the vertex colour exactly.
        if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(z) || !(w > 1e-12 && w < 1e30) ||
            !(z >= 0.0 && z <= w) || !(x >= -kGuard * w && x <= kGuard * w && y >= -kGuard * w && y <= kGuard * w))
            return false;
        out.w = w;
        out.color = 0xFFFFFFFFu;
        if (mLayout.diffuse >= 0)
            std::memcpy(&out.color, v + mLayout.diffuse, 4);
        float uv[4] = {0.0f, 0.0f, 0.0f, 0.0f};
        if (mLayout.texCount >= 1)
            std::memcpy(uv, v + mLayout.tex, 8);
        if (mLayout.texCount == 2)
            std::memcpy(uv + 2, v + mLayout.tex + 8, 8);
        for (int k = 0; k < 4; ++k) {
            if (!std::isfinite(uv[k]))
                return false;
            out.uv[k] = uv[k];
        }
        out.x = x;
        out.y = y;
        return true;
    }

    // As Project and SetupInterp: times 1 / w for the screen, divided by it again for the planes.
    static double Flat(double a, double invW) { return invW == 1.0 ? a : a * invW / invW; }

    struct Pending {
        const uint32_t* first;
        uint32_t tint;
        int x0, x1, y0, y1;
    };

    const Context& mCtx;
    void BlendOldest()
    {
        const Pending& p = mPending[mPendingFirst];
        mPendingFirst = (mPendingFirst + 1) & (kAhead - 1);
        --mPendingCount;
        if (mOverRect) {
            // BlendRows' own way for source-over into a 32-bit target, worked out once.
            mOverRect(mTargetRow0 + p.y0 * mTargetPitch + p.x0, mTargetPitch, p.first, mTexWidth, p.x1 - p.x0,
                      p.y1 - p.y0, p.tint);
            return;
        }
        BlendRows(mCtx, p.first, p.tint, p.y0, p.y1, p.x0, p.x1, mScratch, [](int) {});
    }

    // Quads set up and waiting for their rows, blended oldest first (a ring of a power of two).
    static constexpr unsigned kAhead = 4;
    static_assert((kAhead & (kAhead - 1)) == 0);
    Pending mPending[kAhead]; // written before it is read: left unset per draw
    unsigned mPendingFirst = 0, mPendingCount = 0;
    TexelSetups& mTexelSetups = gTexelSetups;
    OverRectFn mOverRect = nullptr;
    uint32_t* mTargetRow0 = nullptr;
    ptrdiff_t mTargetPitch = 0, mTexWidth = 0;
    const Matrix& mM;
    const Layout& mLayout;
    const uint8_t* mBytes;
    size_t mStride;
    int mKu = 0;
    double mLastW = 1.0, mLastInvW = 1.0;
    bool mFlat = false, mUnitW = true, mSameFilters = true;
    double mFlatGuard = 0, mFlatInvW = 1.0;
    double mVpX256 = 0, mVpY256 = 0, mHalfW256 = 0, mHalfH256 = 0;
    // The last two clip-space y values and their screen rows (NaN matches nothing).
    double mLastYa = std::numeric_limits<double>::quiet_NaN(), mLastYb = mLastYa;
    int64_t mLastYA = 0, mLastYB = 0;
    bool mSolidKnown = false, mSolidConstant = false;
    uint32_t mSolidDiffuse = 0, mSolid = 0;
    uint32_t mScratch[kChunk];
};

// The context of a draw in the device's state; false when its clip is empty (nothing drawn).
bool PrepareContext(Context& ctx, const SoftDevice::State& state, int texCount)
{
    ctx.state = &state;
    ctx.target = &state.renderTarget->Buffer();
    ctx.kernels = &ActiveKernels();
    const Viewport& vp = state.viewport;
    ctx.clip = IntRect{std::max(0, vp.x), std::max(0, vp.y), std::min(ctx.target->width, vp.x + vp.width),
                       std::min(ctx.target->height, vp.y + vp.height)};
    if (state.render[int(RenderState::ScissorTestEnable)]) {
        ctx.clip.left = std::max(ctx.clip.left, state.scissor.left);
        ctx.clip.top = std::max(ctx.clip.top, state.scissor.top);
        ctx.clip.right = std::min(ctx.clip.right, state.scissor.right);
        ctx.clip.bottom = std::min(ctx.clip.bottom, state.scissor.bottom);
    }
    if (ctx.clip.right <= ctx.clip.left || ctx.clip.bottom <= ctx.clip.top)
        return false;
    ClassifyBlend(ctx);
    ctx.cull = state.render[int(RenderState::CullMode)];
    ctx.texCount = texCount;
    ctx.shader = state.pixelShader ? state.pixelShader->GetCode().get() : nullptr;
    for (int s = 0; s < SoftDevice::kStages; ++s) {
        SoftTexture* t = state.textures[s];
        if (t == nullptr || t->mLocked)
            continue;
        Sampler& smp = ctx.samplers[s];
        smp.tex = &t->Buffer();
        smp.opaque = t->Desc().format == Format::X8R8G8B8;
        smp.addressU = state.sampler[s][int(SamplerState::AddressU)];
        smp.addressV = state.sampler[s][int(SamplerState::AddressV)];
        smp.magFilter = state.sampler[s][int(SamplerState::MagFilter)];
        smp.minFilter = state.sampler[s][int(SamplerState::MinFilter)];
        ctx.stageTexture[s] = true;
        ctx.texCoordIndex[s] = texCount > s ? s : 0;
    }

    ctx.texelRows = TexelRowStages(ctx);
    ctx.solidRows = SolidStages(ctx);
    ctx.stage0Modulates = state.stage[0][int(TextureStageState::ColorOp)] == TOP_MODULATE;
    return true;
}

} // namespace

// World, view and projection as one matrix, made again only after one of them changes.
const Matrix& SoftDevice::CombinedMatrix()
{
    if (!mCombinedKnown) {
        mCombined = Multiply(Multiply(mState.world, mState.view), mState.projection);
        mCombinedKnown = true;
    }
    return mCombined;
}

Result SoftDevice::Draw(PrimitiveType type, int primitiveCount, const uint16_t* indices, int vertexCount,
                        const void* vertices, int stride)
{
    Layout layout;
    if (!ReadLayout(mState.fvf, stride, layout))
        return kErrInvalidCall;
    if (!mInScene)
        return kErrInvalidCall;
    if (primitiveCount == 0)
        return kOk;

    Context ctx;
    if (!PrepareContext(ctx, mState, layout.texCount))
        return kOk;

    const Matrix& m = CombinedMatrix();
    const auto* bytes = static_cast<const uint8_t*>(vertices);
    // Vertices are transformed when a primitive first needs them: quad runs read them raw.
    thread_local std::vector<ClipVertex> verts;
    thread_local std::vector<uint8_t> ready;
    verts.resize(static_cast<size_t>(vertexCount));
    ready.assign(static_cast<size_t>(vertexCount), 0);
    auto at = [&](int i) -> const ClipVertex& {
        size_t k = static_cast<size_t>(indices ? indices[i] : i);
        if (!ready[k]) {
            FetchVertex(bytes + k * static_cast<size_t>(stride), layout, m, verts[k]);
            ready[k] = 1;
        }
        return verts[k];
    };
    auto index = [&](int i) { return indices ? int(indices[i]) : i; };
    QuadRun quads(ctx, m, layout, bytes, stride);
    switch (type) {
    case PrimitiveType::TriangleList:
        for (int p = 0; p < primitiveCount; ++p) {
            // Quads come as (v, v + 1, v + 2), (v + 2, v + 1, v + 3).
            if (quads.on && p + 1 < primitiveCount && index(3 * p + 3) == index(3 * p + 2) &&
                index(3 * p + 4) == index(3 * p + 1) &&
                quads.Draw(index(3 * p), index(3 * p + 1), index(3 * p + 2), index(3 * p + 5))) {
                ++p;
                continue;
            }
            quads.Flush();
            if (p + 1 < primitiveCount && SameVertex(at(3 * p + 3), at(3 * p + 2)) &&
                SameVertex(at(3 * p + 4), at(3 * p + 1)) &&
                DrawRect(ctx, at(3 * p), at(3 * p + 1), at(3 * p + 2), at(3 * p + 5))) {
                ++p;
                continue;
            }
            DrawTriangle(ctx, at(3 * p), at(3 * p + 1), at(3 * p + 2));
        }
        break;
    case PrimitiveType::TriangleStrip:
        if (primitiveCount == 2 && quads.on && quads.Draw(index(0), index(1), index(2), index(3)))
            break;
        if (primitiveCount == 2 && DrawRect(ctx, at(0), at(1), at(2), at(3)))
            break;
        for (int p = 0; p < primitiveCount; ++p) {
            if (p % 2 == 0)
                DrawTriangle(ctx, at(p), at(p + 1), at(p + 2));
            else
                DrawTriangle(ctx, at(p + 1), at(p), at(p + 2));
        }
        break;
    case PrimitiveType::TriangleFan:
        for (int p = 0; p < primitiveCount; ++p)
            DrawTriangle(ctx, at(0), at(p + 1), at(p + 2));
        break;
    case PrimitiveType::LineStrip:
        for (int p = 0; p < primitiveCount; ++p)
            DrawLine(ctx, at(p), at(p + 1));
        break;
    }
    quads.Flush();
    return kOk;
}

Result SoftDevice::DrawRects(const RectQuad* quads, int count)
{
    // The caller's vertices would be position, colour and one coordinate set, 24 bytes.
    struct Corner {
        float x, y, z;
        uint32_t color;
        float u, v;
    };
    static_assert(sizeof(Corner) == 24);
    Layout layout;
    if (!ReadLayout(mState.fvf, sizeof(Corner), layout) || layout.diffuse != 12 || layout.tex != 16 ||
        layout.texCount != 1 || layout.size != int(sizeof(Corner)))
        return kErrNotAvailable;
    if (count < 0 || (count > 0 && !quads) || !mInScene)
        return kErrInvalidCall;
    if (count == 0)
        return kOk;
    Context ctx;
    if (!PrepareContext(ctx, mState, layout.texCount))
        return kOk;
    Corner corners[4];
    QuadRun run(ctx, CombinedMatrix(), layout, reinterpret_cast<const uint8_t*>(corners), int(sizeof(Corner)));
    if (!run.on || !run.Flat())
        return kErrNotAvailable;
    static const uint16_t kQuad[6] = {0, 1, 2, 2, 1, 3};
    for (int i = 0; i < count; ++i) {
        const RectQuad& q = quads[i];
        if (run.DrawRectQuad(q) == 1)
            continue;
        // Any other quad takes the way of its triangle list, drawn in its turn.
        run.Flush();
        corners[0] = {q.x0, q.y0, 0.0f, q.color, q.u0, q.v0};
        corners[1] = {q.x0, q.y1, 0.0f, q.color, q.u0, q.v1};
        corners[2] = {q.x1, q.y0, 0.0f, q.color, q.u1, q.v0};
        corners[3] = {q.x1, q.y1, 0.0f, q.color, q.u1, q.v1};
        Draw(PrimitiveType::TriangleList, 2, kQuad, 4, corners, int(sizeof(Corner)));
    }
    run.Flush();
    return kOk;
}

} // namespace gpu::soft
