// Image pixels without a device: premultiplication, the guard word, cells coded
// for single-frame images.
#include <gtest/gtest.h>

#include "graphics/Image.h"

TEST(Image, SetBitsPremultiplies)
{
    Image image;
    const uint32_t pixels[] = {0x80FF0000, 0x8040FF20, 0x00FFFFFF, 0xFF123456};
    image.SetBits(pixels, 2, 2, true);
    ASSERT_NE(image.GetBits(), nullptr);
    const uint32_t expected[] = {0x80800000, 0x80208010, 0x00000000, 0xFF123456};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(image.GetBits()[i], expected[i]) << i;
    EXPECT_EQ(image.GetBits()[4], kImageGuardWord);
    EXPECT_TRUE(image.mPremultiplied);

    image.SetBits(pixels, 2, 2, false);
    EXPECT_EQ(image.GetBits()[0], 0x80FF0000u);
    EXPECT_FALSE(image.mPremultiplied);
}

TEST(Image, SetBitsWithItsOwnArrayChangesNothing)
{
    Image image;
    const uint32_t pixels[] = {0x80FF0000};
    image.SetBits(pixels, 1, 1, false);
    int count = image.mBitsChangedCount;
    image.SetBits(image.GetBits(), 1, 1, true);
    EXPECT_EQ(image.mBitsChangedCount, count);
    EXPECT_EQ(image.GetBits()[0], 0x80FF0000u);
}

TEST(Image, CreateGivesTransparentBlackWithGuard)
{
    Image image;
    image.Create(4, 4);
    uint32_t* bits = image.GetBits();
    ASSERT_NE(bits, nullptr);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(bits[i], 0u);
    EXPECT_EQ(bits[16], kImageGuardWord);
    int count = image.mBitsChangedCount;
    image.BitsChanged();
    EXPECT_EQ(image.mBitsChangedCount, count + 1);
}

TEST(Image, SingleFrameCellsAreRunLengthCoded)
{
    const uint32_t P = 0xFF102030, Q = 0x80402010, R = 0xFF0000FF;
    // Two cells of 2 x 2 side by side: the first is two transparent pixels, then P and Q.
    const uint32_t pixels[] = {0, 0, R, 0,
                               P, Q, 0, 0};
    Image image;
    image.mFlags = IMAGE_FLAG_SINGLE_FRAME | IMAGE_FLAG_MIN_SUBDIVIDE;
    image.mNumCols = 2;
    image.SetBits(pixels, 4, 2, false);
    ASSERT_EQ(image.mCompressedCels.size(), 2u);
    const CompressedCel& first = image.mCompressedCels[0];
    EXPECT_EQ(std::vector<uint32_t>(first.mData, first.mData + first.mCount), (std::vector<uint32_t>{2, P, Q}));
    const CompressedCel& second = image.mCompressedCels[1];
    EXPECT_EQ(std::vector<uint32_t>(second.mData, second.mData + second.mCount), (std::vector<uint32_t>{R, 3}));
    EXPECT_EQ(image.GetBits(), nullptr);
}

TEST(Image, CelCodingRoundTripsAndCapsRuns)
{
    // A transparent row is a single run word.
    std::vector<uint32_t> words = CompressCel(std::vector<uint32_t>(4, 0).data(), 4, 0, 0, 4, 1);
    EXPECT_EQ(words, (std::vector<uint32_t>{4}));

    const int width = 5, height = 3;
    const uint32_t cel[] = {0, 0xFF000001, 0, 0, 0x01000002, 0, 0, 0, 0, 0, 0xFFFFFFFF, 0, 0, 0, 0};
    words = CompressCel(cel, width, 0, 0, width, height);
    std::vector<uint32_t> out(width * height, 0xDEADBEEF);
    EXPECT_EQ(DecompressCel(words.data(), int(words.size()), out.data(), width, width, width, height), 15u);
    EXPECT_EQ(out, std::vector<uint32_t>(cel, cel + 15));

    // Into a smaller piece: only its columns and rows are written.
    std::vector<uint32_t> small(3 * 2, 0x11111111);
    DecompressCel(words.data(), int(words.size()), small.data(), 3, width, 3, 2);
    EXPECT_EQ(small, (std::vector<uint32_t>{0, 0xFF000001, 0, 0, 0, 0}));
}

TEST(Image, ReadSurfaceRowsConvertsFormats)
{
    Image image;
    image.Create(2, 1);
    const uint16_t a4r4g4b4[] = {0x1234, 0xF0F0};
    image.ReadSurfaceRows(a4r4g4b4, 4, gpu::Format::A4R4G4B4);
    EXPECT_EQ(image.GetBits()[0], 0xFF203040u);
    EXPECT_EQ(image.GetBits()[1], 0xFF00F000u);   // the alpha nibble is dropped, each 4-bit channel in the high half
    const uint32_t x8r8g8b8[] = {0x00123456, 0x7F654321, 0xDEADBEEF};   // pitch of 3 pixels
    image.ReadSurfaceRows(x8r8g8b8, 12, gpu::Format::X8R8G8B8);
    EXPECT_EQ(image.GetBits()[0], 0xFF123456u);
    EXPECT_EQ(image.GetBits()[1], 0xFF654321u);
    EXPECT_EQ(image.GetBits()[2], kImageGuardWord);
}

TEST(Image, CelCodingSplitsRunsThatWouldReachTheTopByte)
{
    // A stride of 0 reads one transparent row again and again: a cell of 4096 x 4097
    // pixels is one run longer than a run word can hold.
    const std::vector<uint32_t> row(4096, 0);
    std::vector<uint32_t> words = CompressCel(row.data(), 0, 0, 0, 4096, 4097);
    const uint32_t total = 4096u * 4097u;
    ASSERT_EQ(words.size(), 2u);
    EXPECT_EQ(words[0], 0x00FFFFFFu);
    EXPECT_EQ(words[1], total - 0x00FFFFFFu);
    for (uint32_t w : words)
        EXPECT_LT(w, 0x01000000u);
}

TEST(Image, SingleFrameImageWithMoreCellsThanPixelsStaysSmall)
{
    // Cell counts from data far above the image's size: every cell is empty.
    const uint32_t pixels[] = {0xFF0000FF, 0xFF00FF00};
    Image image;
    image.mFlags = IMAGE_FLAG_SINGLE_FRAME | IMAGE_FLAG_MIN_SUBDIVIDE;
    image.mNumCols = 100000;
    image.mNumRows = 100000;
    image.SetBits(pixels, 2, 1, false);
    ASSERT_EQ(image.mCompressedCels.size(), 1u);
    EXPECT_EQ(image.mCompressedCels[0].mCount, 0);
    EXPECT_EQ(image.GetBits(), nullptr);
}
