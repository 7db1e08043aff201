#pragma once
// Sound-buffer layer: our stand-in for the DirectSound device and its buffers.
//
// Honours: a device made by DirectSoundCreate; cooperation levels (normal, and
// priority, which a primary buffer's SetFormat needs); a primary buffer that
// takes a format (the mixer itself always runs at 44.1 kHz, stereo, 16-bit);
// secondary PCM buffers of 1 or 2 channels of unsigned 8 or signed 16 bits at
// any rate, filled between Lock and Unlock; duplicates that share the samples of
// their source (the samples live as long as any buffer or the mixer uses them);
// play once or looping, stop, position in bytes, status; volume in hundredths of
// a decibel (-10000..0), pan (-10000 left .. 10000 right; the far side's
// attenuation as the pan value), frequency 100..100000 Hz or 0 for the buffer's
// own rate. Values outside those ranges are refused with InvalidParam and leave
// the buffer unchanged.
// Leaves out: 3D sound, effects, notification positions, streaming buffers that
// wrap while being written (a static buffer is written once before it plays),
// buffer loss, hardware voices and the capability flags beyond what is recorded.

#include "platform/sound/Mixer.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace sound {

enum class SoundResult {
    Ok,
    Allocated,
    InvalidCall,
    Uninitialized,
    OutOfMemory,
    InvalidParam,
    PrioLevelNeeded,
    BadFormat,
    Generic,
};

// The name of a result as the platform spells it ("DSERR_OUTOFMEMORY").
const char* SoundResultName(SoundResult result);

enum class Cooperation { Normal, Priority };

namespace BufferFlag {
constexpr uint32_t PrimaryBuffer = 0x1;
constexpr uint32_t Static = 0x2;
constexpr uint32_t LocSoftware = 0x8;
constexpr uint32_t CtrlFrequency = 0x20;
constexpr uint32_t CtrlPan = 0x40;
constexpr uint32_t CtrlVolume = 0x80;
constexpr uint32_t GlobalFocus = 0x8000;
} // namespace BufferFlag

namespace PlayFlag {
constexpr uint32_t Looping = 0x1;
}

namespace BufferStatus {
constexpr uint32_t Playing = 0x1;
constexpr uint32_t Looping = 0x4;
} // namespace BufferStatus

constexpr int kVolumeMin = -10000;
constexpr int kVolumeMax = 0;
constexpr int kPanLeft = -10000;
constexpr int kPanRight = 10000;
constexpr uint32_t kFrequencyMin = 100;
constexpr uint32_t kFrequencyMax = 100000;

struct WaveFormat {
    uint16_t formatTag = 1; // PCM
    uint16_t channels = 0;
    uint32_t samplesPerSec = 0;
    uint32_t avgBytesPerSec = 0;
    uint16_t blockAlign = 0;
    uint16_t bitsPerSample = 0;
    uint16_t extraSize = 0;
};

struct BufferDesc {
    uint32_t size = 20;
    uint32_t flags = 0;
    uint32_t bufferBytes = 0;
    const WaveFormat* format = nullptr;
};

class BufferVoice;
class SoundDevice;

class SoundBuffer {
public:
    ~SoundBuffer(); // stops the buffer; its samples live on while a duplicate holds them
    SoundBuffer(const SoundBuffer&) = delete;
    SoundBuffer& operator=(const SoundBuffer&) = delete;

    // One region only: the buffer does not wrap, so a lock past the end is refused.
    SoundResult Lock(uint32_t offset, uint32_t bytes, void** data, uint32_t* lockedBytes);
    SoundResult Unlock(void* data, uint32_t bytes);

    SoundResult Play(uint32_t flags);
    SoundResult Stop();
    SoundResult SetCurrentPosition(uint32_t byteOffset);
    SoundResult GetCurrentPosition(uint32_t* byteOffset);
    SoundResult GetStatus(uint32_t* status);

    SoundResult SetVolume(int hundredthsDb);
    SoundResult GetVolume(int* hundredthsDb);
    SoundResult SetPan(int pan);
    SoundResult GetPan(int* pan);
    SoundResult SetFrequency(uint32_t hz);
    SoundResult GetFrequency(uint32_t* hz);

    // Writes min(bytes, sizeof(WaveFormat)) of the format; `written` gets the full size
    // (call with null `format` to ask for it).
    SoundResult GetFormat(WaveFormat* format, uint32_t bytes, uint32_t* written);
    // Primary buffer only, at priority cooperation.
    SoundResult SetFormat(const WaveFormat& format);

    uint32_t GetBufferBytes() const;
    bool IsPrimary() const { return mPrimary; }

private:
    friend class SoundDevice;
    SoundBuffer(SoundDevice* device, std::shared_ptr<BufferVoice> voice, bool primary);

    SoundDevice* mDevice;
    std::shared_ptr<BufferVoice> mVoice;
    bool mPrimary;
    WaveFormat mPrimaryFormat{};
};

class SoundDevice {
public:
    ~SoundDevice();
    SoundDevice(const SoundDevice&) = delete;
    SoundDevice& operator=(const SoundDevice&) = delete;

    SoundResult SetCooperativeLevel(void* window, Cooperation level);
    SoundResult CreateSoundBuffer(const BufferDesc& desc, std::unique_ptr<SoundBuffer>* buffer);
    SoundResult DuplicateSoundBuffer(const SoundBuffer& source, std::unique_ptr<SoundBuffer>* duplicate);

    Mixer& GetMixer() { return *mMixer; }
    Cooperation GetCooperation() const { return mCooperation; }

private:
    friend SoundResult DirectSoundCreate(std::unique_ptr<SoundDevice>* device);
    explicit SoundDevice(Mixer* mixer);

    Mixer* mMixer;
    bool mCooperationSet = false;
    Cooperation mCooperation = Cooperation::Normal;
};

// Makes a device on the process audio output (which it keeps open while it lives).
SoundResult DirectSoundCreate(std::unique_ptr<SoundDevice>* device);

} // namespace sound
