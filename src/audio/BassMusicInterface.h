#pragma once
// Music and voice over the music-stream layer (our BASS stand-in): whole songs held
// in memory, streams for WAV, Ogg and MP3 files and module music for the rest, with
// volumes in percent and fades stepped once per fixed update.
//
// The library is shared by every interface of the process (BASS_INSTANCE, counted);
// its entry points are looked up by name. Songs may be loaded on the loading threads
// while the main thread updates fades: the song map is locked.

#include "audio/MusicInterface.h"
#include "platform/sound/BassLibrary.h"

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

struct BASS_INSTANCE {
    BASS_INSTANCE();
    ~BASS_INSTANCE();
    // Ends the program with a box naming the entry point when it is missing.
    void CheckFunction(void* function, const char* name);

    bass::Module mModule = nullptr;
    bool mVersion2 = false; // the newer interface: "BASS_SetConfig" exists

    bass::InitFn BASS_Init2 = nullptr;
    bass::InitOldFn BASS_Init = nullptr;
    bass::VoidBoolFn BASS_Free = nullptr;
    bass::VoidBoolFn BASS_Stop = nullptr;
    bass::VoidBoolFn BASS_Start = nullptr;
    bass::GetU32Fn BASS_GetVolume = nullptr;
    bass::SetVolumeFn BASS_SetVolume = nullptr;
    bass::GetInfoFn BASS_GetInfo = nullptr;
    bass::GetU32Fn BASS_GetVersion = nullptr;
    bass::ErrorGetCodeFn BASS_ErrorGetCode = nullptr;
    bass::SetConfigFn BASS_SetConfig = nullptr;
    bass::GetConfigFn BASS_GetConfig = nullptr;
    bass::SetGlobalVolumesFn BASS_SetGlobalVolumes = nullptr;
    bass::ChannelFn BASS_ChannelStop = nullptr;
    bass::ChannelPlayFn BASS_ChannelPlay = nullptr;
    bass::ChannelFn BASS_ChannelPause = nullptr;
    bass::ChannelSetAttributesFn BASS_ChannelSetAttributes = nullptr;
    bass::ChannelGetAttributesFn BASS_ChannelGetAttributes = nullptr;
    bass::ChannelSetPositionFn BASS_ChannelSetPosition = nullptr;
    bass::ChannelGetPositionFn BASS_ChannelGetPosition = nullptr;
    bass::ChannelGetU32Fn BASS_ChannelIsActive = nullptr;
    bass::ChannelSetFlagsFn BASS_ChannelSetFlags = nullptr;
    bass::ChannelSlideAttributesFn BASS_ChannelSlideAttributes = nullptr;
    bass::ChannelGetU32Fn BASS_ChannelIsSliding = nullptr;
    bass::ChannelGetU32Fn BASS_ChannelGetLevel = nullptr;
    bass::ChannelSetSyncFn BASS_ChannelSetSync = nullptr;
    bass::ChannelRemoveSyncFn BASS_ChannelRemoveSync = nullptr;
    bass::ChannelGetDataFn BASS_ChannelGetData = nullptr;
    bass::FXParametersFn BASS_FXSetParameters = nullptr;
    bass::FXParametersFn BASS_FXGetParameters = nullptr;
    bass::ChannelSetFXFn BASS_ChannelSetFX = nullptr;
    bass::ChannelRemoveFXFn BASS_ChannelRemoveFX = nullptr;
    bass::MusicLoadFn BASS_MusicLoad2 = nullptr;
    bass::MusicLoadOldFn BASS_MusicLoad = nullptr;
    bass::ChannelFn BASS_MusicFree = nullptr;
    bass::MusicGetAttributeFn BASS_MusicGetAttribute = nullptr;
    bass::MusicSetAttributeFn BASS_MusicSetAttribute = nullptr;
    bass::StreamCreateFileFn BASS_StreamCreateFile = nullptr;
    bass::ChannelFn BASS_StreamFree = nullptr;
    bass::ChannelGetU32Fn BASS_MusicGetOrders = nullptr;
    bass::ChannelGetU32Fn BASS_MusicGetOrderPosition = nullptr;
    bass::SampleLoadFn BASS_SampleLoad = nullptr;
    bass::ChannelFn BASS_SampleFree = nullptr;
    bass::SampleInfoFn BASS_SampleSetInfo = nullptr;
    bass::SampleInfoFn BASS_SampleGetInfo = nullptr;
    bass::SampleGetChannelFn BASS_SampleGetChannel = nullptr;
    bass::ChannelFn BASS_SampleStop = nullptr;
    bass::PluginLoadFn BASS_PluginLoad = nullptr;
    bass::ChannelGetLengthFn BASS_ChannelGetLength = nullptr;
    bass::ChannelPreBufFn BASS_ChannelPreBuf = nullptr;

    // The forms that differ between the two interfaces.
    bass::Handle MusicLoad(const void* data, uint32_t length, uint32_t flags);
    bass::Bool Init(int device, uint32_t freq, uint32_t flags, void* window);
};

extern BASS_INSTANCE* gBassInstance;
extern std::atomic<int> gBassInstanceRefCount;

BASS_INSTANCE* AcquireBassInstance();
void ReleaseBassInstance();

struct MusicTrack {
    bass::Handle mModuleHandle = 0;
    bass::Handle mStreamHandle = 0;
    double mVolume = 0.0;
    double mFadeStep = 0.0;
    double mMaxVolume = 1.0;
    bool mStopWhenFaded = false;
    // The file in memory; a stream reads it while it plays.
    std::shared_ptr<std::vector<uint8_t>> mData;

    bass::Handle Channel() const { return mModuleHandle ? mModuleHandle : mStreamHandle; }
};

class BassMusicInterface : public MusicInterface {
public:
    explicit BassMusicInterface(void* window);
    ~BassMusicInterface() override;

    bool LoadMusic(int id, const std::string& fileName) override;
    void PlayMusic(int id, int offset = 0, bool noLoop = false) override;
    void StopMusic(int id) override;
    void PauseMusic(int id) override;
    void ResumeMusic(int id) override;
    void StopAllMusic() override;
    void UnloadMusic(int id) override;
    void UnloadAllMusic() override;
    void PauseAllMusic() override;
    void ResumeAllMusic() override;
    void FadeIn(int id, int offset = -1, double speed = 0.002, bool noLoop = false) override;
    void FadeOut(int id, bool stopWhenDone = true, double speed = 0.004) override;
    void FadeOutAll(bool stopWhenDone = true, double speed = 0.004) override;
    void SetSongVolume(int id, double volume) override;
    void SetSongMaxVolume(int id, double volume) override;
    bool IsPlaying(int id) override;
    void SetVolume(double volume) override;
    void SetMusicAmplify(int id, double amount) override;
    void Update() override;

    // For tests: a copy of a song's record; false when the id holds none.
    bool GetTrack(int id, MusicTrack* track);

private:
    void SendVolume(const MusicTrack& track);
    void StartChannel(const MusicTrack& track, int offset, bool noLoop, uint32_t moduleFlags);

    std::recursive_mutex mLock;
    std::map<int, MusicTrack> mMusicMap;
    int mVolumePercent = 100;
    int mGlobalVolumePercent = 40;
    uint32_t mMusicLoadFlags = 0x204;
};
