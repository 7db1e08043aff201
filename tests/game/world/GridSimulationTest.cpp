/*
 * Runs the grid's simulation over time: the appeal total, customers arriving and choosing stalls,
 * trash filling the cans, and the order of random draws. Start builds a world from stall types,
 * the fixed layout and a level, and Step then advances it update by update. The appeal links the
 * parts: stalls, stock and full cans change it, and it sets how fast customers come. Tests that
 * call Start more than once remove the old menu between rounds.
 */
#include <gtest/gtest.h>

#include <map>

#include "WorldTestSupport.h"
#include "base/Random.h"
#include "game/world/Customer.h"
#include "game/world/FoodStall.h"
#include "game/world/TrashCan.h"

using namespace worldtest;

namespace {

// Two stalls on plots beside a walkway, two small plots, one spawn point.
const std::vector<std::string> kLayout = {
    "DBBBBBBB",  //
    "ACAACAFF",  //
    "ABBBBBBB",  //
    "ABBBBBBB",  //
};

class GridSimulationTest : public WorldTest {
protected:
    void Start(const std::vector<StallPlacement>& stalls, const std::vector<GridPoint>& cans,
               const std::set<std::wstring>& disabled = {})
    {
        // Each entry is a name, an appeal and a desirability. The weights 1 and 3 make cider three
        // times as likely to be chosen as popcorn, and "closed" with 0 attracts nobody.
        SetStallTypes({{L"popcorn", 2, 1.0f}, {L"cider", 0, 3.0f}, {L"closed", 0, 0.0f}});
        GridDefinition layout = MakeLayout(L"fair", kLayout);
        layout.mStalls = stalls;
        layout.mTrashCans = cans;
        LevelDefinition level;
        level.mDisabledFeatures = disabled;
        SetLevel(layout, level);
        StartGrid();
    }
    // Returns a list of its own, so RemoveCustomers can take customers out of the grid while
    // looping over it.
    std::vector<Customer*> Customers() const
    {
        std::vector<Customer*> found;
        for (Widget* child : mGrid->mWidgets)
            if (auto* customer = dynamic_cast<Customer*>(child))
                found.push_back(customer);
        return found;
    }
    void RemoveCustomers()
    {
        WidgetPassScope pass;
        for (Customer* customer : Customers())
            customer->RemoveSelf();
    }
};

TEST_F(GridSimulationTest, TheAppealIsTheSumOfItsPartsEachKeptAsADifference)
{
    Start({{1, 1, L"popcorn"}, {4, 1, L"cider"}}, {{6, 1}, {7, 1}});
    // start 1 + stall appeals 2 + 0 + one per food stall of each upgrade (stocked: no penalty).
    EXPECT_EQ(mGrid->mAppeal, 1 + 2 + 0 + 1 + 1);
    // Cider's only stocked stall drops out, which costs 1 and brings the appeal from 5 to 4.
    mGrid->ChangeStockedCount(L"cider", -1);
    EXPECT_EQ(mGrid->mAppeal, 4);
    mGrid->ChangeStockedCount(L"cider", -1);  // still none in stock: the penalty is not added twice
    EXPECT_EQ(mGrid->mAppeal, 4);
    mGrid->ChangeStockedCount(L"cider", 2);
    EXPECT_EQ(mGrid->mAppeal, 5);
    // An upgrade nobody uses any more adds nothing.
    mGrid->ChangeUpgradeCount(L"taffy", 1);
    mGrid->ChangeUpgradeCount(L"taffy", -1);
    EXPECT_EQ(mGrid->mAppeal, 5);
    EXPECT_EQ(mGrid->mUpgradeStats[L"taffy"].mPenalty, 0);
}

TEST_F(GridSimulationTest, TheFullTrashAppealComesOnceWhenTheLastCanFillsAndGoesWhenOneIsEmptied)
{
    Start({{1, 1, L"popcorn"}}, {{6, 1}, {7, 1}});
    const int appeal = mGrid->mAppeal;
    TrashCan* first = mGrid->mTrashCanItems[0];
    TrashCan* second = mGrid->mTrashCanItems[1];
    // Three fills of 10 make a can full. The appeal stays the same as long as the other can still
    // has room.
    for (int i = 0; i < 3; ++i)
        first->Fill(10);
    EXPECT_TRUE(first->mFull);
    EXPECT_EQ(mGrid->mAppeal, appeal);
    // A customer waiting at the stall is sent home when the last can fills up.
    Step(1);
    ASSERT_EQ(Customers().size(), 1u);
    Customer* customer = Customers()[0];
    for (int i = 0; i < 3; ++i)
        second->Fill(10);
    EXPECT_EQ(mGrid->mNonFullTrashCans, 0);
    EXPECT_EQ(mGrid->mAppeal, appeal - 3);
    EXPECT_EQ(customer->mState, Customer::kLeaving);
    second->Clean();
    EXPECT_EQ(mGrid->mAppeal, appeal);
    // One "flies" for each can as it fills up, then the cleaning.
    EXPECT_EQ(Tracker().mSounds, (std::vector<std::wstring>{L"flies", L"flies", L"clean_trash"}));
}

TEST_F(GridSimulationTest, WithoutCansThereIsNoFullTrashAppealAndRemovingTheLastCanSendsNobodyAway)
{
    Start({{1, 1, L"popcorn"}}, {{6, 1}});
    Step(1);
    ASSERT_EQ(Customers().size(), 1u);
    const int appeal = mGrid->mAppeal;
    {
        WidgetPassScope pass;
        mGrid->mTrashCanItems[0]->RemoveSelf();
    }
    // The count is 0 here because there are no cans, not because they are full, so neither the -3
    // appeal nor the sending home may follow.
    EXPECT_EQ(mGrid->mNonFullTrashCans, 0);
    EXPECT_EQ(mGrid->mTrashCanAppeal, 0);
    EXPECT_EQ(mGrid->mAppeal, appeal);
    EXPECT_EQ(Customers()[0]->mState, Customer::kWalkingToStall);
}

TEST_F(GridSimulationTest, CustomersComeAtRateOverAppealAndAtLeastAtThePaceOfAppealOne)
{
    struct Case {
        int spawnRate;
        int appealChange;
        int updates;
        size_t customers;
    };
    // Start appeal 1 + 2 + 1 = 4 with popcorn alone; the first customer comes at once.
    gIntConstantMap().Set(L"customer_purchase_time", 100000);  // they all stay at the stall
    // The first case has appeal 4 + 1 = 5, so customers come every 400 / 5 = 80 updates: at 1, 81,
    // 161 and 241, four within 300. The others have appeal -6 and 0, which count as 1, so they
    // come every 100 updates: at 1, 101 and 201.
    for (const Case& c : {Case{400, 1, 300, 4}, Case{100, -10, 250, 3}, Case{100, -4, 250, 3}}) {
        gIntConstantMap().Set(L"customer_spawn_rate", c.spawnRate);
        Start({{1, 1, L"popcorn"}}, {});
        mGrid->ChangeAppeal(c.appealChange);
        Step(c.updates);
        EXPECT_EQ(Customers().size(), c.customers) << c.spawnRate << " " << c.appealChange;
        {
            WidgetPassScope pass;
            mMenu->RemoveSelf();
        }
    }
}

TEST_F(GridSimulationTest, WithNoStallToServeTheCountdownWaitsAndTheNextCustomerComesAtOnce)
{
    Start({{1, 1, L"closed"}}, {});
    Step(20);
    EXPECT_TRUE(Customers().empty());
    // The countdown is held just above 0 while no stall can be served, so the next customer needs
    // only one more update.
    EXPECT_FLOAT_EQ(mGrid->mSpawnTimer, 0.01f);
    Stall* stall = CreateStall(L"popcorn");
    stall->SetCell(4, 1);
    {
        WidgetPassScope pass;
        mGrid->AddWidget(stall);
        // The stall needs goods as well, since one without stock is not eligible for customers.
        StockStall(static_cast<FoodStall*>(stall));
    }
    Step(1);
    EXPECT_EQ(Customers().size(), 1u);
}

TEST_F(GridSimulationTest, StallsAreChosenInProportionToTheirWeights)
{
    // With a rate of 0 a customer comes on practically every update, which gives a large sample
    // quickly.
    gIntConstantMap().Set(L"customer_spawn_rate", 0);
    SeedRandom(1234);
    Start({{1, 1, L"popcorn"}, {4, 1, L"cider"}}, {});
    std::map<std::wstring, int> visits;
    for (int i = 0; i < 4000; ++i) {
        Step(1);
        for (Customer* customer : Customers())
            ++visits[customer->mStall->mName];
        // Customers are removed after each update, so none is counted twice and no queue builds up
        // to change which stalls are eligible.
        RemoveCustomers();
    }
    const int total = visits[L"popcorn"] + visits[L"cider"];
    EXPECT_GT(total, 3900);
    // The expected share is 1 / (1 + 3) = 0.25. For 4000 draws the standard deviation is about
    // 0.007, so 0.03 leaves ample room.
    EXPECT_NEAR(double(visits[L"popcorn"]) / total, 0.25, 0.03);
    // A wanted good weighs "goal_desirability".
    Tracker().mWanted = {L"popcorn"};
    visits.clear();
    for (int i = 0; i < 2000; ++i) {
        Step(1);
        for (Customer* customer : Customers())
            ++visits[customer->mStall->mName];
        RemoveCustomers();
    }
    // Being wanted raises popcorn's weight from 1 to 5 against cider's 3, hence 5 / 8.
    EXPECT_NEAR(double(visits[L"popcorn"]) / (visits[L"popcorn"] + visits[L"cider"]), 5.0 / 8, 0.04);
}

TEST_F(GridSimulationTest, TrashFillsByCustomersTimesStepsOnlyWithBothFeatures)
{
    struct Case {
        std::set<std::wstring> disabled;
        float timerAfterSetup;
        bool fills;
    };
    // Without "trash" the timer is still set to 50 but nothing gets dirty; without "trashcan" the
    // timer is not even started.
    for (const Case& c : {Case{{}, 50, true}, Case{{L"trash"}, 50, false}, Case{{L"trashcan"}, 0, false}}) {
        std::set<std::wstring> disabled = c.disabled;
        // No real customers may arrive, because they would change the count that the test sets by
        // hand.
        disabled.insert(L"customers");
        Start({{1, 1, L"popcorn"}}, {{6, 1}}, disabled);
        EXPECT_FLOAT_EQ(mGrid->mTrashTimer, c.timerAfterSetup);
        mGrid->mCustomers = 20;  // counted, not walking: 20 dirt a tick
        Step(49);
        EXPECT_EQ(mGrid->mTrashCanItems[0]->mSprite->mFrame, 0);
        Step(1);  // the 50th update ends the period
        TrashCan* can = mGrid->mTrashCanItems[0];
        EXPECT_EQ(can->mSprite->mFrame, c.fills ? 1 : 0);
        EXPECT_FLOAT_EQ(can->mDirt, c.fills ? 10 : 0);
        mGrid->mCustomers = 0;
        {
            WidgetPassScope pass;
            mMenu->RemoveSelf();
        }
    }
}

// The hook is a plain function and cannot capture anything, so it reaches the test's list through
// this pointer.
std::vector<std::string>* gDraws = nullptr;
void RecordDraw(char kind, double limit)
{
    // Joins the kind of draw and its limit cut to a whole number, so an integer draw below 2 reads
    // "i2".
    gDraws->push_back(kind + std::to_string(int(limit)));
}

TEST_F(GridSimulationTest, ATrashTickAndASpawnDrawInTheirOrder)
{
    gRealConstantMap().Set(L"walking_speed_variance", 2);
    // This rate makes the trash period so short that the first update already ends it, which puts
    // the trash draw and the spawn draws into a single step.
    gRealConstantMap().Set(L"trash_fill_rate", 0.5f);
    Start({{1, 1, L"popcorn"}, {4, 1, L"cider"}}, {{6, 1}, {7, 1}});
    std::vector<std::string> draws;
    gDraws = &draws;
    // Set only after Start, so draws made while building the world are left out, and removed right
    // after the step.
    gRandomDrawHook = RecordDraw;
    Step(1);
    gRandomDrawHook = nullptr;
    // The can, the stall's float (weights 1 + 3), the spawn point, then the new
    // customer's speed variance, sex and letter.
    EXPECT_EQ(draws, (std::vector<std::string>{"i2", "f4", "i1", "f2", "i2", "i3"}));
}

}  // namespace

