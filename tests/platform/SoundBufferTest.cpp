// The sound-buffer layer rendered through the mixer into the recording sink.

#include "platform/sound/AudioSystem.h"
#include "platform/sound/SoundBuffer.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace sound;

namespace {

// Each test gets a new device, but AudioSystem::Get() is shared by them all. The tests write
// samples through the buffer layer and pull the mixed output with Render, so no real time passes
// and the expected values are exact.
class SoundBufferTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        AudioSystem::Get().SetSinkKind(SinkKind::Recording);
        ASSERT_EQ(DirectSoundCreate(&mDevice), SoundResult::Ok);
        // Priority is the level at which the primary buffer accepts a new format; the last test
        // lowers it. The address of mWindow merely stands for a window.
        ASSERT_EQ(mDevice->SetCooperativeLevel(&mWindow, Cooperation::Priority), SoundResult::Ok);
    }

    // Builds a 16-bit buffer holding the samples, interleaved when there are two channels, and
    // leaves it stopped at its start. The checks are EXPECT because the ASSERT macros return
    // without a value and so can't be used in a function that returns one.
    std::unique_ptr<SoundBuffer> Make16(int channels, uint32_t rate, const std::vector<int16_t>& samples)
    {
        WaveFormat format;
        format.channels = static_cast<uint16_t>(channels);
        format.samplesPerSec = rate;
        format.bitsPerSample = 16;
        // A frame is one 16-bit sample per channel: 2 bytes for mono, 4 for stereo. Mono at 44100
        // Hz thus gives 88200 bytes per second.
        format.blockAlign = static_cast<uint16_t>(channels * 2);
        format.avgBytesPerSec = rate * format.blockAlign;
        BufferDesc desc;
        desc.flags = BufferFlag::Static | BufferFlag::CtrlVolume | BufferFlag::CtrlPan | BufferFlag::CtrlFrequency;
        desc.bufferBytes = static_cast<uint32_t>(samples.size() * 2);
        // The description just points to the format, so both must live until CreateSoundBuffer has
        // returned.
        desc.format = &format;
        std::unique_ptr<SoundBuffer> buffer;
        EXPECT_EQ(mDevice->CreateSoundBuffer(desc, &buffer), SoundResult::Ok);
        void* data = nullptr;
        uint32_t bytes = 0;
        // The lock covers the whole buffer from offset 0, and the copy uses the size the lock
        // reports.
        EXPECT_EQ(buffer->Lock(0, desc.bufferBytes, &data, &bytes), SoundResult::Ok);
        std::memcpy(data, samples.data(), bytes);
        EXPECT_EQ(buffer->Unlock(data, bytes), SoundResult::Ok);
        return buffer;
    }

    // The result is interleaved stereo, left first, so 100 frames are 200 values. Frame f has its
    // left value at 2 * f, also for a mono source.
    static std::vector<int16_t> Render(int frames) { return AudioSystem::Get().Render(frames); }

    // Counts frames where either side is non-zero. A zero sample inside a sound counts as silence,
    // so the callers use constant non-zero signals.
    static int CountNonSilentFrames(const std::vector<int16_t>& out)
    {
        int n = 0;
        for (size_t i = 0; i + 1 < out.size(); i += 2)
            n += (out[i] != 0 || out[i + 1] != 0) ? 1 : 0;
        return n;
    }

    int mWindow = 0;
    std::unique_ptr<SoundDevice> mDevice;
};

TEST_F(SoundBufferTest, ConstantSignalPlaysAtFullAndHalfVolume)
{
    // 1000 frames outlast the two renders of 100, so the end of the buffer is never reached.
    auto buffer = Make16(1, 44100, std::vector<int16_t>(1000, 10000));
    ASSERT_EQ(buffer->Play(0), SoundResult::Ok);
    auto out = Render(100);
    for (int16_t s : out)
        ASSERT_EQ(s, 10000);

    // -6.02 dB is half the amplitude.
    ASSERT_EQ(buffer->SetVolume(-602), SoundResult::Ok);
    out = Render(100);
    // Volume is in hundredths of a decibel: 10^(-6.02 / 20) is about 0.50003, and the tolerance of
    // 2 allows for rounding in the gain.
    for (int16_t s : out)
        ASSERT_NEAR(s, 5000, 2);
}

TEST_F(SoundBufferTest, PanFullRightSilencesTheLeftChannel)
{
    auto buffer = Make16(1, 44100, std::vector<int16_t>(1000, -12000));
    ASSERT_EQ(buffer->SetPan(kPanRight), SoundResult::Ok);
    ASSERT_EQ(buffer->Play(0), SoundResult::Ok);
    auto out = Render(200);
    // Even indices are left and odd ones right. The right side keeps its full -12000, so panning
    // lowers the opposite side and does not boost the near one.
    for (size_t i = 0; i < out.size(); i += 2) {
        ASSERT_EQ(out[i], 0);
        ASSERT_EQ(out[i + 1], -12000);
    }
}

