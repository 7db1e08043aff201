// Child order by depth, reordering, pause owners, coordinate mapping and the hit test.
#include <gtest/gtest.h>

#include "WidgetTestSupport.h"

namespace {

// Builds small widget trees against a fresh manager, fake application and event log for each test,
// then compares child order, pause state, coordinates and hit results with literal values. Add
// hangs a logging widget under a container, and Order flattens a container's direct children into
// one string, lowest first. The widgets write to the shared log through a pointer, so several
// tests clear it just before the calls whose events they check.
class WidgetTreeTest : public testing::Test {
protected:
    RecordingWidget* Add(WidgetContainer* parent, const std::string& name, int depth = 0, float x = 0,
                         float y = 0, int width = 10, int height = 10) {
        auto* widget = new RecordingWidget(name, &log, x, y, width, height);
        // Set before AddWidget, because the container places a new child by its depth at that
        // moment.
        widget->mDepth = depth;
        parent->AddWidget(widget);
        return widget;
    }

    // Casts each child unchecked, so the container may hold only RecordingWidgets or classes
    // derived from it. An empty container gives an empty string.
    static std::string Order(const WidgetContainer* container) {
        std::string names;
        for (const Widget* child : container->mWidgets) {
            if (!names.empty()) names += " ";
            names += static_cast<const RecordingWidget*>(child)->mName;
        }
        return names;
    }

