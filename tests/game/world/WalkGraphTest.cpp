/*
 * Compares the grid's stored walk graph with a slow, plain version of the same all-pairs shortest
 * path build, then checks chosen routes and the handling of the stored graph. A test installs a
 * layout as the level table, has Grid build the graph, and reads the global node list, next-hop
 * table and graph name, or asks FindPath for a route. The graph outlives a test, so each one
 * builds the layout it needs before it looks.
 */
#include <gtest/gtest.h>

#include <random>
#include <thread>

#include "game/world/Grid.h"

namespace {

// The build as a plain reading of its steps: four matrices, double-buffered, swapped
// after every pass. Returns the next-hop table; nodes as the grid lists them.
std::vector<std::vector<int>> ReferenceNextHop(const GridDefinition& grid, std::vector<GridPoint>& nodes)
{
    nodes.clear();
    // Nodes are numbered column by column, from top to bottom. The numbering decides ties, so it
    // must match the grid's own.
    for (size_t x = 0; x < grid.mCells.size(); ++x)
        for (size_t y = 0; y < grid.mCells[x].size(); ++y) {
            const int code = grid.mCells[x][y];
            if (code == 1 || code == 3) {
                nodes.push_back({int(x), int(y)});
            } else if (code == 4) {
                // A cell above an office may already be a node, and is then listed twice. For an
                // office in row 0 these cells have a negative y.
                nodes.push_back({int(x), int(y) - 1});
                nodes.push_back({int(x), int(y) - 2});
            }
        }
    const int n = int(nodes.size());
    std::vector<std::vector<int>> P(n, std::vector<int>(n, -1)), P2 = P, D = P, D2 = P;
    std::map<GridPoint, int> index;
    for (int i = 0; i < n; ++i) {
        // Stands for no route. Two of these plus 1 make 1073741823, which still fits a 32-bit int,
        // so the sum below cannot overflow.
        D[i].assign(n, 536870911);
        D[i][i] = 0;
    }
    // For a cell listed twice the later number wins, so edges lead to that one.
    for (int i = 0; i < n; ++i)
        index[nodes[i]] = i;
    auto isNode = [&](int x, int y) { return index.count({x, y}) != 0; };
    for (int i = 0; i < n; ++i) {
        const int x0 = nodes[i].mX, y0 = nodes[i].mY;
        // Each cell in straight sight gets a direct edge at 10 a cell. The walk ends at the first
        // cell that is not a node.
        for (auto [dx, dy] : {std::pair{0, 1}, {0, -1}, {1, 0}, {-1, 0}})
            for (int s = 1; isNode(x0 + dx * s, y0 + dy * s); ++s) {
                const int j = index[{x0 + dx * s, y0 + dy * s}];
                D[i][j] = 10 * s;
                P[i][j] = j;
            }
        // A diagonal step costs 14 and needs both side cells as well as the target, which stops
        // routes from cutting corners.
        for (auto [dx, dy] : {std::pair{1, 1}, {-1, -1}, {1, -1}, {-1, 1}}) {
            int x = x0, y = y0;
            for (int s = 1; isNode(x + dx, y) && isNode(x, y + dy) && isNode(x + dx, y + dy); ++s) {
                x += dx;
                y += dy;
                const int k = index[{x, y}];
                D[i][k] = 14 * s;
                P[i][k] = k;
            }
        }
    }
    for (int k = 0; k < n; ++k) {
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < n; ++j) {
                // Each join costs 1 extra, so one straight run of 20 beats two of 10 joined, which
                // make 21. The strict comparison keeps the route found first on a tie.
                const int cand = D[i][k] + D[k][j] + 1;
                if (cand < D[i][j]) {
                    // Results go to the second pair of tables, so a pass reads just the values
                    // from before it. Both branches write, because the swap would otherwise bring
                    // back stale entries.
                    D2[i][j] = cand;
                    P2[i][j] = P[i][k];
                } else {
                    D2[i][j] = D[i][j];
                    P2[i][j] = P[i][j];
                }
            }
        std::swap(D, D2);
        std::swap(P, P2);
    }
    // An entry stays -1 where no route exists and from a node to itself.
    return P;
}

