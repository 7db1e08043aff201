// DynamicWidget: construction and tree hooks, mouse forwarding, image and frames,
// clock, transform, mapping, drawing and hit testing.
#include "animation/DynamicWidget.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "animation/EasingCurve.h"
#include "base/Random.h"
#include "graphics/Color.h"
#include "graphics/Graphics.h"
#include "graphics/Image.h"
#include "graphics/ShaderProgram.h"
#include "resources/Constants.h"
#include "widgets/WidgetManager.h"

// Zero means "not looked up yet". HitTest fills it from the constants on first need; a threshold
// that really is zero is simply looked up again each time.
int gOpacityThresholdCache = 0;

namespace {

// Where a point mapped through a transform that cannot be inverted goes: far outside
// every widget, and still a number that converts to int.
constexpr float kNowhere = -1.0e9f;

// The integer part, with NaN as 0 and values beyond int saturated.
int TruncToInt(float v)
{
    // Only NaN differs from itself. The range tests have to come before the cast as well, because
    // converting a float beyond int is undefined in C++.
    if (!(v == v))
        return 0;
    if (v >= 2147483520.0f)
        return std::numeric_limits<int>::max();
    if (v <= -2147483648.0f)
        return std::numeric_limits<int>::min();
    return static_cast<int>(v);
}

// An opacity (0 to 1) times the alpha factor as the premultiplied grey of a draw.
Color OpacityColor(float opacity, float alpha)
{
    const float scaled = opacity * 255.0f;
    // Adding a half before truncating rounds to the nearest step: opacity 0.5 with alpha 1 gives
    // 127.5 and so 128 for both. Alpha scales only the fourth channel, so alpha 0 keeps the colour
    // and lets the draw add to what lies beneath.
    const int c = TruncToInt(scaled + 0.5f);
    const int a = TruncToInt(scaled * alpha + 0.5f);
    return Color(c, c, c, a, true);
}

FRect ToFRect(const Rect& r)
{
    return FRect(static_cast<float>(r.mX), static_cast<float>(r.mY), static_cast<float>(r.mWidth),
                 static_cast<float>(r.mHeight));
}

}  // namespace

ClipRectF IntersectClipRects(const ClipRectF& a, const ClipRectF& b)
{
    ClipRectF r{std::max(a.mX1, b.mX1), std::max(a.mY1, b.mY1), std::min(a.mX2, b.mX2), std::min(a.mY2, b.mY2)};
    // Rectangles that miss each other would give a negative size; they become the empty rectangle
    // at the origin. Ones that merely touch keep their place with a size of zero.
    if (r.mX2 - r.mX1 < 0 || r.mY2 - r.mY1 < 0)
        return ClipRectF{0, 0, 0, 0};
    return r;
}

float Atan2Float(float a, float b)
{
    return std::atan2(a, b);
}
float CosFloat(float v)
{
    return std::cos(v);
}
float SinFloat(float v)
{
    return std::sin(v);
}

// The image is passed on as not owned. A negative opacity is taken by its size, and mOpacity
// starts from the cleaned mBaseOpacity, which therefore has to be declared before it.
DynamicWidget::DynamicWidget(int x, int y, Image* image, float opacity)
    : PassiveWidget(x, y, image, false), mBaseOpacity(std::fabs(opacity)), mOpacity(mBaseOpacity)
{
}

// Deletes the image only if it is owned, but the shader in every case. Animations are stopped
// while the members still exist, since some hold pointers to them, as the one from FadeToFrame
// does to mFadeFraction.
DynamicWidget::~DynamicWidget()
{
    if (mOwnsImage)
        delete mImage;
    mImage = nullptr;
    delete mShader;
    mShader = nullptr;
    StopAnimations();
    StopOscillations(true);
    for (auto& entry : mClamps)
        delete entry.second;
    mClamps.clear();
}

// ---- tree hooks and mouse forwarding ----

void DynamicWidget::AddedToParent(WidgetContainer* parent)
{
    // A listener that is already set is kept. Otherwise the parent becomes the listener if it is
    // one; if not, the cast gives null and the mouse methods below do nothing.
    if (mButtonListenerParent == nullptr)
        mButtonListenerParent = dynamic_cast<ButtonListener*>(parent);
    PassiveWidget::AddedToParent(parent);
}

