// Modal layers: what the widgets below a modal widget lose, and what comes back when it goes.
#include <gtest/gtest.h>

#include "WidgetTestSupport.h"

namespace {

// As in the input tests, the order of the members matters: the manager is destroyed before app,
// and both before log.
class WidgetModalTest : public testing::Test {
protected:
    // Later siblings lie above earlier ones, so the order of the Add calls decides which widgets
    // end up below a modal layer. Positions are relative to the parent.
    RecordingWidget* Add(WidgetContainer* parent, const std::string& name, float x, float y, int width,
                         int height) {
        auto* widget = new RecordingWidget(name, &log, x, y, width, height);
        parent->AddWidget(widget);
        return widget;
    }

    EventLog log;
    FakeWidgetApp app;
    WidgetManager manager;
};

// Each layer remembers its own focus widget while another layer covers it. The first layer gets
// the button in mSavedFocus when the second dialog is pushed, and removing the second dialog gives
// the focus back with a got-focus.
TEST_F(WidgetModalTest, AModalDialogTakesTheFocusFromTheFieldBelowAndTheSecondSavesIt) {
    RecordingWidget* field = Add(&manager, "field", 0, 0, 100, 20);
    manager.SetFocus(field);
    RecordingWidget* dialog = Add(&manager, "dialog", 200, 200, 100, 100);
    RecordingWidget* button = Add(dialog, "button", 10, 10, 20, 20);
    log.clear();
    manager.AddBaseModal(dialog);
    EXPECT_EQ(log, EventLog{"field lost-focus"});
    EXPECT_EQ(manager.mFocusWidget, nullptr);

    manager.SetFocus(button);
    RecordingWidget* second = Add(&manager, "second", 400, 400, 50, 50);
    manager.AddBaseModal(second);
    // Fatal on failure, because front() on an empty stack would be undefined behaviour.
    ASSERT_EQ(manager.mModalStack.size(), 2u);
    EXPECT_EQ(manager.mModalStack.front().mSavedFocus, button);
    EXPECT_EQ(manager.mFocusWidget, nullptr);  // the button lies below the second dialog

    log.clear();
    manager.RemoveBaseModal(second);
    EXPECT_EQ(manager.mBaseModalWidget, dialog);
    EXPECT_EQ(manager.mFocusWidget, button);
    EXPECT_EQ(log, EventLog{"button got-focus"});
}

// The dialog starts at 80,80, so the pointer at 50,50 is not over it. The widget below is left all
// the same, since it now lies under the layer, and further moves across it stay silent. At 90,90
// the dialog sees 10,10.
TEST_F(WidgetModalTest, ShowingAModalDialogUnderThePointerLeavesTheWidgetBelow) {
    Add(&manager, "below", 0, 0, 100, 100);
    manager.MouseMove(50, 50);
    RecordingWidget* dialog = Add(&manager, "dialog", 80, 80, 100, 100);
    log.clear();
    manager.AddBaseModal(dialog);
    manager.MouseMove(51, 50);
    manager.MouseMove(52, 50);
    EXPECT_EQ(log, EventLog{"below leave"});
    manager.MouseMove(90, 90);
    EXPECT_EQ(log.back(), "dialog move 10,10");
}

TEST_F(WidgetModalTest, WidgetsBelowStillUpdateAndOnlyLoseMouseAndFocusFlags) {
    RecordingWidget* below = Add(&manager, "below", 0, 0, 100, 100);
    RecordingWidget* dialog = Add(&manager, "dialog", 200, 0, 100, 100);
    RecordingWidget* above = Add(&manager, "above", 0, 0, 100, 100);
    above->mMouseVisible = false;
    manager.AddBaseModal(dialog);
    // The widget named "above" lets the mouse through for now, so the search goes on to "below",
    // which the modal layer shuts out. The result is null and not the dialog, because 10,10 is
    // outside the dialog.
    EXPECT_EQ(manager.GetWidgetAt(10, 10, nullptr, nullptr), nullptr);
    EXPECT_EQ(manager.GetWidgetAt(210, 10, nullptr, nullptr), dialog);
    above->mMouseVisible = true;
    EXPECT_EQ(manager.GetWidgetAt(10, 10, nullptr, nullptr), above);  // above the layer

    ModalFlags flags;
    // The walk starts at the bottom of the tree, so mAboveModal is false at first. The flags for
    // widgets under the layer keep Update and Draw, which is why all three widgets update below.
    manager.InitModalFlags(flags);
    EXPECT_FALSE(flags.mAboveModal);
    EXPECT_EQ(flags.mUnderFlags, WidgetFlags::Update | WidgetFlags::Draw);
    log.clear();
    manager.UpdateWidgets();
    EXPECT_EQ(log, (EventLog{"below update", "dialog update", "above update"}));
    (void)below;
}

// Without the layer this press would give the focus to a widget with mWantsFocus set. Here it must
// neither be logged nor move the focus.
TEST_F(WidgetModalTest, APressBelowTheModalLayerReachesNobody) {
    RecordingWidget* below = Add(&manager, "below", 0, 0, 100, 100);
    below->mWantsFocus = true;
    RecordingWidget* dialog = Add(&manager, "dialog", 200, 0, 100, 100);
    manager.AddBaseModal(dialog);
    log.clear();
    manager.MouseDown(10, 10, 1);
    manager.MouseUp(10, 10, 1);
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(manager.mFocusWidget, nullptr);
}

// The widget below holds the capture when the layer arrives. It gets its leave and then a release
// marked "off", so it isn't left waiting for a release that can no longer reach it.
TEST_F(WidgetModalTest, PushingAModalLayerDropsACaptureBelowIt) {
    Add(&manager, "below", 0, 0, 100, 100);
    RecordingWidget* dialog = Add(&manager, "dialog", 200, 0, 100, 100);
    manager.MouseDown(10, 10, 1);
    log.clear();
    manager.AddBaseModal(dialog);
    EXPECT_EQ(log, (EventLog{"below leave", "below up 10,10 b0 c1 off"}));
    EXPECT_EQ(manager.mCaptureWidget, nullptr);
    EXPECT_EQ(manager.mDownButtons, 0);
}

TEST_F(WidgetModalTest, RemovingTheModalWidgetEndsTheLayer) {
    RecordingWidget* below = Add(&manager, "below", 0, 0, 100, 100);
    RecordingWidget* dialog = Add(&manager, "dialog", 200, 0, 100, 100);
    manager.SetFocus(below);
    manager.AddBaseModal(dialog);
    manager.MouseMove(10, 10);
    // Taking the modal widget out of the tree also pops its layer, without a call to
    // RemoveBaseModal. The object itself stays valid until app deletes its queue, so the pointer
    // can still be passed on below.
    dialog->RemoveSelf();
    EXPECT_EQ(manager.mBaseModalWidget, nullptr);
    EXPECT_TRUE(manager.mModalStack.empty());
    EXPECT_EQ(manager.GetWidgetAt(10, 10, nullptr, nullptr), below);
    manager.RemoveBaseModal(dialog);  // as the dialog list does afterwards: nothing left to do
    EXPECT_EQ(manager.mBaseModalWidget, nullptr);
    manager.MouseMove(11, 10);
    EXPECT_EQ(manager.mOverWidget, below);
}

// Only the top layer ends. The lower dialog becomes modal again and its field gets the focus back,
// while 10,10 still finds nothing because "below" stays under the remaining layer.
TEST_F(WidgetModalTest, RemovingTheUpperOfTwoModalWidgetsHandsTheLayerBack) {
    RecordingWidget* below = Add(&manager, "below", 0, 0, 100, 100);
    RecordingWidget* lower = Add(&manager, "lower", 200, 0, 100, 100);
    RecordingWidget* field = Add(lower, "field", 0, 0, 50, 20);
    manager.AddBaseModal(lower);
    manager.SetFocus(field);
    RecordingWidget* upper = Add(&manager, "upper", 400, 0, 100, 100);
    manager.AddBaseModal(upper);
    upper->RemoveSelf();
    EXPECT_EQ(manager.mBaseModalWidget, lower);
    EXPECT_EQ(manager.GetWidgetAt(10, 10, nullptr, nullptr), nullptr);
    EXPECT_EQ(manager.mFocusWidget, field);
    (void)below;
}

TEST_F(WidgetModalTest, RemovingAWidgetForgetsItAsSavedFocus) {
    RecordingWidget* lower = Add(&manager, "lower", 200, 0, 100, 100);
    RecordingWidget* field = Add(lower, "field", 0, 0, 50, 20);
    manager.AddBaseModal(lower);
    manager.SetFocus(field);
    RecordingWidget* upper = Add(&manager, "upper", 400, 0, 100, 100);
    manager.AddBaseModal(upper);
    // The field is only a saved focus at this point, not the current one. Its removal must clear
    // the saved pointer too, or removing the upper layer would give the focus to a widget that is
    // waiting for deletion.
    field->RemoveSelf();
    EXPECT_EQ(manager.mModalStack.front().mSavedFocus, nullptr);
    manager.RemoveBaseModal(upper);
    EXPECT_EQ(manager.mFocusWidget, nullptr);
}

// The modifier takes only AllowMouse away from the widgets below, so the field loses the mouse but
// keeps the focus. AddBaseModal, by contrast, leaves them nothing but Update and Draw.
TEST_F(WidgetModalTest, AFocusAllowedWidgetKeepsTheFocusUnderACustomModifier) {
    RecordingWidget* field = Add(&manager, "field", 0, 0, 100, 20);
    RecordingWidget* dialog = Add(&manager, "dialog", 200, 0, 100, 100);
    manager.SetFocus(field);
    manager.AddBaseModalMod(dialog, FlagsMod(0, WidgetFlags::AllowMouse));
    EXPECT_EQ(manager.mFocusWidget, field);
    EXPECT_EQ(manager.GetWidgetAt(10, 10, nullptr, nullptr), nullptr);
}

}  // namespace
