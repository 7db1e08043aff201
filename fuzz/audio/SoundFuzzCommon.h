#pragma once
// Shared by the sound reader fuzz targets: one manager on the recording sink, and
// the input written to a per-process file that the readers open by name.

#include "audio/DSoundManager.h"
#include "platform/sound/AudioSystem.h"

#include <cstdint>
#include <cstdio>
#include <string>

#include <unistd.h>

namespace fuzzing {

inline DSoundManager& Manager()
{
    static int window = 0;
    static DSoundManager* manager = [] {
        sound::AudioSystem::Get().SetSinkKind(sound::SinkKind::Recording);
        return new DSoundManager(&window);
    }();
    return *manager;
}

inline std::string WriteInput(const uint8_t* data, size_t size, const char* extension)
{
    const std::string path = "/tmp/tolvane-fuzz-" + std::to_string(::getpid()) + extension;
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f) {
        if (size)
            std::fwrite(data, 1, size, f);
        std::fclose(f);
    }
    return path;
}

// Plays what loaded for a moment, so the mixer reads the decoded samples too.
inline void PlayBriefly(int id)
{
    if (SoundInstance* instance = Manager().GetSoundInstance(id)) {
        instance->Play(false, false);
        sound::AudioSystem::Get().Render(64);
        instance->Release();
    }
    Manager().ReleaseSound(id);
}

} // namespace fuzzing
