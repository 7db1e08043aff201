/*
 * Sums the registered voices into one fixed accumulator, in chunks of at most 512 frames, so a
 * request of any length fits it. A single mutex guards the voice list, the accumulator and the
 * volume. A voice leaves the list through RemoveLocked or by returning false from MixInto.
 */
#include "platform/sound/Mixer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace sound {

int32_t GainFromAttenuation(int hundredthsDb)
{
    if (hundredthsDb >= 10000)
        return 0;
    if (hundredthsDb <= 0)
        return 65536;
    // An attenuation of 2000 (20 dB) gives 65536 x 0.1, rounded to 6554. The two clamps above keep
    // the result within 0..65536.
    return static_cast<int32_t>(std::lround(65536.0 * std::pow(10.0, -hundredthsDb / 2000.0)));
}

void Mixer::AddLocked(std::shared_ptr<Voice> voice)
{
    // A second entry for the same voice would mix it twice per chunk.
    if (std::find(mVoices.begin(), mVoices.end(), voice) == mVoices.end()) {
        mVoices.push_back(std::move(voice));
        mVoiceAdded.notify_all();
    }
}

bool Mixer::WaitForVoice(const std::atomic<bool>& keepWaiting)
{
    std::unique_lock<std::mutex> lock(mLock);
    mVoiceAdded.wait(lock, [&] { return !mVoices.empty() || !keepWaiting.load(); });
    return !mVoices.empty();
}

void Mixer::WakeWaiters()
{
    // Holding the lock keeps the notification from falling between a waiter's check and its sleep.
    // Clear the waiter's flag first, or it sleeps again.
    std::lock_guard<std::mutex> guard(mLock);
    mVoiceAdded.notify_all();
}

void Mixer::RemoveLocked(const Voice* voice)
{
    mVoices.erase(std::remove_if(mVoices.begin(), mVoices.end(),
                                 [voice](const std::shared_ptr<Voice>& v) { return v.get() == voice; }),
                  mVoices.end());
}

int Mixer::VoiceCount()
{
    std::lock_guard<std::mutex> guard(mLock);
    return static_cast<int>(mVoices.size());
}

uint32_t Mixer::GetOutputVolume()
{
    std::lock_guard<std::mutex> guard(mLock);
    return mOutputVolume;
}

void Mixer::SetOutputVolume(uint32_t volume)
{
    std::lock_guard<std::mutex> guard(mLock);
    mOutputVolume = std::min<uint32_t>(volume, 65535);
}

void Mixer::Mix(int16_t* out, int frames)
{
    std::lock_guard<std::mutex> guard(mLock);
    while (frames > 0) {
        const int n = std::min(frames, kChunkFrames);
        std::memset(mAccum, 0, sizeof(int32_t) * n * kMixChannels);
        for (size_t i = 0; i < mVoices.size();) {
            // Keep the voice alive through its own call even if it is the last reference.
            std::shared_ptr<Voice> voice = mVoices[i];
            // Erasing moves the next voice into slot i, so the index stays put.
            if (voice->MixInto(mAccum, n))
                ++i;
            else
                mVoices.erase(mVoices.begin() + static_cast<std::ptrdiff_t>(i));
        }
        if (mOutputVolume >= 65535) {
            for (int i = 0; i < n * kMixChannels; ++i)
                out[i] = Saturate16(mAccum[i]);
        } else {
            // Scaling comes before saturation: a sum of 40000 at volume 32768 becomes 20000
            // unclipped. The product needs 64 bits.
            const int64_t gain = mOutputVolume;
            for (int i = 0; i < n * kMixChannels; ++i)
                out[i] = Saturate16(static_cast<int32_t>(mAccum[i] * gain / 65535));
        }
        out += n * kMixChannels;
        frames -= n;
    }
}

} // namespace sound
