/*
 * Plays songs through bass.dll, which is loaded at run time and shared by reference count. A
 * BASS_INSTANCE resolves the library's functions by name and hides the differences between two
 * generations of it. The music interface takes a reference in its constructor, and its song
 * methods rely on that when they use gBassInstance directly. LoadMusic files a song under an id as
 * a stream or a module; the other song methods find it by id and ignore an unknown one. Fades only
 * set a step, which Update applies, so Update must be called regularly. Access to the song map is
 * guarded by mLock.
 */
#include "audio/BassMusicInterface.h"

#include "resources/PakInterface.h"
#include "platform/MessageBox.h"
#include "platform/sound/AudioSystem.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>

// Null before the first AcquireBassInstance and again after the last release. The song methods
// read it without gBassInstanceLock, so a reference must be held while they run.
BASS_INSTANCE* gBassInstance = nullptr;
std::atomic<int> gBassInstanceRefCount{0};

namespace {

// Covers the creation and deletion of the instance together with the count, so two threads
// acquiring at once cannot load the library twice.
std::mutex gBassInstanceLock;

// Never returns, so callers need no path for going on with a missing module or function.
[[noreturn]] void FatalBassError(const std::string& text)
{
    ShowMessageBox("Error", text, MessageBoxIcon::Error);
    // A start refused for want of the music library is a failed start.
    std::exit(1);
}

// F is deduced from the slot, so the address is cast to exactly the signature declared for that
// slot. A missing required function ends the program in CheckFunction before the slot is written;
// a missing optional one leaves the slot null, and callers have to test it or know from mVersion2
// that it is there.
template <typename F>
void Look(BASS_INSTANCE* bass, F& slot, const char* name, bool required)
{
    void* p = bass::GetProcAddress(bass->mModule, name);
    if (required)
        bass->CheckFunction(p, name);
    slot = reinterpret_cast<F>(p);
}

constexpr uint32_t kLoop = bass::kFlagLoop;

} // namespace

