/*
 * Exercises food stalls placed on the test grid: crafting goods from inputs, thirst, customer
 * eligibility, prices and selling, and the signs a stall puts up. A typical test adds a stall by
 * its upgrade name, writes stock straight into the stall's maps, lets time pass with Frames or
 * Updates and reads the counts back. Side effects are checked where they land: Tracker() collects
 * sounds, sale events and cash, and mGrid holds the appeal. Where a test edits the global game
 * data or level definition, it does so before adding the stall that is to pick the change up.
 */
#include "game/world/FoodStall.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "HudTestSupport.h"
#include "WorldFixture.h"
#include "game/world/Signboard.h"

using worldtest::StallsTest;

namespace {

// std::count returns a signed difference, so the cast lets the result be compared with unsigned
// literals such as 0u without a sign mismatch.
size_t CountOf(const std::vector<std::wstring>& list, const std::wstring& item)
{
    return size_t(std::count(list.begin(), list.end(), item));
}

}  // namespace

TEST_F(StallsTest, CraftingCapsOutputsAtNineButStillConsumesInputs)
{
    FoodStall* stall = AddFoodStall(L"orchard", 1, 1);
    // Apple starts at the cap of 9 and toffeeapple at 4, so one cycle should give 9 and 5. One
    // full output does not stop the craft; only when both stand at 9 does CanCraft turn false.
    stall->mOutputStock[L"apple"] = 9;
    stall->mOutputStock[L"toffeeapple"] = 4;
    Frames(150);
    EXPECT_EQ(stall->OutputCount(L"apple"), 9);
    EXPECT_EQ(stall->OutputCount(L"toffeeapple"), 5);
    stall->mOutputStock[L"toffeeapple"] = 9;
    EXPECT_FALSE(stall->CanCraft()) << "every output full";
}

TEST_F(StallsTest, AGoodListedTwiceNeedsTwoAndCountsStayInRange)
{
    FoodStall* stall = AddFoodStall(L"popcorn2", 1, 1);
    // Corn is listed twice for this upgrade, so a single corn must not be enough: 1 gives false
    // and 2 gives true.
    struct Case {
        int corn;
        bool can;
    } cases[] = {{0, false}, {1, false}, {2, true}, {9, true}};
    for (const Case& c : cases) {
        stall->mInputStock[L"corn"] = c.corn;
        EXPECT_EQ(stall->CanCraft(), c.can) << c.corn;
    }
    stall->mInputStock[L"corn"] = 2;
    Frames(200);
    EXPECT_EQ(stall->InputCount(L"corn"), 0) << "one cycle takes both";
    EXPECT_EQ(stall->OutputCount(L"popcorn"), 1);
    // The store is empty after the cycle, so adding 50 shows the upper limit of 9. Adding -50 must
    // then leave the 9 as it is.
    stall->AddInput(L"corn", 50);
    EXPECT_EQ(stall->InputCount(L"corn"), 9);
    stall->AddInput(L"corn", -50);
    EXPECT_EQ(stall->InputCount(L"corn"), 9) << "nothing is taken away by adding";
}

TEST_F(StallsTest, MissingInputsSignSoundsOnlyWhenItAppearsInPlay)
{
    FoodStall* stall = AddFoodStall(L"popcorn", 1, 1);
    // A stall added without corn shows its sign at once but makes no sound; the sound belongs to a
    // shortage that comes up later.
    EXPECT_NE(stall->mMissingInputsSign, nullptr);
    EXPECT_EQ(CountOf(Tracker().mSounds, L"run_out_of_inventory"), 0u) << "quiet when added";
    stall->AddInput(L"corn", 1);
    EXPECT_EQ(stall->mMissingInputsSign, nullptr);
    // The cycle uses up the only corn, so the stall runs short during play: the sign comes back,
    // this time with one sound.
    Frames(200);
    EXPECT_EQ(stall->OutputCount(L"popcorn"), 1);
    EXPECT_NE(stall->mMissingInputsSign, nullptr);
    EXPECT_EQ(CountOf(Tracker().mSounds, L"run_out_of_inventory"), 1u);
    {
        // Upgrading may put the sign up anew, but the sound count has to stay at 1.
        WidgetPassScope pass;
        stall->SetUpgrade(2);
    }
    EXPECT_EQ(CountOf(Tracker().mSounds, L"run_out_of_inventory"), 1u) << "quiet when upgraded";
}

