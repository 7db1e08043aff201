// Pointer tracking, capture, clicks, wheel, keys and focus through the manager's entry points.
#include <gtest/gtest.h>

#include "WidgetTestSupport.h"
#include "widgets/ClickListener.h"
#include "platform/window/VirtualKeys.h"

namespace {

// Reports a click like a push button: a left release while the pointer is still over it.
class ClickableWidget : public RecordingWidget {
public:
    using RecordingWidget::RecordingWidget;
    // Records the release first, so a click follows its "up" entry in the log. Only mIsOver and
    // the button decide: a release after the pointer was dragged off logs "off" and no click, and
    // buttons 1 and 2 never click. mLog must not be null here, although the base class accepts
    // null.
    void MouseUpButton(int x, int y, int button, int count) override {
        RecordingWidget::MouseUpButton(x, y, button, count);
        if (button == 0 && mIsOver) mLog->push_back(mName + " click");
    }
};

// Members are destroyed in reverse order: the manager goes first, while app is still installed to
// take widgets queued for deletion, then app deletes its queue, and log goes last. Keep the
// declarations in this order.
class WidgetManagerInputTest : public testing::Test {
protected:
    // T needs a constructor taking name, log, position and size, which ClickableWidget inherits.
    // It defaults to RecordingWidget, so that plain calls need no template argument. The position
    // is relative to the parent, and tests don't delete the returned widget themselves.
    template <class T = RecordingWidget>
    T* Add(WidgetContainer* parent, const std::string& name, float x, float y, int width, int height) {
        auto* widget = new T(name, &log, x, y, width, height);
        parent->AddWidget(widget);
        return widget;
    }

