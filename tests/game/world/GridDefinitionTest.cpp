/*
 * Checks how GridStats turns the test table into GridDefinition layouts, each with a background, a
 * cell map, stalls and trash cans. LoadGrids sets the map size and loads the table into the global
 * list, and the tests then read that list. Rows turns the numeric codes back into letters so that
 * whole maps can be compared. The order of GridPoint is checked as well.
 */
#include "game/world/GridDefinition.h"

#include <gtest/gtest.h>

#include "WorldTables.h"
#include "resources/Constants.h"

namespace {

void LoadGrids(int cols, int rows)
{
    // The size must be set before loading, because the maps are cut or filled to cols x rows while
    // they are read.
    gIntConstantMap().Set(L"cols", cols);
    gIntConstantMap().Set(L"rows", rows);
    worldtest::LoadTable<GridStats>();
}

// The map row by row as letters again ('A' + code), for readable expectations.
std::vector<std::wstring> Rows(const GridDefinition& grid, int rows)
{
    // The map is stored by column, as mCells[x][y]. Each column therefore adds one letter to each
    // of the output rows, and every column must hold at least `rows` cells.
    std::vector<std::wstring> out(static_cast<size_t>(rows));
    for (const std::vector<int>& column : grid.mCells)
        for (int y = 0; y < rows; ++y)
            out[size_t(y)] += wchar_t(L'A' + column[size_t(y)]);
    return out;
}

}  // namespace

TEST(GridDefinition, LayoutsWithTheirMapsStallsAndTrashCans)
{
    LoadGrids(4, 3);
    std::vector<GridDefinition>& grids = gGridDefinitions();
    ASSERT_EQ(grids.size(), 3u) << "nothing before the first level makes a layout";

    struct Case {
        const wchar_t* background;
        std::vector<std::wstring> rows;
    } cases[] = {
        {L"first", {L"BBBB", L"BBBB", L"CDEF"}},
        {L"second", {L"BBAA", L"BBBB", L"aBCD"}},  // a short row is blocked after its end
        {L"third", {L"BBBB", L"BBBB", L"BBBB"}},   // a fourth row is ignored
    };
    for (size_t i = 0; i < grids.size(); ++i) {
        EXPECT_EQ(grids[i].mBackground, cases[i].background);
        ASSERT_EQ(grids[i].mCells.size(), 4u);
        EXPECT_EQ(Rows(grids[i], 3), cases[i].rows) << i;
    }

    const GridDefinition& first = grids[0];
    // The last row of the first map is "CDEF": C at x = 0 is a plot, D a spawn point, E the office
    // and F a small plot.
    EXPECT_EQ(first.GetCode(2, 2), CELL_OFFICE);
    EXPECT_EQ(first.GetCode(0, 2), CELL_PLOT);
    EXPECT_EQ(first.GetCode(1, 2), CELL_SPAWN);
    EXPECT_EQ(first.GetCode(3, 2), CELL_SMALL_PLOT);
    // The code is the distance from 'A', so 'a' is stored as 32 and is neither rejected nor folded
    // to upper case.
    EXPECT_EQ(grids[1].GetCode(0, 2), L'a' - L'A') << "a lower-case letter is no code of use";
    ASSERT_EQ(first.mStalls.size(), 1u);
    EXPECT_EQ(first.mStalls[0].mName, L"popcorn");
    EXPECT_EQ(first.mStalls[0].mX, 0);
    EXPECT_EQ(first.mStalls[0].mY, 2);
    EXPECT_EQ(first.mTrashCans, (std::vector<GridPoint>{GridPoint{3, 2}}));

    // Stalls after the second level element belong to the second layout.
    const GridDefinition& second = grids[1];
    ASSERT_EQ(second.mStalls.size(), 2u);
    EXPECT_EQ(second.mStalls[0].mName, L"cart");
    EXPECT_EQ(second.mStalls[1].mX, 1);
    // A position outside the map is kept as the table gives it; loading does not clamp it.
    EXPECT_EQ(second.mStalls[1].mY, -1);
    EXPECT_TRUE(second.mTrashCans.empty());
    EXPECT_TRUE(grids[2].mStalls.empty());
}

TEST(GridDefinition, CellsOutsideTheMapReadAsBlocked)
{
    LoadGrids(4, 3);
    const GridDefinition& first = gGridDefinitions()[0];
    // Covers one step past each of the four edges of the 4 x 3 map, and a point far beyond both.
    for (auto [x, y] : {std::pair{-1, 0}, {0, -1}, {4, 0}, {0, 3}, {1000, 1000}})
        EXPECT_EQ(first.GetCode(x, y), CELL_BLOCKED) << x << "," << y;
}

TEST(GridDefinition, ANegativeSizeCountsAsNone)
{
    // With -4 columns the map has no columns at all; with -3 rows it has 4 columns, each empty.
    // The layouts themselves are still made.
    for (auto [cols, rows] : {std::pair{-4, 3}, {4, -3}}) {
        LoadGrids(cols, rows);
        ASSERT_EQ(gGridDefinitions().size(), 3u);
        const GridDefinition& first = gGridDefinitions()[0];
        EXPECT_EQ(first.mCells.size(), size_t(std::max(cols, 0)));
        for (const std::vector<int>& column : first.mCells)
            EXPECT_TRUE(column.empty());
    }
}

TEST(GridDefinition, ReadingAgainStartsFromNoLayouts)
{
    LoadGrids(4, 3);
    // If the second load added to the list instead of replacing it, there would be 6 layouts.
    LoadGrids(4, 3);
    EXPECT_EQ(gGridDefinitions().size(), 3u);
}

TEST(GridPoint, OrderedByRowThenColumn)
{
    // The row decides first, so (5, 0) comes before (0, 1) despite its larger column. A point must
    // not be less than itself, which ordered containers rely on.
    EXPECT_LT((GridPoint{5, 0}), (GridPoint{0, 1}));
    EXPECT_LT((GridPoint{0, 1}), (GridPoint{1, 1}));
    EXPECT_FALSE((GridPoint{1, 1}) < (GridPoint{1, 1}));
}
