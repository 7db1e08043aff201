// The tutorial's waits: each ends only on its own event, goal waits count event counts,
// and the popup dialogue goes ok, press, closing, on. The queue waits hold the running
// action's picks until enough are queued; the holds last until the tutorial goes.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "animation/AnimationDefinition.h"
#include "animation/ScriptTestSupport.h"
#include "game/world/ActionTestSupport.h"
#include "game/world/PlayerCash.h"
#include "game/world/QueueActions.h"
#include "game/world/SpecialStalls.h"
#include "game/world/TrashCan.h"
#include "game/world/Tutorial.h"
#include "game/world/Worker.h"
#include "game/world/WorldFixture.h"

namespace {

// The scripts under test set the variable "step" to 0 before the command and to 1 after it. Step
// therefore reads 0 while the command holds the script and 1 once it has let it go on. The long
// pause that closes such a script keeps the tutorial alive, so the variable can still be read.
class TutorialTest : public ScriptTest {
protected:
    // The tests point gPlayerCash at a local of their own body. That local is gone once the body
    // returns, so the pointer must not outlive the fixture.
    ~TutorialTest() override { gPlayerCash = nullptr; }

    // The pass closes on return, and by then the script has run as far as its first wait, so
    // callers may check the step right away. The pointer is good while the script still runs,
    // which is why the scripts started through here end in a long pause.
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
        // A variable that was not set gives a text no script defines, so a comparison fails with a
        // readable message instead of reading through null.
        return step ? *step : L"<none>";
    }
};

using Hook = std::function<void(Tutorial*)>;

Hook GoalEvent(const wchar_t* type, const wchar_t* item, const wchar_t* kind, int count)
{
    // Captures the pointers by value, not the text behind them. That holds because the callers
    // pass string literals, which live as long as the program.
    return [=](Tutorial* t) { t->NotifyGoalEvent(type, item, kind, count); };
}

TEST_F(TutorialTest, EachWaitGoesOnOnlyAtItsOwnEvent)
{
    const struct {
        const char* command;
        // These run in order on one tutorial, so their effects add up. In the first row the sale
        // of y and the buying of x must count nothing: if either did, the two sales of x would
        // already make three and step would turn 1 too early. As it is they make two, and the
        // resuming sale is the third.
        std::vector<Hook> notYet;
        // One event may carry the whole amount, as the second row's count of 3 does. In the third
        // row the word "commodity" in place of an item takes sales of differing items: one of a
        // and one of b make the two.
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
        // The command stands alone between the two defines, so nothing else can hold the script at
        // 0.
        LoadScripts("<animations><animation name=\"" + name + "\"><define step=\"0\"/>" + c.command +
                    "<define step=\"1\"/><pause time=\"100000\"/></animation></animations>");
        // The name is plain ASCII, so widening it character by character gives the same name.
        Tutorial* tutorial = StartTutorial(std::wstring(name.begin(), name.end()));
        for (const Hook& hook : c.notYet) {
            hook(tutorial);
            EXPECT_EQ(Step(tutorial), L"0") << c.command;
        }
        // Sent to the same tutorial after the events that had to be ignored, so it also shows that
        // none of them spoiled the wait.
        c.resumes(tutorial);
        EXPECT_EQ(Step(tutorial), L"1") << c.command;
        // Takes this row's tutorial away before the next row starts its own, so two never stand
        // side by side.
        mManager.RemoveWidget(tutorial);
    }
}

