// AVX2 forms of the span kernels, chosen at run time: eight pixels at a time, the tail by
// the scalar reference.
#include "platform/gpu/soft/SpanKernels.h"

#include <immintrin.h>

#include <cstring>

// After the includes, so that no inline function of a shared header is compiled for AVX2.
#pragma GCC target("avx2")
// The helpers below pass vectors by value inside this file only.
#pragma GCC diagnostic ignored "-Wpsabi"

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
inline void GatherPairs(const uint32_t* v, const int32_t* index, V& x, V& y)
{
    // Each 64-bit load brings a pixel and its right neighbour; faster than two gathers.
    auto four = [v](const int32_t* idx, __m128i& a, __m128i& b) {
        __m128i p0 = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(v + idx[0]));
        __m128i p1 = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(v + idx[1]));
        __m128i p2 = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(v + idx[2]));
        __m128i p3 = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(v + idx[3]));
        __m128i a01 = _mm_unpacklo_epi32(p0, p1), a23 = _mm_unpacklo_epi32(p2, p3);
        a = _mm_unpacklo_epi64(a01, a23);
        b = _mm_unpackhi_epi64(a01, a23);
    };
    __m128i xl, yl, xh, yh;
    four(index, xl, yl);
    four(index + 4, xh, yh);
    x = _mm256_set_m128i(xh, xl);
    y = _mm256_set_m128i(yh, yl);
}

} // namespace

#include "platform/gpu/soft/SpanSimd.inc"

namespace {
const SpanKernels kAvx2 = {{BlendCopy, BlendOver, BlendAdd, BlendMultiply, BlendRevSubtract, BlendStraightOver},
                           ModulateConst,
                           Modulate,
                           LerpRows,
                           LerpPairs};
} // namespace

const SpanKernels& Avx2Kernels() { return kAvx2; }

} // namespace gpu::soft
