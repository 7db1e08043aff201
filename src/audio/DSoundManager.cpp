/*
 * Keeps source buffers in a table by sound id and fills a fixed set of channels with playing
 * duplicates of them. A load takes a ticket under the lock, decodes without holding it, and may
 * install its result only while that ticket is still current. GetSoundInstance finds a free
 * channel, reclaiming finished instances on the way, and passes on the id's base volume and pan.
 * The instances it returns stay owned by the manager, so a pointer is good only until its channel
 * is reclaimed or cleared.
 */
#include "audio/DSoundManager.h"

#include "platform/Clock.h"
#include "platform/sound/AudioSystem.h"

#include <algorithm>
#include <cmath>

using Guard = std::lock_guard<std::recursive_mutex>;

// Volume 1 gives an inner value of 10 and a result of 0; 0.5 gives 5.5 and -605; 0 gives -2333,
// which is below the cutoff and becomes silence. Volumes above 1 come out positive, and
// RehupVolume caps them.
int VolumeToAttenuation(double volume)
{
    const double inner = 9.0 * volume + 1.0;
    // The negated test also catches NaN, which would pass a plain "inner <= 0" check.
    if (!(inner > 0.0))
        return sound::kVolumeMin;
    const double attenuation = std::trunc((std::log10(inner) - 1.0) * 2333.0);
    if (attenuation < -2000.0)
        return sound::kVolumeMin;
    // The bound keeps a huge or infinite volume within the range of int before the cast.
    return static_cast<int>(std::min(attenuation, 1e6));
}

DSoundManager::DSoundManager(void* window)
{
    // This array has no initializer in the class, and sounds without a base volume of their own
    // must play at full level.
    mBaseVolumes.fill(1.0);
    if (!window)
        return;
    std::unique_ptr<sound::SoundDevice> device;
    if (sound::DirectSoundCreate(&device) != sound::SoundResult::Ok || !device)
        return;
    mDevice = std::move(device);
    // Setting the primary buffer's format needs the priority level. If that is refused, the device
    // is kept at the normal level without a primary buffer, and Initialized still reports true.
    if (mDevice->SetCooperativeLevel(window, sound::Cooperation::Priority) != sound::SoundResult::Ok) {
        mDevice->SetCooperativeLevel(window, sound::Cooperation::Normal);
        return;
    }
    sound::BufferDesc desc;
    desc.flags = sound::BufferFlag::PrimaryBuffer;
    if (mDevice->CreateSoundBuffer(desc, &mPrimaryBuffer) == sound::SoundResult::Ok && mPrimaryBuffer) {
        sound::WaveFormat format;
        format.channels = 2;
        format.samplesPerSec = 44100;
        format.bitsPerSample = 16;
        // Two channels of 2 bytes make 4 bytes per frame, and 44100 frames a second make 176400
        // bytes.
        format.blockAlign = 4;
        format.avgBytesPerSec = 176400;
        format.extraSize = 18;
        mPrimaryBuffer->SetFormat(format);
    }
}

DSoundManager::~DSoundManager()
{
    // Buffers go before the device that made them. Left to the members' own destruction, the
    // device would go first, as it is declared after them.
    ReleaseInstances();
    ReleaseSounds();
    mPrimaryBuffer.reset();
    mDevice.reset();
}

bool DSoundManager::Initialized()
{
    return mDevice != nullptr;
}

int DSoundManager::FindOrLoadSound(const std::string& fileName)
{
    int id = -1;
    {
        Guard guard(mLock);
        for (int i = 0; i < kMaxSourceSounds; ++i) {
            // The name alone is not enough, because ReleaseSounds leaves names behind. An id still
            // being loaded also matches, so a caller may get it before its buffer exists.
            if (mSourceFileNames[i] == fileName && (mSourceSounds[i] || mLoading[i]))
                return i;
        }
        // Searched from the top down, while GetFreeSoundId searches from the bottom up, which
        // keeps automatically chosen ids away from the low ones.
        for (int i = kMaxSourceSounds - 1; i >= 0; --i) {
            if (!mSourceSounds[i] && !mLoading[i]) {
                id = i;
                break;
            }
        }
        if (id < 0)
            return -1;
        // Reserved until the load ends, so no other thread picks the same free id.
        mLoading[id] = true;
    }
    const bool loaded = LoadSound(id, fileName);
    {
        Guard guard(mLock);
        // Without a device LoadSound returns before it touches the flag, so the reservation has to
        // be dropped here.
        mLoading[id] = false;
    }
    return loaded ? id : -1;
}