// Loads the library and fills the function slots. The module comes first, then mVersion2, because
// the lookups of BASS_Init and BASS_MusicLoad depend on it.
BASS_INSTANCE::BASS_INSTANCE()
{
    mModule = bass::LoadLibrary(".\\bass.dll");
    if (!mModule)
        FatalBassError("Can't find bass.dll.");

    // The presence of BASS_SetConfig decides the generation. It also guarantees that the
    // BASS_SetConfig slot filled further down is not null whenever mVersion2 is true.
    mVersion2 = bass::GetProcAddress(mModule, "BASS_SetConfig") != nullptr;
    // Both generations export the same name with different parameter lists, hence two slots of
    // different type. Only the matching one is filled; callers go through Init, which picks it.
    if (mVersion2)
        Look(this, BASS_Init2, "BASS_Init", true);
    else
        Look(this, BASS_Init, "BASS_Init", true);
    Look(this, BASS_Free, "BASS_Free", true);
    Look(this, BASS_Stop, "BASS_Stop", true);
    Look(this, BASS_Start, "BASS_Start", true);
    Look(this, BASS_GetVolume, "BASS_GetVolume", true);
    Look(this, BASS_GetInfo, "BASS_GetInfo", true);
    Look(this, BASS_GetVersion, "BASS_GetVersion", true);
    Look(this, BASS_ChannelStop, "BASS_ChannelStop", true);
    Look(this, BASS_ChannelPlay, "BASS_ChannelPlay", true);
    Look(this, BASS_ChannelPause, "BASS_ChannelPause", true);
    Look(this, BASS_ChannelSetAttributes, "BASS_ChannelSetAttributes", true);
    Look(this, BASS_ChannelGetAttributes, "BASS_ChannelGetAttributes", true);
    Look(this, BASS_ChannelSetPosition, "BASS_ChannelSetPosition", true);
    Look(this, BASS_ChannelGetPosition, "BASS_ChannelGetPosition", true);
    Look(this, BASS_ChannelIsActive, "BASS_ChannelIsActive", true);
    Look(this, BASS_ChannelSetFlags, "BASS_ChannelSetFlags", true);
    Look(this, BASS_ChannelSlideAttributes, "BASS_ChannelSlideAttributes", true);
    Look(this, BASS_ChannelIsSliding, "BASS_ChannelIsSliding", true);
    Look(this, BASS_ChannelGetLevel, "BASS_ChannelGetLevel", true);
    Look(this, BASS_ChannelSetSync, "BASS_ChannelSetSync", true);
    Look(this, BASS_ChannelRemoveSync, "BASS_ChannelRemoveSync", true);
    Look(this, BASS_ChannelGetData, "BASS_ChannelGetData", true);
    Look(this, BASS_FXSetParameters, "BASS_FXSetParameters", true);
    Look(this, BASS_FXGetParameters, "BASS_FXGetParameters", true);
    Look(this, BASS_ChannelSetFX, "BASS_ChannelSetFX", true);
    Look(this, BASS_ChannelRemoveFX, "BASS_ChannelRemoveFX", true);
    // The same split as for BASS_Init: MusicLoad chooses between the two slots.
    if (mVersion2)
        Look(this, BASS_MusicLoad2, "BASS_MusicLoad", true);
    else
        Look(this, BASS_MusicLoad, "BASS_MusicLoad", true);
    Look(this, BASS_MusicFree, "BASS_MusicFree", true);
    Look(this, BASS_MusicGetAttribute, "BASS_MusicGetAttribute", true);
    Look(this, BASS_MusicSetAttribute, "BASS_MusicSetAttribute", true);
    Look(this, BASS_StreamCreateFile, "BASS_StreamCreateFile", true);
    Look(this, BASS_StreamFree, "BASS_StreamFree", true);
    Look(this, BASS_MusicGetOrders, "BASS_MusicGetOrders", true);
    Look(this, BASS_MusicGetOrderPosition, "BASS_MusicGetOrderPosition", true);
    Look(this, BASS_SampleLoad, "BASS_SampleLoad", true);
    Look(this, BASS_SampleFree, "BASS_SampleFree", true);
    Look(this, BASS_SampleSetInfo, "BASS_SampleSetInfo", true);
    Look(this, BASS_SampleGetInfo, "BASS_SampleGetInfo", true);
    Look(this, BASS_SampleGetChannel, "BASS_SampleGetChannel", true);
    Look(this, BASS_SampleStop, "BASS_SampleStop", true);
    Look(this, BASS_ErrorGetCode, "BASS_ErrorGetCode", true);

    // Either of these volume functions may be absent, but not both. Code that calls one of them
    // must test its slot first.
    Look(this, BASS_SetGlobalVolumes, "BASS_SetGlobalVolumes", false);
    Look(this, BASS_SetVolume, "BASS_SetVolume", false);
    if (!BASS_SetGlobalVolumes && !BASS_SetVolume)
        FatalBassError("Neither BASS_SetGlobalVolumes or BASS_SetVolume found in bass.dll");

    Look(this, BASS_SetConfig, "BASS_SetConfig", false);
    Look(this, BASS_GetConfig, "BASS_GetConfig", false);
    if (mVersion2) {
        Look(this, BASS_PluginLoad, "BASS_PluginLoad", false);
        Look(this, BASS_ChannelGetLength, "BASS_ChannelGetLength", false);
        Look(this, BASS_ChannelPreBuf, "BASS_ChannelPreBuf", false);
    }
}

// Unloading the module leaves every function slot pointing at unmapped code, so nothing may call
// through the instance from here on.
BASS_INSTANCE::~BASS_INSTANCE()
{
    bass::FreeLibrary(mModule);
}

