/*
 * Produces MT19937 output and scales it for the free draw functions, which share one generator
 * object. State words are renewed 624 at a time and handed out singly, so a sequence is fixed by
 * the seed and by the number and order of draws.
 */
#include "base/Random.h"

void MersenneTwister::Regenerate()
{
    constexpr int kShift = 397;
    constexpr uint32_t kMatrix = 0x9908B0DFu;
    for (int i = 0; i < kStateSize; ++i) {
        // Joins the top bit of one word to the low 31 bits of the next. Renewal is in place:
        // indexes that wrap around read words already renewed, as MT19937 requires.
        const uint32_t y = (mState[i] & 0x80000000u) | (mState[(i + 1) % kStateSize] & 0x7FFFFFFFu);
        mState[i] = mState[(i + kShift) % kStateSize] ^ (y >> 1) ^ ((y & 1u) ? kMatrix : 0u);
    }
    mIndex = 0;
}

uint32_t MersenneTwister::Next()
{
    if (mIndex >= kStateSize)
        Regenerate();
    uint32_t y = mState[mIndex++];
    y ^= y >> 11;
    y ^= (y << 7) & 0x9D2C5680u;
    y ^= (y << 15) & 0xEFC60000u;
    y ^= y >> 18;
    return y & 0x7FFFFFFFu;
}

uint32_t MersenneTwister::NextBelow(uint32_t n)
{
    const uint32_t value = Next();
    return n == 0 ? value : value % n;
}

float MersenneTwister::NextFloat(float range)
{
    return static_cast<float>(double(Next()) / 2147483647.0 * double(range));
}

RandomDrawHook gRandomDrawHook = nullptr;

int GetRandomInt(int n)
{
    if (n == 0)
        return 0;
    if (gRandomDrawHook)
        gRandomDrawHook('i', double(n));
    // A negative n becomes at least 2^31 as unsigned, above every 31-bit draw, so the modulo
    // changes nothing.
    return static_cast<int>(gRandomGenerator.NextBelow(static_cast<uint32_t>(n)));
}

float GetRandomFloat(float n)
{
    if (n == 0.0f)
        return 0.0f;
    if (gRandomDrawHook)
        gRandomDrawHook('f', double(n));
    return gRandomGenerator.NextFloat(n);
}

double GetRandomDouble(double n)
{
    if (n == 0.0)
        return 0.0;
    return gRandomGenerator.NextFloat(static_cast<float>(n));
}

int GetRandomIntInRange(int lo, int hi)
{
    // The span in unsigned arithmetic is exact for any two ints; draws are 31-bit, so a
    // span above 2^31 covers only its first 2^31 values but stays inside the bounds.
    if (hi >= lo) {
        const uint32_t span = uint32_t(hi) - uint32_t(lo);
        if (span == 0)
            return lo;
        return static_cast<int>(uint32_t(lo) + gRandomGenerator.NextBelow(span));
    }
    const uint32_t span = uint32_t(lo) - uint32_t(hi);
    // Counts downwards: lo 5 and hi 2 give span 3 and the results 5, 4 or 3.
    return static_cast<int>(uint32_t(lo) - gRandomGenerator.NextBelow(span));
}

float GetRandomFloatInRange(float lo, float hi)
{
    return lo + GetRandomFloat(hi - lo);
}

void SeedRandom(uint32_t seed)
{
    gRandomGenerator.SetSeed(seed);
}
