// Script buttons made by game code: hover and leave scripts, press and release waits,
// and presses of other buttons while a script waits.
#include "animation/ScriptTestSupport.h"

#include <utility>

#include "animation/NoticeHooks.h"
#include "resources/AssetIds.h"
#include "widgets/ButtonWidget.h"

namespace {

class ButtonsTest : public ScriptTest {
protected:
    // Files a button with the widget both as a script button and as a child. The meaning of target
    // depends on kind: for a kButtonNone button it is also the leave script, otherwise it names
    // the action or script that a press sets off. The fixed parameter p shows up in the trace, as
    // in do:fire:p.
    ButtonWidget* AddButton(TracingWidget* widget, const std::wstring& id, int kind, const std::wstring& target,
                            bool onRelease = false)
    {
        auto* button = new ButtonWidget(L"", 0, 0, nullptr, nullptr, nullptr, nullptr);
        button->Resize(0, 0, 20, 20);
        ScriptButton entry;
        entry.mButton = button;
        entry.mId = id;
        entry.mKind = kind;
        entry.mTarget = target;
        entry.mParameter = L"p";
        entry.mOnRelease = onRelease;
        if (kind == kButtonNone) {
            entry.mHoverScript = L"hover";
            entry.mLeaveScript = target;
        }
        widget->AddScriptButton(entry);
        WidgetPassScope pass;
        widget->AddWidget(button);
        return button;
    }
};

// The main script stops twice, first for a press of ok and then for a release of up, the latter
// for at most 50. The hover script traces the id of the button it plays for, not the literal text.
const char kButtonScripts[] = R"(<animations>
  <animation name="main"><press button="ok"/><trace text="ok"/><depress button="up" time="50"/><trace text="up"/></animation>
  <animation name="sub"><trace text="sub"/></animation>
  <animation name="other"><trace text="other"/></animation>
  <animation name="idle"><persist/></animation>
  <animation name="hover"><trace text="button-id"/></animation>
  <animation name="slow-leave"><trace text="leave"/><pause time="5"/></animation>
  <animation name="quick-leave"><trace text="leave"/></animation>
</animations>)";

// While main waits for ok, an action button and a call button do their work without ending the
// wait. The trace grows by one entry for each thing that really ran, so it also shows what did
// not.
TEST_F(ButtonsTest, OtherButtonsActWhileAPressIsAwaited)
{
    LoadScripts(kButtonScripts);
    auto* widget = new TracingWidget(L"main", &mTrace);
    ButtonWidget* ok = AddButton(widget, L"ok", kButtonNone, L"");
    ButtonWidget* action = AddButton(widget, L"fire", kButtonAction, L"fire");
    ButtonWidget* call = AddButton(widget, L"call", kButtonCall, L"sub");
    ButtonWidget* up = AddButton(widget, L"up", kButtonNone, L"", true);
    {
        WidgetPassScope pass;
        mManager.AddWidget(widget);
    }
    // Adding the widget starts its script, which runs on to the first wait within that call.
    EXPECT_EQ(widget->mWaitState, kWaitPress);
    // The action is traced with its target and parameter, and the script stays at its wait.
    widget->mDispatch.ButtonPressed(action->mId);
    EXPECT_EQ(widget->mWaitState, kWaitPress);
    widget->mDispatch.ButtonPressed(call->mId);
    EXPECT_EQ(widget->mWaitState, kWaitPress);  // performed again after the subroutine
    EXPECT_EQ(Trace(), L"do:fire:p sub");
    widget->mDispatch.ButtonClicked(ok->mId);  // a release does not end a press wait
    EXPECT_EQ(widget->mWaitState, kWaitPress);
    widget->mDispatch.ButtonPressed(ok->mId);
    EXPECT_EQ(Trace(), L"do:fire:p sub ok");
    // This button was added with onRelease set, so the press does nothing and the script stays at
    // the wait for its release.
    widget->mDispatch.ButtonPressed(up->mId);  // acts on release only
    EXPECT_EQ(widget->mWaitState, kWaitDepress);
    widget->mDispatch.ButtonClicked(up->mId);
    EXPECT_EQ(Trace(), L"do:fire:p sub ok up");
    // The id of the button that acted last stays set after the script has ended.
    EXPECT_EQ(widget->mCurrentButtonId, up->mId);
}

