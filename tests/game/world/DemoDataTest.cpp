// The demo's data files as the game loads them: every level has its layout, every goal
// a text, every starting stall a stall type and a plot, every trash can a small plot.
#include <gtest/gtest.h>

#include "game/world/GameData.h"
#include "game/world/Grid.h"
#include "game/world/GridDefinition.h"
#include "game/world/LevelDefinition.h"
#include "resources/Constants.h"
#include "support/TempFolder.h"

namespace {

// At namespace scope because the handler lambda captures nothing.
int gParserErrorCount = 0;

// Following the stored next hops from one node leads to the other.
bool Joined(const GridPoint& from, const GridPoint& to)
{
    // Both points must be nodes of the walk graph built last; a point off the walkable cells
    // counts as not joined.
    const auto a = gWalkNodeIndex().find(from), b = gWalkNodeIndex().find(to);
    if (a == gWalkNodeIndex().end() || b == gWalkNodeIndex().end())
        return false;
    int i = a->second;
    // The step count stops a loop in the stored hops from running forever. With 10 nodes a route
    // without repeats has at most 9 hops, so the limit never cuts off a real one. Equal points are
    // joined without a hop.
    for (size_t steps = 0; i != b->second; ++steps) {
        // The table is read as [current node][destination]; a negative entry means there is no way
        // on.
        i = gWalkNextHop()[size_t(i)][size_t(b->second)];
        if (i < 0 || steps > gWalkNodes().size())
            return false;
    }
    return true;
}

class DemoDataTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // These tables are global, so what an earlier test left in them has to go before the real
        // data is loaded.
        gGameData().Clear();
        gLevelDefinitions().clear();
        gLocalizedTextMap().Clear();
        gParserErrorCount = 0;
        // Set before the loaders are made and removed after them, so that exactly the errors of
        // this load are counted.
        SetParserErrorHandler([](const std::wstring&) { ++gParserErrorCount; });
        ScopedCurrentFolder cd(std::string(TOLVANE_SOURCE_DIR) + "/data");
        // The loaders are made for what their constructors put into the global tables; the objects
        // themselves end with SetUp, and the tests read the tables.
        Constants constants;
        GameStats game;
        GridStats grids;
        LevelStats levels;
        MyLocalization localization;
        SetParserErrorHandler(nullptr);
    }
};

}  // namespace

TEST_F(DemoDataTest, EveryLevelHasItsLayoutAndTexts)
{
    EXPECT_EQ(gParserErrorCount, 0);
    const std::vector<LevelDefinition>& levels = gLevelDefinitions();
    ASSERT_GE(levels.size(), 3u);
    // Level and layout are paired by index, so the counts must match.
    ASSERT_EQ(gGridDefinitions().size(), levels.size());
    std::set<std::wstring> types, kinds;
    for (size_t i = 0; i < levels.size(); ++i) {
        const LevelDefinition& level = levels[i];
        EXPECT_GT(level.mTime, level.mExpert) << i;
        EXPECT_GT(level.mExpert, 0) << i;
        EXPECT_GT(level.mWorkers, 0) << i;
        // The keys are built from the zero-based level number, such as level0_intro for the first
        // level.
        for (const wchar_t* text : {L"intro", L"complete", L"expert", L"fail"})
            EXPECT_FALSE(Localization::GetText(FormatString(L"level%d_%s", int(i), text)).empty()) << i << text;
        for (size_t g = 0; g < level.mGoals.size(); ++g) {
            const GoalDefinition& goal = level.mGoals[g];
            types.insert(goal.mType);
            kinds.insert(goal.mKind);
            EXPECT_FALSE(goal.GetText(false).empty()) << i << "/" << g;
            EXPECT_FALSE(goal.GetText(true).empty()) << i << "/" << g;
            EXPECT_EQ(goal.GetText(false).find(L'['), std::wstring::npos) << i << "/" << g;
            // A requirement is the zero-based index of another goal of the same level. With three
            // goals, the first may require 1 or 2, but not 0, which is itself, nor 3.
            for (int required : goal.mRequires)
                EXPECT_TRUE(required >= 0 && size_t(required) < level.mGoals.size() && size_t(required) != g)
                    << i << "/" << g;
            // The intro lists the goals open from the start up to the first that waits for
            // another: one listed after a waiting goal would be missing there.
            if (g > 0 && !level.mGoals[g - 1].mRequires.empty()) {
                // Comparing neighbours is enough: once one goal waits, the next must wait too, and
                // so on to the end of the list. The message counts goals from 1.
                EXPECT_FALSE(goal.mRequires.empty()) << "level " << i << ": goal " << g + 1
                                                     << " is open from the start but after a waiting one";
            }
        }
    }
    // No event of the game counts toward a "do" goal, so the demo's levels have none.
    EXPECT_EQ(types, (std::set<std::wstring>{L"sell", L"cash", L"buy", L"own", L"achieve"}));
    // Compared as whole sets, so a kind that is new in the data fails here just as one that is no
    // longer used does.
    EXPECT_EQ(kinds, (std::set<std::wstring>{L"stall", L"commodity", L"worker", L"type"}));
}

