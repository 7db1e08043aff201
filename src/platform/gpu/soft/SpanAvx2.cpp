// AVX2 forms of the span kernels, chosen at run time: eight pixels at a time, the tail by
// the scalar reference.
#include "platform/gpu/soft/SpanKernels.h"

#include <immintrin.h>

#include <cstring>

// After the includes, so that no inline function of a shared header is compiled for AVX2.
#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2"))), apply_to = function)
#else
#pragma GCC target("avx2")
// The helpers below pass vectors by value inside this file only.
#pragma GCC diagnostic ignored "-Wpsabi"
#endif

namespace gpu::soft {
namespace {

using V = __m256i;
constexpr int N = 8;
inline V Load(const uint32_t* p) { return _mm256_loadu_si256(reinterpret_cast<const V*>(p)); }
inline void Store(uint32_t* p, V v) { _mm256_storeu_si256(reinterpret_cast<V*>(p), v); }
inline V Set16(int v) { return _mm256_set1_epi16(static_cast<short>(v)); }
inline V Set32(int v) { return _mm256_set1_epi32(v); }
inline V And(V a, V b) { return _mm256_and_si256(a, b); }
inline V Or(V a, V b) { return _mm256_or_si256(a, b); }
inline V Xor(V a, V b) { return _mm256_xor_si256(a, b); }
inline V Add16(V a, V b) { return _mm256_add_epi16(a, b); }
inline V Sub16(V a, V b) { return _mm256_sub_epi16(a, b); }
inline V MulLo16(V a, V b) { return _mm256_mullo_epi16(a, b); }
inline V MulHiU16(V a, V b) { return _mm256_mulhi_epu16(a, b); }
inline V Srl16(V a, int n) { return _mm256_srli_epi16(a, n); }
inline V Sll16(V a, int n) { return _mm256_slli_epi16(a, n); }
inline V Srl32(V a, int n) { return _mm256_srli_epi32(a, n); }
inline V Sll32(V a, int n) { return _mm256_slli_epi32(a, n); }
inline V AddSat8(V a, V b) { return _mm256_adds_epu8(a, b); }
inline V SubSat8(V a, V b) { return _mm256_subs_epu8(a, b); }
inline V Zero() { return _mm256_setzero_si256(); }
inline V Unpack8Lo(V a, V b) { return _mm256_unpacklo_epi8(a, b); }
inline V Unpack8Hi(V a, V b) { return _mm256_unpackhi_epi8(a, b); }
// Within each 128-bit half, lo holds pixels 0, 1 (4, 5) and hi pixels 2, 3 (6, 7).
inline void StoreColumns(uint32_t* columns, V lo, V hi)
{
    const V z = _mm256_setzero_si256();
    V a = _mm256_unpacklo_epi16(lo, z), b = _mm256_unpackhi_epi16(lo, z);
    V c = _mm256_unpacklo_epi16(hi, z), d = _mm256_unpackhi_epi16(hi, z);
    Store(columns, _mm256_permute2x128_si256(a, b, 0x20));
    Store(columns + 8, _mm256_permute2x128_si256(c, d, 0x20));
    Store(columns + 16, _mm256_permute2x128_si256(a, b, 0x31));
    Store(columns + 24, _mm256_permute2x128_si256(c, d, 0x31));
}

} // namespace

#include "platform/gpu/soft/SpanSimd.inc"

namespace {
// One 256-bit load holds a column and its right neighbour: both weighted at once.
inline __m128i HorizontalPixel(const uint32_t* columns, int32_t index, uint32_t weight)
{
    V xy = Load(columns + 4 * index);
    V w = _mm256_set1_epi32(static_cast<int>(weight));
    // (256 - w) on the left column, w on the right one.
    V factors = _mm256_blend_epi32(_mm256_sub_epi32(_mm256_set1_epi32(256), w), w, 0xF0);
    V p = _mm256_mullo_epi32(xy, factors);
    __m128i sum = _mm_add_epi32(_mm256_castsi256_si128(p), _mm256_extracti128_si256(p, 1));
    return _mm_srli_epi32(_mm_add_epi32(sum, _mm_set1_epi32(32768)), 16);
}

void HorizontalLerp(uint32_t* out, const uint32_t* columns, const int32_t* index, const uint32_t* weight, int n)
{
    int i = 0;
    for (; i + 4 <= n; i += 4) {
        __m128i p0 = HorizontalPixel(columns, index[i], weight[i]);
        __m128i p1 = HorizontalPixel(columns, index[i + 1], weight[i + 1]);
        __m128i p2 = HorizontalPixel(columns, index[i + 2], weight[i + 2]);
        __m128i p3 = HorizontalPixel(columns, index[i + 3], weight[i + 3]);
        __m128i packed = _mm_packus_epi16(_mm_packs_epi32(p0, p1), _mm_packs_epi32(p2, p3));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), packed);
    }
    if (i < n)
        ScalarKernels().horizontalLerp(out + i, columns, index + i, weight + i, n - i);
}

const SpanKernels kAvx2 = {{BlendCopy, BlendOver, BlendAdd, BlendMultiply, BlendRevSubtract, BlendStraightOver},
                           OverTinted,
                           ModulateConst,
                           Modulate,
                           VerticalLerp,
                           HorizontalLerp};
} // namespace

const SpanKernels& Avx2Kernels() { return kAvx2; }

} // namespace gpu::soft

#if defined(__clang__)
#pragma clang attribute pop
#endif