TEST_F(ButtonsTest, LaunchButtonReplacesTheScriptAndTimedWaitEnds)
{
    LoadScripts(kButtonScripts);
    auto* widget = new TracingWidget(L"main", &mTrace);
    ButtonWidget* ok = AddButton(widget, L"ok", kButtonNone, L"");
    ButtonWidget* launch = AddButton(widget, L"go", kButtonLaunch, L"other");
    {
        WidgetPassScope pass;
        mManager.AddWidget(widget);
    }
    // The press ends the first wait and the script goes straight on to the timed wait for up.
    widget->mDispatch.ButtonPressed(ok->mId);
    // No release comes, so the 50 frames use up the time limit and the script continues as if the
    // button had been released.
    Frames(50);
    EXPECT_EQ(Trace(), L"ok up");
    widget->PlayByName(L"main");
    // Unlike a call, a launch does not come back: main is dropped at its wait for ok, so no
    // further ok is traced, and the widget's definition is now that of the other script.
    widget->mDispatch.ButtonPressed(launch->mId);
    EXPECT_EQ(Trace(), L"ok up other");
    EXPECT_EQ(widget->mDefinition, &GetAnimationDefinition(L"other"));
}

TEST_F(ButtonsTest, HoverPlaysLeaveThenHoverWithTheButtonId)
{
    LoadScripts(kButtonScripts);
    auto* widget = new TracingWidget(L"idle", &mTrace);
    ButtonWidget* slow = AddButton(widget, L"slow", kButtonNone, L"slow-leave");
    ButtonWidget* quick = AddButton(widget, L"quick", kButtonNone, L"quick-leave");
    {
        WidgetPassScope pass;
        mManager.AddWidget(widget);
    }
    // Entering a button plays that button's own leave script first and then the hover script. The
    // quick one has no pause, so both finish within this call and trace leave and then quick.
    widget->mDispatch.ButtonMouseEnter(quick->mId);
    EXPECT_EQ(Trace(), L"leave quick");
    widget->PlayByName(L"idle");
    mTrace.clear();
    // The pause of 5 in slow-leave holds back the hover script, so the id appears only after five
    // frames.
    widget->mDispatch.ButtonMouseEnter(slow->mId);
    EXPECT_EQ(Trace(), L"leave");  // the hover script waits for the leave script
    Frames(5);
    EXPECT_EQ(Trace(), L"leave slow");
    // Leaving plays the leave script alone, with no hover script after it.
    widget->mDispatch.ButtonMouseLeave(slow->mId);
    EXPECT_EQ(Trace(), L"leave slow leave");
    EXPECT_EQ(widget->mCurrentButtonId, slow->mId);
    // The active button is found by the button's own mIsOver flag. The dispatch calls above do not
    // set that flag, so there is none, even though the current button id still names slow.
    EXPECT_EQ(widget->FindActiveButton(), nullptr);
    slow->mIsOver = true;
    ASSERT_NE(widget->FindActiveButton(), nullptr);
    // The mId of a script button is its name, while the mId of the widget is a number.
    EXPECT_EQ(widget->FindActiveButton()->mId, L"slow");
}

// The called script runs in the middle of a persist. On return the persist is performed again, so
// the widget is idle with no call left open, instead of running past the end of its script.
TEST_F(ButtonsTest, CallButtonDuringPersistPersistsAgain)
{
    LoadScripts(kButtonScripts);
    auto* widget = new TracingWidget(L"idle", &mTrace);
    ButtonWidget* call = AddButton(widget, L"call", kButtonCall, L"sub");
    WidgetPassScope pass;
    mManager.AddWidget(widget);
    widget->mDispatch.ButtonPressed(call->mId);
    EXPECT_EQ(Trace(), L"sub");
    EXPECT_TRUE(widget->IsIdle());
    EXPECT_EQ(widget->mCallDepth, 0);
}

// Registering a name twice hands the name to the newer object, while the older one stays as a
// child without it.
TEST_F(ButtonsTest, SecondObjectOfANameKeepsTheFirstAsAChild)
{
    LoadScripts(kButtonScripts);
    auto* widget = new TracingWidget(L"idle", &mTrace);
    auto* first = new DynamicWidget(0, 0, nullptr, 1.0f);
    auto* second = new DynamicWidget(0, 0, nullptr, 1.0f);
    widget->RegisterObject(L"thing", first);
    widget->RegisterObject(L"thing", second);
    WidgetPassScope pass;
    mManager.AddWidget(widget);
    EXPECT_EQ(widget->mWidgets.size(), 2u);
    EXPECT_EQ(widget->FindObjectByName(L"thing"), second);
    // Removing the older object must not clear the name, since it belongs to the second one by
    // now.
    first->RemoveSelf();
    EXPECT_EQ(widget->FindObjectByName(L"thing"), second);
    EXPECT_EQ(widget->mObjectIds.size(), 1u);
}

