// The draw traversal, DrawScreen's dirty rule, rendering into images, and a golden image of a small tree.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "WidgetRendererFixture.h"
#include "WidgetTestSupport.h"
#include "graphics/Color.h"
#include "graphics/ImageFiles.h"

namespace {

// Checks the order, position and state in which a widget tree is drawn. Painting widgets append
// their name and the context's current translation to a shared log and then fill their own
// rectangle, so a test can compare either the log or the pixels. The fixture gives the manager a
// 64 by 48 image to draw into; DrawScreen walks the tree onto it when something is dirty. Hooks
// run in the middle of a draw let tests remove siblings or defer overlays while the traversal is
// under way.
class PaintWidget : public RecordingWidget {
public:
    PaintWidget(std::string name, EventLog* log, float x, float y, int width, int height, Color color)
        : RecordingWidget(std::move(name), log, x, y, width, height), mColor(color) {}
    void Draw(Graphics* g) override {
        if (mLog != nullptr) {
            mLog->push_back(mName + " draw " + std::to_string(int(g->mTransX)) + "," + std::to_string(int(g->mTransY)));
        }
        // The hook runs after the log entry and before the fill, so whatever it changes happens
        // while the manager is still walking the tree.
        if (mOnDraw) mOnDraw(this);
        g->SetColor(mColor);
        g->FillRect(0, 0, mWidth, mHeight);
    }
    Color mColor;
    std::function<void(PaintWidget*)> mOnDraw;
};

class WidgetDrawTest : public WidgetRendererTest {
protected:
    void SetUp() override {
        WidgetRendererTest::SetUp();
        screen = std::make_unique<Image>(false);
        screen->Create(64, 48);
        // The manager gets a plain pointer while the fixture keeps ownership, which is why
        // TearDown clears it before freeing the image: the manager itself lives on until the
        // fixture is destroyed.
        manager.mImage = screen.get();
        manager.SetMouseRects(Rect(0, 0, 64, 48), Rect(0, 0, 64, 48));
    }
    void TearDown() override {
        manager.mImage = nullptr;
        screen.reset();
        WidgetRendererTest::TearDown();
    }
    PaintWidget* Add(WidgetContainer* parent, const std::string& name, float x, float y, int width, int height,
                     Color color = Color(255, 255, 255), int depth = 0) {
        auto* widget = new PaintWidget(name, &log, x, y, width, height, color);
        widget->mDepth = depth;
        parent->AddWidget(widget);
        return widget;
    }

