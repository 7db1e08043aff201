/*
 * Reads grids.xml into the layout list, where the layout being filled is the last element. A level
 * tag appends one, and the stall tags, trash can tags and text after it fill it in; before the
 * first level tag they are dropped.
 */
#include "game/world/GridDefinition.h"

#include <algorithm>

#include "resources/Constants.h"

int GridDefinition::GetCode(int x, int y) const
{
    if (x < 0 || y < 0 || size_t(x) >= mCells.size() || size_t(y) >= mCells[size_t(x)].size())
        return CELL_BLOCKED;
    return mCells[size_t(x)][size_t(y)];
}

GridStats::GridStats()
{
    gGridDefinitions().clear();
    Load("grids.xml");
}

GridDefinition* GridStats::Current()
{
    std::vector<GridDefinition>& grids = gGridDefinitions();
    // Good only until the next level tag, whose push_back may move the layouts.
    return grids.empty() ? nullptr : &grids.back();
}

void GridStats::HandleElementStart(const std::wstring& name)
{
    if (name == L"level") {
        GridDefinition grid;
        grid.mBackground = GetAttribute(L"background");
        gGridDefinitions().push_back(std::move(grid));
        return;
    }
    GridDefinition* grid = Current();
    if (!grid)
        return;
    if (name == L"stall")
        grid->mStalls.push_back(StallPlacement{GetAttributeInt(L"x"), GetAttributeInt(L"y"), GetAttribute(L"name")});
    else if (name == L"trashcan")
        grid->mTrashCans.push_back(GridPoint{GetAttributeInt(L"x"), GetAttributeInt(L"y")});
}

void GridStats::HandleText(const std::wstring& text)
{
    GridDefinition* grid = Current();
    if (!grid)
        return;
    // A negative size would be taken as a huge one.
    const int cols = std::max(0, gIntConstantMap().Get(L"cols"));
    const int rows = std::max(0, gIntConstantMap().Get(L"rows"));
    // New cells start as blocked, so rows or letters missing from the text stay blocked.
    grid->mCells.resize(size_t(cols), std::vector<int>(size_t(rows), CELL_BLOCKED));

    size_t y = 0;
    size_t start = 0;
    // The added space ends the last row like the others.
    const std::wstring pieces = text + L" ";
    for (size_t space = pieces.find(L' '); space != std::wstring::npos; space = pieces.find(L' ', start), ++y) {
        // For "AB CD", B puts 1 at (1, 0) and C puts 2 at (0, 1); surplus letters and rows are
        // dropped.
        for (size_t x = 0; x < space - start && x < grid->mCells.size(); ++x) {
            std::vector<int>& column = grid->mCells[x];
            if (y < column.size())
                column[y] = static_cast<int>(pieces[start + x]) - static_cast<int>(L'A');
        }
        start = space + 1;
    }
}
