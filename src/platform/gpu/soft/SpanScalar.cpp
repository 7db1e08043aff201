/*
 * Gives the plain integer form of each span kernel and decides at run time which set of kernels is
 * in use. The blends and modulations split pixels into 8-bit channels through PerChannel, while
 * the lerps keep 16-bit sums and round once at the end. KernelsFor turns a level into a table
 * after lowering it to what the processor has. SetSimdLevel stores the level and its table in two
 * atomics, which GetSimdLevel and ActiveKernels read back; both start at the best level.
 */
#include "platform/gpu/soft/SpanKernels.h"

#include <algorithm>
#include <atomic>
#include <cstring>

namespace gpu::soft {
namespace {

inline uint32_t Ch(uint32_t p, int shift) { return (p >> shift) & 0xFF; }

// f gets the target channel, the source channel and the channel's shift, and must return at most
// 255: a larger value would spill into the channel above.
template <typename F>
inline uint32_t PerChannel(uint32_t d, uint32_t s, F f)
{
    return f(Ch(d, 24), Ch(s, 24), 24) << 24 | f(Ch(d, 16), Ch(s, 16), 16) << 16 | f(Ch(d, 8), Ch(s, 8), 8) << 8 |
           f(Ch(d, 0), Ch(s, 0), 0);
}

void BlendCopy(uint32_t* dst, const uint32_t* src, int n)
{
    // memmove rather than memcpy, so the source and target spans may overlap.
    std::memmove(dst, src, static_cast<size_t>(n) * 4);
}

void BlendOver(uint32_t* dst, const uint32_t* src, int n)
{
    for (int i = 0; i < n; ++i) {
        uint32_t s = src[i], ia = 255 - (s >> 24);
        // Half-covering red 0x80400000 over white has ia = 127, and Mul255(255, 127) = 127, so
        // alpha is 128 + 127 = 255, red 64 + 127 = 191, and the result 0xFFBF7F7F. The clamp
        // matters when a source channel exceeds its alpha: 0x00FF0000 over red 255 would reach
        // 510.
        dst[i] = PerChannel(dst[i], s, [ia](uint32_t d, uint32_t sc, int) { return std::min(255u, sc + Mul255(d, ia)); });
    }
}

void BlendAdd(uint32_t* dst, const uint32_t* src, int n)
{
    for (int i = 0; i < n; ++i)
        dst[i] = PerChannel(dst[i], src[i], [](uint32_t d, uint32_t s, int) { return std::min(255u, s + d); });
}

void BlendMultiply(uint32_t* dst, const uint32_t* src, int n)
{
    for (int i = 0; i < n; ++i)
        dst[i] = PerChannel(dst[i], src[i], [](uint32_t d, uint32_t s, int) { return Mul255(s, d); });
}

void BlendRevSubtract(uint32_t* dst, const uint32_t* src, int n)
{
    for (int i = 0; i < n; ++i)
        dst[i] = PerChannel(dst[i], src[i], [](uint32_t d, uint32_t s, int) { return d > s ? d - s : 0u; });
}

void BlendStraightOver(uint32_t* dst, const uint32_t* src, int n)
{
    for (int i = 0; i < n; ++i) {
        uint32_t s = src[i], sa = s >> 24, ia = 255 - sa;
        dst[i] = PerChannel(dst[i], s, [sa, ia](uint32_t d, uint32_t sc, int shift) {
            // Colour is scaled by the source alpha, but alpha itself by 255, which leaves it as it
            // is. Scaling it too would square the coverage: 128 would count as 64.
            uint32_t f = shift == 24 ? 255u : sa;
            return std::min(255u, Mul255(sc, f) + Mul255(d, ia));
        });
    }
}

void OverTinted(uint32_t* dst, const uint32_t* src, int n, uint32_t color)
{
    for (int i = 0; i < n; ++i) {
        // The tinted pixel is rounded to 8 bits before the blend, and its alpha is tinted too, so
        // BlendOver takes ia from the product. Merging both steps into one rounding would change
        // bytes.
        uint32_t s = PerChannel(color, src[i], [](uint32_t c, uint32_t x, int) { return Mul255(x, c); });
        BlendOver(dst + i, &s, 1);
    }
}

void OverRect(uint32_t* dst, ptrdiff_t dstPitch, const uint32_t* src, ptrdiff_t srcPitch, int w, int h, uint32_t tint)
{
    for (int y = 0; y < h; ++y, dst += dstPitch, src += srcPitch) {
        // Mul255(x, 255) is x, so skipping the tint for opaque white changes no byte.
        if (tint == 0xFFFFFFFFu)
            BlendOver(dst, src, w);
        else
            OverTinted(dst, src, w, tint);
    }
}

void OverSolid(uint32_t* dst, int n, uint32_t color)
{
    for (int i = 0; i < n; ++i)
        BlendOver(dst + i, &color, 1);
}

void FillSolid(uint32_t* dst, int n, uint32_t color)
{
    std::fill(dst, dst + n, color);
}

void ModulateConst(uint32_t* out, const uint32_t* src, int n, uint32_t color)
{
    for (int i = 0; i < n; ++i)
        out[i] = PerChannel(color, src[i], [](uint32_t c, uint32_t s, int) { return Mul255(s, c); });
}

void Modulate(uint32_t* out, const uint32_t* a, const uint32_t* b, int n)
{
    for (int i = 0; i < n; ++i)
        out[i] = PerChannel(a[i], b[i], [](uint32_t x, uint32_t y, int) { return Mul255(x, y); });
}

void VerticalLerp(uint16_t* columns, const uint32_t* a, const uint32_t* b, int n, uint32_t w)
{
    // The weights add up to 256, so the largest sum is 255 * 256 = 65280 and the cast to 16 bits
    // loses nothing.
    for (int i = 0; i < n; ++i)
        for (int c = 0; c < 4; ++c)
            columns[4 * i + c] =
                static_cast<uint16_t>(((a[i] >> (8 * c)) & 0xFF) * (256 - w) + ((b[i] >> (8 * c)) & 0xFF) * w);
}

void HorizontalLerp(uint32_t* out, const uint16_t* columns, const int32_t* index, const uint16_t* weights, int n)
{
    for (int i = 0; i < n; ++i) {
        const uint16_t* x = columns + 4 * index[i];
        // The four upper lanes hold the same w, so lane 4 stands for all. Column index + 1 is read
        // even when w is 0, so it must exist. The two passes scale by 256 * 256, hence the half of
        // 32768 and the shift by 16; the largest sum, 65280 * 256 + 32768, still gives 255.
        uint32_t w = weights[8 * i + 4], p = 0;
        for (int c = 0; c < 4; ++c)
            p |= ((uint32_t(x[c]) * (256 - w) + uint32_t(x[4 + c]) * w + 32768) >> 16) << (8 * c);
        out[i] = p;
    }
}

void Bilinear(uint32_t* out, const uint32_t* texels, ptrdiff_t pitch, int64_t tx, int64_t ty, int64_t sx,
              int64_t sy, int n)
{
    for (int i = 0; i < n; ++i) {
        // Each position is worked out from the start of the span, so no error builds up and a span
        // may be cut anywhere if tx and ty are moved along. A t of 0x18000 is texel 1 with fx =
        // 128; the low 8 bits of the fraction are dropped.
        int64_t t = tx + sx * i, u = ty + sy * i;
        const uint32_t* p = texels + (u >> 16) * pitch + (t >> 16);
        uint32_t fx = static_cast<uint32_t>((t >> 8) & 0xFF), fy = static_cast<uint32_t>((u >> 8) & 0xFF);
        uint32_t a = p[0], b = p[1], c = p[pitch], d = p[pitch + 1], r = 0;
        for (int shift = 0; shift < 32; shift += 8) {
            uint32_t top = Ch(a, shift) * (256 - fx) + Ch(b, shift) * fx;
            uint32_t bottom = Ch(c, shift) * (256 - fx) + Ch(d, shift) * fx;
            r |= ((top * (256 - fy) + bottom * fy + 32768) >> 16) << shift;
        }
        out[i] = r;
    }
}

void PairLerp(uint16_t* columns, const uint32_t* row, const int32_t* index, const uint16_t* weights, int n)
{
    for (int i = 0; i < n; ++i) {
        uint32_t a = row[index[i]], b = row[index[i] + 1];
        // Each channel uses its own lane pair, which must add up to at most 256 for the sum to fit
        // 16 bits.
        for (int c = 0; c < 4; ++c)
            columns[4 * i + c] = static_cast<uint16_t>(Ch(a, 8 * c) * weights[8 * i + c] + Ch(b, 8 * c) * weights[8 * i + 4 + c]);
    }
}

void RowLerp(uint32_t* out, const uint16_t* top, const uint16_t* bottom, int n, uint32_t w)
{
    for (int i = 0; i < n; ++i) {
        uint32_t p = 0;
        for (int c = 0; c < 4; ++c)
            p |= ((uint32_t(top[4 * i + c]) * (256 - w) + uint32_t(bottom[4 * i + c]) * w + 32768) >> 16) << (8 * c);
        out[i] = p;
    }
}

// The order must follow the fields of SpanKernels and, inside the braces, BlendKind. Several
// entries share a signature, such as OverSolid and FillSolid, so a swap would still compile.
const SpanKernels kScalar = {{BlendCopy, BlendOver, BlendAdd, BlendMultiply, BlendRevSubtract, BlendStraightOver},
                             OverTinted,
                             OverRect,
                             OverSolid,
                             FillSolid,
                             ModulateConst,
                             Modulate,
                             VerticalLerp,
                             HorizontalLerp,
                             Bilinear,
                             PairLerp,
                             RowLerp};

std::atomic<bool> gFastPaths{true};
std::atomic<SimdLevel> gLevel{BestSimdLevel()};
std::atomic<const SpanKernels*> gActive{&KernelsFor(BestSimdLevel())};

} // namespace

const SpanKernels& ScalarKernels() { return kScalar; }

bool CpuHasAvx2()
{
    static const bool has = [] {
        // Needed because the globals above ask for the level during static initialisation, perhaps
        // before the runtime has filled in its processor data.
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") != 0;
    }();
    return has;
}

bool CpuHasAvx512()
{
    static const bool has = [] {
        __builtin_cpu_init();
        // AVX2 is required as well, since the AVX-512 table starts as a copy of the AVX2 one.
        return CpuHasAvx2() && __builtin_cpu_supports("avx512f") != 0 && __builtin_cpu_supports("avx512bw") != 0 &&
               __builtin_cpu_supports("avx512vl") != 0;
    }();
    return has;
}

SimdLevel BestSimdLevel()
{
    // SSE2 is the floor here; Scalar is used only when asked for by name.
    return CpuHasAvx512() ? SimdLevel::Avx512 : CpuHasAvx2() ? SimdLevel::Avx2 : SimdLevel::Sse2;
}

namespace {
// A level the processor lacks falls back to the best it has below it.
SimdLevel Supported(SimdLevel level)
{
    // The order of the two checks matters: Avx512 on a processor with neither set drops to Avx2
    // here and then to Sse2 below.
    if (level == SimdLevel::Avx512 && !CpuHasAvx512())
        level = SimdLevel::Avx2;
    if (level == SimdLevel::Avx2 && !CpuHasAvx2())
        level = SimdLevel::Sse2;
    return level;
}
} // namespace

const SpanKernels& KernelsFor(SimdLevel level)
{
    switch (Supported(level)) {
    case SimdLevel::Scalar: return ScalarKernels();
    case SimdLevel::Sse2: return Sse2Kernels();
    case SimdLevel::Avx2: return Avx2Kernels();
    case SimdLevel::Avx512: return Avx512Kernels();
    }
    // Reached only by a value outside the enumeration, which Supported passes through unchanged.
    return ScalarKernels();
}

const SpanKernels& ActiveKernels() { return *gActive.load(std::memory_order_relaxed); }

void SetSimdLevel(SimdLevel level)
{
    level = Supported(level);
    gLevel.store(level);
    gActive.store(&KernelsFor(level));
}

SimdLevel GetSimdLevel() { return gLevel.load(); }

void SetFastPaths(bool on) { gFastPaths.store(on); }

bool FastPaths() { return gFastPaths.load(std::memory_order_relaxed); }

} // namespace gpu::soft
