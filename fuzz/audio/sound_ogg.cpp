// The Ogg Vorbis reader of sound effects, and the music layer's in-memory Ogg streams.

#include "SoundFuzzCommon.h"
#include "platform/sound/StreamSource.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string path = fuzzing::WriteInput(data, size, ".ogg");
    if (fuzzing::Manager().LoadOggFile(0, path))
        fuzzing::PlayBriefly(0);
    std::remove(path.c_str());

    if (auto stream = sound::OpenOggStream(data, size)) {
        int16_t frames[2 * 512];
        for (int i = 0; i < 256 && stream->Read(frames, 512) > 0; ++i) {
        }
        stream->SeekFrame(0);
    }
    return 0;
}