    EventLog log;  // outlives the widgets, which log until they are deleted
    FakeWidgetApp app;
    WidgetManager manager;
};

TEST_F(WidgetManagerInputTest, PressDragOffAndReleaseOverAnotherWidget) {
    // The button covers x 10 to 59 and y 10 to 29, so the press at 20,15 reaches it as 10,5. The
    // other widget starts at x 100 and sees the release point 120,15 as 20,5.
    auto* button = Add<ClickableWidget>(&manager, "button", 10, 10, 50, 20);
    Add(&manager, "other", 100, 10, 50, 20);
    manager.MouseMove(20, 15);
    manager.MouseDown(20, 15, 1);
    manager.MouseMove(40, 15);
    // The pressed button holds the capture, so this move goes to it and not to the widget under
    // the pointer. Coordinates stay relative to the button even outside it, 120 - 10 = 110, and
    // the drag is delivered before the leave.
    manager.MouseMove(120, 15);
    manager.MouseUp(120, 15, 1);
    EXPECT_EQ(log, (EventLog{
                       "button enter", "button move 10,5",  // pointer arrives
                       "button down 10,5 b0 c1",            //
                       "button drag 30,5",                  // still over: no enter again, no move
                       "button drag 110,5", "button leave",  // dragged off
                       "button up 110,5 b0 c1 off",          // released off it: no click
                       "other enter", "other move 20,5",     // the widget under the release point
                   }));
    EXPECT_EQ(manager.mCaptureWidget, nullptr);
    EXPECT_EQ(manager.mDownButtons, 0);
    EXPECT_FALSE(button->mIsDown);
}

// While a button is held, crossing the edge of the capture widget adds enter and leave to the
// drags, but no "move". The pointer is back inside at 30,15 when the button is released, so
// mIsOver is true again and the click counts.
TEST_F(WidgetManagerInputTest, DraggingBackOverTheCaptureWidgetEntersItAgain) {
    Add<ClickableWidget>(&manager, "button", 10, 10, 50, 20);
    manager.MouseMove(20, 15);
    manager.MouseDown(20, 15, 1);
    manager.MouseMove(100, 15);
    manager.MouseMove(30, 15);
    manager.MouseUp(30, 15, 1);
    EXPECT_EQ(log, (EventLog{"button enter", "button move 10,5", "button down 10,5 b0 c1", "button drag 90,5",
                             "button leave", "button drag 20,5", "button enter", "button up 20,5 b0 c1 over",
                             "button click"}));
}

// The last argument packs button and click count into one number: a positive value is the left
// button, a negative one the right, and zero the middle. The magnitude is the count, so -2 arrives
// as b1 c2, while 0 arrives as b2 c1.
TEST_F(WidgetManagerInputTest, ClickCountsBecomeButtons) {
    struct Case {
        int down;
        int up;
        const char* expected[2];
    };
    // Releases are passed as 1, -1 or 0 even after a double click, so the "up" entry says c1 where
    // the "down" entry before it said c2.
    const Case cases[] = {
        {1, 1, {"w down 5,5 b0 c1", "w up 5,5 b0 c1 over"}},
        {2, 1, {"w down 5,5 b0 c2", "w up 5,5 b0 c1 over"}},
        {-1, -1, {"w down 5,5 b1 c1", "w up 5,5 b1 c1 over"}},
        {-2, -1, {"w down 5,5 b1 c2", "w up 5,5 b1 c1 over"}},
        {0, 0, {"w down 5,5 b2 c1", "w up 5,5 b2 c1 over"}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.down);
        // A new manager for each case keeps capture and button state from leaking into the next
        // one. The log is shared, so it is cleared once the enter and move have been recorded.
        WidgetManager tree;
        tree.AddWidget(new RecordingWidget("w", &log, 0, 0, 20, 20));
        tree.MouseMove(5, 5);
        log.clear();
        tree.MouseDown(5, 5, test.down);
        tree.MouseUp(5, 5, test.up);
        EXPECT_EQ(log, (EventLog{test.expected[0], test.expected[1]}));
    }
}

// A double click adds a second press with count 2 instead of replacing the first press. A widget
// that reacts to c1 has therefore already reacted once by the time c2 arrives.
TEST_F(WidgetManagerInputTest, DoubleClickArrivesAfterTheFirstPressAndRelease) {
    Add(&manager, "w", 0, 0, 20, 20);
    manager.MouseMove(5, 5);
    log.clear();
    manager.MouseDown(5, 5, 1);
    manager.MouseUp(5, 5, 1);
    manager.MouseDown(5, 5, 2);
    manager.MouseUp(5, 5, 1);
    EXPECT_EQ(log, (EventLog{"w down 5,5 b0 c1", "w up 5,5 b0 c1 over", "w down 5,5 b0 c2", "w up 5,5 b0 c1 over"}));
    // The last press was passed as 2, yet the stored id is 1: it doesn't carry the click count.
    EXPECT_EQ(manager.mLastDownButtonId, 1);
}

// Keeps both callbacks in one list, so that their order can be checked. The count is stored with
// its sign, which is how a right press shows up as "pre -1".
class CountingClickListener : public ClickListener {
public:
    void PreMouseDown(int count) override { mCalls.push_back("pre " + std::to_string(count)); }
    void PostMouseDown(int count) override { mCalls.push_back("post " + std::to_string(count)); }
    std::vector<std::string> mCalls;
};

// A dropped event must leave no trace: no listener call, no capture, no held button. The left
// press at the end shows that the same listener is still served while the flag is set.
TEST_F(WidgetManagerInputTest, LeftButtonOnlyDropsRightAndMiddleEventsWhole) {
    Add(&manager, "w", 0, 0, 20, 20);
    CountingClickListener listener;
    manager.AddClickListener(&listener);
    manager.mLeftButtonOnly = true;
    manager.MouseDown(5, 5, -1);
    manager.MouseDown(5, 5, 0);
    manager.MouseUp(5, 5, -1);
    EXPECT_TRUE(log.empty());
    EXPECT_TRUE(listener.mCalls.empty());
    EXPECT_EQ(manager.mCaptureWidget, nullptr);
    EXPECT_EQ(manager.mActualDownButtons, 0);
    // The presses at 5,5 lie inside the widget, so a null over widget proves that not even the
    // pointer position of a dropped event was processed.
    EXPECT_EQ(manager.mOverWidget, nullptr);
    manager.MouseDown(5, 5, 1);
    EXPECT_EQ(listener.mCalls, (std::vector<std::string>{"pre 1", "post 1"}));
}

TEST_F(WidgetManagerInputTest, ClickListenersHearEveryPressAlsoOverNothing) {
    Add(&manager, "w", 0, 0, 20, 20);
    CountingClickListener first, second;
    manager.AddClickListener(&first);
    // Adding the same listener twice must not double its calls: the first press gives one "pre 1"
    // and one "post 1". The releases add nothing to either list.
    manager.AddClickListener(&first);
    manager.AddClickListener(&second);
    manager.MouseDown(500, 500, 1);
    manager.MouseUp(500, 500, 1);
    manager.RemoveClickListener(&second);
    manager.MouseDown(5, 5, -1);
    EXPECT_EQ(first.mCalls, (std::vector<std::string>{"pre 1", "post 1", "pre -1", "post -1"}));
    EXPECT_EQ(second.mCalls, (std::vector<std::string>{"pre 1", "post 1"}));
}

// The listener list changes while the manager is walking it. The victim must hear neither the pre
// call still to come nor the post call, since a listener may be destroyed as soon as it has been
// removed.
TEST_F(WidgetManagerInputTest, AListenerRemovedByAnotherIsNotCalled) {
    class Remover : public ClickListener {
    public:
        void PreMouseDown(int) override { mManager->RemoveClickListener(mVictim); }
        WidgetManager* mManager = nullptr;
        ClickListener* mVictim = nullptr;
    };
    CountingClickListener victim;
    Remover remover;
    remover.mManager = &manager;
    remover.mVictim = &victim;
    // The remover has to be registered first. A victim called before it would already have
    // recorded "pre 1" by the time it was removed.
    manager.AddClickListener(&remover);
    manager.AddClickListener(&victim);
    manager.MouseDown(5, 5, 1);
    EXPECT_TRUE(victim.mCalls.empty());
}

// Pressing the image, which doesn't want the focus, must not clear the focus of the edit widget
// either. The character typed afterwards still reaches edit and is logged by its code, 120 for
// 'x'.
TEST_F(WidgetManagerInputTest, PressingGivesFocusOnlyToWidgetsThatWantIt) {
    RecordingWidget* edit = Add(&manager, "edit", 0, 0, 20, 20);
    Add(&manager, "image", 50, 0, 20, 20);
    edit->mWantsFocus = true;
    manager.MouseDown(5, 5, 1);
    manager.MouseUp(5, 5, 1);
    manager.MouseDown(55, 5, 1);
    manager.MouseUp(55, 5, 1);
    EXPECT_EQ(manager.mFocusWidget, edit);
    EXPECT_TRUE(edit->mHasFocus);
    manager.KeyChar(L'x');
    EXPECT_EQ(log.back(), "edit char 120");
}

TEST_F(WidgetManagerInputTest, KeysGoToTheFocusWidgetAndAreRecordedByCode) {
    RecordingWidget* w = Add(&manager, "w", 0, 0, 20, 20);
    manager.KeyDown(0x41);  // dropped without a focus widget, but recorded
    EXPECT_TRUE(manager.mKeyDown[0x41]);
    EXPECT_TRUE(log.empty());
    manager.SetFocus(w);
    // The release clears what the press before SetFocus had recorded. The widget therefore hears a
    // key-up for 0x41, which is 65, without having heard the key-down.
    manager.KeyUp(0x41);
    // 300 and -5 stand for codes that have no entry in mKeyDown. They must still reach the focus
    // widget, but must not be used as an index.
    manager.KeyDown(300);  // passed on, not recorded
    manager.KeyDown(-5);
    EXPECT_FALSE(manager.mKeyDown[0x41]);
    EXPECT_EQ(log, (EventLog{"w got-focus", "w key-up 65", "w key-down 300", "w key-down -5"}));
}

// The order comes from the explicit mTabNext and mTabPrev links, not from the positions. Shift
// gets no key-up in this test, so the manager goes on treating it as held for both later Tab
// presses.
TEST_F(WidgetManagerInputTest, TabMovesTheFocusAndShiftTabGoesBack) {
    RecordingWidget* first = Add(&manager, "first", 0, 0, 20, 20);
    RecordingWidget* second = Add(&manager, "second", 30, 0, 20, 20);
    first->mTabNext = second;
    second->mTabPrev = first;
    manager.SetFocus(first);
    manager.KeyDown(VirtualKey::Tab);
    EXPECT_EQ(manager.mFocusWidget, second);
    manager.KeyDown(VirtualKey::Shift);
    manager.KeyDown(VirtualKey::Tab);
    EXPECT_EQ(manager.mFocusWidget, first);
    manager.KeyDown(VirtualKey::Tab);  // Shift still held, no mTabPrev: the focus stays
    EXPECT_EQ(manager.mFocusWidget, first);
}

TEST_F(WidgetManagerInputTest, LosingTheWindowFocusReleasesHeldKeys) {
    RecordingWidget* w = Add(&manager, "w", 0, 0, 20, 20);
    manager.SetFocus(w);
    manager.KeyDown(VirtualKey::Shift);
    manager.MouseDown(5, 5, 1);
    log.clear();
    manager.LostAppFocus();
    // The key-up is sent while the widget still counts as focused, and the lost-focus follows. The
    // held mouse button is forgotten without an "up" entry here.
    EXPECT_EQ(log, (EventLog{"w key-up 16", "w lost-focus"}));
    EXPECT_FALSE(manager.mKeyDown[VirtualKey::Shift]);
    EXPECT_EQ(manager.mActualDownButtons, 0);
    EXPECT_EQ(manager.mFocusWidget, w);  // kept for the return
    manager.LostAppFocus();
    log.clear();
    RecordingWidget* other = Add(&manager, "other", 50, 0, 20, 20);
    manager.SetFocus(other);  // told nobody while the window has no focus
    // The old focus widget hears LostFocus once more, while the new one gets no GotFocus until the
    // window has the focus again.
    EXPECT_EQ(log, EventLog{"w lost-focus"});
    log.clear();
    manager.GotAppFocus();
    // A repeated notification changes nothing: the widget hears one got-focus for both calls.
    manager.GotAppFocus();
    EXPECT_EQ(log, EventLog{"other got-focus"});
}

// Ending the capture makes up the missing releases, left before right, each with count 1. The
// widget thus sees an "up" for both presses and doesn't stay down.
TEST_F(WidgetManagerInputTest, ReleaseMouseCaptureSendsTheHeldReleases) {
    RecordingWidget* w = Add(&manager, "w", 10, 10, 20, 20);
    manager.MouseDown(15, 15, 1);
    manager.MouseDown(15, 15, -1);
    log.clear();
    manager.ReleaseMouseCapture();
    EXPECT_EQ(log, (EventLog{"w up 5,5 b0 c1 over", "w up 5,5 b1 c1 over"}));
    EXPECT_EQ(manager.mCaptureWidget, nullptr);
    EXPECT_FALSE(w->mIsDown);
    log.clear();
    manager.MouseUp(15, 15, 1);  // the window's late release reaches nobody
    EXPECT_EQ(log, EventLog{});
}

// A press over nothing captures no widget but still counts as a held button. If it survived the
// focus loss, the later move would be taken for a drag, and the widget would get no plain enter
// and move.
TEST_F(WidgetManagerInputTest, APressOverNothingLostWithTheWindowFocusLeavesNoDrag) {
    Add(&manager, "w", 0, 0, 20, 20);
    manager.MouseMove(50, 50);
    manager.MouseDown(50, 50, 1);
    // The window loses the focus before the release arrives, and the release never does.
    manager.LostAppFocus();
    manager.ReleaseMouseCapture();
    manager.GotAppFocus();
    manager.MouseMove(5, 5);
    EXPECT_EQ(manager.mDownButtons, 0);
    EXPECT_EQ(log, (EventLog{"w enter", "w move 5,5"}));
}

// The leave comes before the generated release, which is therefore logged as "off" and can't count
// as a click. The real MouseUp that follows adds no second "up".
TEST_F(WidgetManagerInputTest, DisablingTheCaptureWidgetReleasesItsButtons) {
    RecordingWidget* w = Add(&manager, "w", 0, 0, 20, 20);
    manager.MouseMove(5, 5);
    manager.MouseDown(5, 5, 1);
    log.clear();
    w->SetDisabled(true);
    manager.MouseUp(5, 5, 1);
    EXPECT_EQ(log, (EventLog{"w leave", "w up 5,5 b0 c1 off"}));
}

// The manager keeps the last pointer position, 5,6 here, and checks it again when the widget is
// enabled, so no further mouse event is needed.
TEST_F(WidgetManagerInputTest, EnablingUnderAStillPointerEntersAtOnce) {
    RecordingWidget* w = Add(&manager, "w", 0, 0, 20, 20);
    w->SetDisabled(true);
    manager.MouseMove(5, 6);
    EXPECT_TRUE(log.empty());
    w->SetDisabled(false);
    EXPECT_EQ(log, (EventLog{"w enter", "w move 5,6"}));
}

// The wheel carries no position, so it goes to the widget last entered. Delta 1 arrives before the
// first move and 3 after the exit, and both are dropped.
TEST_F(WidgetManagerInputTest, WheelGoesToTheWidgetUnderThePointer) {
    Add(&manager, "w", 0, 0, 20, 20);
    manager.MouseWheel(1);
    manager.MouseMove(5, 5);
    manager.MouseWheel(-2);
    manager.MouseExit();
    manager.MouseWheel(3);
    EXPECT_EQ(log, (EventLog{"w enter", "w move 5,5", "w wheel -2", "w leave"}));
    EXPECT_FALSE(manager.mMouseIn);
}

TEST_F(WidgetManagerInputTest, HandCursorFollowsTheOverWidget) {
    RecordingWidget* w = Add(&manager, "w", 0, 0, 20, 20);
    w->mHasHandCursor = true;
    manager.MouseMove(5, 5);
    manager.MouseMove(50, 5);
    EXPECT_EQ(app.mCursorCalls, (std::vector<int>{1, 0}));
    manager.MouseMove(5, 5);
    app.mCursor = 11;  // hidden by someone while over the widget
    app.mCursorCalls.clear();
    // Leaving normally sets cursor 0, as the first half shows. With cursor 11 in place the manager
    // makes no call at all, so a cursor chosen by other code survives the leave.
    manager.MouseMove(50, 5);
    EXPECT_TRUE(app.mCursorCalls.empty());
    EXPECT_EQ(log.back(), "w leave");
}

// Resizing to the same rectangle must neither mark the tree dirty nor send events. Widening from
// 20 to 40 brings the resting pointer at x 30 inside, and the widget is entered during the Resize
// call.
TEST_F(WidgetManagerInputTest, ResizeRechecksThePointerOnlyOnChange) {
    RecordingWidget* w = Add(&manager, "w", 0, 0, 20, 20);
    manager.MouseMove(30, 5);
    manager.mDirty = false;
    w->Resize(0, 0, 20, 20);
    EXPECT_FALSE(manager.mDirty);
    EXPECT_TRUE(log.empty());
    w->Resize(0, 0, 40, 20);
    EXPECT_TRUE(manager.mDirty);
    EXPECT_EQ(log, (EventLog{"w enter", "w move 30,5"}));
}

// RemapMouse changes its arguments in place: it subtracts the source origin, scales by destination
// size over source size, and adds the destination origin. In the second case 201 becomes 201 x 720
// / 360 = 402. If a rectangle has a zero width or height the point stays as it is, which also
// avoids a division by zero.
TEST_F(WidgetManagerInputTest, RemapMouseScalesWindowToApplicationCoordinates) {
    struct Case {
        Rect dest, source;
        int x, y;
        int mappedX, mappedY;
    };
    const Case cases[] = {
        {Rect(0, 0, 1280, 720), Rect(0, 0, 1280, 720), 100, 200, 100, 200},
        {Rect(0, 0, 1280, 720), Rect(0, 0, 640, 360), 100, 201, 200, 402},
        {Rect(0, 0, 1280, 720), Rect(160, 0, 960, 540), 161, 1, 1, 1},  // 1 x 1280 / 960 truncates
        {Rect(10, 20, 1280, 720), Rect(0, 0, 1280, 720), 0, 0, 10, 20},
        {Rect(0, 0, 1280, 720), Rect(0, 0, 0, 0), 33, 44, 33, 44},      // minimised window
        {Rect(0, 0, 0, 720), Rect(0, 0, 1280, 720), 33, 44, 33, 44},
        {Rect(0, 0, 1280, 720), Rect(0, 0, 1280, 0), 33, 44, 33, 44},
    };
    for (const Case& test : cases) {
        manager.SetMouseRects(test.dest, test.source);
        int x = test.x, y = test.y;
        manager.RemapMouse(x, y);
        EXPECT_EQ(x, test.mappedX);
        EXPECT_EQ(y, test.mappedY);
    }
    // SetMouseRects sets the manager's own size as well. The expected 1480 by 780 is the source
    // size, and also the destination with its offset on both sides: 1280 + 2 x 100 and 720 + 2 x
    // 30.
    manager.SetMouseRects(Rect(100, 30, 1280, 720), Rect(0, 0, 1480, 780));
    EXPECT_EQ(manager.mWidth, 1480);
    EXPECT_EQ(manager.mHeight, 780);
}

}  // namespace
