#pragma once
// A sound manager that does nothing: loads fail, no instance plays. Test doubles
// derive from it and override what they watch.

#include "audio/SoundManager.h"

class NullSoundManager : public SoundManager {
public:
    bool Initialized() override { return true; }
    int FindOrLoadSound(const std::string&) override { return -1; }
    bool LoadSound(int, const std::string&) override { return false; }
    void ReleaseSound(int) override {}
    void SetVolume(double) override {}
    bool SetBaseVolume(int, double) override { return true; }
    bool SetBasePan(int, int) override { return true; }
    SoundInstance* GetSoundInstance(int) override { return nullptr; }
    SoundInstance* FindPlayingInstance(int) override { return nullptr; }
    void ReleaseSounds() override {}
    void ReleaseInstances() override {}
    double GetMasterVolume() override { return 1.0; }
    void SetMasterVolume(double) override {}
    void Update() override {}
    void SetCooperativeWindow(void*, bool) override {}
    void StopAllSounds() override {}
    void StopSound(int) override {}
    int GetFreeSoundId() override { return 0; }
    int GetNumSounds() override { return 0; }
};
