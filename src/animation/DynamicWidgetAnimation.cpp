// DynamicWidget: property animations and motions, oscillations and clamps, the
// per-frame step, the when-done actions and the script property names.
#include <cmath>
#include <cstring>

#include "animation/DynamicWidget.h"
#include "animation/EasingCurve.h"

namespace {

// Takes a widget's modifiers off for the span of one immediate change.
class ModifierBracket {
public:
    explicit ModifierBracket(DynamicWidget* widget) : mWidget(widget) { widget->UnapplyModifiers(); }
    // Runs on every way out of the scope, early returns included. Zero steps put the modifiers
    // back over the new base value without passing them any time.
    ~ModifierBracket() { mWidget->ApplyModifiers(0); }
    ModifierBracket(const ModifierBracket&) = delete;
    ModifierBracket& operator=(const ModifierBracket&) = delete;

private:
    DynamicWidget* mWidget;
};

// Reads the start value from the target at the moment of the call, so the change runs from
// whatever the field holds then. The duration is in steps, and the transform flag is handed on to
// the record.
PropertyAnimation* LinearChange(float* target, float to, float duration, bool transform)
{
    return new PropertyAnimation(duration, {{target, *target, to}}, new Linear(), transform);
}

}  // namespace

// ---- the frame step ----

void DynamicWidget::OnUpdateFrame(float steps)
{
    // The time scale eases in raw steps, before scaling; otherwise a scale of 0 could never rise
    // again. The end test depends on the sign of the rate so that an overshoot lands on the
    // target: from 1 towards 0.5 at -0.1 with 2 steps a frame it goes 0.8, 0.6, then 0.4, which is
    // set to 0.5, and the rate is cleared.
    if (mTimeScaleRate != 0) {
        mTimeScale += steps * mTimeScaleRate;
        if ((mTimeScaleRate > 0 && mTimeScale >= mTargetTimeScale) ||
            (mTimeScaleRate < 0 && mTimeScale <= mTargetTimeScale)) {
            mTimeScale = mTargetTimeScale;
            mTimeScaleRate = 0;
        }
    }
    // Everything below runs on scaled time: 4 steps at a scale of 0.5 advance the clock and the
    // timed changes by 2.
    const float s = steps * mTimeScale;
    mClock += s;

    // Animations and motions must work on the base values, so oscillations and clamps come off
    // first and go back on afterwards. The answer is kept in a local so that both halves of the
    // pair run or neither does.
    const bool modifiers = !mOscillations.empty() || !mClamps.empty();
    if (modifiers)
        UnapplyModifiers();
    if (!mPropertyAnimations.empty()) {
        for (size_t i = 0; i < mPropertyAnimations.size();) {
            PropertyAnimation* animation = mPropertyAnimations[i];
            // A true result means the record has finished. Erasing moves the next record into slot
            // i, so the index advances only when nothing was erased.
            if (animation->Step(s)) {
                mPropertyAnimations.erase(mPropertyAnimations.begin() + static_cast<std::ptrdiff_t>(i));
                delete animation;
            } else {
                ++i;
            }
        }
        MarkDirty();
    }
    if (!mMotions.empty()) {
        // Motions have no end test here: they run until StopAnimations deletes them.
        for (PropertyMotion* motion : mMotions)
            motion->Step(s);
        MarkDirty();
    }
    if (modifiers)
        ApplyModifiers(s);
    if (!mOpacityWaves.empty()) {
        for (OpacityWave& wave : mOpacityWaves)
            wave.mPhase += wave.mRate * s;
        ApplyOpacityWaves();
        MarkDirty();
    }
    if (!mBobWaves.empty()) {
        for (BobWave& wave : mBobWaves)
            wave.mTime += s;
        MarkDirty();
    }
    if (mSwayAmpX != 0 || mSwayAmpY != 0) {
        mSwayTime += s;
        MarkDirty();
    }
    StepFrameCycle(s, false);
    StepFrameCycle(s, true);
    if (mZoomRate != 0)
        StepZoom(s);
    // An idle widget reaches the when-done actions on each frame, and their flags make them act
    // once. A widget with a shader is still redrawn, because its clock constant keeps advancing.
    if (!IsAnimating()) {
        RunWhenDoneActions();
        if (mShader != nullptr)
            MarkDirty();
        return;
    }
    if (mCircleSpeed != 0)
        StepCircle(s);
    StepShear(s);
    MarkDirty();
}

// Motions, oscillations, clamps, and opacity, bob and sway waves don't count, since none of them
// ends by itself in the frame step. A widget that only spins is therefore idle, and a pending
// when-done action fires despite the spin.
bool DynamicWidget::IsAnimating() const
{
    return !mPropertyAnimations.empty() || mCircleSpeed != 0 || mZoomRate != 0 || mShearSpeedX != 0 ||
           mShearSpeedY != 0 || mShearAccelX != 0 || mShearAccelY != 0 || mFlashCycles != 0 || mFrameCycles != 0 ||
           mMaskCycles != 0;
}

