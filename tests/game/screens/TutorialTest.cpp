// The tutorial's waits: each ends only on its own event, goal waits count event counts,
// and the popup dialogue goes ok, press, closing, on.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "animation/ScriptTestSupport.h"
#include "game/world/PlayerCash.h"
#include "game/world/Tutorial.h"

namespace {

class TutorialTest : public ScriptTest {
protected:
    ~TutorialTest() override { gPlayerCash = nullptr; }

    Tutorial* StartTutorial(const std::wstring& script)
    {
        auto* tutorial = new Tutorial(script, nullptr, nullptr, nullptr);
        WidgetPassScope pass;
        mManager.AddWidget(tutorial);
        return tutorial;
    }
    static std::wstring Step(Tutorial* tutorial)
    {
        const std::wstring* step = tutorial->FindVariable(L"step");
        return step ? *step : L"<none>";
    }
};

using Hook = std::function<void(Tutorial*)>;

Hook GoalEvent(const wchar_t* type, const wchar_t* item, const wchar_t* kind, int count)
{
    return [=](Tutorial* t) { t->NotifyGoalEvent(type, item, kind, count); };
}

TEST_F(TutorialTest, EachWaitGoesOnOnlyAtItsOwnEvent)
{
    const struct {
        const char* command;
        std::vector<Hook> notYet;
        Hook resumes;
    } cases[] = {
        {R"(<sell commodity="x" quantity="3"/>)",
         {GoalEvent(L"sell", L"y", L"commodity", 1), GoalEvent(L"buy", L"x", L"commodity", 1),
          GoalEvent(L"sell", L"x", L"commodity", 1), GoalEvent(L"sell", L"x", L"commodity", 1)},
         GoalEvent(L"sell", L"x", L"commodity", 1)},
        {R"(<sell commodity="x" quantity="3"/>)", {}, GoalEvent(L"sell", L"x", L"commodity", 3)},
        {R"(<sell commodity="commodity" quantity="2"/>)", {GoalEvent(L"sell", L"a", L"commodity", 1)},
         GoalEvent(L"sell", L"b", L"commodity", 1)},
        {R"(<wait-for-button-click id="X"/>)", {[](Tutorial* t) { t->NotifyButtonClicked(L"Y"); }},
         [](Tutorial* t) { t->NotifyButtonClicked(L"X"); }},
        {R"(<wait-for-toolbar load="s"/>)", {[](Tutorial* t) { t->NotifyToolbarLoaded(L"q"); }},
         [](Tutorial* t) { t->NotifyToolbarLoaded(L"s"); }},
        {R"(<enable-button id="b" wait-for-toolbar="s"/>)", {[](Tutorial* t) { t->NotifyWorkerAvailable(); }},
         [](Tutorial* t) { t->NotifyToolbarLoaded(L"s"); }},
        {R"(<wait-for-worker/>)", {[](Tutorial* t) { t->NotifyTrashCanAdded(nullptr); }},
         [](Tutorial* t) { t->NotifyWorkerAvailable(); }},
        {R"(<wait-for-new-trashcan/>)", {[](Tutorial* t) { t->NotifyWorkerAvailable(); }},
         [](Tutorial* t) { t->NotifyTrashCanAdded(nullptr); }},
        {R"(<wait-for-start-judging/>)", {[](Tutorial* t) { t->NotifyJudgingFinished(); }},
         [](Tutorial* t) { t->NotifyJudgingStarted(); }},
        {R"(<wait-for-finish-judging/>)", {[](Tutorial* t) { t->NotifyJudgingStarted(); }},
         [](Tutorial* t) { t->NotifyJudgingFinished(); }},
    };
    int index = 0;
    for (const auto& c : cases) {
        const std::string name = "t" + std::to_string(index++);
        LoadScripts("<animations><animation name=\"" + name + "\"><define step=\"0\"/>" + c.command +
                    "<define step=\"1\"/><pause time=\"100000\"/></animation></animations>");
        Tutorial* tutorial = StartTutorial(std::wstring(name.begin(), name.end()));
        for (const Hook& hook : c.notYet) {
            hook(tutorial);
            EXPECT_EQ(Step(tutorial), L"0") << c.command;
        }
        c.resumes(tutorial);
        EXPECT_EQ(Step(tutorial), L"1") << c.command;
        mManager.RemoveWidget(tutorial);
    }
}

TEST_F(TutorialTest, WaitsWhoseConditionHoldsAlreadyGoOnAtOnce)
{
    int cash = 100;
    gPlayerCash = &cash;
    for (const char* command :
         {R"(<wait-for-cash amount="50"/>)", R"(<wait-for-new-stalls name1=""/>)", R"(<sell quantity="2"/>)", "<ok/>"}) {
        LoadScripts(std::string("<animations><animation name=\"t\"><define step=\"0\"/>") + command +
                    "<define step=\"1\"/><pause time=\"100000\"/></animation></animations>");
        Tutorial* tutorial = StartTutorial(L"t");
        EXPECT_EQ(Step(tutorial), L"1") << command;
        mManager.RemoveWidget(tutorial);
    }
}

TEST_F(TutorialTest, CashWaitEndsOnceTheCashReachesTheAmount)
{
    int cash = 10;
    gPlayerCash = &cash;
    LoadScripts(R"(<animations><animation name="t"><define step="0"/><wait-for-cash amount="50"/>
      <define step="1"/><pause time="100000"/></animation></animations>)");
    Tutorial* tutorial = StartTutorial(L"t");
    tutorial->NotifyCashChanged();
    EXPECT_EQ(Step(tutorial), L"0");
    cash = 50;
    tutorial->NotifyCashChanged();
    EXPECT_EQ(Step(tutorial), L"1");
}

TEST_F(TutorialTest, ThePopupDialogueWaitsForAPressThenForThePopupToClose)
{
    LoadScripts(R"(<animations>
      <animation name="t"><define step="0"/><popup x="10" y="20" text="hello"/><ok/><define step="1"/>
        <pause time="100000"/></animation>
      <animation name="tutorial_popup"><pause time="100000"/></animation>
      <animation name="tutorial_popup_ok"><pause time="100000"/></animation>
      <animation name="tutorial_popup_done"><pause time="2"/></animation>
    </animations>)");
    Tutorial* tutorial = StartTutorial(L"t");
    ASSERT_NE(tutorial->mPopup, nullptr);
    EXPECT_EQ(*tutorial->mPopup->FindVariable(L"text"), L"hello");
    EXPECT_TRUE(tutorial->IsWaitingFor(kTutorialWaitPress));
    tutorial->PreMouseDown(1);
    EXPECT_TRUE(tutorial->IsWaitingFor(kTutorialWaitPopupClose));
    EXPECT_EQ(Step(tutorial), L"0");
    {
        WidgetPassScope pass;
        Frames(5);
    }
    EXPECT_EQ(tutorial->mPopup, nullptr);
    EXPECT_EQ(Step(tutorial), L"1");
}

TEST_F(TutorialTest, GTutorialNamesTheTutorialWhileItIsAttached)
{
    LoadScripts(R"(<animations><animation name="t"><pause time="100000"/></animation></animations>)");
    Tutorial* tutorial = StartTutorial(L"t");
    EXPECT_EQ(gTutorial, tutorial);
    {
        WidgetPassScope pass;
        tutorial->SkipTutorial();
    }
    EXPECT_EQ(gTutorial, nullptr);
}

TEST_F(TutorialTest, AScriptThatEndsAtOnceLeavesNoListenerBehind)
{
    LoadScripts(R"(<animations><animation name="t"><enable-all/></animation></animations>)");
    {
        WidgetPassScope pass;
        mManager.AddWidget(new Tutorial(L"t", nullptr, nullptr, nullptr));
    }
    EXPECT_EQ(gTutorial, nullptr);
    EXPECT_TRUE(mManager.mClickListeners.empty());
    // The press reaches the listeners; a deleted tutorial among them would be called.
    WidgetPassScope pass;
    mManager.MouseDown(5, 5, 1);
    mManager.MouseUp(5, 5, 1);
}

}  // namespace