// The argument decides whether variables go too: false keeps v, true drops it. The entry for self
// is left in mObjects both for the lookup and the count of 1, although it has no entry in
// mObjectIds.
TEST_F(ButtonsTest, RemoveObjectsTakesButtonsAndObjectsButNotSelf)
{
    LoadScripts(kButtonScripts);
    auto* widget = new TracingWidget(L"idle", &mTrace);
    ButtonWidget* ok = AddButton(widget, L"ok", kButtonNone, L"");
    widget->RegisterObject(L"thing", new DynamicWidget(0, 0, nullptr, 1.0f));
    widget->SetVariable(L"v", L"1");
    WidgetPassScope pass;
    mManager.AddWidget(widget);
    widget->RemoveObjects(false);
    EXPECT_TRUE(widget->mButtonsById.empty());
    EXPECT_TRUE(widget->mButtonsByName.empty());
    EXPECT_TRUE(widget->mObjectIds.empty());
    EXPECT_EQ(widget->mObjects.size(), 1u);
    EXPECT_NE(widget->FindObjectByName(L"self"), nullptr);
    // The button is out of the tree at once but not yet deleted, so it can still be read.
    EXPECT_EQ(ok->mParent, nullptr);
    EXPECT_TRUE(widget->mWidgets.empty());
    EXPECT_NE(widget->FindVariable(L"v"), nullptr);
    widget->RemoveObjects(true);
    EXPECT_EQ(widget->FindVariable(L"v"), nullptr);
}

// A stand-in for a menu: it owns the pause-when-behind switch and shows notices.
struct MenuStandIn : Widget, PauseWhenBehindOwner, NoticeFactory {
    explicit MenuStandIn(WidgetManager* manager) : mManager(manager) {}
    bool GetPauseWhenBehind() override { return mPause; }
    // Returns the old value, so the caller can put it back later.
    bool SetPauseWhenBehind(bool pause) override { return std::exchange(mPause, pause); }
    // Keeps the text and the notice, so a test can check the one and close the other. A second
    // notice overwrites both.
    DynamicWidget* CreateNotice(const std::wstring& prefix) override
    {
        mPrefix = prefix;
        return mNotice = new DynamicWidget(0, 0, nullptr, 1.0f);
    }
    void ShowNotice(DynamicWidget* notice) override
    {
        mManager->AddWidget(notice);
        // Takes the notice away before ShowNotice returns, that is, before the script could begin
        // to wait for it.
        if (mCloseAtOnce)
            mManager->RemoveWidget(notice);
    }
    WidgetManager* mManager;
    bool mPause = true;
    bool mCloseAtOnce = false;
    std::wstring mPrefix;
    DynamicWidget* mNotice = nullptr;
};

// The first notice turns the pause switch off while it is open. The second has unpause set to
// false and leaves the switch as it is.
TEST_F(ButtonsTest, NoticeMenuWaitsForTheNoticeAndRestoresThePauseSwitch)
{
    LoadScripts(R"(<animations><animation name="main"><notice-menu text="hint"/><trace text="closed"/>
        <notice-menu text="again" unpause="false"/><trace text="second"/></animation></animations>)");
    MenuStandIn menu(&mManager);
    SetNoticeFactory(&menu);
    auto* widget = new TracingWidget(L"main", &mTrace);
    widget->mPauseOwner = &menu;
    WidgetPassScope pass;
    mManager.AddWidget(widget);
    EXPECT_EQ(menu.mPrefix, L"hint");
    EXPECT_EQ(widget->mWaitState, kWaitNotice);
    EXPECT_FALSE(menu.mPause);
    // Much happens within this call: the switch is restored, the script traces closed and runs on
    // to the second notice, which is created and shown. That is why mPrefix already reads again
    // below.
    mManager.RemoveWidget(menu.mNotice);
    EXPECT_TRUE(menu.mPause);
    EXPECT_EQ(Trace(), L"closed");
    EXPECT_EQ(menu.mPrefix, L"again");
    EXPECT_TRUE(menu.mPause);
    mManager.RemoveWidget(menu.mNotice);
    EXPECT_EQ(Trace(), L"closed second");
    // The factory is global and points to a local object, so it must be cleared before the test
    // ends.
    SetNoticeFactory(nullptr);
}

