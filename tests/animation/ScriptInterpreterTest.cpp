// The command loop: blocks, calls, loops, conditions, the hook, the command order and
// the limits that keep a faulty script from hanging the program.
#include "animation/ScriptTestSupport.h"

namespace {

// The definitions are in tests/fixtures/animation/flow.xml.
struct FlowCase {
    // Also the source of the test's name, so two cases must still differ once everything but
    // letters and digits has become an underscore.
    const char* name;
    const wchar_t* definition;
    // The whole expected trace, entries in the order they ran with a space between them. An extra,
    // missing or swapped entry fails the case.
    const wchar_t* trace;
};

const FlowCase kFlowCases[] = {
    {"children run as a block after their command", L"flow0", L"a b c"},
    {"loop count 3", L"flow1", L"x x x end"},
    {"loop count 0 skips its body", L"flow2", L"end"},
    {"endless loop until break", L"flow3", L"1.000000 2.000000 3.000000 end"},
    {"continue in the last pass ends the loop", L"flow4", L"a a end"},
    {"break in an if in a loop reached by call", L"flow5", L"body end"},
    {"call passes attributes as variables in name order", L"flow6", L"1 1"},
    {"call of an empty definition goes on", L"flow7", L"on"},
    {"children of call never run", L"flow8", L"sub end"},
    {"if and unless take cond", L"flow9", L"yes unless"},
    {"a condition attribute skips the command but not its children", L"flow10", L"child kept"},
    {"load-after runs the queued definition when the script ends", L"flow11", L"main next"},
    {"do bubbles as an action", L"flow12", L"do:open:door"},
    {"stop ends the script", L"flow13", L"a"},
    {"an id naming no object does nothing", L"flow14", L"visible"},
    {"add with only a name adds numbers", L"flow15", L"1.000000"},
    {"a loop without children pushes no frame for a later break", L"flow16", L"x x end"},
};

class FlowTest : public ScriptTest, public ::testing::WithParamInterface<FlowCase> {};

TEST_P(FlowTest, Trace)
{
    LoadFixture("flow.xml");
    TracingWidget* widget = Start(GetParam().definition);
    EXPECT_EQ(Trace(), GetParam().trace);
    // No frame is advanced after Start, so each listed script has to reach its end within Start
    // and report that exactly once.
    EXPECT_EQ(widget->mFinished, 1);
}

INSTANTIATE_TEST_SUITE_P(Scripts, FlowTest, ::testing::ValuesIn(kFlowCases), [](const auto& info) {
    std::string name = info.param.name;
    // GoogleTest allows no spaces or punctuation in a parameterized test name: "loop count 3"
    // becomes "loop_count_3".
    for (char& c : name)
        if (!isalnum(static_cast<unsigned char>(c)))
            c = '_';
    return name;
});

TEST_F(ScriptTest, FinishesOnceWhenTheLastCommandIsInsideACalledScript)
{
    // The pause sits in "sub", which "main" calls as its last command. "main" therefore has
    // nothing left to run while "b" is still due, and must not count as finished yet.
    LoadScripts(R"(<animations><animation name="main"><call animation="sub"/></animation>
        <animation name="sub"><trace text="a"><pause time="2"><trace text="b"/></pause></trace></animation></animations>)");
    TracingWidget* widget = Start(L"main");
    EXPECT_EQ(widget->mFinished, 0);
    Frames(3);
    EXPECT_EQ(Trace(), L"a b");
    EXPECT_EQ(widget->mFinished, 1);
    // Frames after the end must not report it a second time.
    Frames(3);
    EXPECT_EQ(widget->mFinished, 1);
}

TEST_F(ScriptTest, HookReturningOneHaltsUntilResumed)
{
    LoadScripts(
        R"(<animations><animation name="main"><trace text="a"/><halt/><trace text="b"/></animation></animations>)");
    TracingWidget* widget = Start(L"main");
    EXPECT_EQ(Trace(), L"a");
    // The halt is not a timed wait, so passing frames do not end it. Only the explicit
    // RunScript(true) below lets "b" run.
    EXPECT_EQ(widget->mWaitState, kWaitNone);
    Frames(5);
    EXPECT_EQ(Trace(), L"a");
    EXPECT_FALSE(widget->RunScript(true));
    EXPECT_EQ(Trace(), L"a b");
}

TEST_F(ScriptTest, SignalStopHaltsAndReportsToTheListener)
{
    struct Listener : AnimationListener {
        // Signals and completions go into one list, which checks their order too. A signal with
        // the message "complete" and a call of AnimationComplete leave the same entry.
        void AnimationSignal(int, const std::wstring& message) override { mMessages.push_back(message); }
        void AnimationComplete(int) override { mMessages.push_back(L"complete"); }
        std::vector<std::wstring> mMessages;
    } listener;
    LoadScripts(R"(<animations><animation name="main"><signal message="ready" stop="true"/><trace text="b"/>
        <signal message="complete"/></animation></animations>)");
    auto* widget = new TracingWidget(L"main", &mTrace);
    // Listening has to start before the widget is added, because "ready" is expected as soon as
    // that pass is over.
    listener.Listen(widget);
    {
        WidgetPassScope pass;
        mManager.AddWidget(widget);
    }
    EXPECT_EQ(listener.mMessages, std::vector<std::wstring>{L"ready"});
    EXPECT_EQ(Trace(), L"");
    widget->RunScript(true);
    EXPECT_EQ(Trace(), L"b");
    // "complete" by signal, then the removal from the manager reports completion again.
    EXPECT_EQ(listener.mMessages, (std::vector<std::wstring>{L"ready", L"complete"}));
    // Declared after the listener and so destroyed before it: whatever the end of this pass still
    // does to the widget finds the listener alive.
    WidgetPassScope pass;
    mManager.RemoveWidget(widget);
}

TEST_F(ScriptTest, EndlessLoopWithoutWaitIsHaltedAndGoesOnNextFrame)
{
    LoadScripts(
        R"(<animations><animation name="main"><define n="0"/><loop><add name="n" value="1"/></loop></animation></animations>)");
    SetScriptStepBudget(1000);
    TracingWidget* widget = Start(L"main");
    EXPECT_TRUE(widget->mHaltedByBudget);
    double first = std::stod(*widget->FindVariable(L"n"));
    EXPECT_GT(first, 100.0);
    // Fewer passes than steps, as a pass costs more than one. The lower bound of 100 shows that
    // the loop really ran on until the budget was used up.
    EXPECT_LT(first, 1000.0);
    Frames(1);
    EXPECT_GT(std::stod(*widget->FindVariable(L"n")), first);
    widget->Stop();
    // The budget outlives this widget, so it is set back for the tests that follow.
    SetScriptStepBudget(0);
}

TEST_F(ScriptTest, WorkOnHugeTextsCostsStepsByLength)
{
    LoadScripts(R"(<animations><animation name="main"><define s="x" k="0"/><loop count="20"><append name="s" value1="s"
        value2="s"/></loop><halt/><loop><strlen name="n" value="s"/><add name="k" value="1"/></loop></animation></animations>)");
    TracingWidget* widget = Start(L"main");
    // Twenty doublings of one character give 2^20 = 1,048,576. The halt after them keeps the
    // building of the text apart from the run measured below.
    ASSERT_EQ(widget->FindVariable(L"s")->size(), 1048576u);
    // With 4,096 steps a read, 24 passes use at least 98,304 steps and a 25th read would go past
    // 100,000, which gives the bound on "k".
    widget->RunScript(true);
    EXPECT_TRUE(widget->mHaltedByBudget);
    // Each read of the 1,048,576 characters costs 4,096 of the 100,000 steps.
    EXPECT_LE(std::stod(*widget->FindVariable(L"k")), 25.0);
    widget->Stop();
}

TEST_F(ScriptTest, EndlessRecursionIsStopped)
{
    LoadScripts(
        R"(<animations><animation name="main"><trace text="in"/><call animation="main"/></animation></animations>)");
    TracingWidget* widget = Start(L"main");
    EXPECT_EQ(widget->mFinished, 1);
    // One "in" comes from the first run of "main" and one from each nested call up to the depth
    // limit.
    EXPECT_EQ(mTrace.size(), static_cast<size_t>(kMaxScriptCallDepth + 1));
    EXPECT_TRUE(widget->IsFinished());
}

TEST_F(ScriptTest, QueuedDefinitionsRunInOrderAfterThePersist)
{
    LoadScripts(R"(<animations><animation name="main"><trace text="main"/><persist/></animation>
        <animation name="one"><trace text="one"/></animation><animation name="two"><trace text="two"/></animation></animations>)");
    TracingWidget* widget = Start(L"main");
    EXPECT_TRUE(widget->IsIdle());
    widget->PlayOrQueueByName(L"one");
    widget->QueueAfterByName(L"two");
    // No frames pass after the two calls, so both definitions must have run by the time
    // QueueAfterByName returns.
    EXPECT_EQ(Trace(), L"main one two");
}

TEST(ScriptCommandNames, EveryNameHasItsCode)
{
    // Goes through the codes between the two end markers, so a code whose name does not lead back
    // to it fails here.
    for (int code = kCommandUnknown + 1; code < kCommandCount; ++code)
        EXPECT_EQ(LookupScriptCommand(ScriptCommandName(code)), code);
    EXPECT_EQ(LookupScriptCommand(L"Wait"), kCommandUnknown);
}

}  // namespace
