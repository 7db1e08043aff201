/*
 * Plays a WAV file once through the shared mixer. The file is decoded and converted in full before
 * a voice exists, so the voice itself only adds samples. The first file that decodes also takes a
 * hold on the audio output, before its voice is added under the mixer's lock.
 */
#include "platform/sound/SystemSound.h"

#include <SDL.h>

#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/DebugOutput.h"
#include "platform/sound/AudioSystem.h"

namespace {

class OneShotVoice : public sound::Voice {
public:
    explicit OneShotVoice(std::vector<int16_t> samples) : mSamples(std::move(samples)) {}
    // Adds to accum instead of overwriting it, so voices can be summed. Near the end it adds only
    // the samples left, and it returns false once none remain.
    bool MixInto(int32_t* accum, int frames) override
    {
        const size_t wanted = static_cast<size_t>(frames) * sound::kMixChannels;
        const size_t count = std::min(wanted, mSamples.size() - mPos);
        for (size_t i = 0; i < count; ++i)
            accum[i] += mSamples[mPos + i];
        mPos += count;
        return mPos < mSamples.size();
    }

private:
    std::vector<int16_t> mSamples;
    size_t mPos = 0;
};

// Holds the output open once a sound has played.
struct OutputHold {
    OutputHold() { sound::AudioSystem::Get().Acquire(); }
    ~OutputHold() { sound::AudioSystem::Get().Release(); }
};

// The file's samples as the mixer's format, or empty when it is no readable WAV file.
std::vector<int16_t> DecodeWav(const std::string& path)
{
    SDL_AudioSpec spec;
    Uint8* data = nullptr;
    Uint32 length = 0;
    if (!SDL_LoadWAV(path.c_str(), &spec, &data, &length))
        return {};
    std::vector<int16_t> samples;
    SDL_AudioCVT cvt;
    // A negative result means SDL has no conversion for this format; samples then stays empty,
    // which the caller treats as a failure. A result of 0, nothing to convert, goes on as usual.
    if (SDL_BuildAudioCVT(&cvt, spec.format, spec.channels, spec.freq, AUDIO_S16SYS, sound::kMixChannels,
                          sound::kMixRate) >= 0) {
        // SDL converts in place, so the buffer must have room for len_mult times the source
        // length.
        std::vector<Uint8> buffer(static_cast<size_t>(length) * static_cast<size_t>(cvt.len_mult));
        std::memcpy(buffer.data(), data, length);
        cvt.buf = buffer.data();
        cvt.len = static_cast<int>(length);
        if (SDL_ConvertAudio(&cvt) == 0) {
            samples.resize(static_cast<size_t>(cvt.len_cvt) / sizeof(int16_t));
            std::memcpy(samples.data(), buffer.data(), samples.size() * sizeof(int16_t));
        }
    }
    SDL_FreeWAV(data);
    return samples;
}

}  // namespace

bool PlaySystemSoundFile(const std::string& path)
{
    std::vector<int16_t> samples = DecodeWav(path);
    if (samples.empty()) {
        OutputDebugText("No sound file to play: " + path + "\n");
        return false;
    }
    static std::once_flag held;
    static std::unique_ptr<OutputHold> hold;
    // Runs once even when several threads play their first sound together, so the output is
    // acquired a single time.
    std::call_once(held, [] { hold = std::make_unique<OutputHold>(); });
    sound::Mixer& mixer = sound::AudioSystem::Get().GetMixer();
    std::lock_guard<std::mutex> lock(mixer.Lock());
    mixer.AddLocked(std::make_shared<OneShotVoice>(std::move(samples)));
    return true;
}
