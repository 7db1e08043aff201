// AVX-512 forms of the span kernels, chosen at run time: the AVX2 set, with rectangles of
// narrow rows (glyph cells) two rows to a 512-bit vector and their ends under lane masks.
#include "platform/gpu/soft/SpanKernels.h"

#include <immintrin.h>

// After the includes, so that no inline function of a shared header is compiled for AVX-512.
#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2,avx512f,avx512bw,avx512vl"))), apply_to = function)
#else
#pragma GCC target("avx2,avx512f,avx512bw,avx512vl")
// The helpers below pass vectors by value inside this file only.
#pragma GCC diagnostic ignored "-Wpsabi"
// The compiler's own AVX-512 intrinsics pass an undefined vector as the source of lanes
// they do not keep, which it then takes for an uninitialised read.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

namespace gpu::soft {
namespace {

using Z = __m512i;

// As Mul255x16 and Over of the other sets, on 32 16-bit lanes.
inline Z Mul255x16(Z a, Z b)
{
    return _mm512_mulhi_epu16(_mm512_add_epi16(_mm512_mullo_epi16(a, b), _mm512_set1_epi16(128)),
                              _mm512_set1_epi16(257));
}
inline Z Rb(Z p) { return _mm512_and_si512(p, _mm512_set1_epi32(0x00FF00FF)); }
inline Z Ag(Z p) { return _mm512_srli_epi16(p, 8); }
inline Z Join(Z rb, Z ag) { return _mm512_or_si512(rb, _mm512_slli_epi16(ag, 8)); }
inline Z Over(Z d, Z s)
{
    Z ia = _mm512_xor_si512(_mm512_srli_epi32(s, 24), _mm512_set1_epi32(0xFF));
    ia = _mm512_or_si512(ia, _mm512_slli_epi32(ia, 16));
    return _mm512_adds_epu8(s, Join(Mul255x16(Rb(d), ia), Mul255x16(Ag(d), ia)));
}
inline Z Tint(Z s, Z crb, Z cag) { return Join(Mul255x16(Rb(s), crb), Mul255x16(Ag(s), cag)); }

// Rows of w (1..8) pixels, two to a vector: the first w lanes of each half are the rows'
// pixels, the others are neither read nor written.
inline Z TwoRows(const uint32_t* p, ptrdiff_t pitch, __mmask8 m)
{
    return _mm512_inserti64x4(_mm512_castsi256_si512(_mm256_maskz_loadu_epi32(m, p)),
                              _mm256_maskz_loadu_epi32(m, p + pitch), 1);
}

template <typename F>
inline void Rows(uint32_t* dst, ptrdiff_t dstPitch, const uint32_t* src, ptrdiff_t srcPitch, int w, int h, F f)
{
    if (w <= 8) {
        const auto m = static_cast<__mmask8>((1u << w) - 1);
        int y = 0;
        for (; y + 2 <= h; y += 2, dst += 2 * dstPitch, src += 2 * srcPitch) {
            Z r = f(TwoRows(dst, dstPitch, m), TwoRows(src, srcPitch, m));
            _mm256_mask_storeu_epi32(dst, m, _mm512_castsi512_si256(r));
            _mm256_mask_storeu_epi32(dst + dstPitch, m, _mm512_extracti64x4_epi64(r, 1));
        }
        if (y < h) {
            Z r = f(_mm512_castsi256_si512(_mm256_maskz_loadu_epi32(m, dst)),
                    _mm512_castsi256_si512(_mm256_maskz_loadu_epi32(m, src)));
            _mm256_mask_storeu_epi32(dst, m, _mm512_castsi512_si256(r));
        }
        return;
    }
    // 9..16 pixels: a row to a vector.
    const auto m = static_cast<__mmask16>((1u << w) - 1);
    for (int y = 0; y < h; ++y, dst += dstPitch, src += srcPitch)
        _mm512_mask_storeu_epi32(dst, m, f(_mm512_maskz_loadu_epi32(m, dst), _mm512_maskz_loadu_epi32(m, src)));
}

// Source-over of rows of w (1..8) pixels, two to a vector, of the source as source(texels)
// makes it: pairs of rows whose source is all opaque cover the target as they are and pairs
// all clear leave it, without the blend (Over gives those bytes: an alpha of 255 scales the
// target to 0, a clear source adds nothing to the target times 255 / 255).
template <typename Source>
inline void OverNarrowRows(uint32_t* dst, ptrdiff_t dstPitch, const uint32_t* src, ptrdiff_t srcPitch, int w,
                           int h, Source source)
{
    const auto m = static_cast<__mmask8>((1u << w) - 1);
    const auto both = static_cast<__mmask16>(m | (m << 8));
    const Z opaque = _mm512_set1_epi32(static_cast<int>(0xFF000000u));
    auto store = [&](uint32_t* d, Z r) {
        _mm256_mask_storeu_epi32(d, m, _mm512_castsi512_si256(r));
        _mm256_mask_storeu_epi32(d + dstPitch, m, _mm512_extracti64x4_epi64(r, 1));
    };
    int y = 0;
    for (; y + 2 <= h; y += 2, dst += 2 * dstPitch, src += 2 * srcPitch) {
        Z s = source(TwoRows(src, srcPitch, m));
        if ((_mm512_cmpge_epu32_mask(s, opaque) & both) == both)
            store(dst, s);
        else if ((_mm512_test_epi32_mask(s, s) & both) != 0)
            store(dst, Over(TwoRows(dst, dstPitch, m), s));
    }
    if (y < h) {
        Z r = Over(_mm512_castsi256_si512(_mm256_maskz_loadu_epi32(m, dst)),
                   source(_mm512_castsi256_si512(_mm256_maskz_loadu_epi32(m, src))));
        _mm256_mask_storeu_epi32(dst, m, _mm512_castsi512_si256(r));
    }
}

void OverRect(uint32_t* dst, ptrdiff_t dstPitch, const uint32_t* src, ptrdiff_t srcPitch, int w, int h, uint32_t tint)
{
    if (w > 16) {
        Avx2Kernels().overRect(dst, dstPitch, src, srcPitch, w, h, tint);
        return;
    }
    if (tint == 0xFFFFFFFFu) {
        if (w <= 8)
            OverNarrowRows(dst, dstPitch, src, srcPitch, w, h, [](Z s) { return s; });
        else
            Rows(dst, dstPitch, src, srcPitch, w, h, [](Z d, Z s) { return Over(d, s); });
        return;
    }
    const Z c = _mm512_set1_epi32(static_cast<int>(tint));
    const Z crb = Rb(c), cag = Ag(c);
    if (w <= 8)
        OverNarrowRows(dst, dstPitch, src, srcPitch, w, h, [&](Z s) { return Tint(s, crb, cag); });
    else
        Rows(dst, dstPitch, src, srcPitch, w, h, [&](Z d, Z s) { return Over(d, Tint(s, crb, cag)); });
}

} // namespace

const SpanKernels& Avx512Kernels()
{
    static const SpanKernels kernels = [] {
        SpanKernels k = Avx2Kernels();
        k.overRect = OverRect;
        return k;
    }();
    return kernels;
}

} // namespace gpu::soft

#if defined(__clang__)
#pragma clang attribute pop
#endif
