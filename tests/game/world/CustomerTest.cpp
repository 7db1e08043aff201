/*
 * Walks hand-made customers through buying at a popcorn stall on a small test grid. The fixture
 * builds the grid and its one stall, AddCustomer puts a customer there, and the tests then run
 * updates until it reaches a wanted state or is gone. Between them the cases follow a purchase, a
 * stall that stops serving, a stall removed on the way and the spread of random looks.
 */
#include <gtest/gtest.h>

#include <map>

#include "WorldTestSupport.h"
#include "base/Random.h"
#include "game/world/Customer.h"
#include "game/world/FoodStall.h"

using namespace worldtest;

namespace {

class CustomerTest : public WorldTest {
protected:
    CustomerTest()
    {
        gIntConstantMap().Set(L"customer_purchase_time", 100);
        SetStallTypes({{L"popcorn", 0, 1.0f}});
        GridDefinition layout = MakeLayout(L"fair", {"DBBBB", "ACAAA", "ABBBB", "ABBBB"});
        layout.mStalls = {{1, 1, L"popcorn"}};
        LevelDefinition level;
        level.mDisabledFeatures = {L"customers"};  // made by hand here
        SetLevel(layout, level);
        StartGrid();
        mStall = mGrid->mFoodStalls.at(0);
    }
    Customer* AddCustomer()
    {
        auto* customer = new Customer(0, 0, mStall);
        WidgetPassScope pass;
        mGrid->AddWidget(customer);
        return customer;
    }
    // Updates until the customer reaches the state; how many it took.
    int StepsUntil(Customer* customer, int state, int limit = 2000)
    {
        // The state is read after each update, so a success is at least 1, and -1 for running out
        // of updates fails both kinds of check made on the result.
        for (int i = 1; i <= limit; ++i) {
            Step(1);
            if (customer->mState == state)
                return i;
        }
        return -1;
    }
    // Compares addresses without following the pointer, so it may be asked about a customer that
    // has already left the grid.
    bool OnGrid(Customer* customer) const
    {
        return std::find(mGrid->mWidgets.begin(), mGrid->mWidgets.end(), customer) != mGrid->mWidgets.end();
    }
    FoodStall* mStall = nullptr;
};

TEST_F(CustomerTest, BuysExactlyThePurchaseTimeAfterArrivingAndGoesHomeCarrying)
{
    Customer* customer = AddCustomer();
    EXPECT_EQ(mGrid->mCustomers, 1);
    EXPECT_EQ(mStall->mPersons, (std::vector<Person*>{customer}));
    EXPECT_GT(StepsUntil(customer, Customer::kWaiting), 0);
    EXPECT_EQ(customer->mTarget, mStall);
    // Counting starts with the update after arrival, so the result equals customer_purchase_time
    // exactly.
    EXPECT_EQ(StepsUntil(customer, Customer::kLeaving), 100);
    EXPECT_TRUE(customer->mCarrying);
    EXPECT_TRUE(mStall->mPersons.empty());
    EXPECT_EQ(Tracker().mCash, 3);
    EXPECT_EQ(Tracker().mEvents.back(), L"sell popcorn commodity 1");
    for (int i = 0; i < 500 && OnGrid(customer); ++i)
        Step(1);
    EXPECT_EQ(mGrid->mCustomers, 0);
    EXPECT_EQ(mGrid->mMiles, 0);
}

TEST_F(CustomerTest, AStallThatStopsServingSendsTheWaitingCustomerAwayEmptyHanded)
{
    Customer* customer = AddCustomer();
    StepsUntil(customer, Customer::kWaiting);
    // Half of the purchase time of 100, so nothing has been sold yet.
    Step(50);
    mStall->mThirstySign = new DynamicWidget(0, 0, nullptr, 1.0f);  // a thirsty stall serves nobody
    Step(1);
    EXPECT_EQ(customer->mState, Customer::kLeaving);
    EXPECT_FALSE(customer->mCarrying);
    // The sign was made here and never added to the grid, so the test frees it and clears the
    // stall's pointer to it.
    delete mStall->mThirstySign;
    mStall->mThirstySign = nullptr;
    EXPECT_EQ(Tracker().mCash, 0);
}

TEST_F(CustomerTest, AStallRemovedOnTheWayTurnsTheCustomerBack)
{
    gRealConstantMap().Set(L"customer_walk_speed", 0.5f);
    Customer* customer = AddCustomer();
    Step(40);  // well away from the spawn cell
    ASSERT_EQ(customer->mState, Customer::kWalkingToStall);
    {
        WidgetPassScope pass;
        mStall->RemoveSelf();
    }
    EXPECT_EQ(customer->mState, Customer::kLeaving);
    EXPECT_EQ(customer->mStall, nullptr);
    EXPECT_EQ(customer->mPath.back(), (std::pair<int, int>{0, 0}));
    for (int i = 0; i < 500 && OnGrid(customer); ++i)
        Step(1);
    EXPECT_FALSE(OnGrid(customer));
}

TEST_F(CustomerTest, HalfAreFemaleAndTheThreeLooksAreEquallyLikely)
{
    SeedRandom(77);
    std::map<std::wstring, int> looks;
    for (int i = 0; i < 3000; ++i) {
        Customer customer(0, 0, mStall);
        ++looks[customer.mLook];
    }
    // Two sexes with three looks each; 3000 customers over six looks give 500 apiece.
    ASSERT_EQ(looks.size(), 6u);
    for (const auto& [look, count] : looks)
        EXPECT_NEAR(count, 500, 80) << std::string(look.begin(), look.end());
}

}  // namespace
