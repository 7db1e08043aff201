// DynamicWidget: motion effects (circle, arc, zoom, shear, flashing, opacity waves,
// flicker, pulsing scale, bob and sway) and the per-update step.
#include <algorithm>
#include <cmath>

#include "animation/DynamicWidget.h"
#include "animation/EasingCurve.h"
#include "base/Log.h"
#include "base/Random.h"
#include "base/StringUtils.h"

namespace {

constexpr double kPi = 3.141592653589793;
constexpr double kTwoPi = 6.283185307179586;

// Wave lists grow only to kMaxWaves entries; a larger index from data is refused.
bool WaveIndexAllowed(int index, const wchar_t* what)
{
    // A negative index passes on purpose: for the callers it means append or clear, and they check
    // again once the real index is known.
    if (index < kMaxWaves)
        return true;
    Log(FormatString(L"%ls wave index %d refused: at most %d waves", what, index, kMaxWaves - 1));
    return false;
}

}  // namespace

// ---- the per-update step ----

void DynamicWidget::OnUpdate()
{
    // Both calls count whole updates, unlike the Step methods that scale with a steps argument.
    StepFlashing();
    DampShear();
}

// Counts updates and touches visibility only at multiples of half the period. After Flash(10, 0,
// 3) the period is 20: the widget shows for counts 0 to 9, hides at 10, and at 20 the count
// returns to 0 and one of the three cycles is used up.
void DynamicWidget::StepFlashing()
{
    if (mFlashPeriod <= 0)
        return;
    ++mFlashCounter;
    const int half = mFlashPeriod / 2;
    if (half == 0 || mFlashCounter % half != 0)
        return;
    if (mFlashCounter >= mFlashPeriod) {
        mFlashCounter = 0;
        // A cycle count of 0 skips the decrement, so the flashing is endless. Otherwise the last
        // cycle zeroes the period, and the line below then leaves the widget visible.
        if (mFlashCycles != 0 && --mFlashCycles == 0)
            mFlashPeriod = 0;
    }
    // A negative counter acts as a delay: the widget stays hidden until the count reaches 0.
    SetVisible(mFlashPeriod == 0 || (mFlashCounter >= 0 && mFlashCounter < mFlashPeriod / 2));
}

void DynamicWidget::DampShear()
{
    auto damp = [this](float& speed, float accel) {
        // An axis that still accelerates is left alone; damping begins once StepShear has cleared
        // its acceleration.
        if (speed == 0 || accel != 0)
            return;
        speed *= mShearDamping;
        // Multiplying alone would creep toward 0 for a long time; StepShear needs an exact 0 to
        // treat the axis as resting.
        if (speed > -0.0001f && speed < 0.0001f)
            speed = 0;
    };
    damp(mShearSpeedX, mShearAccelX);
    damp(mShearSpeedY, mShearAccelY);
}

// ---- circle ----

void DynamicWidget::Circle(int centerX, int centerY, float degrees, float speed)
{
    mCircleCenterX = centerX;
    mCircleCenterY = centerY;
    const float dx = mX - static_cast<float>(centerX);
    const float dy = mY - static_cast<float>(centerY);
    mCircleRadius = std::sqrt(dx * dx + dy * dy);
    // The minus sign makes angles grow counter-clockwise where y points down. A widget to the
    // right of the centre has angle 0; 90 degrees later StepCircle puts it at y = centre - radius.
    mCircleAngle = static_cast<float>(std::atan2(dy, dx) * -57.29577951308232);
    mCircleTarget = mCircleAngle + degrees;
    if (speed < 0)
        speed = 1;
    mCircleSpeed = degrees > 0 ? speed : -speed;
}

// Stops the angle exactly on its target, then derives the position afresh from centre and radius,
// so rounding errors do not add up in the position.
void DynamicWidget::StepCircle(float steps)
{
    mCircleAngle += mCircleSpeed * steps;
    if ((mCircleSpeed > 0 && mCircleAngle >= mCircleTarget) || (mCircleSpeed < 0 && mCircleAngle <= mCircleTarget)) {
        mCircleAngle = mCircleTarget;
        mCircleSpeed = 0;
    }
    const double theta = -mCircleAngle * kPi / 180.0;
    MoveTo(static_cast<float>(mCircleCenterX + mCircleRadius * std::cos(theta)),
           static_cast<float>(mCircleCenterY + mCircleRadius * std::sin(theta)));
}

// ---- arc ----

