// Widget-state commands on objects and on the current layer.
#include "animation/ScriptTestSupport.h"

#include "graphics/Image.h"
#include "shell/VeltoAppBase.h"

namespace {

// Checks commands that change widgets: visibility, layers, depth, flags, order, clocks, variables
// and images. Run registers two plain objects as children of a tracing widget and then attaches
// it, so the script has run to its end or to a halt before the test reads the widgets' fields.
// Commands without an id act on the current layer, which starts as the script's own widget. Tests
// that need other objects, or a state set before the script runs, build the widget by hand in the
// same order: register, then attach.
class WidgetCommandsTest : public ScriptTest {
protected:
    // Plays the commands with two registered objects "a" and "b" (10 x 10 pictures).
    TracingWidget* Run(const std::string& commands)
    {
        LoadScripts("<animations><animation name=\"main\">" + commands + "</animation></animations>");
        auto* widget = new TracingWidget(L"main", &mTrace);
        for (const wchar_t* name : {L"a", L"b"}) {
            auto* object = new DynamicWidget(0, 0, nullptr, 1.0f);
            object->Resize(0, 0, 10, 10);
            widget->RegisterObject(name, object);
            mObjects.push_back(object);
        }
        WidgetPassScope pass;
        mManager.AddWidget(widget);
        return widget;
    }
    // Grows by two with each Run, so after a second Run its "a" is at index 2. The pointers are
    // not owned, and one whose widget a script has removed must not be followed once the pass has
    // ended.
    std::vector<DynamicWidget*> mObjects;
};

TEST_F(WidgetCommandsTest, HideWithoutIdActsOnTheCurrentLayer)
{
    TracingWidget* w = Run(R"(<hide/>)");
    EXPECT_FALSE(w->mVisible);
    // Popping with nothing pushed leaves the layer as it is, so hide still reaches "a" and not the
    // script's widget.
    w = Run(R"(<set-layer id="a"/><pop-layer/><hide/>)");
    EXPECT_FALSE(mObjects[2]->mVisible);
    EXPECT_TRUE(w->mVisible);
    EXPECT_EQ(w->mOwnerWidget, mObjects[2]);
}

TEST_F(WidgetCommandsTest, LayerThatWentFallsBackToTheOwnWidget)
{
    // The layer "a" is both current and on the stack when remove takes it away. The halt lets Run
    // return and the pass end, so "a" is really gone when the rest runs: hide falls back to the
    // own widget, the pop finds the same dead layer and falls back too, and show undoes the hide.
    TracingWidget* w = Run(R"(<set-layer id="a"/><push-layer/><remove/><halt/><hide/><pop-layer/><show/>)");
    EXPECT_EQ(w->FindObjectByName(L"a"), nullptr);  // removed, and deleted once its pass ended
    WidgetPassScope pass;
    // True continues after the halt instead of starting the script over.
    w->RunScript(true);
    EXPECT_TRUE(w->mVisible);  // hidden through the fallback, shown again after the pop
    EXPECT_EQ(w->GetLayer(), w);
}

TEST_F(WidgetCommandsTest, PushAndPopLayer)
{
    // The stack holds the own widget, then "a", while "b" is current. The first pop returns to
    // "a", which is hidden, and the second to the own widget, which is hidden too; "b" is never
    // the layer during a hide.
    TracingWidget* w = Run(
        R"(<push-layer/><set-layer id="a"/><push-layer/><set-layer id="b"/><pop-layer/><hide/><pop-layer/><hide/>)");
    EXPECT_FALSE(mObjects[0]->mVisible);
    EXPECT_TRUE(mObjects[1]->mVisible);
    EXPECT_FALSE(w->mVisible);
    EXPECT_TRUE(w->mLayerStack.empty());
}

TEST_F(WidgetCommandsTest, DepthPriorityAndFlags)
{
    Run(R"(<set-depth id="a" depth="5"/><set-depth id="a"/><set-priority id="b" priority="3"/>
        <batch id="a"/><crossfade id="a"/><allow-mouse id="a"/><mouse-visible id="a"/>
        <batch id="b" enable="false" depth="4"/><crossfade id="b" disable="true"/><allow-mouse id="b" disable="true" enable="true"/>
        <disable id="b"/>)");
    DynamicWidget* a = mObjects[0];
    DynamicWidget* b = mObjects[1];
    // The second set-depth has no depth attribute and puts the 5 back to 0.
    EXPECT_EQ(a->mDepth, 0);
    EXPECT_EQ(b->mPriority, 3);
    // Batch and crossfade add their flag by default, but allow-mouse with neither enable nor
    // disable changes nothing.
    EXPECT_EQ(a->mFlagsMod.mAddFlags, WidgetFlags::Batch | WidgetFlags::Crossfade);
    EXPECT_EQ(a->mFlagsMod.mRemoveFlags, 0);
    EXPECT_FALSE(a->mMouseVisible);
    EXPECT_EQ(b->mFlagsMod.mAddFlags, WidgetFlags::AllowMouse);
    // Enable and disable are handled separately, so allow-mouse with both set lands in the added
    // and the removed flags.
    EXPECT_EQ(b->mFlagsMod.mRemoveFlags, WidgetFlags::Crossfade | WidgetFlags::AllowMouse);
    // The depth is stored even though enable="false" kept the batch flag from being added.
    EXPECT_EQ(b->mBatchDepth, 4);
    EXPECT_TRUE(b->mDisabled);
}

TEST_F(WidgetCommandsTest, OrderAndRemoval)
{
    TracingWidget* w = Run(R"(<put-behind id1="b" id2="a"/><trace text="ordered"/><remove id="a"/>)");
    ASSERT_EQ(w->mWidgets.size(), 1u);
    EXPECT_EQ(w->mWidgets.front(), mObjects[1]);
    EXPECT_EQ(w->FindObjectByName(L"a"), nullptr);
    EXPECT_EQ(Trace(), L"ordered");
}

TEST_F(WidgetCommandsTest, PutInFrontNeedsOneParent)
{
    TracingWidget* w =
        Run(R"(<put-behind id1="b" id2="a"/><put-in-front id1="b" id2="a"/><put-in-front id1="a" id2="self"/>)");
    std::vector<Widget*> order(w->mWidgets.begin(), w->mWidgets.end());
    // In the last command "self" is the parent of "a" and not its sibling, so nothing moves and
    // the order left by the first two commands stands.
    EXPECT_EQ(order, (std::vector<Widget*>{mObjects[0], mObjects[1]}));
}

TEST_F(WidgetCommandsTest, GetPointFindsAPointOrReportsNone)
{
    TracingWidget* w =
        Run(R"(<get-point id="a" x="px" y="py" found="ok"/><get-point id="b" tries="0" x="qx" y="qy" found="none"/>)");
    EXPECT_EQ(*w->FindVariable(L"ok"), L"1");
    int x = std::stoi(*w->FindVariable(L"px"));
    EXPECT_TRUE(x >= 0 && x < 10);
    // With no tries the search fails; found is still written, but the coordinate variables are
    // left undefined.
    EXPECT_EQ(*w->FindVariable(L"none"), L"0");
    EXPECT_EQ(w->FindVariable(L"qx"), nullptr);
}

TEST_F(WidgetCommandsTest, PickAddsSelfRemovingAnimations)
{
    TracingWidget* w =
        Run(R"(<pick id="a" animation="spark" points="3" target="b"/><pick id="a" animation="spark" target="ghost"/>)");
    DynamicWidget* b = mObjects[1];
    EXPECT_EQ(b->mWidgets.size(), 3u);
    for (Widget* child : b->mWidgets)
        EXPECT_TRUE(dynamic_cast<AnimationWidget*>(child)->mRemoveWhenFinished);
    // Just "a" and "b" have ids: the picked animations are added without one, which is why they
    // have to remove themselves. The unknown target "ghost" added nothing.
    EXPECT_EQ(w->mObjectIds.size(), 2u);
}

TEST_F(WidgetCommandsTest, TimeEasesTheObjectsClockOrSetsItAtOnce)
{
    Run(R"(<time id="a" rate="0.5"/><time id="b" rate="2" speed="0"/>)");
    DynamicWidget* a = mObjects[0];
    // No "speed": the default eases by 0.01 per update, downward here.
    EXPECT_FLOAT_EQ(a->mTimeScale, 1.0f);
    EXPECT_FLOAT_EQ(a->mTargetTimeScale, 0.5f);
    EXPECT_FLOAT_EQ(a->mTimeScaleRate, -0.01f);
    EXPECT_FLOAT_EQ(mObjects[1]->mTimeScale, 2.0f);
    EXPECT_FLOAT_EQ(mObjects[1]->mTimeScaleRate, 0.0f);
    // From 1.0 down to 0.5 at 0.01 takes 50 updates; the ten extra ones show that the clock stops
    // at its target and its rate returns to 0.
    Frames(60);
    EXPECT_FLOAT_EQ(a->mTimeScale, 0.5f);
    EXPECT_FLOAT_EQ(a->mTimeScaleRate, 0.0f);
}

TEST_F(WidgetCommandsTest, WaitHoldsWhileANamedObjectAnimates)
{
    LoadScripts(R"(<animations><animation name="main"><trace text="a"/><wait/><trace text="b"/><wait/>
        <trace text="c"/></animation></animations>)");
    auto* widget = new TracingWidget(L"main", &mTrace);
    auto* object = new DynamicWidget(0, 0, nullptr, 1.0f);
    widget->RegisterObject(L"a", object);
    // The move has to be under way before attaching, or the first wait would find nothing
    // animating.
    object->Move(kKeepValue, kKeepValue, kKeepValue, 30, 0, 0, false, 3);  // 10 updates
    {
        WidgetPassScope pass;
        mManager.AddWidget(widget);
    }
    EXPECT_EQ(Trace(), L"a");
    Frames(9);
    EXPECT_EQ(Trace(), L"a");
    // The second wait finds nothing animating and does not wait.
    Frames(2);
    EXPECT_EQ(Trace(), L"a b c");
    EXPECT_FLOAT_EQ(object->mX, 30.0f);
}

TEST_F(WidgetCommandsTest, DefineInSetsTheObjectsVariablesResolvedHere)
{
    LoadScripts(R"(<animations><animation name="main"><define x="5"/>
        <define-in id="c" v="x" w="7" x="here"/><define-in id="a" v="1"/></animation></animations>)");
    auto* widget = new TracingWidget(L"main", &mTrace);
    auto* other = new TracingWidget(L"", &mTrace);
    widget->RegisterObject(L"c", other);
    widget->RegisterObject(L"a", new DynamicWidget(0, 0, nullptr, 1.0f));  // no script: nothing to set
    {
        WidgetPassScope pass;
        mManager.AddWidget(widget);
    }
    ASSERT_NE(other->FindVariable(L"v"), nullptr);
    // The running script's x is 5, so v arrives as "5"; "here" names no variable and arrives as
    // plain text.
    EXPECT_EQ(*other->FindVariable(L"v"), L"5");
    EXPECT_EQ(*other->FindVariable(L"w"), L"7");
    EXPECT_EQ(*other->FindVariable(L"x"), L"here");
    // The id attribute selects the target and is not passed on as a variable.
    EXPECT_EQ(other->FindVariable(L"id"), nullptr);
    // Nothing lands in the running script itself.
    EXPECT_EQ(*widget->FindVariable(L"x"), L"5");
    EXPECT_EQ(widget->FindVariable(L"v"), nullptr);
}

TEST_F(WidgetCommandsTest, MergeCopiesTheTargetImageOnce)
{
    VeltoAppBase app;  // the image copy
    Image* shared = new Image();
    shared->Create(10, 10);
    // The count before the script runs; if it is the same at the end, the merges drew into the
    // copy and left the shared image alone.
    const int sharedChanges = shared->mBitsChangedCount;
    LoadScripts(
        R"(<animations><animation name="main"><merge with="a"/><merge id="a" with="a"/><merge id="a" with="ghost"/>
        <merge id="a" with="b" remove="false"/><halt/><merge id="a" with="b"/></animation></animations>)");
    auto* widget = new TracingWidget(L"main", &mTrace);
    widget->Resize(0, 0, 10, 10);
    auto* a = new DynamicWidget(0, 0, nullptr, 1.0f);
    auto* b = new DynamicWidget(0, 0, shared, 1.0f);
    widget->RegisterObject(L"a", a);
    widget->RegisterObject(L"b", b);
    {
        WidgetPassScope pass;
        mManager.AddWidget(widget);
    }
    // Into its own child, itself or nothing: no merge. The first real merge makes the one copy.
    Image* copy = b->mImage;
    EXPECT_NE(copy, shared);
    EXPECT_TRUE(b->mOwnsImage);
    EXPECT_EQ(a->mParent, widget);
    {
        WidgetPassScope pass;
        // Runs the merge after the halt. By now "b" owns its image, so the same copy is drawn into
        // again, and without remove="false" the merged "a" is taken out.
        widget->RunScript(true);
    }
    EXPECT_EQ(b->mImage, copy);
    EXPECT_EQ(shared->mBitsChangedCount, sharedChanges);
    // The refused merge of the widget into its own child did not remove the widget either.
    EXPECT_EQ(widget->mParent, &mManager);
    EXPECT_EQ(a->mParent, nullptr);  // removed by the last merge
    // What "b" owns is its copy, so the shared image is still the test's to delete.
    delete shared;
}

}  // namespace
