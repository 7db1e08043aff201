// Feeds arbitrary bytes to the TGA decoder.
#include "DecodeImage.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return FuzzImageDecoder([](MemoryImageInput& input) { return DecodeTGAImage(input); }, data, size);
}