void DynamicWidget::Arc(int targetX, int targetY, int time, int maxDy, int minDy)
{
    if (minDy == 0 || time <= 0)
        return;
    const int y0 = static_cast<int>(mY);
    const int top = std::min(y0, targetY);
    const int bottom = std::max(y0, targetY);
    EasingCurve* curve = nullptr;
    if (top == bottom) {
        // Ends at one height: the parabola has no finite normalisation, so y runs straight.
        curve = new Linear();
    } else {
        // A positive minDy puts the extreme of the arc at least that far beyond the larger y, a
        // negative one beyond the smaller y. From y 100 to 200 with minDy 50 and maxDy 0, apex is
        // 250 and k, measured from 0 at top to 1 at bottom, is 1.5.
        const int apex = minDy > 0 ? std::max(top + maxDy, bottom + minDy) : std::min(bottom + maxDy, top + minDy);
        const float k = static_cast<float>(apex - top) / static_cast<float>(bottom - top);
        // As k is above 1 or below 0, this first guess lies strictly between 0 and 1, which keeps
        // d in solve from being 0.
        float x = k / (2 * k - 1);
        float a = 0;
        float b = 0;
        // Finds a and b so that a*t*t + b*t passes through (0, 0), (1, 1) and (x, k).
        auto solve = [&]() {
            const float d = x * (1 - x);
            a = (x - k) / d;
            b = (k - x * x) / d;
        };
        // The extreme of that parabola is at -b / (2a), not yet at x. Each round moves x halfway
        // there, until the curve's extreme is k itself. For k = 1.5, x goes from 0.75 to 0.6875
        // and settles near 0.634.
        for (int round = 0; round < 9; ++round) {
            solve();
            x = (x - b / (2 * a)) / 2;
        }
        solve();
        curve = new ParabolicCurve(a, b, 0);
    }
    // Two animations of equal length, because x runs evenly while y follows the curve.
    AddAnimation(
        new PropertyAnimation(static_cast<float>(time), {{&mX, mX, static_cast<float>(targetX)}}, new Linear(), false));
    AddAnimation(
        new PropertyAnimation(static_cast<float>(time), {{&mY, mY, static_cast<float>(targetY)}}, curve, false));
}

// ---- zoom ----

void DynamicWidget::Zoom(float target, float rate)
{
    mZoomStart = mScaleX;
    mZoomTarget = target;
    mZoomTime = 0;
    // Already there: a zoom would divide by a zero span in its pivot move.
    if (target == mZoomStart) {
        SetScale(target, target);
        mZoomRate = 0;
        return;
    }
    // The scale is start / (1 + time * rate), so growing needs a negative rate. From 1 to 2 at
    // rate 0.01 takes 50 steps: 1 / (1 - 0.5) = 2.
    mZoomRate = target >= mZoomStart ? -rate : rate;
}

void DynamicWidget::StepZoom(float steps)
{
    mZoomTime += steps;
    const float previous = mScaleX;
    mScaleX = mZoomStart / (1 + mZoomTime * mZoomRate);
    mScaleY = mScaleX;
    mTransformDirty = true;
    MarkDirty();
    if ((mZoomRate > 0 && mZoomTarget >= mScaleX) || (mZoomRate < 0 && mZoomTarget <= mScaleX)) {
        mScaleX = mZoomTarget;
        mScaleY = mZoomTarget;
    }
    if (mCenterOffset[0] != 0 || mCenterOffset[1] != 0) {
        // This step's share of the whole scale change. The scale is clamped to the target first,
        // so the shares add up to 1 and the widget moves by mCenterOffset in total.
        const float f = (mScaleX - previous) / (mZoomTarget - mZoomStart);
        mX += f * mCenterOffset[0];
        mY += f * mCenterOffset[1];
    }
    if (mScaleX == mZoomTarget)
        mZoomRate = 0;
}

// ---- flashing ----

void DynamicWidget::Flash(int interval, int counterStart, int cycles)
{
    mFlashCounter = counterStart;
    mFlashPeriod = 2 * interval;
    mFlashCycles = cycles;
    // Sets the first state here, as StepFlashing acts only at multiples of the interval. An
    // interval of 0 ends the flashing and shows the widget; a negative one hides it.
    SetVisible(mFlashPeriod == 0 || (counterStart >= 0 && counterStart < interval));
}

// ---- opacity waves and flicker ----