void DynamicWidget::RemovedFromParent(WidgetContainer* parent)
{
    // The removal is announced first, while the listener and the tree links are still in place.
    NotifyRemoved(mId);
    mButtonListenerParent = nullptr;
    PassiveWidget::RemovedFromParent(parent);
}

void DynamicWidget::MouseEnter()
{
    if (mButtonListenerParent != nullptr)
        mButtonListenerParent->ButtonMouseEnter(mId);
}

void DynamicWidget::MouseLeave()
{
    if (mButtonListenerParent != nullptr)
        mButtonListenerParent->ButtonMouseLeave(mId);
}

void DynamicWidget::MouseMove(int x, int y)
{
    if (mButtonListenerParent != nullptr)
        mButtonListenerParent->ButtonMouseMove(mId, x, y);
}

void DynamicWidget::MouseDown(int, int, int clickCount)
{
    if (mButtonListenerParent != nullptr)
        mButtonListenerParent->ButtonPressedCount(mId, clickCount);
}

// A click counts only if the pointer is still over the widget and the application has the focus,
// so pressing and then dragging off before release cancels it.
void DynamicWidget::MouseReleased(int, int)
{
    if (mButtonListenerParent == nullptr || !mIsOver)
        return;
    if (mWidgetManager != nullptr && mWidgetManager->mHasAppFocus)
        mButtonListenerParent->ButtonClicked(mId);
}

// ---- image, cells and frames ----

int DynamicWidget::CellCount(const Image* image)
{
    // Stands for one cell when there is no image. Column and row counts below 1 are read as 1, so
    // the result is never less than 1 and is usable as a bound.
    if (image == nullptr)
        return 1;
    return std::max(image->mNumCols, 1) * std::max(image->mNumRows, 1);
}

// Takes over the picture without owning it; a caller who hands over ownership has to set
// mOwnsImage afterwards. An owned old image is deleted, but setting the same pointer again changes
// neither it nor its ownership.
void DynamicWidget::SetImage(Image* image)
{
    if (image != mImage && mOwnsImage)
        delete mImage;
    if (image != mImage)
        mOwnsImage = false;
    mImage = image;
    if (image != nullptr) {
        // The widget takes the size of one cell, not of the whole sheet: 400 pixels in 4 columns
        // give a width of 100. With a null image the old size stays.
        mWidth = image->mWidth / std::max(image->mNumCols, 1);
        mHeight = image->mHeight / std::max(image->mNumRows, 1);
        // A frame kept from a larger sheet could lie past the end of this one, and DrawCell would
        // then draw nothing.
        if (mFrame >= CellCount(image))
            mFrame = 0;
    }
    MarkDirty();
}

// Restarts the frame timer even if the cell is the same, so that a running cycle shows it for a
// full interval.
void DynamicWidget::SetFrame(int cell)
{
    mFrameTimer = 0;
    if (cell == mFrame)
        return;
    mFrame = cell;
    MarkDirty();
}

void DynamicWidget::SetMaskFrame(int cell)
{
    mMaskTimer = 0;
    if (cell == mMaskFrame)
        return;
    mMaskFrame = cell;
    MarkDirty();
}

// Sets up what StepFrameCycle plays. Mode 1 runs forwards, -1 backwards, 0 to and fro, and 2 picks
// at random. The present frame is not changed, so the cycle starts from wherever it stands.
void DynamicWidget::CycleFrames(float rate, int cycles, int mode, int first, int last, float timer)
{
    mFrameRate = rate;
    mFrameTimer = timer;
    mFrameCycles = cycles;
    mFirstFrame = first;
    // Negative values count from the end: -1 with 12 cells is 11. This is worked out once, with
    // the image set at this moment, so the image should be set before the cycle.
    mLastFrame = last < 0 ? last + CellCount(mImage) : last;
    mFrameMode = mode;
    mFrameStep = mode == -1 ? -1 : 1;
}

void DynamicWidget::CycleMaskFrames(float rate, int cycles, int mode, int first, int last)
{
    mMaskFrameRate = rate;
    mMaskTimer = 0;
    mMaskCycles = cycles;
    mMaskFirstFrame = first;
    // Counts the cells of the mask image, which can have a different layout from the main image.
    mMaskLastFrame = last < 0 ? last + CellCount(mMaskImage) : last;
    mMaskMode = mode;
    mMaskStep = mode == -1 ? -1 : 1;
}

