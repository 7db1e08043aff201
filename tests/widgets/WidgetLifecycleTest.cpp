// Ids, attaching and detaching, RemoveSelf, and deferred deletion of removed widgets.
#include <gtest/gtest.h>

#include "WidgetTestSupport.h"

namespace {

// Follows widgets from creation through attaching and removal to deletion. A notifying widget logs
// the four attach and detach hooks, so tests can check their order across a subtree. Removal and
// destruction are separate steps: with an application object a removed widget waits in its pending
// list until EndStep, and without one it is destroyed when the running manager call ends. The
// fixture tests use a fake application, while the deletion tests cover both arrangements.
class NotifyingWidget : public RecordingWidget {
public:
    using RecordingWidget::RecordingWidget;
    void AddedToManager(WidgetManager* manager) override {
        // Each hook logs before calling the base class, so the log shows the order in which the
        // hooks were entered.
        mLog->push_back(mName + " added-to-manager");
        RecordingWidget::AddedToManager(manager);
    }
    void RemovedFromManager(WidgetManager* manager) override {
        mLog->push_back(mName + " removed-from-manager");
        RecordingWidget::RemovedFromManager(manager);
    }
    void AddedToParent(WidgetContainer* parent) override {
        mLog->push_back(mName + " added-to-parent");
        RecordingWidget::AddedToParent(parent);
    }
    void RemovedFromParent(WidgetContainer* parent) override {
        mLog->push_back(mName + " removed-from-parent");
        RecordingWidget::RemovedFromParent(parent);
    }
};

TEST(WidgetIdTest, IdsCountUpAndNeverRepeat) {
    RecordingWidget a("a", nullptr);
    RecordingWidget b("b", nullptr);
    EXPECT_GE(a.mId, 1);
    EXPECT_EQ(b.mId, a.mId + 1);
    // The counter holds the last id handed out, not the next one. The comparison relies on no
    // other widget being created between a and b.
    EXPECT_EQ(gWidgetIdCounter, b.mId);
}

class WidgetLifecycleTest : public testing::Test {
protected:
    EventLog log;
    FakeWidgetApp app;
    // Declared last so that it is destroyed first, while the application and the log are still
    // there for its widgets.
    WidgetManager manager;
};

TEST_F(WidgetLifecycleTest, AttachingRunsDownTheSubtreeAndDetachingRunsChildrenFirst) {
    auto* panel = new NotifyingWidget("panel", &log);
    auto* child = new NotifyingWidget("child", &log);
    // The panel has no manager yet, so the child hears about its parent alone; the manager hooks
    // follow when the panel is attached.
    panel->AddWidget(child);
    EXPECT_EQ(child->mWidgetManager, nullptr);
    EXPECT_EQ(log, EventLog{"child added-to-parent"});
    log.clear();
    manager.AddWidget(panel);
    EXPECT_EQ(log, (EventLog{"panel added-to-parent", "panel added-to-manager", "child added-to-manager"}));
    EXPECT_EQ(child->mWidgetManager, &manager);
    log.clear();
    manager.RemoveWidget(panel);
    EXPECT_EQ(log, (EventLog{"child removed-from-manager", "panel removed-from-manager", "panel removed-from-parent"}));
    EXPECT_EQ(child->mWidgetManager, nullptr);
    // Removing the panel leaves its inner links intact: the child loses its manager but stays a
    // child of the panel.
    EXPECT_EQ(child->mParent, panel);
    EXPECT_TRUE(app.IsPending(panel));
    EXPECT_FALSE(app.IsPending(child));  // the panel's deletion takes its children along
}

TEST_F(WidgetLifecycleTest, RemoveSelfBeforeBeingAddedRemovesItAgainAtOnce) {
    auto* widget = new NotifyingWidget("w", &log);
    // With no parent to leave, the request is remembered. AddWidget then carries it out and clears
    // the flag, and the widget goes through the normal removal, including being queued for
    // deletion.
    widget->RemoveSelf();
    EXPECT_TRUE(widget->mRemovePending);
    manager.AddWidget(widget);
    EXPECT_EQ(widget->mParent, nullptr);
    EXPECT_FALSE(widget->mRemovePending);
    EXPECT_TRUE(manager.mWidgets.empty());
    EXPECT_TRUE(app.IsPending(widget));
    EXPECT_EQ(log.back(), "w removed-from-parent");
}

TEST_F(WidgetLifecycleTest, RemoveSelfNoDeleteHandsTheWidgetBack) {
    auto* widget = new RecordingWidget("w", &log);
    manager.AddWidget(widget);
    widget->RemoveSelfNoDelete();
    EXPECT_EQ(widget->mParent, nullptr);
    // The delete setting is unchanged afterwards, so skipping the deletion applies to this removal
    // and a later ordinary one can queue the widget again.
    EXPECT_TRUE(widget->mDeleteOnRemove);
    EXPECT_FALSE(app.IsPending(widget));
    manager.AddWidget(widget);  // may be shown again
    EXPECT_EQ(widget->mParent, &manager);
}

TEST_F(WidgetLifecycleTest, RemoveAllWidgetsCanQueueAWholeTree) {
    auto* panel = new RecordingWidget("panel", &log);
    auto* child = new RecordingWidget("child", &log);
    panel->AddWidget(child);
    // Both widgets opt out of deletion on removal, yet the call queues them anyway and also
    // separates the child from its panel.
    panel->mDeleteOnRemove = false;
    child->mDeleteOnRemove = false;
    manager.AddWidget(panel);
    manager.RemoveAllWidgets(true, true);
    EXPECT_TRUE(app.IsPending(panel));
    EXPECT_TRUE(app.IsPending(child));
    EXPECT_EQ(child->mParent, nullptr);
}

TEST_F(WidgetLifecycleTest, AWidgetDeletedWhileStillAChildLeavesNoTrace) {
    auto* kept = new RecordingWidget("kept", &log, 0, 0, 20, 20);
    kept->mDeleteOnRemove = false;
    manager.AddWidget(kept);
    // Focus and the mouse position make the manager hold two more pointers to the widget, at 5,5
    // inside its 20 by 20 area. Its destructor must clear these as well as the child list entry,
    // or they would dangle.
    manager.SetFocus(kept);
    manager.MouseMove(5, 5);
    delete kept;
    EXPECT_TRUE(manager.mWidgets.empty());
    EXPECT_EQ(manager.mFocusWidget, nullptr);
    EXPECT_EQ(manager.mOverWidget, nullptr);
    EXPECT_TRUE(app.mPending.empty());
}

TEST_F(WidgetLifecycleTest, ANotificationRemovingASiblingKeepsItDetached) {
    class SiblingRemover : public RecordingWidget {
    public:
        using RecordingWidget::RecordingWidget;
        void AddedToManager(WidgetManager* manager) override {
            RecordingWidget::AddedToManager(manager);
            // The victim is a later sibling, removed while the panel is still passing the manager
            // down to its children. Attaching must not go on to give it a manager. The fixture's
            // application defers the deletion, so the pointer can still be read by the checks.
            if (mVictim != nullptr) mParent->RemoveWidget(mVictim);
        }
        Widget* mVictim = nullptr;
    };
    auto* panel = new RecordingWidget("panel", &log);
    auto* remover = new SiblingRemover("remover", &log);
    auto* victim = new RecordingWidget("victim", &log);
    panel->AddWidget(remover);
    panel->AddWidget(victim);
    remover->mVictim = victim;
    manager.AddWidget(panel);
    EXPECT_EQ(victim->mParent, nullptr);
    EXPECT_EQ(victim->mWidgetManager, nullptr);
}

TEST(WidgetDeletionTest, WithoutAnApplicationRemovedWidgetsDieWhenTheManagerCallEnds) {
    EventLog log;
    WidgetManager manager;
    bool destroyed = false;
    bool stillAliveAfterRemoval = false;
    auto* widget = new RecordingWidget("w", &log);
    widget->mDestroyed = &destroyed;
    widget->mOnUpdate = [&](RecordingWidget* self) {
        self->RemoveSelf();
        // The lambda is still running inside the widget it removed, so destroying it at once would
        // free the object in use. The next widget's update checks again that it is alive, and
        // destruction is expected once UpdateWidgets has returned.
        stillAliveAfterRemoval = !destroyed;
    };
    auto* next = new RecordingWidget("next", &log);
    next->mOnUpdate = [&](RecordingWidget*) { stillAliveAfterRemoval = stillAliveAfterRemoval && !destroyed; };
    manager.AddWidget(widget);
    manager.AddWidget(next);
    manager.UpdateWidgets();
    EXPECT_TRUE(stillAliveAfterRemoval);
    EXPECT_TRUE(destroyed);
    EXPECT_EQ(log, (EventLog{"w update", "next update"}));
}

TEST(WidgetDeletionTest, WithoutAnApplicationTheManagerDeletesItsWidgetsWhenItGoes) {
    bool destroyed = false;
    {
        WidgetManager manager;
        auto* widget = new RecordingWidget("w", nullptr);
        widget->mDestroyed = &destroyed;
        manager.AddWidget(widget);
    }
    // The flag lives outside the inner scope, so it can be read after the manager and the widget
    // are gone.
    EXPECT_TRUE(destroyed);
}

TEST(WidgetDeletionTest, WithAnApplicationDeletionWaitsForItsStep) {
    EventLog log;
    FakeWidgetApp app;
    WidgetManager manager;
    bool destroyed = false;
    auto* widget = new RecordingWidget("w", &log);
    widget->mDestroyed = &destroyed;
    widget->mOnUpdate = [](RecordingWidget* self) { self->RemoveSelf(); };
    manager.AddWidget(widget);
    manager.UpdateWidgets();
    // The end of the manager call is not enough here: the widget stays in the pending list until
    // EndStep deletes it.
    EXPECT_FALSE(destroyed);
    EXPECT_EQ(app.mPending, std::vector<Widget*>{widget});
    app.EndStep();
    EXPECT_TRUE(destroyed);
}

}  // namespace
