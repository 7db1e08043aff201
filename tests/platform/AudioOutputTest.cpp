// The real outputs: SDL2's audio device (its dummy driver under the tests) and the
// silent sink both pull the mixer on their own threads, so a sound ends by itself;
// the silent sink sleeps while nothing plays.

#include "platform/sound/AudioSystem.h"
#include "platform/sound/SoundBuffer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

using namespace sound;

namespace {

// Plays 50 ms of sound on the open output and waits (up to a generous bound) for it to end.
bool PlaysToTheEnd()
{
    std::unique_ptr<SoundDevice> device;
    int window = 0;
    if (DirectSoundCreate(&device) != SoundResult::Ok || device->SetCooperativeLevel(&window, Cooperation::Normal) != SoundResult::Ok)
        return false;
    WaveFormat format;
    format.channels = 1;
    format.samplesPerSec = 44100;
    format.bitsPerSample = 16;
    format.blockAlign = 2;
    BufferDesc desc;
    desc.bufferBytes = 2205 * 2;
    desc.format = &format;
    std::unique_ptr<SoundBuffer> buffer;
    if (device->CreateSoundBuffer(desc, &buffer) != SoundResult::Ok || buffer->Play(0) != SoundResult::Ok)
        return false;
    for (int i = 0; i < 1000; ++i) {
        uint32_t status = 0;
        buffer->GetStatus(&status);
        if (!(status & BufferStatus::Playing))
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

TEST(AudioOutput, SdlDeviceWithTheDummyDriverPullsTheMixer)
{
    AudioSystem::Get().SetSinkKind(SinkKind::Device);
    AudioSystem::Get().Acquire();
    EXPECT_EQ(AudioSystem::Get().GetOpenSink(), SinkKind::Device);
    EXPECT_TRUE(PlaysToTheEnd());
    AudioSystem::Get().Release();
    EXPECT_EQ(AudioSystem::Get().GetOpenSink(), SinkKind::Auto);
}

TEST(AudioOutput, SilentSinkPullsTheMixerInRealTime)
{
    AudioSystem::Get().SetSinkKind(SinkKind::Silent);
    AudioSystem::Get().Acquire();
    EXPECT_EQ(AudioSystem::Get().GetOpenSink(), SinkKind::Silent);
    EXPECT_TRUE(PlaysToTheEnd());
    AudioSystem::Get().Release();
}

// Waits (up to a generous bound) until the silent sink has gone to sleep more often than `than`.
bool SilentSinkSleptMoreThan(int than)
{
    for (int i = 0; i < 1000; ++i) {
        if (AudioSystem::Get().SilentIdleWaits() > than)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

TEST(AudioOutput, SilentSinkSleepsWithoutAVoiceAndWakesWhenOneStarts)
{
    AudioSystem::Get().SetSinkKind(SinkKind::Silent);
    const int before = AudioSystem::Get().SilentIdleWaits();
    AudioSystem::Get().Acquire();
    ASSERT_TRUE(SilentSinkSleptMoreThan(before));
    const int asleep = AudioSystem::Get().SilentIdleWaits();
    // Started while the sink sleeps: it must wake, play the sound out, then sleep again.
    EXPECT_TRUE(PlaysToTheEnd());
    EXPECT_TRUE(SilentSinkSleptMoreThan(asleep));
    AudioSystem::Get().Release();
    EXPECT_EQ(AudioSystem::Get().GetOpenSink(), SinkKind::Auto);
}

TEST(AudioOutput, RecordingSinkOnlyMixesWhenAsked)
{
    AudioSystem::Get().SetSinkKind(SinkKind::Recording);
    AudioSystem::Get().Acquire();
    EXPECT_EQ(AudioSystem::Get().GetOpenSink(), SinkKind::Recording);
    EXPECT_EQ(AudioSystem::Get().Render(3), std::vector<int16_t>(6, 0));
    AudioSystem::Get().Release();
}

} // namespace