TEST_F(TutorialTest, WaitsWhoseConditionHoldsAlreadyGoOnAtOnce)
{
    int cash = 100;
    // The pointer must be set before the tutorial starts, as the cash wait is judged while the
    // script is being started. 100 already covers the 50 asked for.
    gPlayerCash = &cash;
    // The ok has no popup before it, and the gathering, trash and drinks waits have no running
    // action to watch, since this fixture gives the tutorial no menu. A wait that blocked here
    // would have no event to end it.
    for (const char* command :
         {R"(<wait-for-cash amount="50"/>)", R"(<wait-for-new-stalls name1=""/>)", R"(<sell quantity="2"/>)", "<ok/>",
          R"(<wait-for-ingredients-gathered amount="1"/>)", R"(<wait-for-trash-collected amount="1"/>)",
          R"(<wait-for-drinks-sent amount="1"/>)"}) {
        LoadScripts(std::string("<animations><animation name=\"t\"><define step=\"0\"/>") + command +
                    "<define step=\"1\"/><pause time=\"100000\"/></animation></animations>");
        Tutorial* tutorial = StartTutorial(L"t");
        // No event is sent between the start and this check, so the script must have passed the
        // command while starting.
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
    // The notice carries no amount, so the tutorial has to look at the cash itself. At 10 of 50 it
    // goes on waiting.
    tutorial->NotifyCashChanged();
    EXPECT_EQ(Step(tutorial), L"0");
    // Exactly the amount is enough: the wait ends at 50, not first at 51. Changing the cash does
    // nothing until the notice that follows.
    cash = 50;
    tutorial->NotifyCashChanged();
    EXPECT_EQ(Step(tutorial), L"1");
}

TEST_F(TutorialTest, ThePopupDialogueWaitsForAPressThenForThePopupToClose)
{
    // The opening and ok animations pause for so long that the dialogue cannot move on by itself.
    // The closing one pauses for 2, which the five frames further down outlast.
    LoadScripts(R"(<animations>
      <animation name="t"><define step="0"/><popup x="10" y="20" text="hello"/><ok/><define step="1"/>
        <pause time="100000"/></animation>
      <animation name="tutorial_popup"><pause time="100000"/></animation>
      <animation name="tutorial_popup_ok"><pause time="100000"/></animation>
      <animation name="tutorial_popup_done"><pause time="2"/></animation>
    </animations>)");
    Tutorial* tutorial = StartTutorial(L"t");
    // Asserted rather than expected, because the next line reads through the popup.
    ASSERT_NE(tutorial->mPopup, nullptr);
    EXPECT_EQ(*tutorial->mPopup->FindVariable(L"text"), L"hello");
    EXPECT_TRUE(tutorial->IsWaitingFor(kTutorialWaitPress));
    // The press does not resume the script. It moves the wait from the press to the closing of the
    // popup, so step is still 0 afterwards.
    tutorial->PreMouseDown(1);
    EXPECT_TRUE(tutorial->IsWaitingFor(kTutorialWaitPopupClose));
    EXPECT_EQ(Step(tutorial), L"0");
    {
        // The pass closes before the checks, so the popup's removal is complete when mPopup is
        // read.
        WidgetPassScope pass;
        Frames(5);
    }
    // The tutorial must drop its pointer when the popup goes, or later code would reach a widget
    // that is no longer there.
    EXPECT_EQ(tutorial->mPopup, nullptr);
    EXPECT_EQ(Step(tutorial), L"1");
}

TEST_F(TutorialTest, GTutorialNamesTheTutorialWhileItIsAttached)
{
    LoadScripts(R"(<animations><animation name="t"><pause time="100000"/></animation></animations>)");
    Tutorial* tutorial = StartTutorial(L"t");
    EXPECT_EQ(gTutorial, tutorial);
    {
        // The skip takes effect when the pass closes, so gTutorial is checked after the block. The
        // local pointer must not be read through from then on.
        WidgetPassScope pass;
        tutorial->SkipTutorial();
    }
    EXPECT_EQ(gTutorial, nullptr);
}

// The queue waits on the stalls' test level, with the running actions the toolbar makes.
class TutorialQueueTest : public worldtest::StallsTest {
protected:
    TutorialQueueTest() { mStartWorkers = 3; }
    // The order matters: the widgets go first, then the definitions their scripts come from, then
    // the base fixture's world. The tables are global and would otherwise carry over into the next
    // test. The speed is erased for all tests, though one alone sets it.
    void TearDown() override
    {
        // Walks a copy, because RemoveWidget changes the manager's own list during the loop.
        for (Widget* widget : std::vector<Widget*>(mManager.mWidgets.begin(), mManager.mWidgets.end()))
            mManager.RemoveWidget(widget);
        {
            // An empty pass: opening and closing it carries out removals that are still pending.
            WidgetPassScope flush;
        }
        gAnimationDefinitionMap().Clear();
        gRealConstantMap().Erase(L"judging_speed");
        StallsTest::TearDown();
    }
    // A tutorial whose script marks "step" 0, runs the command, then marks 1.
    Tutorial* StartTutorial(const std::string& command)
    {
        WriteFileBytes(mFolder.File("tutorial.xml"), "<animations><animation name=\"t\"><define step=\"0\"/>" +
                                                         command +
                                                         "<define step=\"1\"/><pause time=\"100000\"/>"
                                                         "</animation></animations>");
        // Built for its loading alone, as nothing reads the object again. The file must be written
        // before this line, and the definitions must be there before the tutorial that names one
        // of them is added.
        AnimationStats stats(false, mFolder.Path() + "/", "tutorial.xml");
        // Unlike in the first fixture the tutorial gets the menu, the same one the running actions
        // are made with.
        auto* tutorial = new Tutorial(L"t", nullptr, nullptr, mMenu);
        WidgetPassScope pass;
        mMenu->AddWidget(tutorial);
        return tutorial;
    }
    static std::wstring Step(Tutorial* tutorial)
    {
        const std::wstring* step = tutorial->FindVariable(L"step");
        return step ? *step : L"<none>";
    }
    // Presses the item's candidate button as a player would. The buttons are found by item id, but
    // ButtonPressed wants the button's own id. An item that is no candidate makes at() throw,
    // which fails the test. The buttons have to stand already, so an update must pass between
    // launch and pick.
    template <typename A>
    void Pick(A* action, GridItem* item)
    {
        WidgetPassScope pass;
        action->ButtonPressed(action->mCandidateButtons.at(item->mId)->mId);
    }
    // An action among the click listeners ends its picking on a press elsewhere. A held one must
    // be off the list, so that pressing through the tutorial does not end it.
    bool Listening(ClickListener* listener) const
    {
        const std::vector<ClickListener*>& listeners = mManager.mClickListeners;
        return std::find(listeners.begin(), listeners.end(), listener) != listeners.end();
    }
    // The tutorial is gone when this returns, so callers look at gTutorial and the action
    // afterwards, not at the pointer they passed.
    void Skip(Tutorial* tutorial)
    {
        WidgetPassScope pass;
        tutorial->SkipTutorial();
    }

    TempFolder mFolder;
};

TEST_F(TutorialQueueTest, AHeldWaitGoesOnWhenEnoughPicksAreQueuedAndHandsThemOverInOneGo)
{
    FoodStall* farm = AddFoodStall(L"farm", 1, 1);
    // Gives the farm goods, so that it can be picked as a source of ingredients for the popcorn
    // stall.
    worldtest::StockStall(farm);
    FoodStall* orchard = AddFoodStall(L"orchard", 1, 4);
    FoodStall* popcorn = AddFoodStall(L"popcorn", 4, 1);
    // The two thirsty stalls are the ones the drinks row picks.
    popcorn->BecomeThirsty();
    orchard->BecomeThirsty();
    Stall* stand = AddSpecialStall(L"drinkstand", 4, 4);
    TrashCan* can1 = Add(new TrashCan(7, 1));
    TrashCan* can2 = Add(new TrashCan(4, 6));
    using Handed = std::vector<GridItem*> (*)(ItemQueueAction*);
    const struct {
        const char* command;
        std::function<ItemQueueAction*()> launch;
        std::vector<GridItem*> picks;  // the last one ends the wait
        Handed handed;                  // the items the action's worker got
    } cases[] = {
        {R"(<wait-for-trash-collected amount="2"/>)",
         [&] { return worldtest::LaunchInPass(new CleanTrash(nullptr, mMenu), L"clean-trash"); },
         {can2, can1},
         [](ItemQueueAction* a) {
             Janitor* janitor = static_cast<CleanTrash*>(a)->mJanitor;
             // No worker is out before the hand-over. An empty list stands for that, so one check
             // covers both "no worker yet" and "a worker with nothing".
             return janitor ? std::vector<GridItem*>(janitor->mCans.begin(), janitor->mCans.end())
                            : std::vector<GridItem*>();
         }},
        {R"(<wait-for-ingredients-gathered amount="1"/>)",
         [&] { return worldtest::LaunchInPass(new GetInputs(popcorn, mMenu), L"get-inputs"); },
         {farm},
         [](ItemQueueAction* a) {
             Fetcher* fetcher = static_cast<GetInputs*>(a)->mFetcher;
             return fetcher ? std::vector<GridItem*>(fetcher->mSources.begin(), fetcher->mSources.end())
                            : std::vector<GridItem*>();
         }},
        {R"(<wait-for-drinks-sent amount="2"/>)",
         [&] { return worldtest::LaunchInPass(new DeliverDrinks(stand, mMenu), L"deliver-drinks"); },
         {orchard, popcorn},
         [](ItemQueueAction* a) {
             DrinkWaiter* waiter = static_cast<DeliverDrinks*>(a)->mDrinkWaiter;
             return waiter ? std::vector<GridItem*>(waiter->mStalls.begin(), waiter->mStalls.end())
                           : std::vector<GridItem*>();
         }},
    };
    for (const auto& c : cases) {
        ItemQueueAction* action = c.launch();
        Updates(1);  // the buttons stand
        // Started after the action, because the wait has to find it running in order to hold it.
        Tutorial* tutorial = StartTutorial(c.command);
        EXPECT_TRUE(action->mTutorialHold) << c.command;
        EXPECT_FALSE(Listening(action)) << c.command;
        EXPECT_EQ(Step(tutorial), L"0") << c.command;
        // Picks all but the last. With i + 1 on the left a single pick gives no round at all, as
        // in the ingredients row, whose amount is 1.
        for (size_t i = 0; i + 1 < c.picks.size(); ++i)
            Pick(action, c.picks[i]);
        EXPECT_EQ(Step(tutorial), L"0") << c.command;
        // The picks so far sit in the queue. Without the hold the first would have gone to a
        // worker straight away.
        EXPECT_TRUE(c.handed(action).empty()) << c.command;
        Pick(action, c.picks.back());
        EXPECT_EQ(Step(tutorial), L"1") << c.command;
        // The trash row picks can2 before can1, against the order they were made in, so a worker
        // given the cans in order of creation would fail here.
        EXPECT_EQ(c.handed(action), c.picks) << c.command << ": in pick order, to one worker";
        EXPECT_TRUE(action->mJobQueue.empty()) << c.command;
        EXPECT_TRUE(action->mTutorialHold) << c.command << ": the hold outlasts its wait";
        {
            // Both go before the next row, which launches an action of another kind on the same
            // menu and needs a tutorial of its own.
            WidgetPassScope pass;
            tutorial->RemoveSelf();
            action->RemoveSelf();
        }
    }
}

TEST_F(TutorialQueueTest, SkippingAHeldTrashWaitSendsTheQueuedCansToAJanitorAtOnce)
{
    TrashCan* can1 = Add(new TrashCan(7, 1));
    TrashCan* can2 = Add(new TrashCan(4, 6));
    // This can is not picked. The queue stops at two of the three asked for, so the skip alone can
    // end the wait, and the picking still has a can left to offer.
    Add(new TrashCan(2, 6));
    auto* action = worldtest::LaunchInPass(new CleanTrash(nullptr, mMenu), L"clean-trash");
    Updates(1);
    Tutorial* tutorial = StartTutorial(R"(<wait-for-trash-collected amount="3"/>)");
    Pick(action, can1);
    Pick(action, can2);
    // Two picks and no janitor: the hold keeps them back while the wait is short of its amount.
    EXPECT_EQ(action->mJanitor, nullptr);
    Skip(tutorial);
    EXPECT_EQ(gTutorial, nullptr);
    EXPECT_FALSE(action->mTutorialHold);
    EXPECT_TRUE(Listening(action)) << "outside presses end the picking again";
    // Asserted because the next lines read the janitor's list, which must show the cans in the
    // order they were picked.
    ASSERT_NE(action->mJanitor, nullptr);
    EXPECT_EQ(action->mJanitor->mCans, (std::vector<TrashCan*>{can1, can2}));
    EXPECT_TRUE(action->mJobQueue.empty());
}

TEST_F(TutorialQueueTest, APickAfterTheWaitStaysQueuedUntilTheTutorialGoes)
{
    TrashCan* can1 = Add(new TrashCan(7, 1));
    TrashCan* can2 = Add(new TrashCan(4, 6));
    Add(new TrashCan(2, 6));
    auto* action = worldtest::LaunchInPass(new CleanTrash(nullptr, mMenu), L"clean-trash");
    Updates(1);
    // With an amount of 1 the first pick ends the wait, but the hold stays on. The second pick
    // therefore meets a held action with no wait left to fill.
    Tutorial* tutorial = StartTutorial(R"(<wait-for-trash-collected amount="1"/>)");
    Pick(action, can1);
    EXPECT_EQ(Step(tutorial), L"1");
    Pick(action, can2);
    ASSERT_NE(action->mJanitor, nullptr);
    EXPECT_EQ(action->mJanitor->mCans, std::vector<TrashCan*>{can1});
    // The queue holds item ids, not pointers, so it is compared with the can's id.
    EXPECT_EQ(action->mJobQueue, std::vector<int>{can2->mId});
    Skip(tutorial);
    // The late can joins the list of the janitor already sent, so no second worker goes out for
    // it.
    EXPECT_EQ(action->mJanitor->mCans, (std::vector<TrashCan*>{can1, can2})) << "the same janitor";
}

TEST_F(TutorialQueueTest, TheJudgingHoldKeepsThePickingOnUntilThePickAndGoesWithTheTutorial)
{
    gRealConstantMap().Set(L"judging_speed", 0.5f);
    FoodStall* farm = AddFoodStall(L"farm", 1, 1);
    worldtest::StockStall(farm);
    Stall* booth = AddSpecialStall(L"judgingbooth", 4, 4);
    // Two judgings are needed: one is released while it still waits for its pick, the other after
    // the pick has been made.
    auto launch = [&] { return worldtest::LaunchInPass(new Judge(booth, mMenu), L"judge"); };

    Judge* picking = launch();
    Frames(1);
    Tutorial* tutorial = StartTutorial("<wait-for-start-judging/>");
    EXPECT_TRUE(picking->mTutorialHold);
    EXPECT_FALSE(Listening(picking));
    Skip(tutorial);
    EXPECT_FALSE(picking->mTutorialHold);
    EXPECT_TRUE(Listening(picking)) << "released while it still picks";
    {
        // The first judge has to leave the menu and the booth before the second is launched on
        // them.
        WidgetPassScope pass;
        picking->RemoveSelf();
    }

    Judge* judge = launch();
    Frames(1);
    tutorial = StartTutorial("<wait-for-start-judging/>");
    // The pick starts the judging and so ends the wait, yet the hold is still on until the skip.
    Pick(judge, farm);
    EXPECT_EQ(Step(tutorial), L"1");
    Skip(tutorial);
    // Letting go must not simply put the action back among the listeners. It depends on whether
    // the picking is still going on.
    EXPECT_FALSE(Listening(judge)) << "past its pick a press elsewhere must not end the judging";
}

TEST_F(TutorialTest, AScriptThatEndsAtOnceLeavesNoListenerBehind)
{
    LoadScripts(R"(<animations><animation name="t"><enable-all/></animation></animations>)");
    {
        WidgetPassScope pass;
        // Not started through StartTutorial, which would hand back a pointer to a tutorial that is
        // already gone: this script has no pause and ends while it is being added.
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
