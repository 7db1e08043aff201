/*
 * Checks how a Grid builds itself from a level layout and then keeps its item lists, the gGrid
 * pointer and the goal tracker in step as things change. The fixture installs a level before a
 * test body runs, and StartGrid builds from whichever level is current, so a test that wants
 * another layout calls SetLevel first. Results are read straight from the grid's lists and from
 * the event strings the tracker recorded. Stalls are added and removed inside a WidgetPassScope
 * that closes before anything is checked.
 */
#include <gtest/gtest.h>

#include "HudTestSupport.h"
#include "WorldTestSupport.h"
#include "game/world/FoodStall.h"
#include "game/world/Office.h"
#include "game/world/Plot.h"
#include "game/world/TrashCan.h"

using namespace worldtest;

namespace {

// Rows are y and characters are x, both from 0. The C cells (2,1) and (1,4) become plots, the F
// cells (5,1) and (5,4) small plots, the D cells spawn points and the E cell the office.
const std::vector<std::string> kLayout = {
    "DBBBBBBB",  //
    "ABCABFAB",  //
    "ABAABAAB",  //
    "ABBBBBBB",  //
    "ACAAAFAB",  //
    "ABBBBEBD",  //
};

std::vector<std::wstring> ItemNames(const Grid* grid)
{
    std::vector<std::wstring> names;
    for (const GridItem* item : grid->mItems)
        names.push_back(FormatString(L"%s(%d,%d)", item->mName.c_str(), item->mCellX, item->mCellY));
    return names;
}

class GridTest : public WorldTest {
protected:
    // The stall at (2,1) and the can at (5,1) lie on a C and an F cell, so setup has a plot and a
    // small plot to replace. Moving either one changes the item lists that the tests expect.
    GridTest()
    {
        SetStallTypes({{L"popcorn", 2, 1.0f}, {L"cider", 1, 1.0f}});
        GridDefinition layout = MakeLayout(L"fair", kLayout);
        layout.mStalls = {{2, 1, L"popcorn"}};
        layout.mTrashCans = {{5, 1}};
        LevelDefinition level;
        level.mWorkers = 2;
        SetLevel(layout, level);
    }
};

TEST_F(GridTest, SetupScansColumnByColumnThenPlacesStallsCansAndTheOffice)
{
    Grid* grid = StartGrid();
    EXPECT_EQ(gGrid, grid);
    EXPECT_TRUE(grid->mReady);
    ASSERT_EQ(grid->mSpawnPoints.size(), 2u);
    EXPECT_EQ(grid->mSpawnPoints[0], (GridPoint{0, 0}));
    EXPECT_EQ(grid->mSpawnPoints[1], (GridPoint{7, 5}));
    // The placed stall and can took the places of the plot and small plot under them.
    EXPECT_EQ(ItemNames(grid), (std::vector<std::wstring>{L"plot(1,4)", L"smallplot(5,4)", L"popcorn(2,1)",
                                                            L"trashcan(5,1)", L"office(5,5)"}));
    EXPECT_EQ(grid->mPlots.size(), 1u);
    EXPECT_EQ(grid->mPlots.count(GridPoint{1, 4}), 1u);
    EXPECT_EQ(grid->mSmallPlots.count(GridPoint{5, 4}), 1u);
    ASSERT_NE(grid->mOffice, nullptr);
    // The office stands in row 5 and is reached from the row above it, 5 - 1 = 4.
    EXPECT_EQ(grid->mOffice->mAccessY, 4);
    EXPECT_EQ(grid->mFoodStalls.size(), 1u);
    EXPECT_EQ(grid->mTrashCanItems.size(), 1u);
    EXPECT_EQ(grid->mNonFullTrashCans, 1);
    // Every item got the level screen's goal tracker and notice interface.
    for (const GridItem* item : grid->mItems) {
        EXPECT_EQ(item->mGoalTracker, &Tracker());
        EXPECT_EQ(item->mGridManager, static_cast<GridManager*>(mMenu));
    }
    EXPECT_EQ(Tracker().mEvents, (std::vector<std::wstring>{L"own popcorn stall 1", L"own trashcan trashcan 1",
                                                          L"own worker worker 2"}));
}

TEST_F(GridTest, ALayoutWithoutAnOfficeCellGetsNoOffice)
{
    std::vector<std::string> rows = kLayout;
    rows[5] = "ABBBBBBD";
    // This replaces the fixture's level before the grid is built. Row 5 has B where the E was, and
    // no stall or can is added to the layout.
    SetLevel(MakeLayout(L"fair", rows));
    Grid* grid = StartGrid();
    EXPECT_EQ(grid->mOffice, nullptr);
    EXPECT_TRUE(grid->mReady);
}

TEST_F(GridTest, RemovingAFoodStallTakesItOutOfEveryListAndTheHighlight)
{
    Grid* grid = StartGrid();
    FoodStall* stall = grid->mFoodStalls.at(0);
    // Highlighting the stall first gives the null check below its meaning, since the pointer has
    // something to lose.
    grid->SetHighlightedItem(stall);
    {
        WidgetPassScope pass;
        stall->RemoveSelf();
    }
    EXPECT_TRUE(grid->mFoodStalls.empty());
    EXPECT_EQ(grid->mHighlightedItem, nullptr);
    EXPECT_FALSE(grid->IsFoodStallOnGrid(stall));
    // A plot stands in its place again.
    EXPECT_EQ(grid->mPlots.count(GridPoint{2, 1}), 1u);
    // The new plot joins at the end of the item list, not at the position the setup scan would
    // have given it.
    EXPECT_EQ(ItemNames(grid).back(), L"plot(2,1)");
}

TEST_F(GridTest, ASecondGridTakesOverTheGlobalAndKeepsItWhenTheFirstGoes)
{
    auto* first = new Grid(nullptr, 0);
    auto* second = new Grid(nullptr, 0);
    EXPECT_EQ(gGrid, second);
    // The first grid may clear gGrid only while it is the current one. By now the pointer names
    // the second, so it has to survive this delete.
    delete first;
    EXPECT_EQ(gGrid, second);
    delete second;
    EXPECT_EQ(gGrid, nullptr);
}

TEST_F(GridTest, CustomerCountsReportOnlyRisesOfTheMaximum)
{
    Grid* grid = StartGrid();
    Tracker().mEvents.clear();
    // The count runs 1, 2, 3, 2 and the maximum 1, 2, 3, 3. Each event carries the rise of the
    // maximum, so the departure still reports, but with 0.
    for (int delta : {1, 1, 1, -1})
        grid->ChangeCustomers(delta);
    EXPECT_EQ(grid->mCustomers, 2);
    EXPECT_EQ(grid->mMaxCustomers, 3);
    EXPECT_EQ(Tracker().mEvents, (std::vector<std::wstring>{L"achieve customer type 1", L"achieve customer type 1",
                                                             L"achieve customer type 1", L"achieve customer type 0"}));
}

TEST_F(GridTest, ReplacingWhereNoPlotStandsRemovesNothing)
{
    Grid* grid = StartGrid();
    const size_t items = grid->mItems.size();
    // Cell (6,0) is a B cell, so there is no plot or small plot to take away, and the null
    // replacement adds nothing either.
    grid->ReplacePlot(6, 0, nullptr);
    grid->ReplaceSmallPlot(6, 0, nullptr);
    EXPECT_EQ(grid->mItems.size(), items);
}

TEST_F(GridTest, FeaturesAreOnUnlessTheLevelDisablesThem)
{
    LevelDefinition level;
    level.mDisabledFeatures = {L"trash"};
    SetLevel(MakeLayout(L"fair", kLayout), level);
    Grid* grid = StartGrid();
    EXPECT_FALSE(grid->IsFeatureEnabled(L"trash"));
    // Feature names match as a whole: disabling "trash" leaves "trashcan" on.
    EXPECT_TRUE(grid->IsFeatureEnabled(L"trashcan"));
    EXPECT_TRUE(grid->IsFeatureEnabled(L"anything"));
}

TEST_F(GridTest, FindersListFoodStallsInAddOrder)
{
    Grid* grid = StartGrid();
    Stall* cider = CreateStall(L"cider");
    cider->SetCell(1, 4);
    {
        WidgetPassScope pass;
        grid->AddWidget(cider);
    }
    ASSERT_EQ(grid->mFoodStalls.size(), 2u);
    // The request names cider first, yet popcorn leads the result because it joined the grid
    // first.
    EXPECT_EQ(grid->FindSupplierStalls({L"cider", L"popcorn"}),
              (std::vector<FoodStall*>{grid->mFoodStalls[0], grid->mFoodStalls[1]}));
    EXPECT_EQ(grid->FindSupplierStalls({L"cider"}), (std::vector<FoodStall*>{grid->mFoodStalls[1]}));
    EXPECT_TRUE(grid->FindSupplierStalls({L"taffy"}).empty());
}

TEST_F(GridTest, APlotThatReplacesTheShownStallIsShownInstead)
{
    UseToolbar();
    Grid* grid = StartGrid();
    FoodStall* stall = grid->mFoodStalls.at(0);
    stall->ButtonPressed(stall->mId);
    ASSERT_EQ(mToolbar->mShownItemId, stall->mId);
    {
        WidgetPassScope pass;
        stall->RemoveSelf();
    }
    Plot* plot = grid->mPlots.at(GridPoint{2, 1});
    // The plot has an id of its own, so the toolbar must move to the new id and not keep the one
    // of the removed stall.
    EXPECT_EQ(mToolbar->mShownItemId, plot->mId);
    EXPECT_EQ(*mToolbar->FindVariable(L"object"), std::to_wstring(plot->mId));
}

}  // namespace

