#pragma once
// The animatable picture widget under every moving thing of the program: float
// position with depth, a 3-D transform (scale, mirror, rotation about an axis, shear,
// pivot), opacity and alpha, a cell of an image sheet with frame cycling and
// cross-fades, a mask, two clip rectangles, draw mode, shader and mesh drawing,
// switches that pass its transform, colour or clipping to its children, a per-pixel
// hit test, mouse events forwarded to a ButtonListener parent, and its own clock.
//
// Time counts update steps (10 ms). Each drawn frame OnUpdateFrame gets the steps the
// frame spans, scales them by the widget's time scale and steps every timed change;
// OnUpdate runs once per update, unscaled, for the flashing and the shear damping.
// A coordinate or value of kKeepValue keeps the current one.
//
// Sections (files): transform, clock, frames, drawing and hit test
// (DynamicWidget.cpp); property animations, modifiers and the frame step
// (DynamicWidgetAnimation.cpp); motion effects (DynamicWidgetEffects.cpp).

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "animation/LiveValues.h"
#include "animation/PassiveWidget.h"
#include "animation/PropertyRecords.h"
#include "graphics/Matrix4x4.h"
#include "graphics/Rect.h"
#include "graphics/Transform2D.h"
#include "widgets/RemovalListener.h"

class ShaderProgram;

// Given for a coordinate or value, keeps the current one.
constexpr float kKeepValue = 268435456.0f;

// x1, y1 inclusive; x2, y2 exclusive.
struct ClipRectF {
    float mX1;
    float mY1;
    float mX2;
    float mY2;
};

// The overlap of two clip rectangles; all zeros when they do not overlap.
ClipRectF IntersectClipRects(const ClipRectF& a, const ClipRectF& b);

struct BobWave {
    float mAmplitudeX = 0;
    float mAmplitudeY = 0;
    float mTime = 0;
    float mPeriod = 0;
};

struct OpacityWave {
    float mAmplitude = 0;
    float mPhase = 0;
    float mRate = 0;
};

// The most bob or opacity waves a widget keeps (indices 0 to 63).
constexpr int kMaxWaves = 64;

// The hit-test threshold of "opacity_threshold", read again while it is 0.
extern int gOpacityThresholdCache;

float Atan2Float(float a, float b);
float CosFloat(float v);
float SinFloat(float v);

class DynamicWidget : public PassiveWidget, public RemovalWidget {
public:
    DynamicWidget(int x, int y, Image* image, float opacity);
    ~DynamicWidget() override;

    // ---- widget-tree slots ----
    FPoint MapToParent(float x, float y) override;
    FPoint MapFromParent(float x, float y) override;
    void OnUpdate() override;
    void OnUpdateFrame(float steps) override;
    void Draw(Graphics* g) override;
    void DrawTree(ModalFlags* flags, Graphics* g) override;
    void MouseEnter() override;
    void MouseLeave() override;
    void MouseMove(int x, int y) override;
    void MouseDown(int x, int y, int clickCount) override;
    void MouseReleased(int x, int y) override;
    bool HitTest(float x, float y) override;
    void AddedToParent(WidgetContainer* parent) override;
    void RemovedFromParent(WidgetContainer* parent) override;
    bool Contains(int x, int y) override;

    // ---- image, cells and frames ----
    // Null drops the image (deleted when owned): the widget then draws nothing and
    // hit-tests as a plain Widget.
    void SetImage(Image* image);
    void SetFrame(int cell);
    void SetMaskFrame(int cell);
    // A negative last counts back from the image's cell count (-1 = its last cell).
    void CycleFrames(float rate, int cycles, int mode, int first, int last, float timer);
    void CycleMaskFrames(float rate, int cycles, int mode, int first, int last);
    void FadeToFrame(int cell, float duration);

    // ---- clock ----
    void SetTimeSpeed(float target, float rate);

