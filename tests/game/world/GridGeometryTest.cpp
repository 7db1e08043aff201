/*
 * Checks the conversion between grid cells and screen points, and the draw order keys built on it.
 * The matrices are global and filled by Grid::LoadTransform, so the state before loading is
 * checked in a process of its own, and the other tests load the same example transform first.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>

#include "game/world/Grid.h"
#include "resources/Constants.h"

namespace {

void LoadExampleTransform()
{
    // These give screen x = 40x - 40y + 600 and y = 20x + 20y + 100, so cell (2, 3) lands on (560,
    // 200). They must be set before LoadTransform reads them.
    const std::pair<const wchar_t*, float> constants[] = {{L"grid_xx", 40}, {L"grid_xy", -40}, {L"grid_x", 600},
                                                          {L"grid_yx", 20}, {L"grid_yy", 20},  {L"grid_y", 100}};
    for (const auto& [name, value] : constants)
        gRealConstantMap().Set(name, value);
    Grid::LoadTransform();
}

}  // namespace

TEST(GridGeometry, BeforeLoadingTheMatrixIsTheIdentityAndItsInverseZero)
{
    // In a fresh process: other tests of this program load the transform.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            bool fresh = true;
            for (int i = 0; i < 16; ++i) {
                // The matrix has 4 x 4 entries, so every fifth index is on the diagonal. The child
                // process reports its result through the exit code, where 0 means that all checks
                // held.
                fresh = fresh && gGridMatrix()[i] == ((i % 5 == 0) ? 1.0f : 0.0f);
                fresh = fresh && gInverseGridMatrix()[i] == 0.0f;
            }
            const Point screen = GridToScreen(3, 4);
            const GridPoint cell = ScreenToGrid(300, 400);
            std::exit(fresh && screen == Point(3, 4) && cell == (GridPoint{0, 0}) ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(GridGeometry, CellsAndScreenPointsBothWays)
{
    LoadExampleTransform();
    struct ToScreen {
        int x, y;
        Point screen;
    } toScreen[] = {{2, 3, Point(560, 200)}, {0, 0, Point(600, 100)}, {-1, 0, Point(560, 80)}, {1, 1, Point(600, 140)}};
    for (const ToScreen& c : toScreen)
        EXPECT_EQ(GridToScreen(c.x, c.y), c.screen) << c.x << "," << c.y;

    struct ToCell {
        float x, y;
        GridPoint cell;
    } toCell[] = {
        {560, 200, {2, 3}},       {560, 209, {2, 3}},    // (2.225, 3.225) rounds down
        {580, 210, {3, 3}},                              // (2.5, 3): half rounds up
        {600, 100, {0, 0}},       {590, 100, {-1, -1}},  // a coordinate below 0
        {600, 10000, {248, 248}},                        // (247.5, 247.5): no upper bound
    };
    for (const ToCell& c : toCell)
        EXPECT_EQ(ScreenToGrid(c.x, c.y), c.cell) << c.x << "," << c.y;
}

TEST(GridGeometry, DrawOrderKeys)
{
    LoadExampleTransform();
    // The key is y x 10000 + x, so y decides first. With isCell set, the cell is turned into its
    // screen point beforehand: (2, 3) becomes (560, 200) and the key 2000560.
    struct Case {
        int x, y;
        bool isCell;
        int key;
    } cases[] = {
        {5, 7, false, 7 * 10000 + 5},
        {2, 3, true, 200 * 10000 + 560},
        {-5, 0, false, -5},
        {0, INT_MAX, false, INT_MAX},  // out of the int range: clamped
    };
    for (const Case& c : cases)
        EXPECT_EQ(MakeDrawOrderKey(c.x, c.y, c.isCell), c.key) << c.x << "," << c.y;
}
