#pragma once
// The player's progress as the world reads and writes it: the selected profile's state
// and the save of every profile. The profiles live above the world, so the game hands
// these down at start-up (tests set their own); unset, there is no player and no save.

#include "game/screens/Profile.h"

struct PlayerProgressHooks {
    ProfileState* (*mState)() = nullptr;
    bool (*mSave)() = nullptr;
};

extern PlayerProgressHooks gPlayerProgress;

// The selected player's state; null when none is selected or no hook is set.
inline ProfileState* GetPlayerProgress()
{
    return gPlayerProgress.mState ? gPlayerProgress.mState() : nullptr;
}

// Saves every profile; false when it failed or there is no save.
inline bool SavePlayerProgress()
{
    return gPlayerProgress.mSave && gPlayerProgress.mSave();
}
