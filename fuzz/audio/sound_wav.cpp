// The WAV reader of sound effects, and the music layer's in-memory WAV streams.

#include "SoundFuzzCommon.h"
#include "platform/sound/StreamSource.h"

#include <cstdio>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string path = fuzzing::WriteInput(data, size, ".wav");
    if (fuzzing::Manager().LoadWavFile(0, path))
        fuzzing::PlayBriefly(0);
    std::remove(path.c_str());

    if (auto stream = sound::OpenWavStream(data, size)) {
        int16_t frames[2 * 256];
        for (int i = 0; i < 64 && stream->Read(frames, 256) > 0; ++i) {
        }
        stream->SeekFrame(1);
    }
    return 0;
}
