/*
 * Software sound buffers modelled on DirectSound: a device creates or duplicates them, and a
 * buffer passes its calls on to a voice that the shared mixer pulls. Control calls change the
 * voice's position, step or gains under the mixer lock; Play registers the voice and Stop
 * unregisters it. While it is registered, MixInto picks a loop specialised for sample size,
 * channels and resampling, and adds into the accumulator until the data runs out. A cooperative
 * level must be set before a buffer can be created. A primary buffer has no voice and just keeps a
 * format, so Play and Stop on it return InvalidCall.
 */
#include "platform/sound/SoundBuffer.h"

#include "platform/sound/AudioSystem.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace sound {

const char* SoundResultName(SoundResult result)
{
    switch (result) {
    case SoundResult::Ok: return "DS_OK";
    case SoundResult::Allocated: return "DSERR_ALLOCATED";
    case SoundResult::InvalidCall: return "DSERR_INVALIDCALL";
    case SoundResult::Uninitialized: return "DSERR_UNINITIALIZED";
    case SoundResult::OutOfMemory: return "DSERR_OUTOFMEMORY";
    case SoundResult::InvalidParam: return "DSERR_INVALIDPARAM";
    case SoundResult::PrioLevelNeeded: return "DSERR_PRIOLEVELNEEDED";
    case SoundResult::BadFormat: return "DSERR_BADFORMAT";
    case SoundResult::Generic: return "DSERR_GENERIC";
    }
    // Reached for a value that no case names; without it control would run off the end of the
    // function.
    return "DSERR_GENERIC";
}

// The playing state of one buffer; the samples are shared with its duplicates.
// Every field but the immutable format is guarded by the mixer lock.
class BufferVoice : public Voice {
public:
    BufferVoice(Mixer* mixer, std::shared_ptr<std::vector<uint8_t>> data, const WaveFormat& format)
        : mixer(mixer), data(std::move(data)), format(format)
    {
        // Counts whole frames: 10 bytes with a blockAlign of 4 give 2 frames, and the last 2 bytes
        // are not played. The this-> matters, because plain data names the parameter, which has
        // already been moved from.
        frames = format.blockAlign ? static_cast<uint32_t>(this->data->size() / format.blockAlign) : 0;
        UpdateStep();
        UpdateGains();
    }

    bool MixInto(int32_t* accum, int count) override
    {
        // Returning false makes Mix erase the voice itself. Nothing on this path may call
        // StopLocked, which would change the list while Mix is indexing it.
        if (!playing)
            return false;
        // A step of exactly 1 << 32 moves one source frame per output frame, so interpolation can
        // be skipped.
        const bool resample = step != (uint64_t(1) << 32);
        if (format.bitsPerSample == 16)
            return format.channels == 2 ? Run<true, 2>(accum, count, resample) : Run<true, 1>(accum, count, resample);
        return format.channels == 2 ? Run<false, 2>(accum, count, resample) : Run<false, 1>(accum, count, resample);
    }

    void UpdateStep()
    {
        // Frequency 0 selects the format's own rate. 22050 Hz gives a step of half a frame (1 <<
        // 31), and 44100 Hz gives exactly 1 << 32, the value MixInto tests for. The rate must not
        // be 0, since Run divides by the step.
        const uint32_t hz = frequency ? frequency : format.samplesPerSec;
        step = (uint64_t(hz) << 32) / kMixRate;
    }

    void UpdateGains()
    {
        // The pan attenuates the far channel by its value in hundredths of a decibel.
        const int att = -volume;
        // A positive pan lowers the left side, a negative one the right. Volume -600 with pan 1000
        // attenuates left by 1600 and right by 600. A sum of 10000 or more becomes silence.
        gainLeft = GainFromAttenuation(att + std::max(pan, 0));
        gainRight = GainFromAttenuation(att + std::max(-pan, 0));
    }

    void StopLocked()
    {
        // The caller holds the mixer lock. The position is kept, so a later Play resumes here, and
        // stopping a voice that is not registered does no harm.
        playing = false;
        mixer->RemoveLocked(this);
    }