void DynamicWidget::FadeInOut(int index, float amplitude, float period, int quarterPhase, float phase)
{
    if (index < 0 && amplitude == 0) {
        mOpacityWaves.clear();
        return;
    }
    if (!WaveIndexAllowed(index, L"Opacity"))
        return;
    if (index < 0) {
        index = static_cast<int>(mOpacityWaves.size());
        // The new wave's index is the current size, so a full list is refused before it grows.
        if (!WaveIndexAllowed(index, L"Opacity"))
            return;
        mOpacityWaves.emplace_back();
    } else if (index >= static_cast<int>(mOpacityWaves.size())) {
        mOpacityWaves.resize(static_cast<size_t>(index) + 1);
    }
    // Taken only after the list has grown, since growth can move the entries and invalidate
    // references.
    OpacityWave& wave = mOpacityWaves[static_cast<size_t>(index)];
    wave.mAmplitude = amplitude;
    // An explicit phase wins. Otherwise quarterPhase counts quarter turns of the sine: -1 starts
    // at its lowest point, 0 in the middle, 1 at the peak; anything below -1 draws a random phase.
    if (phase != kKeepValue) {
        wave.mPhase = phase;
    } else if (quarterPhase < -1) {
        wave.mPhase = static_cast<float>(GetRandomDouble(kTwoPi));
    } else {
        wave.mPhase = static_cast<float>(quarterPhase * 1.5707963267948966);
    }
    if (period <= 0)
        period = 100;
    // Half a sine wave is spread over period, so a full cycle takes twice that: 200 for the
    // default of 100.
    wave.mRate = static_cast<float>(kPi / period);
    ApplyOpacityWaves();
}

// Sums the waves onto mBaseOpacity rather than onto the last result, so repeated calls do not
// accumulate.
void DynamicWidget::ApplyOpacityWaves()
{
    float opacity = mBaseOpacity;
    for (const OpacityWave& wave : mOpacityWaves) {
        if (wave.mAmplitude != 0)
            opacity += std::sin(wave.mPhase) * wave.mAmplitude;
    }
    // If the limits cross, the lower one wins: with minimum 0.5 and maximum 0.3, an opacity of 0.8
    // becomes 0.5.
    if (std::min(opacity, mMaxOpacity) < mMinOpacity) {
        opacity = mMinOpacity;
    } else if (opacity > mMaxOpacity) {
        opacity = mMaxOpacity;
    }
    mOpacity = opacity;
}

void DynamicWidget::Flicker(float amplitude, float period)
{
    const int phase = GetRandomInt(100);
    Oscillate(new PropertyOscillation(this, L"", period, phase, new NoiseWave(), true, {{&mOpacity, amplitude}}));
}

void DynamicWidget::ScaleInOut(float scale, float amplitude, float period, int quarterPhase)
{
    SetScale(scale, scale);
    // SineWave takes one unit per cycle, so a quarter turn is 0.25; the doubled period makes
    // period half a cycle, as in FadeInOut.
    Oscillate(new PropertyOscillation(this, L"", 2 * period, quarterPhase * 0.25, new SineWave(), true,
                                      {{&mScaleX, amplitude}, {&mScaleY, amplitude}}));
}

// ---- bob and sway ----

void DynamicWidget::Bob(int index, float amplitudeX, float amplitudeY, float speed, int timerMode, float timer,
                        bool samePosition)
{
    if (!WaveIndexAllowed(index, L"Bob"))
        return;
    // Must be read before any wave changes; the difference to the later offset is what MoveTo
    // compensates. With offsets 5 before and 2 after, x 100 becomes 103 and the sum stays 105.
    const FPoint before = GetMotionOffset();
    if (speed <= 0)
        speed = 100;
    const float p = static_cast<float>(speed / kPi);
    const int i = index < 0 ? static_cast<int>(mBobWaves.size()) : index;
    if (index < 0 && amplitudeX == 0 && amplitudeY == 0) {
        mBobWaves.clear();
        if (samePosition) {
            const FPoint after = GetMotionOffset();
            MoveTo(mX + before.mX - after.mX, mY + before.mY - after.mY);
        }
        return;
    }
    // Checked after the clear case, so that a full list can still be cleared.
    if (!WaveIndexAllowed(i, L"Bob"))
        return;
    float oldPeriod = 0;
    if (i >= static_cast<int>(mBobWaves.size())) {
        mBobWaves.resize(static_cast<size_t>(i) + 1);
    } else {
        oldPeriod = mBobWaves[static_cast<size_t>(i)].mPeriod;
    }
    BobWave& wave = mBobWaves[static_cast<size_t>(i)];
    wave.mPeriod = p;
    wave.mAmplitudeX = amplitudeX;
    wave.mAmplitudeY = amplitudeY;
    if (timerMode <= 0 && (amplitudeX != 0 || amplitudeY != 0)) {
        // Scaling the time with the period keeps their ratio, and so the phase: time 10 of period
        // 20 becomes 20 of 40.
        wave.mTime = samePosition && oldPeriod != 0 ? wave.mTime * p / oldPeriod : 0;
        return;
    }
    if (timerMode == 1) {
        wave.mTime = static_cast<float>(GetRandomDouble(p * kTwoPi));
    } else if (timerMode == 2) {
        wave.mTime = static_cast<float>(timer / kPi);
    }
    if (samePosition) {
        const FPoint after = GetMotionOffset();
        MoveTo(mX + before.mX - after.mX, mY + before.mY - after.mY);
    }
}

