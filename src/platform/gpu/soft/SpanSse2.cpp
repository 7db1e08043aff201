// SSE2 forms of the span kernels: four pixels at a time, the tail by the scalar reference.
#include "platform/gpu/soft/SpanKernels.h"

#include <emmintrin.h>

#include <cstring>

namespace gpu::soft {
namespace {

inline __m128i Mul255x16(__m128i a, __m128i b)
{
    __m128i t = _mm_add_epi16(_mm_mullo_epi16(a, b), _mm_set1_epi16(128));
    return _mm_srli_epi16(_mm_add_epi16(t, _mm_srli_epi16(t, 8)), 8);
}

inline __m128i AlphaX16(__m128i p16)
{
    return _mm_shufflehi_epi16(_mm_shufflelo_epi16(p16, 0xFF), 0xFF);
}

// Applies f to the low and high pairs of pixels widened to 16-bit channels.
template <typename F>
inline __m128i Widen(__m128i d, __m128i s, F f)
{
    const __m128i z = _mm_setzero_si128();
    __m128i lo = f(_mm_unpacklo_epi8(d, z), _mm_unpacklo_epi8(s, z));
    __m128i hi = f(_mm_unpackhi_epi8(d, z), _mm_unpackhi_epi8(s, z));
    return _mm_packus_epi16(lo, hi);
}

template <typename F>
inline void Loop(uint32_t* dst, const uint32_t* src, int n, F f, BlendFn tail)
{
    int i = 0;
    for (; i + 4 <= n; i += 4) {
        __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst + i));
        __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), f(d, s));
    }
    if (i < n)
        tail(dst + i, src + i, n - i);
}

void BlendCopy(uint32_t* dst, const uint32_t* src, int n)
{
    std::memmove(dst, src, static_cast<size_t>(n) * 4);
}

void BlendOver(uint32_t* dst, const uint32_t* src, int n)
{
    Loop(dst, src, n, [](__m128i d, __m128i s) {
        __m128i scaled = Widen(d, s, [](__m128i d16, __m128i s16) {
            __m128i ia = _mm_xor_si128(AlphaX16(s16), _mm_set1_epi16(0xFF));
            return Mul255x16(d16, ia);
        });
        return _mm_adds_epu8(s, scaled);
    }, ScalarKernels().blend[int(BlendKind::Over)]);
}

void BlendAdd(uint32_t* dst, const uint32_t* src, int n)
{
    Loop(dst, src, n, [](__m128i d, __m128i s) { return _mm_adds_epu8(s, d); }, ScalarKernels().blend[int(BlendKind::Add)]);
}

void BlendMultiply(uint32_t* dst, const uint32_t* src, int n)
{
    Loop(dst, src, n, [](__m128i d, __m128i s) {
        return Widen(d, s, [](__m128i d16, __m128i s16) { return Mul255x16(s16, d16); });
    }, ScalarKernels().blend[int(BlendKind::Multiply)]);
}

void BlendRevSubtract(uint32_t* dst, const uint32_t* src, int n)
{
    Loop(dst, src, n, [](__m128i d, __m128i s) { return _mm_subs_epu8(d, s); },
         ScalarKernels().blend[int(BlendKind::RevSubtract)]);
}

void BlendStraightOver(uint32_t* dst, const uint32_t* src, int n)
{
    Loop(dst, src, n, [](__m128i d, __m128i s) {
        __m128i a = Widen(d, s, [](__m128i, __m128i s16) {
            const __m128i alphaLane = _mm_set_epi16(255, 0, 0, 0, 255, 0, 0, 0);
            const __m128i colourLanes = _mm_set_epi16(0, -1, -1, -1, 0, -1, -1, -1);
            __m128i f = _mm_or_si128(_mm_and_si128(AlphaX16(s16), colourLanes), alphaLane);
            return Mul255x16(s16, f);
        });
        __m128i b = Widen(d, s, [](__m128i d16, __m128i s16) {
            return Mul255x16(d16, _mm_xor_si128(AlphaX16(s16), _mm_set1_epi16(0xFF)));
        });
        return _mm_adds_epu8(a, b);
    }, ScalarKernels().blend[int(BlendKind::StraightOver)]);
}

void ModulateConst(uint32_t* out, const uint32_t* src, int n, uint32_t color)
{
    const __m128i c16 = _mm_unpacklo_epi8(_mm_set1_epi32(static_cast<int>(color)), _mm_setzero_si128());
    int i = 0;
    const __m128i z = _mm_setzero_si128();
    for (; i + 4 <= n; i += 4) {
        __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
        __m128i lo = Mul255x16(_mm_unpacklo_epi8(s, z), c16);
        __m128i hi = Mul255x16(_mm_unpackhi_epi8(s, z), c16);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_packus_epi16(lo, hi));
    }
    if (i < n)
        ScalarKernels().modulateConst(out + i, src + i, n - i, color);
}

void Modulate(uint32_t* out, const uint32_t* a, const uint32_t* b, int n)
{
    int i = 0;
    for (; i + 4 <= n; i += 4) {
        __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + i));
        __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + i));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i),
                         Widen(x, y, [](__m128i x16, __m128i y16) { return Mul255x16(x16, y16); }));
    }
    if (i < n)
        ScalarKernels().modulate(out + i, a + i, b + i, n - i);
}

const SpanKernels kSse2 = {
    {BlendCopy, BlendOver, BlendAdd, BlendMultiply, BlendRevSubtract, BlendStraightOver}, ModulateConst, Modulate};

} // namespace

const SpanKernels& Sse2Kernels() { return kSse2; }

} // namespace gpu::soft