void BASS_INSTANCE::CheckFunction(void* function, const char* name)
{
    if (function)
        return;
    char text[256];
    std::snprintf(text, sizeof(text), "%s function not found in bass.dll", name);
    FatalBassError(text);
}

// The leading 1 tells BASS that data is a memory block and not a file name. The newer signature
// only adds a trailing argument.
bass::Handle BASS_INSTANCE::MusicLoad(const void* data, uint32_t length, uint32_t flags)
{
    if (mVersion2)
        return BASS_MusicLoad2(1, data, 0, length, flags, 0);
    return BASS_MusicLoad(1, data, 0, length, flags);
}

bass::Bool BASS_INSTANCE::Init(int device, uint32_t freq, uint32_t flags, void* window)
{
    if (mVersion2)
        return BASS_Init2(device, freq, flags, window, nullptr);
    return BASS_Init(device, freq, flags, window);
}

// Every call counts as one reference and needs one ReleaseBassInstance. Only the call that finds
// no instance constructs it, and other callers wait on the lock until the functions are resolved.
BASS_INSTANCE* AcquireBassInstance()
{
    std::lock_guard<std::mutex> guard(gBassInstanceLock);
    gBassInstanceRefCount.fetch_add(1);
    if (!gBassInstance)
        gBassInstance = new BASS_INSTANCE();
    return gBassInstance;
}

void ReleaseBassInstance()
{
    std::lock_guard<std::mutex> guard(gBassInstanceLock);
    if (!gBassInstance)
        return;
    // fetch_sub returns the count before the subtraction, hence the - 1. After two acquires the
    // first release computes 2 - 1 = 1 and keeps the library; the second computes 1 - 1 = 0 and
    // unloads it. A release without an instance has already returned above, so it cannot drive the
    // count below zero.
    if (gBassInstanceRefCount.fetch_sub(1) - 1 <= 0) {
        delete gBassInstance;
        gBassInstance = nullptr;
        gBassInstanceRefCount = 0;
    }
}

// Takes a library reference, starts output for the window and sets the initial volumes.
BassMusicInterface::BassMusicInterface(void* window)
{
    BASS_INSTANCE* bass = AcquireBassInstance();
    // Starting the library must leave the system's wave-out volume as the user set it.
    uint32_t waveOut = 0;
    // When the volume cannot be read, waveOut is still just its initial 0, so haveMixer keeps that
    // from being written back as silence.
    const bool haveMixer = sound::GetWaveOutVolume(&waveOut);
    if (bass->mVersion2) {
        bass->Init(1, 44100, 0, window);
        bass->BASS_SetConfig(bass::kConfigBuffer, 2000);
    } else {
        bass->Init(-1, 44100, 0, window);
    }
    if (haveMixer)
        sound::SetWaveOutVolume(waveOut);
    bass->BASS_Start();

    // The user's music volume in percent. SendVolume multiplies it by each song's own volume,
    // while the global percentage below goes to the library once, here.
    mVolumePercent = 100;
    mGlobalVolumePercent = 40;
    // Used only for modules; LoadMusic creates streams without it.
    mMusicLoadFlags = bass->mVersion2 ? 0x204 : 4;
    if (bass->mVersion2) {
        bass->BASS_SetConfig(bass::kConfigGlobalMusic, 4000);
        // The configuration values are on a scale a hundred times finer than the percentage: 40 *
        // 100 = 4000, the same level as given for modules in the line before.
        // BASS_SetGlobalVolumes in the other branch takes the plain 40. An older library that has
        // only BASS_SetVolume gets no global level here.
        bass->BASS_SetConfig(bass::kConfigGlobalStream, mGlobalVolumePercent * 100);
    } else if (bass->BASS_SetGlobalVolumes) {
        bass->BASS_SetGlobalVolumes(mGlobalVolumePercent, mGlobalVolumePercent, mGlobalVolumePercent);
    }
}

