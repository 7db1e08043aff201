// AVX2 forms of the span kernels, chosen at run time: eight pixels at a time, the tail by the scalar reference.
#include "platform/gpu/soft/SpanKernels.h"

#include <immintrin.h>

#include <cstring>

// After the includes, so that no inline function of a shared header is compiled for AVX2.
#pragma GCC target("avx2")
// The lambdas below return vectors inside this file only.
#pragma GCC diagnostic ignored "-Wpsabi"

namespace gpu::soft {
namespace {

inline __m256i Mul255x16(__m256i a, __m256i b)
{
    __m256i t = _mm256_add_epi16(_mm256_mullo_epi16(a, b), _mm256_set1_epi16(128));
    return _mm256_srli_epi16(_mm256_add_epi16(t, _mm256_srli_epi16(t, 8)), 8);
}

inline __m256i AlphaX16(__m256i p16)
{
    return _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(p16, 0xFF), 0xFF);
}

// Applies f to the low and high pairs of pixels widened to 16-bit channels.
template <typename F>
inline __m256i Widen(__m256i d, __m256i s, F f)
{
    const __m256i z = _mm256_setzero_si256();
    __m256i lo = f(_mm256_unpacklo_epi8(d, z), _mm256_unpacklo_epi8(s, z));
    __m256i hi = f(_mm256_unpackhi_epi8(d, z), _mm256_unpackhi_epi8(s, z));
    return _mm256_packus_epi16(lo, hi);
}

template <typename F>
inline void Loop(uint32_t* dst, const uint32_t* src, int n, F f, BlendFn tail)
{
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        __m256i d = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(dst + i));
        __m256i s = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + i));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + i), f(d, s));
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
    Loop(dst, src, n, [](__m256i d, __m256i s) {
        __m256i scaled = Widen(d, s, [](__m256i d16, __m256i s16) {
            __m256i ia = _mm256_xor_si256(AlphaX16(s16), _mm256_set1_epi16(0xFF));
            return Mul255x16(d16, ia);
        });
        return _mm256_adds_epu8(s, scaled);
    }, ScalarKernels().blend[int(BlendKind::Over)]);
}

void BlendAdd(uint32_t* dst, const uint32_t* src, int n)
{
    Loop(dst, src, n, [](__m256i d, __m256i s) { return _mm256_adds_epu8(s, d); }, ScalarKernels().blend[int(BlendKind::Add)]);
}

void BlendMultiply(uint32_t* dst, const uint32_t* src, int n)
{
    Loop(dst, src, n, [](__m256i d, __m256i s) {
        return Widen(d, s, [](__m256i d16, __m256i s16) { return Mul255x16(s16, d16); });
    }, ScalarKernels().blend[int(BlendKind::Multiply)]);
}

void BlendRevSubtract(uint32_t* dst, const uint32_t* src, int n)
{
    Loop(dst, src, n, [](__m256i d, __m256i s) { return _mm256_subs_epu8(d, s); },
         ScalarKernels().blend[int(BlendKind::RevSubtract)]);
}

void BlendStraightOver(uint32_t* dst, const uint32_t* src, int n)
{
    Loop(dst, src, n, [](__m256i d, __m256i s) {
        __m256i a = Widen(d, s, [](__m256i, __m256i s16) {
            const __m256i alphaLane = _mm256_set_epi16(255, 0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0);
            const __m256i colourLanes = _mm256_set_epi16(0, -1, -1, -1, 0, -1, -1, -1, 0, -1, -1, -1, 0, -1, -1, -1);
            __m256i f = _mm256_or_si256(_mm256_and_si256(AlphaX16(s16), colourLanes), alphaLane);
            return Mul255x16(s16, f);
        });
        __m256i b = Widen(d, s, [](__m256i d16, __m256i s16) {
            return Mul255x16(d16, _mm256_xor_si256(AlphaX16(s16), _mm256_set1_epi16(0xFF)));
        });
        return _mm256_adds_epu8(a, b);
    }, ScalarKernels().blend[int(BlendKind::StraightOver)]);
}

void ModulateConst(uint32_t* out, const uint32_t* src, int n, uint32_t color)
{
    const __m256i c16 = _mm256_unpacklo_epi8(_mm256_set1_epi32(static_cast<int>(color)), _mm256_setzero_si256());
    int i = 0;
    const __m256i z = _mm256_setzero_si256();
    for (; i + 8 <= n; i += 8) {
        __m256i s = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + i));
        __m256i lo = Mul255x16(_mm256_unpacklo_epi8(s, z), c16);
        __m256i hi = Mul255x16(_mm256_unpackhi_epi8(s, z), c16);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), _mm256_packus_epi16(lo, hi));
    }
    if (i < n)
        ScalarKernels().modulateConst(out + i, src + i, n - i, color);
}

void Modulate(uint32_t* out, const uint32_t* a, const uint32_t* b, int n)
{
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(a + i));
        __m256i y = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b + i));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i),
                         Widen(x, y, [](__m256i x16, __m256i y16) { return Mul255x16(x16, y16); }));
    }
    if (i < n)
        ScalarKernels().modulate(out + i, a + i, b + i, n - i);
}

const SpanKernels kAvx2 = {
    {BlendCopy, BlendOver, BlendAdd, BlendMultiply, BlendRevSubtract, BlendStraightOver}, ModulateConst, Modulate};

} // namespace

const SpanKernels& Avx2Kernels() { return kAvx2; }

} // namespace gpu::soft