TEST_F(SoundBufferTest, OutOfRangeSettingsAreRefusedAndKeepTheOldValue)
{
    auto buffer = Make16(1, 22050, std::vector<int16_t>(100, 1));
    int pan = 0, volume = 0;
    uint32_t hz = 0;
    ASSERT_EQ(buffer->SetPan(-500), SoundResult::Ok);
    // Just past the pan limit of 10000 on either side. The -500 set before must survive both
    // refusals.
    EXPECT_EQ(buffer->SetPan(10001), SoundResult::InvalidParam);
    EXPECT_EQ(buffer->SetPan(-10001), SoundResult::InvalidParam);
    buffer->GetPan(&pan);
    EXPECT_EQ(pan, -500);
    // Volume can only attenuate: 0 is the top, and -10001 lies just below the lowest setting.
    EXPECT_EQ(buffer->SetVolume(1), SoundResult::InvalidParam);
    EXPECT_EQ(buffer->SetVolume(-10001), SoundResult::InvalidParam);
    buffer->GetVolume(&volume);
    EXPECT_EQ(volume, 0);
    // One below and one above the accepted range of 100 to 100000 Hz. The rate stays at the 22050
    // taken from the format.
    EXPECT_EQ(buffer->SetFrequency(99), SoundResult::InvalidParam);
    EXPECT_EQ(buffer->SetFrequency(100001), SoundResult::InvalidParam);
    buffer->GetFrequency(&hz);
    EXPECT_EQ(hz, 22050u);
}

TEST_F(SoundBufferTest, DoublingTheFrequencyHalvesTheLength)
{
    auto buffer = Make16(1, 22050, std::vector<int16_t>(1000, 8000));
    ASSERT_EQ(buffer->Play(0), SoundResult::Ok);
    // 1000 samples at 22050 Hz last 2000 frames at the 44100 Hz mix rate. Rendering 4000 frames
    // leaves room to see the sound end.
    EXPECT_EQ(CountNonSilentFrames(Render(4000)), 2000);

    ASSERT_EQ(buffer->SetFrequency(44100), SoundResult::Ok);
    // The first run played to its end, so this Play has to begin again at the first sample for the
    // count to reach 1000.
    ASSERT_EQ(buffer->Play(0), SoundResult::Ok);
    EXPECT_EQ(CountNonSilentFrames(Render(4000)), 1000);
    // Starts at 1 so that the 0 checked below must come from GetStatus.
    uint32_t status = 1;
    buffer->GetStatus(&status);
    EXPECT_EQ(status, 0u);
}

TEST_F(SoundBufferTest, ResamplingInterpolatesBetweenFullScaleSamples)
{
    // At half the mix rate every second output frame lies halfway between two samples.
    auto buffer = Make16(1, 22050, {-32768, 32767, -32768, 32767});
    buffer->Play(0);
    auto out = Render(6);
    EXPECT_EQ(out[0], -32768);
    // Frame 1 is at source position 0.5: (-32768 + 32767) / 2 is -0.5, which comes out as -1. The
    // two samples differ by 65535, more than 16 bits can hold as a signed value, so the
    // interpolation needs wider arithmetic.
    EXPECT_EQ(out[2], -1);
    EXPECT_EQ(out[4], 32767);
    EXPECT_EQ(out[6], -1);
}

TEST_F(SoundBufferTest, LoopingWrapsToTheStart)
{
    // The values run from 1 to 991 without a repeat, so a loop that skips or repeats a sample at
    // the wrap is noticed. Frame 100 must be 1 again, straight after 991.
    std::vector<int16_t> ramp(100);
    for (int i = 0; i < 100; ++i)
        ramp[static_cast<size_t>(i)] = static_cast<int16_t>(i * 10 + 1);
    auto buffer = Make16(1, 44100, ramp);
    ASSERT_EQ(buffer->Play(PlayFlag::Looping), SoundResult::Ok);
    auto out = Render(250);
    for (int frame = 0; frame < 250; ++frame)
        ASSERT_EQ(out[static_cast<size_t>(frame) * 2], ramp[static_cast<size_t>(frame % 100)]) << frame;
    uint32_t status = 0;
    buffer->GetStatus(&status);
    EXPECT_EQ(status, BufferStatus::Playing | BufferStatus::Looping);
}

TEST_F(SoundBufferTest, TwoLoudVoicesSaturate)
{
    // 200 stereo samples are 100 frames, enough for the 50 rendered. 30000 + 30000 is 60000, which
    // must clamp to 32767 and not wrap.
    auto a = Make16(2, 44100, std::vector<int16_t>(200, 30000));
    auto b = Make16(2, 44100, std::vector<int16_t>(200, 30000));
    auto c = Make16(2, 44100, std::vector<int16_t>(200, -30000));
    a->Play(0);
    b->Play(0);
    auto out = Render(50);
    for (int16_t s : out)
        ASSERT_EQ(s, 32767);
    // Without these stops the positive voices, which still have 50 frames left, would cancel the
    // negative ones.
    a->Stop();
    b->Stop();
    auto d = Make16(2, 44100, std::vector<int16_t>(200, -30000));
    c->Play(0);
    d->Play(0);
    out = Render(50);
    for (int16_t s : out)
        ASSERT_EQ(s, -32768);
}