uint32_t DSoundManager::CurrentTicket(int id)
{
    Guard guard(mLock);
    return mLoadTickets[id];
}

bool DSoundManager::LoadSound(int id, const std::string& fileName)
{
    if (!ValidId(id))
        return false;
    ReleaseSound(id);
    if (!mDevice)
        return true;
    uint32_t ticket;
    {
        Guard guard(mLock);
        ticket = ++mLoadTickets[id];
        mSourceFileNames[id] = fileName;
        mLoading[id] = true;
    }
    const bool loaded = LoadFromFiles(id, fileName, ticket);
    Guard guard(mLock);
    // If this load holds ticket 5 and the table already says 6, a newer load owns the flag and the
    // name, and both are left alone.
    if (mLoadTickets[id] == ticket) {
        mLoading[id] = false;
        // A failed name is forgotten, so FindOrLoadSound does not hand out its empty id as loaded.
        if (!loaded)
            mSourceFileNames[id].clear();
    }
    return loaded;
}

bool DSoundManager::Install(int id, uint32_t ticket, Decoded& decoded)
{
    Guard guard(mLock);
    if (!ValidId(id) || mLoadTickets[id] != ticket)
        return false;
    mSourceDataSizes[id] = decoded.dataSize;
    mSourceSounds[id] = std::move(decoded.buffer);
    return true;
}

void DSoundManager::ReleaseSound(int id)
{
    if (!ValidId(id))
        return;
    std::shared_ptr<sound::SoundBuffer> released;
    {
        Guard guard(mLock);
        if (!mSourceSounds[id])
            return;
        released = std::move(mSourceSounds[id]);
        mSourceSounds[id].reset();
        mSourceFileNames[id].clear();
        ++mLoadTickets[id];
    }
    // Freed outside the lock; instances made from it hold their own duplicates.
    released.reset();
}

void DSoundManager::SetVolume(double volume)
{
    Guard guard(mLock);
    mVolume = volume;
    for (auto& instance : mPlayingSounds) {
        if (instance)
            instance->RehupVolume();
    }
}

bool DSoundManager::SetBaseVolume(int id, double volume)
{
    if (!ValidId(id))
        return false;
    Guard guard(mLock);
    // Read when an instance is created, so those already playing keep their old base volume.
    mBaseVolumes[id] = volume;
    return true;
}

bool DSoundManager::SetBasePan(int id, int pan)
{
    if (!ValidId(id))
        return false;
    Guard guard(mLock);
    mBasePans[id] = pan;
    return true;
}

int DSoundManager::FindFreeChannelLocked()
{
    const uint32_t now = static_cast<uint32_t>(GetTickCountMs());
    // The full sweep runs at most about once a second. Unsigned subtraction survives the wrap of
    // the tick count: 200 minus 4294967000 gives 496.
    if (now - mLastReleaseTick > 1000) {
        for (auto& instance : mPlayingSounds) {
            if (instance && instance->IsReleased())
                instance.reset();
        }
        mLastReleaseTick = now;
    }
    for (int i = 0; i < kMaxChannels; ++i) {
        if (!mPlayingSounds[i])
            return i;
        // Checked between sweeps too, so a channel that has just finished can be reused at once.
        // The caller must hold mLock.
        if (mPlayingSounds[i]->IsReleased()) {
            mPlayingSounds[i].reset();
            return i;
        }
    }
    return -1;
}

