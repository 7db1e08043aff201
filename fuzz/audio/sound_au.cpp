// The AU reader of sound effects (mu-law and 8-bit linear).

#include "SoundFuzzCommon.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string path = fuzzing::WriteInput(data, size, ".au");
    if (fuzzing::Manager().LoadAuFile(0, path))
        fuzzing::PlayBriefly(0);
    std::remove(path.c_str());
    return 0;
}
