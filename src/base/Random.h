#pragma once
// base/: the services every layer uses, on nothing but the platform layer and the standard library.
// The program's one pseudo-random generator (MT19937) and the free functions through
// which every random choice is made. Its results are the low 31 bits of the reference
// MT19937 output. It takes no lock: its users run on the main thread.

#include <cstdint>

class MersenneTwister {
public:
    static constexpr int kStateSize = 624;

    constexpr explicit MersenneTwister(uint32_t seed = 4357) { SetSeed(seed); }

    // Seed 0 is replaced by 4357.
    constexpr void SetSeed(uint32_t seed)
    {
        if (seed == 0)
            seed = 4357;
        mState[0] = seed;
        for (int i = 1; i < kStateSize; ++i)
            mState[i] = 1812433253u * (mState[i - 1] ^ (mState[i - 1] >> 30)) + uint32_t(i);
        mIndex = kStateSize;
    }

    // 0 up to 2^31 - 1.
    uint32_t Next();
    // Next() modulo n (n = 0 is treated as no limit).
    uint32_t NextBelow(uint32_t n);
    // Next() / (2^31 - 1) x range, rounded to float: in [0, range] (or [range, 0]).
    float NextFloat(float range);

private:
    void Regenerate();

    uint32_t mState[kStateSize] = {};
    int mIndex = kStateSize;
};

extern MersenneTwister gRandomGenerator;

// [0, n); 0 without a draw when n is 0; a negative n gives the raw 31-bit value.
int GetRandomInt(int n);
// [0, n]; 0 without a draw when n is 0.
float GetRandomFloat(float n);
// As GetRandomFloat, in float precision.
double GetRandomDouble(double n);
// [lo, hi); lo when hi == lo; (hi, lo] when hi < lo. Never overflows.
int GetRandomIntInRange(int lo, int hi);
// lo + GetRandomFloat(hi - lo).
float GetRandomFloatInRange(float lo, float hi);
void SeedRandom(uint32_t seed);

// Called before every draw of GetRandomInt ('i') and GetRandomFloat ('f') with its
// limit, when set: tests check the order in which game code draws. Null by default.
using RandomDrawHook = void (*)(char kind, double limit);
extern RandomDrawHook gRandomDrawHook;
