// Property animations, motions, oscillations and clamps, the when-done actions and
// the script property names, driven through the widget manager.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "AnimationTestSupport.h"
#include "animation/DynamicWidget.h"
#include "animation/EasingCurve.h"

namespace {

// Places widgets in a small tree, gives them timed changes and counts updates until their public
// fields hold the expected values. The base fixture supplies the tree. Calls such as Move or
// FadeTo act at once at speed 0 and otherwise leave records that tree.Step advances. Oscillations
// and clamps work on top of a raw value, so a field can differ from what the animations alone
// would give. A widget is idle once its finite changes have ended, and that moment sets off
// hiding, removal and the other when-done actions.
class DynamicWidgetAnimationTest : public AnimatedWidgetTest {};

TEST_F(DynamicWidgetAnimationTest, MoveTakesDistanceOverSpeedUpdates)
{
    struct Case {
        float speed;
        int updates;
    };
    // A negative speed walks ln(30) x 1.8 - 0.1 = 6.02 pixels per update.
    for (const Case& c : {Case{3, 10}, Case{-1, 5}, Case{30, 1}, Case{1000, 1}}) {
        DynamicWidget* widget = AddWidget(10, 20);
        // A kept axis starts from the current position and the offsets are added to it, so x goes
        // from 10 to 10 + 30 and y stays at 20.
        widget->Move(kKeepValue, kKeepValue, kKeepValue, 30, 0, 0, false, c.speed);
        // 30 pixels at speed 3 take 10 updates. At 6.02 the quotient is 4.98, rounded up to 5. A
        // speed of 1000 overshoots the distance, yet still takes one update and stops at exactly
        // 40.
        EXPECT_EQ(UpdatesUntilIdle(widget), c.updates) << c.speed;
        EXPECT_EQ(widget->mX, 40);
        EXPECT_EQ(widget->mY, 20);
    }
}

TEST_F(DynamicWidgetAnimationTest, MoveAtSpeedZeroIsImmediateAndDepthMarksTheTransform)
{
    DynamicWidget* widget = AddWidget(10, 20);
    // Brings the transform up to date first, so that the dirty flag read below can come only from
    // the moves.
    widget->UpdateTransform();
    // Target and offset add up even when both are given: 1 + 1 = 2 and 2 + 1 = 3. A change of x
    // and y leaves the transform valid; the change of z further down does not.
    widget->Move(1, 2, kKeepValue, 1, 1, 0, false, 0);
    EXPECT_EQ(widget->mX, 2);
    EXPECT_EQ(widget->mY, 3);
    EXPECT_FALSE(widget->mTransformDirty);
    widget->Move(kKeepValue, kKeepValue, 5, 0, 0, 0, false, 0);
    EXPECT_EQ(widget->mZ, 5);
    EXPECT_TRUE(widget->mTransformDirty);
}

TEST_F(DynamicWidgetAnimationTest, MoveToWhereItIsAddsNothingAndRemovesAnIdleWidgetAtOnce)
{
    DynamicWidget* widget = AddWidget(10, 20);
    widget->Move(10, 20, kKeepValue, 0, 0, 0, false, 2);
    EXPECT_TRUE(widget->mPropertyAnimations.empty());
    // With no distance to cover there is nothing to wait for, so the remove flag takes effect
    // inside the call, without a step. The widget is detached but still readable while it is
    // pending.
    widget->Move(10, 20, kKeepValue, 0, 0, 0, true, 2);
    EXPECT_TRUE(tree.app.IsPending(widget));
    EXPECT_EQ(widget->mParent, nullptr);
}

TEST_F(DynamicWidgetAnimationTest, TwoMovesRunTogetherTheLaterWinningSharedAxes)
{
    DynamicWidget* widget = AddWidget(0, 0);
    widget->Move(10, 0, kKeepValue, 0, 0, 0, false, 1);  // 10 updates
    widget->Move(20, 0, kKeepValue, 0, 0, 0, false, 2);  // 10 updates
    // Both records start at 0 and write x in the order they were added. After 5 updates the first
    // gives 5 and the second 10; after 10 they give 10 and 20. The second write is the one that
    // stays.
    tree.Step(5);
    EXPECT_FLOAT_EQ(widget->mX, 10);
    tree.Step(5);
    EXPECT_FLOAT_EQ(widget->mX, 20);
    EXPECT_FALSE(widget->IsAnimating());
}

TEST_F(DynamicWidgetAnimationTest, FadeOutRemovesTheWidgetInTheStepItCompletes)
{
    DynamicWidget* widget = AddWidget();
    widget->FadeTo(0, 0.05f, true);
    // A fade from 1 to 0 at 0.05 takes 20 updates, so 19 leave one last part of 0.05. The
    // comparison has a tolerance because the float steps add up rounding errors.
    tree.Step(19);
    EXPECT_NEAR(widget->mOpacity, 0.05f, 1e-5f);
    EXPECT_FALSE(tree.app.IsPending(widget));
    tree.Step();
    EXPECT_TRUE(tree.app.IsPending(widget));
    EXPECT_EQ(widget->mOpacity, 0);
    // The stepped fade leaves the base opacity alone, whereas the immediate fade in the next test
    // sets both values.
    EXPECT_EQ(widget->mBaseOpacity, 1);
}

TEST_F(DynamicWidgetAnimationTest, FadeSpeedsZeroAndNegative)
{
    DynamicWidget* widget = AddWidget();
    widget->FadeTo(0.25f, 0, false);
    EXPECT_EQ(widget->mOpacity, 0.25f);
    EXPECT_EQ(widget->mBaseOpacity, 0.25f);
    widget->FadeTo(0.75f, -1, false);  // 0.02 per update
    EXPECT_EQ(UpdatesUntilIdle(widget), 25);
    // The second argument is a duration here, not a speed as in FadeTo: 0 acts inside the call,
    // and a negative one still needs an update.
    widget->FadeAlpha(0.5f, 0);
    EXPECT_EQ(widget->mAlpha, 0.5f);
    widget->FadeAlpha(0, -1);  // a duration below 0 completes at once
    EXPECT_EQ(UpdatesUntilIdle(widget), 1);
    EXPECT_EQ(widget->mAlpha, 0);
}

TEST_F(DynamicWidgetAnimationTest, RotationsAndScales)
{
    DynamicWidget* widget = AddWidget();
    widget->RotateTo(90, 0);
    // Rotations are relative: two turns by 90 give 180, and the later turn by -90 at 9 degrees per
    // update takes 10 updates back to 90.
    widget->RotateTo(90, 0);
    EXPECT_EQ(widget->mAngle, 180);
    widget->RotateTo(-90, 9);
    EXPECT_EQ(UpdatesUntilIdle(widget), 10);
    EXPECT_EQ(widget->mAngle, 90);
    widget->Spin(2);
    tree.Step(3);
    EXPECT_FLOAT_EQ(widget->mAngle, 96);
    // A spin has no end, so it does not count as animating although the angle grew by 3 x 2 = 6.
    // StopAnimations is what ends it.
    EXPECT_FALSE(widget->IsAnimating());
    widget->StopAnimations();
    tree.Step();
    EXPECT_FLOAT_EQ(widget->mAngle, 96);
    widget->Expand(2, 0.1f);
    EXPECT_EQ(UpdatesUntilIdle(widget), 10);
    EXPECT_EQ(widget->mScaleY, 2);
    // ScaleTo multiplies the current scale, 2 x 0.5 = 1 and 2 x 2 = 4, while Expand sets both axes
    // to the given value whatever they were.
    widget->ScaleTo(0.5f, 2);
    EXPECT_EQ(widget->mScaleX, 1);
    EXPECT_EQ(widget->mScaleY, 4);
    widget->Expand(3, 0);
    EXPECT_EQ(widget->mScaleX, 3);
    EXPECT_TRUE(widget->mTransformDirty);
}

TEST_F(DynamicWidgetAnimationTest, AClampHoldsTheDrawnValueWhileTheRawValueMoves)
{
    DynamicWidget* widget = AddWidget(50, 0);
    // The clamp is handed over with new and not deleted here: the widget owns it from this call
    // on.
    widget->Clamp(new PropertyClamp(widget, L"limit", false, {{&widget->mX, 0, 100}}));
    widget->Move(200, kKeepValue, kKeepValue, 0, 0, 0, false, 10);  // 15 updates
    tree.Step(10);
    // After 10 updates the raw x is 50 + 100 = 150 and after 15 it is 200, but the field shows the
    // upper limit. Restoring on stop puts the raw 200 back.
    EXPECT_EQ(widget->mX, 100);
    tree.Step(5);
    EXPECT_EQ(widget->mX, 100);
    widget->StopClamp(L"limit", true);
    EXPECT_EQ(widget->mX, 200);

    // An immediate change acts on the raw value; stopping without restore keeps the clamped one.
    widget->Clamp(new PropertyClamp(widget, L"", false, {{&widget->mX, 0, 100}}));
    // The raw value becomes 300 and the field is clamped again within the call, without a step. If
    // the clamp worked on the drawn value instead, the raw position would be lost.
    widget->MoveTo(300, 0);
    EXPECT_EQ(widget->mX, 100);
    widget->StopClamps(false);
    EXPECT_EQ(widget->mX, 100);
    EXPECT_TRUE(widget->mClamps.empty());
}

TEST_F(DynamicWidgetAnimationTest, AnOscillationSwingsAroundTheRawValue)
{
    DynamicWidget* widget = AddWidget();
    widget->RotateTo(30, 0);
    // The period is 100 updates and the swing 10 degrees, so the raw 30 becomes 40 after a quarter
    // period and 20 after three quarters.
    widget->Oscillate(new PropertyOscillation(widget, L"swing", 100, 0, new SineWave(), true, {{&widget->mAngle, 10}}));
    struct Sample {
        int updates;
        float angle;
    };
    int done = 0;
    for (const Sample& s : {Sample{25, 40}, Sample{50, 30}, Sample{75, 20}, Sample{100, 30}}) {
        // The samples name total updates, so only the difference from the last sample is stepped.
        tree.Step(s.updates - done);
        done = s.updates;
        EXPECT_NEAR(widget->mAngle, s.angle, 1e-3f) << s.updates;
    }
    tree.Step(25);
    widget->RotateTo(5, 0);  // on the raw value, the phase kept
    // The turn by 5 lifts the raw angle to 35, and a quarter into the second period the sine adds
    // 10. The phase counts whole turns too, hence 1.25 after 125 updates.
    EXPECT_NEAR(widget->mAngle, 45, 1e-3f);
    EXPECT_NEAR(widget->GetOscillation(L"swing")->mPhase, 1.25, 1e-9);
    // Stopping without restore keeps the drawn 45 and not the raw 35.
    widget->StopOscillation(L"swing", false);
    EXPECT_NEAR(widget->mAngle, 45, 1e-3f);
    EXPECT_EQ(widget->GetOscillation(L"swing"), nullptr);
}

TEST_F(DynamicWidgetAnimationTest, AnOscillationOfPeriodZeroHoldsItsStartOffset)
{
    DynamicWidget* widget = AddWidget(10, 0);
    widget->Oscillate(new PropertyOscillation(widget, L"", 0, 0.25, new SineWave(), false, {{&widget->mX, 5}}));
    // With no period the phase cannot advance and stays at 0.25, where the sine is 1: 10 + 5 = 15
    // after any number of steps.
    tree.Step(3);
    EXPECT_FLOAT_EQ(widget->mX, 15);
}

TEST_F(DynamicWidgetAnimationTest, ModifiersApplyInNameOrderOscillationsBeforeClamps)
{
    DynamicWidget* widget = AddWidget(90, 0);
    widget->Clamp(new PropertyClamp(widget, L"a", false, {{&widget->mX, 0, 100}}));
    // The clamp comes first both by name and by order of adding, yet the swing is applied before
    // it. In the other order x would end at 110. The result shows without a step, since adding a
    // modifier applies it.
    widget->Oscillate(new PropertyOscillation(widget, L"z", 4, 0.25, new SineWave(), false, {{&widget->mX, 20}}));
    EXPECT_FLOAT_EQ(widget->mX, 100);  // 90 + 20, then clamped
    widget->StopOscillation(L"z", true);
    EXPECT_FLOAT_EQ(widget->mX, 90);
    widget->StopOscillation(L"missing", true);
    EXPECT_FLOAT_EQ(widget->mX, 90);
}

TEST_F(DynamicWidgetAnimationTest, AutomaticNamesCountFromTheProcessCounters)
{
    DynamicWidget* widget = AddWidget();
    // The counters are shared by the whole process and other tests may have advanced them, so the
    // names are checked against the values found here and not against fixed numbers.
    const int oscillation = gOscillationCounter;
    const int clamp = gClampCounter;
    auto* first = new PropertyOscillation(widget, L"", 10, 0, new SineWave(), false, {});
    auto* second = new PropertyOscillation(widget, L"", 10, 0, new SineWave(), false, {});
    auto* range = new PropertyClamp(widget, L"", false, {});
    EXPECT_EQ(first->mName, L"oscillation-" + std::to_wstring(oscillation));
    EXPECT_EQ(second->mName, L"oscillation-" + std::to_wstring(oscillation + 1));
    EXPECT_EQ(range->mName, L"clamp-" + std::to_wstring(clamp));
    widget->Oscillate(first);
    widget->Oscillate(second);
    widget->Clamp(range);
    // A record of an existing name replaces (and deletes) the old one.
    widget->Oscillate(new PropertyOscillation(widget, first->mName, 10, 0, new SineWave(), false, {}));
    // Two and not three, since the new record took the place of the first. The pointer first is
    // dangling from here on.
    EXPECT_EQ(widget->mOscillations.size(), 2u);
}

TEST_F(DynamicWidgetAnimationTest, RecordsWithoutACurveStepAsLinear)
{
    DynamicWidget* widget = AddWidget();
    // 8 units over 4 updates are 2 per update when no curve bends them. The motion below adds 3
    // per update, 6 after two.
    widget->AddAnimation(new PropertyAnimation(4, {{&widget->mX, 0, 8}}, nullptr, false));
    tree.Step();
    EXPECT_EQ(widget->mX, 2);
    widget->AddMotion(new PropertyMotion(0.5f, 0, nullptr, {{&widget->mY, 3}}, false));
    tree.Step(2);
    EXPECT_FLOAT_EQ(widget->mY, 6);
}

TEST_F(DynamicWidgetAnimationTest, PendingActionsWaitForIdleAndSettersActAtOnceWhenIdle)
{
    DynamicWidget* widget = AddWidget();
    // Nothing is running, so the setter hides the widget directly and its flag does not stay set.
    widget->SetHideWhenDone(true);
    EXPECT_FALSE(widget->mVisible);
    EXPECT_FALSE(widget->mHideWhenDone);
    widget->SetVisible(true);
    // A second flag is set as well, to show that stopping the cross-fade clears its own bit and
    // leaves the others.
    widget->mFlagsMod.mAddFlags = WidgetFlags::Crossfade | WidgetFlags::Batch;
    widget->SetStopCrossfadeWhenDone(true);
    EXPECT_EQ(widget->mFlagsMod.mAddFlags, WidgetFlags::Batch);
    widget->SetRecursiveTransform(true);
    widget->SetRecursiveColor(true);
    widget->SetRecursiveClipping(true);
    widget->SetStopRecursionWhenDone(true);
    // Acting at once, the setter ends the passing on of transform and colour but leaves clipping
    // on. The pending form, run at the end of the move below, ends clipping too.
    EXPECT_FALSE(widget->mRecursiveTransform);
    EXPECT_FALSE(widget->mRecursiveColor);
    EXPECT_TRUE(widget->mRecursiveClipping);

    widget->Move(10, 0, kKeepValue, 0, 0, 0, false, 1);
    widget->SetHideWhenDone(true);
    widget->SetStopRecursionWhenDone(true);
    widget->SetRemoveWhenDone(true);
    widget->SetRemoveWhenDone(false);  // cancels the pending removal
    // The move by 10 at speed 1 takes 10 updates, so after 9 the pending actions must still be
    // waiting.
    tree.Step(9);
    EXPECT_TRUE(widget->mVisible);
    tree.Step();
    EXPECT_FALSE(widget->mVisible);
    EXPECT_FALSE(widget->mRecursiveClipping);
    EXPECT_FALSE(tree.app.IsPending(widget));
}

TEST_F(DynamicWidgetAnimationTest, OnlyEndlessChangesCountAsIdle)
{
    DynamicWidget* widget = AddWidget();
    widget->Spin(1);
    widget->Oscillate(new PropertyOscillation(widget, L"", 10, 0, new SineWave(), false, {{&widget->mY, 1}}));
    // Spin, oscillation and opacity wave all run without end. If one of them counted as an
    // animation, the removal requested next would never happen.
    widget->FadeInOut(-1, 0.1f, 10, 0, kKeepValue);
    widget->FadeTo(1, 0, true);  // removal pending, waits for the next frame step
    EXPECT_FALSE(tree.app.IsPending(widget));
    tree.Step();
    EXPECT_TRUE(tree.app.IsPending(widget));
}

TEST_F(DynamicWidgetAnimationTest, PropertyNamesAreExactAndTellTheTransformSwitch)
{
    DynamicWidget* widget = AddWidget();
    struct Case {
        const wchar_t* name;
        float* field;
        bool transform;
    };
    const Case cases[] = {
        {L"x", &widget->mX, false},
        {L"y", &widget->mY, false},
        {L"z", &widget->mZ, true},
        {L"angle", &widget->mAngle, true},
        {L"scale-x", &widget->mScaleX, true},
        {L"scale-y", &widget->mScaleY, true},
        {L"opacity", &widget->mOpacity, false},
        {L"alpha", &widget->mAlpha, false},
        {L"frame-rate", &widget->mFrameRate, false},
        {L"mask-frame-rate", &widget->mMaskFrameRate, false},
        {L"abs-clip-x1", &widget->mAbsClip.mX1, false},
        {L"abs-clip-y1", &widget->mAbsClip.mY1, false},
        {L"abs-clip-x2", &widget->mAbsClip.mX2, false},
        {L"abs-clip-y2", &widget->mAbsClip.mY2, false},
        {L"rel-clip-x1", &widget->mRelClip.mX1, false},
        {L"rel-clip-y1", &widget->mRelClip.mY1, false},
        {L"rel-clip-x2", &widget->mRelClip.mX2, false},
        {L"rel-clip-y2", &widget->mRelClip.mY2, false},
        {L"clock", &widget->mClock, false},
        {L"X", nullptr, false},
        {L"Angle", nullptr, false},
        {L"scale", nullptr, false},
        {L"", nullptr, false},
    };
    for (const Case& c : cases) {
        // Starts as the opposite of the expected answer, so the check passes only if GetProperty
        // writes the switch, for unknown names too.
        bool transform = !c.transform;
        // The address is compared, because callers animate the field through this pointer. The
        // message gives the length of the name, as a narrow stream does not print wide strings.
        EXPECT_EQ(widget->GetProperty(c.name, &transform), c.field) << std::wstring(c.name).size();
        EXPECT_EQ(transform, c.transform);
    }
}

}  // namespace