// A layout from rows of letters, as grids.xml writes them.
GridDefinition Layout(const std::wstring& background, const std::vector<std::wstring>& rows)
{
    GridDefinition grid;
    grid.mBackground = background;
    const size_t cols = rows.empty() ? 0 : rows[0].size();
    grid.mCells.assign(cols, std::vector<int>(rows.size(), 0));
    // Rows are indexed y first and cells x first, so the letters are transposed here. A becomes 0,
    // a blocked cell, and B becomes 1, a walkway.
    for (size_t y = 0; y < rows.size(); ++y)
        for (size_t x = 0; x < cols; ++x)
            grid.mCells[x][y] = rows[y][x] - L'A';
    return grid;
}

void Build(const GridDefinition& grid, const std::atomic<bool>* cancel = nullptr)
{
    gGridDefinitions() = {grid};
    Grid::BuildWalkGraph(0, cancel);
}

}  // namespace

TEST(WalkGraph, NextHopsEqualThePlainBuildOnRandomLayouts)
{
    // With a fixed seed and plain remainders the same layouts come up in each run.
    std::mt19937 random(20261226);
    // Walkways and spawn points most, blocked cells, plots and now and then an office.
    const int codes[] = {1, 1, 1, 1, 3, 0, 0, 2, 5, 4, 'a' - 'A'};
    for (int layout = 0; layout < 300; ++layout) {
        const int cols = 1 + int(random() % 9), rows = 1 + int(random() % 9);
        GridDefinition grid;
        // A new name per layout forces a real build, even if two small layouts have equal cells.
        grid.mBackground = L"random" + std::to_wstring(layout);
        grid.mCells.assign(size_t(cols), std::vector<int>(size_t(rows)));
        for (auto& column : grid.mCells)
            for (int& code : column)
                code = codes[random() % std::size(codes)];
        Build(grid);

        std::vector<GridPoint> nodes;
        const std::vector<std::vector<int>> expected = ReferenceNextHop(grid, nodes);
        ASSERT_EQ(gWalkNodes(), nodes) << layout;
        ASSERT_EQ(gWalkNextHop(), expected) << layout;
        EXPECT_EQ(gWalkGraphName(), grid.mBackground);
    }
}

TEST(WalkGraph, RoutesAndTheirTies)
{
    struct Case {
        std::vector<std::wstring> rows;
        GridPoint from, to;
        std::vector<GridPoint> route;
    } cases[] = {
        // A line of sight beats the chain through the middle cell (20 against 21).
        {{L"BBB"}, {0, 0}, {2, 0}, {{0, 0}, {2, 0}}},
        // No cutting of corners: round the blocked cell through (1, 0).
        {{L"BB", L"AB"}, {0, 0}, {1, 1}, {{0, 0}, {1, 0}, {1, 1}}},
        {{L"BB", L"BB"}, {0, 0}, {1, 1}, {{0, 0}, {1, 1}}},
        // Two routes of 25: the one through the node found first, (1, 0), stays.
        {{L"BBB", L"BBB"}, {0, 0}, {2, 1}, {{0, 0}, {1, 0}, {2, 1}}},
        {{L"BBB", L"BBB"}, {2, 1}, {0, 0}, {{2, 1}, {1, 0}, {0, 0}}},
        // Diagonals run on across several cells.
        {{L"BBB", L"BBB", L"BBB"}, {0, 2}, {2, 0}, {{0, 2}, {2, 0}}},
        {{L"BBBB", L"ABAA", L"ABBB"}, {0, 0}, {3, 2}, {{0, 0}, {1, 0}, {1, 2}, {3, 2}}},
        // An office makes the two cells above it nodes, whatever they hold.
        {{L"BBB", L"AAA", L"AAA", L"AAE"}, {0, 0}, {2, 1}, {{0, 0}, {2, 0}, {2, 1}}},
        {{L"DB"}, {1, 0}, {1, 0}, {{1, 0}}},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        Build(Layout(L"case" + std::to_wstring(i), c.rows));
        EXPECT_EQ(Grid::FindPath(c.from, c.to), c.route) << i;
    }
}

