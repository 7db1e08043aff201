/*
 * Checks how stalls are made from a name, placed on the grid, upgraded, removed and described to
 * the info panel. The factory test needs no grid and loads and drops the tables itself; the others
 * stand on the StallsTest fixture with its grid, cash and office. Stalls are changed inside a
 * widget pass, and the effects are then read from the grid's appeal, its map of plots and the
 * tracker's events.
 */
#include "game/world/Stall.h"

#include <gtest/gtest.h>

#include "WorldFixture.h"
#include "game/world/SpecialStalls.h"
#include "game/world/TrashCan.h"

using worldtest::StallsTest;

namespace {

// The script variables a panel would get, read back as text.
class PanelScript : public AnimationWidget {
public:
    PanelScript() : AnimationWidget(std::wstring(), 0, 0, false) {}
    std::wstring Get(const std::wstring& name)
    {
        // A variable that was never set reads as empty text, so an expected empty value is met by
        // a missing variable too.
        const std::wstring* value = FindVariable(name);
        return value ? *value : std::wstring();
    }
};

}  // namespace

TEST(CreateStallTest, NamesAreTestedInOrderAndSpecialStallsTakeTheirFixedNames)
{
    worldtest::LoadWorldTables();
    // The names holding two kinds show the order of the tests: "drinkstand_bandstand" becomes a
    // band, so that is tried before the drink stand, and "judgingbooth_drinkstand" shows the drink
    // stand is tried before the judging booth. Whatever matches none, even "unknown", becomes a
    // food stall.
    struct Case {
        const wchar_t* name;
        const char* kind;
        const wchar_t* madeAs;
    } cases[] = {
        {L"bandstand", "band", L"bandstand"},
        {L"drinkstand2", "drink", L"drinkstand"},
        {L"drinkstand_bandstand", "band", L"bandstand"},
        {L"judgingbooth_drinkstand", "drink", L"drinkstand"},
        {L"judgingbooth2", "judge", L"judgingbooth"},
        {L"popcorn2", "food", L"popcorn2"},
        {L"unknown", "food", L"unknown"},
    };
    for (const Case& c : cases) {
        Stall* stall = CreateStall(c.name);
        const char* kind = dynamic_cast<Band*>(stall)           ? "band"
                           : dynamic_cast<DrinkStand*>(stall)   ? "drink"
                           : dynamic_cast<JudgingBooth*>(stall) ? "judge"
                           : dynamic_cast<FoodStall*>(stall)    ? "food"
                                                                : "none";
        EXPECT_STREQ(kind, c.kind) << c.name;
        // A special stall drops what follows its kind, so "drinkstand2" is named "drinkstand",
        // while a food stall keeps its full name with the upgrade number.
        EXPECT_EQ(stall->mName, c.madeAs) << c.name;
        // The stall was never added to a grid, so the test still owns it.
        delete stall;
    }
    // With no fixture to tidy up, the shared tables are emptied here for the tests that follow.
    worldtest::DropWorldConstants();
    gGameData().Clear();
}

TEST_F(StallsTest, StallPlacesItsTwoRowsAndItsAccessCell)
{
    FoodStall* stall = AddFoodStall(L"popcorn2", 4, 1);
    // Upgrades count from 0, so "popcorn2" is upgrade 1.
    EXPECT_EQ(stall->mUpgradeLevel, 1);
    EXPECT_EQ(stall->mAccessX, 4);
    // The access cell lies two rows below the stall's own: 1 + 2 = 3.
    EXPECT_EQ(stall->mAccessY, 3);
    // The back part takes the key of the row above (1 - 1 = 0) plus 1, and the front part that of
    // the row below (1 + 1 = 2) minus 1. The two parts need separate depths so that a person can
    // be drawn between them.
    EXPECT_EQ(stall->mDepth, MakeDrawOrderKey(4, 0, true) + 1);
    ASSERT_NE(stall->mFrontWidget, nullptr);
    EXPECT_EQ(stall->mFrontWidget->mDepth, MakeDrawOrderKey(4, 2, true) - 1);
    EXPECT_EQ(stall->mFrontWidget->mParent, mGrid);
    EXPECT_EQ(mGrid->mPlots.count(GridPoint{4, 1}), 0u) << "the stall took the plot's cell";
}

TEST_F(StallsTest, JoiningLeavingAndUpgradingReportAndMoveTheAppeal)
{
    // Changes are measured from this value, so the test does not depend on the appeal the
    // fixture's level starts with.
    const int appeal = mGrid->mAppeal;
    FoodStall* stall = AddFoodStall(L"popcorn", 1, 1);
    // +2 for the upgrade, +1 share for the food stall, -1 while it has no stock.
    EXPECT_EQ(mGrid->mAppeal, appeal + 2);
    Tracker().mEvents.clear();
    {
        WidgetPassScope pass;
        stall->SetUpgrade(2);
    }
    // An upgrade leaves under the old name and joins under the new one before the purchase is
    // reported.
    EXPECT_EQ(Tracker().mEvents, (std::vector<std::wstring>{L"own popcorn stall -1", L"own popcorn3 stall 1",
                                                          L"buy popcorn3 stall 1"}));
    // Counted from the start, this is 3 more than the first popcorn stall gave; the old upgrade's
    // appeal is taken back, not added to.
    EXPECT_EQ(mGrid->mAppeal, appeal + 5);
    EXPECT_EQ(mGrid->mPlots.count(GridPoint{1, 1}), 0u) << "the plot made on the way went again";
    Tracker().mEvents.clear();
    {
        WidgetPassScope pass;
        stall->RemoveSelf();
    }
    EXPECT_EQ(Tracker().mEvents, std::vector<std::wstring>{L"own popcorn3 stall -1"});
    // Removal must give back exactly what joining and upgrading added, or the appeal would drift
    // with every rebuilt stall.
    EXPECT_EQ(mGrid->mAppeal, appeal);
    EXPECT_EQ(mGrid->mPlots.count(GridPoint{1, 1}), 1u) << "a plot is back on the cell";
}

