#pragma once
// The instruction-set levels of the span kernels that this machine runs, for the tests that
// check each of them against the scalar reference or the general path.
#include "platform/gpu/soft/SpanKernels.h"

#include <vector>

inline std::vector<gpu::soft::SimdLevel> SimdLevelsHere(bool withScalar)
{
    using gpu::soft::SimdLevel;
    std::vector<SimdLevel> levels;
    if (withScalar)
        levels.push_back(SimdLevel::Scalar);
    levels.push_back(SimdLevel::Sse2);
    if (gpu::soft::CpuHasAvx2())
        levels.push_back(SimdLevel::Avx2);
    if (gpu::soft::CpuHasAvx512())
        levels.push_back(SimdLevel::Avx512);
    return levels;
}