void DynamicWidget::Sway(float amplitudeX, float amplitudeY, float speed, bool randomPhase, bool samePosition)
{
    const FPoint before = GetMotionOffset();
    if (speed <= 0)
        speed = 100;
    const float p = static_cast<float>(speed / kPi);
    const float oldPeriod = mSwayPeriod;
    mSwayPeriod = p;
    mSwayAmpX = amplitudeX;
    mSwayAmpY = amplitudeY;
    // Stopping in place takes this branch too, so that MoveTo absorbs the offset that vanishes
    // with the amplitudes.
    if (randomPhase || (samePosition && amplitudeX == 0 && amplitudeY == 0)) {
        mSwayTime = static_cast<float>(GetRandomDouble(p * kTwoPi));
        if (samePosition) {
            const FPoint after = GetMotionOffset();
            MoveTo(mX + before.mX - after.mX, mY + before.mY - after.mY);
        }
    } else if (samePosition && oldPeriod != 0) {
        mSwayTime = mSwayTime * p / oldPeriod;
    } else {
        mSwayTime = 0;
    }
}

// ---- shear ----

void DynamicWidget::Shear(float shearX, float shearY, float centerX, float centerY, float speed, float acceleration,
                          float damping)
{
    if (shearX == kKeepValue)
        shearX = mShearX;
    if (shearY == kKeepValue)
        shearY = mShearY;
    mShearDamping = damping;
    mShearCenterX = centerX;
    mShearCenterY = centerY;
    if (speed == 0) {
        mShearX = shearX;
        mShearY = shearY;
        mShearSpeedX = mShearSpeedY = 0;
        mShearAccelX = mShearAccelY = 0;
        mTransformDirty = true;
        return;
    }
    const float dx = shearX - mShearX;
    const float dy = shearY - mShearY;
    const float d = std::sqrt(dx * dx + dy * dy);
    // Avoids dividing by a zero distance below; written this way, the test also catches NaN.
    if (!(d > 0))
        return;
    if (speed < 0)
        speed = 0.01f;
    mShearTargetX = shearX;
    mShearTargetY = shearY;
    // Splits the speed by direction so both axes arrive together: from (0, 0) to (0.3, 0.4) at
    // 0.05 the parts are 0.03 and 0.04, ten undamped steps each.
    mShearSpeedLimitX = dx * speed / d;
    mShearSpeedLimitY = dy * speed / d;
    if (acceleration == 0) {
        mShearSpeedX = mShearSpeedLimitX;
        mShearSpeedY = mShearSpeedLimitY;
        mShearAccelX = mShearAccelY = 0;
    } else {
        mShearSpeedX = mShearSpeedY = 0;
        // An axis with no distance gets a positive acceleration, but its limit of 0 cancels that
        // in the first StepShear.
        mShearAccelX = dx < 0 ? -acceleration : acceleration;
        mShearAccelY = dy < 0 ? -acceleration : acceleration;
    }
}

void DynamicWidget::StepShear(float steps)
{
    auto accelerate = [steps](float& speed, float& accel, float limit) {
        if (accel == 0)
            return;
        speed += accel * steps;
        if ((accel > 0 && speed >= limit) || (accel < 0 && speed <= limit)) {
            speed = limit;
            accel = 0;
        }
    };
    // Speeds are updated before the shear moves, so an axis starting from rest already moves in
    // this step.
    accelerate(mShearSpeedX, mShearAccelX, mShearSpeedLimitX);
    accelerate(mShearSpeedY, mShearAccelY, mShearSpeedLimitY);
    auto advance = [this, steps](float& shear, float& speed, float& accel, float target) {
        if (speed == 0)
            return;
        shear += speed * steps;
        mTransformDirty = true;
        if ((speed > 0 && shear >= target) || (speed < 0 && shear <= target)) {
            shear = target;
            speed = 0;
            accel = 0;
        }
    };
    advance(mShearX, mShearSpeedX, mShearAccelX, mShearTargetX);
    advance(mShearY, mShearSpeedY, mShearAccelY, mShearTargetY);
}
