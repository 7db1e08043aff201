/*
 * Checks the Color value type on its own, with plain equality tests: unpacking a 32-bit
 * alpha-red-green-blue word, packing back with premultiplied alpha, and multiplying two colors.
 */
#include "graphics/Color.h"

#include <gtest/gtest.h>

namespace {

// An alpha byte of zero becomes 255, so 0x00FF0000 gives opaque red; a nonzero byte such as 0x80
// is kept as 128.
TEST(Color, PackedConstructorReadsMissingAlphaAsOpaque)
{
    Color red(0x00FF0000u);
    EXPECT_EQ(red, Color(255, 0, 0, 255, false));
    EXPECT_EQ(Color(0x80FF0000u).mAlpha, 128);
}

TEST(Color, ToIntPremultipliesAndClamps)
{
    struct Case {
        Color c;
        uint32_t expected;
    } cases[] = {
        {Color(255, 0, 0, 128), 0x80800000u},
        {Color(255, 0, 0, 0), 0u},
        {Color(10, 20, 30), 0xFF0A141Eu},
        {Color(10, 20, 30, 128, true), 0x800A141Eu},
        // Out-of-range channels are clamped, never spilled into the neighbouring byte.
        {Color(300, -5, 256, 255), 0xFFFF00FFu},
        {Color(255, 255, 255, 400), 0xFFFFFFFFu},
        {Color(255, 255, 255, -1), 0u},
        {Color(1000, 0, 0, 128), 0x80800000u},
    };
    // Clamping comes before the multiply: red 1000 at alpha 128 becomes 255, then 128 (0x80).
    // Multiplying first would give about 502 and end at 0xFF.
    for (const Case& c : cases)
        EXPECT_EQ(c.c.ToInt(), c.expected) << c.c.mRed << "," << c.c.mGreen << "," << c.c.mBlue << "," << c.c.mAlpha;
}

TEST(Color, ToPremultiplied)
{
    EXPECT_EQ(Color(255, 255, 255, 255).ToPremultiplied(), Color(255, 255, 255, 255, true));
    // 200 * 128 / 255 is 100.4, stored as 100.
    EXPECT_EQ(Color(200, 100, 50, 128).ToPremultiplied(), Color(100, 50, 25, 128, true));
    EXPECT_EQ(Color(200, 100, 50, 0).ToPremultiplied(), Color(0, 0, 0, 0, true));
    Color already(1, 2, 3, 4, true);
    EXPECT_EQ(already.ToPremultiplied(), already);
}

TEST(Color, MultiplyColors)
{
    EXPECT_EQ(MultiplyColors(gColorWhite, Color(100, 150, 200, 255)), Color(100, 150, 200, 255));
    // One premultiplied operand converts both first; the result takes the converted flag.
    Color r = MultiplyColors(Color(255, 255, 255, 128), Color(255, 0, 0, 255, true));
    // White at alpha 128 becomes 128 in all four channels, which then scales the opaque red.
    EXPECT_EQ(r, Color(128, 0, 0, 128, true));
    EXPECT_EQ(gColorBlack, Color(0, 0, 0, 255, false));
}

} // namespace