TEST_F(DemoDataTest, GoalsAndLayoutsNameWhatGameDataHolds)
{
    GameData& data = gGameData();
    const int cols = gIntConstantMap().Get(L"cols");
    const int rows = gIntConstantMap().Get(L"rows");
    ASSERT_GT(cols, 0);
    ASSERT_GT(rows, 0);
    for (const StallType& stall : data.mStallTypes) {
        // Stops the test when the list is empty, since the next line reads its first entry.
        ASSERT_FALSE(stall.mUpgrades.empty()) << stall.mName;
        EXPECT_EQ(stall.mUpgrades[0].mName, stall.mName) << "a stall is its first upgrade";
        for (const StallUpgrade& upgrade : stall.mUpgrades)
            for (const auto* list : {&upgrade.mInputs, &upgrade.mOutputs})
                for (const std::wstring& commodity : *list)
                    EXPECT_EQ(data.mCommodities.count(commodity), 1u) << upgrade.mName << " " << commodity;
    }
    for (const GridDefinition& grid : gGridDefinitions()) {
        EXPECT_FALSE(grid.mBackground.empty());
        // Cells are stored by column, so the outer size is the number of columns; it is settled
        // before GetCode is asked for every x below cols.
        ASSERT_EQ(grid.mCells.size(), size_t(cols));
        int offices = 0;
        for (int x = 0; x < cols; ++x)
            for (int y = 0; y < rows; ++y) {
                const int code = grid.GetCode(x, y);
                // Relies on the cell codes being numbered without a break from CELL_BLOCKED to
                // CELL_SMALL_PLOT; a code added outside that span would be refused here.
                EXPECT_TRUE(code >= CELL_BLOCKED && code <= CELL_SMALL_PLOT) << x << "," << y;
                offices += code == CELL_OFFICE;
            }
        EXPECT_EQ(offices, 1) << WideToUtf8(grid.mBackground);
        for (const StallPlacement& stall : grid.mStalls) {
            // Looked up among the upgrades, not the stall types, so the check goes by upgrade
            // name.
            EXPECT_EQ(data.mUpgradeIndex.count(stall.mName), 1u) << WideToUtf8(stall.mName);
            EXPECT_EQ(grid.GetCode(stall.mX, stall.mY), CELL_PLOT) << WideToUtf8(stall.mName);
        }
        for (const GridPoint& can : grid.mTrashCans)
            EXPECT_EQ(grid.GetCode(can.mX, can.mY), CELL_SMALL_PLOT) << can.mX << "," << can.mY;
    }
    for (const LevelDefinition& level : gLevelDefinitions())
        for (const GoalDefinition& goal : level.mGoals) {
            // An item that merely repeats the kind names no particular entry, so there is nothing
            // to look up; any other item, such as a stall called popcorn, must exist.
            if (goal.mKind == L"stall" && goal.mItem != L"stall") {
                EXPECT_EQ(data.mUpgradeIndex.count(goal.mItem), 1u) << WideToUtf8(goal.mItem);
            }
            if (goal.mKind == L"commodity" && goal.mItem != L"commodity") {
                EXPECT_EQ(data.mCommodities.count(goal.mItem), 1u) << WideToUtf8(goal.mItem);
            }
        }
}

TEST_F(DemoDataTest, EveryPlacePeopleGoIsJoinedToTheOffice)
{
    for (size_t level = 0; level < gGridDefinitions().size(); ++level) {
        const GridDefinition& grid = gGridDefinitions()[level];
        Grid::BuildWalkGraph(int(level), nullptr);
        // The walk graph is global and rebuilt for each level; this makes sure that the routes
        // tested below belong to this layout.
        ASSERT_EQ(gWalkGraphName(), grid.mBackground);
        // What stands on a cell is used from its access cell: plots and stalls two rows
        // below, small plots and trash cans one row below; workers leave the office above it.
        std::vector<GridPoint> places;
        // A negative x means that no office cell has been found yet, and the scan keeps the first
        // one it meets.
        GridPoint office{-1, -1};
        for (int x = 0; x < int(grid.mCells.size()); ++x)
            for (int y = 0; y < int(grid.mCells[size_t(x)].size()); ++y) {
                const int code = grid.GetCode(x, y);
                if (code == CELL_PLOT)
                    places.push_back({x, y + 2});
                else if (code == CELL_SMALL_PLOT)
                    places.push_back({x, y + 1});
                else if (code == CELL_SPAWN)
                    places.push_back({x, y});
                else if (code == CELL_OFFICE && office.mX < 0)
                    office = {x, y};
            }
        ASSERT_GE(office.mX, 0);
        // For an office at (6, 7) this is (6, 5), the training place below is (6, 9), and the
        // access cell every route is tested from is (6, 6).
        places.push_back({office.mX, office.mY - 2});
        places.push_back({office.mX, office.mY + 2});  // where a new worker trains
        for (const StallPlacement& stall : grid.mStalls)
            places.push_back({stall.mX, stall.mY + 2});
        for (const GridPoint& can : grid.mTrashCans)
            places.push_back({can.mX, can.mY + 1});
        const GridPoint access{office.mX, office.mY - 1};
        for (const GridPoint& place : places) {
            // Each direction is followed on its own, because hops are stored per destination and a
            // way out does not prove a way back.
            EXPECT_TRUE(Joined(access, place)) << WideToUtf8(grid.mBackground) << " " << place.mX << "," << place.mY;
            EXPECT_TRUE(Joined(place, access)) << WideToUtf8(grid.mBackground) << " " << place.mX << "," << place.mY;
        }
    }
}
