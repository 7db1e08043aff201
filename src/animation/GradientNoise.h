#pragma once
// One-dimensional gradient noise behind the flicker wave: a random slope at every
// integer, blended with a cubic s-curve. The tables are drawn from the random
// generator once at start-up, so every run flickers differently.

constexpr int kNoiseTableSize = 256;
// The first 258 entries repeated after the 256; a 1-D sample reads only the first 256.
constexpr int kNoiseTableLength = kNoiseTableSize * 2 + 2;

extern int gNoisePermutation[kNoiseTableLength];
extern float gNoiseGradients[kNoiseTableLength];

// Fills both tables from gRandomGenerator (the application calls it once while it starts).
void InitNoiseTables();
// Near 0, smooth in x, 0 at every integer. Far from 0 the float lattice loses detail;
// a non-finite x gives 0.
float SampleNoise1D(double x);
