// SSE2 forms of the span kernels: four pixels at a time.
#include "platform/gpu/soft/SpanKernels.h"

#include <emmintrin.h>

#include <cstring>
#include <type_traits>

namespace gpu::soft {
namespace {

using V = __m128i;
constexpr int N = 4;
// Unaligned, as is Store, because a span may begin at any pixel and not just at a 16-byte
// boundary.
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
// With 257 as one factor this gives Mul255's (t + (t >> 8)) >> 8 in one step: t = 32513 gives 127.
// It has to be the unsigned form, as t can reach 255 * 255 + 128 = 65153, which a signed multiply
// would take for a negative number.
inline V MulHiU16(V a, V b) { return _mm_mulhi_epu16(a, b); }
inline V Srl16(V a, int n) { return _mm_srli_epi16(a, n); }
inline V Sll16(V a, int n) { return _mm_slli_epi16(a, n); }
inline V Srl32(V a, int n) { return _mm_srli_epi32(a, n); }
inline V Sll32(V a, int n) { return _mm_slli_epi32(a, n); }
// Saturation does the work of the scalar clamps: sums stop at 255 here, and differences stop at 0
// in SubSat8.
inline V AddSat8(V a, V b) { return _mm_adds_epu8(a, b); }
inline V SubSat8(V a, V b) { return _mm_subs_epu8(a, b); }
inline V Zero() { return _mm_setzero_si128(); }
inline V Unpack8Lo(V a, V b) { return _mm_unpacklo_epi8(a, b); }
inline V Unpack8Hi(V a, V b) { return _mm_unpackhi_epi8(a, b); }
// lo holds pixels 0 and 1, hi pixels 2 and 3, as 16-bit channels: stored as they are.
inline void StoreColumns(uint16_t* columns, V lo, V hi)
{
    _mm_storeu_si128(reinterpret_cast<V*>(columns), lo);
    _mm_storeu_si128(reinterpret_cast<V*>(columns + 8), hi);
}
inline V ShiftBytesDown8(V v) { return _mm_srli_si128(v, 8); }
// Words are read as signed: 256 to 32767 become 255, but 32768 and up become 0. a fills the lower
// eight bytes, b the upper.
inline V PackWords(V a, V b) { return _mm_packus_epi16(a, b); }
// p must be on a 16-byte boundary, or the store faults. The write goes around the cache and is
// weakly ordered, so StreamFence has to follow before later stores may count on it.
inline void StoreStream(uint32_t* p, V v) { _mm_stream_si128(reinterpret_cast<V*>(p), v); }
inline void StreamFence() { _mm_sfence(); }
constexpr int kStreamRow = 1024;
// The first k (1..3) pixels at p, the other lanes zero; and the first k lanes stored back.
inline V LoadPartial(const uint32_t* p, int k)
{
    // Reads exactly k pixels, so a span may end where its memory ends. For k = 3 the first two
    // come as one 8-byte load and the third by itself; k = 0 would read two.
    V lo = k == 1 ? _mm_cvtsi32_si128(static_cast<int>(p[0])) : _mm_loadl_epi64(reinterpret_cast<const V*>(p));
    return k == 3 ? _mm_unpacklo_epi64(lo, _mm_cvtsi32_si128(static_cast<int>(p[2]))) : lo;
}
inline void StorePartial(uint32_t* p, V v, int k)
{
    if (k == 1) {
        p[0] = static_cast<uint32_t>(_mm_cvtsi128_si32(v));
        return;
    }
    _mm_storel_epi64(reinterpret_cast<V*>(p), v);
    if (k == 3)
        p[2] = static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_srli_si128(v, 8)));
}
// The same for k lanes, k known to the code of many rows of that width.
template <int K>
using Part = std::integral_constant<int, K>;
// Turns a run-time k into a type, so g is compiled once for each width and a loop over rows inside
// it need not test k again. Any k other than 1 or 2 is taken as 3.
template <typename G>
inline void WithPart(int k, G g)
{
    if (k == 1)
        g(Part<1>{});
    else if (k == 2)
        g(Part<2>{});
    else
        g(Part<3>{});
}
template <int K>
inline V LoadPart(const uint32_t* p, Part<K>)
{
    return LoadPartial(p, K);
}
template <int K>
inline void StorePart(uint32_t* p, V v, Part<K>)
{
    StorePartial(p, v, K);
}
inline void Fill(uint32_t* p, int n, uint32_t c)
{
    V v = Set32(static_cast<int>(c));
    int i = 0;
    for (; i + 4 <= n; i += 4)
        Store(p + i, v);
    // What is left is 1 to 3 pixels, the range StorePartial takes: n = 7 makes one full store and
    // then a partial one of 3.
    if (i < n)
        StorePartial(p + i, v, n - i);
}

} // namespace

