// Waits and the events that end them.
#include "animation/ScriptTestSupport.h"

#include "resources/AssetIds.h"

namespace {

// Checks where a script stops at a wait and what lets it go on. Attaching the widget runs the
// script up to its first real wait; after that the tests feed in frames, mouse presses or the
// removal of a child and look at the trace. The trace keeps growing, so an expected text includes
// the items from before the wait. Frame counts are chosen on both sides of a limit, which pins
// down the exact update on which a wait ends.
class WaitsTest : public ScriptTest {};

TEST_F(WaitsTest, PauseCountsUnscaledUpdates)
{
    LoadScripts(R"(<animations><animation name="main"><pause time="0"/><trace text="a"/><pause time="100"/>
        <trace text="b"/></animation></animations>)");
    // Built by hand because the time scale has to be set before attaching runs the script.
    auto* widget = new TracingWidget(L"main", &mTrace);
    // Half speed slows the widget's own animations, not its script's waits.
    widget->mTimeScale = widget->mTargetTimeScale = 0.5f;
    {
        WidgetPassScope pass;
        mManager.AddWidget(widget);
    }
    EXPECT_EQ(Trace(), L"a");
    // If the wait followed the half speed, it would take 200 updates; it has to end on the 100th.
    Frames(99);
    EXPECT_EQ(Trace(), L"a");
    Frames(1);
    EXPECT_EQ(Trace(), L"a b");
}

TEST_F(WaitsTest, ClickSetsClickedOrTimesOut)
{
    LoadScripts(R"(<animations><animation name="main"><click time="100" clicked="c"/><trace text="c"/>
        <click/><trace text="forever-ended"/></animation></animations>)");
    Start(L"main");
    Frames(100);
    EXPECT_EQ(Trace(), L"0");
    Frames(1000);
    EXPECT_EQ(Trace(), L"0");
    mManager.MouseDown(5, 5, 1);
    EXPECT_EQ(Trace(), L"0 forever-ended");

    mTrace.clear();
    Start(L"main");
    Frames(10);
    mManager.MouseDown(5, 5, 1);
    // One press ends one wait: the second click is reached at once but needs a press of its own,
    // so "forever-ended" is missing here.
    EXPECT_EQ(Trace(), L"1");
}

TEST_F(WaitsTest, PressBeforeListeningIsNoClick)
{
    LoadScripts(R"(<animations><animation name="main"><click/><trace text="clicked"/></animation></animations>)");
    TracingWidget* widget = Start(L"main");
    // Posted straight to the widget's dispatcher, past the manager, and expected to leave the wait
    // in place; the press sent through the manager below ends it.
    widget->mDispatch.PostMouseDown(1);  // the end of a press that began before the wait
    EXPECT_EQ(Trace(), L"");
    mManager.MouseDown(1, 1, 1);
    EXPECT_EQ(Trace(), L"clicked");
}

TEST_F(WaitsTest, SoundThatIsNotLoadedWaitsItsFallback)
{
    gSoundMap().Set(L"script_test_missing", -1);
    LoadScripts(R"(<animations><animation name="main"><wait-for sound="script_test_missing" fallback="0"/>
        <trace text="a"/><wait-for sound="script_test_missing"/><trace text="b"/>
        <wait-for sound="script_test_missing" click="true" clicked="c"/><trace text="c"/></animation></animations>)");
    Start(L"main");
    EXPECT_EQ(Trace(), L"a");
    // Without a fallback attribute the wait lasts 500 updates, hence 499 and then one more. A
    // fallback of 0 did not wait at all.
    Frames(499);
    EXPECT_EQ(Trace(), L"a");
    Frames(1);
    EXPECT_EQ(Trace(), L"a b");
    mManager.MouseDown(1, 1, 1);
    EXPECT_EQ(Trace(), L"a b 1");
    gSoundMap().Erase(L"script_test_missing");
}

TEST_F(WaitsTest, WaitForAnimationEndsWhenTheChildIsRemoved)
{
    LoadScripts(R"(<animations><animation name="main"><wait-for-animation id="kid"/><trace text="done"/></animation>
        <animation name="child"><persist/></animation></animations>)");
    auto* parent = new TracingWidget(L"main", &mTrace);
    auto* kid = new AnimationWidget(L"child", 0, 0, false);
    // Registered before attaching, since the script looks for "kid" as soon as it runs.
    parent->RegisterObject(L"kid", kid);
    WidgetPassScope pass;
    mManager.AddWidget(parent);
    EXPECT_EQ(parent->mWaitState, kWaitAnimation);
    kid->RemoveSelf();
    // No frame has run: the removal itself resumes the script, while the pass is still open.
    EXPECT_EQ(Trace(), L"done");
    EXPECT_EQ(parent->FindObjectByName(L"kid"), nullptr);
}

TEST_F(WaitsTest, ObjectThatLeftWithoutTellingIsNeverReached)
{
    LoadScripts(R"(<animations><animation name="main"><wait-for-animation id="kid"/><trace text="done"/>
        <hide id="kid"/><trace text="after"/></animation><animation name="child"><persist/></animation></animations>)");
    auto* parent = new TracingWidget(L"main", &mTrace);
    auto* kid = new AnimationWidget(L"child", 0, 0, false);
    parent->RegisterObject(L"kid", kid);
    {
        WidgetPassScope pass;
        mManager.AddWidget(parent);
    }
    // Another script takes over the watches: this one is not told when the child goes.
    RemovalListener other;
    other.Watch(kid);
    AnimationListener otherListener;
    otherListener.Listen(kid);
    {
        WidgetPassScope pass;
        kid->RemoveSelf();
    }
    EXPECT_EQ(Trace(), L"");
    // With no message from the child, the wait is rechecked on the next frame. The script finds
    // the child gone and goes on, and hide on the stale id has no effect.
    Frames(1);
    EXPECT_EQ(Trace(), L"done after");
    EXPECT_EQ(parent->FindObjectByName(L"kid"), nullptr);
}

TEST_F(WaitsTest, WaitForAnimationsEndsOnTheNextFrameWithoutChildren)
{
    LoadScripts(
        R"(<animations><animation name="main"><wait-for-animations/><trace text="done"/></animation></animations>)");
    Start(L"main");
    EXPECT_EQ(Trace(), L"");
    Frames(1);
    EXPECT_EQ(Trace(), L"done");
}

TEST_F(WaitsTest, PersistIsIdleAndTellsTheListener)
{
    struct Listener : AnimationListener {
        void AnimationPersisting(int id) override { mId = id; }
        int mId = 0;
    } listener;
    LoadScripts(R"(<animations><animation name="main"><persist/></animation></animations>)");
    auto* widget = new TracingWidget(L"main", &mTrace);
    // Has to listen before AddWidget, because the script reaches persist during that call.
    listener.Listen(widget);
    WidgetPassScope pass;
    mManager.AddWidget(widget);
    EXPECT_TRUE(widget->IsIdle());
    EXPECT_EQ(listener.mId, widget->mId);
    Frames(1000);
    EXPECT_EQ(widget->mWaitState, kWaitTimer);
    // Taken out while the local listener still exists; the fixture's destructor would do it after
    // the listener is gone.
    mManager.RemoveWidget(widget);
}

}  // namespace