// Switches mFrame at once and lets Draw blend the old cell out while the animation takes
// mFadeFraction from 1 to 0. At exactly 1 only the old cell is drawn, at 0 only the new one.
void DynamicWidget::FadeToFrame(int cell, float duration)
{
    mFrameTimer = 0;
    if (cell == mFrame)
        return;
    mFadeFromFrame = mFrame;
    mFrame = cell;
    mFadeFraction = 1;
    AddAnimation(new PropertyAnimation(duration, {{&mFadeFraction, 1.0f, 0.0f}}, new Linear(), false));
}

// Serves the image and the mask with the same logic by binding references to one set of fields or
// the other. Writes to rate, cycles, step and frame therefore go straight into the members.
void DynamicWidget::StepFrameCycle(float steps, bool mask)
{
    float& rate = mask ? mMaskFrameRate : mFrameRate;
    // A rate of zero or less means no cycle is running. The end of the last turn sets it to zero
    // below.
    if (!(rate > 0))
        return;
    float& timer = mask ? mMaskTimer : mFrameTimer;
    timer += steps;
    if (timer < rate)
        return;
    MarkDirty();
    // The surplus is kept so that the average speed stays right: at rate 5, a timer of 4 plus 2
    // steps leaves 1. At most one cell is advanced per call, however large the step.
    timer -= rate;
    int& frame = mask ? mMaskFrame : mFrame;
    int& cycles = mask ? mMaskCycles : mFrameCycles;
    int& step = mask ? mMaskStep : mFrameStep;
    const int mode = mask ? mMaskMode : mFrameMode;
    const int first = mask ? mMaskFirstFrame : mFirstFrame;
    const int last = mask ? mMaskLastFrame : mLastFrame;
    const int old = frame;

    // Random mode returns before the turn counting, so mFrameCycles does not limit it.
    if (mode == 2) {
        const int low = std::min(first, last);
        const int high = std::max(first, last);
        // A range offering no other cell keeps the current one.
        if (low == high) {
            frame = low;
            return;
        }
        // Draws again until the cell differs from the present one, so every change is visible.
        // This ends because the range holds at least two cells here. The upper bound passed is one
        // past the range.
        do {
            frame = first <= last ? GetRandomIntInRange(first, last + 1) : GetRandomIntInRange(last, first + 1);
        } while (frame == old);
        return;
    }

    frame = old + step;
    bool turnEnded = false;
    if (mode == 0) {
        // To and fro, the turn ends on reaching an end cell. That cell is shown, and the step is
        // reversed for the next call.
        if ((step > 0 && frame == last) || (step < 0 && frame == first)) {
            step = -step;
            turnEnded = true;
        }
    } else if (mode == 1) {
        turnEnded = frame > last;
    } else if (mode == -1) {
        turnEnded = frame < first;
    }
    // Zero cycles means endless. Otherwise each turn counts one down; in mode 0 a turn is a single
    // sweep, so 2 cycles over cells 0 to 3 run to 3 and back to 0.
    if (turnEnded && cycles != 0 && --cycles == 0) {
        rate = 0;
        // The one-way modes notice the end only after stepping past it. With cells 0 to 3 the step
        // gives 4, and going back to the old value leaves the picture on 3 instead of wrapping to
        // 0.
        if (mode != 0)
            frame = old;
    }
    if (frame < first) {
        frame = last;
    } else if (frame > last) {
        frame = first;
    }
}

// ---- clock ----

void DynamicWidget::SetTimeSpeed(float target, float rate)
{
    // Rate is the change of the time scale: zero jumps to the target, a negative value selects
    // 0.01.
    if (mTimeScale == target)
        return;
    if (rate == 0) {
        mTimeScale = target;
        return;
    }
    if (rate < 0)
        rate = 0.01f;
    mTargetTimeScale = target;
    // The rate is stored with the sign of its direction: from 1 to 0.5 it becomes -0.01 with the
    // default rate.
    mTimeScaleRate = target < mTimeScale ? -rate : rate;
}

// ---- geometry and drawing state ----

