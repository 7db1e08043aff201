/*
 * Drives the building, upgrading, demolishing and hiring actions from their making to their
 * removal and checks the money, workers, events and pointers they leave behind. An action works
 * out its reasons for refusal when it is made, so cash and worker counts must be set before that.
 * Launching then either refuses it within the same pass or charges it and sends a worker. The
 * worker walks to the target, adds progress with each update and removes the action when the work
 * is done. Since actions can be deleted at the end of a pass, the tests keep ids or compare bare
 * pointers.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "ActionTestSupport.h"
#include "WorldFixture.h"
#include "game/world/ConstructionActions.h"
#include "game/world/Plot.h"
#include "game/world/Stall.h"
#include "game/world/TrashCan.h"
#include "game/world/Worker.h"
#include "base/Log.h"
#include "support/TempFolder.h"

using namespace worldtest;

namespace {

// Tracker().mCash sums up what was charged and given back, starting from 0, while mCash is what
// the player can spend. Prices show as negative sums in the tracker.
class ActionsTest : public StallsTest {
protected:
    void SetUp() override
    {
        StallsTest::SetUp();
        // At 0.25 an update, work takes four updates, few enough to follow one by one.
        gRealConstantMap().Set(L"action_speed", 0.25f);
        gRealConstantMap().Set(L"train_worker_speed", 0.5f);
        UseToolbar();
    }
    void TearDown() override
    {
        gRealConstantMap().Erase(L"action_speed");
        gRealConstantMap().Erase(L"train_worker_speed");
        StallsTest::TearDown();
    }
    template <typename A>
    A* Launch(A* action, const std::wstring& name)
    {
        return LaunchInPass(action, name);
    }
    // Tests the condition before each step, so one that already holds costs no step. The result is
    // the condition itself, asked once more at the end, so running out of steps gives false.
    bool RunUntil(const std::function<bool()>& condition, int limit = 5000)
    {
        for (int i = 0; i < limit && !condition(); ++i)
            Steps(1);
        return condition();
    }
    // Compares the pointer only: a removed action may be deleted already.
    bool Running(const Action* action) const { return mMenu->mAction == action; }
    // Gathers the messages in the order of the menu's children, which lets a test compare the
    // order of the notices too. Children without a message are passed over.
    std::vector<std::wstring> Notices() const
    {
        std::vector<std::wstring> shown;
        for (Widget* child : mMenu->mWidgets)
            if (auto* notice = dynamic_cast<AnimationWidget*>(child))
                if (const std::wstring* message = notice->FindVariable(L"message"))
                    shown.push_back(*message);
        return shown;
    }
    Plot* PlotAt(int x, int y) { return mGrid->mPlots.at(GridPoint{x, y}); }
};

TEST_F(ActionsTest, EachKindListsItsReasonsInOrderWhenMade)
{
    FoodStall* farm = AddFoodStall(L"farm", 1, 1);
    struct Case {
        int cash, workers, hired;
        std::function<WorkerAction*()> make;
        std::vector<std::wstring> reasons;
    };
    // A price is met by having exactly that much: 100 pays for a hire and 99 does not. With no
    // free worker the reason depends on the staff: nobody hired asks for a hire, while three hired
    // with none free says unavailable. When several reasons apply they are all listed, the cash
    // one first.
    const std::vector<Case> cases = {
        {1000, 2, 2, [&] { return new BuildStall(L"popcorn", PlotAt(4, 1), mMenu); }, {}},
        {99, 0, 0, [&] { return new BuildStall(L"popcorn", PlotAt(4, 1), mMenu); },
         {L"cannot_afford_stall", L"need_to_hire_worker"}},
        {1000, 0, 3, [&] { return new BuildStall(L"popcorn2", PlotAt(4, 1), mMenu); }, {L"worker_unavailable"}},
        {39, 2, 2, [&] { return new BuildTrashCan(nullptr, mMenu); }, {L"cannot_afford_trashcan"}},
        {0, 2, 2, [&] { return new Demolish(farm, mMenu); }, {}},
        {0, 0, 1, [&] { return new Demolish(farm, mMenu); }, {L"worker_unavailable"}},
        {0, 2, 2, [&] { return new UpgradeStall(farm, 0, mMenu); }, {L"same_stall_upgrade"}},
        {79, 2, 2, [&] { return new UpgradeStall(farm, 1, mMenu); }, {L"cannot_afford_stall"}},
        {99, 2, 9, [&] { return new AddWorker(mMenu); }, {L"cannot_afford_worker", L"max_workers"}},
        {100, 2, 8, [&] { return new AddWorker(mMenu); }, {}},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        // All three values go in before make(), because the constructor reads them.
        mCash = c.cash;
        gOffice->mAvailable = c.workers;
        gOffice->mHired = c.hired;
        // These actions are not launched, so nothing else takes them over and the test deletes
        // them itself.
        std::unique_ptr<WorkerAction> action(c.make());
        EXPECT_EQ(action->mReasons, c.reasons) << i;
    }
}

TEST_F(ActionsTest, TheGridPanelCannotAddAWorkerWheneverTheHireWouldBeRefused)
{
    struct Case {
        int cash, hired;
        const wchar_t* cannot;
    };
    const Case cases[] = {{100, 8, L"0"}, {99, 8, L"1"}, {100, 9, L"1"}, {99, 9, L"1"}};
    for (const Case& c : cases) {
        mCash = c.cash;
        gOffice->mHired = c.hired;
        mGrid->SetInfoVariables(mGrid);
        ASSERT_NE(mGrid->FindVariable(L"cannot-add-worker"), nullptr);
        EXPECT_EQ(*mGrid->FindVariable(L"cannot-add-worker"), c.cannot) << c.cash << " cash, " << c.hired << " hired";
        // Asks a real hiring for its reasons, so the panel's variable and the action cannot drift
        // apart. With 99 cash and 9 hired both must say no.
        EXPECT_EQ(AddWorker(mMenu).mReasons.empty(), *c.cannot == L'0');
    }
}

TEST_F(ActionsTest, ARefusedActionChargesNothingSendsNoWorkerShowsItsNoticesAndLogsBothLines)
{
    TempFolder home;
    CreateDirectories(home.File("Desktop"));
    // Home and config both point into the temporary folder before the log is opened, so the log
    // lands there and not on the real desktop.
    ScopedEnv homeEnv("HOME", home.Path().c_str());
    ScopedEnv configEnv("XDG_CONFIG_HOME", home.File("config").c_str());
    mCash = 10;
    gOffice->mAvailable = 0;
    gOffice->mHired = 0;
    InitLog(true, "Actions");
    auto* action = new BuildStall(L"popcorn", PlotAt(4, 1), mMenu);
    // Taken before the launch, after which the action can no longer be read.
    const int id = action->mId;
    Launch(action, L"build-stall");  // refused: gone when the pass ends
    // Logging is switched off before the file is read back.
    DisableLog();
    EXPECT_EQ(Tracker().mCash, 0);
    EXPECT_TRUE(gOffice->mOutWorkers.empty());
    EXPECT_EQ(PlotAt(4, 1)->mAction, nullptr);
    EXPECT_EQ(mMenu->mAction, nullptr);
    EXPECT_EQ(Notices(), (std::vector<std::wstring>{L"cannot_afford_stall", L"need_to_hire_worker"}));
    const std::vector<std::string> lines = LogTexts(home.File("Desktop/Actions.log"));
    // Asserted because front() and back() on an empty list are undefined.
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines.front(), FormatNarrowString("Created action build-stall at %X", unsigned(id)));
    EXPECT_EQ(lines.back(), FormatNarrowString("Removed action build-stall at %X", unsigned(id)));
    EXPECT_EQ(mToolbarCalls.back(), L"restart") << "every removal refreshes the panels";
}

TEST_F(ActionsTest, ABuildRunsFromThePaidStartThroughTheWorkToTheBuiltStall)
{
    Plot* plot = PlotAt(4, 1);
    auto* action = Launch(new BuildStall(L"popcorn", plot, mMenu), L"build-stall");
    EXPECT_TRUE(Running(action));
    EXPECT_EQ(Tracker().mCash, -100);
    EXPECT_EQ(plot->mAction, action);
    ASSERT_NE(action->mBuilder, nullptr);
    EXPECT_TRUE(action->CanCancel());
    const int id = action->mId;
    // Forgets the calls made by the launch, so the count below covers the way to the target and
    // the first step of work.
    mToolbarCalls.clear();
    ASSERT_TRUE(RunUntil([&] { return action->mWorking; }));
    EXPECT_EQ(action->mProgress, 0.25f) << "the frame of the arrival already works";
    EXPECT_FALSE(action->CanCancel());
    EXPECT_EQ(std::count(mToolbarCalls.begin(), mToolbarCalls.end(), L"restart"), 1) << "at the first step of work";
    // Progress runs 0.25 on arrival, then 0.75 after these two updates, and the next frame brings
    // it to 1. At 0.75 no event may have been sent yet.
    Frames(1, 2.0f);  // a frame of two updates
    EXPECT_EQ(action->mProgress, 0.75f);
    EXPECT_TRUE(Tracker().mEvents.empty());
    EXPECT_TRUE(Running(action));
    Frames(1);
    EXPECT_EQ(FindLiveWidget(id), nullptr) << "removed by its worker at completion";
    EXPECT_EQ(mMenu->mAction, nullptr);
    EXPECT_EQ(Tracker().mEvents, (std::vector<std::wstring>{L"buy popcorn stall 1", L"own popcorn stall 1"}));
    // The plot under the new stall is gone from the grid, and the acre is counted at the same
    // time.
    EXPECT_EQ(mGrid->mPlots.count(GridPoint{4, 1}), 0u);
    EXPECT_EQ(mGrid->mAcres, 1);
    EXPECT_EQ(Tracker().mCash, -100);
}

TEST_F(ActionsTest, ACancelBeforeArrivalRefundsThePriceAndATargetGoneOnTheWayRefundsNothing)
{
    FoodStall* stall = AddFoodStall(L"popcorn", 1, 1);
    // Drops what adding the stall by hand recorded, so that the events checked at the end can come
    // from the two actions alone.
    Tracker().mEvents.clear();
    auto* cancelled = Launch(new UpgradeStall(stall, 2, mMenu), L"upgrade");
    Steps(2);
    ASSERT_TRUE(cancelled->CanCancel());
    {
        WidgetPassScope pass;
        cancelled->Cancel();
    }
    EXPECT_EQ(Tracker().mCash, 0) << "charged 200, given back 200";
    EXPECT_FALSE(Running(cancelled));
    // Waits until the cancelled worker is back in the office before the next action is launched.
    ASSERT_TRUE(RunUntil([&] { return gOffice->mOutWorkers.empty(); }));

    Plot* plot = PlotAt(4, 4);
    auto* lost = Launch(new BuildStall(L"farm", plot, mMenu), L"build-stall");
    Steps(2);
    {
        WidgetPassScope pass;
        // The target disappears while the builder is still walking. The action ends without a
        // cancel, so the 50 paid for the farm stay spent.
        plot->RemoveSelf();
    }
    EXPECT_FALSE(Running(lost));
    EXPECT_EQ(Tracker().mCash, -50);
    EXPECT_TRUE(Tracker().mEvents.empty());
}

TEST_F(ActionsTest, ADemolitionCostsNothingAndItsCancelGivesNothingBack)
{
    FoodStall* farm = AddFoodStall(L"farm", 1, 1);
    auto* action = Launch(new Demolish(farm, mMenu), L"demolish");
    EXPECT_EQ(Tracker().mCash, 0);
    EXPECT_EQ(farm->mAction, action);
    {
        WidgetPassScope pass;
        // The cancel must also release the farm, since a second demolition is launched on it next.
        action->Cancel();
    }
    EXPECT_EQ(Tracker().mCash, 0);
    EXPECT_EQ(farm->mAction, nullptr);

    auto* again = Launch(new Demolish(farm, mMenu), L"demolish");
    ASSERT_TRUE(RunUntil([&] { return !Running(again); }));
    EXPECT_EQ(mGrid->mTeardowns, 1);
    EXPECT_EQ(mGrid->mFoodStalls.size(), 0u);
}

TEST_F(ActionsTest, ADemolitionRemovedMidWorkLeavesItsItemWithoutAnAction)
{
    FoodStall* farm = AddFoodStall(L"farm", 1, 1);
    auto* action = Launch(new Demolish(farm, mMenu), L"demolish");
    ASSERT_TRUE(RunUntil([&] { return action->mWorking; }));
    // Makes sure the work is under way but unfinished. A completed demolition would have taken the
    // farm along, and the last check would read a dead item.
    ASSERT_LT(action->mProgress, 1.0f);
    {
        WidgetPassScope pass;
        // Removes the action directly, without asking for a cancel, which would not be open to the
        // player once work has begun.
        mMenu->RemoveAction();  // as the level end does
    }
    EXPECT_EQ(farm->mAction, nullptr);
}

TEST_F(ActionsTest, HiringCountsTheWorkerAtOnceSoTheNinthIsTheLast)
{
    gOffice->mHired = 8;
    auto* first = Launch(new AddWorker(mMenu), L"add-worker");
    EXPECT_EQ(first->mReasons, std::vector<std::wstring>{});
    EXPECT_EQ(gOffice->mHired, 9);
    EXPECT_EQ(gOffice->mAction, first);
    EXPECT_EQ(Tracker().mCash, -100);
    EXPECT_FALSE(first->CanCancel());
    // Made while the first hiring is still training. The worker in training already counts, 8 and
    // 1 making 9, so this one is refused and costs nothing.
    auto* second = new AddWorker(mMenu);
    EXPECT_EQ(second->mReasons, std::vector<std::wstring>{L"max_workers"});
    Launch(second, L"add-worker");
    EXPECT_EQ(Notices(), std::vector<std::wstring>{L"max_workers"});
    EXPECT_EQ(Tracker().mCash, -100);

    ASSERT_NE(first->mWorker, nullptr);
    // Action and worker are followed by id, as either may be deleted while the steps run.
    const int workerId = first->mWorker->mId;
    EXPECT_EQ(first->mSoundId, -1) << "training makes no building noise";
    const int firstId = first->mId;
    ASSERT_TRUE(RunUntil([&] { return FindLiveWidget(firstId) == nullptr; }));
    EXPECT_EQ(gOffice->mAction, nullptr);
    // The worker may have left by now, and both outcomes are fine. If it is still there, it must
    // not point at the finished hiring.
    if (auto* worker = dynamic_cast<Worker*>(FindLiveWidget(workerId))) {
        EXPECT_EQ(worker->mAction, nullptr);
    }
}

TEST_F(ActionsTest, RemovingAHiringMidwayLeavesNoWorkerPointingAtIt)
{
    auto* action = Launch(new AddWorker(mMenu), L"add-worker");
    TrainedWorker* worker = action->mWorker;
    ASSERT_NE(worker, nullptr);
    {
        WidgetPassScope pass;
        mMenu->RemoveAction();
        // Checked inside the pass, while the removed action can still be read. Its link to the
        // worker is cut at the removal itself, not later when the action is deleted.
        EXPECT_EQ(action->mWorker, nullptr);
    }
    // The worker outlives the hiring, so a pointer left in it would lead to a deleted action.
    EXPECT_EQ(worker->mAction, nullptr);
    EXPECT_EQ(gOffice->mAction, nullptr);
    EXPECT_EQ(Tracker().mCash, -100) << "a removal is no cancel: nothing comes back";
}

}  // namespace
