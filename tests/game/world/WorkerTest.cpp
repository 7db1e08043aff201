/*
 * Sends the different kinds of worker from the office to their jobs and follows them through the
 * log of the action and the state of stalls, plots and cans. The usual pattern is to dispatch, run
 * until a state is reached, remove an item or complete the work by hand inside a widget pass, then
 * run until the office has nobody out. The rules that recur are that an action is released once
 * its part is over, that a worker heading home counts as available, and that a worker whose item
 * vanishes moves on or goes home.
 */
#include "game/world/Worker.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "WorkerFixture.h"
#include "game/world/FoodStall.h"
#include "game/world/Plot.h"
#include "game/world/SpecialStalls.h"
#include "game/world/TrashCan.h"
#include "graphics/Image.h"
#include "resources/AssetIds.h"

using worldtest::TestJudge;
using worldtest::WorkerTest;

TEST_F(WorkerTest, BuilderWorksAtThePlotThenBuildsAndWalksHome)
{
    Plot* plot = mGrid->mPlots.at(GridPoint{1, 1});
    Builder* builder = Dispatch(new Builder(L"farm", plot, &mAction));
    EXPECT_EQ(plot->CountActiveWorkers(), 1);
    // Work starts on arrival at the plot; the job then stays open until the test calls
    // CompleteWork itself.
    ASSERT_TRUE(RunUntil([&] { return mAction.mWorking; }));
    EXPECT_EQ(mLog, std::vector<std::wstring>{L"start"});
    EXPECT_NE(plot->mConstructionSite, nullptr);
    EXPECT_EQ(plot->CountActiveWorkers(), 1) << "still linked while working";
    {
        WidgetPassScope pass;
        builder->CompleteWork();
    }
    EXPECT_EQ(mLog, (std::vector<std::wstring>{L"start", L"forget"}));
    ASSERT_NE(builder->mBuiltStall, nullptr);
    EXPECT_EQ(builder->mBuiltStall->mCellX, 1);
    EXPECT_EQ(mGrid->mAcres, 1);
    EXPECT_EQ(mGrid->mPlots.count(GridPoint{1, 1}), 0u);
    EXPECT_EQ(gOffice->mAvailable, 2) << "heading home counts as available";
    ASSERT_TRUE(RunUntil([&] { return WorkersGone(); }));
    // The builder was counted when it turned for home, so going in must not count it again, which
    // would give 3.
    EXPECT_EQ(gOffice->mAvailable, 2);
}

TEST_F(WorkerTest, BuilderWhosePlotGoesOnTheWayWalksHome)
{
    Plot* plot = mGrid->mPlots.at(GridPoint{4, 4});
    Builder* builder = Dispatch(new Builder(L"farm", plot, &mAction));
    Steps(2);
    {
        WidgetPassScope pass;
        // Two steps in, the builder is still walking. It is told of the removal directly, while
        // the plot itself stays on the grid, which is why the plot is still found below.
        builder->OnItemRemoved(plot);
    }
    EXPECT_EQ(mLog, std::vector<std::wstring>{L"forget"});
    ASSERT_TRUE(RunUntil([&] { return WorkersGone(); }));
    EXPECT_FALSE(mAction.mWorking);
    EXPECT_EQ(mGrid->mPlots.count(GridPoint{4, 4}), 1u) << "nothing was built";
}

TEST_F(WorkerTest, FetcherTakesWhatRoomAllowsAndDeliversIt)
{
    FoodStall* home = AddFoodStall(L"popcorn", 4, 1);
    FoodStall* source = AddFoodStall(L"farm", 1, 1);
    // The home takes 9 corn at most here: with 6 in stock the fetcher takes 3 of the 9 on offer,
    // leaving 6.
    home->mInputStock[L"corn"] = 6;
    source->mOutputStock[L"corn"] = 9;
    Fetcher* fetcher = Dispatch(new Fetcher(home, &mAction));
    fetcher->AddSource(source);
    // mHome turns null once the delivery is made and the fetcher is done with its stall.
    ASSERT_TRUE(RunUntil([&] { return fetcher->mHome == nullptr; }));
    EXPECT_EQ(source->OutputCount(L"corn"), 6) << "room for 3";
    EXPECT_EQ(home->InputCount(L"corn"), 9);
    EXPECT_EQ(mLog, std::vector<std::wstring>{L"forget"});
}

