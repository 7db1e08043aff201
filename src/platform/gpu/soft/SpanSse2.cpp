// SSE2 forms of the span kernels: four pixels at a time, the tail by the scalar reference.
#include "platform/gpu/soft/SpanKernels.h"

#include <emmintrin.h>

#include <cstring>

namespace gpu::soft {
namespace {

using V = __m128i;
constexpr int N = 4;
inline V Load(const uint32_t* p) { return _mm_loadu_si128(reinterpret_cast<const V*>(p)); }
inline void Store(uint32_t* p, V v) { _mm_storeu_si128(reinterpret_cast<V*>(p), v); }
inline V Set16(int v) { return _mm_set1_epi16(static_cast<short>(v)); }
inline V Set32(int v) { return _mm_set1_epi32(v); }
inline V And(V a, V b) { return _mm_and_si128(a, b); }
inline V Or(V a, V b) { return _mm_or_si128(a, b); }
inline V Xor(V a, V b) { return _mm_xor_si128(a, b); }
inline V Add16(V a, V b) { return _mm_add_epi16(a, b); }
inline V Sub16(V a, V b) { return _mm_sub_epi16(a, b); }
inline V MulLo16(V a, V b) { return _mm_mullo_epi16(a, b); }
inline V MulHiU16(V a, V b) { return _mm_mulhi_epu16(a, b); }
inline V Srl16(V a, int n) { return _mm_srli_epi16(a, n); }
inline V Sll16(V a, int n) { return _mm_slli_epi16(a, n); }
inline V Srl32(V a, int n) { return _mm_srli_epi32(a, n); }
inline V Sll32(V a, int n) { return _mm_slli_epi32(a, n); }
inline V AddSat8(V a, V b) { return _mm_adds_epu8(a, b); }
inline V SubSat8(V a, V b) { return _mm_subs_epu8(a, b); }
inline void GatherPairs(const uint32_t* v, const int32_t* index, V& x, V& y)
{
    // Each 64-bit load brings a pixel and its right neighbour.
    V p0 = _mm_loadl_epi64(reinterpret_cast<const V*>(v + index[0]));
    V p1 = _mm_loadl_epi64(reinterpret_cast<const V*>(v + index[1]));
    V p2 = _mm_loadl_epi64(reinterpret_cast<const V*>(v + index[2]));
    V p3 = _mm_loadl_epi64(reinterpret_cast<const V*>(v + index[3]));
    V a01 = _mm_unpacklo_epi32(p0, p1), a23 = _mm_unpacklo_epi32(p2, p3); // x0 x1 y0 y1 / x2 x3 y2 y3
    x = _mm_unpacklo_epi64(a01, a23);
    y = _mm_unpackhi_epi64(a01, a23);
}

} // namespace

#include "platform/gpu/soft/SpanSimd.inc"

namespace {
const SpanKernels kSse2 = {{BlendCopy, BlendOver, BlendAdd, BlendMultiply, BlendRevSubtract, BlendStraightOver},
                           ModulateConst,
                           Modulate,
                           LerpRows,
                           LerpPairs};
} // namespace

const SpanKernels& Sse2Kernels() { return kSse2; }

} // namespace gpu::soft
