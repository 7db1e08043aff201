/*
 * Changes floats that live elsewhere, through stored pointers that must stay valid as long as the
 * records are used. An animation overwrites its targets, a motion adds to them step by step, and
 * an oscillation or a clamp makes a temporary change that its Unapply takes back. Records that own
 * a curve delete it, and those marked as transform also flag their owner's transform as dirty.
 */
#include "animation/PropertyRecords.h"

#include <algorithm>
#include <utility>

#include "animation/DynamicWidget.h"
#include "animation/EasingCurve.h"
#include "base/StringUtils.h"

int gOscillationCounter = 0;
int gClampCounter = 0;

namespace {

float Ease(EasingCurve* curve, float t)
{
    return curve != nullptr ? curve->Evaluate(t) : t;
}

void MarkTransform(DynamicWidget* owner, bool transform)
{
    if (transform && owner != nullptr)
        owner->mTransformDirty = true;
}

std::wstring NameOrNext(const std::wstring& name, const wchar_t* format, int& counter)
{
    if (!name.empty())
        return name;
    // The counter moves only for a missing name, so unnamed oscillations become oscillation-0,
    // oscillation-1 and so on.
    return FormatString(format, counter++);
}

}  // namespace

PropertyAnimation::PropertyAnimation(float duration, std::vector<AnimatedProperty> properties, EasingCurve* curve,
                                     bool transform)
    : mCurve(curve), mRate(duration > 0 ? 1.0f / duration : 1.0f), mProperties(std::move(properties)),
      mTransform(transform)
{
}

PropertyAnimation::~PropertyAnimation()
{
    delete mCurve;
}

bool PropertyAnimation::Step(float steps)
{
    // The min makes the last progress exactly 1, which the equality test below relies on. From 10
    // to 30 at an eased value of 0.25 the target becomes 7.5 + 7.5 = 15.
    mProgress = std::min(1.0f, mProgress + mRate * steps);
    const float e = Ease(mCurve, mProgress);
    for (const AnimatedProperty& p : mProperties)
        *p.mTarget = p.mFrom * (1 - e) + p.mTo * e;
    MarkTransform(mOwner, mTransform);
    return mProgress == 1.0f;
}

PropertyMotion::PropertyMotion(float rate, float progress, EasingCurve* curve,
                               std::vector<PropertyAmplitude> amplitudes, bool transform)
    : mCurve(curve), mProgress(progress), mRate(rate), mAmplitudes(std::move(amplitudes)),
      mLastOffsets(mAmplitudes.size(), 0.0f), mTransform(transform)
{
    // Without a curve this makes the amplitude the change per step whatever the rate: 3 at rate
    // 0.5 is stored as 6, and 6 * 0.5 is 3 again.
    if (rate != 1.0f) {
        for (PropertyAmplitude& a : mAmplitudes)
            a.mAmplitude /= rate;
    }
}

PropertyMotion::~PropertyMotion()
{
    delete mCurve;
}

void PropertyMotion::Step(float steps)
{
    mProgress += mRate * steps;
    const float e = Ease(mCurve, mProgress);
    for (size_t i = 0; i < mAmplitudes.size(); ++i) {
        // Only the difference from the last offset is added, so other changes to the target
        // survive: offsets of 4 and then 6 add 4 and then 2.
        const float offset = mAmplitudes[i].mAmplitude * e;
        *mAmplitudes[i].mTarget += offset - mLastOffsets[i];
        mLastOffsets[i] = offset;
    }
    MarkTransform(mOwner, mTransform);
}

PropertyOscillation::PropertyOscillation(DynamicWidget* owner, const std::wstring& name, float period, double phase,
                                         OscillatingCurve* curve, bool transform,
                                         std::vector<PropertyAmplitude> amplitudes)
    : mName(NameOrNext(name, L"oscillation-%d", gOscillationCounter)), mPhase(phase), mCurve(curve), mOwner(owner),
      mRate(period != 0 ? 1.0 / static_cast<double>(period) : 0.0), mAmplitudes(std::move(amplitudes)),
      mOffsets(mAmplitudes.size(), 0.0f), mTransform(transform)
{
}

PropertyOscillation::~PropertyOscillation()
{
    delete mCurve;
}

void PropertyOscillation::Apply(float steps)
{
    // A period of 50 moves the phase by 0.02 per step; a period of 0 has rate 0 and holds it
    // still.
    mPhase += static_cast<double>(steps) * mRate;
    // Without a curve the offset stays 0.
    const float e = mCurve != nullptr ? mCurve->Evaluate(mPhase) : 0.0f;
    for (size_t i = 0; i < mAmplitudes.size(); ++i) {
        mOffsets[i] = mAmplitudes[i].mAmplitude * e;
        *mAmplitudes[i].mTarget += mOffsets[i];
    }
    MarkTransform(mOwner, mTransform);
}

void PropertyOscillation::Unapply()
{
    // Takes back just the latest offsets, so each Apply needs its own Unapply before the next one
    // or the target drifts.
    for (size_t i = 0; i < mAmplitudes.size(); ++i)
        *mAmplitudes[i].mTarget -= mOffsets[i];
    MarkTransform(mOwner, mTransform);
}

PropertyClamp::PropertyClamp(DynamicWidget* owner, const std::wstring& name, bool transform,
                             std::vector<ClampedProperty> ranges)
    : mName(NameOrNext(name, L"clamp-%d", gClampCounter)), mOwner(owner), mRanges(std::move(ranges)),
      mSavedValues(mRanges.size(), 0.0f), mTransform(transform)
{
}

void PropertyClamp::Apply()
{
    for (size_t i = 0; i < mRanges.size(); ++i) {
        const float v = *mRanges[i].mTarget;
        // The value is saved even when it is within range, because Unapply writes back every
        // entry; whatever changes a target in between is lost.
        mSavedValues[i] = v;
        *mRanges[i].mTarget = v < mRanges[i].mMin ? mRanges[i].mMin : (v > mRanges[i].mMax ? mRanges[i].mMax : v);
    }
    MarkTransform(mOwner, mTransform);
}

void PropertyClamp::Unapply()
{
    for (size_t i = 0; i < mRanges.size(); ++i)
        *mRanges[i].mTarget = mSavedValues[i];
    MarkTransform(mOwner, mTransform);
}