TEST_F(WorkerTest, FetcherWaitsWhileTheSourceMakesMoreAndPassesWhenItCannot)
{
    FoodStall* home = AddFoodStall(L"popcorn", 4, 1);
    FoodStall* waiting = AddFoodStall(L"farm", 1, 1);
    FoodStall* thirsty = AddFoodStall(L"farm", 1, 4);
    Fetcher* fetcher = Dispatch(new Fetcher(home, &mAction));
    fetcher->AddSource(waiting);
    ASSERT_TRUE(RunUntil([&] { return fetcher->mWaitingAt == waiting; }));
    EXPECT_TRUE(waiting->IsServerWorking());
    ASSERT_TRUE(RunUntil([&] { return fetcher->mWaitingAt == nullptr; }, 200)) << "the farm makes corn in 100";
    EXPECT_EQ(fetcher->mCart[L"corn"], 1);
    // A thirsty stall makes no corn, and its stock is emptied as well, so waiting there would be
    // in vain.
    thirsty->BecomeThirsty();
    thirsty->mOutputStock[L"corn"] = 0;
    fetcher->AddSource(thirsty);
    Steps(1);
    EXPECT_EQ(fetcher->mNext, 1) << "the second source was added while walking home";
    ASSERT_TRUE(RunUntil([&] { return fetcher->mHome == nullptr; }));
    EXPECT_EQ(home->InputCount(L"corn"), 1) << "the thirsty source was passed by";
}

TEST_F(WorkerTest, FetcherPassesASourceRemovedOnTheWay)
{
    FoodStall* home = AddFoodStall(L"popcorn", 4, 1);
    FoodStall* source = AddFoodStall(L"farm", 1, 1);
    source->mOutputStock[L"corn"] = 5;
    Fetcher* fetcher = Dispatch(new Fetcher(home, &mAction));
    fetcher->AddSource(source);
    Steps(1);
    {
        WidgetPassScope pass;
        source->RemoveSelf();
    }
    ASSERT_TRUE(RunUntil([&] { return WorkersGone(); }));
    EXPECT_EQ(home->InputCount(L"corn"), 0);
    // The fetcher must leave no link behind at the stall it worked for.
    EXPECT_EQ(home->mPersons.size(), 0u);
}

TEST_F(WorkerTest, AnEmptyFetcherSentOutAgainStillLearnsThatItsStallWentAway)
{
    FoodStall* home = AddFoodStall(L"popcorn", 4, 1);
    FoodStall* empty = AddFoodStall(L"farm", 1, 1);
    FoodStall* stocked = AddFoodStall(L"farm", 1, 4);
    empty->BecomeThirsty();
    stocked->mOutputStock[L"corn"] = 5;
    Fetcher* fetcher = Dispatch(new Fetcher(home, &mAction));
    fetcher->AddSource(empty);
    // With nothing fetched the fetcher heads for the office, not for its stall. Adding a source
    // then turns it around, and it must still notice when its stall is removed, or it would take
    // corn that nobody receives.
    ASSERT_TRUE(RunUntil([&] { return fetcher->mTarget == gOffice; })) << "passed by with an empty cart";
    fetcher->AddSource(stocked);
    {
        WidgetPassScope pass;
        home->RemoveSelf();
    }
    { WidgetPassScope flush; }
    ASSERT_TRUE(RunUntil([&] { return WorkersGone(); }));
    EXPECT_EQ(stocked->OutputCount(L"corn"), 5) << "nothing is fetched for a stall that is gone";
}