TEST_F(ButtonsTest, ANoticeGoneAsItIsShownLeavesThePauseSwitchAlone)
{
    LoadScripts(R"(<animations><animation name="main"><notice-menu text="hint"/><trace text="on"/>
        <persist/></animation></animations>)");
    MenuStandIn menu(&mManager);
    menu.mCloseAtOnce = true;
    SetNoticeFactory(&menu);
    auto* widget = new TracingWidget(L"main", &mTrace);
    widget->mPauseOwner = &menu;
    WidgetPassScope pass;
    mManager.AddWidget(widget);
    // The notice ended while it was being shown. The script must not wait for it, since no second
    // removal would ever wake it.
    EXPECT_EQ(Trace(), L"on");
    EXPECT_TRUE(menu.mPause);
    SetNoticeFactory(nullptr);
}

// With no factory set, the command shows nothing and the script continues at once.
TEST_F(ButtonsTest, NoticeMenuWithoutMenusGoesOn)
{
    LoadScripts(
        R"(<animations><animation name="main"><notice-menu text="hint"/><trace text="on"/></animation></animations>)");
    Start(L"main");
    EXPECT_EQ(Trace(), L"on");
}

TEST_F(ButtonsTest, SoundLoopsAreCountedAndDroppedWhenTheWidgetLeaves)
{
    LoadScripts(R"(<animations><animation name="main"><start-soundloop name="hum"/><start-soundloop name="hum"/>
        <stop-soundloop name="hum"/><stop-soundloop name="buzz"/><persist/></animation></animations>)");
    // The loop is looked up by name when the script starts it and counted under its sound id, here
    // 7. Two starts and one stop leave a count of 1.
    gSoundMap().Set(L"hum", 7);
    TracingWidget* widget = Start(L"main");
    // The entry can go at once, because the script has already run to its persist by now.
    gSoundMap().Erase(L"hum");
    // "buzz" is no loop of this script: nothing to drop.
    EXPECT_EQ(widget->mSoundLoops, (std::map<int, int>{{7, 1}}));
    WidgetPassScope pass;
    mManager.RemoveWidget(widget);
    EXPECT_TRUE(widget->mSoundLoops.empty());
}

// The last argument asks for removal at the end of the script. The first widget ends within
// AddWidget and leaves, and the second ends too but stays. The third has no script that could end,
// so it stays although it asked to go.
TEST_F(ButtonsTest, AnimationWidgetRemovesItselfWhenItsScriptEnds)
{
    LoadScripts(R"(<animations><animation name="quick"><trace text="q"/></animation>
        <animation name="slow"><trace text="a"/><pause time="10"/><trace text="b"/></animation></animations>)");
    WidgetPassScope pass;
    auto* quick = new AnimationWidget(L"quick", 3, 4, true);
    auto* kept = new AnimationWidget(L"quick", 0, 0, false);
    auto* undefined = new AnimationWidget(L"no-such-script", 0, 0, true);
    EXPECT_EQ(quick->mX, 3);
    EXPECT_EQ(quick->FindObjectByName(L"self"), quick);
    for (Widget* w : {static_cast<Widget*>(quick), static_cast<Widget*>(kept), static_cast<Widget*>(undefined)})
        mManager.AddWidget(w);
    EXPECT_EQ(quick->mParent, nullptr);
    EXPECT_EQ(kept->mParent, &mManager);
    EXPECT_EQ(undefined->mParent, &mManager);
}

TEST_F(ButtonsTest, DetachKeepingTheScriptOrRestartingIt)
{
    LoadScripts(
        R"(<animations><animation name="slow"><trace text="a"/><pause time="10"/><trace text="b"/></animation></animations>)");
    WidgetPassScope pass;
    auto* holder = new Widget();
    mManager.AddWidget(holder);
    TracingWidget* widget = Start(L"slow");
    Frames(5);
    // This way of detaching keeps the script's place. Five of the ten frames of the pause have
    // passed, so another five under the new parent are enough to trace b.
    widget->RemoveSelfNoDelete();
    holder->AddWidget(widget);
    Frames(5);
    EXPECT_EQ(Trace(), L"a b");
    // With the flag off, RemoveSelf leaves the widget alive, so it can be added again, and this
    // time the script starts over and traces a once more. The flag is then turned back on, so a
    // later removal deletes the widget.
    widget->mDeleteOnRemove = false;
    widget->RemoveSelf();
    mManager.AddWidget(widget);
    widget->mDeleteOnRemove = true;
    EXPECT_EQ(Trace(), L"a b a");
    // The restarted run is still in its pause, so only the first one has finished.
    EXPECT_EQ(widget->mFinished, 1);
}

}  // namespace
