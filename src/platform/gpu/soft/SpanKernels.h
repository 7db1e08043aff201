#pragma once
// The per-span pixel kernels of the software device: blending a row of source pixels into
// the target and modulating colours. Each exists as a scalar reference and as SSE2 and
// AVX2 forms that give the same bytes; the device picks the best the processor has.
//
// An AVX-512 set takes the AVX2 kernels but for rectangles of narrow rows.
//
// All arithmetic is on 8-bit premultiplied channels with Mul255(a, b) = round(a b / 255).

#include <cstddef>
#include <cstdint>

namespace gpu::soft {

enum class BlendKind {
    Copy,         // blending off
    Over,         // ONE, INVSRCALPHA
    Add,          // ONE, ONE
    Multiply,     // DESTCOLOR, ZERO
    RevSubtract,  // ONE, ONE, reverse subtract
    StraightOver, // SRCALPHA, INVSRCALPHA with separate alpha ONE, INVSRCALPHA
    Count
};

using BlendFn = void (*)(uint32_t* dst, const uint32_t* src, int n);
using BlendTintedFn = void (*)(uint32_t* dst, const uint32_t* src, int n, uint32_t color);
using OverRectFn = void (*)(uint32_t* dst, ptrdiff_t dstPitch, const uint32_t* src, ptrdiff_t srcPitch, int w, int h,
                            uint32_t tint);
using SolidFn = void (*)(uint32_t* dst, int n, uint32_t color);
using ModulateConstFn = void (*)(uint32_t* out, const uint32_t* src, int n, uint32_t color);
using ModulateFn = void (*)(uint32_t* out, const uint32_t* a, const uint32_t* b, int n);
using VerticalLerpFn = void (*)(uint16_t* columns, const uint32_t* a, const uint32_t* b, int n, uint32_t weight);
using HorizontalLerpFn = void (*)(uint32_t* out, const uint16_t* columns, const int32_t* index,
                                  const uint16_t* weights, int n);
using PairLerpFn = void (*)(uint16_t* columns, const uint32_t* row, const int32_t* index, const uint16_t* weights,
                            int n);
using RowLerpFn = void (*)(uint32_t* out, const uint16_t* top, const uint16_t* bottom, int n, uint32_t weight);
using BilinearFn = void (*)(uint32_t* out, const uint32_t* texels, ptrdiff_t pitch, int64_t tx, int64_t ty,
                            int64_t sx, int64_t sy, int n);

struct SpanKernels {
    BlendFn blend[static_cast<int>(BlendKind::Count)];
    // Source-over of src times a constant colour: the same bytes as modulateConst, then blend.
    BlendTintedFn overTinted;
    // h rows of w pixels (pitches in pixels): blend[Over] of the source, or overTinted when
    // the tint is not opaque white; row by row the same bytes, in one call.
    OverRectFn overRect;
    // Source-over of one colour: the same bytes as blend[Over] with every source pixel that colour.
    SolidFn overSolid;
    // Every pixel set to the colour.
    SolidFn fill;
    ModulateConstFn modulateConst;
    ModulateFn modulate;
    // The two halves of bilinear filtering with 8-bit weights w (0..256):
    // columns[4i + c] = a_c (256 - w) + b_c w, channel c of pixel i, unrounded (at most 65280);
    VerticalLerpFn verticalLerp;
    // out_c = (col(index)_c (256 - w) + col(index + 1)_c w + 32768) >> 16, with the weights
    // of pixel i given as eight lanes at weights + 8i: four times 256 - w, four times w.
    HorizontalLerpFn horizontalLerp;
    // Bilinear samples along an affine step: pixel i filters around (tx + i sx, ty + i sy),
    // texel coordinates relative to texel centres in 16.16 with 8-bit weights, as the device's
    // sampler does. The caller makes sure every texel read and its right and lower
    // neighbours lie inside the texture (pitch in pixels); nothing is wrapped or clamped.
    BilinearFn bilinear;
    // The same filter the other way round, exact as well since nothing is rounded in between:
    // columns[4i + c] = row[index_i]_c lane_c + row[index_i + 1]_c lane_(4 + c), with the lanes at
    // weights + 8i as for horizontalLerp (a lane may be 256), unrounded;
    PairLerpFn pairLerp;
    // out_c = (top_c (256 - w) + bottom_c w + 32768) >> 16 over the words of two such rows.
    RowLerpFn rowLerp;
};

enum class SimdLevel { Scalar, Sse2, Avx2, Avx512 };

inline void ExpandWeight(uint16_t* lanes, uint32_t w)
{
    for (int c = 0; c < 4; ++c) {
        lanes[c] = static_cast<uint16_t>(256 - w);
        lanes[4 + c] = static_cast<uint16_t>(w);
    }
}

inline uint32_t Mul255(uint32_t a, uint32_t b)
{
    uint32_t t = a * b + 128;
    return (t + (t >> 8)) >> 8;
}

const SpanKernels& ScalarKernels();
const SpanKernels& Sse2Kernels();
const SpanKernels& Avx2Kernels();
const SpanKernels& Avx512Kernels();
bool CpuHasAvx2();
// AVX-512 F, BW and VL, with the registers' state kept by the system.
bool CpuHasAvx512();
// The level the processor supports best.
SimdLevel BestSimdLevel();
const SpanKernels& KernelsFor(SimdLevel level);
// The kernels every software device uses; tests and benchmarks may force a level
// (a level the processor lacks falls back to the best it has).
const SpanKernels& ActiveKernels();
void SetSimdLevel(SimdLevel level);
SimdLevel GetSimdLevel();
// The device's shortcuts for common spans (affine bilinear rows and the like) are on by
// default; tests turn them off to compare with the general per-pixel path.
void SetFastPaths(bool on);
bool FastPaths();

} // namespace gpu::soft
