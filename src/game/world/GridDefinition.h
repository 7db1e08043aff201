#pragma once
// The grid layouts of "grids.xml", one per level in file order: the background name,
// the cell codes read from the letter map, and the stalls and trash cans standing at
// the start. The grid size is the same for every layout: the constants "cols" and "rows".

#include <string>
#include <vector>

#include "resources/Parser.h"

// A cell (column, row); as a map key ordered by row, then column.
struct GridPoint {
    int mX = 0;
    int mY = 0;
    bool operator==(const GridPoint& other) const { return mX == other.mX && mY == other.mY; }
    bool operator<(const GridPoint& other) const { return mY != other.mY ? mY < other.mY : mX < other.mX; }
};

struct StallPlacement {
    int mX = 0;
    int mY = 0;
    std::wstring mName;  // handed to the stall factory
};

// Cell codes: the map letter minus 'A'. Any other code behaves as blocked.
enum CellCode {
    CELL_BLOCKED = 0,
    CELL_WALKWAY = 1,
    CELL_PLOT = 2,
    CELL_SPAWN = 3,
    CELL_OFFICE = 4,
    CELL_SMALL_PLOT = 5,
};

struct GridDefinition {
    std::wstring mBackground;              // image, script, walk-graph cache key and location name
    std::vector<std::vector<int>> mCells;  // [column][row]
    std::vector<StallPlacement> mStalls;
    std::vector<GridPoint> mTrashCans;

    // The code at (x, y); 0 outside the map (a person's cell may lie outside).
    int GetCode(int x, int y) const;
};

// Every layout of grids.xml (built before main, destroyed at exit).
std::vector<GridDefinition>& gGridDefinitions();

// Empties gGridDefinitions() and reads "grids.xml" into it when constructed.
class GridStats : public Parser {
public:
    GridStats();
    void HandleElementStart(const std::wstring& name) override;
    // The letter map of the current layout: rows separated by single spaces.
    void HandleText(const std::wstring& text) override;

private:
    GridDefinition* Current();
};
