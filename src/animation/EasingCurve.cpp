/*
 * Computes the eased or oscillating value for a given progress or phase, and builds easing curves
 * from their script names. The basic curves describe only the "in" form; the wrappers derive the
 * other forms by mirroring or halving the curve they hold. ParseCurveName therefore strips a
 * direction prefix, calls itself for the "in-" form and wraps the result. The curves keep no
 * running state, so a value depends only on the argument and the parameters set at construction.
 */
#include "animation/EasingCurve.h"

#include <cmath>

#include "animation/GradientNoise.h"

namespace {

// (base^t - 1) / (base - 1), base^t rounded to float; base 1 is the formula's limit.
float ExpoRise(float base, float t)
{
    if (base == 1.0f)
        return t;
    const float power = static_cast<float>(std::pow(static_cast<double>(base), static_cast<double>(t)));
    return (power - 1.0f) / (base - 1.0f);
}

float Square(float v)
{
    return v * v;
}

}  // namespace

float ParabolicCurve::Evaluate(float t)
{
    return mA * t * t + mB * t + mC;
}

// Turns the inner curve by half a turn about (0.5, 0.5), so a slow start becomes a slow end. Over
// InQuad, 0.25 gives 1 - 0.5625 = 0.4375.
float OutCurve::Evaluate(float t)
{
    return 1.0f - mInner->Evaluate(1.0f - t);
}

float InOutCurve::Evaluate(float t)
{
    const float u = 2.0f * t;
    if (u < 1.0f)
        return mInner->Evaluate(u) * 0.5f;
    return 1.0f - mInner->Evaluate(2.0f - u) * 0.5f;
}

float InQuart::Evaluate(float t)
{
    const float t2 = t * t;
    return t2 * t2;
}

float InQuint::Evaluate(float t)
{
    const float t2 = t * t;
    return t * (t2 * t2);
}

float InSine::Evaluate(float t)
{
    const float angle = static_cast<float>(static_cast<double>(t) * kCurvePi * 0.5);
    const float cosine = static_cast<float>(std::cos(static_cast<double>(angle)));
    return 1.0f - cosine;
}

float InExpo::Evaluate(float t)
{
    return ExpoRise(mBase, t);
}

float InCirc::Evaluate(float t)
{
    // Real only for t from 0 to 2; beyond that the root of a negative number gives NaN.
    return std::sqrt(1.0f - Square(1.0f - t));
}

float InBack::Evaluate(float t)
{
    // Runs below 0 until t reaches mAccel / (mAccel + 1): with 2, up to two thirds, as in -0.125
    // at t = 0.5.
    return t * t * ((mAccel + 1.0f) * t - mAccel);
}

float InElastic::Evaluate(float t)
{
    const float angle = mFrequency * t;
    const float sine = static_cast<float>(std::sin(static_cast<double>(angle)));
    // mFraction blends a plain rise at 0 with a fully rippling one at 1.
    return ExpoRise(mBase, t) * (1.0f - mFraction + mFraction * sine);
}

float InBounce::Evaluate(float t)
{
    // Tested from the last arc to the first, as each threshold is only a lower bound. The first
    // arc starts slightly below 0, at about -0.002.
    if (t > 0.646f)
        return 1.0f - 8.0f * Square(t - 1.0f);
    if (t > 0.293f)
        return 0.25f - 8.0f * Square(t - 0.46967f);
    if (t > 0.116f)
        return 0.0625f - 8.0f * Square(t - 0.204505f);
    return 0.027f - 8.0f * Square(t - 0.0603075f);
}

EasingCurve* MakeOutInCurve(EasingCurve* inner)
{
    return new OutInCurve(new OutCurve(inner));
}

float SineWave::Evaluate(double phase)
{
    return static_cast<float>(std::sin(phase * 3.1415926 * 2.0));
}

float NoiseWave::Evaluate(double phase)
{
    return SampleNoise1D(phase);
}

float ZigZagWave::Evaluate(double phase)
{
    const double v = 4.0 * std::fmod(phase, 1.0);
    if (v < 1.0)
        return static_cast<float>(v);
    if (v < 3.0)
        return static_cast<float>(2.0 - v);
    return static_cast<float>(v - 4.0);
}

EasingCurve* ParseCurveName(const std::wstring& name, CurveParameters& parameters)
{
    if (name.empty() || name == L"linear")
        return new Linear();
    auto startsWith = [&name](const wchar_t* prefix) { return name.rfind(prefix, 0) == 0; };
    auto inner = [&](size_t skip) { return ParseCurveName(L"in-" + name.substr(skip), parameters); };
    // Must come before the "out-" test: "out-in-quad" would otherwise be looked up as "in-in-quad"
    // and give null.
    if (startsWith(L"out-in-")) {
        EasingCurve* curve = inner(7);
        return curve != nullptr ? MakeOutInCurve(curve) : nullptr;
    }
    if (startsWith(L"out-")) {
        EasingCurve* curve = inner(4);
        return curve != nullptr ? new OutCurve(curve) : nullptr;
    }
    if (startsWith(L"in-out-")) {
        EasingCurve* curve = inner(7);
        return curve != nullptr ? new InOutCurve(curve) : nullptr;
    }
    if (name == L"in-quad")
        return new InQuad();
    if (name == L"in-cubic")
        return new InCubic();
    if (name == L"in-quart")
        return new InQuart();
    if (name == L"in-quint")
        return new InQuint();
    if (name == L"in-sine")
        return new InSine();
    if (name == L"in-expo")
        return new InExpo(parameters.GetFloatOr(L"base", 10.0f));
    if (name == L"in-circ")
        return new InCirc();
    if (name == L"in-elastic") {
        const float base = parameters.GetFloatOr(L"base", 10000.0f);
        const float frequency = static_cast<float>(parameters.GetIntOr(L"period", 5) * 2.25 * kCurvePi);
        const float fraction = parameters.GetFloatOr(L"fraction", 1.0f);
        return new InElastic(base, frequency, fraction);
    }
    if (name == L"in-back")
        return new InBack(parameters.GetFloatOr(L"accel", 2.0f));
    if (name == L"in-bounce")
        return new InBounce();
    return nullptr;
}