void DynamicWidget::SetClip(int x1, int y1, int x2, int y2, bool relative)
{
    // A coordinate equal to this value leaves that side of the clip as it was, so sides can be set
    // one at a time.
    constexpr int keep = 268435456;
    // The modifiers are taken off before mX, mY and the clip are used and put back at the end. An
    // early return between the two calls would leave them off.
    UnapplyModifiers();
    ClipRectF& clip = relative ? mRelClip : mAbsClip;
    // A relative clip is stored from the widget's own corner, so it moves with the widget: at
    // position 100 a side given as 120 is stored as 20. An absolute one is stored as given and
    // shifted in GetClipRect.
    const float offsetX = relative ? mX : 0.0f;
    const float offsetY = relative ? mY : 0.0f;
    if (x1 != keep)
        clip.mX1 = static_cast<float>(x1) - offsetX;
    if (y1 != keep)
        clip.mY1 = static_cast<float>(y1) - offsetY;
    if (x2 != keep)
        clip.mX2 = static_cast<float>(x2) - offsetX;
    if (y2 != keep)
        clip.mY2 = static_cast<float>(y2) - offsetY;
    ApplyModifiers(0);
}

// Stores the pivot as its distance from the middle, with the sign that carries the pivot to the
// origin: width 100 and x = 30 give 20. The middle itself gives 0, which UpdateTransform treats as
// no pivot. The offset is not worked out again when the width or height changes.
void DynamicWidget::SetCenter(float x, float y, float z)
{
    if (x != kKeepValue)
        mCenterOffset[0] = mWidth * 0.5f - x;
    if (y != kKeepValue)
        mCenterOffset[1] = mHeight * 0.5f - y;
    if (z != kKeepValue)
        mCenterOffset[2] = -z;
    mTransformDirty = true;
}

void DynamicWidget::SetRotationAxis(float x, float y, float z)
{
    mRotationAxis[0] = x;
    mRotationAxis[1] = y;
    mRotationAxis[2] = z;
    NormalizeVector3(mRotationAxis);
}

void DynamicWidget::Flip(bool vertical)
{
    if (vertical) {
        mFlipY = -mFlipY;
    } else {
        mFlipX = -mFlipX;
    }
    mTransformDirty = true;
}

// Drawing in a grid is worthwhile only with more than one column or row; 1 by 1 goes back to the
// ordinary path in DrawCell.
void DynamicWidget::SetTesselation(int columns, int rows)
{
    mTesselateColumns = columns;
    mTesselateRows = rows;
    mTesselated = columns > 1 || rows > 1;
}

// The widget takes ownership of the program and deletes the former one, unless it is the same. The
// clock is bound by address, so Draw hands over its current value each time without further calls.
void DynamicWidget::SetShader(ShaderProgram* program)
{
    if (program != mShader)
        delete mShader;
    mShader = program;
    mShaderConstants["Clock"] = &mClock;
}

// Creates the handle for mX or mY on first use and returns the same one afterwards. It refers to
// the member itself, so a reader sees later positions too.
int DynamicWidget::GetPositionHandle(bool y)
{
    std::unique_ptr<LiveFloatHandle>& handle = mPositionHandles[y ? 1 : 0];
    if (!handle)
        handle = std::make_unique<LiveFloatHandle>(y ? &mY : &mX);
    return handle->GetHandle();
}

void DynamicWidget::SetOpacityRange(float base, float min, float max)
{
    mBaseOpacity = base;
    mMinOpacity = min;
    mMaxOpacity = max;
}

