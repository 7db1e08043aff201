// AVX2 forms of the span kernels, chosen at run time: eight pixels at a time.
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
inline void StoreColumns(uint16_t* columns, V lo, V hi)
{
    Store(reinterpret_cast<uint32_t*>(columns), _mm256_permute2x128_si256(lo, hi, 0x20));
    Store(reinterpret_cast<uint32_t*>(columns + 16), _mm256_permute2x128_si256(lo, hi, 0x31));
}
inline V ShiftBytesDown8(V v) { return _mm256_srli_si256(v, 8); }
// Packing works within 128-bit halves: put the four quarters back in pixel order.
inline V PackWords(V a, V b) { return _mm256_permute4x64_epi64(_mm256_packus_epi16(a, b), 0xD8); }
inline void StoreStream(uint32_t* p, V v) { _mm256_stream_si256(reinterpret_cast<V*>(p), v); }
inline void StreamFence() { _mm_sfence(); }
constexpr int kStreamRow = 1024;
inline V FirstLanes(int k)
{
    return _mm256_cmpgt_epi32(_mm256_set1_epi32(k), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
}
// The first k (1..7) pixels at p, the other lanes zero; and the first k lanes stored back.
inline V LoadPartial(const uint32_t* p, int k)
{
    return _mm256_maskload_epi32(reinterpret_cast<const int*>(p), FirstLanes(k));
}
inline void StorePartial(uint32_t* p, V v, int k)
{
    _mm256_maskstore_epi32(reinterpret_cast<int*>(p), FirstLanes(k), v);
}
// The same for k lanes, the mask made once for many rows of that width.
struct Part {
    V mask;
};
template <typename G>
inline void WithPart(int k, G g)
{
    g(Part{FirstLanes(k)});
}
inline V LoadPart(const uint32_t* p, Part part)
{
    return _mm256_maskload_epi32(reinterpret_cast<const int*>(p), part.mask);
}
inline void StorePart(uint32_t* p, V v, Part part)
{
    _mm256_maskstore_epi32(reinterpret_cast<int*>(p), part.mask, v);
}
inline void Fill(uint32_t* p, int n, uint32_t c)
{
    V v = Set32(static_cast<int>(c));
    int i = 0;
    for (; i + 16 <= n; i += 16) {
        Store(p + i, v);
        Store(p + i + 8, v);
    }
    for (; i + 8 <= n; i += 8)
        Store(p + i, v);
    if (i < n)
        StorePartial(p + i, v, n - i);
}

} // namespace

#include "platform/gpu/soft/SpanSimd.inc"
#include "platform/gpu/soft/SpanBilinear.inc"

namespace {
// Two pixels per vector, one in each 128-bit half: its column and the right neighbour.
inline V TwoPairs(const uint16_t* columns, int32_t a, int32_t b)
{
    __m128i pa = _mm_loadu_si128(reinterpret_cast<const __m128i*>(columns + 4 * a));
    __m128i pb = _mm_loadu_si128(reinterpret_cast<const __m128i*>(columns + 4 * b));
    return _mm256_set_m128i(pb, pa);
}

void HorizontalLerp(uint32_t* out, const uint16_t* columns, const int32_t* index, const uint16_t* weights, int n)
{
    const V order = _mm256_setr_epi32(0, 4, 1, 5, 0, 4, 1, 5);
    int i = 0;
    for (; i + 4 <= n; i += 4) {
        V w01 = _mm256_loadu_si256(reinterpret_cast<const V*>(weights + 8 * i));
        V w23 = _mm256_loadu_si256(reinterpret_cast<const V*>(weights + 8 * i + 16));
        V r01 = HorizontalHalves(TwoPairs(columns, index[i], index[i + 1]), w01);
        V r23 = HorizontalHalves(TwoPairs(columns, index[i + 2], index[i + 3]), w23);
        // Low 64 bits of each half hold one pixel's channels: p0 p2 | p1 p3 after the unpack.
        V packed = _mm256_packus_epi16(_mm256_unpacklo_epi64(r01, r23), Zero());
        V ordered = _mm256_permutevar8x32_epi32(packed, order);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm256_castsi256_si128(ordered));
    }
    if (i < n)
        ScalarKernels().horizontalLerp(out + i, columns, index + i, weights + 8 * i, n - i);
}

void PairLerp(uint16_t* columns, const uint32_t* row, const int32_t* index, const uint16_t* weights, int n)
{
    auto twoPairs = [&](int i) {
        __m128i a = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(row + index[i]));
        __m128i b = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(row + index[i + 1]));
        V p = _mm256_cvtepu8_epi16(_mm_unpacklo_epi64(a, b));
        return _mm256_mullo_epi16(p, _mm256_loadu_si256(reinterpret_cast<const V*>(weights + 8 * i)));
    };
    int i = 0;
    for (; i + 4 <= n; i += 4) {
        V m01 = twoPairs(i), m23 = twoPairs(i + 2);
        // Halves hold pixels 0, 2 | 1, 3 after the unpacks.
        V sum = _mm256_add_epi16(_mm256_unpacklo_epi64(m01, m23), _mm256_unpackhi_epi64(m01, m23));
        _mm256_storeu_si256(reinterpret_cast<V*>(columns + 4 * i), _mm256_permute4x64_epi64(sum, 0xD8));
    }
    if (i < n)
        ScalarKernels().pairLerp(columns + 4 * i, row, index + i, weights + 8 * i, n - i);
}

const SpanKernels kAvx2 = {{BlendCopy, BlendOver, BlendAdd, BlendMultiply, BlendRevSubtract, BlendStraightOver},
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
} // namespace

const SpanKernels& Avx2Kernels() { return kAvx2; }

} // namespace gpu::soft

#if defined(__clang__)
#pragma clang attribute pop
#endif
