// The base image: cells and the outline and span forms that reach FillRect.
#include <gtest/gtest.h>

#include <climits>

#include "RecordingImage.h"

TEST(ImageInterface, CelRects)
{
    RecordingImage image(100, 60);
    image.mNumCols = 4;
    image.mNumRows = 3;
    EXPECT_EQ(image.GetCelRect(5), Rect(25, 20, 25, 20));
    EXPECT_EQ(image.GetCelRect(0), Rect(0, 0, 25, 20));
    EXPECT_EQ(image.GetCelRect(12), Rect(0, 60, 25, 20));   // past the last cell: below the image
    image.mNumCols = 3;
    EXPECT_EQ(image.GetCelRect(2), Rect(66, 0, 33, 20));    // the 100th pixel column is in no cell
    image.mNumCols = 0;                                     // a count of 0 from data counts as 1
    image.mNumRows = 0;
    EXPECT_EQ(image.GetCelRect(0), Rect(0, 0, 100, 60));
    image.mNumCols = 1;
    image.mNumRows = 3;
    EXPECT_EQ(image.GetCelRect(INT_MAX), Rect(0, INT_MAX, 100, 20));   // far below, no overflow
}

TEST(ImageInterface, DrawRectAndScanLinesBecomeFills)
{
    RecordingImage image(50, 50);
    image.ImageInterface::DrawRect(Rect(10, 20, 5, 4), Color(1, 2, 3), nullptr);
    ScanLine spans[2] = {{7, 3, 9}, {8, 4, 2}};
    image.ImageInterface::FillScanLines(spans, 2, Color(1, 2, 3), nullptr);
    std::vector<Rect> rects;
    for (const auto& c : image.calls)
        rects.push_back(c.rect);
    EXPECT_EQ(rects, (std::vector<Rect>{{10, 20, 6, 1}, {10, 24, 6, 1}, {10, 21, 1, 3}, {15, 21, 1, 3},
                                        {3, 7, 9, 1}, {4, 8, 2, 1}}));
}

TEST(ImageInterface, CopyAttributesTakesTheCellGrid)
{
    RecordingImage a(10, 10), b(20, 20);
    a.mNumCols = 5;
    a.mNumRows = 2;
    b.CopyAttributes(&a);
    EXPECT_EQ(b.mNumCols, 5);
    EXPECT_EQ(b.mNumRows, 2);
    EXPECT_EQ(b.mWidth, 20);
}