TEST_F(StallsTest, ThirstCountsOnlyWithThirstAndStartsOnlyWithDrinkstand)
{
    // With both features on, the countdown starts at 300 and ends in thirst. Without "thirst" it
    // still starts at 300 but does not run out; without "drinkstand" it stays at 0.
    struct Case {
        std::set<std::wstring> disabled;
        int firstCountdown;
        bool thirstyAfter;
    } cases[] = {
        {{}, 300, true},
        {{L"thirst"}, 300, false},
        {{L"drinkstand"}, 0, false},
    };
    int x = 1;
    for (const Case& c : cases) {
        // The countdown is set when the stall is added, so the disabled features must be in place
        // before AddFoodStall.
        gLevelDefinitions()[0].mDisabledFeatures = c.disabled;
        // The stalls stand at (1, 1), (4, 1) and (7, 4), so they do not share cells.
        FoodStall* stall = AddFoodStall(L"farm", x, x == 7 ? 4 : 1);
        x += 3;
        EXPECT_EQ(stall->mThirst, c.firstCountdown);
        Updates(300);
        EXPECT_EQ(stall->IsThirsty(), c.thirstyAfter);
        if (!c.thirstyAfter)
            continue;
        EXPECT_EQ(CountOf(Tracker().mSounds, L"cough"), 1u);
        // With 5 corn in stock, thirst is the only reason left for HasStock and the eligibility
        // check to say no.
        stall->mOutputStock[L"corn"] = 5;
        EXPECT_FALSE(stall->CanCraft());
        EXPECT_FALSE(stall->HasStock());
        EXPECT_FALSE(stall->IsEligibleForCustomer(false));
        // The first drink ends the thirst and starts a countdown of 2000. The second reaches a
        // stall that is not thirsty and adds 1000 to make 3000, and both play the delivery sound.
        stall->QuenchThirst(1);
        EXPECT_FALSE(stall->IsThirsty());
        EXPECT_EQ(stall->mThirst, 2000);
        stall->QuenchThirst(0);
        EXPECT_EQ(stall->mThirst, 3000) << "a drink for a stall that is not thirsty lengthens its countdown";
        EXPECT_EQ(CountOf(Tracker().mSounds, L"deliver_drink"), 2u);
    }
}

TEST_F(StallsTest, CustomerEligibilityStrictAndNot)
{
    FoodStall* stall = AddFoodStall(L"farm", 1, 1);
    // Any stock is enough for the loose check, while the strict one also weighs the stock against
    // those already there: 1 good with 2 customers passes, 1 with 3 fails, 2 with 3 passes. A
    // desirability of exactly 0 shuts the stall out even with 5 goods, but -0.5 does not.
    struct Case {
        float desirability;
        int stock;
        int customers;
        bool strict;
        bool notStrict;
    } cases[] = {
        {1.0f, 0, 0, false, false}, {1.0f, 1, 2, true, true},  {1.0f, 1, 3, false, true},
        {1.0f, 2, 3, true, true},   {0.0f, 5, 0, false, false}, {-0.5f, 5, 0, true, true},
    };
    // Owns the persons, while the stall's list holds plain pointers to them. When the vector grows
    // it moves only the unique_ptrs, so those pointers stay valid.
    std::vector<std::unique_ptr<Person>> customers;
    for (const Case& c : cases) {
        // This writes through the stall's pointer to a const upgrade, so the value outlasts the
        // loop and is put back to 1 at the end of the test.
        const_cast<StallUpgrade*>(stall->mUpgrade)->mDesirability = c.desirability;
        stall->mOutputStock[L"corn"] = c.stock;
        stall->mPersons.clear();
        for (int i = 0; i < c.customers; ++i) {
            customers.push_back(std::make_unique<Person>(L"customer", 0, 7));
            stall->mPersons.push_back(customers.back().get());
        }
        EXPECT_EQ(stall->IsEligibleForCustomer(true), c.strict) << c.desirability << " " << c.stock << " " << c.customers;
        EXPECT_EQ(stall->IsEligibleForCustomer(false), c.notStrict) << c.stock << " " << c.customers;
    }
    // The stall's list is emptied before the persons are destroyed, so it is not left with
    // dangling pointers.
    stall->mPersons.clear();
    customers.clear();
    const_cast<StallUpgrade*>(stall->mUpgrade)->mDesirability = 1.0f;
}

TEST_F(StallsTest, PricesWithARankAndSelling)
{
    FoodStall* stall = AddFoodStall(L"orchard", 1, 1);
    EXPECT_EQ(stall->GetPrice(5), 5);
    stall->SetJudgeRank(1);
    // 1.5 x 5 is 7.5, and the half rounds up to 8.
    EXPECT_EQ(stall->GetPrice(5), 8) << "1.5 x 5 rounded";
    EXPECT_NE(stall->mJudgeIcon, nullptr);
    stall->ClearJudgeRank();
    EXPECT_EQ(stall->mJudgeIcon, nullptr);
    // Drops what the set-up and the rank recorded, so that the event count below covers sales
    // only.
    Tracker().mEvents.clear();

    stall->Sell();
    EXPECT_TRUE(Tracker().mEvents.empty()) << "nothing sells from an empty stock";
    EXPECT_EQ(Tracker().mCash, 0);

    stall->mOutputStock[L"apple"] = 1;
    stall->mOutputStock[L"toffeeapple"] = 1;
    stall->Sell();
    stall->Sell();
    EXPECT_EQ(Tracker().mEvents.size(), 2u);
    // One good goes per call. Checking the sum of both prices leaves open which of the two is sold
    // first.
    EXPECT_EQ(Tracker().mCash, 4 + 7);
    EXPECT_EQ(stall->OutputCount(L"apple") + stall->OutputCount(L"toffeeapple"), 0);
}

