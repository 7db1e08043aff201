/*
 * Connects the mixer to something that pulls it: an SDL callback, a thread paced by the clock, or
 * a caller of Render. Acquire and Release count users under mLock, and the methods ending in
 * Locked do the opening and closing, so they need that lock held. mWanted is the request and mOpen
 * the result; they differ when no device opens and the silent thread takes over.
 */
#include "platform/sound/AudioSystem.h"

#include "platform/crash/FaultSignals.h"

#include <SDL.h>

#include <chrono>
#include <cstdio>

namespace sound {

namespace {

void SdlCallback(void* user, Uint8* stream, int len)
{
    auto* mixer = static_cast<Mixer*>(user);
    // SDL counts bytes, the mixer counts stereo frames of 4 bytes: 4096 bytes are 1024 frames.
    mixer->Mix(reinterpret_cast<int16_t*>(stream), len / (kMixChannels * 2));
}

} // namespace

AudioSystem& AudioSystem::Get()
{
    // Never destroyed: sound objects freed by other static destructors may still release it.
    static AudioSystem* system = new AudioSystem();
    return *system;
}

AudioSystem::~AudioSystem()
{
    std::lock_guard<std::mutex> guard(mLock);
    CloseLocked();
}

void AudioSystem::SetSinkKind(SinkKind kind)
{
    std::lock_guard<std::mutex> guard(mLock);
    mWanted = kind;
    // With no users the new kind is only remembered; the next Acquire opens it.
    if (mUsers > 0) {
        CloseLocked();
        OpenLocked();
    }
}

SinkKind AudioSystem::GetOpenSink()
{
    std::lock_guard<std::mutex> guard(mLock);
    return mOpen;
}

void AudioSystem::Acquire()
{
    std::lock_guard<std::mutex> guard(mLock);
    if (mUsers++ == 0)
        OpenLocked();
}

void AudioSystem::Release()
{
    std::lock_guard<std::mutex> guard(mLock);
    // The test for a positive count keeps an extra Release from driving it below zero, which would
    // make the next Acquire skip the open.
    if (mUsers > 0 && --mUsers == 0)
        CloseLocked();
}

void AudioSystem::OpenLocked()
{
    if (mWanted == SinkKind::Recording) {
        mOpen = SinkKind::Recording;
        return;
    }
    if (mWanted == SinkKind::Auto || mWanted == SinkKind::Device) {
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) {
            SDL_AudioSpec want{};
            want.freq = kMixRate;
            want.format = AUDIO_S16SYS;
            want.channels = kMixChannels;
            want.samples = 1024;
            want.callback = SdlCallback;
            want.userdata = &mMixer;
            SDL_AudioSpec have{};
            // Allowing no changes makes SDL convert for the card, so the callback can rely on the
            // format asked for.
            mDevice = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
            if (mDevice != 0) {
                // SDL opens devices paused; without this the callback would never run.
                SDL_PauseAudioDevice(mDevice, 0);
                mOpen = SinkKind::Device;
                return;
            }
            std::fprintf(stderr, "audio: no output device (%s); using the silent sink\n", SDL_GetError());
            // Balances the successful init above, since SDL counts its subsystem users.
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
        } else {
            std::fprintf(stderr, "audio: SDL audio unavailable (%s); using the silent sink\n", SDL_GetError());
        }
    }
    mSilentRunning = true;
    mSilentThread = std::thread([this] {
        crash::ThreadAltStack stack;
        SilentLoop();
    });
    mOpen = SinkKind::Silent;
}

void AudioSystem::CloseLocked()
{
    if (mOpen == SinkKind::Device) {
        SDL_CloseAudioDevice(mDevice);
        mDevice = 0;
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    } else if (mOpen == SinkKind::Silent) {
        mSilentRunning = false;
        // The thread may be asleep waiting for a voice; without the wake the join below could
        // block forever.
        mMixer.WakeWaiters();
        if (mSilentThread.joinable())
            mSilentThread.join();
    }
    mOpen = SinkKind::Auto;
}

void AudioSystem::SilentLoop()
{
    using Clock = std::chrono::steady_clock;
    // 441 frames, which is 10 ms at 44.1 kHz and matches the step of the schedule below.
    constexpr int kFrames = kMixRate / 100;
    std::vector<int16_t> scratch(kFrames * kMixChannels);
    auto next = Clock::now();
    while (mSilentRunning) {
        // Mixing silence is waste: with no voice the thread sleeps until one starts,
        // and the real-time schedule restarts from that moment.
        if (mMixer.VoiceCount() == 0) {
            mIdleWaits.fetch_add(1, std::memory_order_relaxed);
            if (!mMixer.WaitForVoice(mSilentRunning))
                continue;
            next = Clock::now();
        }
        mMixer.Mix(scratch.data(), kFrames);
        // Stepping from the last deadline, not from now, keeps mixing time from slowing the
        // average rate.
        next += std::chrono::milliseconds(10);
        std::this_thread::sleep_until(next);
    }
}

std::vector<int16_t> AudioSystem::Render(int frames)
{
    std::vector<int16_t> out(static_cast<size_t>(frames > 0 ? frames : 0) * kMixChannels);
    if (frames > 0)
        mMixer.Mix(out.data(), frames);
    return out;
}

void AudioSystem::InjectFault(Fault fault, int times)
{
    mFaults[static_cast<int>(fault)] = times;
}

bool AudioSystem::TakeFault(Fault fault)
{
    auto& count = mFaults[static_cast<int>(fault)];
    int current = count.load();
    while (current > 0) {
        // A failed exchange reloads current, so two threads racing for the last fault cannot both
        // take it.
        if (count.compare_exchange_weak(current, current - 1))
            return true;
    }
    return false;
}

bool GetWaveOutVolume(uint32_t* value)
{
    if (!value)
        return false;
    *value = AudioSystem::Get().GetMixer().GetOutputVolume();
    return true;
}

bool SetWaveOutVolume(uint32_t value)
{
    AudioSystem::Get().GetMixer().SetOutputVolume(value);
    return true;
}

} // namespace sound
