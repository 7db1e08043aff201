#pragma once
// The play field of one level. For now it holds what stands without the widget tree:
// the mapping between cells and screen pixels and the walk graph with its path query,
// as static members. The grid itself (an AnimationWidget owning the level's items and
// people) joins them once the animated widgets exist.

#include <atomic>
#include <map>
#include <string>
#include <vector>

#include "game/world/GridDefinition.h"
#include "graphics/Matrix4x4.h"
#include "graphics/Rect.h"

// The grid matrix (the identity until Grid::LoadTransform) and its inverse (all zero until then).
Matrix4x4& gGridMatrix();
Matrix4x4& gInverseGridMatrix();

// The screen point of a cell, each coordinate truncated toward zero.
Point GridToScreen(int x, int y);
// The cell under a screen point, rounded half up; (-1, -1) when either coordinate is
// negative. There is no upper bound: the cell may lie outside the map.
GridPoint ScreenToGrid(float x, float y);
// Screen y x 10000 + screen x (of the cell's screen point when isCell): the depth of
// everything on the grid, lower on the screen drawn later, left before right.
int MakeDrawOrderKey(int x, int y, bool isCell);

// The walk graph of the layout built last: the nodes in build order, each node cell's
// index, the next node on the best route from i to j (-1 for none and on the diagonal),
// and the background name of the layout (empty while no finished graph is stored).
std::vector<GridPoint>& gWalkNodes();
std::map<GridPoint, int>& gWalkNodeIndex();
std::vector<std::vector<int>>& gWalkNextHop();
std::wstring& gWalkGraphName();

// Route costs: 10 a straight cell step, 14 a diagonal one, 1 more per node passed through.
constexpr int kWalkStraightCost = 10;
constexpr int kWalkDiagonalCost = 14;
constexpr int kNoWalkRoute = 536870911;  // twice this plus 1 still fits an int

class Grid {
public:
    // The grid matrix from the real constants "grid_xx", "grid_xy", "grid_x", "grid_yx",
    // "grid_yy" and "grid_y", and its inverse.
    static void LoadTransform();
    // Builds the walk graph of the level's layout unless it is the one stored (same
    // background, same cell map). Another thread may set the cancel flag: the build then
    // stops before its next pass and leaves no graph, so the next call builds again.
    static void BuildWalkGraph(int level, const std::atomic<bool>* cancel);
    // The waypoints from one cell to another, both ends included. A cell that is no node,
    // or a pair no route joins, gives the straight route (from, to), logged once a pair.
    static std::vector<GridPoint> FindPath(const GridPoint& from, const GridPoint& to);
};