    // Members are destroyed in reverse order, so the manager and its widgets go first, while the
    // log and the application they refer to still exist.
    EventLog log;
    FakeWidgetApp app;
    std::unique_ptr<Image> screen;
    WidgetManager manager;
};

TEST_F(WidgetDrawTest, DrawsInDepthOrderParentsFirstAtTheirOrigins) {
    // Depth decides among siblings, not the order of adding: -1 comes before 3 at the top level,
    // and -2 before 0 inside the panel. Offsets add up along the parents, so inner lands at 10+2,
    // 5+3, which is 12,8.
    PaintWidget* top = Add(&manager, "top", 10, 5, 20, 20, Color(255, 255, 255), 3);
    Add(&manager, "bottom", 0, 0, 64, 48, Color(0, 0, 0), -1);
    Add(top, "inner", 2, 3, 5, 5);
    Add(top, "under", 1, 1, 5, 5, Color(255, 255, 255), -2);
    ASSERT_TRUE(manager.DrawScreen());
    EXPECT_EQ(log, (EventLog{"bottom draw 0,0", "top draw 10,5", "under draw 11,6", "inner draw 12,8"}));
}

TEST_F(WidgetDrawTest, NothingIsDrawnWhileNothingIsDirty) {
    Add(&manager, "w", 0, 0, 10, 10);
    EXPECT_TRUE(manager.DrawScreen());
    log.clear();
    EXPECT_FALSE(manager.mDirty);
    EXPECT_FALSE(manager.DrawScreen());
    EXPECT_TRUE(log.empty());
    // The first DrawScreen cleared the dirty state, so the second returned false without visiting
    // a widget; marking one widget is enough to make the manager draw again.
    manager.mWidgets.front()->MarkDirty();
    EXPECT_TRUE(manager.DrawScreen());
    EXPECT_EQ(log, EventLog{"w draw 0,0"});
}

TEST_F(WidgetDrawTest, WithoutADrawBufferTheScreenStaysDirty) {
    Add(&manager, "w", 0, 0, 10, 10);
    // A failed draw must leave the dirty flag set, or the pending repaint would be lost once an
    // image is available.
    manager.mImage = nullptr;
    EXPECT_FALSE(manager.DrawScreen());
    EXPECT_TRUE(manager.mDirty);
    EXPECT_TRUE(log.empty());
}

TEST_F(WidgetDrawTest, TheCurrentContextIsPublishedOnlyWhileDrawing) {
    PaintWidget* w = Add(&manager, "w", 0, 0, 10, 10);
    Graphics* seen = nullptr;
    // The pointer is captured during the draw because it is null again by the time DrawScreen
    // returns.
    w->mOnDraw = [&](PaintWidget*) { seen = manager.mCurrentGraphics; };
    manager.DrawScreen();
    EXPECT_NE(seen, nullptr);
    EXPECT_EQ(manager.mCurrentGraphics, nullptr);
}

TEST_F(WidgetDrawTest, HiddenAndDrawlessWidgets) {
    PaintWidget* hidden = Add(&manager, "hidden", 0, 0, 10, 10);
    Add(hidden, "hidden-child", 0, 0, 5, 5);
    hidden->SetVisible(false);
    PaintWidget* drawless = Add(&manager, "drawless", 0, 0, 10, 10);
    Add(drawless, "child", 0, 0, 5, 5);
    PaintWidget* back = Add(drawless, "back", 0, 0, 5, 5);
    // Hiding a widget takes its whole subtree out, while removing the Draw flag is inherited but
    // can be undone below: child stays silent with its parent, and back draws because it adds the
    // flag again for itself.
    drawless->mFlagsMod.mRemoveFlags = WidgetFlags::Draw;
    back->mFlagsMod.mAddFlags = WidgetFlags::Draw;
    manager.DrawScreen();
    EXPECT_EQ(log, EventLog{"back draw 0,0"});

    log.clear();
    // Drawing through a caller's context follows the same visibility and flag rules as DrawScreen.
    Graphics g(screen.get());
    manager.DrawWidgetsTo(&g);
    EXPECT_EQ(log, EventLog{"back draw 0,0"});
    EXPECT_FALSE(manager.mDirty);
}

TEST_F(WidgetDrawTest, RenderWidgetToImageIgnoresVisibilityAndPosition) {
    PaintWidget* w = Add(&manager, "w", 30, 20, 4, 3, Color(255, 0, 0));
    w->SetVisible(false);
    std::unique_ptr<Image> image(manager.RenderWidgetToImage(w));
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->mWidth, 4);
    EXPECT_EQ(image->mHeight, 3);
    // The widget sits at 30,20 in the manager, yet it is drawn at 0,0 so that it fills its own 4
    // by 3 image. The first and last pixels, indexes 0 and 11, are opaque red.
    EXPECT_EQ(log, EventLog{"w draw 0,0"});
    uint32_t* bits = image->GetBits();
    ASSERT_NE(bits, nullptr);
    EXPECT_EQ(bits[0], 0xFFFF0000u);
    EXPECT_EQ(bits[4 * 3 - 1], 0xFFFF0000u);
}

TEST_F(WidgetDrawTest, RenderingAnEmptyWidgetGivesAnEmptyImage) {
    struct Case {
        int width, height;
    };
    for (const Case& test : {Case{0, 0}, Case{-3, 4}, Case{4, -3}}) {
        SCOPED_TRACE(std::to_string(test.width) + " x " + std::to_string(test.height));
        PaintWidget* empty = Add(&manager, "empty", 5, 5, test.width, test.height);
        std::unique_ptr<Image> image(manager.RenderWidgetToImage(empty));
        ASSERT_NE(image, nullptr);
        // A zero product alone would accept a size such as -3 by 0, so both sides are also checked
        // to be non-negative.
        EXPECT_EQ(image->mWidth * image->mHeight, 0);
        EXPECT_GE(image->mWidth, 0);
        EXPECT_GE(image->mHeight, 0);
        image->GetBits();  // a snapshot is read back to be drawn
    }
    EXPECT_EQ(manager.RenderWidgetToImage(nullptr), nullptr);
}

TEST_F(WidgetDrawTest, WidgetsBelowAModalLayerStillDraw) {
    Add(&manager, "below", 0, 0, 10, 10);
    PaintWidget* dialog = Add(&manager, "dialog", 10, 10, 10, 10);
    // The modal layer does not cut the widgets under it out of the drawing pass.
    manager.AddBaseModal(dialog);
    manager.DrawScreen();
    EXPECT_EQ(log, (EventLog{"below draw 0,0", "dialog draw 10,10"}));
}

TEST_F(WidgetDrawTest, ADrawRemovingASiblingIsSafe) {
    PaintWidget* panel = Add(&manager, "panel", 0, 0, 20, 20);
    PaintWidget* first = Add(panel, "first", 0, 0, 5, 5);
    PaintWidget* second = Add(panel, "second", 5, 0, 5, 5);
    Add(panel, "third", 10, 0, 5, 5);
    // The sibling leaves the list while the panel's children are being walked. The walk has to
    // skip second and still reach third.
    first->mOnDraw = [&](PaintWidget*) { second->RemoveSelf(); };
    manager.DrawScreen();
    EXPECT_EQ(log, (EventLog{"panel draw 0,0", "first draw 0,0", "third draw 10,0"}));
}

