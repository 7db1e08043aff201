#include "animation/GradientNoise.h"

#include <cmath>
#include <utility>

#include "base/Random.h"
#include "shell/GameApp.h"

constinit int gNoisePermutation[kNoiseTableLength] = {};
constinit float gNoiseGradients[kNoiseTableLength] = {};

namespace {
// The shell runs the start-up hook from GameApp::Init; whatever links the noise installs it.
const bool gNoiseHookInstalled = (gInitNoiseTablesHook = &InitNoiseTables, true);
}  // namespace

void InitNoiseTables()
{
    (void)gNoiseHookInstalled;
    for (int i = 0; i < kNoiseTableSize; ++i) {
        gNoisePermutation[i] = i;
        gNoiseGradients[i] = GetRandomFloatInRange(-1.0f, 1.0f);
    }
    for (int i = kNoiseTableSize - 1; i > 0; --i) {
        const int j = GetRandomInt(kNoiseTableSize);
        std::swap(gNoisePermutation[i], gNoisePermutation[j]);
    }
    for (int i = 0; i < kNoiseTableLength - kNoiseTableSize; ++i) {
        gNoisePermutation[kNoiseTableSize + i] = gNoisePermutation[i];
        gNoiseGradients[kNoiseTableSize + i] = gNoiseGradients[i];
    }
}

float SampleNoise1D(double x)
{
    const float t = static_cast<float>(x) + 4096.0f;
    if (!std::isfinite(t))
        return 0.0f;
    // The lattice cell without an int conversion of the whole value: only its low byte
    // is used, and a float that far out is already an integer.
    const double whole = std::trunc(static_cast<double>(t));
    const int cell = static_cast<int>(whole - 256.0 * std::floor(whole / 256.0)) & 255;
    const float r0 = static_cast<float>(static_cast<double>(t) - whole);
    const float r1 = r0 - 1.0f;
    const int b0 = gNoisePermutation[cell];
    const int b1 = gNoisePermutation[(cell + 1) & 255];
    const float u = r0 * gNoiseGradients[b0];
    const float v = r1 * gNoiseGradients[b1];
    const float s = r0 * r0 * (3.0f - 2.0f * r0);
    return u + s * (v - u);
}
