/*
 * Writes a small PNG, loads it through the application as an image split into cells, and copies
 * that image. Without a renderer the pixels stay readable in memory, which lets the copy be
 * compared with its source pixel by pixel.
 */
#include <gtest/gtest.h>

#include <memory>

#include "graphics/Image.h"
#include "graphics/ImageData.h"
#include "graphics/ImageFiles.h"
#include "shell/VeltoAppBase.h"
#include "support/TempFolder.h"

TEST(AppImages, AFileBecomesAnImageWithItsCellsAndACopyKeepsPixelsAndAttributes)
{
    TempFolder folder;
    ImageData data;
    ASSERT_TRUE(data.Allocate(4, 2));
    // Eight opaque greys from 0xFF000000 to 0xFF777777, each different, so a swapped or shifted
    // pixel would be noticed.
    for (int i = 0; i < 8; ++i)
        data.GetBits()[i] = 0xFF000000u | static_cast<uint32_t>(i * 0x111111);
    const std::string path = folder.File("cells.png");
    ASSERT_TRUE(WritePNGImage(path, &data));

    VeltoAppBase app;  // no renderer: images keep their pixels
    EXPECT_EQ(app.LoadImageFile(folder.File("missing.png"), true, 1, 1, 0), nullptr);
    // The 2 comes back as the number of columns and the 5 as the flags.
    std::unique_ptr<Image> image(app.LoadImageFile(path, true, 2, 1, 5));
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->mWidth, 4);
    EXPECT_EQ(image->mHeight, 2);
    EXPECT_EQ(image->mNumCols, 2);
    EXPECT_EQ(image->mFlags, 5);
    EXPECT_EQ(image->mFilePath, path);

    std::unique_ptr<Image> copy(app.CopyImage(*image));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->mNumCols, 2);
    ASSERT_NE(copy->GetBits(), nullptr);
    ASSERT_NE(image->GetBits(), nullptr);
    EXPECT_EQ(std::vector<uint32_t>(copy->GetBits(), copy->GetBits() + 8),
              std::vector<uint32_t>(image->GetBits(), image->GetBits() + 8));
}
