#pragma once
// Named sound playback for the application: sound effects with a minimum gap
// (counted in fixed updates) between two starts of one sound, and looping sounds
// shared by several users through a reference count.

#include "audio/SoundManager.h"

#include <map>

class SoundPlayer {
public:
    // The manager stays the application's; it may be null (sound off).
    explicit SoundPlayer(SoundManager* soundManager);
    virtual ~SoundPlayer();

    // Once per fixed update, before the widgets update.
    void Update();
    // Plays unless the sound was started at most minGap updates ago.
    void PlaySound(int id, int minGap);
    void StartLoop(int id);
    void StopLoop(int id);
    void StopAllLoops();

    int GetUpdateCount() const { return mUpdateCount; }

private:
    struct Loop {
        SoundInstance* mInstance = nullptr;
        int mRefCount = 0;
    };

    SoundManager* mSoundManager;
    std::map<int, int> mLastStarts;
    std::map<int, Loop> mLoops;
    int mUpdateCount = 0;
};
