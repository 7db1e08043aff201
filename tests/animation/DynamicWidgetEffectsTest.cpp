// Motion effects: circle, arc, zoom, flashing, opacity waves, flicker, pulsing
// scale, bob, sway and shear, driven through the widget manager.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "AnimationTestSupport.h"
#include "animation/DynamicWidget.h"
#include "animation/GradientNoise.h"
#include "base/Random.h"

namespace {

// Starts one effect at a time on a widget, steps the tree by a known number of updates and
// compares the fields with values worked out by hand. Circle, Arc, Zoom and Shear change the
// widget's own fields and end by themselves. Opacity waves, Bob and Sway run on until they are
// stopped, with Bob and Sway giving an offset through GetMotionOffset instead of moving the
// position. Flicker and ScaleInOut are built on the oscillations of the widget.
class DynamicWidgetEffectsTest : public AnimatedWidgetTest {};

TEST_F(DynamicWidgetEffectsTest, ACircleOfOneTurnRunsCounterClockwiseAndEndsWhereItBegan)
{
    DynamicWidget* widget = AddWidget(150, 100);
    // Radius and starting angle follow from the current position: 50 to the right of the centre,
    // which is angle 0. 360 degrees at 2 per update are 180 updates, 45 of them for the quarter
    // turn.
    widget->Circle(100, 100, 360, 2);
    tree.Step(45);  // a quarter turn: above the centre on the screen
    EXPECT_NEAR(widget->mX, 100, 1e-3f);
    EXPECT_NEAR(widget->mY, 50, 1e-3f);
    EXPECT_EQ(UpdatesUntilIdle(widget), 135);
    EXPECT_NEAR(widget->mX, 150, 1e-3f);
    EXPECT_NEAR(widget->mY, 100, 1e-3f);
    widget->Circle(100, 100, -90, -5);  // a negative speed is 1: clockwise, 90 updates
    EXPECT_EQ(UpdatesUntilIdle(widget), 90);
    // Clockwise from the right by 90 degrees ends below the centre, at y = 100 + 50, because y
    // grows downwards.
    EXPECT_NEAR(widget->mY, 150, 1e-3f);
}

TEST_F(DynamicWidgetEffectsTest, AnArcRisesToItsApexAndLands)
{
    DynamicWidget* widget = AddWidget(0, 50);
    widget->Arc(100, 100, 100, -20, -30);  // apex at the smaller of 100 - 20 and 50 - 30
    // The highest point on the screen is the smallest y, so the loop collects a minimum.
    float highest = 50;
    for (int i = 0; i < 100; ++i) {
        tree.Step();
        highest = std::min(highest, widget->mY);
        if (i == 49) {
            // x runs evenly in time: half of the way to 100 after 50 of 100 updates.
            EXPECT_NEAR(widget->mX, 50, 1e-3f);
        }
    }
    // The path climbs 30 and then falls 80, so a parabola turns about 0.38 of the way along. The
    // updates may fall beside that point, hence the wide tolerance.
    EXPECT_NEAR(highest, 20, 0.5f);
    EXPECT_LE(UpdatesUntilIdle(widget), 1);  // float steps of 0.01 may need one more
    EXPECT_EQ(widget->mX, 100);
    EXPECT_NEAR(widget->mY, 100, 1e-3f);  // the parabola's a + b is 1 up to rounding
    EXPECT_FALSE(widget->IsAnimating());
}

TEST_F(DynamicWidgetEffectsTest, AnArcBetweenEqualHeightsRunsStraight)
{
    DynamicWidget* widget = AddWidget(0, 50);
    widget->Arc(100, 50, 10, -20, -30);
    for (int i = 0; i < 10; ++i) {
        tree.Step();
        // Start and target are both at y 50, and the requested rise is ignored: y is exactly 50 at
        // every update, not merely at the end.
        EXPECT_EQ(widget->mY, 50);
    }
    EXPECT_EQ(widget->mX, 100);
    widget->Arc(0, 0, 10, 5, 0);  // min dy 0: nothing
    widget->Arc(0, 0, 0, 5, 5);   // no time: nothing
    EXPECT_FALSE(widget->IsAnimating());
}

TEST_F(DynamicWidgetEffectsTest, ZoomReachesItsTargetHyperbolicallyTowardThePivot)
{
    DynamicWidget* widget = AddWidget(10, 10, 8);
    widget->Zoom(2, 0.01f);
    // The counts fit start / (1 - 0.01 n): 1 / (1 - 0.5) = 2 after 50 updates, while 49 give about
    // 1.96.
    tree.Step(49);
    EXPECT_LT(widget->mScaleX, 2);
    tree.Step();
    EXPECT_EQ(widget->mScaleX, 2);
    EXPECT_EQ(widget->mScaleY, 2);
    EXPECT_FALSE(widget->IsAnimating());
    EXPECT_EQ(widget->mX, 10);  // the pivot in the middle: no move

    widget->SetCenter(0, 0, 0);  // pivot at the top left: offset (4, 4)
    widget->Zoom(1, 0.01f);
    // Shrinking fits 2 / (1 + 0.01 n), which reaches 1 after 100 updates, twice as many as the way
    // up at the same speed.
    EXPECT_EQ(UpdatesUntilIdle(widget), 100);
    EXPECT_EQ(widget->mScaleX, 1);
    // The shift is the change of scale times the pivot offset: (2 - 1) x 4 = 4, so 10 becomes 14.
    EXPECT_NEAR(widget->mX, 14, 1e-4f);
    EXPECT_NEAR(widget->mY, 14, 1e-4f);

    widget->Zoom(1, 0.01f);  // already there: set and done, no move
    EXPECT_FALSE(widget->IsAnimating());
    tree.Step();
    EXPECT_NEAR(widget->mX, 14, 1e-4f);
    // Start and target scale are equal here, so their difference is 0, and the position must not
    // turn into NaN or infinity from it.
    EXPECT_TRUE(std::isfinite(widget->mX));
}

TEST_F(DynamicWidgetEffectsTest, FlashShowsAndHidesEachHalfPeriodAndEndsVisible)
{
    DynamicWidget* widget = AddWidget();
    // Half a period is 10 updates, so three flashes last 3 x 20 = 60 updates.
    widget->Flash(10, 0, 3);
    EXPECT_TRUE(widget->mVisible);
    for (int update = 1; update <= 70; ++update) {
        // Read before the step, so that update 60, in which the flashing ends, still counts as
        // animating and update 61 does not.
        const bool animating = widget->IsAnimating();
        tree.Step();
        // From 60 on the widget must stay visible. Update 70 would fall in a hidden half (70 % 20
        // = 10) if the flashing went on.
        const bool expected = update >= 60 || update % 20 < 10;
        ASSERT_EQ(widget->mVisible, expected) << update;
        ASSERT_EQ(animating, update <= 60) << update;
    }
    widget->Flash(10, -5, 0);  // a negative start hides it until the counter reaches 0
    EXPECT_FALSE(widget->mVisible);
    // The counter goes from -5 to -1 in four updates and reaches 0 in the fifth.
    tree.Step(4);
    EXPECT_FALSE(widget->mVisible);
    tree.Step(1);
    EXPECT_TRUE(widget->mVisible);
    // A half period of 0 ends the flashing and leaves the widget visible.
    widget->Flash(0, 0, 0);
    EXPECT_TRUE(widget->mVisible);
    EXPECT_FALSE(widget->IsAnimating());
}

TEST_F(DynamicWidgetEffectsTest, AnOpacityWaveSwingsAroundTheBaseOpacity)
{
    DynamicWidget* widget = AddWidget();
    widget->SetOpacityRange(0.5f, 0, 1);
    // Index -1 appends a wave. The 50 is half a period, so the full swing takes 100 updates: 0.5 +
    // 0.25 at 25 and 0.5 - 0.25 at 75.
    widget->FadeInOut(-1, 0.25f, 50, 0, kKeepValue);
    EXPECT_FLOAT_EQ(widget->mOpacity, 0.5f);
    tree.Step();
    EXPECT_GT(widget->mOpacity, 0.5f);
    struct Sample {
        int updates;
        float opacity;
    };
    int done = 1;
    for (const Sample& s : {Sample{25, 0.75f}, Sample{50, 0.5f}, Sample{75, 0.25f}, Sample{100, 0.5f}}) {
        tree.Step(s.updates - done);
        done = s.updates;
        EXPECT_NEAR(widget->mOpacity, s.opacity, 1e-4f) << s.updates;
    }
    widget->SetOpacityRange(0.5f, 0.4f, 0.6f);  // the limits hold
    // At update 125 the wave alone would give 0.75; the new upper limit cuts it to 0.6.
    tree.Step(25);
    EXPECT_FLOAT_EQ(widget->mOpacity, 0.6f);
    // An amplitude of 0 at index -1 clears the whole list. The zero period is not the reason, as
    // the next test appends a wave with one.
    widget->FadeInOut(-1, 0, 0, 0, 0);
    EXPECT_TRUE(widget->mOpacityWaves.empty());
    EXPECT_FLOAT_EQ(widget->mOpacity, 0.6f);  // keeps its last value
}

TEST_F(DynamicWidgetEffectsTest, WaveIndicesAreBoundedAndAppendOrGrowTheList)
{
    DynamicWidget* widget = AddWidget();
    // Index 2 of an empty list grows it to three entries. A start of 1 is a quarter turn, pi / 2,
    // and a half period of 10 gives the rate pi / 10.
    widget->FadeInOut(2, 0.1f, 10, 1, kKeepValue);
    EXPECT_EQ(widget->mOpacityWaves.size(), 3u);
    EXPECT_FLOAT_EQ(widget->mOpacityWaves[2].mPhase, 1.5707963f);
    EXPECT_FLOAT_EQ(widget->mOpacityWaves[2].mRate, 3.14159265f / 10);
    // A period of 0 falls back to 100, and a phase given as the last argument is used as it is.
    widget->FadeInOut(-1, 0.1f, 0, 0, 0.5f);
    EXPECT_EQ(widget->mOpacityWaves.size(), 4u);
    EXPECT_FLOAT_EQ(widget->mOpacityWaves[3].mRate, 3.14159265f / 100);
    EXPECT_EQ(widget->mOpacityWaves[3].mPhase, 0.5f);
    // Indices end at 63. A larger one leaves the list as it was, so a huge number from a caller
    // cannot make it allocate without bound.
    widget->FadeInOut(1000000000, 0.1f, 10, 0, kKeepValue);
    widget->FadeInOut(64, 0.1f, 10, 0, kKeepValue);
    EXPECT_EQ(widget->mOpacityWaves.size(), 4u);
    widget->FadeInOut(63, 0.1f, 10, 0, kKeepValue);
    EXPECT_EQ(widget->mOpacityWaves.size(), 64u);
    widget->FadeInOut(-1, 0.1f, 10, 0, kKeepValue);  // full: refused
    EXPECT_EQ(widget->mOpacityWaves.size(), 64u);

    widget->Bob(64, 1, 1, 10, 0, 0, false);
    widget->Bob(1000000000, 1, 1, 10, 0, 0, false);
    EXPECT_TRUE(widget->mBobWaves.empty());
    widget->Bob(1, 1, 1, 10, 0, 0, false);
    EXPECT_EQ(widget->mBobWaves.size(), 2u);
    // Both amplitudes have to be 0 to clear the list; one zero, as in the next test, is an
    // ordinary wave.
    widget->Bob(-1, 0, 0, 100, 0, 0, false);
    EXPECT_TRUE(widget->mBobWaves.empty());
}

TEST_F(DynamicWidgetEffectsTest, BobOffsetsThePictureAndSamePositionKeepsIt)
{
    DynamicWidget* widget = AddWidget(10, 10);
    widget->Bob(-1, 0, 4, 100, 0, 0, false);  // a full wave in 200 updates
    tree.Step(50);
    // 50 updates are half of the half period, where the sine is 1: an offset of about 4.
    EXPECT_NEAR(widget->GetMotionOffset().mY, 4 * std::sin(50 / (100 / 3.14159265f)), 1e-4f);
    EXPECT_EQ(widget->mY, 10);  // the position fields do not move
    const FPoint before = widget->GetMotionOffset();
    widget->Bob(0, 0, 4, 100, 2, 1.0f, true);  // the timer set: moved so that the picture stays
    const FPoint after = widget->GetMotionOffset();
    // The drawn height is position plus offset. The restarted wave has another offset, so mY takes
    // up the difference and the sum stays at about 14.
    EXPECT_NEAR(widget->mY + after.mY, 10 + before.mY, 1e-4f);
    // Same position at a new speed keeps the phase.
    widget->Bob(0, 0, 4, 50, 0, 0, true);
    EXPECT_NEAR(widget->GetMotionOffset().mY, after.mY, 1e-4f);
}

TEST_F(DynamicWidgetEffectsTest, SwayMovesSidewaysAndAlwaysToOneSideVertically)
{
    DynamicWidget* widget = AddWidget();
    widget->Sway(10, 5, 100, false, false);
    // The extremes start at 0, so a single negative y offset would pull minY below 0 and fail the
    // check.
    float minX = 0, maxX = 0, minY = 0, maxY = 0;
    for (int i = 0; i < 400; ++i) {
        tree.Step();
        const FPoint o = widget->GetMotionOffset();
        minX = std::min(minX, o.mX);
        maxX = std::max(maxX, o.mX);
        minY = std::min(minY, o.mY);
        maxY = std::max(maxY, o.mY);
    }
    EXPECT_NEAR(minX, -10, 0.01f);
    EXPECT_NEAR(maxX, 10, 0.01f);
    EXPECT_GE(minY, 0);
    EXPECT_NEAR(maxY, 5, 0.01f);
}

TEST_F(DynamicWidgetEffectsTest, ShearAtConstantSpeedDampedAndAccelerated)
{
    struct Case {
        float accel;
        float damping;
        float shear;  // where it ends
        int updates;  // until nothing moves; 0: not checked
    };
    // At a constant speed 0.5 / 0.01 = 50 updates are needed. With damping 0.9 the steps shrink as
    // a geometric series adding up to about 0.01 / (1 - 0.9) = 0.1, so the target is not reached
    // and only a range is checked.
    for (const Case& c : {Case{0, 1, 0.5f, 50}, Case{0, 0.9f, 0.0f, 0}, Case{0.001f, 1, 0.5f, 55}}) {
        DynamicWidget* widget = AddWidget();
        widget->Shear(0.5f, kKeepValue, 0, 0, 0.01f, c.accel, c.damping);
        const int updates = UpdatesUntilIdle(widget);
        // A count of 0 selects the range check, and the shear value of that case is then not read.
        if (c.updates != 0) {
            EXPECT_NEAR(updates, c.updates, 1) << c.accel << " " << c.damping;
            EXPECT_EQ(widget->mShearX, c.shear);
        } else {
            EXPECT_GT(widget->mShearX, 0.05f);
            EXPECT_LT(widget->mShearX, 0.2f);
        }
        EXPECT_EQ(widget->mShearY, 0);
        EXPECT_TRUE(widget->mHasTransform || widget->mTransformDirty);
    }
}

TEST_F(DynamicWidgetEffectsTest, FlickerAndPulsingScaleAreNamedOscillations)
{
    // A fixed seed before the noise tables are set up keeps the random draws the same in each run.
    SeedRandom(3);
    InitNoiseTables();
    DynamicWidget* widget = AddWidget();
    widget->Flicker(0.5f, 20);
    widget->ScaleInOut(2, 0.5f, 25, 1);  // a full pulse in 50 updates, from a quarter phase
    ASSERT_EQ(widget->mOscillations.size(), 2u);
    // A quarter phase starts the pulse at its peak, 2 + 0.5. Half a pulse later, after 25 updates,
    // it is at 2 - 0.5.
    EXPECT_NEAR(widget->mScaleX, 2.5f, 1e-5f);
    tree.Step(25);
    EXPECT_NEAR(widget->mScaleX, 1.5f, 1e-4f);
    EXPECT_EQ(widget->mScaleX, widget->mScaleY);
    // The noise values are not predicted. It is enough that the opacity moves at some point and
    // stays within 0.5 of the base opacity 1.
    bool changed = false;
    for (int i = 0; i < 20; ++i) {
        const float before = widget->mOpacity;
        tree.Step();
        changed = changed || widget->mOpacity != before;
        EXPECT_LE(std::fabs(widget->mOpacity - 1), 0.5f);
    }
    EXPECT_TRUE(changed);
    EXPECT_FALSE(widget->IsAnimating());
}

}  // namespace