void DynamicWidget::RunWhenDoneActions()
{
    // Removal takes precedence: the other pending actions are left untouched. Each flag is cleared
    // before its action, so the action isn't repeated on the next idle frame.
    if (mRemoveWhenDone) {
        mRemoveWhenDone = false;
        RemoveSelf();
        return;
    }
    if (mHideWhenDone) {
        mHideWhenDone = false;
        SetVisible(false);
    }
    if (mStopCrossfadeWhenDone) {
        mStopCrossfadeWhenDone = false;
        mFlagsMod.mAddFlags &= ~WidgetFlags::Crossfade;
    }
    if (mStopRecursionWhenDone) {
        mStopRecursionWhenDone = false;
        mRecursiveTransform = false;
        mRecursiveColor = false;
        mRecursiveClipping = false;
    }
}

// ---- when-done actions: at once on an idle widget ----

void DynamicWidget::SetRemoveWhenDone(bool on)
{
    if (on && !IsAnimating()) {
        RemoveSelf();
        return;
    }
    // Reached when the widget is busy, or when on is false, which cancels a pending removal.
    mRemoveWhenDone = on;
}

void DynamicWidget::SetHideWhenDone(bool on)
{
    if (on && !IsAnimating()) {
        SetVisible(false);
        return;
    }
    // As with removal, false withdraws a pending hide; it doesn't show a widget that is already
    // hidden.
    mHideWhenDone = on;
}

void DynamicWidget::SetStopCrossfadeWhenDone(bool on)
{
    if (on && !IsAnimating()) {
        mFlagsMod.mAddFlags &= ~WidgetFlags::Crossfade;
        return;
    }
    mStopCrossfadeWhenDone = on;
}

void DynamicWidget::SetStopRecursionWhenDone(bool on)
{
    if (on && !IsAnimating()) {
        mRecursiveTransform = false;
        mRecursiveColor = false;
        return;
    }
    mStopRecursionWhenDone = on;
}

// ---- timed changes ----

void DynamicWidget::AddAnimation(PropertyAnimation* animation)
{
    // The list owns the record from here on and deletes it when it finishes or in StopAnimations.
    // Nothing looks for an earlier record on the same field: both stay and are stepped in the
    // order they were added.
    if (animation == nullptr)
        return;
    animation->mOwner = this;
    mPropertyAnimations.push_back(animation);
}

void DynamicWidget::AddMotion(PropertyMotion* motion)
{
    if (motion == nullptr)
        return;
    motion->mOwner = this;
    mMotions.push_back(motion);
}

void DynamicWidget::Move(float x, float y, float z, float dx, float dy, float dz, bool removeWhenDone, float speed)
{
    // The offset is added even to a kept coordinate: with mX at 100, an x of kKeepValue and a dx
    // of 5 give 105.
    const float targetX = (x == kKeepValue ? mX : x) + dx;
    const float targetY = (y == kKeepValue ? mY : y) + dy;
    const float targetZ = (z == kKeepValue ? mZ : z) + dz;
    if (speed == 0) {
        ModifierBracket bracket(this);
        mX = targetX;
        mY = targetY;
        // Only depth is part of the transform; x and y move without rebuilding it. The redraw
        // request comes from the bracket, whose ApplyModifiers marks the widget dirty.
        if (mZ != targetZ)
            mTransformDirty = true;
        mZ = targetZ;
    } else {
        std::vector<AnimatedProperty> axes;
        // Axes that don't change are left out, so this record never writes them and other records
        // can drive them meanwhile.
        if (targetX != mX)
            axes.push_back({&mX, mX, targetX});
        if (targetY != mY)
            axes.push_back({&mY, mY, targetY});
        const bool depth = targetZ != mZ;
        if (depth)
            axes.push_back({&mZ, mZ, targetZ});
        if (!axes.empty()) {
            const float ddx = targetX - mX;
            const float ddy = targetY - mY;
            const float ddz = targetZ - mZ;
            const float distance = std::sqrt(ddx * ddx + ddy * ddy + ddz * ddz);
            // Longer ways are walked faster.
            if (speed < 0)
                speed = std::log(distance) * 1.8f - 0.1f;
            // One duration for all axes gives a straight path on which they arrive together: 30
            // across and 40 down is a distance of 50, which at speed 5 takes 10 steps.
            AddAnimation(new PropertyAnimation(distance / speed, std::move(axes), new Linear(), depth));
        }
    }
    // The request is sticky: passing false doesn't cancel an earlier true. If nothing is running
    // after an immediate or empty move, the removal happens here instead of at the next frame
    // step.
    mRemoveWhenDone = mRemoveWhenDone || removeWhenDone;
    if (mRemoveWhenDone && !IsAnimating()) {
        mRemoveWhenDone = false;
        RemoveSelf();
    }
}

