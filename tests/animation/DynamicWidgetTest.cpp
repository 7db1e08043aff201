// The dynamic widget's transform, mapping, hit test, image and frames, clock and
// mouse forwarding, driven through the widget manager.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "AnimationTestSupport.h"
#include "animation/DynamicWidget.h"
#include "base/Random.h"
#include "resources/Constants.h"

namespace {

// A 4 x 2 sheet of 8 x 8 cells; in every cell only the left half is opaque.
Image* HalfOpaqueSheet()
{
    // The x passed in runs over the whole sheet, so the remainder by 8 is the column inside a
    // cell: sheet column 13 is column 5 of cell 1 and stays transparent.
    return MakeSheet(32, 16, 4, 2, [](int x, int) { return (x % 8) < 4 ? 0xFFFFFFFFu : 0x00000000u; });
}

class DynamicWidgetTest : public testing::Test {
protected:
    void SetUp() override
    {
        // A hit test keeps the threshold it has read in gOpacityThresholdCache. The cache is
        // zeroed along with setting the constant, so that no value from an earlier test decides
        // the hits here.
        gIntConstantMap().Set(L"opacity_threshold", 100);
        gOpacityThresholdCache = 0;
    }
    AnimatedTree tree;
};

TEST_F(DynamicWidgetTest, NewWidgetIsOneCellAndNotMouseVisible)
{
    std::unique_ptr<Image> sheet(HalfOpaqueSheet());
    // The opacity goes in as -0.5 and both opacity fields are expected to hold 0.5, so the sign
    // must not survive in either of them.
    DynamicWidget widget(3, 4, sheet.get(), -0.5f);
    EXPECT_EQ(widget.mWidth, 8);
    EXPECT_EQ(widget.mHeight, 8);
    EXPECT_FALSE(widget.mMouseVisible);
    EXPECT_EQ(widget.mOpacity, 0.5f);
    EXPECT_EQ(widget.mBaseOpacity, 0.5f);
    EXPECT_EQ(widget.mRotationAxis[2], 1.0f);
    EXPECT_EQ(widget.mMaxOpacity, 100.0f);
    EXPECT_EQ(widget.mAbsClip.mX1, -1000000.0f);
}

TEST_F(DynamicWidgetTest, HitTestReadsTheCellsAlphaAgainstTheThreshold)
{
    std::vector<uint8_t> alphas = {100, 101, 0, 255};
    // The shift puts the value into the top byte, which is the alpha, and leaves the colour black.
    // Cell n is the single sheet pixel n, so its alpha is alphas[n].
    std::unique_ptr<Image> sheet(MakeSheet(4, 1, 4, 1, [&](int x, int) { return uint32_t(alphas[x]) << 24; }));
    // Four cells of one pixel each: the alpha at the threshold does not hit, one above does.
    DynamicWidget widget(0, 0, sheet.get(), 1);
    const bool expected[] = {false, true, false, true};
    for (int cell = 0; cell < 4; ++cell) {
        // The tested point stays the same; only the frame moves the lookup to another pixel. Frame
        // 1 at (0.5, 0.5) reads the alpha 101.
        widget.SetFrame(cell);
        EXPECT_EQ(widget.HitTest(0.5f, 0.5f), expected[cell]) << cell;
    }
    // The first hit test replaced the zero from SetUp with the constant.
    EXPECT_EQ(gOpacityThresholdCache, 100);
    EXPECT_FALSE(widget.HitTest(1.5f, 0.5f));  // outside the cell
}

TEST_F(DynamicWidgetTest, WithoutPixelsInMemoryEveryPointOfTheCellHits)
{
    // No unique_ptr here: the widget deletes this image, because mOwnsImage is set below.
    auto* sheet = new Image(nullptr, false);
    sheet->mWidth = 16;
    sheet->mHeight = 16;
    sheet->mCompressedCels.push_back(CompressedCel{});  // pixels only in coded form
    DynamicWidget widget(0, 0, sheet, 1);
    widget.mOwnsImage = true;
    // With no pixels to look at, only the 16 x 16 box decides: 15.5 lies inside and 16.5 outside.
    EXPECT_TRUE(widget.HitTest(15.5f, 0));
    EXPECT_FALSE(widget.HitTest(16.5f, 0));
    sheet->mCompressedCels.clear();
}

TEST_F(DynamicWidgetTest, OpacityZeroStillTakesTheMouse)
{
    std::unique_ptr<Image> sheet(HalfOpaqueSheet());
    // An opacity of 0 makes the widget invisible but does not take it out of the search; the alpha
    // of the image still decides. At x = 11 the local column is 1, which is opaque, and at x = 16
    // it is 6, which is transparent.
    auto* widget = tree.Add(new DynamicWidget(10, 10, sheet.get(), 0));
    widget->mMouseVisible = true;
    float x = 0, y = 0;
    EXPECT_EQ(tree.manager.GetWidgetAt(11, 11, &x, &y), widget);
    EXPECT_EQ(tree.manager.GetWidgetAt(16, 11, &x, &y), nullptr);  // the transparent half
}

TEST_F(DynamicWidgetTest, FlippedAndRotatedWidgetsHitTheirMovedPixels)
{
    std::unique_ptr<Image> sheet(HalfOpaqueSheet());
    DynamicWidget widget(0, 0, sheet.get(), 1);
    EXPECT_TRUE(widget.HitTest(1, 4));
    EXPECT_FALSE(widget.HitTest(6, 4));
    // Flip toggles the mirroring, so a second call brings the unflipped image back. Mirrored,
    // column 6 shows what column 1 showed.
    widget.Flip(false);
    EXPECT_FALSE(widget.HitTest(1, 4));
    EXPECT_TRUE(widget.HitTest(6, 4));
    widget.Flip(false);
    EXPECT_TRUE(widget.HitTest(1, 4));
    // A half turn about the middle mirrors the halves too; about the top left it leaves the cell.
    widget.RotateTo(180, 0);
    // The hit test takes the point back through the rotation before it reads the alpha. About the
    // middle (4, 4) a half turn sends (6, 4) to (2, 4), which is opaque, and (1, 4) to (7, 4),
    // which is not.
    EXPECT_TRUE(widget.HitTest(6, 4));
    EXPECT_FALSE(widget.HitTest(1, 4));
    widget.SetCenter(0, 0, 0);
    EXPECT_FALSE(widget.HitTest(6, 4));
    // About the top left corner the half turn negates both coordinates, so (-2, -4) reads the
    // opaque pixel (2, 4), while (6, 4) falls on (-6, -4), outside the cell.
    EXPECT_TRUE(widget.HitTest(-2, -4));
}

TEST_F(DynamicWidgetTest, ATransformThatCannotBeInvertedHitsAndMapsNothing)
{
    std::unique_ptr<Image> sheet(HalfOpaqueSheet());
    auto* parent = tree.Add(new DynamicWidget(10, 10, sheet.get(), 1));
    auto* child = tree.Add(new DynamicWidget(0, 0, sheet.get(), 1), parent);
    parent->mMouseVisible = true;
    child->mMouseVisible = true;
    parent->SetRecursiveTransform(true);
    // A scale of 0 flattens the cell to a point, and no matrix can undo that. Mapping must still
    // return finite numbers, since callers go on to hit test with them.
    parent->SetScale(0, 0);
    EXPECT_FALSE(parent->HasInverse());
    const FPoint local = parent->MapFromParent(14, 14);
    EXPECT_TRUE(std::isfinite(local.mX));
    EXPECT_FALSE(child->HitTest(local.mX, local.mY));
    float x = 0, y = 0;
    // At scale 1 this point would be (2, 2) in both parent and child, an opaque pixel of each, so
    // the null comes from the transform alone.
    EXPECT_EQ(tree.manager.GetWidgetAt(12, 12, &x, &y), nullptr);
    // With the recursive transform off the widget's own hit test still needs the inverse, and it
    // has to refuse the point as well.
    parent->SetRecursiveTransform(false);
    EXPECT_FALSE(parent->HitTest(1, 4));
    parent->SetScale(1, 1);
    EXPECT_TRUE(parent->HasInverse());
    EXPECT_TRUE(parent->HitTest(1, 4));
}

TEST_F(DynamicWidgetTest, ARecursiveTransformMapsChildPointsThroughIt)
{
    std::unique_ptr<Image> sheet(HalfOpaqueSheet());
    auto* parent = tree.Add(new DynamicWidget(100, 50, sheet.get(), 1));
    auto* child = tree.Add(new DynamicWidget(0, 0, sheet.get(), 1), parent);
    parent->SetRecursiveTransform(true);
    parent->SetScale(2, 2);
    // Scaled by 2 about the middle (4, 4): the corner (0, 0) lands at (-4, -4).
    const FPoint corner = child->MapToAbsolute(0, 0);
    EXPECT_NEAR(corner.mX, 96, 1e-4f);
    EXPECT_NEAR(corner.mY, 46, 1e-4f);
    // The way back uses the inverse of the same transform, so it must return to the corner it
    // started from.
    const FPoint back = child->MapFromAbsolute(96, 46);
    EXPECT_NEAR(back.mX, 0, 1e-4f);
    EXPECT_NEAR(back.mY, 0, 1e-4f);
    parent->SetRecursiveTransform(false);
    // The scale of 2 is still set, but without the recursive flag the child sees only the parent's
    // position: 100 + 0.
    const FPoint plain = child->MapToAbsolute(0, 0);
    EXPECT_EQ(plain.mX, 100);
}

TEST_F(DynamicWidgetTest, ClipsRelativeMoveWithTheWidgetAbsoluteStay)
{
    std::unique_ptr<Image> sheet(HalfOpaqueSheet());
    DynamicWidget relative(10, 10, sheet.get(), 1);
    DynamicWidget absolute(10, 10, sheet.get(), 1);
    // The rectangle is given in the coordinates of the widget's position, not from its corner: the
    // window from 10 to 12 covers the local columns 0 to 2. The last argument says whether it
    // follows the widget.
    relative.SetClip(10, 10, 12, 18, true);
    absolute.SetClip(10, 10, 12, 18, false);
    EXPECT_TRUE(relative.HitTest(1, 1));
    EXPECT_TRUE(absolute.HitTest(1, 1));
    EXPECT_FALSE(relative.HitTest(3, 1));
    // The relative window moves along to 20 to 22, so local column 1 stays inside. The absolute
    // one keeps 10 to 12.
    relative.MoveTo(20, 10);
    absolute.MoveTo(20, 10);
    EXPECT_TRUE(relative.HitTest(1, 1));
    EXPECT_FALSE(absolute.HitTest(1, 1));  // the window is now left of the widget
    // GetClipRect answers in the widget's own coordinates: 10 - 20 = -10 and 12 - 20 = -8.
    const ClipRectF moved = absolute.GetClipRect();
    EXPECT_EQ(moved.mX1, -10);
    EXPECT_EQ(moved.mX2, -8);
}

TEST_F(DynamicWidgetTest, ContainsIsACoarseBoxInTheParentsSpace)
{
    std::unique_ptr<Image> sheet(HalfOpaqueSheet());
    DynamicWidget widget(10, 10, sheet.get(), 1);
    struct Case {
        float scale;
        float angle;
        int x;
        int y;
        bool inside;
    };
    // The points count from the widget's unscaled top left corner. Scaling works about the middle
    // (4, 4), so 0.5 leaves 2 to 6 and 2 gives -4 to 12. At 45 degrees an exact box would start
    // near -1.7, yet (-4, -4) counts as inside: the box may be too large.
    const Case cases[] = {
        {1, 0, 0, 0, true},    {1, 0, 7, 7, true},   {1, 0, 8, 0, false},   {0.5f, 0, 1, 1, false},
        {0.5f, 0, 2, 2, true}, {2, 0, -4, -4, true}, {1, 45, -4, -4, true}, {1, 45, 12, 12, false},
    };
    for (const Case& c : cases) {
        widget.SetScale(c.scale, c.scale);
        widget.mAngle = c.angle;
        EXPECT_EQ(widget.Contains(c.x, c.y), c.inside) << c.scale << " " << c.angle << " " << c.x << "," << c.y;
    }
}

TEST_F(DynamicWidgetTest, SetImageWithNoImageLeavesAPlainUsableWidget)
{
    auto* widget = tree.Add(new DynamicWidget(0, 0, HalfOpaqueSheet(), 1));
    widget->mOwnsImage = true;  // deleted when dropped (ASan checks the leak)
    widget->SetFrame(7);
    widget->SetImage(nullptr);
    EXPECT_EQ(widget->mImage, nullptr);
    EXPECT_FALSE(widget->mOwnsImage);
    // Column 6 was transparent in the dropped sheet. It hits now because the box is all that is
    // left to test.
    EXPECT_TRUE(widget->HitTest(6, 4));  // a plain widget's box
    // A last frame of -1 means the last cell. Without an image there are no cells to count from,
    // and the range must collapse to 0 instead of going negative.
    widget->CycleFrames(1, 0, 1, 0, -1, 0);
    EXPECT_EQ(widget->mLastFrame, 0);
    widget->FadeTo(0.5f, 0.1f, false);
    tree.Step(10);
    EXPECT_FLOAT_EQ(widget->mOpacity, 0.5f);
    std::unique_ptr<Image> sheet(HalfOpaqueSheet());
    // Without an image any frame number is accepted; it is checked when the next image arrives,
    // and 9 does not fit into 8 cells.
    widget->SetFrame(9);
    widget->SetImage(sheet.get());
    EXPECT_EQ(widget->mFrame, 0);  // past the sheet's 8 cells
    EXPECT_EQ(widget->mWidth, 8);
    // The tree outlives the local sheet, so the widget lets go of it first.
    widget->SetImage(nullptr);
}

// One run of CycleFrames at a rate of one cell per update, with the cells it must show. The mode
// is 1 for forward, -1 for backward, 0 for back and forth and 2 for random.
struct FrameCase {
    const char* name;
    int mode;
    // Zero cycles without end.
    int cycles;
    int first;
    // A negative value counts from the end of the sheet: -1 is cell 7 of 8.
    int last;
    int start;
    std::vector<int> shown;  // the cell after each update
    // A finished cycle sets the frame rate to 0 and holds its last cell.
    bool stillCycling;
};

class FrameCycleTest : public DynamicWidgetTest, public testing::WithParamInterface<FrameCase> {};

TEST_P(FrameCycleTest, ShowsTheCellsInOrder)
{
    const FrameCase& c = GetParam();
    std::unique_ptr<Image> sheet(HalfOpaqueSheet());
    auto* widget = tree.Add(new DynamicWidget(0, 0, sheet.get(), 1));
    widget->SetFrame(c.start);
    widget->CycleFrames(1, c.cycles, c.mode, c.first, c.last, 0);
    std::vector<int> shown;
    // The starting cell is not recorded: with a rate of 1 the first update already moves on, so a
    // start at 2 gives 3 first.
    for (size_t i = 0; i < c.shown.size(); ++i) {
        tree.Step();
        shown.push_back(widget->mFrame);
    }
    EXPECT_EQ(shown, c.shown);
    EXPECT_EQ(widget->mFrameRate > 0, c.stillCycling);
}

// A counted forward or backward cycle ends on the far cell instead of wrapping: ForwardTwice
// passes 5 once, wraps to 2 and stops at the second 5. Back and forth, one cycle ends at the first
// turning point. A mode outside the four wraps like forward but ignores the count, so it still
// runs after one cycle.
INSTANTIATE_TEST_SUITE_P(Modes, FrameCycleTest,
                         testing::Values(FrameCase{"ForwardTwice", 1, 2, 2, 5, 2, {3, 4, 5, 2, 3, 4, 5, 5, 5}, false},
                                         FrameCase{"BackAndForth", 0, 0, 0, 2, 0, {1, 2, 1, 0, 1, 2, 1}, true},
                                         FrameCase{"BackAndForthOneTurn", 0, 1, 0, 2, 0, {1, 2, 2, 2}, false},
                                         FrameCase{"BackwardOnce", -1, 1, 1, 3, 3, {2, 1, 1, 1}, false},
                                         FrameCase{"BackwardWraps", -1, 0, 1, 3, 3, {2, 1, 3, 2}, true},
                                         FrameCase{"LastFromTheEnd", 1, 0, 5, -1, 6, {7, 5, 6, 7}, true},
                                         FrameCase{"OtherModeWrapsUncounted", 5, 1, 0, 1, 0, {1, 0, 1, 0}, true},
                                         FrameCase{"RandomSingleCellKeepsIt", 2, 0, 3, 3, 3, {3, 3, 3}, true}),
                         [](const testing::TestParamInfo<FrameCase>& info) { return std::string(info.param.name); });

TEST_F(DynamicWidgetTest, RandomCellsDifferEachTimeAndStayInTheRange)
{
    // A fixed seed makes the random order the same in every run.
    SeedRandom(5);
    std::unique_ptr<Image> sheet(HalfOpaqueSheet());
    auto* widget = tree.Add(new DynamicWidget(0, 0, sheet.get(), 1));
    // The second pair is given high to low, which must mean the same range as 3 to 6. The third
    // has two cells, so never repeating a cell forces it to alternate.
    for (auto [first, last] : {std::pair{2, 4}, std::pair{6, 3}, std::pair{0, 1}}) {
        widget->SetFrame(first);
        widget->CycleFrames(1, 0, 2, first, last, 0);
        for (int i = 0; i < 30; ++i) {
            const int old = widget->mFrame;
            tree.Step();
            EXPECT_NE(widget->mFrame, old);
            EXPECT_GE(widget->mFrame, std::min(first, last));
            EXPECT_LE(widget->mFrame, std::max(first, last));
        }
    }
}

TEST_F(DynamicWidgetTest, AFiniteCycleCountsAsAnimatingAnEndlessOneDoesNot)
{
    std::unique_ptr<Image> sheet(HalfOpaqueSheet());
    DynamicWidget widget(0, 0, sheet.get(), 1);
    // Zero cycles never finish, so code that waits for IsAnimating to turn false would wait
    // forever if they counted.
    widget.CycleFrames(1, 0, 1, 0, 3, 0);
    EXPECT_FALSE(widget.IsAnimating());
    widget.CycleFrames(1, 1, 1, 0, 3, 0);
    EXPECT_TRUE(widget.IsAnimating());
    // The image goes back to an endless cycle, which leaves the mask's two cycles as the only
    // reason to be animating.
    widget.CycleFrames(1, 0, 1, 0, 3, 0);
    widget.mMaskImage = sheet.get();
    widget.CycleMaskFrames(1, 2, 1, 0, -1);
    EXPECT_EQ(widget.mMaskLastFrame, 7);
    EXPECT_TRUE(widget.IsAnimating());
}

TEST_F(DynamicWidgetTest, FadeToFrameCrossFadesAndToTheSameCellOnlyResetsTheTimer)
{
    std::unique_ptr<Image> sheet(HalfOpaqueSheet());
    auto* widget = tree.Add(new DynamicWidget(0, 0, sheet.get(), 1));
    widget->mFrameTimer = 0.5f;
    // Cell 0 is already showing, so there is nothing to blend and no animation may be started.
    widget->FadeToFrame(0, 10);
    EXPECT_EQ(widget->mFrameTimer, 0);
    EXPECT_TRUE(widget->mPropertyAnimations.empty());
    widget->FadeToFrame(3, 10);
    EXPECT_EQ(widget->mFrame, 3);
    EXPECT_EQ(widget->mFadeFromFrame, 0);
    // The fraction is the share of the old cell. It starts at 1 and falls to 0 over the 10
    // updates, passing 0.5 after five.
    EXPECT_EQ(widget->mFadeFraction, 1);
    tree.Step(5);
    EXPECT_NEAR(widget->mFadeFraction, 0.5f, 1e-6f);
    tree.Step(5);
    EXPECT_EQ(widget->mFadeFraction, 0);
    EXPECT_TRUE(widget->mPropertyAnimations.empty());
}

TEST_F(DynamicWidgetTest, TimeSpeedEasesToItsTargetAndSlowsTheAnimations)
{
    std::unique_ptr<Image> sheet(HalfOpaqueSheet());
    auto* widget = tree.Add(new DynamicWidget(0, 0, sheet.get(), 1));
    widget->SetTimeSpeed(0.5f, 0.01f);
    int updates = 0;
    // From 1 down to 0.5 in steps of 0.01 takes 50 updates, give or take one for float rounding.
    // The exact comparison needs the scale to land on the target itself, and the limit of 100
    // keeps a miss from looping forever.
    while (widget->mTimeScale != 0.5f && updates < 100) {
        tree.Step();
        ++updates;
    }
    EXPECT_NEAR(updates, 50, 1);
    EXPECT_EQ(widget->mTimeScaleRate, 0);
    const float clock = widget->mClock;
    widget->Move(kKeepValue, kKeepValue, kKeepValue, 10, 0, 0, false, 1);
    tree.Step(10);
    // Ten updates at half speed advance the widget's clock by 5, and the move, at 1 per unit of
    // that clock, gets to 5 of its 10.
    EXPECT_FLOAT_EQ(widget->mClock - clock, 5);
    EXPECT_FLOAT_EQ(widget->mX, 5);
    widget->SetTimeSpeed(0.5f, 0.01f);  // already there: nothing
    EXPECT_EQ(widget->mTimeScaleRate, 0);
    // A rate of 0 does not ease but jumps to the target at once.
    widget->SetTimeSpeed(2, 0);
    EXPECT_EQ(widget->mTimeScale, 2);
}

TEST_F(DynamicWidgetTest, TransformIsRebuiltOnlyWhenDirty)
{
    std::unique_ptr<Image> sheet(HalfOpaqueSheet());
    DynamicWidget widget(0, 0, sheet.get(), 1);
    widget.UpdateTransform();
    EXPECT_FALSE(widget.mHasTransform);
    // The pivot starts in the middle of the cell, so moving it to the corner makes a transform
    // necessary even with no angle and no scale.
    widget.SetCenter(0, 0, 0);
    widget.UpdateTransform();
    EXPECT_TRUE(widget.mHasTransform);  // the pivot alone
    widget.mAngle = 90;                 // changed without marking: the cached transform stays
    EXPECT_FLOAT_EQ(widget.UpdateTransform().GetMatrix().At(0, 0), 1);
    widget.mTransformDirty = true;
    const Matrix4x4& m = widget.UpdateTransform().GetMatrix();
    float x = 0, y = 0, z = 0;
    // A quarter turn about the top left corner (-4, -4 from the middle): it stays, the middle moves.
    m.TransformPoint(-4, -4, 0, x, y, z);
    EXPECT_NEAR(x, -4, 1e-4f);
    EXPECT_NEAR(y, -4, 1e-4f);
    m.TransformPoint(0, 0, 0, x, y, z);
    // The middle goes to (-8, 0) or (0, -8), depending on the turning direction. The sum is 8
    // either way, so the check does not fix the direction.
    EXPECT_GT(std::fabs(x) + std::fabs(y), 1);
}

TEST_F(DynamicWidgetTest, AShaderGetsTheClockBoundAndOtherBindingsStay)
{
    DynamicWidget widget(0, 0, nullptr, 1);
    float level = 0.5f;
    widget.mShaderConstants["Level"] = &level;
    // Even a null shader gets the binding. It is the address of mClock and not a copy, so the
    // value read through it follows the running clock.
    widget.SetShader(nullptr);
    ASSERT_EQ(widget.mShaderConstants.size(), 2u);
    EXPECT_EQ(widget.mShaderConstants["Clock"], &widget.mClock);
    EXPECT_EQ(widget.mShaderConstants["Level"], &level);
}

// Writes each button callback down as text, so that one comparison checks the calls, their ids and
// their order.
class ListeningParent : public DynamicWidget {
public:
    ListeningParent() : DynamicWidget(0, 0, nullptr, 1) {}
    void ButtonMouseEnter(int id) override { mEvents.push_back("enter " + std::to_string(id)); }
    void ButtonMouseLeave(int id) override { mEvents.push_back("leave " + std::to_string(id)); }
    void ButtonPressedCount(int id, int count) override
    {
        mEvents.push_back("press " + std::to_string(id) + " " + std::to_string(count));
    }
    void ButtonClicked(int id) override { mEvents.push_back("click " + std::to_string(id)); }
    std::vector<std::string> mEvents;
};

TEST_F(DynamicWidgetTest, MouseEventsGoToAButtonListenerParent)
{
    std::unique_ptr<Image> sheet(HalfOpaqueSheet());
    auto* parent = tree.Add(new ListeningParent());
    // Without an image the parent has no cell to take a size from.
    parent->Resize(0, 0, 100, 100);
    auto* child = tree.Add(new DynamicWidget(10, 10, sheet.get(), 1), parent);
    child->mMouseVisible = true;
    // Adding the child under a parent that can listen to buttons is enough to connect the two.
    EXPECT_EQ(child->mButtonListenerParent, parent);
    tree.manager.MouseMove(11, 11);
    tree.manager.MouseDown(11, 11, 1);
    tree.manager.MouseUp(11, 11, 1);
    tree.manager.MouseMove(50, 50);
    const std::string id = std::to_string(child->mId);
    EXPECT_EQ(parent->mEvents,
              (std::vector<std::string>{"enter " + id, "press " + id + " 1", "click " + id, "leave " + id}));
    parent->mEvents.clear();
    tree.manager.mHasAppFocus = false;
    child->mIsOver = true;
    // Called on the child directly, past the manager. Although the mouse counts as over it, no
    // click may be sent while the application lacks the focus.
    child->MouseReleased(1, 1);
    EXPECT_TRUE(parent->mEvents.empty());
    child->RemoveSelf();
    EXPECT_EQ(child->mButtonListenerParent, nullptr);
}

class WatchingListener : public RemovalListener {
public:
    void WidgetRemoved(int id) override { mRemoved.push_back(id); }
    std::vector<int> mRemoved;
};

TEST_F(DynamicWidgetTest, RemovalFromTheParentTellsTheRemovalListenerOnce)
{
    WatchingListener listener;
    auto* widget = tree.Add(new DynamicWidget(0, 0, nullptr, 1));
    listener.Watch(widget);
    // The removal must undo both sides of the link, the widget's pointer and the listener's list.
    // The widget is only queued for deletion, which is why its fields can still be read below.
    widget->RemoveSelf();
    EXPECT_EQ(listener.mRemoved, std::vector<int>{widget->mId});
    EXPECT_EQ(widget->mRemovalListener, nullptr);
    EXPECT_TRUE(listener.mWatched.empty());
    EXPECT_TRUE(tree.app.IsPending(widget));
}

}  // namespace