TEST_F(SoundBufferTest, DuplicatesShareSamplesThatOutliveTheSource)
{
    auto source = Make16(1, 44100, std::vector<int16_t>(500, 4321));
    std::unique_ptr<SoundBuffer> copy;
    ASSERT_EQ(mDevice->DuplicateSoundBuffer(*source, &copy), SoundResult::Ok);
    // The source goes before the copy has played, so the copy must keep the shared samples alive
    // itself.
    source.reset();
    ASSERT_EQ(copy->Play(0), SoundResult::Ok);
    auto out = Render(100);
    EXPECT_EQ(out[0], 4321);
    EXPECT_EQ(out[199], 4321);
}

TEST_F(SoundBufferTest, EightBitSamplesAreUnsigned)
{
    WaveFormat format;
    format.channels = 1;
    format.samplesPerSec = 44100;
    format.bitsPerSample = 8;
    format.blockAlign = 1;
    BufferDesc desc;
    desc.flags = BufferFlag::Static;
    desc.bufferBytes = 3;
    desc.format = &format;
    std::unique_ptr<SoundBuffer> buffer;
    ASSERT_EQ(mDevice->CreateSoundBuffer(desc, &buffer), SoundResult::Ok);
    void* data = nullptr;
    uint32_t bytes = 0;
    ASSERT_EQ(buffer->Lock(0, 3, &data, &bytes), SoundResult::Ok);
    // 128 is silence in 8-bit sound. A value v becomes (v - 128) * 256, so 255 gives 32512 and 0
    // gives -32768.
    const uint8_t values[3] = {128, 255, 0};
    std::memcpy(data, values, 3);
    buffer->Unlock(data, bytes);
    buffer->Play(0);
    auto out = Render(3);
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(out[2], 127 * 256);
    EXPECT_EQ(out[4], -128 * 256);
}

TEST_F(SoundBufferTest, StopKeepsThePositionAndSetCurrentPositionMovesIt)
{
    std::vector<int16_t> ramp(400);
    for (size_t i = 0; i < ramp.size(); ++i)
        ramp[i] = static_cast<int16_t>(i + 1);
    auto buffer = Make16(1, 44100, ramp);
    buffer->Play(0);
    Render(100);
    buffer->Stop();
    uint32_t position = 0;
    buffer->GetCurrentPosition(&position);
    // Positions count bytes: 100 mono frames of 2 bytes are 200.
    EXPECT_EQ(position, 200u);
    EXPECT_EQ(Render(10), std::vector<int16_t>(20, 0));
    // Without this the next sample would be 101, where Stop left the position.
    buffer->SetCurrentPosition(0);
    buffer->Play(0);
    EXPECT_EQ(Render(1)[0], 1);
}

TEST_F(SoundBufferTest, BadDescriptionsAreRefused)
{
    WaveFormat format;
    format.channels = 3;
    format.samplesPerSec = 44100;
    format.bitsPerSample = 16;
    // Six bytes do match three 16-bit channels, so the channel count alone is at fault. Each later
    // step repairs the previous fault before adding its own.
    format.blockAlign = 6;
    BufferDesc desc;
    desc.bufferBytes = 60;
    desc.format = &format;
    std::unique_ptr<SoundBuffer> buffer;
    EXPECT_EQ(mDevice->CreateSoundBuffer(desc, &buffer), SoundResult::BadFormat);
    format.channels = 2;
    format.blockAlign = 3; // not channels x bits / 8
    EXPECT_EQ(mDevice->CreateSoundBuffer(desc, &buffer), SoundResult::BadFormat);
    format.blockAlign = 4;
    desc.bufferBytes = 0;
    EXPECT_EQ(mDevice->CreateSoundBuffer(desc, &buffer), SoundResult::InvalidParam);
    desc.bufferBytes = 16;
    desc.size = 36;
    EXPECT_EQ(mDevice->CreateSoundBuffer(desc, &buffer), SoundResult::InvalidParam);
    // No refused call may have stored a buffer.
    EXPECT_EQ(buffer, nullptr);
}

TEST_F(SoundBufferTest, PrimaryFormatNeedsPriorityCooperation)
{
    BufferDesc desc;
    desc.flags = BufferFlag::PrimaryBuffer;
    std::unique_ptr<SoundBuffer> primary;
    // A primary buffer is created without a size or a format; the format is set afterwards.
    ASSERT_EQ(mDevice->CreateSoundBuffer(desc, &primary), SoundResult::Ok);
    WaveFormat format;
    format.channels = 2;
    format.samplesPerSec = 44100;
    format.bitsPerSample = 16;
    format.blockAlign = 4;
    EXPECT_EQ(primary->SetFormat(format), SoundResult::Ok);
    // Buffer and format stay the same, so the changed result comes from the lower level alone.
    mDevice->SetCooperativeLevel(&mWindow, Cooperation::Normal);
    EXPECT_EQ(primary->SetFormat(format), SoundResult::PrioLevelNeeded);
    std::unique_ptr<SoundBuffer> copy;
    EXPECT_EQ(mDevice->DuplicateSoundBuffer(*primary, &copy), SoundResult::InvalidCall);
}

} // namespace