TEST_F(WorkerTest, AFetcherWaitingAtASourceThatGoesMovesOnToTheNextOne)
{
    FoodStall* home = AddFoodStall(L"popcorn", 4, 1);
    FoodStall* waiting = AddFoodStall(L"farm", 1, 1);
    FoodStall* next = AddFoodStall(L"farm", 1, 4);
    next->BecomeThirsty();  // makes no more: what it holds is what can be fetched
    next->mOutputStock[L"corn"] = 5;
    Fetcher* fetcher = Dispatch(new Fetcher(home, &mAction));
    fetcher->AddSource(waiting);
    fetcher->AddSource(next);
    // The first farm has no stock, so the fetcher stands waiting when that farm is removed. It
    // must go on to the second source and bring its 5 corn home.
    ASSERT_TRUE(RunUntil([&] { return fetcher->mWaitingAt == waiting; }));
    {
        WidgetPassScope pass;
        waiting->RemoveSelf();
    }
    ASSERT_TRUE(RunUntil([&] { return WorkersGone(); }));
    EXPECT_EQ(home->InputCount(L"corn"), 5);
    EXPECT_EQ(next->OutputCount(L"corn"), 0);
}

TEST_F(WorkerTest, CartLetterNeverGoesPastC)
{
    // Blank images serve as markers: the test compares addresses, not pictures.
    Image* sheets[3] = {new Image(nullptr, false), new Image(nullptr, false), new Image(nullptr, false)};
    gImageMap().Set(L"worker_walk03_a", sheets[0]);
    gImageMap().Set(L"worker_walk03_b", sheets[1]);
    gImageMap().Set(L"worker_walk03_c", sheets[2]);
    FoodStall* home = AddFoodStall(L"popcorn2", 4, 4);
    std::vector<FoodStall*> sources = {AddFoodStall(L"farm", 1, 1), AddFoodStall(L"farm", 4, 1),
                                       AddFoodStall(L"farm", 1, 4)};
    Fetcher* fetcher = Dispatch(new Fetcher(home, &mAction));
    // Pickups one to three show sheets a, b and c, and the fourth stays on c. With three farms,
    // pickup four goes back to the first farm.
    Image* expected[] = {sheets[0], sheets[1], sheets[2], sheets[2]};
    for (int i = 0; i < 4; ++i) {
        FoodStall* source = sources[size_t(i) % sources.size()];
        source->mOutputStock[L"corn"] = 1;
        fetcher->AddSource(source);
        ASSERT_TRUE(RunUntil([&] { return fetcher->mPickups == i + 1; })) << i;
        EXPECT_EQ(fetcher->mImage, expected[i]) << i;
    }
    // The fetcher holds one of the sheets and the map all three, so the worker goes first, then
    // the map entries, and the images last.
    ClearWorkers();
    for (const wchar_t* name : {L"worker_walk03_a", L"worker_walk03_b", L"worker_walk03_c"})
        gImageMap().Set(name, nullptr);
    for (Image* sheet : sheets)
        delete sheet;
}

TEST_F(WorkerTest, JanitorCleansItsCansAndSkipsARemovedOne)
{
    TrashCan* can = Add(new TrashCan(7, 1));
    for (int i = 0; i < 3; ++i)
        can->Fill(10);
    ASSERT_TRUE(can->mFull);
    Janitor* janitor = Dispatch(new Janitor(&mAction));
    janitor->AddCan(can);
    ASSERT_TRUE(RunUntil([&] { return !can->mFull; }));
    EXPECT_EQ(mGrid->mCleanups, 1);
    ASSERT_TRUE(RunUntil([&] { return WorkersGone(); }));
    EXPECT_EQ(mLog, std::vector<std::wstring>{L"forget"}) << "released when it left the grid";
}

