// Texture piece layouts for given device limits, and finding the piece under a point.
#include <gtest/gtest.h>

#include "graphics/Image.h"
#include "graphics/TextureData.h"

namespace {

// Device limits for one layout. The defaults are the baseline the fixture sets before and after
// each test.
struct Limits {
    int maxSide = 2048, minSide = 2, aspect = 8;
    bool pow2 = true;
};

// The limits are globals that the piece layout reads, so they are reset on both sides of a test: a
// case that shrinks them to 64 must not change the layouts of the next one.
class TextureLimits : public testing::Test {
protected:
    void Use(const Limits& l)
    {
        gMaxTextureWidth = gMaxTextureHeight = l.maxSide;
        gMinTextureWidth = gMinTextureHeight = l.minSide;
        gMaxTextureAspectRatio = l.aspect;
        gTexturePow2 = l.pow2;
    }
    void SetUp() override { Use(Limits{}); }
    void TearDown() override { Use(Limits{}); }
};

struct Layout {
    int cols, rows;
    std::vector<std::pair<int, int>> sizes;
};

// Runs the piece layout alone: the image gets its size and cell counts by hand, no pixels are set
// and no device takes part. The piece sizes are returned in the order of mPieces.
Layout LayOut(int width, int height, int flags, int cellCols = 1, int cellRows = 1)
{
    Image image;
    image.mWidth = width;
    image.mHeight = height;
    image.mNumCols = cellCols;
    image.mNumRows = cellRows;
    TextureData set;
    set.mImage = &image;
    set.mFlags = flags;
    set.CreatePieces(width, height);
    Layout out{set.mPieceCols, set.mPieceRows, {}};
    for (const TexturePiece& p : set.mPieces)
        out.sizes.emplace_back(p.mWidth, p.mHeight);
    return out;
}

} // namespace

TEST_F(TextureLimits, PieceSizeTable)
{
    // A length goes up to the next power of two when that is at most 64 away, and otherwise down
    // to the one below. 192 is 64 short of 256 and becomes 256, while 191 is 65 short and becomes
    // 128. What is left over goes to further pieces.
    const std::pair<int, int> cases[] = {{1, 1},     {3, 4},     {65, 128},  {129, 128},  {191, 128},
                                         {192, 256}, {447, 256}, {448, 512}, {600, 512}, {1000, 1024}};
    int w = 600, h = 4;
    // The table is read after this call, which fills it for the current limits. It has one entry
    // per length from 0 to 2047.
    TextureData::ChoosePieceSizes(&w, &h, false, true, 0);
    EXPECT_EQ(w, 512);
    ASSERT_EQ(gTexturePieceSizes.size(), 2048u);
    for (auto [length, side] : cases)
        EXPECT_EQ(gTexturePieceSizes[size_t(length)], side) << length;
    EXPECT_EQ(TextureData::NextPowerOfTwo(1), 1);
    EXPECT_EQ(TextureData::NextPowerOfTwo(513), 1024);
}

