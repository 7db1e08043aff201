/*
 * Checks the generator class against the standard library's Mersenne Twister, then the global
 * random helpers against a copy of the global generator. A copy taken after seeding replays the
 * same sequence, so it shows both how many draws a helper makes and how it turns a raw value into
 * its result.
 */
#include "base/Random.h"

#include <gtest/gtest.h>

#include <climits>
#include <random>
#include <set>

namespace {

// Leaves the one generator in a known state for each test.
class RandomTest : public ::testing::Test {
protected:
    void SetUp() override { SeedRandom(4357); }
};

} // namespace

// The 5000 draws pass the generator's 624-word state several times, so the state refresh is
// covered too. The mask drops the top bit, which leaves values that fit a non-negative int.
TEST(MersenneTwister, LowBitsOfTheReferenceSequence)
{
    for (uint32_t seed : {4357u, 1u, 5489u, 0xFFFFFFFFu}) {
        SCOPED_TRACE(seed);
        MersenneTwister ours(seed);
        std::mt19937 reference(seed);
        for (int i = 0; i < 5000; ++i)
            ASSERT_EQ(ours.Next(), uint32_t(reference()) & 0x7FFFFFFFu) << "draw " << i;
    }
}

TEST(MersenneTwister, SeedZeroMeans4357)
{
    MersenneTwister zero(0);
    MersenneTwister standard;
    MersenneTwister reseeded(99);
    // Moves the generator on first, so the match below shows that SetSeed discards the old
    // position as well as the old seed.
    reseeded.Next();
    reseeded.SetSeed(0);
    for (int i = 0; i < 1000; ++i) {
        const uint32_t expected = standard.Next();
        ASSERT_EQ(zero.Next(), expected);
        ASSERT_EQ(reseeded.Next(), expected);
    }
}

// Both ends are accepted, and a negative range mirrors to values from it up to 0.
TEST(MersenneTwister, NextFloatReachesTheRange)
{
    MersenneTwister generator;
    for (int i = 0; i < 2000; ++i) {
        const float value = generator.NextFloat(2.5f);
        ASSERT_GE(value, 0.0f);
        ASSERT_LE(value, 2.5f);
        const float negative = generator.NextFloat(-1.0f);
        ASSERT_GE(negative, -1.0f);
        ASSERT_LE(negative, 0.0f);
    }
}

TEST_F(RandomTest, ZeroRangesDoNotDraw)
{
    // The final comparison holds only if none of the four calls between took a number from the
    // global generator.
    MersenneTwister copy = gRandomGenerator;
    EXPECT_EQ(GetRandomInt(0), 0);
    EXPECT_EQ(GetRandomFloat(0.0f), 0.0f);
    EXPECT_EQ(GetRandomDouble(0.0), 0.0);
    EXPECT_EQ(GetRandomIntInRange(5, 5), 5);
    EXPECT_EQ(gRandomGenerator.Next(), copy.Next());
}

// The copy must draw in the same order as the helpers, one draw per call. For the range 10 to 20,
// a raw 37 gives 10 + 37 % 10 = 17.
TEST_F(RandomTest, EachCallDrawsOnce)
{
    MersenneTwister copy = gRandomGenerator;
    EXPECT_EQ(GetRandomInt(1), 0);
    // GetRandomInt(1) can only give 0 but still draws, so the copy has to skip one value to stay
    // in step.
    copy.Next();
    EXPECT_EQ(GetRandomInt(-1), int(copy.Next())); // a negative n gives the raw value
    EXPECT_EQ(GetRandomInt(1000), int(copy.Next() % 1000));
    EXPECT_EQ(GetRandomFloat(3.0f), copy.NextFloat(3.0f));
    EXPECT_DOUBLE_EQ(GetRandomDouble(0.5), double(copy.NextFloat(0.5f)));
    EXPECT_EQ(GetRandomIntInRange(10, 20), int(10 + copy.Next() % 10));
    EXPECT_EQ(GetRandomFloatInRange(1.0f, 2.0f), 1.0f + copy.NextFloat(1.0f));
}

TEST_F(RandomTest, RangesStayInsideTheirBounds)
{
    std::set<int> seen;
    for (int i = 0; i < 500; ++i) {
        const int v = GetRandomIntInRange(5, 8);
        ASSERT_GE(v, 5);
        ASSERT_LT(v, 8);
        seen.insert(v);
        const float f = GetRandomFloatInRange(-2.0f, 2.0f);
        ASSERT_GE(f, -2.0f);
        ASSERT_LE(f, 2.0f);
    }
    // The set shows that 5, 6 and 7 all turn up and 8 does not. The fixed seed makes the outcome
    // repeatable.
    EXPECT_EQ(seen, (std::set<int>{5, 6, 7}));
}

// The span from INT_MIN to INT_MAX does not fit an int, so these rows cover the width calculation.
// Reversed {8, 5} may give 8, 7 or 6, and {0, -1} leaves just 0.
TEST_F(RandomTest, ReversedAndExtremeRangesNeverLeaveTheBounds)
{
    struct Case {
        int lo;
        int hi;
    } cases[] = {{8, 5}, {0, -1}, {INT_MAX, INT_MIN}, {INT_MIN, INT_MAX}, {-10, INT_MAX}, {INT_MAX, -3}};
    for (const Case& c : cases) {
        const int low = std::min(c.lo, c.hi);
        const int high = std::max(c.lo, c.hi);
        for (int i = 0; i < 300; ++i) {
            const int v = GetRandomIntInRange(c.lo, c.hi);
            ASSERT_GE(v, low) << c.lo << ".." << c.hi;
            ASSERT_LE(v, high) << c.lo << ".." << c.hi;
            ASSERT_NE(v, c.hi); // [lo, hi) and (hi, lo] both leave hi out
        }
    }
}
