#pragma once
// Sound effects by id (0..1023) and their playing instances: the interface through
// which the application, the asset loader, SoundPlayer and the widgets reach them.
// Volumes are 0 (silent) .. 1 (full); pans -10000 (left) .. 10000 (right).

#include "audio/SoundInstance.h"

#include <string>

class SoundManager {
public:
    virtual ~SoundManager() = default;
    virtual bool Initialized() = 0;
    // The id already holding the file name, else a newly loaded one; -1 on failure.
    virtual int FindOrLoadSound(const std::string& fileName) = 0;
    virtual bool LoadSound(int id, const std::string& fileName) = 0;
    virtual void ReleaseSound(int id) = 0;
    // The effects volume, applied to every instance on top of its own volumes.
    virtual void SetVolume(double volume) = 0;
    virtual bool SetBaseVolume(int id, double volume) = 0;
    virtual bool SetBasePan(int id, int pan) = 0;
    virtual SoundInstance* GetSoundInstance(int id) = 0;
    virtual SoundInstance* FindPlayingInstance(int id) = 0;
    virtual void ReleaseSounds() = 0;
    virtual void ReleaseInstances() = 0;
    // The system's wave-out volume, not an effects volume.
    virtual double GetMasterVolume() = 0;
    virtual void SetMasterVolume(double volume) = 0;
    // A periodic service call for managers that need one; the DirectSound manager does not.
    virtual void Update() = 0;
    virtual void SetCooperativeWindow(void* window, bool isWindowed) = 0;
    virtual void StopAllSounds() = 0;
    virtual void StopSound(int id) = 0;
    virtual int GetFreeSoundId() = 0;
    virtual int GetNumSounds() = 0;
};
