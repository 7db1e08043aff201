// The walk graph: nodes are the walkable cells, edges join cells that see each other
// along a straight or diagonal line, and an all-pairs shortest-path pass fills the
// next-hop table that path queries follow.

#include <set>
#include <utility>

#include "base/Log.h"
#include "base/StringUtils.h"
#include "game/world/Grid.h"

namespace {

// The cell map the stored graph was built from: two layouts may share a background.
std::vector<std::vector<int>>& gWalkGraphCells()
{
    static std::vector<std::vector<int>> cells;
    return cells;
}

bool Cancelled(const std::atomic<bool>* cancel)
{
    return cancel && cancel->load(std::memory_order_acquire);
}

}  // namespace

std::vector<GridPoint>& gWalkNodes()
{
    static std::vector<GridPoint> nodes;
    return nodes;
}

std::map<GridPoint, int>& gWalkNodeIndex()
{
    static std::map<GridPoint, int> index;
    return index;
}

std::vector<std::vector<int>>& gWalkNextHop()
{
    static std::vector<std::vector<int>> nextHop;
    return nextHop;
}

std::wstring& gWalkGraphName()
{
    static std::wstring name;
    return name;
}

void Grid::BuildWalkGraph(int level, const std::atomic<bool>* cancel)
{
    if (Cancelled(cancel))
        return;
    const std::vector<GridDefinition>& grids = gGridDefinitions();
    if (level < 0 || size_t(level) >= grids.size()) {
        Log(FormatString(L"No grid layout for level %d", level));
        return;
    }
    const GridDefinition& grid = grids[size_t(level)];
    if (!gWalkGraphName().empty() && grid.mBackground == gWalkGraphName() && grid.mCells == gWalkGraphCells())
        return;
    gWalkGraphName().clear();
    gWalkGraphCells().clear();
    gWalkNodes().clear();
    gWalkNodeIndex().clear();
    gWalkNextHop().clear();

    // Nodes, column by column; an office adds the two cells above it whatever they are.
    std::vector<GridPoint> nodes;
    for (size_t x = 0; x < grid.mCells.size(); ++x)
        for (size_t y = 0; y < grid.mCells[x].size(); ++y) {
            const int code = grid.mCells[x][y];
            const GridPoint cell{int(x), int(y)};
            if (code == CELL_WALKWAY || code == CELL_SPAWN) {
                nodes.push_back(cell);
            } else if (code == CELL_OFFICE) {
                nodes.push_back(GridPoint{cell.mX, cell.mY - 1});
                nodes.push_back(GridPoint{cell.mX, cell.mY - 2});
            }
        }
    const size_t n = nodes.size();
    std::map<GridPoint, int> index;
    for (size_t i = 0; i < n; ++i)
        index[nodes[i]] = int(i);  // a cell listed twice keeps its later index
    auto nodeAt = [&index](int x, int y) {
        auto it = index.find(GridPoint{x, y});
        return it == index.end() ? -1 : it->second;
    };

    // Costs and next hops, row-major n x n. Row and column k do not change in pass k,
    // so one matrix of each serves as both the old and the new one.
    std::vector<int> cost(n * n, kNoWalkRoute);
    std::vector<int> next(n * n, -1);
    for (size_t i = 0; i < n; ++i) {
        cost[i * n + i] = 0;
        const GridPoint from = nodes[i];
        static const int kStraight[4][2] = {{0, 1}, {0, -1}, {1, 0}, {-1, 0}};
        for (const auto& d : kStraight) {
            int steps = 1;
            for (int j = nodeAt(from.mX + d[0], from.mY + d[1]); j >= 0;
                 ++steps, j = nodeAt(from.mX + d[0] * steps, from.mY + d[1] * steps)) {
                cost[i * n + size_t(j)] = kWalkStraightCost * steps;
                next[i * n + size_t(j)] = j;
            }
        }
        static const int kDiagonal[4][2] = {{1, 1}, {-1, -1}, {1, -1}, {-1, 1}};
        for (const auto& d : kDiagonal) {
            int x = from.mX, y = from.mY;
            // No cutting of corners: both cells beside the step are nodes as well.
            for (int steps = 1; nodeAt(x + d[0], y) >= 0 && nodeAt(x, y + d[1]) >= 0; ++steps) {
                const int k = nodeAt(x + d[0], y + d[1]);
                if (k < 0)
                    break;
                cost[i * n + size_t(k)] = kWalkDiagonalCost * steps;
                next[i * n + size_t(k)] = k;
                x += d[0];
                y += d[1];
            }
        }
    }

    // All pairs; the strict comparison keeps the route found first among equal ones.
    for (size_t k = 0; k < n; ++k) {
        if (Cancelled(cancel))
            return;
        const int* costK = &cost[k * n];
        for (size_t i = 0; i < n; ++i) {
            const int costIK = cost[i * n + k];
            if (costIK == kNoWalkRoute)
                continue;  // no candidate through k can be cheaper
            const int nextIK = next[i * n + k];
            int* costI = &cost[i * n];
            int* nextI = &next[i * n];
            for (size_t j = 0; j < n; ++j) {
                const int candidate = costIK + costK[j] + 1;
                const bool better = candidate < costI[j];
                costI[j] = better ? candidate : costI[j];
                nextI[j] = better ? nextIK : nextI[j];
            }
        }
    }
    if (Cancelled(cancel))
        return;

    std::vector<std::vector<int>> table(n);
    for (size_t i = 0; i < n; ++i)
        table[i].assign(next.begin() + std::ptrdiff_t(i * n), next.begin() + std::ptrdiff_t((i + 1) * n));
    gWalkNodes() = std::move(nodes);
    gWalkNodeIndex() = std::move(index);
    gWalkNextHop() = std::move(table);
    gWalkGraphCells() = grid.mCells;
    gWalkGraphName() = grid.mBackground;
}

std::vector<GridPoint> Grid::FindPath(const GridPoint& from, const GridPoint& to)
{
    const std::vector<GridPoint>& nodes = gWalkNodes();
    const std::vector<std::vector<int>>& nextHop = gWalkNextHop();
    const std::map<GridPoint, int>& index = gWalkNodeIndex();
    auto straight = [&from, &to](const wchar_t* why) {
        static std::set<std::pair<GridPoint, GridPoint>> logged;
        if (logged.insert({from, to}).second)
            Log(FormatString(L"No walk route from (%d, %d) to (%d, %d): %s", from.mX, from.mY, to.mX, to.mY, why));
        return from == to ? std::vector<GridPoint>{from} : std::vector<GridPoint>{from, to};
    };
    const auto fromNode = index.find(from);
    const auto toNode = index.find(to);
    if (fromNode == index.end() || toNode == index.end() || nextHop.size() != nodes.size())
        return straight(L"not a node");
    int i = fromNode->second;
    const int j = toNode->second;
    std::vector<GridPoint> route;
    while (i != j) {
        route.push_back(nodes[size_t(i)]);
        i = nextHop[size_t(i)][size_t(j)];
        // A finished table never loops; the bound only keeps a bad one from hanging the game.
        if (i < 0 || route.size() > nodes.size())
            return straight(L"no route");
    }
    route.push_back(nodes[size_t(j)]);
    return route;
}
