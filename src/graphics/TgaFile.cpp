// TGA reading: uncompressed true-colour, 32 bits per pixel, 8 alpha bits,
// origin at the top left; anything else is refused.
#include <memory>

#include "graphics/ImageFiles.h"

namespace {

constexpr int kTrueColorImage = 2;
constexpr int kTopLeftWithAlpha = 0x28;

} // namespace

ImageData* DecodeTGAImage(ImageInput& input)
{
    uint8_t header[18];
    if (!input.ReadExact(header, sizeof(header)))
        return nullptr;
    auto u16 = [&](int at) { return header[at] | header[at + 1] << 8; };
    int idLength = header[0];
    int colorMapType = header[1];
    int imageType = header[2];
    int colorMapLength = u16(5);
    int colorMapEntryBits = header[7];
    int width = u16(12);
    int height = u16(14);
    int bitsPerPixel = header[16];
    int descriptor = header[17];

    if (imageType != kTrueColorImage || colorMapType > 1 || bitsPerPixel != 32 || descriptor != kTopLeftWithAlpha)
        return nullptr;
    if (!ImageSizeAllowed(width, height))
        return nullptr;
    size_t colorMapBytes = colorMapType == 1 ? size_t(colorMapLength) * size_t((colorMapEntryBits + 7) / 8) : 0;
    if (!input.Skip(size_t(idLength)) || !input.Skip(colorMapBytes))
        return nullptr;

    auto image = std::make_unique<ImageData>();
    if (!image->Allocate(width, height))
        return nullptr;
    // Stored blue, green, red, alpha: the in-memory layout of 0xAARRGGBB on a little-endian machine.
    if (!input.ReadExact(image->GetBits(), size_t(width) * size_t(height) * 4))
        return nullptr;
    return image.release();
}