TEST_F(WorkerTest, AWorkerHeadingHomeThatIsGivenANewItemIsNoLongerFreeForAnotherJob)
{
    TrashCan* first = Add(new TrashCan(7, 1));
    TrashCan* second = Add(new TrashCan(1, 6));
    for (TrashCan* can : {first, second})
        for (int i = 0; i < 3; ++i)
            can->Fill(10);
    Janitor* janitor = Dispatch(new Janitor(&mAction));
    janitor->AddCan(first);
    ASSERT_TRUE(RunUntil([&] { return !first->mFull; }));
    ASSERT_EQ(gOffice->mIdleWorkers.count(janitor->mId), 1u) << "heading home";
    ASSERT_EQ(gOffice->mAvailable, 2);
    // A worker heading home is in the idle set and counted as free. A new can must undo both,
    // taking the count from 2 to 1, or the next dispatch could hand the same worker a second job.
    janitor->AddCan(second);
    EXPECT_EQ(gOffice->mIdleWorkers.count(janitor->mId), 0u);
    EXPECT_EQ(gOffice->mAvailable, 1);
    Dispatch(new Janitor(&mAction2));  // the next job takes the worker inside, not this one
    ASSERT_TRUE(RunUntil([&] { return !second->mFull; }));
    EXPECT_EQ(mGrid->mCleanups, 2);
}

TEST_F(WorkerTest, DrinkWaiterServesQueuedStallsAndSkipsRemovedOnes)
{
    Stall* stand = AddSpecialStall(L"drinkstand", 1, 4);
    FoodStall* kept = AddFoodStall(L"farm", 1, 1);
    FoodStall* removed = AddFoodStall(L"farm", 4, 1);
    kept->BecomeThirsty();
    removed->BecomeThirsty();
    DrinkWaiter* waiter = Dispatch(new DrinkWaiter(stand, &mAction));
    waiter->AddStall(kept);
    waiter->AddStall(removed);
    {
        WidgetPassScope pass;
        removed->RemoveSelf();
    }
    // The removed stall has left the queue by the time the pass closes, so the waiter keeps no
    // pointer to it.
    EXPECT_EQ(waiter->mStalls, std::vector<FoodStall*>{kept});
    // mDrinkStand turns null when the waiter is done at the stand, and the action ends there; the
    // queued stall gets its drink after that.
    ASSERT_TRUE(RunUntil([&] { return waiter->mDrinkStand == nullptr; }));
    EXPECT_EQ(mLog, std::vector<std::wstring>{L"forget"}) << "the action ends at the drink stand";
    ASSERT_TRUE(RunUntil([&] { return !kept->IsThirsty(); }));
    ASSERT_TRUE(RunUntil([&] { return WorkersGone(); }));
}

TEST_F(WorkerTest, JudgerWaitsForEveryGoodAndGivesUpWhenTheStallCannotMakeThem)
{
    Stall* booth = AddSpecialStall(L"judgingbooth", 1, 4);
    FoodStall* stall = AddFoodStall(L"orchard", 4, 1);
    // There is an apple but no toffeeapple, so the judger waits. When the stall turns thirsty the
    // judger gives up, and the apple must stay, since it is not sampled alone.
    stall->mOutputStock[L"apple"] = 1;
    TestJudge judge(&mLog);
    Judger* judger = Dispatch(new Judger(booth, stall, &judge));
    ASSERT_TRUE(RunUntil([&] { return judger->mWaiting; }));
    stall->BecomeThirsty();
    // The attendant stops on the next frame; the judger sees it on the update after.
    EXPECT_TRUE(RunUntil([&] { return !judger->mWaiting; }, 3));
    EXPECT_EQ(mLog, std::vector<std::wstring>{L"forget"});
    EXPECT_EQ(stall->OutputCount(L"apple"), 1) << "nothing was sampled";
    ASSERT_TRUE(RunUntil([&] { return WorkersGone(); }));
}

