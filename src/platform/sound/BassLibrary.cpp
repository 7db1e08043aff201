/*
 * Provides the BASS sound library's interface inside the process, played through the shared mixer.
 * A caller gets a token from LoadLibrary and function pointers by name from GetProcAddress; those
 * functions work on channels looked up by handle. Each channel decodes its source into a small
 * buffer, and the mixer pulls it through MixInto, which resamples and applies the gains. The mixer
 * lock guards the library state and the channels, while opening and closing the output must happen
 * outside it. Init has to come before streams or modules are loaded.
 */
#include "platform/sound/BassLibrary.h"

#include "platform/sound/AudioSystem.h"
#include "platform/sound/StreamSource.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <vector>

namespace bass {

namespace {

using sound::kMixRate;

// Kept per thread, so a failure on one thread does not replace the code another thread is about to
// read.
thread_local int tLastError = kOk;

// The caller passes its own failure value because the entry points differ: some fail with 0,
// others with all bits set in 32 or 64 bits. The type of that value becomes the return type.
template <typename T>
T Fail(int error, T value)
{
    tLastError = error;
    return value;
}

// Clears the code left by an earlier failure, so ErrorGetCode describes the latest call that
// reported a result.
template <typename T>
T Succeed(T value)
{
    tLastError = kOk;
    return value;
}

struct Library;

// One stream or module; a voice of the mixer while playing. Guarded by the mixer lock.
class Channel : public sound::Voice {
public:
    // Takes ownership of the source. The rate must be read before UpdateStep, which falls back on
    // it while no frequency is set.
    Channel(Library* lib, std::unique_ptr<sound::StreamSource> src, bool music)
        : library(lib), source(std::move(src)), isMusic(music)
    {
        channels = source->Channels();
        rate = source->Rate();
        buffer.resize(size_t(kBufferFrames) * channels);
        UpdateStep();
    }

    bool MixInto(int32_t* accum, int count) override;

    // The step is how many source frames one output frame advances, in 32.32 fixed point. A 22050
    // Hz source gives 0x80000000, half a frame; 44100 Hz gives exactly 1 << 32, which MixInto
    // recognises and plays without interpolation. Call this after each change of frequency.
    void UpdateStep()
    {
        const uint32_t hz = frequency ? frequency : static_cast<uint32_t>(rate);
        step = (uint64_t(hz) << 32) / kMixRate;
    }
    // Drops frames decoded before the source was moved; otherwise they would be heard first.
    // Clearing the end marks lets Refill read again. The play state is left alone.
    void Flush()
    {
        bufferFrames = 0;
        position = 0;
        sourceEnded = false;
        ended = false;
    }
    bool Seek(uint64_t frame)
    {
        if (!source->SeekFrame(frame))
            return false;
        // Flushed only once the seek has worked, so a refused seek keeps the buffered sound.
        Flush();
        return true;
    }
    // The source has been read further than has been played, so the unplayed part of the buffer is
    // subtracted. With 1024 frames read and buffered and the position at 300, 724 are still ahead
    // and the result is 300. The clamps keep both subtractions from wrapping below zero.
    uint64_t PlayFrame() const
    {
        const uint64_t ahead = bufferFrames - std::min<uint64_t>(bufferFrames, position >> 32);
        const uint64_t told = source->TellFrame();
        return told > ahead ? told - ahead : 0;
    }
    // The cast relies on isMusic being set only for a ModuleSource, which holds because MusicLoad
    // is the one caller that passes true to AddChannel. Null for streams, so callers use the
    // result to choose between the two kinds.
    sound::ModuleSource* Module() { return isMusic ? static_cast<sound::ModuleSource*>(source.get()) : nullptr; }

