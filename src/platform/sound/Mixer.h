#pragma once
// The one software mixer under the sound-buffer and music-stream layers: every
// playing voice adds its samples into a 32-bit stereo accumulator, the sum is
// scaled by the wave-out volume and saturated to 16-bit stereo at 44.1 kHz.
//
// The output (SDL audio, the silent sink or a test) pulls it with Mix. Voices
// change their playing state only while holding Lock(), which Mix holds too, so
// the mixer never sees a voice half-changed and never touches a freed one.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace sound {

constexpr int kMixRate = 44100;
constexpr int kMixChannels = 2;

class Voice {
public:
    virtual ~Voice() = default;
    // Adds `frames` stereo frames (L, R interleaved) into `accum`. Called with the
    // mixer lock held. Returns false once the voice has finished; it is then dropped.
    virtual bool MixInto(int32_t* accum, int frames) = 0;
};

class Mixer {
public:
    Mixer() = default;
    Mixer(const Mixer&) = delete;
    Mixer& operator=(const Mixer&) = delete;

    // The lock under which voices change state; Add and Remove expect it held.
    std::mutex& Lock() { return mLock; }
    void AddLocked(std::shared_ptr<Voice> voice);
    void RemoveLocked(const Voice* voice);
    int VoiceCount();

    // For an output that need not mix silence: blocks while no voice plays and
    // `keepWaiting` holds. A voice added (or WakeWaiters) ends the wait at once.
    // Returns whether a voice plays.
    bool WaitForVoice(const std::atomic<bool>& keepWaiting);
    void WakeWaiters();

    // Mixes `frames` stereo frames into `out` (2 x frames samples).
    void Mix(int16_t* out, int frames);

    // The wave-out volume, 0..65535 (65535 = unchanged).
    uint32_t GetOutputVolume();
    void SetOutputVolume(uint32_t volume);

private:
    static constexpr int kChunkFrames = 512;
    std::mutex mLock;
    std::condition_variable mVoiceAdded;
    std::vector<std::shared_ptr<Voice>> mVoices;
    uint32_t mOutputVolume = 65535;
    int32_t mAccum[kChunkFrames * kMixChannels] = {};
};

// Q16 gain from an attenuation in hundredths of a decibel (0 = unity);
// 10000 or more is silence.
int32_t GainFromAttenuation(int hundredthsDb);

inline int16_t Saturate16(int32_t v)
{
    return static_cast<int16_t>(v > 32767 ? 32767 : (v < -32768 ? -32768 : v));
}

} // namespace sound