    Mixer* mixer;
    std::shared_ptr<std::vector<uint8_t>> data;
    const WaveFormat format;
    uint32_t frames = 0;
    uint64_t position = 0; // frames, 32.32 fixed point
    uint64_t step = 0;
    uint32_t frequency = 0;
    int volume = 0;
    int pan = 0;
    int32_t gainLeft = 65536;
    int32_t gainRight = 65536;
    bool playing = false;
    bool looping = false;

private:
    template <bool Sixteen, int Channels>
    static int32_t Sample(const uint8_t* bytes, uint32_t frame, int channel)
    {
        if constexpr (Sixteen) {
            int16_t s;
            // Copying the two bytes avoids reading an int16_t through a byte pointer, which would
            // raise alignment and aliasing problems.
            std::memcpy(&s, bytes + (size_t(frame) * Channels + channel) * 2, 2);
            return s;
        } else {
            // 8-bit samples are unsigned around 128. Byte 0 becomes -32768, 128 becomes 0 and 255
            // becomes 32512, so the same gains fit both sample sizes.
            return (int32_t(bytes[size_t(frame) * Channels + channel]) - 128) * 256;
        }
    }

    // Mixes one frame whose neighbour for interpolation is `next`. Gains and position come
    // in as locals: the accumulator could alias the members, which would keep them in memory.
    template <bool Sixteen, int Channels, bool Interpolate>
    static void MixFrame(const uint8_t* bytes, int32_t* out, uint64_t pos, uint32_t next, int32_t gainL,
                         int32_t gainR)
    {
        const uint32_t frame = static_cast<uint32_t>(pos >> 32);
        int32_t left = Sample<Sixteen, Channels>(bytes, frame, 0);
        int32_t right = Channels == 2 ? Sample<Sixteen, Channels>(bytes, frame, 1) : left;
        if constexpr (Interpolate) {
            // The top 16 bits of the fraction weight the neighbour: halfway between 1000 and 2000
            // gives 1500. The type is 64-bit because a difference of up to 65535 times this
            // fraction overflows 32 bits.
            const int64_t frac = static_cast<int64_t>((pos >> 16) & 0xFFFF);
            const int32_t nextLeft = Sample<Sixteen, Channels>(bytes, next, 0);
            const int32_t nextRight = Channels == 2 ? Sample<Sixteen, Channels>(bytes, next, 1) : nextLeft;
            left += static_cast<int32_t>(((nextLeft - left) * frac) >> 16);
            right += static_cast<int32_t>(((nextRight - right) * frac) >> 16);
        }
        // Adding 32768 rounds to nearest. The product fits 32 bits only because a gain never
        // exceeds 65536: 32767 x 65536 + 32768 is 2147450880, just under the limit.
        out[0] += (left * gainL + 32768) >> 16;
        out[1] += (right * gainR + 32768) >> 16;
    }

    // Frames whose neighbour lies inside the buffer: no end checks in the loop.
    template <bool Sixteen, int Channels, bool Interpolate>
    void MixRun(const uint8_t* bytes, int32_t* out, int count)
    {
        uint64_t pos = position;
        const uint64_t stride = step;
        const int32_t gainL = gainLeft;
        const int32_t gainR = gainRight;
        if constexpr (!Interpolate) {
            // At the buffer's own rate of 44.1 kHz the frames are contiguous.
            const uint32_t first = static_cast<uint32_t>(pos >> 32);
            for (int i = 0; i < count; ++i) {
                const int32_t left = Sample<Sixteen, Channels>(bytes, first + static_cast<uint32_t>(i), 0);
                const int32_t right =
                    Channels == 2 ? Sample<Sixteen, Channels>(bytes, first + static_cast<uint32_t>(i), 1) : left;
                out[2 * i] += (left * gainL + 32768) >> 16;
                out[2 * i + 1] += (right * gainR + 32768) >> 16;
            }
            // Advancing the full 32.32 value keeps any fraction left over from an earlier rate,
            // although the loop above reads whole frames only.
            position = pos + stride * static_cast<uint64_t>(count);
            return;
        }
        for (int i = 0; i < count; ++i) {
            // The neighbour at + 1 is inside the data only because Run limits count so that each
            // pos used here lies before the last frame.
            MixFrame<Sixteen, Channels, Interpolate>(bytes, out + 2 * i, pos, static_cast<uint32_t>(pos >> 32) + 1,
                                                     gainL, gainR);
            pos += stride;
        }
        position = pos;
    }

