#pragma once
// A decoded image file: width x height 32-bit pixels 0xAARRGGBB, rows from the top.

#include <cstddef>
#include <cstdint>

// Every decoder and every image caps its size here, computed in size_t, so a
// forged header can neither overflow nor ask for gigabytes.
constexpr int kMaxImageSide = 16384;
constexpr size_t kMaxImagePixels = size_t(64) * 1024 * 1024;

// True when width x height is a size an image may have (both at least 1).
bool ImageSizeAllowed(long long width, long long height);

class ImageData {
public:
    ImageData() = default;
    ImageData(const ImageData&) = delete;
    ImageData& operator=(const ImageData&) = delete;
    virtual ~ImageData();

    int GetWidth() const { return mWidth; }
    int GetHeight() const { return mHeight; }
    uint32_t* GetBits() const { return mBits; }

    // Replaces the pixels by width x height transparent black ones; false (and
    // the image left empty) when the size is not allowed.
    bool Allocate(int width, int height);
    // Takes ownership of bits allocated with std::malloc/std::calloc.
    void Adopt(uint32_t* bits, int width, int height);

    int mWidth = 0;
    int mHeight = 0;
    uint32_t* mBits = nullptr;
};