TEST_F(GridTest, AGroundWithoutItsOwnPlotPicturesUsesThePlainOnesQuietly)
{
    TestImages images;
    images.Add(L"fair", 16, 16, 0xFF208020u)->mName = L"fair";
    Image* plain = images.Add(L"buildable_plot", 8, 4, 0xFFC0A060u);
    Image* plainSmall = images.Add(L"smallplot", 4, 4, 0xFF806040u);
    ScopedTestLog log;
    Grid* grid = StartGrid();
    ASSERT_EQ(grid->mPlots.count(GridPoint{1, 4}), 1u);
    ASSERT_EQ(grid->mSmallPlots.count(GridPoint{5, 4}), 1u);
    ASSERT_NE(grid->mPlots.at(GridPoint{1, 4})->mSprite, nullptr);
    EXPECT_EQ(grid->mPlots.at(GridPoint{1, 4})->mSprite->mImage, plain);
    EXPECT_EQ(grid->mSmallPlots.at(GridPoint{5, 4})->mSprite->mImage, plainSmall);
    // Falling back to the plain pictures must leave no log line that mentions a name ending in the
    // ground's suffix.
    for (const std::string& line : log.Lines())
        EXPECT_EQ(line.find("_fair"), std::string::npos) << line;
    grid->SetImage(nullptr);  // the pictures go before the grid does
}
