#pragma once
// The sound manager over the sound-buffer layer: one source buffer per sound id,
// up to 32 playing instances made as duplicates of them, and the readers that
// decode WAV, Ogg Vorbis and AU files into source buffers (with decoded Ogg and
// AU sounds cached as WAV files under "<user data>/cached/").
//
// The loading thread loads sounds while the main thread plays them and the mixer
// mixes: the tables are guarded by one lock, samples are shared between a source
// and its duplicates, and decoding runs outside the lock.

#include "audio/DSoundInstance.h"
#include "audio/SoundManager.h"
#include "platform/sound/SoundBuffer.h"

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

class DSoundManager : public SoundManager {
public:
    static constexpr int kMaxSourceSounds = 1024;
    static constexpr int kMaxChannels = 32;

    // Without a window there is no device: loads succeed without loading, instances play nothing.
    explicit DSoundManager(void* window);
    ~DSoundManager() override;

    bool Initialized() override;
    int FindOrLoadSound(const std::string& fileName) override;
    bool LoadSound(int id, const std::string& fileName) override;
    void ReleaseSound(int id) override;
    void SetVolume(double volume) override;
    bool SetBaseVolume(int id, double volume) override;
    bool SetBasePan(int id, int pan) override;
    SoundInstance* GetSoundInstance(int id) override;
    SoundInstance* FindPlayingInstance(int id) override;
    void ReleaseSounds() override;
    void ReleaseInstances() override;
    double GetMasterVolume() override;
    void SetMasterVolume(double volume) override;
    void Update() override;
    void SetCooperativeWindow(void* window, bool isWindowed) override;
    void StopAllSounds() override;
    void StopSound(int id) override;
    int GetFreeSoundId() override;
    int GetNumSounds() override;

    // The readers: each decodes one file into the id's source buffer.
    bool LoadWavFile(int id, const std::string& fileName);
    bool LoadOggFile(int id, const std::string& fileName);
    bool LoadAuFile(int id, const std::string& fileName);
    bool WriteWavCache(int id, const std::string& cachePath);
    // The last-write time of a loose file as a Windows file time (100 ns since 1601);
    // 0 and false when it cannot be opened (files inside the pack file).
    static bool GetFileTime(const std::string& fileName, uint64_t* fileTime);
    // The seek callback of the Ogg reader: -1 for a null file.
    static int OggSeek(void* file, int64_t offset, int whence);
    // "<user data>/cached/<name>.wav", or empty when the name is never cached.
    static std::string GetCachePath(const std::string& name);

    double GetEffectsVolume() const { return mVolume; }
    uint32_t GetDataSize(int id);
    std::shared_ptr<sound::SoundBuffer> GetSourceBuffer(int id);
    sound::SoundDevice* GetDevice() { return mDevice.get(); }

    // A decoded sound not yet installed in the tables.
    struct Decoded {
        std::shared_ptr<sound::SoundBuffer> buffer;
        uint32_t dataSize = 0;
    };

private:
    static bool ValidId(int id) { return id >= 0 && id < kMaxSourceSounds; }
    int FindFreeChannelLocked();
    bool LoadFromFiles(int id, const std::string& name, uint32_t ticket);
    bool Install(int id, uint32_t ticket, Decoded& decoded);
    uint32_t CurrentTicket(int id);
    bool CreateSourceBuffer(int channels, int samplesPerSec, int bits, uint32_t dataSize, Decoded* out);
    bool ReadWav(const std::string& fileName, Decoded* out);
    bool ReadOgg(const std::string& fileName, Decoded* out);
    bool ReadAu(const std::string& fileName, Decoded* out);

    std::recursive_mutex mLock;
    std::array<std::shared_ptr<sound::SoundBuffer>, kMaxSourceSounds> mSourceSounds;
    std::array<std::string, kMaxSourceSounds> mSourceFileNames;
    std::unique_ptr<sound::SoundBuffer> mPrimaryBuffer;
    std::array<uint32_t, kMaxSourceSounds> mSourceDataSizes{};
    std::array<double, kMaxSourceSounds> mBaseVolumes;
    std::array<int, kMaxSourceSounds> mBasePans{};
    std::array<std::unique_ptr<DSoundInstance>, kMaxChannels> mPlayingSounds;
    double mVolume = 1.0;
    uint32_t mLastReleaseTick = 0;
    std::unique_ptr<sound::SoundDevice> mDevice;
    // Raised by every load and release of an id, so a load that finishes after its id
    // was reused does not install a stale sound.
    std::array<uint32_t, kMaxSourceSounds> mLoadTickets{};
    std::array<bool, kMaxSourceSounds> mLoading{};
};

// Hundredths of a decibel for a volume 0..1: (log10(9 v + 1) - 1) x 2333 truncated,
// and -10000 (silence) for anything below -2000.
int VolumeToAttenuation(double volume);