// Rebuilds the matrix only when mTransformDirty is set, so code that changes an angle, scale,
// shear, flip, pivot or depth must set that flag. mHasTransform tells the drawing code whether
// anything differs from the identity.
Transform2D& DynamicWidget::UpdateTransform()
{
    if (!mTransformDirty)
        return mTransform;
    mTransform.Reset();
    mHasTransform = false;
    if (mShearX != 0 || mShearY != 0) {
        Matrix4x4& m = mTransform.SetAlwaysComplex();
        m.At(0, 1) = mShearX;
        m.At(1, 0) = mShearY;
        // The constant terms hold the shear's centre line in place. With mShearX 0.5 and
        // mShearCenterY 10, a point at y = 30 moves by 15 - 5 = 10 and one at y = 10 stays put.
        m.At(0, 3) = -mShearX * mShearCenterY;
        m.At(1, 3) = -mShearY * mShearCenterX;
        mHasTransform = true;
    }
    // The pivot is moved to the origin before scaling and rotating and moved back afterwards, so
    // that both happen about it. The order of these steps is part of the result.
    const bool pivot = mCenterOffset[0] != 0 || mCenterOffset[1] != 0 || mCenterOffset[2] != 0;
    if (pivot) {
        mTransform.Translate(mCenterOffset[0], mCenterOffset[1], mCenterOffset[2]);
        mHasTransform = true;
    }
    if (mFlipX != 1 || mFlipY != 1 || mScaleX != 1 || mScaleY != 1) {
        mTransform.Scale(mScaleX * static_cast<float>(mFlipX), mScaleY * static_cast<float>(mFlipY));
        mHasTransform = true;
    }
    if (mAngle != 0) {
        mTransform.RotateDegrees(mAngle, mRotationAxis[0], mRotationAxis[1], mRotationAxis[2]);
        mHasTransform = true;
    }
    if (pivot)
        mTransform.Translate(-mCenterOffset[0], -mCenterOffset[1], -mCenterOffset[2]);
    if (mZ != 0) {
        mTransform.Translate(0, 0, mZ);
        mHasTransform = true;
    }
    mTransformDirty = false;
    // The cached inverse belongs to the former matrix. GetInverseMatrix clears this mark once it
    // has computed the new one.
    mInverseDirty = true;
    return mTransform;
}

Matrix4x4& DynamicWidget::GetInverseMatrix()
{
    // Both flags are read before UpdateTransform, which clears the first of them.
    const bool changed = mTransformDirty || mInverseDirty;
    UpdateTransform();
    if (changed) {
        // Inverse leaves its output alone for a singular matrix: the NaN marks that case.
        for (float& v : mInverseTransform.mData)
            v = std::numeric_limits<float>::quiet_NaN();
        mTransform.GetMatrix().Inverse(mInverseTransform);
        mInverseValid = std::all_of(std::begin(mInverseTransform.mData), std::end(mInverseTransform.mData),
                                    [](float v) { return std::isfinite(v); });
        mInverseDirty = false;
    }
    return mInverseTransform;
}

// Brings mInverseTransform up to date as a side effect. MapFromParent and HitTest rely on this and
// read the member directly afterwards.
bool DynamicWidget::HasInverse()
{
    GetInverseMatrix();
    return mInverseValid;
}

// Adds the sway and all the bobbing waves into one shift that drawing, mapping and the bounds test
// share. The stored position mX, mY is not changed by it.
FPoint DynamicWidget::GetMotionOffset() const
{
    FPoint offset(0, 0);
    if (mSwayAmpX != 0 || mSwayAmpY != 0) {
        const float s = std::sin(mSwayTime / mSwayPeriod);
        offset.mX = s * mSwayAmpX;
        // The absolute value keeps the vertical part on one side, so the widget swings in an arc,
        // reaching the same height at both ends. The waves below use the signed value instead.
        offset.mY = std::fabs(s) * mSwayAmpY;
    }
    for (const BobWave& wave : mBobWaves) {
        // A wave without amplitude adds nothing, and skipping it also avoids dividing by its
        // period.
        if (wave.mAmplitudeX == 0 && wave.mAmplitudeY == 0)
            continue;
        const float s = std::sin(wave.mTime / wave.mPeriod);
        offset.mX += s * wave.mAmplitudeX;
        offset.mY += s * wave.mAmplitudeY;
    }
    return offset;
}

// Gives the clip in the widget's own coordinates. An absolute side at 200 with the widget at 150
// becomes 50 here; the relative clip already has this form.
ClipRectF DynamicWidget::GetClipRect() const
{
    const ClipRectF abs{mAbsClip.mX1 - mX, mAbsClip.mY1 - mY, mAbsClip.mX2 - mX, mAbsClip.mY2 - mY};
    return IntersectClipRects(abs, mRelClip);
}

// ---- mapping ----

