// The fixed-update and frame-update traversals while widgets change the tree under them.
#include <gtest/gtest.h>

#include "WidgetTestSupport.h"
#include "graphics/Graphics.h"

namespace {

// Geometry plays no part here, so the widgets keep a zero size and only depth and order matter.
class WidgetTraversalTest : public testing::Test {
protected:
    RecordingWidget* Add(WidgetContainer* parent, const std::string& name, int depth = 0) {
        auto* widget = new RecordingWidget(name, &log);
        // Set before AddWidget, so that the depth is known when the widget is put in its place
        // among its siblings.
        widget->mDepth = depth;
        parent->AddWidget(widget);
        return widget;
    }

    EventLog log;  // outlives the widgets, which log until they are deleted
    FakeWidgetApp app;
    WidgetManager manager;
};

// Depth beats the order of adding, and siblings compare only with each other: b1 has depth 0 and
// still comes after its parent b with depth 2. Within b, b0 at -1 goes ahead of b1.
TEST_F(WidgetTraversalTest, ParentsUpdateBeforeChildrenInDepthOrder) {
    RecordingWidget* b = Add(&manager, "b", 2);
    Add(&manager, "a", 1);
    Add(b, "b1");
    Add(b, "b0", -1);
    manager.UpdateWidgets();
    EXPECT_EQ(log, (EventLog{"a update", "b update", "b0 update", "b1 update"}));
    EXPECT_EQ(manager.mUpdateCount, 1);
    EXPECT_EQ(manager.mLastUpdateCount, 1);
}

TEST_F(WidgetTraversalTest, AWidgetRemovingItselfLetsItsNextSiblingUpdate) {
    bool destroyed = false;
    RecordingWidget* a = Add(&manager, "a");
    RecordingWidget* b = Add(&manager, "b");
    Add(&manager, "c");
    b->mDestroyed = &destroyed;
    b->mOnUpdate = [&](RecordingWidget* self) {
        // Removes the widget the walk is standing on. The parent link is cleared at once, but the
        // object must survive, since its own OnUpdate is still running.
        self->RemoveSelf();
        EXPECT_EQ(self->mParent, nullptr);
    };
    a->mOnUpdate = nullptr;
    manager.UpdateWidgets();
    EXPECT_EQ(log, (EventLog{"a update", "b update", "c update"}));
    EXPECT_FALSE(destroyed);  // still valid until the loop step ends
    EXPECT_TRUE(app.IsPending(b));
    app.EndStep();
    EXPECT_TRUE(destroyed);
    log.clear();
    manager.UpdateWidgets();
    EXPECT_EQ(log, (EventLog{"a update", "c update"}));
}

// The walk must not hold on to b as its next stop, nor to c once b is gone. Both removals happen
// while it is still at a, and it has to carry on with d.
TEST_F(WidgetTraversalTest, RemovingTheFollowingSiblingsSkipsThem) {
    RecordingWidget* a = Add(&manager, "a");
    RecordingWidget* b = Add(&manager, "b");
    RecordingWidget* c = Add(&manager, "c");
    Add(&manager, "d");
    a->mOnUpdate = [&](RecordingWidget*) {
        manager.RemoveWidget(b);
        manager.RemoveWidget(c);
    };
    manager.UpdateWidgets();
    EXPECT_EQ(log, (EventLog{"a update", "d update"}));
}

// The walk is two levels deep when the panel goes. The inner level ends at once, so "second" gets
// no update, while the outer level must still find the panel's next sibling.
TEST_F(WidgetTraversalTest, RemovingTheParentFromInsideAChildStopsNothingElse) {
    RecordingWidget* panel = Add(&manager, "panel");
    RecordingWidget* first = Add(panel, "first");
    Add(panel, "second");
    Add(&manager, "after");
    first->mOnUpdate = [&](RecordingWidget*) { panel->RemoveSelf(); };
    manager.UpdateWidgets();
    // The detached panel's remaining children are not reached; the panel's sibling is.
    EXPECT_EQ(log, (EventLog{"panel update", "first update", "after update"}));
}

TEST_F(WidgetTraversalTest, AWidgetMovedToTheEndIsNotUpdatedTwice) {
    RecordingWidget* a = Add(&manager, "a");
    RecordingWidget* a1 = Add(a, "a1");
    Add(&manager, "b");
    a->mOnUpdate = [&](RecordingWidget* self) { manager.BringToFront(self); };
    manager.UpdateWidgets();
    // a is met again after b; its subtree is walked again but nothing updates twice.
    EXPECT_EQ(log, (EventLog{"a update", "a order", "a1 update", "b update"}));
    // The widget's own count equals the manager's after its first update, which is how the second
    // visit in the same pass is recognised.
    EXPECT_EQ(a->mUpdateCount, 1);
    EXPECT_EQ(a1->mUpdateCount, 1);
}

// Visibility has no say in updates, only the flags do. Removing Update from a widget also stops
// children that inherit the flags, but the walk still goes down to them, so a child that adds the
// flag back is updated.
TEST_F(WidgetTraversalTest, HiddenWidgetsUpdateButFlagsCanStopIt) {
    RecordingWidget* hidden = Add(&manager, "hidden");
    RecordingWidget* frozen = Add(&manager, "frozen");
    Add(frozen, "frozen-child");
    RecordingWidget* thawed = Add(frozen, "thawed-child");
    hidden->SetVisible(false);
    frozen->mFlagsMod.mRemoveFlags = WidgetFlags::Update;
    thawed->mFlagsMod.mAddFlags = WidgetFlags::Update;
    manager.UpdateWidgets();
    manager.UpdateWidgetsFrame(0.5f);
    EXPECT_EQ(log, (EventLog{"hidden update", "thawed-child update", "hidden frame 50", "thawed-child frame 50"}));
}

TEST_F(WidgetTraversalTest, AWidgetAddedDuringTheTraversalIsReachedInTheSamePass) {
    RecordingWidget* a = Add(&manager, "a");
    a->mOnUpdate = [&](RecordingWidget* self) {
        // Cleared so that a later update of a wouldn't add another widget.
        self->mOnUpdate = nullptr;
        Add(&manager, "late");
    };
    manager.UpdateWidgets();
    EXPECT_EQ(log, (EventLog{"a update", "late update"}));
}

TEST_F(WidgetTraversalTest, NestedUpdatesEachKeepTheirOwnPosition) {
    RecordingWidget* a = Add(&manager, "a");
    RecordingWidget* b = Add(&manager, "b");
    Add(&manager, "c");
    // A modal loop run from inside an update walks the same lists again.
    a->mOnUpdate = [&](RecordingWidget* self) {
        // Without this the nested pass would run the hook again and recurse without end.
        self->mOnUpdate = nullptr;
        manager.UpdateWidgets();
        manager.RemoveWidget(b);
    };
    manager.UpdateWidgets();
    // The outer walk goes on after a; c already had its update in this update count.
    EXPECT_EQ(log, (EventLog{"a update", "a update", "b update", "c update"}));
    // The nested pass raised the count to 2 and updated c under it. When the outer walk reaches c,
    // its count already matches, so c is skipped. The outer walk was standing at a when b was
    // removed and must not step onto b.
    EXPECT_EQ(manager.mUpdateCount, 2);
}

TEST_F(WidgetTraversalTest, AWidgetRemovedWhileTwoWalksVisitItMovesBothOn) {
    // a's update draws the tree (a snapshot); a removes itself from its own draw, so the
    // draw walk and the update walk are both positioned at it.
    class SelfRemovingDraw : public RecordingWidget {
    public:
        using RecordingWidget::RecordingWidget;
        // RecordingWidget doesn't log drawing, so only this class adds a "draw" entry, and b is
        // drawn without leaving one.
        void Draw(Graphics*) override {
            mLog->push_back(mName + " draw");
            RemoveSelf();
        }
    };
    auto* a = new SelfRemovingDraw("a", &log);
    manager.AddWidget(a);
    Add(&manager, "b");
    a->mOnUpdate = [&](RecordingWidget*) {
        // The Graphics has no image behind it. That is enough, since the test needs the draw walk
        // and no pixels.
        Graphics g(nullptr);
        manager.DrawWidgetsTo(&g);
    };
    manager.UpdateWidgets();
    EXPECT_EQ(log, (EventLog{"a update", "a draw", "b update"}));
    EXPECT_TRUE(app.IsPending(a));
}

// Frame updates have no check by count, unlike fixed updates. The mover starts at the back, goes
// to the front during its first visit and is met again at the end, so it logs two frames in one
// pass.
TEST_F(WidgetTraversalTest, FrameUpdatesRunEveryTimeTheWidgetIsMet) {
    RecordingWidget* a = Add(&manager, "a");
    Add(&manager, "b");
    int moves = 0;
    class Mover : public RecordingWidget {
    public:
        using RecordingWidget::RecordingWidget;
        void OnUpdateFrame(float steps) override {
            RecordingWidget::OnUpdateFrame(steps);
            // Only the first visit reorders. Moving to the front on each visit would put the
            // widget ahead of the walk again and again, and the pass wouldn't end.
            if ((*mMoves)++ == 0) mParent->BringToFront(this);
        }
        int* mMoves = nullptr;
    };
    auto* mover = new Mover("mover", &log);
    mover->mMoves = &moves;
    manager.AddWidget(mover);
    manager.SendToBack(mover);
    log.clear();
    (void)a;
    manager.UpdateWidgetsFrame(1);
    EXPECT_EQ(log, (EventLog{"mover frame 100", "mover order", "a frame 100", "b frame 100", "mover frame 100"}));
}

// The result follows the manager's mDirty flag, which stays set until someone clears it, hence the
// resets between the checks.
TEST_F(WidgetTraversalTest, UpdatesReportWhetherSomethingBecameDirty) {
    RecordingWidget* a = Add(&manager, "a");
    manager.mDirty = false;
    EXPECT_FALSE(manager.UpdateWidgets());
    a->mOnUpdate = [](RecordingWidget* self) { self->MarkDirty(); };
    EXPECT_TRUE(manager.UpdateWidgets());
    manager.mDirty = false;
    EXPECT_FALSE(manager.UpdateWidgetsFrame(1));
    // The move happens before the frame pass, not during it, and the pass still returns true:
    // earlier changes are reported as well.
    a->Move(3, 4);
    EXPECT_TRUE(manager.UpdateWidgetsFrame(1));
}

}  // namespace
