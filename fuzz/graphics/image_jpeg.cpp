// Feeds arbitrary bytes to the JPEG decoder.
#include "DecodeImage.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return FuzzImageDecoder([](MemoryImageInput& input) { return DecodeJPEGImage(input); }, data, size);
}