FPoint DynamicWidget::MapToParent(float x, float y)
{
    const FPoint offset = GetMotionOffset();
    x += offset.mX;
    y += offset.mY;
    if (!mRecursiveTransform)
        return PassiveWidget::MapToParent(x, y);
    const float halfW = mWidth * 0.5f;
    const float halfH = mHeight * 0.5f;
    float tx = 0, ty = 0, tz = 0;
    // The transform works about the widget's middle, so the point is taken relative to it and
    // shifted back afterwards, together with the position in the parent.
    UpdateTransform().GetMatrix().TransformPoint(x - halfW, y - halfH, 1, tx, ty, tz);
    return FPoint(tx + halfW + mX, ty + halfH + mY);
}

FPoint DynamicWidget::MapFromParent(float x, float y)
{
    const FPoint offset = GetMotionOffset();
    x -= offset.mX;
    y -= offset.mY;
    if (!mRecursiveTransform)
        return PassiveWidget::MapFromParent(x, y);
    // A scale of zero, for example, cannot be undone. The far-off point then falls outside any
    // widget instead of spreading NaN through the mapping.
    if (!HasInverse())
        return FPoint(kNowhere, kNowhere);
    const float halfW = mWidth * 0.5f;
    const float halfH = mHeight * 0.5f;
    float tx = 0, ty = 0, tz = 0;
    mInverseTransform.TransformPoint(x - halfW - mX, y - halfH - mY, 1, tx, ty, tz);
    return FPoint(tx + halfW, ty + halfH);
}

// ---- drawing ----

void DynamicWidget::DrawTree(ModalFlags* flags, Graphics* g)
{
    const FPoint offset = GetMotionOffset();
    g->Translate(offset.mX, offset.mY);
    // Clipping here holds for the children as well. When the flag is off, Draw sets the same clip
    // for this widget's picture alone.
    if (mRecursiveClipping) {
        const ClipRectF clip = GetClipRect();
        g->ClipRect(clip.mX1, clip.mY1, TruncToInt(clip.mX2 - clip.mX1), TruncToInt(clip.mY2 - clip.mY1));
    }
    if (mRecursiveTransform) {
        UpdateTransform();
        if (mHasTransform) {
            // The middle's screen position without the pivot shift, then the transform about it.
            const float saved[3] = {mCenterOffset[0], mCenterOffset[1], mCenterOffset[2]};
            const bool pivot = saved[0] != 0 || saved[1] != 0 || saved[2] != 0;
            if (pivot) {
                std::fill(std::begin(mCenterOffset), std::end(mCenterOffset), 0.0f);
                // UpdateTransform rebuilds only on this mark. Without it the middle would be
                // mapped with the old matrix, and without the second mark after restoring, the
                // subtree would be drawn with a matrix that lacks the pivot.
                mTransformDirty = true;
            }
            const FPoint middle = MapToAbsolute(mWidth * 0.5f, mHeight * 0.5f);
            if (pivot) {
                std::copy(std::begin(saved), std::end(saved), std::begin(mCenterOffset));
                mTransformDirty = true;
            }
            Matrix4x4 toMiddle;
            toMiddle.LoadIdentity();
            // The matrix from UpdateTransform turns about the origin, so the middle is moved there
            // first and back to its screen position last.
            toMiddle.Translate(-middle.mX, -middle.mY, 0);
            Matrix4x4 about;
            MultiplyMatrices(UpdateTransform().GetMatrix(), toMiddle, about);
            about.Translate(middle.mX, middle.mY, 0);
            g->ApplyTransform(about);
        }
    }
    // Fades the subtree as one picture: it is drawn in full into a scratch image, which is then
    // drawn with the colour. Fading each child by itself would let overlapping children show
    // through one another.
    if (mRecursiveColor) {
        const Color color = OpacityColor(mOpacity, mAlpha);
        // The layer is needed only if the rounded colour is below full. An opacity of 0.999 still
        // rounds to 255, and larger ones do not count either, so those subtrees are drawn
        // directly.
        if (color.mRed < 255 || color.mAlpha < 255) {
            Image* scratch = g->GetScratchImage();
            {
                // This Graphics ends with its block, before the scratch image is drawn and given
                // back.
                Graphics layer(scratch);
                layer.RestoreState(*g);
                PassiveWidget::DrawTree(flags, &layer);
            }
            // The layer already holds the subtree through the transform above.
            g->mDrawState.mHasTransform = false;
            g->mTransX = 0;
            g->mTransY = 0;
            g->SetColorizeImages(true);
            g->SetColor(color);
            g->DrawImage(scratch, 0, 0);
            ReleaseScratchImage(scratch);
            return;
        }
    }
    PassiveWidget::DrawTree(flags, g);
}

