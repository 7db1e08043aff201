#pragma once
// The body shared by the image decoder fuzz targets: decode arbitrary bytes, then
// touch the first and last pixel, so a pixel block smaller than the stated size
// shows up under the sanitizers.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "graphics/ImageFiles.h"

template <typename Decoder>
int FuzzImageDecoder(Decoder decode, const uint8_t* data, size_t size)
{
    MemoryImageInput input(data, size);
    std::unique_ptr<ImageData> image(decode(input));
    if (image) {
        const uint32_t* bits = image->GetBits();
        size_t last = size_t(image->GetWidth()) * size_t(image->GetHeight()) - 1;
        volatile uint32_t sink = bits[0] ^ bits[last];
        (void)sink;
    }
    return 0;
}
