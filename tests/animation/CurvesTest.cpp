// Easing and oscillating curves, the curve names and the gradient noise.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <set>
#include <string>

#include "animation/EasingCurve.h"
#include "animation/GradientNoise.h"
#include "base/Random.h"

namespace {

// Stands in for a command's attributes: a name missing from the map gives the caller's fallback.
class MapParameters : public CurveParameters {
public:
    explicit MapParameters(std::map<std::wstring, float> values) : mValues(std::move(values)) {}
    float GetFloatOr(const std::wstring& name, float fallback) override
    {
        auto it = mValues.find(name);
        return it != mValues.end() ? it->second : fallback;
    }
    int GetIntOr(const std::wstring& name, int fallback) override
    {
        auto it = mValues.find(name);
        // The cast drops the fraction, so a stored 2.9 reads as 2.
        return it != mValues.end() ? static_cast<int>(it->second) : fallback;
    }
    std::map<std::wstring, float> mValues;
};

float Eval(const std::wstring& name, float t, CurveParameters& parameters)
{
    std::unique_ptr<EasingCurve> curve(ParseCurveName(name, parameters));
    EXPECT_NE(curve, nullptr) << std::string(name.begin(), name.end());
    // The failed expectation above does not stop the test. NAN avoids using a null pointer and
    // also fails the caller's comparison.
    return curve != nullptr ? curve->Evaluate(t) : NAN;
}

float Eval(const std::wstring& name, float t)
{
    DefaultCurveParameters defaults;
    return Eval(name, t, defaults);
}

TEST(EasingCurveTest, NamedCurvesAtChosenPoints)
{
    struct Case {
        const wchar_t* name;
        float t;
        float expected;
        // The largest difference accepted; 0 demands the exact value.
        float tolerance;
    };
    // The wrapped forms follow from in-quad, t squared. At 0.25, out-quad is 1 - 0.75 * 0.75 =
    // 0.4375, in-out-quad is half of in-quad at 0.5, so 0.125, and out-in-quad is half of out-quad
    // at 0.5, so 0.375.
    const Case cases[] = {
        {L"", 0.3f, 0.3f, 0},
        {L"linear", 0.7f, 0.7f, 0},
        {L"in-quad", 0.5f, 0.25f, 0},
        {L"out-in-quad", 0.25f, 0.375f, 1e-7f},
        {L"out-quad", 0.25f, 0.4375f, 1e-7f},
        {L"in-out-quad", 0.25f, 0.125f, 1e-7f},
        {L"in-out-quad", 0.75f, 0.875f, 1e-7f},
        {L"in-cubic", 0.5f, 0.125f, 0},
        {L"in-quart", 0.5f, 0.0625f, 0},
        {L"in-quint", 0.5f, 0.03125f, 0},
        {L"in-sine", 1.0f, 1.0f, 1e-6f},
        {L"in-sine", 0.5f, 1.0f - std::cos(3.141592502593994f * 0.25f), 1e-6f},
        {L"in-expo", 0.5f, 0.2403f, 1e-4f},
        {L"in-expo", 1.0f, 1.0f, 1e-6f},
        {L"in-circ", 0.5f, 0.8660254f, 1e-6f},
        {L"in-back", 4.0f / 9.0f, -0.1317f, 1e-4f},
        {L"in-back", 1.0f, 1.0f, 1e-6f},
        {L"in-elastic", 1.0f, -0.7071f, 1e-3f},
        {L"in-bounce", 0.0f, -0.0021f, 1e-4f},
        {L"in-bounce", 0.46967f, 0.25f, 1e-7f},
        {L"in-bounce", 1.0f, 1.0f, 0},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(Eval(c.name, c.t), c.expected, c.tolerance)
            << std::string(c.name, c.name + wcslen(c.name)) << " at " << c.t;
    }
}

TEST(EasingCurveTest, InBackHasItsMinimumBelowZeroAtFourNinths)
{
    DefaultCurveParameters defaults;
    std::unique_ptr<EasingCurve> curve(ParseCurveName(L"in-back", defaults));
    // The expected values fit t * t * (3t - 2), whose slope is zero at 4/9: 16/81 * (-2/3) is
    // about -0.1317. The points 0.4 and 0.49 lie on either side of it.
    const float minimum = curve->Evaluate(4.0f / 9.0f);
    EXPECT_LT(minimum, curve->Evaluate(0.4f));
    EXPECT_LT(minimum, curve->Evaluate(0.49f));
}

TEST(EasingCurveTest, ParametersComeFromTheCommand)
{
    MapParameters parameters({{L"base", 2.0f}, {L"accel", 0.0f}, {L"period", 2.0f}, {L"fraction", 0.0f}});
    // With base 2 the curve is (2^t - 1) / (2 - 1), which at 0.5 is the square root of 2 minus 1,
    // about 0.414.
    EXPECT_NEAR(Eval(L"in-expo", 0.5f, parameters), std::sqrt(2.0f) - 1.0f, 1e-6f);
    EXPECT_NEAR(Eval(L"in-back", 0.5f, parameters), 0.125f, 1e-7f);  // s = 0: t cubed
    // Fraction 0 drops the ripple; the wrapped form reads the same parameters.
    EXPECT_NEAR(Eval(L"in-elastic", 0.5f, parameters), std::sqrt(2.0f) - 1.0f, 1e-6f);
    // The out form is 1 minus the in form at 1 - t, and at 0.5 both read the same point.
    EXPECT_NEAR(Eval(L"out-expo", 0.5f, parameters), 1.0f - (std::sqrt(2.0f) - 1.0f), 1e-6f);
}

TEST(EasingCurveTest, BaseOneRisesLinearlyInsteadOfDividingByZero)
{
    // For base 1 the quotient (base^t - 1) / (base - 1) would be zero over zero; t is its limit as
    // the base nears 1.
    MapParameters parameters({{L"base", 1.0f}});
    for (float t : {0.0f, 0.25f, 0.5f, 1.0f}) {
        EXPECT_EQ(Eval(L"in-expo", t, parameters), t);
        // Fraction 0 removes the ripple, which leaves the same straight line to compare with.
        MapParameters flat({{L"base", 1.0f}, {L"fraction", 0.0f}});
        EXPECT_EQ(Eval(L"in-elastic", t, flat), t);
    }
}

TEST(EasingCurveTest, UnknownNamesGiveNull)
{
    DefaultCurveParameters defaults;
    // Names are case sensitive, a prefix needs a curve after it, prefixes cannot be stacked beyond
    // the known ones, and linear takes none.
    for (const wchar_t* name : {L"Linear", L"linear-x", L"in-in-quad", L"in-", L"out-", L"out-in-", L"in-out-",
                                L"in-Quad", L"out-linear", L"quad", L"out-in-in-quad", L"in-out-in-quad"}) {
        std::unique_ptr<EasingCurve> curve(ParseCurveName(name, defaults));
        EXPECT_EQ(curve, nullptr) << std::string(name, name + wcslen(name));
    }
}

TEST(EasingCurveTest, MakeOutInCurveWrapsAnOutCurve)
{
    std::unique_ptr<EasingCurve> curve(MakeOutInCurve(new InQuad()));
    auto* outIn = dynamic_cast<OutInCurve*>(curve.get());
    ASSERT_NE(outIn, nullptr);
    // The wrapper holds an out curve made from the given in curve, not the in curve itself.
    EXPECT_NE(dynamic_cast<OutCurve*>(outIn->mInner), nullptr);
    // In the second half the in curve runs from 0.5 to 1: at 0.75 that is 0.5 + 0.5 * 0.25 =
    // 0.625.
    EXPECT_NEAR(curve->Evaluate(0.75f), 0.625f, 1e-7f);
}

TEST(OscillatingCurveTest, WavesAtQuarterPeriods)
{
    struct Case {
        double phase;
        float zigzag;
    };
    // A negative phase gives four times its signed fraction.
    const Case cases[] = {{0, 0}, {0.25, 1}, {0.5, 0}, {0.75, -1}, {1, 0}, {0.125, 0.5f}, {-0.25, -1}, {-0.5, -2}};
    ZigZagWave zigzag;
    for (const Case& c : cases)
        EXPECT_NEAR(zigzag.Evaluate(c.phase), c.zigzag, 1e-6f) << c.phase;
    SineWave sine;
    EXPECT_NEAR(sine.Evaluate(0.25), 1.0f, 1e-7f);
    EXPECT_NEAR(sine.Evaluate(0.75), -1.0f, 1e-7f);
    EXPECT_NEAR(sine.Evaluate(0.0), 0.0f, 1e-7f);
}

TEST(GradientNoiseTest, TablesAreAPermutationRepeatedAfterTheFirst256)
{
    SeedRandom(1234);
    InitNoiseTables();
    // A set drops duplicates, so 256 distinct integers with minimum 0 and maximum 255 must be each
    // value exactly once.
    std::set<int> seen(gNoisePermutation, gNoisePermutation + kNoiseTableSize);
    EXPECT_EQ(seen.size(), 256u);
    EXPECT_EQ(*seen.begin(), 0);
    EXPECT_EQ(*seen.rbegin(), 255);
    // The tail repeats the start, so an index just past 255 finds the same entry as the wrapped
    // index would.
    for (int i = 0; i < kNoiseTableLength - kNoiseTableSize; ++i) {
        EXPECT_EQ(gNoisePermutation[kNoiseTableSize + i], gNoisePermutation[i]);
        EXPECT_EQ(gNoiseGradients[kNoiseTableSize + i], gNoiseGradients[i]);
    }
    for (int i = 0; i < kNoiseTableSize; ++i) {
        EXPECT_GE(gNoiseGradients[i], -1.0f);
        EXPECT_LE(gNoiseGradients[i], 1.0f);
    }
}

TEST(GradientNoiseTest, ZeroAtIntegersSmoothAndSeeded)
{
    SeedRandom(99);
    InitNoiseTables();
    // The noise is zero at whole numbers whatever the seed; the list includes negative ones and
    // both sides of the table size.
    for (double x : {-5000.0, -3.0, 0.0, 1.0, 17.0, 255.0, 256.0, 100000.0})
        EXPECT_EQ(SampleNoise1D(x), 0.0f) << x;
    const float a = SampleNoise1D(3.5);
    EXPECT_NE(a, 0.0f);
    // A step of 0.001 may change the value by at most 0.01, which rules out a jump there.
    EXPECT_NEAR(SampleNoise1D(3.501), a, 0.01f);
    NoiseWave wave;
    EXPECT_EQ(wave.Evaluate(3.5), a);
    // The same seed must rebuild the same tables, so the sample has to match exactly and not just
    // closely.
    SeedRandom(99);
    InitNoiseTables();
    EXPECT_EQ(SampleNoise1D(3.5), a);
}

TEST(GradientNoiseTest, PhasesFarFromZeroStayFinite)
{
    SeedRandom(7);
    InitNoiseTables();
    // 3.0e9 is already beyond a 32-bit int, 1.0e300 is beyond a float, and infinity and NAN have
    // no whole part to look up. Each must still give a finite value from -1 to 1.
    for (double x : {3.0e9, -3.0e9, 1.0e30, -1.0e38, 1.0e300, double(INFINITY), -double(INFINITY), double(NAN)}) {
        const float v = SampleNoise1D(x);
        EXPECT_TRUE(std::isfinite(v)) << x;
        EXPECT_LE(std::fabs(v), 1.0f) << x;
    }
}

}  // namespace
