#pragma once
// A playing copy of a sound over the sound-buffer layer: a duplicate of the sound's
// source buffer, sharing its samples, with its own volume, pan and frequency.

#include "audio/SoundInstance.h"
#include "platform/sound/SoundBuffer.h"

#include <cstdint>
#include <memory>

class DSoundManager;

class DSoundInstance : public SoundInstance {
public:
    // Without a source buffer (no device) the instance plays nothing.
    DSoundInstance(DSoundManager* manager, int soundId, std::shared_ptr<sound::SoundBuffer> sourceBuffer);
    ~DSoundInstance() override;

    void Release() override;
    void SetBaseVolume(double volume) override;
    void SetBasePan(int pan) override;
    void AdjustPitch(double semitones) override;
    void SetVolume(double volume) override;
    void SetPan(int pan) override;
    bool Play(bool looping, bool autoRelease) override;
    void Stop() override;
    bool IsPlaying() override;
    bool IsReleased() override;
    double GetVolume() override;

    int GetSoundId() const { return mSoundId; }
    bool GetAutoRelease() const { return mAutoRelease; }
    void SetAutoRelease(bool autoRelease) { mAutoRelease = autoRelease; }
    bool HasBuffer() const { return mSoundBuffer != nullptr; }
    // The playing frequency in Hz; 0 without a buffer.
    uint32_t GetFrequency() const;
    // Re-applies volume x base volume x the manager's effects volume.
    void RehupVolume();

private:
    void ApplyPan();

    DSoundManager* mManager;
    std::shared_ptr<sound::SoundBuffer> mSourceBuffer;
    std::unique_ptr<sound::SoundBuffer> mSoundBuffer;
    bool mAutoRelease = false;
    bool mHasPlayed = false;
    bool mReleased = false;
    int mSoundId;
    int mBasePan = 0;
    double mBaseVolume = 1.0;
    int mPan = 0;
    double mVolume = 1.0;
    uint32_t mStartFrequency = 44100;
};