// BASS_Free releases the streams and modules, so the songs are not freed one by one. The map is
// cleared last because its entries hold the file data that streams play from; that memory has to
// outlive them.
BassMusicInterface::~BassMusicInterface()
{
    if (gBassInstance) {
        gBassInstance->BASS_Stop();
        gBassInstance->BASS_Free();
        ReleaseBassInstance();
    }
    std::lock_guard<std::recursive_mutex> guard(mLock);
    mMusicMap.clear();
}

// Reads the whole file into memory, creates a stream or a module from it, and files the result
// under the id. False means that the file could not be read, was empty, or was refused by the
// library. True means the id has a song, which may be one loaded earlier.
bool BassMusicInterface::LoadMusic(int id, const std::string& fileName)
{
    // Only the text after the last dot counts, in lower case: "Theme.OGG" gives "ogg". A name
    // without a dot gives an empty extension and is loaded as a module.
    const size_t dot = fileName.rfind('.');
    std::string extension = dot == std::string::npos ? std::string() : fileName.substr(dot + 1);
    // The parameter is unsigned char because std::tolower is undefined for negative values, which
    // a plain char outside ASCII can have.
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return std::tolower(c); });

    PakStream* file = PakFOpen(fileName.c_str(), "rb");
    if (!file)
        return false;
    // Held by shared pointer so that the bytes stay at one address while the track is moved into
    // the map, and live as long as any track that refers to them.
    auto data = std::make_shared<std::vector<uint8_t>>();
    bool readOk = false;
    if (PakFSeek(file, 0, SEEK_END) == 0) {
        const long size = PakFTell(file);
        // A failed tell is no size: it must never become a huge allocation.
        if (size > 0 && size <= 0x7FFFFFFF && PakFSeek(file, 0, SEEK_SET) == 0) {
            data->resize(static_cast<size_t>(size));
            // A short read counts as failure, so the library never gets a buffer with a missing
            // tail.
            readOk = PakFRead(data->data(), 1, static_cast<int>(size), file) == static_cast<int>(size);
        }
    }
    // Closed before the result is checked, so the failure path does not leave the file open.
    PakFClose(file);
    if (!readOk)
        return false;

    BASS_INSTANCE* bass = gBassInstance;
    if (!bass)
        return false;
    MusicTrack track;
    track.mData = data;
    if (extension == "wav" || extension == "ogg" || extension == "mp3") {
        // The stream keeps reading from this memory while it plays. The buffer must not be resized
        // or dropped before BASS_StreamFree, which is why the track carries it in mData.
        track.mStreamHandle = bass->BASS_StreamCreateFile(1, data->data(), 0, data->size(), 0);
        if (!track.mStreamHandle)
            return false;
    } else {
        track.mModuleHandle = bass->MusicLoad(data->data(), static_cast<uint32_t>(data->size()), mMusicLoadFlags);
        if (!track.mModuleHandle)
            return false;
    }

    // Locked only now, so that reading and opening a large file does not hold up Update or the
    // playing songs. The price is that a song already filed under the id is noticed only after the
    // new one has been created.
    std::lock_guard<std::recursive_mutex> guard(mLock);
    if (mMusicMap.count(id)) {
        // The id keeps its song; the new one is freed rather than leaked.
        if (track.mStreamHandle)
            bass->BASS_StreamFree(track.mStreamHandle);
        else
            bass->BASS_MusicFree(track.mModuleHandle);
        return true;
    }
    mMusicMap.emplace(id, std::move(track));
    return true;
}

// Sends the product of the master percentage and the song's volume: 80 and 0.33 give 26.4, cut to
// 26. The -1 and -101 tell BASS to leave the frequency and the pan as they are. The caller holds
// mLock.
void BassMusicInterface::SendVolume(const MusicTrack& track)
{
    const int volume = static_cast<int>(mVolumePercent * track.mVolume);
    gBassInstance->BASS_ChannelSetAttributes(track.Channel(), -1, volume, -101);
}