    template <bool Sixteen, int Channels>
    bool Run(int32_t* accum, int count, bool resample)
    {
        // With no frames there is nothing to read, and frames - 1 below would wrap around.
        if (frames == 0) {
            playing = false;
            return false;
        }
        const uint8_t* bytes = data->data();
        const uint64_t end = uint64_t(frames) << 32;
        const uint64_t lastFrame = uint64_t(frames - 1) << 32;
        int i = 0;
        while (i < count) {
            if (position >= end) {
                if (!looping) {
                    // Rewinding makes the next Play start from the top. The rest of the
                    // accumulator is left as it is, so this voice adds silence there.
                    playing = false;
                    position = 0;
                    return false;
                }
                // The remainder keeps the overshoot: in a 4-frame loop, position 4.5 wraps to 0.5.
                // It also covers a step longer than the whole buffer.
                position %= end;
            }
            if (position < lastFrame) {
                // Rounds up to the number of steps that start before the last frame. With 4
                // frames, position 0 and a step of 1.5, that is 3 / 1.5 = 2, for positions 0 and
                // 1.5. It is at least 1 here, so the loop always advances.
                const uint64_t run = (lastFrame - position + step - 1) / step;
                const int n = static_cast<int>(std::min<uint64_t>(run, static_cast<uint64_t>(count - i)));
                if (resample)
                    MixRun<Sixteen, Channels, true>(bytes, accum + 2 * i, n);
                else
                    MixRun<Sixteen, Channels, false>(bytes, accum + 2 * i, n);
                i += n;
                continue;
            }
            // The last frame: its neighbour is the first when looping, else itself.
            const uint32_t next = looping ? 0 : static_cast<uint32_t>(position >> 32);
            // Handled one output frame at a time. A step of 0.5 comes through here twice, at 3.0
            // and 3.5 in a 4-frame buffer.
            if (resample)
                MixFrame<Sixteen, Channels, true>(bytes, accum + 2 * i, position, next, gainLeft, gainRight);
            else
                MixFrame<Sixteen, Channels, false>(bytes, accum + 2 * i, position, next, gainLeft, gainRight);
            position += step;
            ++i;
        }
        // A one-shot that reaches its end exactly on the last requested frame still counts as
        // playing; the next call ends it.
        return true;
    }
};

SoundBuffer::SoundBuffer(SoundDevice* device, std::shared_ptr<BufferVoice> voice, bool primary)
    : mDevice(device), mVoice(std::move(voice)), mPrimary(primary)
{
}

SoundBuffer::~SoundBuffer()
{
    if (!mVoice)
        return;
    // The mixer holds its own reference to a playing voice, so without this stop a looping sound
    // would go on after its buffer is gone. The mixer must outlive the buffer.
    std::lock_guard<std::mutex> guard(mVoice->mixer->Lock());
    mVoice->StopLocked();
}

uint32_t SoundBuffer::GetBufferBytes() const
{
    return mVoice ? static_cast<uint32_t>(mVoice->data->size()) : 0;
}

SoundResult SoundBuffer::Lock(uint32_t offset, uint32_t bytes, void** data, uint32_t* lockedBytes)
{
    if (!mVoice || !data || !lockedBytes)
        return SoundResult::InvalidCall;
    const uint64_t size = mVoice->data->size();
    // The sum is widened to 64 bits because offset 0xFFFFFFFF plus 1 would otherwise wrap to 0 and
    // pass. A range running past the end is refused, not split in two.
    if (bytes == 0 || uint64_t(offset) + bytes > size)
        return SoundResult::InvalidParam;
    if (AudioSystem::Get().TakeFault(AudioSystem::Fault::LockBuffer))
        return SoundResult::InvalidCall;
    *data = mVoice->data->data() + offset;
    *lockedBytes = bytes;
    return SoundResult::Ok;
}

