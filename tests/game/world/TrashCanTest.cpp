/*
 * Checks how a trash can changes from fill to fill and what that does to the grid around it.
 * Filling moves the sprite through its stages until the can is full, which costs the grid appeal
 * and takes the can out of the non-full count; cleaning or removing it gives the appeal back. The
 * last test checks the reasons that stop a purchase.
 */
#include "game/world/TrashCan.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "WorldFixture.h"

using worldtest::StallsTest;

TEST_F(StallsTest, TrashCanFillsOneStagePerFillAndTurnsFull)
{
    TrashCan* can = Add(new TrashCan(7, 1));
    const int appeal = mGrid->mAppeal;
    // Each stage uses up 10 of the dirt, with at most one stage per fill: 25 leaves 15 at frame 1,
    // and a fill of 0 then leaves 5 at frame 2. Once full, the can takes no more.
    struct Step {
        float amount;
        int frame;
        float dirt;
        bool full;
    } steps[] = {
        {25, 1, 15, false}, {0, 2, 5, false}, {4, 2, 9, false}, {1, 3, 0, true}, {50, 3, 0, true},
    };
    for (const Step& s : steps) {
        can->Fill(s.amount);
        EXPECT_EQ(can->mSprite->mFrame, s.frame) << s.amount;
        EXPECT_FLOAT_EQ(can->mDirt, s.dirt) << s.amount;
        EXPECT_EQ(can->mFull, s.full) << s.amount;
    }
    EXPECT_EQ(std::count(Tracker().mSounds.begin(), Tracker().mSounds.end(), L"flies"), 1);
    EXPECT_EQ(mGrid->mNonFullTrashCans, 0);
    EXPECT_EQ(mGrid->mAppeal, appeal - 5);
    can->Clean();
    EXPECT_EQ(can->mSprite->mFrame, 0);
    EXPECT_FALSE(can->mFull);
    EXPECT_EQ(mGrid->mAppeal, appeal);
    can->Clean();
    EXPECT_EQ(mGrid->mNonFullTrashCans, 1) << "cleaning an empty can only resets it";
    EXPECT_EQ(std::count(Tracker().mSounds.begin(), Tracker().mSounds.end(), L"clean_trash"), 2);
}

TEST_F(StallsTest, RemovingTheLastFullCanTakesTheFullTrashAppealAway)
{
    TrashCan* can = Add(new TrashCan(7, 1));
    const int appeal = mGrid->mAppeal;
    for (int i = 0; i < 3; ++i)
        can->Fill(10);
    ASSERT_TRUE(can->mFull);
    EXPECT_EQ(mGrid->mAppeal, appeal - 5);
    {
        WidgetPassScope pass;
        can->RemoveSelf();
    }
    // The can left this count when it became full, so its removal must not lower it again.
    EXPECT_EQ(mGrid->mNonFullTrashCans, 0);
    EXPECT_EQ(mGrid->mAppeal, appeal);
    EXPECT_EQ(mGrid->mSmallPlots.count(GridPoint{7, 1}), 1u);
}

TEST_F(StallsTest, TrashCanPurchaseReasons)
{
    // A can costs 40. With nobody hired the only worker reason is the one about hiring, even
    // though none is available either.
    struct Case {
        int cash;
        int hired;
        int available;
        std::vector<std::wstring> reasons;
    } cases[] = {
        {40, 1, 1, {}},
        {39, 1, 1, {L"cannot_afford_trashcan"}},
        {39, 0, 0, {L"cannot_afford_trashcan", L"need_to_hire_worker"}},
        {100, 2, 0, {L"worker_unavailable"}},
    };
    for (const Case& c : cases) {
        mCash = c.cash;
        gOffice->mHired = c.hired;
        gOffice->mAvailable = c.available;
        EXPECT_EQ(TrashCan::ListPurchaseReasons(), c.reasons) << c.cash << " " << c.hired;
    }
}