    static constexpr int kBufferFrames = 1024;
    Library* library;
    std::unique_ptr<sound::StreamSource> source;
    bool isMusic;
    int channels = 2;
    int rate = kMixRate;
    uint32_t state = kActiveStopped;
    // The channel ran out of frames while playing; the next ChannelPlay then rewinds even without
    // restart.
    bool ended = false;
    // The source has nothing more to read, though the buffer may still hold frames to play.
    bool sourceEnded = false;
    uint32_t flags = 0;
    int volume = 100;
    int pan = 0;
    // In Hz; 0 means the source's own rate.
    uint32_t frequency = 0;
    uint32_t amplify = 50;
    // Peaks of the latest mixed block, taken before volume and pan are applied.
    uint32_t levelLeft = 0;
    uint32_t levelRight = 0;
    std::vector<int16_t> buffer;
    // Number of valid frames, counted from the front of the buffer; the rest is old data.
    uint64_t bufferFrames = 0;
    uint64_t position = 0; // 32.32 frames into the buffer
    uint64_t step = 0;

private:
    bool Refill();
};

// State behind all the entry points. The global volumes run from 0 to 10000, while
// SetGlobalVolumes takes percent and multiplies by 100.
struct Library {
    sound::Mixer& mixer = sound::AudioSystem::Get().GetMixer();
    bool initialised = false;
    // Cleared by Stop and set again by Start or Init; while false, ChannelPlay is refused.
    bool outputStarted = true;
    // Counts up for each new channel instead of reusing the numbers of freed ones, so a stale
    // handle is not soon mistaken for a new channel.
    uint32_t nextHandle = 0x10000001;
    std::map<Handle, std::shared_ptr<Channel>> channels;
    uint32_t globalMusic = 10000;
    uint32_t globalSample = 10000;
    uint32_t globalStream = 10000;
    uint32_t bufferMs = 500;
    Flavour flavour = Flavour::Newer;
    bool missing = false;
    std::set<std::string> hidden;
    int moduleRefs = 0;
};

// Built on first use and never destroyed, so calls made during static destruction still find it,
// and the raw library pointer in each channel stays valid.
Library& Lib()
{
    static Library* library = new Library();
    return *library;
}

// Moves the unplayed frames to the front of the buffer and reads more behind them. False means
// that no frame is left to play. Needs the mixer lock, like the rest of the channel.
bool Channel::Refill()
{
    // With 1024 frames and the position at 1023.5, index is 1023 and one frame is kept. It moves
    // to slot 0 and the position becomes 0.5, so interpolation runs on smoothly across the seam.
    const uint64_t index = position >> 32;
    const uint64_t keep = bufferFrames > index ? bufferFrames - index : 0;
    if (keep > 0 && index > 0)
        std::memmove(buffer.data(), buffer.data() + index * channels, keep * channels * sizeof(int16_t));
    bufferFrames = keep;
    position &= 0xFFFFFFFFu;
    // A looping stream wraps once its last frame is used, so a change of the loop flag counts at once.
    // Module music loops inside the renderer (its repeat count).
    if (sourceEnded && keep == 0 && (flags & kFlagLoop) && !isMusic && source->LengthFrames() > 0 &&
        source->SeekFrame(0))
        sourceEnded = false;
    // A source may return fewer frames than asked, so reading goes on until the buffer is full;
    // only a read that yields nothing marks the end.
    while (!sourceEnded && bufferFrames < static_cast<uint64_t>(kBufferFrames)) {
        const int got = source->Read(buffer.data() + bufferFrames * channels,
                                     kBufferFrames - static_cast<int>(bufferFrames));
        if (got > 0)
            bufferFrames += static_cast<uint64_t>(got);
        else
            sourceEnded = true;
    }
    return bufferFrames > 0;
}

// Adds count stereo frames to the accumulator, which already may hold other voices. Returns false
// when the channel is not playing or runs out partway; the frames added before that point stay in
// the mix.
bool Channel::MixInto(int32_t* accum, int count)
{
    if (state != kActivePlaying)
        return false;
    const uint32_t global = isMusic ? library->globalMusic : library->globalStream;
    // Gain in Q16: volume percent x global volume (0..10000) x amplification (50 = unity).
    int64_t gain = int64_t(65536) * volume * global / (100 * 10000);
    if (isMusic)
        gain = gain * amplify / 50;
    // Pan only lowers the side it moves away from: 50 halves the left and leaves the right at full
    // gain, -100 silences the right.
    const int64_t gainLeft = pan > 0 ? gain * (100 - pan) / 100 : gain;
    const int64_t gainRight = pan < 0 ? gain * (100 + pan) / 100 : gain;
    const bool resample = step != (uint64_t(1) << 32);
    uint32_t peakLeft = 0, peakRight = 0;
    for (int i = 0; i < count; ++i) {
        uint64_t index = position >> 32;
        // Interpolation also needs the following frame, so when resampling the refill comes one
        // frame early: at index 1023 of 1024, not at 1024.
        if (index + (resample ? 1 : 0) >= bufferFrames) {
            if (!Refill() || (position >> 32) >= bufferFrames) {
                state = kActiveStopped;
                // Tells a natural end from a stop by the caller, which leaves this mark alone and
                // so keeps the place.
                ended = true;
                levelLeft = peakLeft;
                levelRight = peakRight;
                return false;
            }
            index = position >> 32;
        }
        const int16_t* frame = buffer.data() + index * channels;
        int32_t left = frame[0];
        int32_t right = channels == 2 ? frame[1] : left;
        // The last frame of a source has no successor and is played as it is.
        if (resample && index + 1 < bufferFrames) {
            // The upper 16 bits of the fraction are enough for the blend. At 0x8000, halfway,
            // samples 1000 and 2000 give 1000 + (1000 * 32768 >> 16) = 1500.
            const int32_t frac = static_cast<int32_t>((position >> 16) & 0xFFFF);
            const int16_t* next = frame + channels;
            const int32_t nextLeft = next[0];
            const int32_t nextRight = channels == 2 ? next[1] : nextLeft;
            left += static_cast<int32_t>((int64_t(nextLeft - left) * frac) >> 16);
            right += static_cast<int32_t>((int64_t(nextRight - right) * frac) >> 16);
        }
        // Measured ahead of the gain, so ChannelGetLevel does not follow the volume settings.
        peakLeft = std::max<uint32_t>(peakLeft, static_cast<uint32_t>(std::abs(left)));
        peakRight = std::max<uint32_t>(peakRight, static_cast<uint32_t>(std::abs(right)));
        // Adding 32768 rounds to nearest when the Q16 gain is shifted out: sample 3 at gain 32768
        // is 1.5 and becomes 2.
        const int64_t outLeft = (left * gainLeft + 32768) >> 16;
        const int64_t outRight = (right * gainRight + 32768) >> 16;
        // Module music at amplification 100 can reach twice full scale, which is this bound. The
        // accumulator has 32 bits, so the sum of voices may pass the 16-bit range here.
        accum[2 * i] += static_cast<int32_t>(std::clamp<int64_t>(outLeft, -65536, 65536));
        accum[2 * i + 1] += static_cast<int32_t>(std::clamp<int64_t>(outRight, -65536, 65536));
        position += step;
    }
    levelLeft = std::min<uint32_t>(peakLeft, 32768);
    levelRight = std::min<uint32_t>(peakRight, 32768);
    return true;
}

// Looks a channel up under the held mixer lock; sets the handle error when absent.
Channel* Find(Handle handle)
{
    auto it = Lib().channels.find(handle);
    if (it == Lib().channels.end()) {
        tLastError = kErrorHandle;
        return nullptr;
    }
    // The plain pointer is good only while the caller keeps the lock, since another thread may
    // free the channel after that.
    return it->second.get();
}

using Guard = std::lock_guard<std::mutex>;

// Needs the mixer lock held. Neither the buffer nor the source is touched, so a later ChannelPlay
// without restart goes on from the same place.
void StopLocked(Channel* channel)
{
    channel->state = kActiveStopped;
    Lib().mixer.RemoveLocked(channel);
}

void FreeAllLocked()
{
    // Every voice leaves the mixer before the map lets go of the channels.
    for (auto& entry : Lib().channels)
        StopLocked(entry.second.get());
    Lib().channels.clear();
}

// ---- Entry points ----

Bool Init(int device, uint32_t, uint32_t, void*, const void*)
{
    // The device number is only checked for range; the output itself is chosen by AudioSystem.
    if (device < -1 || device > 1)
        return Fail(kErrorDevice, 0);
    {
        Guard guard(Lib().mixer.Lock());
        if (Lib().initialised)
            return Fail(kErrorAlready, 0);
        // Set in the same locked section as the test, so of two threads calling at once only one
        // goes on to acquire the output.
        Lib().initialised = true;
        Lib().outputStarted = true;
    }
    // Outside the mixer lock: opening the output may wait for the mixer's own thread.
    sound::AudioSystem::Get().Acquire();
    return Succeed(1);
}

// The older interface has one parameter fewer, so it needs a function of its own with a matching
// signature.
Bool InitOld(int device, uint32_t freq, uint32_t flags, void* window)
{
    return Init(device, freq, flags, window, nullptr);
}

Bool Free()
{
    {
        Guard guard(Lib().mixer.Lock());
        if (!Lib().initialised)
            return Fail(kErrorInit, 0);
        FreeAllLocked();
        Lib().initialised = false;
    }
    // Released outside the lock as well: closing the output waits for whatever is pulling the
    // mixer, and that may itself be waiting for this lock.
    sound::AudioSystem::Get().Release();
    return Succeed(1);
}

// Stops each channel but keeps it loaded and at its place. ChannelPlay then fails until Start is
// called.
Bool Stop()
{
    Guard guard(Lib().mixer.Lock());
    if (!Lib().initialised)
        return Fail(kErrorInit, 0);
    for (auto& entry : Lib().channels)
        StopLocked(entry.second.get());
    Lib().outputStarted = false;
    return Succeed(1);
}

// Only allows playing again; channels halted by Stop stay stopped until each is played.
Bool Start()
{
    Guard guard(Lib().mixer.Lock());
    if (!Lib().initialised)
        return Fail(kErrorInit, 0);
    Lib().outputStarted = true;
    return Succeed(1);
}

// Turns the mixer's 0..65535 into percent, rounding down.
uint32_t GetVolume()
{
    return Succeed(Lib().mixer.GetOutputVolume() * 100 / 65535);
}

Bool SetVolume(uint32_t volume)
{
    if (volume > 100)
        return Fail(kErrorIllParam, 0);
    // 40 percent becomes 40 * 65535 / 100 = 26214. The range check above keeps the product small.
    Lib().mixer.SetOutputVolume(volume * 65535 / 100);
    return Succeed(1);
}

Bool GetInfo(Info* info)
{
    if (!info)
        return Fail(kErrorIllParam, 0);
    Guard guard(Lib().mixer.Lock());
    if (!Lib().initialised)
        return Fail(kErrorInit, 0);
    *info = Info{0, 100, 100000, 25, 2, static_cast<uint32_t>(kMixRate)};
    return Succeed(1);
}

uint32_t GetVersion() { return Succeed(0x02040000u); }

int ErrorGetCode() { return tLastError; }

// Values out of range are clamped, not refused: a global volume of 20000 is stored as 10000. Works
// before Init, and the settings outlive Free. An unknown option returns 0.
uint32_t SetConfig(uint32_t option, uint32_t value)
{
    Guard guard(Lib().mixer.Lock());
    switch (option) {
    case kConfigBuffer: Lib().bufferMs = std::clamp<uint32_t>(value, 10, 5000); break;
    case kConfigGlobalSample: Lib().globalSample = std::min<uint32_t>(value, 10000); break;
    case kConfigGlobalStream: Lib().globalStream = std::min<uint32_t>(value, 10000); break;
    case kConfigGlobalMusic: Lib().globalMusic = std::min<uint32_t>(value, 10000); break;
    default: return Fail(kErrorIllType, 0u);
    }
    return Succeed(1u);
}

uint32_t GetConfig(uint32_t option)
{
    Guard guard(Lib().mixer.Lock());
    switch (option) {
    case kConfigBuffer: return Succeed(Lib().bufferMs);
    case kConfigGlobalSample: return Succeed(Lib().globalSample);
    case kConfigGlobalStream: return Succeed(Lib().globalStream);
    case kConfigGlobalMusic: return Succeed(Lib().globalMusic);
    // All bits set, because 0 is a valid global volume and could not signal an error.
    default: return Fail(kErrorIllType, 0xFFFFFFFFu);
    }
}

// Takes percent, and -1 leaves that volume as it is. All three are checked before the first is
// stored, so a bad argument changes nothing.
Bool SetGlobalVolumes(int music, int sample, int stream)
{
    if (music > 100 || sample > 100 || stream > 100 || music < -1 || sample < -1 || stream < -1)
        return Fail(kErrorIllParam, 0);
    Guard guard(Lib().mixer.Lock());
    if (music >= 0)
        Lib().globalMusic = static_cast<uint32_t>(music) * 100;
    if (sample >= 0)
        Lib().globalSample = static_cast<uint32_t>(sample) * 100;
    if (stream >= 0)
        Lib().globalStream = static_cast<uint32_t>(stream) * 100;
    return Succeed(1);
}

Bool ChannelStop(Handle handle)
{
    Guard guard(Lib().mixer.Lock());
    Channel* c = Find(handle);
    if (!c)
        return 0;
    StopLocked(c);
    return Succeed(1);
}

// Goes on from the current place unless restart is set or the sound had played to its end. Modules
// rewind by order and row, streams by frame.
Bool ChannelPlay(Handle handle, Bool restart)
{
    Guard guard(Lib().mixer.Lock());
    Channel* c = Find(handle);
    if (!c)
        return 0;
    if (!Lib().outputStarted)
        return Fail(kErrorStart, 0);
    if (restart || c->ended) {
        if (auto* module = c->Module())
            module->SetOrderRow(0, 0);
        else
            c->source->SeekFrame(0);
        // Without this, frames decoded before the rewind would still come out first.
        c->Flush();
    }
    // Set before the voice is added, as MixInto gives up at once on a channel that is not playing.
    c->state = kActivePlaying;
    Lib().mixer.AddLocked(Lib().channels[handle]);
    return Succeed(1);
}

// Only a playing channel can be paused. It leaves the mixer, so a paused channel does not keep the
// silent sink awake, and its place is kept for ChannelPlay.
Bool ChannelPause(Handle handle)
{
    Guard guard(Lib().mixer.Lock());
    Channel* c = Find(handle);
    if (!c)
        return 0;
    if (c->state != kActivePlaying)
        return Fail(kErrorNoPlay, 0);
    c->state = kActivePaused;
    Lib().mixer.RemoveLocked(c);
    return Succeed(1);
}

// The values -1 for freq and volume and -101 for pan mean no change; a freq of 0 returns to the
// source's own rate. Bad freq or pan is refused before anything is stored, while volume is
// clamped, so 150 becomes 100.
Bool ChannelSetAttributes(Handle handle, int freq, int volume, int pan)
{
    Guard guard(Lib().mixer.Lock());
    Channel* c = Find(handle);
    if (!c)
        return 0;
    if ((freq != -1 && freq != 0 && (freq < 100 || freq > 100000)) || (pan != -101 && (pan < -100 || pan > 100)))
        return Fail(kErrorIllParam, 0);
    if (freq != -1) {
        c->frequency = static_cast<uint32_t>(freq);
        c->UpdateStep();
    }
    if (volume != -1)
        c->volume = std::clamp(volume, 0, 100);
    if (pan != -101)
        c->pan = pan;
    return Succeed(1);
}

// Null pointers are skipped, so a caller can ask for just one value. With no frequency set, the
// source's own rate is reported.
Bool ChannelGetAttributes(Handle handle, uint32_t* freq, uint32_t* volume, int* pan)
{
    Guard guard(Lib().mixer.Lock());
    Channel* c = Find(handle);
    if (!c)
        return 0;
    if (freq)
        *freq = c->frequency ? c->frequency : static_cast<uint32_t>(c->rate);
    if (volume)
        *volume = static_cast<uint32_t>(c->volume);
    if (pan)
        *pan = c->pan;
    return Succeed(1);
}

// Streams take a byte offset into 16-bit samples. Modules take an order in the low word and a row
// above it, marked by the top bit: 0x80050002 is order 2, row 5.
Bool ChannelSetPosition(Handle handle, uint64_t position)
{
    Guard guard(Lib().mixer.Lock());
    Channel* c = Find(handle);
    if (!c)
        return 0;
    const uint32_t low = static_cast<uint32_t>(position);
    if (auto* module = c->Module()) {
        // Without the mark the value would be a byte offset, which is refused for modules.
        if (!(low & 0x80000000u))
            return Fail(kErrorPosition, 0);
        const int order = static_cast<int>(low & 0xFFFF);
        const int row = static_cast<int>((low >> 16) & 0x7FFF);
        if (order >= module->GetNumOrders())
            return Fail(kErrorPosition, 0);
        module->SetOrderRow(order, row);
        // Drops what was rendered at the old place, so the jump is heard at once.
        c->Flush();
        return Succeed(1);
    }
    // Rounds down to a whole frame: byte 10 of a stereo stream falls in frame 2.
    const uint64_t frame = position / (uint64_t(c->channels) * 2);
    if (!c->Seek(frame))
        return Fail(kErrorPosition, 0);
    return Succeed(1);
}

// Streams give bytes: stereo frame 300 is 1200. Modules give order and row without the top bit, so
// order 2, row 5 is 0x50002, and the bit must be added before passing it to ChannelSetPosition.
uint64_t ChannelGetPosition(Handle handle)
{
    Guard guard(Lib().mixer.Lock());
    Channel* c = Find(handle);
    if (!c)
        return ~uint64_t(0);
    if (auto* module = c->Module())
        return Succeed(uint64_t(uint32_t(module->GetOrder()) & 0xFFFF) | (uint64_t(module->GetRow()) << 16));
    return Succeed(c->PlayFrame() * c->channels * 2);
}

// Length in bytes, the same unit as stream positions. Modules have none here and fail with all
// bits set.
uint64_t ChannelGetLength(Handle handle)
{
    Guard guard(Lib().mixer.Lock());
    Channel* c = Find(handle);
    if (!c)
        return ~uint64_t(0);
    if (c->isMusic)
        return Fail(kErrorNotAvailable, ~uint64_t(0));
    return Succeed(c->source->LengthFrames() * c->channels * 2);
}

uint32_t ChannelIsActive(Handle handle)
{
    Guard guard(Lib().mixer.Lock());
    Channel* c = Find(handle);
    // The same value as for a channel that is merely stopped; only the error code tells the two
    // apart.
    if (!c)
        return kActiveStopped;
    return Succeed(c->state);
}

// Replaces the whole set of flags. A module must be told about looping because it repeats inside
// its renderer; streams have the flag read in Refill.
Bool ChannelSetFlags(Handle handle, uint32_t flags)
{
    Guard guard(Lib().mixer.Lock());
    Channel* c = Find(handle);
    if (!c)
        return 0;
    c->flags = flags;
    if (auto* module = c->Module())
        module->SetLooping((flags & kFlagLoop) != 0);
    return Succeed(1);
}

// Left peak in the low word, right in the high word: 0x4000 and 0x2000 give 0x20004000. A channel
// that is not playing reports 0, not the peaks of its last block.
uint32_t ChannelGetLevel(Handle handle)
{
    Guard guard(Lib().mixer.Lock());
    Channel* c = Find(handle);
    if (!c)
        return 0xFFFFFFFFu;
    if (c->state != kActivePlaying)
        return Succeed(0u);
    return Succeed(std::min<uint32_t>(c->levelLeft, 32768) | (std::min<uint32_t>(c->levelRight, 32768) << 16));
}

// The calls from here to PluginLoad do no work. They exist so that a lookup by name finds a
// function, and they report kErrorNotAvailable, except ChannelIsSliding, which truthfully answers
// 0 as no slide can be started.
Bool ChannelSlideAttributes(Handle, int, int, int, uint32_t) { return Fail(kErrorNotAvailable, 0); }
uint32_t ChannelIsSliding(Handle) { return Succeed(0u); }
Handle ChannelSetSync(Handle, uint32_t, uint64_t, SyncProc, void*) { return Fail(kErrorNotAvailable, 0u); }
Bool ChannelRemoveSync(Handle, Handle) { return Fail(kErrorNotAvailable, 0); }
uint32_t ChannelGetData(Handle, void*, uint32_t) { return Fail(kErrorNotAvailable, 0xFFFFFFFFu); }
Handle ChannelSetFX(Handle, uint32_t, int) { return Fail(kErrorNotAvailable, 0u); }
Bool ChannelRemoveFX(Handle, Handle) { return Fail(kErrorNotAvailable, 0); }
Bool FXParameters(Handle, void*) { return Fail(kErrorNotAvailable, 0); }
Handle SampleLoad(Bool, const void*, uint64_t, uint32_t, uint32_t, uint32_t) { return Fail(kErrorNotAvailable, 0u); }
Bool SampleHandle(Handle) { return Fail(kErrorNotAvailable, 0); }
Bool SampleInfoCall(Handle, SampleInfo*) { return Fail(kErrorNotAvailable, 0); }
Handle SampleGetChannel(Handle, Bool) { return Fail(kErrorNotAvailable, 0u); }
Handle PluginLoad(const char*, uint32_t) { return Fail(kErrorNotAvailable, 0u); }
Bool ChannelPreBuf(Handle handle, uint32_t)
{
    // Decoding happens as the mixer pulls, so there is nothing to fill ahead.
    Guard guard(Lib().mixer.Lock());
    return Find(handle) ? Succeed(1) : 0;
}

Handle AddChannel(std::unique_ptr<sound::StreamSource> source, bool music)
{
    Guard guard(Lib().mixer.Lock());
    // Checked again under this lock, because Free may have run since the caller's own check. On
    // failure the source is destroyed with the parameter.
    if (!Lib().initialised)
        return Fail(kErrorInit, 0u);
    const Handle handle = Lib().nextHandle++;
    Lib().channels[handle] = std::make_shared<Channel>(&Lib(), std::move(source), music);
    return Succeed(handle);
}

// The answer can be out of date once the lock is gone; it serves to fail early, before any data is
// parsed.
bool Initialised()
{
    Guard guard(Lib().mixer.Lock());
    return Lib().initialised;
}

Handle StreamCreateFile(Bool memory, const void* file, uint64_t offset, uint64_t length, uint32_t)
{
    if (!Initialised())
        return Fail(kErrorInit, 0u);
    // Only data already in memory is accepted; file names are refused.
    if (!memory)
        return Fail(kErrorNotAvailable, 0u);
    if (!file || length == 0)
        return Fail(kErrorIllParam, 0u);
    const auto* data = static_cast<const uint8_t*>(file) + offset;
    // WAV is tried first and Ogg only when that fails; data that neither accepts is a format
    // error.
    auto source = sound::OpenWavStream(data, static_cast<size_t>(length));
    if (!source)
        source = sound::OpenOggStream(data, static_cast<size_t>(length));
    if (!source)
        return Fail(kErrorFileForm, 0u);
    return AddChannel(std::move(source), false);
}

// Module handles are refused with the same error as unknown ones; they belong to MusicFree.
Bool StreamFree(Handle handle)
{
    Guard guard(Lib().mixer.Lock());
    Channel* c = Find(handle);
    if (!c || c->isMusic)
        return Fail(kErrorHandle, 0);
    // Must come before the erase, which may destroy the channel that c points to.
    StopLocked(c);
    Lib().channels.erase(handle);
    return Succeed(1);
}

Handle MusicLoad(Bool memory, const void* file, uint64_t offset, uint32_t length, uint32_t flags, uint32_t)
{
    if (!Initialised())
        return Fail(kErrorInit, 0u);
    if (!memory)
        return Fail(kErrorNotAvailable, 0u);
    // From memory a length of 0 is not allowed by the real library either; the caller gives the size.
    if (!file || length == 0)
        return Fail(kErrorIllParam, 0u);
    auto module = sound::ModuleSource::Open(static_cast<const uint8_t*>(file) + offset, length);
    if (!module)
        return Fail(kErrorFileForm, 0u);
    // No lock is needed yet, as no other thread can reach the module before AddChannel stores it.
    module->SetLooping((flags & kFlagLoop) != 0);
    const Handle handle = AddChannel(std::move(module), true);
    if (handle) {
        Guard guard(Lib().mixer.Lock());
        Lib().channels[handle]->flags = flags;
    }
    return handle;
}

// The older signature has a 32-bit offset and lacks the last parameter.
Handle MusicLoadOld(Bool memory, const void* file, uint32_t offset, uint32_t length, uint32_t flags)
{
    return MusicLoad(memory, file, offset, length, flags, 0);
}

Bool MusicFree(Handle handle)
{
    Guard guard(Lib().mixer.Lock());
    Channel* c = Find(handle);
    if (!c || !c->isMusic)
        return Fail(kErrorHandle, 0);
    StopLocked(c);
    Lib().channels.erase(handle);
    return Succeed(1);
}

uint32_t MusicGetAttribute(Handle handle, uint32_t attribute)
{
    Guard guard(Lib().mixer.Lock());
    Channel* c = Find(handle);
    if (!c || !c->isMusic)
        return Fail(kErrorHandle, 0xFFFFFFFFu);
    if (attribute != kMusicAttribAmplify)
        return Fail(kErrorIllType, 0xFFFFFFFFu);
    return Succeed(c->amplify);
}

// Returns the previous value, so a caller can restore it. Values above 100 are stored as 100,
// which is twice the normal level because 50 is unity.
uint32_t MusicSetAttribute(Handle handle, uint32_t attribute, uint32_t value)
{
    Guard guard(Lib().mixer.Lock());
    Channel* c = Find(handle);
    if (!c || !c->isMusic)
        return Fail(kErrorHandle, 0xFFFFFFFFu);
    if (attribute != kMusicAttribAmplify)
        return Fail(kErrorIllType, 0xFFFFFFFFu);
    const uint32_t old = c->amplify;
    c->amplify = std::min<uint32_t>(value, 100);
    return Succeed(old);
}

uint32_t MusicGetOrders(Handle handle)
{
    Guard guard(Lib().mixer.Lock());
    Channel* c = Find(handle);
    if (!c || !c->isMusic)
        return Fail(kErrorHandle, 0xFFFFFFFFu);
    // Module cannot return null here, since isMusic was tested above.
    return Succeed(static_cast<uint32_t>(c->Module()->GetNumOrders()));
}

// Order in the low word and row in the high word, packed as in ChannelGetPosition but in 32 bits.
uint32_t MusicGetOrderPosition(Handle handle)
{
    Guard guard(Lib().mixer.Lock());
    Channel* c = Find(handle);
    if (!c || !c->isMusic)
        return Fail(kErrorHandle, 0xFFFFFFFFu);
    auto* module = c->Module();
    return Succeed((uint32_t(module->GetOrder()) & 0xFFFF) | (uint32_t(module->GetRow()) << 16));
}

// One exported name with its function in each interface. The two pointers differ where the
// signatures do.
struct Entry {
    const char* name;
    void* newer;
    void* older; // null: absent from the older interface
};

// Drops the function's type so that all signatures fit one table. Callers must cast back to the
// exact signature, as nothing checks it.
template <typename F>
void* P(F f)
{
    return reinterpret_cast<void*>(f);
}

// The signatures here are a contract with callers that cast the pointers, so changing a function's
// parameters breaks them without a compile error. Names that differ only in purpose may share a
// function when both just fail, as the two FX parameter calls do.
const Entry kEntries[] = {
    {"BASS_Init", P(Init), P(InitOld)},
    {"BASS_Free", P(Free), P(Free)},
    {"BASS_Stop", P(Stop), P(Stop)},
    {"BASS_Start", P(Start), P(Start)},
    {"BASS_GetVolume", P(GetVolume), P(GetVolume)},
    {"BASS_SetVolume", P(SetVolume), P(SetVolume)},
    {"BASS_GetInfo", P(GetInfo), P(GetInfo)},
    {"BASS_GetVersion", P(GetVersion), P(GetVersion)},
    {"BASS_ErrorGetCode", P(ErrorGetCode), P(ErrorGetCode)},
    {"BASS_SetConfig", P(SetConfig), nullptr},
    {"BASS_GetConfig", P(GetConfig), nullptr},
    {"BASS_SetGlobalVolumes", P(SetGlobalVolumes), P(SetGlobalVolumes)},
    {"BASS_ChannelStop", P(ChannelStop), P(ChannelStop)},
    {"BASS_ChannelPlay", P(ChannelPlay), P(ChannelPlay)},
    {"BASS_ChannelPause", P(ChannelPause), P(ChannelPause)},
    {"BASS_ChannelSetAttributes", P(ChannelSetAttributes), P(ChannelSetAttributes)},
    {"BASS_ChannelGetAttributes", P(ChannelGetAttributes), P(ChannelGetAttributes)},
    {"BASS_ChannelSetPosition", P(ChannelSetPosition), P(ChannelSetPosition)},
    {"BASS_ChannelGetPosition", P(ChannelGetPosition), P(ChannelGetPosition)},
    {"BASS_ChannelIsActive", P(ChannelIsActive), P(ChannelIsActive)},
    {"BASS_ChannelSetFlags", P(ChannelSetFlags), P(ChannelSetFlags)},
    {"BASS_ChannelSlideAttributes", P(ChannelSlideAttributes), P(ChannelSlideAttributes)},
    {"BASS_ChannelIsSliding", P(ChannelIsSliding), P(ChannelIsSliding)},
    {"BASS_ChannelGetLevel", P(ChannelGetLevel), P(ChannelGetLevel)},
    {"BASS_ChannelSetSync", P(ChannelSetSync), P(ChannelSetSync)},
    {"BASS_ChannelRemoveSync", P(ChannelRemoveSync), P(ChannelRemoveSync)},
    {"BASS_ChannelGetData", P(ChannelGetData), P(ChannelGetData)},
    {"BASS_FXSetParameters", P(FXParameters), P(FXParameters)},
    {"BASS_FXGetParameters", P(FXParameters), P(FXParameters)},
    {"BASS_ChannelSetFX", P(ChannelSetFX), P(ChannelSetFX)},
    {"BASS_ChannelRemoveFX", P(ChannelRemoveFX), P(ChannelRemoveFX)},
    {"BASS_MusicLoad", P(MusicLoad), P(MusicLoadOld)},
    {"BASS_MusicFree", P(MusicFree), P(MusicFree)},
    {"BASS_MusicGetAttribute", P(MusicGetAttribute), P(MusicGetAttribute)},
    {"BASS_MusicSetAttribute", P(MusicSetAttribute), P(MusicSetAttribute)},
    {"BASS_StreamCreateFile", P(StreamCreateFile), P(StreamCreateFile)},
    {"BASS_StreamFree", P(StreamFree), P(StreamFree)},
    {"BASS_MusicGetOrders", P(MusicGetOrders), P(MusicGetOrders)},
    {"BASS_MusicGetOrderPosition", P(MusicGetOrderPosition), P(MusicGetOrderPosition)},
    {"BASS_SampleLoad", P(SampleLoad), P(SampleLoad)},
    {"BASS_SampleFree", P(SampleHandle), P(SampleHandle)},
    {"BASS_SampleSetInfo", P(SampleInfoCall), P(SampleInfoCall)},
    {"BASS_SampleGetInfo", P(SampleInfoCall), P(SampleInfoCall)},
    {"BASS_SampleGetChannel", P(SampleGetChannel), P(SampleGetChannel)},
    {"BASS_SampleStop", P(SampleHandle), P(SampleHandle)},
    {"BASS_PluginLoad", P(PluginLoad), nullptr},
    {"BASS_ChannelGetLength", P(ChannelGetLength), nullptr},
    {"BASS_ChannelPreBuf", P(ChannelPreBuf), nullptr},
};

// Only its address matters: it is the handle that stands for the loaded library.
int gModuleToken = 0;

} // namespace

// Opens no file. Only the last part of the path counts, in any letter case and with either slash,
// so "sound/BASS.DLL" matches. Any other name gives null.
Module LoadLibrary(const std::string& path)
{
    const size_t slash = path.find_last_of("/\\");
    std::string file = slash == std::string::npos ? path : path.substr(slash + 1);
    // The unsigned char parameter matters: tolower is undefined for negative values, which plain
    // char can produce.
    std::transform(file.begin(), file.end(), file.begin(), [](unsigned char c) { return std::tolower(c); });
    Guard guard(Lib().mixer.Lock());
    if (file != "bass.dll" || Lib().missing)
        return nullptr;
    ++Lib().moduleRefs;
    return &gModuleToken;
}

// Only lowers the count, never below zero. Channels and the output are left alone, as ending those
// is the job of Free, and function pointers already handed out keep working.
void FreeLibrary(Module module)
{
    if (module != &gModuleToken)
        return;
    Guard guard(Lib().mixer.Lock());
    if (Lib().moduleRefs > 0)
        --Lib().moduleRefs;
}

// Names must match exactly, including case. Null comes back for a hidden name, an unknown one, or
// one the older interface lacks, so callers must test each pointer.
void* GetProcAddress(Module module, const char* name)
{
    if (module != &gModuleToken || !name)
        return nullptr;
    Guard guard(Lib().mixer.Lock());
    if (Lib().hidden.count(name))
        return nullptr;
    for (const Entry& entry : kEntries) {
        if (std::strcmp(entry.name, name) == 0)
            return Lib().flavour == Flavour::Newer ? entry.newer : entry.older;
    }
    return nullptr;
}

// Affects later lookups only; pointers already fetched keep their old signatures.
void SetFlavourForTesting(Flavour flavour)
{
    Guard guard(Lib().mixer.Lock());
    Lib().flavour = flavour;
}

// Makes later LoadLibrary calls fail; a token already given out still works.
void SetMissingForTesting(bool missing)
{
    Guard guard(Lib().mixer.Lock());
    Lib().missing = missing;
}

// Adds to the hidden names; setting the flavour does not bring them back.
void HideEntryPointForTesting(const std::string& name)
{
    Guard guard(Lib().mixer.Lock());
    Lib().hidden.insert(name);
}

} // namespace bass