SoundInstance* DSoundManager::GetSoundInstance(int id)
{
    if (!ValidId(id))
        return nullptr;
    Guard guard(mLock);
    const int slot = FindFreeChannelLocked();
    if (slot < 0)
        return nullptr;
    // With a device, an id that has no buffer gives no instance; without one, a silent instance is
    // still handed out.
    if (mDevice && !mSourceSounds[id])
        return nullptr;
    auto instance = std::make_unique<DSoundInstance>(this, id, mDevice ? mSourceSounds[id] : nullptr);
    instance->SetBasePan(mBasePans[id]);
    instance->SetBaseVolume(mBaseVolumes[id]);
    mPlayingSounds[slot] = std::move(instance);
    return mPlayingSounds[slot].get();
}

SoundInstance* DSoundManager::FindPlayingInstance(int id)
{
    Guard guard(mLock);
    for (auto& instance : mPlayingSounds) {
        if (instance && instance->GetSoundId() == id && instance->IsPlaying())
            return instance.get();
    }
    return nullptr;
}

void DSoundManager::ReleaseSounds()
{
    // Takes over the buffers so that they are destroyed on return, after the lock has been given
    // up.
    std::array<std::shared_ptr<sound::SoundBuffer>, kMaxSourceSounds> released;
    {
        Guard guard(mLock);
        for (int i = 0; i < kMaxSourceSounds; ++i) {
            if (mSourceSounds[i])
                ++mLoadTickets[i];
            released[i] = std::move(mSourceSounds[i]);
            mSourceSounds[i].reset();
        }
    }
}

void DSoundManager::ReleaseInstances()
{
    Guard guard(mLock);
    for (auto& instance : mPlayingSounds)
        instance.reset();
}

double DSoundManager::GetMasterVolume()
{
    uint32_t value = 0;
    if (!sound::GetWaveOutVolume(&value))
        return 0.0;
    return value / 65535.0;
}

void DSoundManager::SetMasterVolume(double volume)
{
    // Out-of-range volumes would wrap in the unsigned control value.
    sound::SetWaveOutVolume(static_cast<uint32_t>(std::clamp(volume, 0.0, 1.0) * 65535.0));
}

void DSoundManager::Update()
{
}

void DSoundManager::SetCooperativeWindow(void* window, bool)
{
    if (mDevice)
        mDevice->SetCooperativeLevel(window, sound::Cooperation::Normal);
}

void DSoundManager::StopAllSounds()
{
    Guard guard(mLock);
    for (auto& instance : mPlayingSounds) {
        if (!instance)
            continue;
        // Stop clears the auto-release flag. Putting it back lets the channel be reclaimed later;
        // otherwise a stopped one-shot sound would hold it until released by hand.
        const bool autoRelease = instance->GetAutoRelease();
        instance->Stop();
        instance->SetAutoRelease(autoRelease);
    }
}

void DSoundManager::StopSound(int id)
{
    Guard guard(mLock);
    for (auto& instance : mPlayingSounds) {
        if (!instance || instance->GetSoundId() != id)
            continue;
        const bool autoRelease = instance->GetAutoRelease();
        instance->Stop();
        instance->SetAutoRelease(autoRelease);
    }
}

int DSoundManager::GetFreeSoundId()
{
    // The id is not reserved, so another thread can take it before the caller loads into it.
    Guard guard(mLock);
    for (int i = 0; i < kMaxSourceSounds; ++i) {
        if (!mSourceSounds[i] && !mLoading[i])
            return i;
    }
    return -1;
}

int DSoundManager::GetNumSounds()
{
    Guard guard(mLock);
    return static_cast<int>(std::count_if(mSourceSounds.begin(), mSourceSounds.end(),
                                          [](const auto& buffer) { return buffer != nullptr; }));
}

uint32_t DSoundManager::GetDataSize(int id)
{
    if (!ValidId(id))
        return 0;
    Guard guard(mLock);
    return mSourceDataSizes[id];
}

std::shared_ptr<sound::SoundBuffer> DSoundManager::GetSourceBuffer(int id)
{
    if (!ValidId(id))
        return nullptr;
    // The returned pointer shares ownership, so the buffer outlives a later ReleaseSound for as
    // long as the caller holds it.
    Guard guard(mLock);
    return mSourceSounds[id];
}