TEST(WalkGraph, CellsWithoutARouteWalkStraight)
{
    Build(Layout(L"islands", {L"BBAB", L"AAAA"}));
    // Taken before the queries, because looking up an unknown cell must not insert it into the
    // index.
    const size_t nodes = gWalkNodeIndex().size();
    struct Case {
        GridPoint from, to;
        std::vector<GridPoint> route;
    } cases[] = {
        {{0, 0}, {3, 0}, {{0, 0}, {3, 0}}},  // no route joins them
        {{0, 0}, {0, 1}, {{0, 0}, {0, 1}}},  // a blocked cell
        {{9, 9}, {9, 9}, {{9, 9}}},          // outside the map
        {{-1, -1}, {1, 0}, {{-1, -1}, {1, 0}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Grid::FindPath(c.from, c.to), c.route) << c.from.mX << "," << c.from.mY;
    EXPECT_EQ(gWalkNodeIndex().size(), nodes) << "a query adds no node";

    Build(Layout(L"empty", {L"AA"}));
    EXPECT_TRUE(gWalkNodes().empty());
    EXPECT_EQ(gWalkGraphName(), L"empty");
    EXPECT_EQ(Grid::FindPath({0, 0}, {1, 0}), (std::vector<GridPoint>{{0, 0}, {1, 0}}));
}

TEST(WalkGraph, TheStoredGraphIsKeptForItsBackgroundAndCells)
{
    const GridDefinition meadow = Layout(L"meadow", {L"BBB", L"BAB"});
    Build(meadow);
    // The address of the first row's data identifies the table: if it is unchanged after the next
    // call, nothing was rebuilt.
    const int* stored = gWalkNextHop()[0].data();
    gGridDefinitions() = {meadow, meadow};
    Grid::BuildWalkGraph(1, nullptr);
    EXPECT_EQ(gWalkNextHop()[0].data(), stored) << "the same layout is not built again";

    // The same background with another cell map is another graph.
    Build(Layout(L"meadow", {L"BBB", L"BBB"}));
    EXPECT_EQ(gWalkNodes().size(), 6u);

    // A cancelled build leaves nothing; the next call builds again.
    std::atomic<bool> cancel{true};
    Build(Layout(L"harbour", {L"BB"}), &cancel);
    EXPECT_EQ(gWalkNodes().size(), 6u) << "a build cancelled before it starts changes nothing";
    gGridDefinitions() = {meadow};
    Grid::BuildWalkGraph(5, nullptr);
    EXPECT_EQ(gWalkNodes().size(), 6u) << "a level without a layout changes nothing";
    Build(meadow);
    EXPECT_EQ(gWalkGraphName(), L"meadow");
    EXPECT_EQ(gWalkNodes().size(), 5u);
}

TEST(WalkGraph, CancellingFromAnotherThreadLeavesNoGraphAndNoName)
{
    // Large enough that the build is far from done when the flag is set.
    const GridDefinition big = Layout(L"big", std::vector<std::wstring>(40, std::wstring(40, L'B')));
    // A graph is stored first, so the checks below also show that the cancelled build dropped the
    // old one.
    Build(Layout(L"small", {L"BB"}));
    std::atomic<bool> cancel{false}, started{false};
    gGridDefinitions() = {big};
    // Waits for the started flag, then gives the build a head start of 20 ms. The layout has 40 x
    // 40 = 1600 nodes, which makes 2.56 million pairs for the hop table.
    std::thread canceller([&] {
        while (!started.load())
            std::this_thread::yield();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        cancel.store(true, std::memory_order_release);
    });
    started.store(true);
    Grid::BuildWalkGraph(0, &cancel);
    // Joined before the checks, since the thread refers to the two local flags.
    canceller.join();
    EXPECT_TRUE(gWalkGraphName().empty());
    EXPECT_TRUE(gWalkNodes().empty());
    EXPECT_TRUE(gWalkNextHop().empty());

    Build(Layout(L"small", {L"BB"}));
    EXPECT_EQ(gWalkGraphName(), L"small");
    EXPECT_EQ(Grid::FindPath({0, 0}, {1, 0}), (std::vector<GridPoint>{{0, 0}, {1, 0}}));
}
