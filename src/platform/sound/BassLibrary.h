#pragma once
// Music-stream layer: our stand-in for the BASS audio library, reached the way the
// program reaches that library: LoadLibrary("bass.dll"), then every entry point by
// name through GetProcAddress, called through the function types below.
//
// Honours: init/free/start/stop of the output (the process audio output, see
// AudioSystem); streams created from memory for PCM WAV and Ogg Vorbis files
// (the memory stays the caller's and must outlive the stream); module music from
// memory through libopenmpt; play (with restart), stop (keeps the position),
// pause, is-active (0 stopped, 1 playing, 3 paused); attributes frequency
// (100..100000, 0 = the file's own rate, -1 = unchanged), volume (0..100, values
// outside are clamped, -1 = unchanged) and pan (-100..100, -101 = unchanged);
// positions in decoded bytes, and order/row positions of module music
// (0x80000000 | order | row << 16 in the low 32 bits); the loop flag (4); the
// global music, sample and stream volumes (percent, or 0..10000 through the
// configuration options 4, 5 and 6); the output volume (the wave-out volume);
// module amplification (attribute 0, 0..100, 50 = unity); lengths, levels, order
// counts and the last error code.
// Leaves out (these entry points exist, fail with NotAvailable and do nothing):
// MP3 and every other stream format, attribute slides, syncs, DSP/FX, channel
// data capture, samples, plugins, 3D, recording and hardware devices. The
// ramping and position-reset flags of module music are accepted and ignored.
// Streaming a played-out stream again without restart starts it from the top.

#include <cstdint>
#include <string>

namespace bass {

using Bool = int;
using Handle = uint32_t;
using Module = void*;

enum Error : int {
    kOk = 0,
    kErrorMem = 1,
    kErrorFileOpen = 2,
    kErrorDriver = 3,
    kErrorHandle = 5,
    kErrorFormat = 6,
    kErrorPosition = 7,
    kErrorInit = 8,
    kErrorStart = 9,
    kErrorAlready = 14,
    kErrorNoPlay = 24,
    kErrorIllType = 19,
    kErrorIllParam = 20,
    kErrorDevice = 23,
    kErrorNotAvailable = 37,
    kErrorFileForm = 41,
    kErrorUnknown = -1,
};

constexpr uint32_t kFlagLoop = 4;
constexpr uint32_t kConfigBuffer = 0;
constexpr uint32_t kConfigGlobalSample = 4;
constexpr uint32_t kConfigGlobalStream = 5;
constexpr uint32_t kConfigGlobalMusic = 6;
constexpr uint32_t kActiveStopped = 0;
constexpr uint32_t kActivePlaying = 1;
constexpr uint32_t kActivePaused = 3;
constexpr uint32_t kMusicAttribAmplify = 0;

struct Info {
    uint32_t flags = 0;
    uint32_t minRate = 0;
    uint32_t maxRate = 0;
    uint32_t latencyMs = 0;
    uint32_t speakers = 0;
    uint32_t freq = 0;
};

struct SampleInfo {
    uint32_t freq = 0;
    uint32_t volume = 0;
    int pan = 0;
    uint32_t flags = 0;
    uint32_t length = 0;
    uint32_t max = 0;
};

using SyncProc = void (*)(Handle sync, Handle channel, uint32_t data, void* user);

// The entry points, newer interface unless marked Old.
using InitFn = Bool (*)(int device, uint32_t freq, uint32_t flags, void* window, const void* classId);
using InitOldFn = Bool (*)(int device, uint32_t freq, uint32_t flags, void* window);
using VoidBoolFn = Bool (*)();                    // BASS_Free, BASS_Stop, BASS_Start
using GetU32Fn = uint32_t (*)();                  // BASS_GetVolume, BASS_GetVersion
using SetVolumeFn = Bool (*)(uint32_t volume);    // BASS_SetVolume
using GetInfoFn = Bool (*)(Info* info);
using ErrorGetCodeFn = int (*)();
using SetConfigFn = uint32_t (*)(uint32_t option, uint32_t value);
using GetConfigFn = uint32_t (*)(uint32_t option);
using SetGlobalVolumesFn = Bool (*)(int music, int sample, int stream);
using ChannelFn = Bool (*)(Handle channel);       // Stop, Pause, MusicFree, StreamFree, SampleFree, SampleStop
using ChannelPlayFn = Bool (*)(Handle channel, Bool restart);
using ChannelSetAttributesFn = Bool (*)(Handle channel, int freq, int volume, int pan);
using ChannelGetAttributesFn = Bool (*)(Handle channel, uint32_t* freq, uint32_t* volume, int* pan);
using ChannelSetPositionFn = Bool (*)(Handle channel, uint64_t position);
using ChannelGetPositionFn = uint64_t (*)(Handle channel);
using ChannelGetU32Fn = uint32_t (*)(Handle channel); // IsActive, IsSliding, GetLevel, MusicGetOrders, ...
using ChannelSetFlagsFn = Bool (*)(Handle channel, uint32_t flags);
using ChannelSlideAttributesFn = Bool (*)(Handle channel, int freq, int volume, int pan, uint32_t timeMs);
using ChannelSetSyncFn = Handle (*)(Handle channel, uint32_t type, uint64_t param, SyncProc proc, void* user);
using ChannelRemoveSyncFn = Bool (*)(Handle channel, Handle sync);
using ChannelGetDataFn = uint32_t (*)(Handle channel, void* buffer, uint32_t length);
using ChannelSetFXFn = Handle (*)(Handle channel, uint32_t type, int priority);
using ChannelRemoveFXFn = Bool (*)(Handle channel, Handle fx);
using FXParametersFn = Bool (*)(Handle fx, void* parameters);
using MusicLoadFn = Handle (*)(Bool memory, const void* file, uint64_t offset, uint32_t length, uint32_t flags,
                               uint32_t freq);
using MusicLoadOldFn = Handle (*)(Bool memory, const void* file, uint32_t offset, uint32_t length, uint32_t flags);
using MusicGetAttributeFn = uint32_t (*)(Handle music, uint32_t attribute);
using MusicSetAttributeFn = uint32_t (*)(Handle music, uint32_t attribute, uint32_t value);
using StreamCreateFileFn = Handle (*)(Bool memory, const void* file, uint64_t offset, uint64_t length,
                                      uint32_t flags);
using SampleLoadFn = Handle (*)(Bool memory, const void* file, uint64_t offset, uint32_t length, uint32_t max,
                                uint32_t flags);
using SampleInfoFn = Bool (*)(Handle sample, SampleInfo* info);
using SampleGetChannelFn = Handle (*)(Handle sample, Bool onlyNew);
using PluginLoadFn = Handle (*)(const char* file, uint32_t flags);
using ChannelGetLengthFn = uint64_t (*)(Handle channel);
using ChannelPreBufFn = Bool (*)(Handle channel, uint32_t length);

// Null unless the file part of `path` is "bass.dll" (any case).
Module LoadLibrary(const std::string& path);
void FreeLibrary(Module module);
// Null for a name the library does not export.
void* GetProcAddress(Module module, const char* name);

// Tests: present the older interface (four-argument BASS_Init, five-argument
// BASS_MusicLoad, no configuration entry points), make the library missing, or
// hide one entry point. Reset with the defaults.
enum class Flavour { Newer, Older };
void SetFlavourForTesting(Flavour flavour);
void SetMissingForTesting(bool missing);
void HideEntryPointForTesting(const std::string& name);

} // namespace bass