SoundResult SoundBuffer::Unlock(void* data, uint32_t bytes)
{
    if (!mVoice)
        return SoundResult::InvalidCall;
    // Lock hands out a pointer into the sample data itself, so there is nothing to copy back; only
    // the range is checked.
    auto* base = mVoice->data->data();
    auto* p = static_cast<uint8_t*>(data);
    if (p < base || p + bytes > base + mVoice->data->size())
        return SoundResult::InvalidParam;
    return SoundResult::Ok;
}

SoundResult SoundBuffer::Play(uint32_t flags)
{
    if (!mVoice)
        return SoundResult::InvalidCall;
    std::lock_guard<std::mutex> guard(mVoice->mixer->Lock());
    // Each Play sets the loop mode anew: calling it without the flag on a looping buffer lets the
    // current pass run out. The position is not touched, so playback continues from where it
    // stands.
    mVoice->looping = (flags & PlayFlag::Looping) != 0;
    mVoice->playing = true;
    mVoice->mixer->AddLocked(mVoice);
    return SoundResult::Ok;
}

SoundResult SoundBuffer::Stop()
{
    if (!mVoice)
        return SoundResult::InvalidCall;
    std::lock_guard<std::mutex> guard(mVoice->mixer->Lock());
    mVoice->StopLocked();
    return SoundResult::Ok;
}

SoundResult SoundBuffer::SetCurrentPosition(uint32_t byteOffset)
{
    if (!mVoice)
        return SoundResult::InvalidCall;
    if (byteOffset >= mVoice->data->size())
        return SoundResult::InvalidParam;
    std::lock_guard<std::mutex> guard(mVoice->mixer->Lock());
    // Rounds down to a whole frame and clears the fraction: byte 7 with a blockAlign of 4 selects
    // frame 1, which GetCurrentPosition reports as byte 4.
    mVoice->position = uint64_t(byteOffset / mVoice->format.blockAlign) << 32;
    return SoundResult::Ok;
}

SoundResult SoundBuffer::GetCurrentPosition(uint32_t* byteOffset)
{
    if (!mVoice || !byteOffset)
        return SoundResult::InvalidCall;
    std::lock_guard<std::mutex> guard(mVoice->mixer->Lock());
    *byteOffset = static_cast<uint32_t>(mVoice->position >> 32) * mVoice->format.blockAlign;
    return SoundResult::Ok;
}

SoundResult SoundBuffer::GetStatus(uint32_t* status)
{
    if (!status)
        return SoundResult::InvalidParam;
    // Without a voice this reports no flags and succeeds, unlike GetVolume or GetPan, which return
    // InvalidCall.
    if (!mVoice) {
        *status = 0;
        return SoundResult::Ok;
    }
    std::lock_guard<std::mutex> guard(mVoice->mixer->Lock());
    *status = 0;
    // The looping field outlives Stop, so it is reported only while the voice plays.
    if (mVoice->playing)
        *status = BufferStatus::Playing | (mVoice->looping ? BufferStatus::Looping : 0);
    return SoundResult::Ok;
}

SoundResult SoundBuffer::SetVolume(int hundredthsDb)
{
    if (!mVoice)
        return SoundResult::InvalidCall;
    if (hundredthsDb < kVolumeMin || hundredthsDb > kVolumeMax)
        return SoundResult::InvalidParam;
    std::lock_guard<std::mutex> guard(mVoice->mixer->Lock());
    mVoice->volume = hundredthsDb;
    // Mixing reads the derived gains, not volume, so they must be refreshed under the same lock.
    mVoice->UpdateGains();
    return SoundResult::Ok;
}

