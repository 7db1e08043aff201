/*
 * Tests the edge rules of the integer and float rectangles and the reduction of ratios. The larger
 * cases are tables, and each failure prints the row's values to show which one broke.
 */
#include "graphics/Ratio.h"
#include "graphics/Rect.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

TEST(Rect, Intersections)
{
    // Rectangles that only touch give an empty result that keeps its place, (10, 0, 0, 5) in the
    // first row, while a gap of one pixel gives all zeros. In the fifth row the right edges are
    // INT_MAX + 95 and INT_MAX + 90; the smaller one less the left edge INT_MAX - 5 leaves 95.
    struct Case {
        Rect a, b, expected;
    } cases[] = {
        {Rect(0, 0, 10, 10), Rect(10, 0, 5, 5), Rect(10, 0, 0, 5)},
        {Rect(0, 0, 10, 10), Rect(11, 0, 5, 5), Rect(0, 0, 0, 0)},
        {Rect(0, 0, 10, 10), Rect(2, 3, 4, 4), Rect(2, 3, 4, 4)},
        {Rect(-5, -5, 10, 10), Rect(0, 0, 10, 10), Rect(0, 0, 5, 5)},
        // Sums past INT_MAX must not wrap into a bogus rectangle.
        {Rect(INT_MAX - 5, 0, 100, 10), Rect(INT_MAX - 10, 0, 100, 10), Rect(INT_MAX - 5, 0, 95, 10)},
        {Rect(0, 0, INT_MAX, INT_MAX), Rect(5, 5, INT_MAX, INT_MAX), Rect(5, 5, INT_MAX - 5, INT_MAX - 5)},
    };
    for (const Case& c : cases) {
        Rect r = IntersectRects(c.a, c.b);
        EXPECT_EQ(r, c.expected) << r.mX << "," << r.mY << "," << r.mWidth << "," << r.mHeight;
    }
    FRect f = IntersectFRects(FRect(0, 0, 10, 10), FRect(10, 0, 5, 5));
    EXPECT_TRUE(f.Equals(FRect(10, 0, 0, 5)));
    EXPECT_TRUE(IntersectFRects(FRect(0, 0, 10, 10), FRect(10.5f, 0, 5, 5)).Equals(FRect()));
}

TEST(Rect, ContainsTakesLeftAndTopEdgesOnly)
{
    FRect r(0, 0, 10, 10);
    EXPECT_TRUE(r.Contains(0, 0));
    EXPECT_TRUE(r.Contains(9.99f, 9.99f));
    EXPECT_FALSE(r.Contains(10, 5));
    EXPECT_FALSE(r.Contains(5, 10));
    EXPECT_FALSE(r.Contains(-0.01f, 5));
}

TEST(Ratio, ReducesByTheGreatestCommonDivisor)
{
    struct Case {
        int n, d, rn, rd;
    } cases[] = {{1280, 720, 16, 9}, {1280, 1024, 5, 4}, {0, 7, 0, 1}, {7, 0, 1, 0}, {0, 0, 1, 1},
                 {1680, 1050, 8, 5}, {800, 600, 4, 3}, {INT_MIN, 2, INT_MIN / 2, 1}};
    // 1280 and 720 share the divisor 80, giving 16/9. A single zero reduces the other term to 1,
    // and 0/0 becomes 1/1.
    for (const Case& c : cases) {
        Ratio r = MakeRatio(c.n, c.d);
        EXPECT_EQ(r.mNumerator, c.rn) << c.n << "/" << c.d;
        EXPECT_EQ(r.mDenominator, c.rd) << c.n << "/" << c.d;
    }
    EXPECT_EQ(Ratio(), MakeRatio(3, 3));
}

} // namespace