    // ---- geometry and drawing state ----
    void SetClip(int x1, int y1, int x2, int y2, bool relative);
    void SetCenter(float x, float y, float z);
    void SetRotationAxis(float x, float y, float z);
    void Flip(bool vertical);
    void SetTesselation(int columns, int rows);
    // Owns the program; binds its "Clock" constant to mClock.
    void SetShader(ShaderProgram* program);
    void SetRecursiveTransform(bool on) { mRecursiveTransform = on; }
    void SetRecursiveColor(bool on) { mRecursiveColor = on; }
    void SetRecursiveClipping(bool on) { mRecursiveClipping = on; }
    void SetOpacityRange(float base, float min, float max);
    Transform2D& UpdateTransform();
    // The inverse of the transform's matrix; check HasInverse before using it.
    Matrix4x4& GetInverseMatrix();
    // False when the transform cannot be inverted (a scale of 0, say).
    bool HasInverse();
    FPoint GetMotionOffset() const;
    ClipRectF GetClipRect() const;
    void DrawCell(Graphics* g, int cell, float opacity, float alpha);
    float GetCenterX() const { return mX + mWidth * 0.5f; }
    float GetCenterY() const { return mY + mHeight * 0.5f; }

    // ---- property animations ----
    void Move(float x, float y, float z, float dx, float dy, float dz, bool removeWhenDone, float speed);
    void MoveTo(float x, float y) { Move(x, y, kKeepValue, 0, 0, 0, false, 0); }
    void FadeTo(float opacity, float speed, bool removeWhenDone);
    void FadeAlpha(float alpha, float speed);
    void RotateTo(float degrees, float speed);
    void Spin(float speed);
    void Expand(float scale, float speed);
    void ScaleTo(float factorX, float factorY);
    void SetScale(float scaleX, float scaleY);
    void SetRemoveWhenDone(bool on);
    void SetHideWhenDone(bool on);
    void SetStopCrossfadeWhenDone(bool on);
    void SetStopRecursionWhenDone(bool on);
    // The widget takes the record (and sets its owner).
    void AddAnimation(PropertyAnimation* animation);
    void AddMotion(PropertyMotion* motion);
    void StopAnimations();
    // Replaces (and deletes) a record of the same name.
    void Oscillate(PropertyOscillation* oscillation);
    void StopOscillation(const std::wstring& name, bool restore);
    void StopOscillations(bool restore);
    PropertyOscillation* GetOscillation(const std::wstring& name);
    void Clamp(PropertyClamp* clamp);
    void StopClamp(const std::wstring& name, bool restore);
    void StopClamps(bool restore);
    void UnapplyModifiers();
    void ApplyModifiers(float steps);
    bool IsAnimating() const;
    // The float field of a script property name (case-sensitive), or null; *transform
    // tells whether changing it changes the transform.
    float* GetProperty(const std::wstring& name, bool* transform);

    // ---- motion effects ----
    void Circle(int centerX, int centerY, float degrees, float speed);
    void Arc(int targetX, int targetY, int time, int maxDy, int minDy);
    void Zoom(float target, float rate);
    void Flash(int interval, int counterStart, int cycles);
    void FadeInOut(int index, float amplitude, float period, int quarterPhase, float phase);
    void Flicker(float amplitude, float period);
    void ScaleInOut(float scale, float amplitude, float period, int quarterPhase);
    void Bob(int index, float amplitudeX, float amplitudeY, float speed, int timerMode, float timer, bool samePosition);
    void Sway(float amplitudeX, float amplitudeY, float speed, bool randomPhase, bool samePosition);
    void Shear(float shearX, float shearY, float centerX, float centerY, float speed, float acceleration,
               float damping);
    void ApplyOpacityWaves();

