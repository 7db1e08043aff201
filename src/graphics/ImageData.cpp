/*
 * Owns the malloc'ed pixel block of one decoded image and holds the size check that guards its
 * allocation.
 */
#include "graphics/ImageData.h"

#include <cstdlib>

bool ImageSizeAllowed(long long width, long long height)
{
    if (width < 1 || height < 1 || width > kMaxImageSide || height > kMaxImageSide)
        return false;
    return size_t(width) * size_t(height) <= kMaxImagePixels;
}

ImageData::~ImageData()
{
    std::free(mBits);
}

bool ImageData::Allocate(int width, int height)
{
    // Freeing and zeroing come first, so a refused size or a failed calloc leaves an empty image
    // and no stale dimensions.
    std::free(mBits);
    mBits = nullptr;
    mWidth = mHeight = 0;
    if (!ImageSizeAllowed(width, height))
        return false;
    // calloc: large blocks come zeroed from the system without being touched.
    mBits = static_cast<uint32_t*>(std::calloc(size_t(width) * size_t(height), sizeof(uint32_t)));
    if (!mBits)
        return false;
    mWidth = width;
    mHeight = height;
    return true;
}

void ImageData::Adopt(uint32_t* bits, int width, int height)
{
    std::free(mBits);
    mBits = bits;
    mWidth = width;
    mHeight = height;
}
