// Feeds arbitrary bytes to the JPEG decoder.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "graphics/ImageFiles.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    MemoryImageInput input(data, size);
    std::unique_ptr<ImageData> image(DecodeJPEGImage(input));
    if (image) {
        // The first and last pixel: a block smaller than the size shows up under the sanitizers.
        const uint32_t* bits = image->GetBits();
        size_t last = size_t(image->GetWidth()) * size_t(image->GetHeight()) - 1;
        volatile uint32_t sink = bits[0] ^ bits[last];
        (void)sink;
    }
    return 0;
}