namespace {

TEST_F(GridSimulationTest, TheTrashCountLogsItsCallAndTheValuesBeforeAndAfter)
{
    Start({{1, 1, L"popcorn"}}, {{6, 1}});
    const int appeal = mGrid->mAppeal;
    std::vector<std::string> lines;
    {
        ScopedTestLog log;
        // The single can is counted out directly, without being filled; reaching 0 applies the
        // appeal of -3 that the last line shows.
        mGrid->ChangeNonFullTrashCans(-1);
        lines = log.Lines();
    }
    ASSERT_EQ(lines.size(), 3u);
    // The first is stamped "[MM/DD/YY HH:MM:SS] ", the others are not.
    EXPECT_EQ(lines[0].substr(0, 1), "[");
    // The stamp is 20 characters long with its brackets and the space after it, so the message
    // starts at index 20. It opens with the grid's id in hexadecimal.
    EXPECT_EQ(lines[0].substr(20), FormatNarrowString("%X Grid::ChangeNonFullTrashCans(-1)", unsigned(mGrid->mId)));
    EXPECT_EQ(lines[1], FormatNarrowString("Before: mNonFullTrashCans = 1, mTrashCanAppeal = 0, mAppeal = %d", appeal));
    EXPECT_EQ(lines[2], FormatNarrowString("After: mNonFullTrashCans = 0, mTrashCanAppeal = -3, mAppeal = %d", appeal - 3));
}

}  // namespace
