#pragma once
// The shapes of timed changes: easing curves map a progress (0 to 1, or beyond for
// endless motions) to an eased value; oscillating curves map a phase (one period per
// unit) to an offset. Each curve is owned by the record that uses it; the wrappers
// own their inner curve. Intermediate results are rounded to float where noted, so
// the values match the data's tuning to the last bit.
//
// Sections: easing curves, oscillating curves, the curve names of script commands.

#include <string>

class EasingCurve {
public:
    virtual ~EasingCurve() = default;
    virtual float Evaluate(float t) = 0;
};

class OscillatingCurve {
public:
    virtual ~OscillatingCurve() = default;
    virtual float Evaluate(double phase) = 0;
};

// pi with its mantissa cut to single precision: the value the curves' data was tuned with.
constexpr double kCurvePi = 3.141592502593994;

// ---- easing curves ----

class Linear : public EasingCurve {
public:
    float Evaluate(float t) override { return t; }
};

class ParabolicCurve : public EasingCurve {
public:
    ParabolicCurve(float a, float b, float c) : mA(a), mB(b), mC(c) {}
    float Evaluate(float t) override;
    float mA;
    float mB;
    float mC;
};

class OutCurve : public EasingCurve {
public:
    explicit OutCurve(EasingCurve* inner) : mInner(inner) {}
    ~OutCurve() override { delete mInner; }
    OutCurve(const OutCurve&) = delete;
    OutCurve& operator=(const OutCurve&) = delete;
    float Evaluate(float t) override;
    EasingCurve* mInner;
};

class InOutCurve : public EasingCurve {
public:
    explicit InOutCurve(EasingCurve* inner) : mInner(inner) {}
    ~InOutCurve() override { delete mInner; }
    InOutCurve(const InOutCurve&) = delete;
    InOutCurve& operator=(const InOutCurve&) = delete;
    float Evaluate(float t) override;
    EasingCurve* mInner;
};

// An in-out curve over the out form of the named curve.
class OutInCurve : public InOutCurve {
public:
    explicit OutInCurve(OutCurve* inner) : InOutCurve(inner) {}
};

class InQuad : public EasingCurve {
public:
    float Evaluate(float t) override { return t * t; }
};

class InCubic : public EasingCurve {
public:
    float Evaluate(float t) override { return t * t * t; }
};

class InQuart : public EasingCurve {
public:
    float Evaluate(float t) override;
};

class InQuint : public EasingCurve {
public:
    float Evaluate(float t) override;
};

class InSine : public EasingCurve {
public:
    float Evaluate(float t) override;
};

// A base of 1 takes the limit of the formula, t itself.
class InExpo : public EasingCurve {
public:
    explicit InExpo(float base) : mBase(base) {}
    float Evaluate(float t) override;
    float mBase;
};

class InCirc : public EasingCurve {
public:
    float Evaluate(float t) override;
};

class InBack : public EasingCurve {
public:
    explicit InBack(float accel) : mAccel(accel) {}
    float Evaluate(float t) override;
    float mAccel;
};

// An exponential rise times a sine ripple; a base of 1 rises linearly.
class InElastic : public EasingCurve {
public:
    InElastic(float base, float frequency, float fraction) : mBase(base), mFrequency(frequency), mFraction(fraction) {}
    float Evaluate(float t) override;
    float mBase;
    float mFrequency;
    float mFraction;
};

// Three growing hops to 1; the four arcs do not join exactly.
class InBounce : public EasingCurve {
public:
    float Evaluate(float t) override;
};

EasingCurve* MakeOutInCurve(EasingCurve* inner);

// ---- oscillating curves ----

class SineWave : public OscillatingCurve {
public:
    float Evaluate(double phase) override;
};

class NoiseWave : public OscillatingCurve {
public:
    float Evaluate(double phase) override;
};

// A triangle wave through 0, 1, 0, -1 per period; a negative phase gives 4 x its fraction.
class ZigZagWave : public OscillatingCurve {
public:
    float Evaluate(double phase) override;
};

// ---- curve names ----

// The parameters of the command that names the curve ("base", "period", "fraction",
// "accel"); each answers the default when the command does not give it.
class CurveParameters {
public:
    virtual ~CurveParameters() = default;
    virtual float GetFloatOr(const std::wstring& name, float fallback) = 0;
    virtual int GetIntOr(const std::wstring& name, int fallback) = 0;
};

// Every parameter at its default.
class DefaultCurveParameters : public CurveParameters {
public:
    float GetFloatOr(const std::wstring&, float fallback) override { return fallback; }
    int GetIntOr(const std::wstring&, int fallback) override { return fallback; }
};

// "linear" (or empty), an "in-" name of the table, or its "out-", "in-out-" or "out-in-"
// form; null for anything else. Names are case-sensitive. The caller owns the result.
EasingCurve* ParseCurveName(const std::wstring& name, CurveParameters& parameters);
