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
inline V Zero() { return _mm_setzero_si128(); }
inline V Unpack8Lo(V a, V b) { return _mm_unpacklo_epi8(a, b); }
inline V Unpack8Hi(V a, V b) { return _mm_unpackhi_epi8(a, b); }
// lo holds pixels 0 and 1, hi pixels 2 and 3, as 16-bit channels.
inline void StoreColumns(uint32_t* columns, V lo, V hi)
{
    const V z = _mm_setzero_si128();
    Store(columns, _mm_unpacklo_epi16(lo, z));
    Store(columns + 4, _mm_unpackhi_epi16(lo, z));
    Store(columns + 8, _mm_unpacklo_epi16(hi, z));
    Store(columns + 12, _mm_unpackhi_epi16(hi, z));
}

} // namespace

#include "platform/gpu/soft/SpanSimd.inc"

namespace {
// SSE2 has no 32-bit multiply of four lanes; the scalar form is fast enough here.
void HorizontalLerp(uint32_t* out, const uint32_t* columns, const int32_t* index, const uint32_t* weight, int n)
{
    ScalarKernels().horizontalLerp(out, columns, index, weight, n);
}

const SpanKernels kSse2 = {{BlendCopy, BlendOver, BlendAdd, BlendMultiply, BlendRevSubtract, BlendStraightOver},
                           OverTinted,
                           ModulateConst,
                           Modulate,
                           VerticalLerp,
                           HorizontalLerp};
} // namespace

const SpanKernels& Sse2Kernels() { return kSse2; }

} // namespace gpu::soft