// Sets position and looping and starts the channel; the volume must have been sent before, or the
// first moment sounds at the old level. The caller holds mLock.
void BassMusicInterface::StartChannel(const MusicTrack& track, int offset, bool noLoop, uint32_t moduleFlags)
{
    BASS_INSTANCE* bass = gBassInstance;
    if (track.mModuleHandle) {
        bass->BASS_ChannelStop(track.mModuleHandle);
        // Only the low 16 bits of the offset survive, below a set top bit: 5 becomes 0x80000005
        // and -1 becomes 0x8000FFFF. The cast to int32_t makes the value negative, so widening it
        // to 64 bits fills the upper half with ones.
        const int64_t position = static_cast<int32_t>(0x80000000u | (static_cast<uint32_t>(offset) & 0xFFFF));
        bass->BASS_ChannelSetPosition(track.mModuleHandle, static_cast<uint64_t>(position));
        uint32_t flags = noLoop ? 0 : kLoop;
        if (bass->mVersion2)
            flags |= moduleFlags;
        bass->BASS_ChannelSetFlags(track.mModuleHandle, flags);
        bass->BASS_ChannelPlay(track.mModuleHandle, 0);
    } else {
        bass->BASS_ChannelSetFlags(track.mStreamHandle, noLoop ? 0 : kLoop);
        // An offset of -1 continues from the current position; any other value restarts the
        // stream. The seek has to come after this call, because the restart would rewind it: 0
        // plays from the beginning, 3000 restarts and then jumps to 3000.
        bass->BASS_ChannelPlay(track.mStreamHandle, offset != -1);
        if (offset > 0)
            bass->BASS_ChannelSetPosition(track.mStreamHandle, static_cast<uint64_t>(offset));
    }
}

// Starts the song at its maximum volume and cancels a running fade. A leftover mStopWhenFaded does
// no harm, since Update looks at it only while a fade step is set.
void BassMusicInterface::PlayMusic(int id, int offset, bool noLoop)
{
    std::lock_guard<std::recursive_mutex> guard(mLock);
    auto it = mMusicMap.find(id);
    if (it == mMusicMap.end())
        return;
    MusicTrack& track = it->second;
    track.mVolume = track.mMaxVolume;
    track.mFadeStep = 0.0;
    SendVolume(track);
    gBassInstance->BASS_ChannelStop(track.Channel());
    StartChannel(track, offset, noLoop, 0x8200);
}

// The volume is not reset, so the fade rises from wherever the song stands: from 0 after
// StopMusic, from 0.4 if a fade-out had got that far. speed is the amount added per Update.
void BassMusicInterface::FadeIn(int id, int offset, double speed, bool noLoop)
{
    std::lock_guard<std::recursive_mutex> guard(mLock);
    auto it = mMusicMap.find(id);
    if (it == mMusicMap.end())
        return;
    MusicTrack& track = it->second;
    track.mFadeStep = speed;
    gBassInstance->BASS_ChannelStop(track.Channel());
    SendVolume(track);
    // This case bypasses StartChannel, so position and flags are not set and noLoop has no effect.
    if (track.mModuleHandle && offset == -1)
        gBassInstance->BASS_ChannelPlay(track.mModuleHandle, 1);
    else
        StartChannel(track, offset, noLoop, 0x200);
}

// speed is given as a positive amount and negated here. A song already at volume 0 gets no new
// step; only its stop flag changes.
void BassMusicInterface::FadeOut(int id, bool stopWhenDone, double speed)
{
    std::lock_guard<std::recursive_mutex> guard(mLock);
    auto it = mMusicMap.find(id);
    if (it == mMusicMap.end())
        return;
    if (it->second.mVolume != 0.0)
        it->second.mFadeStep = -speed;
    it->second.mStopWhenFaded = stopWhenDone;
}