void DynamicWidget::FadeTo(float opacity, float speed, bool removeWhenDone)
{
    if (speed == 0) {
        ModifierBracket bracket(this);
        mBaseOpacity = opacity;
        mOpacity = opacity;
    } else {
        // Any negative speed means 0.02 a step, so a change of 1 takes 50 steps.
        if (speed < 0)
            speed = 0.02f;
        AddAnimation(LinearChange(&mOpacity, opacity, std::fabs(mOpacity - opacity) / speed, false));
    }
    // Unlike Move, this never removes the widget itself; after an immediate fade the next idle
    // frame step does it.
    mRemoveWhenDone = mRemoveWhenDone || removeWhenDone;
}

void DynamicWidget::FadeAlpha(float alpha, float speed)
{
    if (speed == 0) {
        ModifierBracket bracket(this);
        mAlpha = alpha;
        return;
    }
    AddAnimation(LinearChange(&mAlpha, alpha, std::fabs(mAlpha - alpha) / speed, false));
}

// The degrees are relative to the current angle: from 30, a turn of 90 at speed 3 ends at 120
// after 30 steps. A negative speed means 1 degree a step; the direction comes from the sign of
// degrees.
void DynamicWidget::RotateTo(float degrees, float speed)
{
    if (speed == 0) {
        {
            ModifierBracket bracket(this);
            mAngle += degrees;
        }
        mTransformDirty = true;
        MarkDirty();
        return;
    }
    if (speed < 0)
        speed = 1;
    AddAnimation(LinearChange(&mAngle, mAngle + degrees, std::fabs(degrees) / speed, true));
}

void DynamicWidget::Spin(float speed)
{
    AddMotion(new PropertyMotion(1, 0, new Linear(), {{&mAngle, speed}}, true));
}

void DynamicWidget::Expand(float scale, float speed)
{
    // The duration is worked out from the x scale alone and shared by both axes: from 1 to 2 at
    // 0.1 takes 10 steps. A speed of zero or below sets the scale at once.
    if (speed > 0) {
        AddAnimation(new PropertyAnimation(std::fabs(mScaleX - scale) / speed,
                                           {{&mScaleX, mScaleX, scale}, {&mScaleY, mScaleY, scale}}, new Linear(),
                                           true));
        return;
    }
    SetScale(scale, scale);
}

void DynamicWidget::ScaleTo(float factorX, float factorY)
{
    // The factors multiply the current scale, 2 by 1.5 giving 3, so the modifiers must be off
    // first or their share would be multiplied into the base value.
    ModifierBracket bracket(this);
    mScaleX *= factorX;
    mScaleY *= factorY;
    mTransformDirty = true;
}

void DynamicWidget::SetScale(float scaleX, float scaleY)
{
    ModifierBracket bracket(this);
    mScaleX = scaleX;
    mScaleY = scaleY;
    mTransformDirty = true;
}

// Fields stay at the values they have reached. Zoom, circle, shear, frame cycles, oscillations and
// clamps go on, and pending when-done flags remain set, so they can fire at the next idle frame
// step.
void DynamicWidget::StopAnimations()
{
    for (PropertyAnimation* animation : mPropertyAnimations)
        delete animation;
    mPropertyAnimations.clear();
    for (PropertyMotion* motion : mMotions)
        delete motion;
    mMotions.clear();
}

// ---- oscillations and clamps ----

void DynamicWidget::UnapplyModifiers()
{
    // The reverse of ApplyModifiers: clamps went on last, over the oscillated values, so they come
    // off first.
    for (auto& entry : mClamps)
        entry.second->Unapply();
    for (auto& entry : mOscillations)
        entry.second->Unapply();
}

void DynamicWidget::ApplyModifiers(float steps)
{
    // Oscillations go first so that the clamps limit the oscillated result. Only oscillations take
    // time.
    for (auto& entry : mOscillations)
        entry.second->Apply(steps);
    for (auto& entry : mClamps)
        entry.second->Apply();
    MarkDirty();
}

void DynamicWidget::Oscillate(PropertyOscillation* oscillation)
{
    if (oscillation == nullptr)
        return;
    ModifierBracket bracket(this);
    // For a new name this creates a null entry, which delete accepts. It must be filled before the
    // bracket closes, because ApplyModifiers calls through every entry.
    PropertyOscillation*& slot = mOscillations[oscillation->mName];
    // Passing the record already stored under its name must not delete it.
    if (slot != oscillation)
        delete slot;
    slot = oscillation;
}

