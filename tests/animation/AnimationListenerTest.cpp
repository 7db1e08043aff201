// The animation listener's set of animators, and the passive picture widget.
#include <gtest/gtest.h>

#include <memory>

#include "AnimationTestSupport.h"
#include "animation/AnimationListener.h"
#include "animation/PassiveWidget.h"
#include "graphics/Graphics.h"
#include "widgets/WidgetRendererFixture.h"

namespace {

// The reporting side as a script engine holds it: reports go to the listener, if any.
class FakeAnimator : public AnimationReporter {
public:
    // Only the exact text "complete" becomes AnimationComplete; any other message goes on with its
    // id as a signal.
    void Signal(int id, const std::wstring& message)
    {
        if (mListener == nullptr)
            return;
        if (message == L"complete") {
            mListener->AnimationComplete(id);
        } else {
            mListener->AnimationSignal(id, message);
        }
    }
};

// Counts the calls and ignores ids and messages, which is enough to see which listener was
// reached.
class CountingListener : public AnimationListener {
public:
    void AnimationComplete(int) override { ++mComplete; }
    void AnimationSignal(int, const std::wstring&) override { ++mSignals; }
    int mComplete = 0;
    int mSignals = 0;
};

TEST(AnimationListenerTest, ListeningTwiceKeepsOneEntry)
{
    CountingListener listener;
    FakeAnimator animator;
    listener.Listen(&animator);
    listener.Listen(&animator);
    EXPECT_EQ(listener.mAnimators.size(), 1u);
    EXPECT_EQ(animator.mListener, &listener);
}

TEST(AnimationListenerTest, ListeningMovesTheAnimatorFromItsOldListener)
{
    CountingListener first;
    CountingListener second;
    FakeAnimator animator;
    first.Listen(&animator);
    second.Listen(&animator);
    // An animator has one listener at a time, so the second Listen must also take it out of the
    // first set, not just change its pointer.
    EXPECT_TRUE(first.mAnimators.empty());
    EXPECT_EQ(second.mAnimators.count(&animator), 1u);
    animator.Signal(1, L"complete");
    EXPECT_EQ(first.mComplete, 0);
    EXPECT_EQ(second.mComplete, 1);
}

// Covers both orders of destruction: first the listener goes while its animator lives on, then an
// animator goes while its listener lives on.
TEST(AnimationListenerTest, EitherSideGoingFirstLeavesNoDanglingLink)
{
    FakeAnimator animator;
    {
        CountingListener listener;
        listener.Listen(&animator);
    }
    EXPECT_EQ(animator.mListener, nullptr);
    animator.Signal(1, L"hello");  // reports to nobody

    CountingListener listener;
    {
        FakeAnimator shortLived;
        listener.Listen(&shortLived);
        listener.Listen(&animator);
    }
    // The animator that died in the block has removed itself, and the one declared outside is
    // still listed.
    EXPECT_EQ(listener.mAnimators.size(), 1u);
    animator.Signal(2, L"hello");
    EXPECT_EQ(listener.mSignals, 1);
}

class PassiveWidgetTest : public WidgetRendererTest {};

TEST_F(PassiveWidgetTest, IsOneCellLargeAndDrawsTheFirstCell)
{
    // Cell 0 (top left) red, every other cell blue.
    std::unique_ptr<Image> sheet(MakeSheet(
        256, 128, 4, 2, [](int x, int y) { return x < 64 && y < 64 ? 0xFFFF0000u : 0xFF0000FFu; }, mRenderer.get()));
    PassiveWidget widget(5, 6, sheet.get(), true);
    // The cell size is the sheet size divided by its grid: 256 / 4 = 64 and 128 / 2 = 64.
    EXPECT_EQ(widget.mWidth, 64);
    EXPECT_EQ(widget.mHeight, 64);
    EXPECT_EQ(widget.mX, 5);
    EXPECT_TRUE(widget.mMouseVisible);

    Image target(mRenderer.get(), false);
    // Larger than one cell, so that drawing past its edge would show.
    target.Create(80, 80);
    {
        // The block ends the Graphics before the pixels are read.
        Graphics g(&target);
        widget.Draw(&g);
    }
    const uint32_t* bits = target.GetBits();
    ASSERT_NE(bits, nullptr);
    EXPECT_EQ(bits[0], 0xFFFF0000u);
    // The last pixel of the cell, at column 63 of row 63 with 80 pixels to a row.
    EXPECT_EQ(bits[63 * 80 + 63], 0xFFFF0000u);
    EXPECT_EQ(bits[70], 0u);  // the next cell is not drawn
}

TEST_F(PassiveWidgetTest, WithoutAnImageKeepsTheDefaultSizeAndDrawsNothing)
{
    PassiveWidget widget(3, 4, nullptr, false);
    // Supplies the default size, so the test does not depend on its numbers.
    Widget plain;
    EXPECT_EQ(widget.mWidth, plain.mWidth);
    EXPECT_EQ(widget.mHeight, plain.mHeight);
    EXPECT_EQ(widget.mY, 4);
    Image target(mRenderer.get(), false);
    target.Create(8, 8);
    {
        Graphics g(&target);
        widget.Draw(&g);
    }
    const uint32_t* bits = target.GetBits();
    // Covers all 8 x 8 pixels of the target.
    for (int i = 0; i < 64; ++i)
        EXPECT_EQ(bits[i], 0u);
}

}  // namespace
