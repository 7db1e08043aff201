#pragma once
// The process-wide audio output: the one Mixer and the sink that pulls it.
//
// Sinks: the SDL2 audio device (44.1 kHz, stereo, 16-bit; SDL converts when the
// card wants another format), a silent sink that pulls the mixer in real time on
// its own thread when no device opens (so sounds still end on time; it sleeps
// while no voice plays), and a
// recording sink that nothing pulls by itself: tests call Render and check the
// samples. The sound-buffer and music-stream layers acquire the output while they
// are in use; the sink opens with the first user and closes with the last.
//
// Also the stand-in for the system's wave-out volume control (the mixer's output
// volume) and a few injectable failures for tests of the layers above.
// Leaves out: choosing among several devices, other mix formats, capture, and
// mixer lines other than wave-out.

#include "platform/sound/Mixer.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

namespace sound {

enum class SinkKind { Auto, Device, Silent, Recording };

class AudioSystem {
public:
    static AudioSystem& Get();

    Mixer& GetMixer() { return mMixer; }

    // The sink the next open uses (Auto: the SDL device, else the silent sink).
    // Changing it while open reopens the output.
    void SetSinkKind(SinkKind kind);
    // The sink actually open (Auto when closed).
    SinkKind GetOpenSink();

    void Acquire();
    void Release();

    // How often the silent sink has gone to sleep for want of a voice (tests).
    int SilentIdleWaits() const { return mIdleWaits.load(std::memory_order_relaxed); }

    // Recording sink: mixes `frames` stereo frames now and returns them.
    std::vector<int16_t> Render(int frames);

    // The next N calls of the named operation fail (tests of failure paths).
    enum class Fault { CreateBuffer, DuplicateBuffer, LockBuffer, Count };
    void InjectFault(Fault fault, int times = 1);
    bool TakeFault(Fault fault);

private:
    AudioSystem() = default;
    ~AudioSystem();
    void OpenLocked();
    void CloseLocked();
    void SilentLoop();

    Mixer mMixer;
    std::mutex mLock;
    SinkKind mWanted = SinkKind::Auto;
    SinkKind mOpen = SinkKind::Auto;
    int mUsers = 0;
    uint32_t mDevice = 0;
    std::thread mSilentThread;
    std::atomic<bool> mSilentRunning{false};
    std::atomic<int> mIdleWaits{0};
    std::atomic<int> mFaults[static_cast<int>(Fault::Count)] = {};
};

// The system's wave-out volume control, 0..65535, here the mixer's output volume.
// False when there is no such control (never, here).
bool GetWaveOutVolume(uint32_t* value);
bool SetWaveOutVolume(uint32_t value);

} // namespace sound