void DynamicWidget::StopOscillation(const std::wstring& name, bool restore)
{
    // With restore, all modifiers come off while the record can still undo its own effect, and the
    // remaining ones go back on. Without it, the property keeps what the record last left there.
    if (restore)
        UnapplyModifiers();
    auto it = mOscillations.find(name);
    if (it != mOscillations.end()) {
        delete it->second;
        mOscillations.erase(it);
    }
    if (restore)
        ApplyModifiers(0);
}

void DynamicWidget::StopOscillations(bool restore)
{
    if (restore)
        UnapplyModifiers();
    for (auto& entry : mOscillations)
        delete entry.second;
    mOscillations.clear();
    if (restore)
        ApplyModifiers(0);
}

PropertyOscillation* DynamicWidget::GetOscillation(const std::wstring& name)
{
    auto it = mOscillations.find(name);
    // The map still owns the record, so the pointer is good only until the oscillation is replaced
    // or stopped.
    return it != mOscillations.end() ? it->second : nullptr;
}

void DynamicWidget::Clamp(PropertyClamp* clamp)
{
    if (clamp == nullptr)
        return;
    // The old clamp is taken off before it is deleted, and the new one takes effect as the bracket
    // closes, without waiting for a frame.
    ModifierBracket bracket(this);
    PropertyClamp*& slot = mClamps[clamp->mName];
    if (slot != clamp)
        delete slot;
    slot = clamp;
}

void DynamicWidget::StopClamp(const std::wstring& name, bool restore)
{
    if (restore)
        UnapplyModifiers();
    auto it = mClamps.find(name);
    if (it != mClamps.end()) {
        delete it->second;
        mClamps.erase(it);
    }
    if (restore)
        ApplyModifiers(0);
}

void DynamicWidget::StopClamps(bool restore)
{
    // Every clamp is undone before any is deleted; the later ApplyModifiers then puts back only
    // the oscillations.
    if (restore)
        UnapplyModifiers();
    for (auto& entry : mClamps)
        delete entry.second;
    mClamps.clear();
    if (restore)
        ApplyModifiers(0);
}

// ---- script property names ----

float* DynamicWidget::GetProperty(const std::wstring& name, bool* transform)
{
    struct Entry {
        const wchar_t* mName;
        float DynamicWidget::*mField;
        bool mTransform;
    };
    // Member pointers let one static table serve every widget. The flag marks fields that feed the
    // transform, so whoever writes one has to have the transform rebuilt.
    static constexpr Entry kFields[] = {
        {L"x", &DynamicWidget::mX, false},
        {L"y", &DynamicWidget::mY, false},
        {L"z", &DynamicWidget::mZ, true},
        {L"angle", &DynamicWidget::mAngle, true},
        {L"scale-x", &DynamicWidget::mScaleX, true},
        {L"scale-y", &DynamicWidget::mScaleY, true},
        {L"opacity", &DynamicWidget::mOpacity, false},
        {L"alpha", &DynamicWidget::mAlpha, false},
        {L"frame-rate", &DynamicWidget::mFrameRate, false},
        {L"mask-frame-rate", &DynamicWidget::mMaskFrameRate, false},
        {L"clock", &DynamicWidget::mClock, false},
    };
    struct ClipEntry {
        const wchar_t* mName;
        ClipRectF DynamicWidget::*mClip;
        float ClipRectF::*mEdge;
    };
    static constexpr ClipEntry kClips[] = {
        {L"abs-clip-x1", &DynamicWidget::mAbsClip, &ClipRectF::mX1},
        {L"abs-clip-y1", &DynamicWidget::mAbsClip, &ClipRectF::mY1},
        {L"abs-clip-x2", &DynamicWidget::mAbsClip, &ClipRectF::mX2},
        {L"abs-clip-y2", &DynamicWidget::mAbsClip, &ClipRectF::mY2},
        {L"rel-clip-x1", &DynamicWidget::mRelClip, &ClipRectF::mX1},
        {L"rel-clip-y1", &DynamicWidget::mRelClip, &ClipRectF::mY1},
        {L"rel-clip-x2", &DynamicWidget::mRelClip, &ClipRectF::mX2},
        {L"rel-clip-y2", &DynamicWidget::mRelClip, &ClipRectF::mY2},
    };
    for (const Entry& entry : kFields) {
        if (name == entry.mName) {
            if (transform != nullptr)
                *transform = entry.mTransform;
            // The address lies inside this widget and must not be used after the widget is gone.
            return &(this->*entry.mField);
        }
    }
    for (const ClipEntry& entry : kClips) {
        if (name == entry.mName) {
            if (transform != nullptr)
                *transform = false;
            return &((this->*entry.mClip).*entry.mEdge);
        }
    }
    // An unknown name still sets the flag, so the caller never reads an unset value.
    if (transform != nullptr)
        *transform = false;
    return nullptr;
}