SoundResult SoundBuffer::GetVolume(int* hundredthsDb)
{
    if (!mVoice || !hundredthsDb)
        return SoundResult::InvalidCall;
    std::lock_guard<std::mutex> guard(mVoice->mixer->Lock());
    *hundredthsDb = mVoice->volume;
    return SoundResult::Ok;
}

SoundResult SoundBuffer::SetPan(int pan)
{
    if (!mVoice)
        return SoundResult::InvalidCall;
    if (pan < kPanLeft || pan > kPanRight)
        return SoundResult::InvalidParam;
    std::lock_guard<std::mutex> guard(mVoice->mixer->Lock());
    mVoice->pan = pan;
    mVoice->UpdateGains();
    return SoundResult::Ok;
}

SoundResult SoundBuffer::GetPan(int* pan)
{
    if (!mVoice || !pan)
        return SoundResult::InvalidCall;
    std::lock_guard<std::mutex> guard(mVoice->mixer->Lock());
    *pan = mVoice->pan;
    return SoundResult::Ok;
}

SoundResult SoundBuffer::SetFrequency(uint32_t hz)
{
    if (!mVoice)
        return SoundResult::InvalidCall;
    // 0 bypasses the range check because it means a return to the format's own rate.
    if (hz != 0 && (hz < kFrequencyMin || hz > kFrequencyMax))
        return SoundResult::InvalidParam;
    std::lock_guard<std::mutex> guard(mVoice->mixer->Lock());
    mVoice->frequency = hz;
    // The position stays as it is, so a playing sound changes pitch without a jump.
    mVoice->UpdateStep();
    return SoundResult::Ok;
}

SoundResult SoundBuffer::GetFrequency(uint32_t* hz)
{
    if (!mVoice || !hz)
        return SoundResult::InvalidCall;
    std::lock_guard<std::mutex> guard(mVoice->mixer->Lock());
    *hz = mVoice->frequency ? mVoice->frequency : mVoice->format.samplesPerSec;
    return SoundResult::Ok;
}

SoundResult SoundBuffer::GetFormat(WaveFormat* format, uint32_t bytes, uint32_t* written)
{
    if (!format && !written)
        return SoundResult::InvalidParam;
    // The size is written before bytes is checked, so a caller can pass a null format to ask for
    // it, and still learns it when its buffer is too small.
    if (written)
        *written = sizeof(WaveFormat);
    if (format) {
        if (bytes < sizeof(WaveFormat))
            return SoundResult::InvalidParam;
        *format = mPrimary ? mPrimaryFormat : mVoice->format;
    }
    return SoundResult::Ok;
}

SoundResult SoundBuffer::SetFormat(const WaveFormat& format)
{
    if (!mPrimary)
        return SoundResult::InvalidCall;
    if (mDevice->GetCooperation() != Cooperation::Priority)
        return SoundResult::PrioLevelNeeded;
    if (format.formatTag != 1 || (format.channels != 1 && format.channels != 2) ||
        (format.bitsPerSample != 8 && format.bitsPerSample != 16) || format.samplesPerSec == 0)
        return SoundResult::BadFormat;
    // The format is stored for GetFormat to return; the mixer's output rate does not follow it.
    mPrimaryFormat = format;
    return SoundResult::Ok;
}

SoundDevice::SoundDevice(Mixer* mixer) : mMixer(mixer)
{
    // Paired with the Release in the destructor, so the audio system stays acquired for the
    // device's lifetime.
    AudioSystem::Get().Acquire();
}

SoundDevice::~SoundDevice()
{
    AudioSystem::Get().Release();
}

SoundResult SoundDevice::SetCooperativeLevel(void* window, Cooperation level)
{
    // The window is only tested for null and is not kept.
    if (!window)
        return SoundResult::InvalidParam;
    mCooperationSet = true;
    mCooperation = level;
    return SoundResult::Ok;
}