// Unlike FadeOut, this gives silent songs a step too. The next Update takes them below 0, sets
// them back to 0 and, if asked, stops their channels.
void BassMusicInterface::FadeOutAll(bool stopWhenDone, double speed)
{
    std::lock_guard<std::recursive_mutex> guard(mLock);
    for (auto& entry : mMusicMap) {
        entry.second.mFadeStep = -speed;
        entry.second.mStopWhenFaded = stopWhenDone;
    }
}

// The volume is zeroed so that a later FadeIn starts from silence; PlayMusic sets it to the
// maximum anyway.
void BassMusicInterface::StopMusic(int id)
{
    std::lock_guard<std::recursive_mutex> guard(mLock);
    auto it = mMusicMap.find(id);
    if (it == mMusicMap.end())
        return;
    it->second.mVolume = 0.0;
    gBassInstance->BASS_ChannelStop(it->second.Channel());
}

void BassMusicInterface::StopAllMusic()
{
    std::lock_guard<std::recursive_mutex> guard(mLock);
    for (auto& entry : mMusicMap) {
        entry.second.mVolume = 0.0;
        gBassInstance->BASS_ChannelStop(entry.second.Channel());
    }
}

void BassMusicInterface::PauseMusic(int id)
{
    std::lock_guard<std::recursive_mutex> guard(mLock);
    auto it = mMusicMap.find(id);
    if (it != mMusicMap.end())
        gBassInstance->BASS_ChannelPause(it->second.Channel());
}

// The 0 asks for playing on from the current position instead of a restart.
void BassMusicInterface::ResumeMusic(int id)
{
    std::lock_guard<std::recursive_mutex> guard(mLock);
    auto it = mMusicMap.find(id);
    if (it != mMusicMap.end())
        gBassInstance->BASS_ChannelPlay(it->second.Channel(), 0);
}

// Touches only channels that are playing, so stopped songs do not become paused ones that
// ResumeAllMusic would start.
void BassMusicInterface::PauseAllMusic()
{
    std::lock_guard<std::recursive_mutex> guard(mLock);
    for (auto& entry : mMusicMap) {
        if (gBassInstance->BASS_ChannelIsActive(entry.second.Channel()) == bass::kActivePlaying)
            gBassInstance->BASS_ChannelPause(entry.second.Channel());
    }
}

// Resumes every paused channel, including one that was paused on its own through PauseMusic.
// Stopped songs stay stopped.
void BassMusicInterface::ResumeAllMusic()
{
    std::lock_guard<std::recursive_mutex> guard(mLock);
    for (auto& entry : mMusicMap) {
        if (gBassInstance->BASS_ChannelIsActive(entry.second.Channel()) == bass::kActivePaused)
            gBassInstance->BASS_ChannelPlay(entry.second.Channel(), 0);
    }
}

// StopMusic locks mLock a second time on this thread, which works only because the mutex is
// recursive. It does not change the map, so the iterator stays valid. The handle is freed before
// the entry is erased, since the entry owns the data a stream reads.
void BassMusicInterface::UnloadMusic(int id)
{
    std::lock_guard<std::recursive_mutex> guard(mLock);
    auto it = mMusicMap.find(id);
    if (it == mMusicMap.end())
        return;
    StopMusic(id);
    if (it->second.mStreamHandle)
        gBassInstance->BASS_StreamFree(it->second.mStreamHandle);
    else
        gBassInstance->BASS_MusicFree(it->second.mModuleHandle);
    mMusicMap.erase(it);
}

// Keeps the order of UnloadMusic for all songs: stop, free the handles, and only then drop the
// entries with their data.
void BassMusicInterface::UnloadAllMusic()
{
    std::lock_guard<std::recursive_mutex> guard(mLock);
    StopAllMusic();
    for (auto& entry : mMusicMap) {
        if (entry.second.mStreamHandle)
            gBassInstance->BASS_StreamFree(entry.second.mStreamHandle);
        else
            gBassInstance->BASS_MusicFree(entry.second.mModuleHandle);
    }
    mMusicMap.clear();
}