TEST_F(StallsTest, PurchaseReasonsComeInOrder)
{
    FoodStall* stall = AddFoodStall(L"popcorn", 1, 1);
    // Available workers are those hired less those out. With 1 hired and 1 out the reason is an
    // unavailable worker; with none hired it is the need to hire. The last case asks for the
    // stall's present upgrade, which is reported alone although cash and workers are lacking too.
    struct Case {
        int cash;
        int hired;
        int out;
        int level;
        std::vector<std::wstring> reasons;
    } cases[] = {
        {1000, 2, 0, 1, {}},
        {10, 2, 0, 1, {L"cannot_afford_stall"}},
        {10, 0, 0, 1, {L"cannot_afford_stall", L"need_to_hire_worker"}},
        {1000, 1, 1, 2, {L"worker_unavailable"}},
        {10, 0, 0, 0, {L"same_stall_upgrade"}},
    };
    for (const Case& c : cases) {
        mCash = c.cash;
        gOffice->mHired = c.hired;
        gOffice->mAvailable = c.hired - c.out;
        EXPECT_EQ(stall->ListUpgradeReasons(c.level), c.reasons) << c.cash << " " << c.hired << " " << c.level;
    }
    mCash = 10;
    gOffice->mAvailable = 0;
    gOffice->mHired = 0;
    EXPECT_EQ(ListUpgradeReasonsByName(L"farm2"),
              (std::vector<std::wstring>{L"cannot_afford_stall", L"need_to_hire_worker"}));
}

TEST_F(StallsTest, WithoutAnOfficeNoWorkerIsAvailable)
{
    {
        WidgetPassScope pass;
        gOffice->RemoveSelf();
    }
    { WidgetPassScope flush; }
    ASSERT_EQ(gOffice, nullptr);
    // A missing office counts as nobody hired, not as everybody being out.
    EXPECT_EQ(ListUpgradeReasonsByName(L"farm"), std::vector<std::wstring>{L"need_to_hire_worker"});
    EXPECT_EQ(TrashCan::ListPurchaseReasons(), std::vector<std::wstring>{L"need_to_hire_worker"});
}

TEST_F(StallsTest, UpgradeVariablesFollowTheEnabledFeatures)
{
    FoodStall* crafter = AddFoodStall(L"popcorn", 1, 1);
    FoodStall* rancher = AddFoodStall(L"farm", 4, 1);
    // The popcorn stall offers its upgrades together: disabling one of three leaves a count of 2,
    // and disabling two leaves just the present one, so nothing is offered. The farm goes step by
    // step and names only its next upgrade.
    struct Case {
        FoodStall* stall;
        std::set<std::wstring> disabled;
        std::vector<std::pair<std::wstring, std::wstring>> expected;
    } cases[] = {
        {crafter,
         {},
         {{L"stall-has-upgrade", L"1"},
          {L"stall-upgrades", L"3"},
          {L"upgrade-0", L"popcorn"},
          {L"upgrade-0-disabled", L"1"},
          {L"upgrade-2", L"popcorn3"},
          {L"upgrade-2-disabled", L"0"}}},
        {crafter, {L"popcorn3"}, {{L"stall-has-upgrade", L"1"}, {L"stall-upgrades", L"2"}}},
        {crafter, {L"popcorn2", L"popcorn3"}, {{L"stall-has-upgrade", L"0"}, {L"stall-upgrades", L""}}},
        {rancher,
         {},
         {{L"sequential-upgrades", L"1"},
          {L"stall-has-upgrade", L"1"},
          {L"stall-next-upgrade-level", L"1"},
          {L"stall-next-upgrade", L"farm2"}}},
        {rancher, {L"farm2"}, {{L"stall-has-upgrade", L"0"}, {L"stall-next-upgrade", L""}}},
    };
    for (const Case& c : cases) {
        // The set is replaced for each case, so what one case disables does not carry over to the
        // next.
        gLevelDefinitions()[0].mDisabledFeatures = c.disabled;
        // A new panel for each case keeps variables set by an earlier one from meeting the
        // expectations.
        PanelScript panel;
        c.stall->SetInfoVariables(&panel);
        EXPECT_EQ(panel.Get(L"stall-name"), c.stall->mUpgrade->mName);
        for (const auto& [name, value] : c.expected)
            EXPECT_EQ(panel.Get(name), value) << c.stall->mName << " " << name;
    }
}