SoundResult SoundDevice::CreateSoundBuffer(const BufferDesc& desc, std::unique_ptr<SoundBuffer>* buffer)
{
    if (!buffer || desc.size != 20)
        return SoundResult::InvalidParam;
    if (!mCooperationSet)
        return SoundResult::Uninitialized;
    if (desc.flags & BufferFlag::PrimaryBuffer) {
        if (desc.bufferBytes != 0 || desc.format)
            return SoundResult::InvalidParam;
        // The buffer stores a plain device pointer that SetFormat follows, so the device must
        // outlive it.
        buffer->reset(new SoundBuffer(this, nullptr, true));
        return SoundResult::Ok;
    }
    const WaveFormat* f = desc.format;
    if (!f)
        return SoundResult::InvalidParam;
    // The blockAlign test (2 channels x 16 bits / 8 = 4) matters because Sample computes offsets
    // from channels and width, while the frame count comes from blockAlign. If they disagreed,
    // reads could leave the data.
    if (f->formatTag != 1 || (f->channels != 1 && f->channels != 2) ||
        (f->bitsPerSample != 8 && f->bitsPerSample != 16) || f->samplesPerSec < kFrequencyMin ||
        f->samplesPerSec > kFrequencyMax || f->blockAlign != f->channels * f->bitsPerSample / 8)
        return SoundResult::BadFormat;
    // At least one whole frame is required. The upper limit keeps frame numbers below 1 << 28, so
    // they can be shifted left by 32 in a 64-bit position.
    if (desc.bufferBytes < f->blockAlign || desc.bufferBytes > 0x0FFFFFFF)
        return SoundResult::InvalidParam;
    if (AudioSystem::Get().TakeFault(AudioSystem::Fault::CreateBuffer))
        return SoundResult::OutOfMemory;
    // The caller's pointer is reset last, so a failed allocation leaves its previous buffer in
    // place.
    try {
        auto data = std::make_shared<std::vector<uint8_t>>(desc.bufferBytes);
        auto voice = std::make_shared<BufferVoice>(mMixer, std::move(data), *f);
        buffer->reset(new SoundBuffer(this, std::move(voice), false));
    } catch (const std::bad_alloc&) {
        return SoundResult::OutOfMemory;
    }
    return SoundResult::Ok;
}

SoundResult SoundDevice::DuplicateSoundBuffer(const SoundBuffer& source, std::unique_ptr<SoundBuffer>* duplicate)
{
    if (!duplicate)
        return SoundResult::InvalidParam;
    if (source.mPrimary || !source.mVoice)
        return SoundResult::InvalidCall;
    if (AudioSystem::Get().TakeFault(AudioSystem::Fault::DuplicateBuffer))
        return SoundResult::OutOfMemory;
    try {
        std::shared_ptr<BufferVoice> voice;
        {
            // The source may be playing or changing on another thread, so its settings are copied
            // under the mixer lock.
            std::lock_guard<std::mutex> guard(mMixer->Lock());
            // The sample vector is shared, not copied: bytes written through either buffer are
            // heard in both, while position and playing state stay separate.
            voice = std::make_shared<BufferVoice>(mMixer, source.mVoice->data, source.mVoice->format);
            // A duplicate starts stopped at the start, with the source's settings.
            voice->volume = source.mVoice->volume;
            voice->pan = source.mVoice->pan;
            voice->frequency = source.mVoice->frequency;
            // The constructor derived step and gains from default settings, so both must be
            // computed again after the copy.
            voice->UpdateStep();
            voice->UpdateGains();
        }
        duplicate->reset(new SoundBuffer(this, std::move(voice), false));
    } catch (const std::bad_alloc&) {
        return SoundResult::OutOfMemory;
    }
    return SoundResult::Ok;
}

SoundResult DirectSoundCreate(std::unique_ptr<SoundDevice>* device)
{
    if (!device)
        return SoundResult::InvalidParam;
    // The mixer is borrowed from AudioSystem. GetMixer runs before the constructor calls Acquire,
    // so it has to work before this device has acquired the system.
    device->reset(new SoundDevice(&AudioSystem::Get().GetMixer()));
    return SoundResult::Ok;
}

} // namespace sound
