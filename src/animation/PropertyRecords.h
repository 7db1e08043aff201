#pragma once
// The records through which a DynamicWidget changes its float properties over time:
// a timed change (PropertyAnimation), an endless curve-driven change (PropertyMotion),
// a named periodic offset (PropertyOscillation) and a named range limit
// (PropertyClamp). Each is owned by its widget and owns its curve; times count
// scaled update steps. A record without a curve (an unknown curve name) steps as
// Linear.

#include <string>
#include <vector>

class DynamicWidget;
class EasingCurve;
class OscillatingCurve;

struct AnimatedProperty {
    float* mTarget;
    float mFrom;
    float mTo;
};

struct PropertyAmplitude {
    float* mTarget;
    float mAmplitude;
};

struct ClampedProperty {
    float* mTarget;
    float mMin;
    float mMax;
};

// Counters of the automatic names "oscillation-%d" and "clamp-%d"; the first name ends in 0.
extern int gOscillationCounter;
extern int gClampCounter;

class PropertyAnimation {
public:
    // A duration of 0 or less completes at the next step.
    PropertyAnimation(float duration, std::vector<AnimatedProperty> properties, EasingCurve* curve, bool transform);
    ~PropertyAnimation();
    PropertyAnimation(const PropertyAnimation&) = delete;
    PropertyAnimation& operator=(const PropertyAnimation&) = delete;

    // True once the progress has reached 1.
    bool Step(float steps);

    EasingCurve* mCurve;
    DynamicWidget* mOwner = nullptr;  // set when the widget takes the record
    float mProgress = 0;
    float mRate;
    std::vector<AnimatedProperty> mProperties;
    bool mTransform;
};

class PropertyMotion {
public:
    // Amplitudes are per unit of curve value; with a rate other than 1 they are divided
    // by it, so that with Linear an amplitude is the change per update.
    PropertyMotion(float rate, float progress, EasingCurve* curve, std::vector<PropertyAmplitude> amplitudes,
                   bool transform);
    ~PropertyMotion();
    PropertyMotion(const PropertyMotion&) = delete;
    PropertyMotion& operator=(const PropertyMotion&) = delete;

    void Step(float steps);

    EasingCurve* mCurve;
    DynamicWidget* mOwner = nullptr;  // set when the widget takes the record
    float mProgress;
    float mRate;
    std::vector<PropertyAmplitude> mAmplitudes;
    std::vector<float> mLastOffsets;
    bool mTransform;
};

class PropertyOscillation {
public:
    // An empty name takes the next "oscillation-%d". A period of 0 holds the offset of the
    // start phase (rather than a phase of infinity).
    PropertyOscillation(DynamicWidget* owner, const std::wstring& name, float period, double phase,
                        OscillatingCurve* curve, bool transform, std::vector<PropertyAmplitude> amplitudes);
    ~PropertyOscillation();
    PropertyOscillation(const PropertyOscillation&) = delete;
    PropertyOscillation& operator=(const PropertyOscillation&) = delete;

    // Advances the phase and adds the new offsets to the targets.
    void Apply(float steps);
    // Takes the offsets added by the last Apply off again.
    void Unapply();

    std::wstring mName;
    double mPhase;
    OscillatingCurve* mCurve;
    DynamicWidget* mOwner;
    double mRate;
    std::vector<PropertyAmplitude> mAmplitudes;
    std::vector<float> mOffsets;
    bool mTransform;
};

class PropertyClamp {
public:
    // An empty name takes the next "clamp-%d".
    PropertyClamp(DynamicWidget* owner, const std::wstring& name, bool transform, std::vector<ClampedProperty> ranges);

    // Saves the raw values and limits the targets.
    void Apply();
    // Gives the targets their saved raw values back.
    void Unapply();

    std::wstring mName;
    DynamicWidget* mOwner;
    std::vector<ClampedProperty> mRanges;
    std::vector<float> mSavedValues;
    bool mTransform;
};
