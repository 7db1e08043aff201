/*
 * Combines two layers of settings on one buffer: a base volume and pan that the manager hands over
 * at creation, and the volume and pan set afterwards. Each setter stores its value and pushes the
 * combined result to the buffer at once. The playback state feeds IsReleased, which the manager
 * polls to learn when a channel can be reused. A missing buffer is tolerated throughout.
 */
#include "audio/DSoundInstance.h"

#include "audio/DSoundManager.h"
#include "base/Log.h"
#include "base/StringUtils.h"

#include <algorithm>
#include <cmath>

DSoundInstance::DSoundInstance(DSoundManager* manager, int soundId, std::shared_ptr<sound::SoundBuffer> sourceBuffer)
    : mManager(manager), mSourceBuffer(std::move(sourceBuffer)), mSoundId(soundId)
{
    if (mSourceBuffer && mManager->GetDevice()) {
        const sound::SoundResult result = mManager->GetDevice()->DuplicateSoundBuffer(*mSourceBuffer, &mSoundBuffer);
        if (result != sound::SoundResult::Ok) {
            // The instance stays silent; a failed copy of one effect is no reason to end the program.
            mSoundBuffer.reset();
            Log(FormatString(L"Failed to duplicate the buffer of sound %d: %hs", soundId,
                             sound::SoundResultName(result)));
        }
    }
    if (mSoundBuffer)
        mSoundBuffer->GetFrequency(&mStartFrequency);
    RehupVolume();
}

DSoundInstance::~DSoundInstance() = default;

void DSoundInstance::RehupVolume()
{
    if (!mSoundBuffer)
        return;
    const int attenuation = VolumeToAttenuation(mVolume * mBaseVolume * mManager->GetEffectsVolume());
    // A product above 1 gives a positive value, such as 650 for 2.0, so it is capped at the
    // buffer's full level.
    mSoundBuffer->SetVolume(std::min(attenuation, 0));
}

void DSoundInstance::ApplyPan()
{
    // The layer refuses pans outside -10000..10000 and keeps the last one.
    if (mSoundBuffer)
        mSoundBuffer->SetPan(mPan + mBasePan);
}

void DSoundInstance::Release()
{
    Stop();
    mReleased = true;
}

void DSoundInstance::SetBaseVolume(double volume)
{
    mBaseVolume = volume;
    RehupVolume();
}

void DSoundInstance::SetBasePan(int pan)
{
    mBasePan = pan;
    ApplyPan();
}

void DSoundInstance::AdjustPitch(double semitones)
{
    if (!mSoundBuffer)
        return;
    // Twelve semitones double the rate: +12 on a 44100 Hz sound gives about 88200, while +24 would
    // give 176400 and is held at 100000. Starting from mStartFrequency keeps repeated calls from
    // adding up.
    double frequency = std::pow(1.0594630943592953, semitones) * mStartFrequency;
    frequency = std::clamp(frequency, 100.0, 100000.0);
    mSoundBuffer->SetFrequency(static_cast<uint32_t>(frequency));
}

void DSoundInstance::SetVolume(double volume)
{
    mVolume = volume;
    RehupVolume();
}

void DSoundInstance::SetPan(int pan)
{
    mPan = pan;
    ApplyPan();
}

bool DSoundInstance::Play(bool looping, bool autoRelease)
{
    // Stop has to come first: it rewinds the buffer, but it also clears mAutoRelease, which is set
    // from the argument afterwards.
    Stop();
    mHasPlayed = true;
    mAutoRelease = autoRelease;
    if (!mSoundBuffer)
        return false;
    return mSoundBuffer->Play(looping ? sound::PlayFlag::Looping : 0) == sound::SoundResult::Ok;
}

void DSoundInstance::Stop()
{
    if (mSoundBuffer) {
        mSoundBuffer->Stop();
        mSoundBuffer->SetCurrentPosition(0);
    }
    mAutoRelease = false;
}

bool DSoundInstance::IsPlaying()
{
    if (!mHasPlayed || !mSoundBuffer)
        return false;
    uint32_t status = 0;
    if (mSoundBuffer->GetStatus(&status) != sound::SoundResult::Ok)
        return false;
    return (status & sound::BufferStatus::Playing) != 0;
}

bool DSoundInstance::IsReleased()
{
    // Auto-release happens lazily, when somebody asks. mHasPlayed keeps a new instance that was
    // not started yet from counting as finished; one without a buffer counts as finished right
    // after Play.
    if (!mReleased && mAutoRelease && mHasPlayed && !IsPlaying())
        Release();
    return mReleased;
}

uint32_t DSoundInstance::GetFrequency() const
{
    uint32_t hz = 0;
    if (mSoundBuffer)
        mSoundBuffer->GetFrequency(&hz);
    return hz;
}

double DSoundInstance::GetVolume()
{
    return mVolume;
}