    // ---- fields ----
    float mZ = 0;
    float mAngle = 0;
    float mRotationAxis[3] = {0, 0, 1};
    int mFlipX = 1;
    int mFlipY = 1;
    std::vector<BobWave> mBobWaves;
    float mSwayAmpX = 0;
    float mSwayAmpY = 0;
    float mSwayTime = 0;
    float mSwayPeriod = 0;
    ButtonListener* mButtonListenerParent = nullptr;
    Image* mMaskImage = nullptr;  // not owned
    FRect mMaskRect{0, 0, 0, 0};
    bool mUseMaskRect = false;
    int mDrawMode = 0;
    bool mCullClockwise = false;
    std::map<std::string, float*> mShaderConstants;
    // Constants read through live-float handles at each draw; a revoked handle leaves
    // the constant as it was.
    std::map<std::string, int> mShaderConstantHandles;
    // The live-float handle of mX (y false) or mY, issued once and revoked with the widget.
    int GetPositionHandle(bool y);
    std::unique_ptr<LiveFloatHandle> mPositionHandles[2];
    float mBaseOpacity;
    float mMinOpacity = 0;
    float mMaxOpacity = 100;
    float mCenterOffset[3] = {0, 0, 0};
    ClipRectF mAbsClip{-1000000, -1000000, 1000000, 1000000};
    ClipRectF mRelClip{-1000000, -1000000, 1000000, 1000000};
    std::vector<PropertyAnimation*> mPropertyAnimations;
    std::vector<PropertyMotion*> mMotions;
    std::map<std::wstring, PropertyOscillation*> mOscillations;
    std::map<std::wstring, PropertyClamp*> mClamps;
    int mCircleCenterX = 0;
    int mCircleCenterY = 0;
    float mCircleAngle = 0;
    float mCircleSpeed = 0;
    float mCircleTarget = 0;
    float mCircleRadius = 0;
    float mScaleX = 1;
    float mScaleY = 1;
    float mZoomStart = 0;
    float mZoomTarget = 0;
    float mZoomRate = 0;
    float mZoomTime = 0;
    int mFlashCounter = 0;
    int mFlashPeriod = 0;
    int mFlashCycles = 0;
    int mFrame = 0;
    int mFadeFromFrame = 0;
    int mFrameCycles = 0;
    int mFrameStep = 0;
    int mFrameMode = 0;
    int mFirstFrame = 0;
    int mLastFrame = 0;
    float mFrameTimer = 0;
    float mFrameRate = 0;
    float mFadeFraction = 0;
    int mMaskFrame = 0;
    int mMaskCycles = 0;
    int mMaskStep = 0;
    int mMaskMode = 0;
    int mMaskFirstFrame = 0;
    int mMaskLastFrame = 0;
    float mMaskTimer = 0;
    float mMaskFrameRate = 0;
    float mOpacity;
    float mAlpha = 1;
    std::vector<OpacityWave> mOpacityWaves;
    float mShearX = 0;
    float mShearTargetX = 0;
    float mShearSpeedX = 0;
    float mShearCenterX = 0;
    float mShearY = 0;
    float mShearTargetY = 0;
    float mShearSpeedY = 0;
    float mShearCenterY = 0;
    float mShearAccelX = 0;
    float mShearSpeedLimitX = 0;
    float mShearAccelY = 0;
    float mShearSpeedLimitY = 0;
    float mShearDamping = 1;
    float mTimeScale = 1;
    float mTargetTimeScale = 1;
    float mTimeScaleRate = 0;
    float mClock = 0;
    bool mRemoveWhenDone = false;
    bool mHideWhenDone = false;
    bool mStopCrossfadeWhenDone = false;
    bool mStopRecursionWhenDone = false;
    bool mOwnsImage = false;
    bool mTransformDirty = true;
    bool mInverseDirty = true;
    bool mHasTransform = false;
    bool mTesselated = false;
    int mTesselateColumns = 0;
    int mTesselateRows = 0;
    ShaderProgram* mShader = nullptr;  // owned
    bool mRecursiveTransform = false;
    bool mRecursiveColor = false;
    bool mRecursiveClipping = false;
    Transform2D mTransform;
    Matrix4x4 mInverseTransform;
    bool mInverseValid = false;  // mInverseTransform holds a usable inverse

private:
    // The cell advance of the image (or, with mask true, the mask) cycle.
    void StepFrameCycle(float steps, bool mask);
    void StepZoom(float steps);
    void StepCircle(float steps);
    void StepShear(float steps);
    void StepFlashing();
    void DampShear();
    void RunWhenDoneActions();
    // The number of cells of an image, 1 without one.
    static int CellCount(const Image* image);
};
