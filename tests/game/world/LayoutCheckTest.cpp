/*
 * Checks for the data folder and for the level fixture that people can walk to the office from the
 * cells they are sent to. Loading a folder fills the global layout list; each layout then gets its
 * own walk graph, and the collected cells are looked up in the graph's node index and next-hop
 * table.
 */
#include <gtest/gtest.h>

#include "game/world/Grid.h"
#include "game/world/GridDefinition.h"
#include "resources/Constants.h"
#include "support/TempFolder.h"

namespace {

// Every cell a person is sent to is a node from which the office's access cell can be
// reached: spawn points, the office's two cells above it, and the access cell of every
// plot, small plot, placed stall and trash can.
void CheckLayouts(const std::string& folder)
{
    {
        ScopedCurrentFolder cd(folder);
        Constants constants;  // the grid's size
        GridStats grids;
    }
    ASSERT_FALSE(gGridDefinitions().empty()) << folder;
    for (size_t level = 0; level < gGridDefinitions().size(); ++level) {
        const GridDefinition grid = gGridDefinitions()[level];
        // With the name empty, a graph built earlier under the same name is not taken over, so
        // each layout is tested on its own graph.
        gWalkGraphName().clear();
        Grid::BuildWalkGraph(int(level), nullptr);
        std::vector<std::pair<GridPoint, std::string>> cells;
        // A negative x means that no office cell has been met yet.
        GridPoint office{-1, -1};
        for (size_t x = 0; x < grid.mCells.size(); ++x)
            for (size_t y = 0; y < grid.mCells[x].size(); ++y) {
                const int cx = int(x), cy = int(y);
                switch (grid.mCells[x][y]) {
                case CELL_SPAWN: cells.push_back({{cx, cy}, "spawn point"}); break;
                case CELL_PLOT: cells.push_back({{cx, cy + 2}, "plot access"}); break;
                case CELL_SMALL_PLOT: cells.push_back({{cx, cy + 1}, "small plot access"}); break;
                case CELL_OFFICE:
                    // The first office cell met sets the access cell one row above it: an office
                    // at (7, 5) gives the target (7, 4) and the second cell (7, 3).
                    if (office.mX < 0)
                        office = {cx, cy - 1};
                    cells.push_back({{cx, cy - 2}, "second office cell"});
                    break;
                default: break;
                }
            }
        for (const StallPlacement& stall : grid.mStalls)
            cells.push_back({{stall.mX, stall.mY + 2}, "stall access"});
        for (const GridPoint& can : grid.mTrashCans)
            cells.push_back({{can.mX, can.mY + 1}, "trash can access"});
        ASSERT_GE(office.mX, 0) << folder << " layout " << level << " has no office";
        const auto& index = gWalkNodeIndex();
        // Checked first because at() throws for a cell that is not a node.
        ASSERT_EQ(index.count(office), 1u);
        const int target = index.at(office);
        for (const auto& [cell, what] : cells) {
            const std::string where = folder + " layout " + std::to_string(level) + ": " + what + " (" +
                                      std::to_string(cell.mX) + ", " + std::to_string(cell.mY) + ")";
            auto it = index.find(cell);
            ASSERT_NE(it, index.end()) << where << " is not walkable";
            // The target counts as reached without a table lookup; for another node a negative
            // next hop means there is no path.
            EXPECT_TRUE(it->second == target || gWalkNextHop()[size_t(it->second)][size_t(target)] >= 0)
                << where << " does not reach the office";
        }
    }
    // Both globals are emptied so that the next folder, or another test, does not meet these
    // layouts.
    gGridDefinitions().clear();
    gWalkGraphName().clear();
}

TEST(LayoutCheck, EveryCellPeopleAreSentToReachesTheOffice)
{
    CheckLayouts(std::string(TOLVANE_SOURCE_DIR) + "/data");
    CheckLayouts(std::string(TOLVANE_FIXTURES) + "/world/level");
}

}  // namespace