#include "platform/gpu/soft/SpanSimd.inc"
#include "platform/gpu/soft/SpanBilinear.inc"

namespace {
void HorizontalLerp(uint32_t* out, const uint16_t* columns, const int32_t* index, const uint16_t* weights, int n)
{
    int i = 0;
    for (; i + 2 <= n; i += 2) {
        // Each load holds a column and its right neighbour, 4 + 4 channels.
        V p0 = _mm_loadu_si128(reinterpret_cast<const V*>(columns + 4 * index[i]));
        V p1 = _mm_loadu_si128(reinterpret_cast<const V*>(columns + 4 * index[i + 1]));
        V w0 = _mm_loadu_si128(reinterpret_cast<const V*>(weights + 8 * i));
        V w1 = _mm_loadu_si128(reinterpret_cast<const V*>(weights + 8 * i + 8));
        // The four words of pixel i come from the low half of the first result and those of pixel
        // i + 1 from the second, so after packing the low eight bytes are the two pixels in order.
        V r = _mm_unpacklo_epi64(HorizontalHalves(p0, w0), HorizontalHalves(p1, w1));
        _mm_storel_epi64(reinterpret_cast<V*>(out + i), _mm_packus_epi16(r, r));
    }
    // An odd last pixel goes to the scalar form. out, index and weights move on, but columns does
    // not, because the indices count from its start.
    if (i < n)
        ScalarKernels().horizontalLerp(out + i, columns, index + i, weights + 8 * i, n - i);
}

void PairLerp(uint16_t* columns, const uint32_t* row, const int32_t* index, const uint16_t* weights, int n)
{
    const V z = _mm_setzero_si128();
    // Loads a texel and its right neighbour in one go, widens them to eight words and multiplies
    // each by its lane. The low half of the product is enough: 255 * 256 = 65280 fits in 16 bits.
    auto pair = [&](int i) {
        V p = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const V*>(row + index[i])), z);
        return _mm_mullo_epi16(p, _mm_loadu_si128(reinterpret_cast<const V*>(weights + 8 * i)));
    };
    int i = 0;
    for (; i + 2 <= n; i += 2) {
        // Each product vector has one pixel's left and right parts, so the halves are regrouped to
        // add left to right for both pixels at once. With lanes adding up to 256 the sum stays
        // within 65280 and cannot wrap.
        V m0 = pair(i), m1 = pair(i + 1);
        // Left texels' products in the low halves, right ones' in the high halves.
        V sum = _mm_add_epi16(_mm_unpacklo_epi64(m0, m1), _mm_unpackhi_epi64(m0, m1));
        _mm_storeu_si128(reinterpret_cast<V*>(columns + 4 * i), sum);
    }
    // As above, row keeps its start while the other pointers move on.
    if (i < n)
        ScalarKernels().pairLerp(columns + 4 * i, row, index + i, weights + 8 * i, n - i);
}

// The entries are matched by position to the fields of SpanKernels and to BlendKind.
// HorizontalLerp and PairLerp are the forms above; the others come from the two .inc files.
const SpanKernels kSse2 = {{BlendCopy, BlendOver, BlendAdd, BlendMultiply, BlendRevSubtract, BlendStraightOver},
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

const SpanKernels& Sse2Kernels() { return kSse2; }

} // namespace gpu::soft
