/*
 * Starts sounds through the manager, using an update counter as its clock. PlaySound compares it
 * with the last start of the id; loops hold one instance per id until their last user stops them.
 */
#include "audio/SoundPlayer.h"

SoundPlayer::SoundPlayer(SoundManager* soundManager) : mSoundManager(soundManager) {}

// Loop instances stay with the sound manager, which deletes them itself.
SoundPlayer::~SoundPlayer() = default;

void SoundPlayer::Update()
{
    ++mUpdateCount;
}

void SoundPlayer::PlaySound(int id, int minGap)
{
    auto last = mLastStarts.find(id);
    // With minGap 5, a start at update 10 blocks the sound up to update 15; 16 plays again.
    if (last != mLastStarts.end() && mUpdateCount - last->second <= minGap)
        return;
    if (mSoundManager) {
        if (SoundInstance* instance = mSoundManager->GetSoundInstance(id))
            instance->Play(false, true);
    }
    // Recorded even when no instance was available, so failed attempts are spaced out as well.
    mLastStarts[id] = mUpdateCount;
}

void SoundPlayer::StartLoop(int id)
{
    auto it = mLoops.find(id);
    if (it != mLoops.end()) {
        ++it->second.mRefCount;
        return;
    }
    SoundInstance* instance = mSoundManager ? mSoundManager->GetSoundInstance(id) : nullptr;
    if (!instance)
        return;
    instance->Play(true, false);
    mLoops[id] = Loop{instance, 1};
}

void SoundPlayer::StopLoop(int id)
{
    auto it = mLoops.find(id);
    if (it == mLoops.end())
        return;
    if (--it->second.mRefCount <= 0) {
        it->second.mInstance->Release();
        mLoops.erase(it);
    }
}

void SoundPlayer::StopAllLoops()
{
    for (auto& entry : mLoops)
        entry.second.mInstance->Release();
    mLoops.clear();
}