TEST_F(WidgetDrawTest, DeferredOverlaysDrawInPriorityOrderBeforeHigherPriorityWidgets) {
    class OverlayWidget : public PaintWidget {
    public:
        using PaintWidget::PaintWidget;
        void DrawOverlay(Graphics* g) override {
            mLog->push_back(mName + " overlay " + std::to_string(int(g->mTransX)) + "," +
                            std::to_string(int(g->mTransY)));
        }
    };
    auto* low = new OverlayWidget("low", &log, 3, 4, 5, 5, Color(0, 0, 0));
    auto* high = new OverlayWidget("high", &log, 6, 7, 5, 5, Color(0, 0, 0));
    manager.AddWidget(low);
    manager.AddWidget(high);
    PaintWidget* late = Add(&manager, "late", 0, 0, 5, 5);
    late->mPriority = 5;
    low->mOnDraw = [&](PaintWidget*) {
        // The overlays are deferred in the opposite order to their priorities. The one at 1 is
        // drawn before late, whose priority is 5, and the one at 9 waits until after it. The
        // widget high itself still draws before either overlay.
        manager.DeferOverlay(high, 9);
        manager.DeferOverlay(low, 1);
    };
    manager.DrawScreen();
    EXPECT_EQ(log, (EventLog{"low draw 3,4", "high draw 6,7", "low overlay 3,4", "late draw 0,0",
                             "high overlay 6,7"}));
    EXPECT_TRUE(manager.mDeferredOverlays.empty());
}

TEST_F(WidgetDrawTest, FlagsSwitchBatchingAndTheScratchLayerPerSubtree) {
    class StateWidget : public RecordingWidget {
    public:
        using RecordingWidget::RecordingWidget;
        void Draw(Graphics* g) override {
            mLog->push_back(mName + (g->mBatching ? " batched " : " plain ") + std::to_string(g->mBatchDepth) +
                            (g->mDrawToScratch ? " scratch" : ""));
        }
    };
    auto make = [&](WidgetContainer* parent, const char* name) {
        auto* widget = new StateWidget(name, &log, 0, 0, 8, 8);
        parent->AddWidget(widget);
        return widget;
    };
    StateWidget* batched = make(&manager, "panel");
    // The flags are inherited through the context: Batch turns batching on and Crossfade selects
    // the scratch layer. The child that removes both still sees batch depth 3, and the sibling
    // after the panel gets plain drawing at depth 0, so the panel's state must be restored once
    // its subtree is done.
    batched->mFlagsMod.mAddFlags = WidgetFlags::Batch | WidgetFlags::Crossfade;
    batched->mBatchDepth = 3;
    make(batched, "inherits");
    StateWidget* plain = make(batched, "opts-out");
    plain->mFlagsMod.mRemoveFlags = WidgetFlags::Batch | WidgetFlags::Crossfade;
    make(&manager, "after");
    manager.DrawScreen();
    EXPECT_EQ(log, (EventLog{"panel batched 3 scratch", "inherits batched 3 scratch", "opts-out plain 3",
                             "after plain 0"}));
}

// Golden image: nested, clipped and translated widgets through the real drawing context.
TEST_F(WidgetDrawTest, NestedClippedTranslatedTreeMatchesTheGoldenImage) {
    Add(&manager, "background", 0, 0, 64, 48, Color(32, 48, 64));
    PaintWidget* panel = Add(&manager, "panel", 8, 6, 40, 30, Color(200, 40, 40));
    // The 40 by 30 clip leaves 12 by 12 pixels of child, which starts at 28,18. The grandchild
    // starts at 32,22 in panel coordinates and keeps 8 of its 30 columns, and the translucent
    // strip loses the 4 columns left of the panel.
    panel->mClip = true;
    PaintWidget* child = Add(panel, "child", 28, 18, 20, 20, Color(40, 200, 40));  // cut by the panel's clip
    Add(child, "grandchild", 4, 4, 30, 6, Color(240, 240, 40));                   // cut by the panel too
    Add(panel, "translucent", -4, 10, 16, 8, Color(255, 255, 255, 128));
    PaintWidget* corner = Add(&manager, "corner", 50, 30, 10, 10, Color(40, 40, 220), 1);
    // Its screen position is 56,36, so 8 of its 10 columns fit before the right edge at 64.
    Add(corner, "overhang", 6, 6, 10, 10, Color(220, 120, 20));  // no clip: reaches the screen edge
    ASSERT_TRUE(manager.DrawScreen());

    ExpectGolden("widget_tree", *screen);
}

}  // namespace