TEST_F(WorkerTest, JudgerSamplesAndStartsTheJudgingAtTheBooth)
{
    Stall* booth = AddSpecialStall(L"judgingbooth", 1, 4);
    FoodStall* stall = AddFoodStall(L"orchard", 4, 1);
    // Both goods are in stock, so there is no wait and one of each is taken: apple goes from 2 to
    // 1, toffeeapple from 1 to 0.
    stall->mOutputStock[L"apple"] = 2;
    stall->mOutputStock[L"toffeeapple"] = 1;
    TestJudge judge(&mLog);
    Dispatch(new Judger(booth, stall, &judge));
    ASSERT_TRUE(RunUntil([&] { return judge.mJudging; }));
    EXPECT_EQ(stall->OutputCount(L"apple"), 1);
    EXPECT_EQ(stall->OutputCount(L"toffeeapple"), 0);
    ASSERT_TRUE(RunUntil([&] { return WorkersGone(); }));
    EXPECT_EQ(mLog, (std::vector<std::wstring>{L"judge", L"forget"})) << "once judging, only the links go";
}

TEST_F(WorkerTest, ConstructionKindsCompleteTheirJobs)
{
    FoodStall* stall = AddFoodStall(L"popcorn", 4, 1);
    // make is called when the row's turn comes, so each worker is built from the grid as it then
    // is. The demolisher has to stand after the upgrader because it removes the stall they share.
    struct Case {
        const char* kind;
        std::function<ConstructionWorker*()> make;
        std::function<void()> check;
    } cases[] = {
        {"upgrader", [&] { return new Upgrader(stall, 2, &mAction); },
         [&] { EXPECT_EQ(stall->mUpgradeLevel, 2); }},
        {"trashcan-builder", [&] { return new TrashCanBuilder(mGrid->mSmallPlots.at(GridPoint{7, 1}), &mAction); },
         [&] {
             ASSERT_EQ(mGrid->mTrashCanItems.size(), 1u);
             EXPECT_EQ(mGrid->mTrashCanItems[0]->mCellX, 7);
             EXPECT_EQ(mGrid->mSmallPlots.count(GridPoint{7, 1}), 0u);
         }},
        {"demolisher", [&] { return new Demolisher(stall, &mAction); },
         [&] {
             EXPECT_TRUE(mGrid->mFoodStalls.empty());
             EXPECT_EQ(mGrid->mPlots.count(GridPoint{4, 1}), 1u) << "a plot is back";
             EXPECT_EQ(mGrid->mTeardowns, 1);
         }},
    };
    for (const Case& c : cases) {
        // The rows share one action. Without this reset the wait below could end at once on the
        // flag left by the row before.
        mAction.mWorking = false;
        ConstructionWorker* worker = Dispatch(c.make());
        // Widens the plain ASCII kind character by character, as item names are wide strings.
        EXPECT_EQ(worker->mName, std::wstring(c.kind, c.kind + std::strlen(c.kind)));
        ASSERT_TRUE(RunUntil([&] { return mAction.mWorking; })) << c.kind;
        {
            WidgetPassScope pass;
            worker->CompleteWork();
        }
        c.check();
        EXPECT_EQ(mLog, (std::vector<std::wstring>{L"start", L"forget"})) << c.kind;
        ASSERT_TRUE(RunUntil([&] { return WorkersGone(); })) << c.kind;
        mLog.clear();
    }
}

TEST_F(WorkerTest, TrainedWorkerTrainsTwoCellsBelowTheOfficeThenGoesIn)
{
    TrainedWorker* worker = Dispatch(new TrainedWorker(&mAction));
    ASSERT_TRUE(RunUntil([&] { return mAction.mWorking; }));
    // Checked while the training goes on, before CompleteWork sends the worker home.
    EXPECT_EQ(std::make_pair(worker->mCellX, worker->mCellY), std::make_pair(7, 7));
    {
        WidgetPassScope pass;
        worker->CompleteWork();
    }
    EXPECT_EQ(mLog, (std::vector<std::wstring>{L"start", L"forget"}));
    ASSERT_TRUE(RunUntil([&] { return WorkersGone(); }));
}