TEST_F(TextureLimits, LayoutsForDeviceLimits)
{
    // In the first case 600 takes a 512 piece and leaves 88, which fits a 128 piece. Minimal
    // subdivision rounds 600 up to 1024 instead. Without the power-of-two rule 601x99 is only made
    // even, 602x100. With an aspect limit of 1 the 16 rows of a 256 wide image need a 256 high
    // piece.
    struct Case {
        const char* name;
        Limits limits;
        int width, height, flags, cellCols, cellRows;
        Layout expected;
    } cases[] = {
        {"600x100", {}, 600, 100, 0, 1, 1, {2, 1, {{512, 128}, {128, 128}}}},
        {"600x100 min-subdivide", {}, 600, 100, IMAGE_FLAG_MIN_SUBDIVIDE, 1, 1, {1, 1, {{1024, 128}}}},
        {"601x99 any size", {2048, 2, 8, false}, 601, 99, 0, 1, 1, {1, 1, {{602, 100}}}},
        {"4x2 cells of 64x32", {}, 256, 64, 0, 4, 2, {4, 2, std::vector<std::pair<int, int>>(8, {64, 32})}},
        {"aspect 1", {2048, 2, 1, true}, 256, 16, 0, 1, 1, {1, 1, {{256, 256}}}},
        {"wider than the device", {256, 2, 8, true}, 300, 20, 0, 1, 1, {2, 1, {{256, 32}, {64, 32}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Use(c.limits);
        Layout got = LayOut(c.width, c.height, c.flags, c.cellCols, c.cellRows);
        EXPECT_EQ(got.cols, c.expected.cols);
        EXPECT_EQ(got.rows, c.expected.rows);
        EXPECT_EQ(got.sizes, c.expected.sizes);
    }
    // The loop leaves the limits of its last case in the globals, so the defaults have to come
    // back before the next layout.
    Use(Limits{});
    Image image;
    image.mWidth = 600;
    image.mHeight = 100;
    TextureData set;
    set.mImage = &image;
    set.CreatePieces(600, 100);
    // mMaxU is the image width over the width of the first piece, 600 / 512, and so goes above 1
    // when the image needs several pieces.
    EXPECT_FLOAT_EQ(set.mMaxU, 1.171875f);
}

// The table is kept between calls, so it has to be built again when the largest side changes. With
// the table for 64 still in place, a length of 3000 would lie far beyond its end.
TEST_F(TextureLimits, TableFollowsANewDevicesLimits)
{
    Use(Limits{64, 2, 8, true});
    int w = 40, h = 40;
    TextureData::ChoosePieceSizes(&w, &h, false, true, 0);
    EXPECT_EQ(w, 64);
    Use(Limits{4096, 2, 8, true});
    w = 3000, h = 8;
    TextureData::ChoosePieceSizes(&w, &h, false, true, 0);
    EXPECT_EQ(w, 2048);   // 3000 is more than 64 short of 4096
    EXPECT_EQ(gTexturePieceSizes.size(), 4096u);
}

TEST_F(TextureLimits, GetPieceClipsToThePiece)
{
    Image image;
    image.mWidth = 200;
    image.mHeight = 64;
    TextureData set;
    set.mImage = &image;
    set.mFlags = IMAGE_FLAG_MIN_SUBDIVIDE;
    Use(Limits{64, 2, 8, true});
    set.CreatePieces(200, 64);
    ASSERT_EQ(set.mPieceCols, 4);
    ASSERT_EQ(set.mPieceRows, 1);
    float w = 100, h = 10, u0, v0, u1, v1;
    int index = -1;
    // Column 70 lies 6 into the second 64 wide piece. Of the 100 asked for, 128 - 70 = 58 fit, so
    // w comes back as 58 and u runs from 6/64 to 1. The height of 10 fits and stays as it was.
    set.GetPiece(70, 10, &w, &h, &u0, &v0, &u1, &v1, &index);
    EXPECT_EQ(index, 1);
    EXPECT_FLOAT_EQ(w, 58);
    EXPECT_FLOAT_EQ(h, 10);
    EXPECT_FLOAT_EQ(u0, 6.0f / 64);
    EXPECT_FLOAT_EQ(u1, 1.0f);
    EXPECT_FLOAT_EQ(v0, 10.0f / 64);

    // Points outside the grid find no piece, even where the flat index would exist.
    Use(Limits{64, 2, 8, true});
    image.mHeight = 128;
    set.CreatePieces(200, 128);
    ASSERT_EQ(set.mPieces.size(), 8u);
    // The grid is 4 by 2. x = 260 gives column 4, and 4 as a flat index would be the first piece
    // of the second row. x = -5 divided by 64 would truncate to column 0. Both need a check of the
    // coordinates themselves, and a miss leaves index untouched.
    for (auto [x, y] : std::vector<std::pair<float, float>>{{260, 10}, {-5, 10}, {10, -1}, {10, 130}}) {
        // Width and height are passed in and written back, so each point starts with fresh ones.
        float pw = 10, ph = 10;
        index = -1;
        EXPECT_EQ(set.GetPiece(x, y, &pw, &ph, &u0, &v0, &u1, &v1, &index), nullptr);
        EXPECT_EQ(index, -1) << x << "," << y;
    }
}