void DynamicWidget::Draw(Graphics* g)
{
    // The negated test also stops a NaN opacity here.
    if (mImage == nullptr || !(mOpacity > 0))
        return;
    if (!mRecursiveClipping) {
        const ClipRectF clip = GetClipRect();
        g->ClipRect(clip.mX1, clip.mY1, TruncToInt(clip.mX2 - clip.mX1), TruncToInt(clip.mY2 - clip.mY1));
    }
    g->SetDrawMode(mDrawMode);
    g->SetCullClockwise(mCullClockwise);
    if (mShader != nullptr) {
        // The constants are stored as pointers, so each draw takes the current values. A constant
        // bound through a handle is left out when the handle no longer leads to a value.
        for (const auto& [name, value] : mShaderConstants)
            mShader->SetFloat(name, *value);
        for (const auto& [name, handle] : mShaderConstantHandles)
            if (const float* value = gLiveFloats().Find(handle))
                mShader->SetFloat(name, *value);
        g->SetShader(mShader);
    }
    float opacity = mOpacity;
    int cell = mFrame;
    if (mFadeFraction > 0) {
        if (mFadeFraction == 1) {
            cell = mFadeFromFrame;
        } else {
            // The traversal composites the layer when it restores the state after this draw.
            g->SetDrawToScratch(true);
            DrawCell(g, mFadeFromFrame, mFadeFraction * opacity, mAlpha);
            // The two cells share the opacity: at a fraction of 0.25 the old one gets a quarter
            // and the new one three quarters.
            opacity = (1 - mFadeFraction) * opacity;
        }
    }
    DrawCell(g, cell, opacity, mAlpha);
}

// Draws one cell, in several passes if the opacity is above 1. An opacity of 2.5 gives a full
// pass, then one at 1 and one at 0.5; the later ones have alpha 0 and so only brighten. A cell
// outside the sheet draws nothing.
void DynamicWidget::DrawCell(Graphics* g, int cell, float opacity, float alpha)
{
    if (mImage == nullptr || cell < 0 || cell >= CellCount(mImage))
        return;
    // Past 256 a further additive pass cannot change a pixel: every channel it can
    // raise is already full.
    opacity = std::min(opacity, 256.0f);
    const Rect source = mImage->GetCelRect(cell);
    const float halfW = mWidth * 0.5f;
    const float halfH = mHeight * 0.5f;
    for (;;) {
        // With mRecursiveColor the colour is applied to the whole subtree in DrawTree, and setting
        // it here too would apply it twice.
        if ((opacity < 1 || alpha < 1) && !mRecursiveColor) {
            g->SetColor(OpacityColor(std::min(opacity, 1.0f), alpha));
            g->SetColorizeImages(true);
        }
        // The dirty mark counts as "may be transformed", because mHasTransform is out of date
        // until UpdateTransform has run. With mRecursiveTransform the matrix is already in the
        // Graphics from DrawTree.
        const bool transformed = (mHasTransform || mTransformDirty) && !mRecursiveTransform;
        // The order of the cases decides: a mask comes before the blend modes, those before the
        // grid, and the plain cell is left for when nothing else applies.
        if (mMaskImage != nullptr) {
            const FRect maskRect = mUseMaskRect ? mMaskRect : ToFRect(mMaskImage->GetCelRect(mMaskFrame));
            g->DrawImageMasked(mImage, 0, 0, mMaskImage, maskRect, ToFRect(source));
        } else if (mDrawMode == DRAWMODE_OVERLAY || mDrawMode == DRAWMODE_SOFTLIGHT) {
            if (transformed) {
                g->DrawImageShaderBlendTransformed(mImage, UpdateTransform(), ToFRect(source), halfW, halfH);
            } else {
                g->DrawImageShaderBlend(mImage, 0, 0, ToFRect(source));
            }
        } else if (mTesselated) {
            g->DrawImageGrid(mImage, UpdateTransform(), source, mTesselateColumns, mTesselateRows, halfW, halfH);
        } else if (transformed) {
            g->DrawImageTransformed(mImage, UpdateTransform(), source, halfW, halfH);
        } else {
            g->DrawImageCel(mImage, 0, 0, cell);
        }
        // This is the only way out of the loop. The cap of 256 above limits it to 256 passes.
        if (!(opacity > 1))
            break;
        opacity -= 1;
        alpha = 0;
    }
}