TEST_F(StallsTest, StockedBookkeepingGoesThroughTheGrid)
{
    const int appeal = mGrid->mAppeal;
    FoodStall* stall = AddFoodStall(L"farm", 1, 1);
    // The stall's own appeal is 2, a food stall of this upgrade adds 1, and having none in stock
    // takes 1 off.
    EXPECT_EQ(mGrid->mAppeal, appeal + 2 + 1 - 1);
    Frames(100);
    EXPECT_TRUE(stall->mHasStock);
    EXPECT_EQ(mGrid->mAppeal, appeal + 2 + 1) << "the first goods lift the penalty";
    // Asking for 5 hands over the single corn there is. The second call gets 0 and makes no sound,
    // which is why one pick-up is counted below.
    EXPECT_EQ(stall->TakeOutput(L"corn", 5), 1);
    EXPECT_EQ(stall->TakeOutput(L"corn", 5), 0);
    EXPECT_FALSE(stall->mHasStock);
    EXPECT_EQ(mGrid->mAppeal, appeal + 2);
    EXPECT_EQ(CountOf(Tracker().mSounds, L"pick_up_inventory"), 1u);
}

TEST_F(StallsTest, SignboardForTheOutputsAndNoneWithout)
{
    FoodStall* orchard = AddFoodStall(L"orchard", 1, 1);
    ASSERT_NE(orchard->mSignboard, nullptr);
    EXPECT_EQ(orchard->mSignboard->mGoods, (std::vector<std::wstring>{L"apple", L"toffeeapple"}));
    // The sign is sorted by cell (3, 3), two cells on from the stall's (1, 1) along both axes.
    EXPECT_EQ(orchard->mSignboard->mDepth, MakeDrawOrderKey(3, 3, true));
    {
        WidgetPassScope pass;
        orchard->SetUpgrade(0);
    }
    ASSERT_NE(orchard->mSignboard, nullptr) << "a new sign for the upgrade";
    // The outputs are emptied before the stall is added, because the sign is made from the outputs
    // listed at that time.
    gGameData().mStallTypes[1].mUpgrades[2].mOutputs.clear();
    FoodStall* empty = AddFoodStall(L"popcorn3", 4, 1);
    EXPECT_EQ(empty->mSignboard, nullptr);
}

TEST_F(StallsTest, ASignShowsEachGoodOnceWithItsIconRowCentred)
{
    worldtest::TestImages images;
    images.Add(L"signboard", 30, 40, 0xFFFFF4DCu);
    images.Add(L"signboard_wide", 90, 40, 0xFFFFF4DCu);
    struct Case {
        std::vector<std::wstring> outputs;
        std::vector<std::wstring> shown;
    } cases[] = {
        {{L"corn"}, {L"corn"}},
        {{L"popcorn", L"popcorn"}, {L"popcorn"}},
        {{L"apple", L"toffeeapple"}, {L"apple", L"toffeeapple"}},
        {{L"apple", L"corn", L"apple", L"toffeeapple"}, {L"apple", L"corn", L"toffeeapple"}},
    };
    int x = 1;
    for (const Case& c : cases) {
        // Each round rewrites the outputs of the same upgrade, and the stall added next builds its
        // sign from the new list.
        gGameData().mStallTypes[2].mUpgrades[0].mOutputs = c.outputs;
        FoodStall* stall = AddFoodStall(L"orchard", x, 1);
        x += 3;
        ASSERT_NE(stall->mSignboard, nullptr);
        const Signboard& sign = *stall->mSignboard;
        EXPECT_EQ(sign.mGoods, c.shown);
        float first, top, dx, dy;
        sign.IconLayout(&first, &top, &dx, &dy);
        // The last icon lies (count - 1) steps after the first. The row is centred when the two
        // positions add up to the width: on a sign 30 wide, a lone icon has to be at 15.
        const float last = first + dx * float(c.shown.size() - 1);
        EXPECT_EQ(first + last, float(sign.mWidth)) << c.shown.size() << " goods: the row is centred";
        EXPECT_GE(first, 0.0f);
        EXPECT_LE(last, float(sign.mWidth));
        // Before the stall's front for one good, between that cell and the next for more.
        const Point a = GridToScreen(stall->mCellX + 2, stall->mCellY + 2);
        // The number of goods shown decides, not the number listed: popcorn listed twice counts as
        // one. For the stall at (1, 1), a is cell (3, 3) and b is cell (4, 3).
        const Point b = c.shown.size() > 1 ? GridToScreen(stall->mCellX + 3, stall->mCellY + 2) : a;
        EXPECT_EQ(int(sign.mX), (a.mX + b.mX) / 2 - sign.mWidth / 2) << c.shown.size() << " goods";
    }
}