    EventLog log;  // outlives the widgets, which log until they are deleted
    FakeWidgetApp app;
    // Declared last and so destroyed first, while app and log still exist.
    WidgetManager manager;
};

TEST_F(WidgetTreeTest, EqualDepthsKeepInsertionOrderAndLastIsHitFirst) {
    Add(&manager, "a", 0, 0, 0, 50, 50);
    Add(&manager, "b", 0, 0, 0, 50, 50);
    Add(&manager, "c", 0, 0, 0, 50, 50);
    Add(&manager, "low", -1);
    // Tops the order but starts at (100,100), so it cannot answer the probe at (5,5). The other
    // four all cover that point, and c is the last of them in the list.
    Add(&manager, "high", 1, 100, 100);
    EXPECT_EQ(Order(&manager), "low a b c high");
    Widget* hit = manager.GetWidgetAt(5, 5, nullptr, nullptr);
    ASSERT_NE(hit, nullptr);
    EXPECT_EQ(static_cast<RecordingWidget*>(hit)->mName, "c");
}

TEST_F(WidgetTreeTest, ReorderingStaysInsideTheDepthGroup) {
    enum Op { ToBack, ToFront, Behind, InFront };
    struct Case {
        const char* what;
        bool movedAddedFirst;  // m (depth 5) added before or after its depth-5 sibling
        Op op;
        const char* sibling;
        const char* order;
    };
    // Where the operation should move m, it starts on the wrong side of five. "put behind a higher
    // sibling" starts as "zero m five nine"; nine has depth 9, so m can only rise to the end of
    // the depth-5 group, giving "zero five m nine". The two "itself" cases must keep their
    // starting order.
    const Case cases[] = {
        {"send to back", false, ToBack, "", "zero m five nine"},
        {"bring to front", true, ToFront, "", "zero five m nine"},
        {"put behind an equal sibling", false, Behind, "five", "zero m five nine"},
        {"put in front of an equal sibling", true, InFront, "five", "zero five m nine"},
        {"put behind a higher sibling", true, Behind, "nine", "zero five m nine"},
        {"put in front of a lower sibling", false, InFront, "zero", "zero m five nine"},
        {"put behind a stranger", true, Behind, "stranger", "zero five m nine"},
        {"put behind itself", false, Behind, "m", "zero five m nine"},
        {"put in front of itself", true, InFront, "m", "zero m five nine"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        WidgetManager tree;
        RecordingWidget* zero = Add(&tree, "zero", 0);
        RecordingWidget* moved = nullptr;
        if (test.movedAddedFirst) moved = Add(&tree, "m", 5);
        RecordingWidget* five = Add(&tree, "five", 5);
        if (!test.movedAddedFirst) moved = Add(&tree, "m", 5);
        RecordingWidget* nine = Add(&tree, "nine", 9);
        // Never joins the tree. PutBehind with this reference still moves m, to the top of its
        // depth group.
        RecordingWidget stranger("stranger", &log);
        const std::string name = test.sibling;
        // ToBack and ToFront ignore this pointer, but the log check below still compares it with
        // moved, so for them it must be some other widget.
        Widget* sibling = name == "zero"   ? zero
                          : name == "five" ? five
                          : name == "nine" ? nine
                          : name == "m"    ? moved
                                           : &stranger;
        log.clear();
        switch (test.op) {
            case ToBack: tree.SendToBack(moved); break;
            case ToFront: tree.BringToFront(moved); break;
            case Behind: tree.PutBehind(moved, sibling); break;
            case InFront: tree.PutInFront(moved, sibling); break;
        }
        EXPECT_EQ(Order(&tree), test.order);
        // A move reports one order event, for the moved widget only; a widget placed relative to
        // itself reports none.
        EXPECT_EQ(log, sibling == moved ? EventLog{} : EventLog{"m order"});
    }
}

TEST_F(WidgetTreeTest, PutInFrontOfAHigherSiblingLeavesTheChildBelowIt) {
    RecordingWidget* a = Add(&manager, "a", 0);
    Add(&manager, "a2", 0);
    RecordingWidget* b = Add(&manager, "b", 3);
    manager.SendToBack(a);
    // The list is "a a2 b" here. Depth 3 outranks depth 0, so a stops at the top of its own group,
    // past a2 but under b.
    manager.PutInFront(a, b);
    EXPECT_EQ(Order(&manager), "a2 a b");
}

TEST_F(WidgetTreeTest, SortByDepthIsStable) {
    RecordingWidget* a = Add(&manager, "a", 0);
    Add(&manager, "b", 1);
    RecordingWidget* c = Add(&manager, "c", 1);
    // Written straight to the field, so the list stays "a b c" with depths 1, 1, 0 until
    // SortByDepth runs. Then c comes first, and a and b keep their relative order.
    a->mDepth = 1;
    c->mDepth = 0;
    log.clear();
    manager.SortByDepth();
    EXPECT_EQ(Order(&manager), "c a b");
    EXPECT_TRUE(log.empty());
}

TEST_F(WidgetTreeTest, NonChildrenAndRepeatedAddsChangeNothing) {
    RecordingWidget* a = Add(&manager, "a");
    auto* stranger = new RecordingWidget("stranger", &log);
    // Already a child of the manager, so a second add must not list it twice.
    manager.AddWidget(a);
    manager.RemoveWidget(stranger);
    manager.BringToFront(stranger);
    // Here the widget to be moved is the non-child, unlike in the reordering table, where the
    // reference was.
    manager.PutBehind(stranger, a);
    EXPECT_EQ(Order(&manager), "a");
    EXPECT_EQ(stranger->mParent, nullptr);
    EXPECT_FALSE(app.IsPending(stranger));
    delete stranger;
}

TEST_F(WidgetTreeTest, AddingAWidgetOfAnotherParentMovesItWithoutQueueingIt) {
    RecordingWidget* first = Add(&manager, "first");
    RecordingWidget* second = Add(&manager, "second");
    RecordingWidget* child = Add(first, "child");
    // No RemoveWidget call comes first: AddWidget itself has to take the child out of its old
    // parent.
    second->AddWidget(child);
    EXPECT_TRUE(first->mWidgets.empty());
    EXPECT_EQ(Order(second), "child");
    EXPECT_EQ(child->mParent, second);
    EXPECT_EQ(child->mWidgetManager, &manager);
    EXPECT_FALSE(app.IsPending(child));
}

TEST_F(WidgetTreeTest, AContainerCannotHoldItsOwnAncestor) {
    RecordingWidget* outer = Add(&manager, "outer");
    RecordingWidget* inner = Add(outer, "inner");
    // Accepting this would close a loop, since outer already holds inner, and a walk along the
    // parents would never end. The next call is the shortest such loop, a widget inside itself.
    inner->AddWidget(outer);
    inner->AddWidget(inner);
    EXPECT_EQ(outer->mParent, &manager);
    EXPECT_TRUE(inner->mWidgets.empty());
}

// A pause owner with a switch of its own; its answer does not depend on the application's pause
// count.
class PausableMenu : public RecordingWidget {
public:
    using RecordingWidget::RecordingWidget;
    bool IsPaused() override { return mPaused; }
    bool mPaused = false;
};

TEST_F(WidgetTreeTest, PauseOwnerDecidesForTheWholeSubtreeUntilRemoved) {
    auto* menu = new PausableMenu("menu", &log);
    manager.AddWidget(menu);
    // Set before panel and item exist, so both must pick up the owner as they are attached, item
    // through panel.
    menu->SetPauseOwner(menu, false);
    RecordingWidget* panel = Add(menu, "panel");
    RecordingWidget* item = Add(panel, "item");
    EXPECT_EQ(item->mPauseOwner, menu);

    menu->mPaused = true;
    EXPECT_TRUE(item->IsPaused());
    log.clear();
    manager.UpdateWidgets();
    EXPECT_TRUE(log.empty()) << log.front();
    EXPECT_EQ(item->mUpdateCount, 1);  // counted, but OnUpdate skipped

    // Leaving the tree must clear the owner in the whole detached branch, so the check is made on
    // item, one level further down. After that the application's pause count decides.
    panel->RemoveSelfNoDelete();
    EXPECT_EQ(item->mPauseOwner, nullptr);
    EXPECT_FALSE(item->IsPaused());
    app.mPauseCount = 1;
    EXPECT_TRUE(item->IsPaused());
    delete panel;
}

TEST_F(WidgetTreeTest, ApplicationPauseCountPausesWidgetsWithoutOwner) {
    RecordingWidget* a = Add(&manager, "a");
    app.mPauseCount = 1;
    manager.UpdateWidgets();
    manager.UpdateWidgetsFrame(1.5f);
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(a->mUpdateCount, 1);
    app.mPauseCount = 0;
    manager.UpdateWidgets();
    manager.UpdateWidgetsFrame(1.5f);
    // Only the second round shows up, so updates skipped during the pause are not made up for
    // later. The frame event prints 1.5 as 150.
    EXPECT_EQ(log, (EventLog{"a update", "a frame 150"}));
}

TEST_F(WidgetTreeTest, MappingGoesThroughEveryAncestor) {
    RecordingWidget* outer = Add(&manager, "outer", 0, 100, 50);
    RecordingWidget* inner = Add(outer, "inner", 0, 10.5f, 20);
    // Positions are relative to the parent: x is 100 + 10.5 + 1 = 111.5 and y is 50 + 20 + 2 = 72.
    FPoint absolute = inner->MapToAbsolute(1, 2);
    EXPECT_FLOAT_EQ(absolute.mX, 111.5f);
    EXPECT_FLOAT_EQ(absolute.mY, 72);
    FPoint local = inner->MapFromAbsolute(111.5f, 72);
    EXPECT_FLOAT_EQ(local.mX, 1);
    EXPECT_FLOAT_EQ(local.mY, 2);
    EXPECT_FLOAT_EQ(inner->GetAbsolutePosition().mX, 110.5f);
}

TEST_F(WidgetTreeTest, IsBelowFollowsDrawOrder) {
    RecordingWidget* a = Add(&manager, "a");
    RecordingWidget* a1 = Add(a, "a1");
    RecordingWidget* b = Add(&manager, "b");
    auto* loose = new RecordingWidget("loose", &log);
    // The draw order is a, a1, b: a parent comes before its children, and its whole branch before
    // the next sibling. A widget outside the tree is below nothing.
    EXPECT_TRUE(manager.IsBelow(a, a1));
    EXPECT_TRUE(manager.IsBelow(a1, b));
    EXPECT_FALSE(manager.IsBelow(b, a1));
    EXPECT_FALSE(manager.IsBelow(loose, loose));
    EXPECT_FALSE(manager.IsBelow(a, a)) << "a modal widget is not below itself and keeps its focus";
    delete loose;
}

TEST_F(WidgetTreeTest, HitTestHonoursClipVisibilityAndFlags) {
    RecordingWidget* back = Add(&manager, "back", 0, 0, 0, 100, 100);
    RecordingWidget* box = Add(&manager, "box", 0, 10, 10, 20, 20);
    // Relative to box, so it covers 25 to 55 on both axes while box covers 10 to 30. Hence (27,28)
    // lies in both, (40,40) only in child, and (12,12) only in box, with back under all three.
    RecordingWidget* child = Add(box, "child", 0, 15, 15, 30, 30);
    auto name = [&](float x, float y) {
        float lx = -1, ly = -1;
        Widget* w = manager.GetWidgetAt(x, y, &lx, &ly);
        return w == nullptr ? std::string("none")
                            : static_cast<RecordingWidget*>(w)->mName + " " + std::to_string(int(lx)) + "," +
                                  std::to_string(int(ly));
    };
    EXPECT_EQ(name(27, 28), "child 2,3");  // children lie above their parent
    EXPECT_EQ(name(40, 40), "child 15,15");
    box->mClip = true;
    EXPECT_EQ(name(40, 40), "back 40,40");  // outside the clip, even where the child would answer
    EXPECT_EQ(name(12, 12), "box 2,2");
    child->mMouseVisible = false;
    // The child no longer answers, so box does, with its own coordinates: 27 - 10 = 17 and 28 - 10
    // = 18.
    EXPECT_EQ(name(27, 28), "box 17,18");
    box->mFlagsMod.mRemoveFlags = WidgetFlags::AllowMouse;
    EXPECT_EQ(name(27, 28), "back 27,28");
    // Restored so that the next check depends on visibility alone.
    box->mFlagsMod.mRemoveFlags = 0;
    box->SetVisible(false);
    EXPECT_EQ(name(12, 12), "back 12,12");
    back->SetDisabled(true);
    EXPECT_EQ(name(50, 50), "none");
    // Unlike GetWidgetAt, this call also reports a disabled widget.
    EXPECT_EQ(manager.GetAnyWidgetAt(50, 50, nullptr, nullptr), back);
}

TEST_F(WidgetTreeTest, ADisabledWidgetOnTopHidesTheOneBelow) {
    RecordingWidget* below = Add(&manager, "below", 0, 0, 0, 50, 50);
    RecordingWidget* top = Add(&manager, "top", 0, 0, 0, 50, 50);
    top->SetDisabled(true);
    log.clear();
    // Both widgets cover the point. The disabled one on top takes the hit without getting an
    // event, and the move must not fall through to the one below.
    manager.MouseMove(10, 10);
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(manager.mOverWidget, nullptr);
    EXPECT_FALSE(below->mIsOver);
}

}  // namespace