void BassMusicInterface::SetSongVolume(int id, double volume)
{
    std::lock_guard<std::recursive_mutex> guard(mLock);
    auto it = mMusicMap.find(id);
    if (it == mMusicMap.end())
        return;
    it->second.mVolume = volume;
    SendVolume(it->second);
}

// Lowering the limit pulls the current volume down with it, but raising it does not bring the
// volume back: 0.8 under a limit of 0.5 becomes 0.5 and stays there when the limit returns to 1.0,
// until the song is played, faded in or set again.
void BassMusicInterface::SetSongMaxVolume(int id, double volume)
{
    std::lock_guard<std::recursive_mutex> guard(mLock);
    auto it = mMusicMap.find(id);
    if (it == mMusicMap.end())
        return;
    it->second.mMaxVolume = volume;
    it->second.mVolume = std::min(it->second.mVolume, volume);
    SendVolume(it->second);
}

// A paused song counts as not playing, as does an unknown id.
bool BassMusicInterface::IsPlaying(int id)
{
    std::lock_guard<std::recursive_mutex> guard(mLock);
    auto it = mMusicMap.find(id);
    if (it == mMusicMap.end())
        return false;
    return gBassInstance->BASS_ChannelIsActive(it->second.Channel()) == bass::kActivePlaying;
}

// Converts to whole percent by cutting, not rounding: 0.75 gives 75, but 0.29 gives 28 because the
// product is slightly below 29. The songs keep their own volumes, so only the products are sent
// again.
void BassMusicInterface::SetVolume(double volume)
{
    std::lock_guard<std::recursive_mutex> guard(mLock);
    mVolumePercent = static_cast<int>(volume * 100);
    for (auto& entry : mMusicMap)
        SendVolume(entry.second);
}

void BassMusicInterface::SetMusicAmplify(int id, double amount)
{
    std::lock_guard<std::recursive_mutex> guard(mLock);
    auto it = mMusicMap.find(id);
    if (it == mMusicMap.end())
        return;
    gBassInstance->BASS_MusicSetAttribute(it->second.Channel(), bass::kMusicAttribAmplify,
                                          static_cast<uint32_t>(amount * 100));
}

// Moves each fading song by one step per call, so the length of a fade depends on how often this
// runs.
void BassMusicInterface::Update()
{
    std::lock_guard<std::recursive_mutex> guard(mLock);
    for (auto& entry : mMusicMap) {
        MusicTrack& track = entry.second;
        if (track.mFadeStep == 0.0)
            continue;
        track.mVolume += track.mFadeStep;
        // Both limits are tested strictly, so a fade that lands exactly on one ends a call later.
        // With a step of 0.25 and a limit of 1.0, a song starting at 0 reaches 1.0 in the fourth
        // call and is cut back from 1.25 and finished in the fifth. Downwards from 0.5, the second
        // call gives 0 and the third ends the fade and stops the channel if requested.
        if (track.mVolume > track.mMaxVolume) {
            track.mVolume = track.mMaxVolume;
            track.mFadeStep = 0.0;
        } else if (track.mVolume < 0.0) {
            track.mVolume = 0.0;
            track.mFadeStep = 0.0;
            if (track.mStopWhenFaded)
                gBassInstance->BASS_ChannelStop(track.Channel());
        }
        // Also runs in the call that ends a fade, so the library receives the exact final volume.
        SendVolume(track);
    }
}

// Copies the entry under the lock, or leaves *track untouched and returns false. The handles in
// the copy are plain values and become stale once the song is unloaded.
bool BassMusicInterface::GetTrack(int id, MusicTrack* track)
{
    std::lock_guard<std::recursive_mutex> guard(mLock);
    auto it = mMusicMap.find(id);
    if (it == mMusicMap.end())
        return false;
    *track = it->second;
    return true;
}