// ---- hit testing ----

bool DynamicWidget::HitTest(float x, float y)
{
    // Takes a point in the widget's own coordinates and tests it in stages: the clip, the cell's
    // rectangle, then the pixel's alpha. Without an image the base class decides.
    if (mImage == nullptr)
        return PassiveWidget::HitTest(x, y);
    const ClipRectF clip = GetClipRect();
    if (!(x >= clip.mX1 && x < clip.mX2 && y >= clip.mY1 && y < clip.mY2))
        return false;
    const Rect cell = mImage->GetCelRect(mFrame);
    // Has to come before mHasTransform is read, which is only right once the matrix has been
    // rebuilt.
    UpdateTransform();
    int px = 0;
    int py = 0;
    if (mHasTransform && !mRecursiveTransform) {
        if (!HasInverse())
            return false;
        const float halfW = mWidth * 0.5f;
        const float halfH = mHeight * 0.5f;
        float tx = 0, ty = 0, tz = 0;
        // Carries the point back through the transform to the untransformed cell. The cell's
        // corner is then added, so px and py are pixels of the whole sheet.
        mInverseTransform.TransformPoint(x - halfW, y - halfH, 1, tx, ty, tz);
        px = TruncToInt(tx + halfW) + cell.mX;
        py = TruncToInt(ty + halfH) + cell.mY;
    } else {
        px = TruncToInt(x) + cell.mX;
        py = TruncToInt(y) + cell.mY;
    }
    if (px < cell.mX || px >= cell.mX + cell.mWidth || py < cell.mY || py >= cell.mY + cell.mHeight)
        return false;
    if (gOpacityThresholdCache == 0)
        gOpacityThresholdCache = gIntConstantMap().Get(L"opacity_threshold");
    const uint32_t* bits = mImage->GetBits();
    // Without pixels to look at, the whole rectangle of the cell counts as hit.
    if (bits == nullptr)
        return true;
    // A cell past the last lies outside the pixels.
    if (px < 0 || py < 0 || px >= mImage->mWidth || py >= mImage->mHeight)
        return false;
    // The top byte of a pixel is its alpha. It must be greater than the threshold, so a pixel
    // exactly at it is not hit.
    const int alpha = static_cast<int>(bits[static_cast<size_t>(py) * mImage->mWidth + px] >> 24);
    return alpha > gOpacityThresholdCache;
}

// A quick box test that ignores clip and pixels. The point comes in relative to mX, mY and is
// moved into the parent's coordinates, where the box is built.
bool DynamicWidget::Contains(int x, int y)
{
    const int px = TruncToInt(x + mX);
    const int py = TruncToInt(y + mY);
    const FPoint o = GetMotionOffset();
    int left = 0;
    int top = 0;
    int w = 0;
    int h = 0;
    if (mAngle == 0) {
        // Scaling is about the middle: a width of 100 at mX = 50 with scale 2 gives a left edge of
        // 50 - 50 = 0 and a width of 200.
        left = TruncToInt(mX + mWidth * (1 - mScaleX) * 0.5f + o.mX);
        top = TruncToInt(mY + mHeight * (1 - mScaleY) * 0.5f + o.mY);
        w = TruncToInt(mWidth * mScaleX);
        h = TruncToInt(mHeight * mScaleY);
    } else {
        // Instead of working out the rotated corners, it takes a square around the middle with the
        // scaled width plus height as its side. For 100 by 50 that is 150, more than the diagonal
        // of about 112, so the picture fits at any angle about its middle, with some margin.
        const int side = TruncToInt(mWidth * mScaleX) + TruncToInt(mHeight * mScaleY);
        left = TruncToInt(mX + mWidth * 0.5f + o.mX - side / 2);
        top = TruncToInt(mY + mHeight * 0.5f + o.mY - side / 2);
        w = side;
        h = side;
    }
    // In 64 bits: a huge scale must not wrap the right edge around.
    return left <= px && int64_t(px) < int64_t(left) + w && top <= py && int64_t(py) < int64_t(top) + h;
}
