// The music-stream layer, reached by name as the program reaches it, rendered
// through the mixer into the recording sink.

#include "platform/sound/AudioSystem.h"
#include "platform/sound/BassLibrary.h"
#include "support/SoundFixtures.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace bass;

namespace {

// Looks a function up by name and casts it to the caller's type, which must match the real
// signature because nothing checks it. A missing name is reported but does not stop the test, so
// the result can be null.
template <typename F>
F Get(Module module, const char* name)
{
    void* p = GetProcAddress(module, name);
    EXPECT_NE(p, nullptr) << name;
    return reinterpret_cast<F>(p);
}

// Loads the library and starts it on the recording sink for each test, so that sound is mixed only
// when Render asks and the samples can be compared exactly.
class BassLibraryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The sink kind is chosen before Init so that the output opens as the recording sink.
        sound::AudioSystem::Get().SetSinkKind(sound::SinkKind::Recording);
        mModule = LoadLibrary(".\\bass.dll");
        ASSERT_NE(mModule, nullptr);
        Init = Get<InitFn>(mModule, "BASS_Init");
        Free = Get<VoidBoolFn>(mModule, "BASS_Free");
        SetConfig = Get<SetConfigFn>(mModule, "BASS_SetConfig");
        StreamCreate = Get<StreamCreateFileFn>(mModule, "BASS_StreamCreateFile");
        StreamFree = Get<ChannelFn>(mModule, "BASS_StreamFree");
        Play = Get<ChannelPlayFn>(mModule, "BASS_ChannelPlay");
        Stop = Get<ChannelFn>(mModule, "BASS_ChannelStop");
        Pause = Get<ChannelFn>(mModule, "BASS_ChannelPause");
        IsActive = Get<ChannelGetU32Fn>(mModule, "BASS_ChannelIsActive");
        SetAttributes = Get<ChannelSetAttributesFn>(mModule, "BASS_ChannelSetAttributes");
        SetPosition = Get<ChannelSetPositionFn>(mModule, "BASS_ChannelSetPosition");
        GetPosition = Get<ChannelGetPositionFn>(mModule, "BASS_ChannelGetPosition");
        SetFlags = Get<ChannelSetFlagsFn>(mModule, "BASS_ChannelSetFlags");
        MusicLoad = Get<MusicLoadFn>(mModule, "BASS_MusicLoad");
        MusicFree = Get<ChannelFn>(mModule, "BASS_MusicFree");
        ErrorGetCode = Get<ErrorGetCodeFn>(mModule, "BASS_ErrorGetCode");
        ASSERT_TRUE(Init(1, 44100, 0, &mWindow, nullptr));
        // Full global volumes so that the channel volume alone scales the output.
        SetConfig(kConfigGlobalStream, 10000);
        SetConfig(kConfigGlobalMusic, 10000);
    }
    void TearDown() override
    {
        // Free goes first, because the function pointers come from the module that is released
        // next.
        Free();
        FreeLibrary(mModule);
    }

    // Makes a stream from a copy of the bytes held in mFiles, so the memory passed by pointer
    // outlives the caller's temporary and lasts as long as the fixture.
    Handle Stream(const fixtures::Bytes& bytes)
    {
        mFiles.push_back(bytes);
        return StreamCreate(1, mFiles.back().data(), 0, mFiles.back().size(), 0);
    }

    // Returns interleaved left and right samples, two per frame: Render(5) gives 10 values.
    static std::vector<int16_t> Render(int frames) { return sound::AudioSystem::Get().Render(frames); }

    int mWindow = 0;
    Module mModule = nullptr;
    std::vector<fixtures::Bytes> mFiles;
    InitFn Init;
    VoidBoolFn Free;
    SetConfigFn SetConfig;
    StreamCreateFileFn StreamCreate;
    ChannelFn StreamFree;
    ChannelPlayFn Play;
    ChannelFn Stop;
    ChannelFn Pause;
    ChannelGetU32Fn IsActive;
    ChannelSetAttributesFn SetAttributes;
    ChannelSetPositionFn SetPosition;
    ChannelGetPositionFn GetPosition;
    ChannelSetFlagsFn SetFlags;
    MusicLoadFn MusicLoad;
    ChannelFn MusicFree;
    ErrorGetCodeFn ErrorGetCode;
};

// Sample i has the value i + 1, so a rendered value tells which frame was played and is never
// mistaken for silence. Keep n at 32767 or below to stay within int16_t.
std::vector<int16_t> Ramp(size_t n)
{
    std::vector<int16_t> v(n);
    for (size_t i = 0; i < n; ++i)
        v[i] = static_cast<int16_t>(i + 1);
    return v;
}

// The library is recognised by its file name, ignoring folder and case.
TEST(BassLibraryLookup, OnlyBassDllLoadsAndUnknownNamesAreAbsent)
{
    EXPECT_EQ(LoadLibrary("other.dll"), nullptr);
    Module module = LoadLibrary("C:/Program/BASS.DLL");
    ASSERT_NE(module, nullptr);
    EXPECT_NE(GetProcAddress(module, "BASS_ChannelSetAttributes"), nullptr);
    EXPECT_EQ(GetProcAddress(module, "BASS_NoSuchFunction"), nullptr);
    // The flavour affects lookups on a module that is already loaded: the older one offers
    // BASS_SetGlobalVolumes in place of BASS_SetConfig.
    SetFlavourForTesting(Flavour::Older);
    EXPECT_EQ(GetProcAddress(module, "BASS_SetConfig"), nullptr);
    EXPECT_NE(GetProcAddress(module, "BASS_SetGlobalVolumes"), nullptr);
    // Put back because the flavour outlives this test, and the fixture needs BASS_SetConfig.
    SetFlavourForTesting(Flavour::Newer);
    FreeLibrary(module);
}

TEST_F(BassLibraryTest, ConstantStreamAtHalfVolume)
{
    const Handle stream = Stream(fixtures::Wav16(1, 44100, fixtures::Constant(4000, 16000)));
    ASSERT_NE(stream, 0u);
    // Only the volume changes; -1 and -101 leave the rate and the pan as they are. 16000 at 50
    // percent is 8000 on both sides.
    ASSERT_TRUE(SetAttributes(stream, -1, 50, -101));
    ASSERT_TRUE(Play(stream, 1));
    for (int16_t s : Render(500))
        ASSERT_EQ(s, 8000);
}

TEST_F(BassLibraryTest, GlobalStreamVolumeScalesEveryStream)
{
    const Handle stream = Stream(fixtures::Wav16(1, 44100, fixtures::Constant(4000, 10000)));
    // The global volume runs to 10000, so 4000 scales 10000 to 4000.
    SetConfig(kConfigGlobalStream, 4000);
    Play(stream, 1);
    for (int16_t s : Render(100))
        ASSERT_EQ(s, 4000);
}

TEST_F(BassLibraryTest, PanAndTheFilesOwnRate)
{
    // A 22050 Hz stereo file plays twice as long at the mix rate.
    const Handle stream = Stream(fixtures::Wav16(2, 22050, fixtures::Constant(2000, 9000)));
    // A pan of 100 is fully right, so the left samples must be silent.
    SetAttributes(stream, -1, -1, 100);
    Play(stream, 1);
    auto out = Render(3000);
    int frames = 0;
    for (size_t i = 0; i < out.size(); i += 2) {
        ASSERT_EQ(out[i], 0);
        frames += out[i + 1] != 0 ? 1 : 0;
    }
    // The 2000 samples are 1000 stereo frames, which become about 2000 frames at 44100 Hz. The
    // tolerance covers the edges, and rendering 3000 frames runs past the end.
    EXPECT_NEAR(frames, 2000, 2);
    EXPECT_EQ(IsActive(stream), kActiveStopped);
}

TEST_F(BassLibraryTest, StopKeepsThePositionRestartRewinds)
{
    const Handle stream = Stream(fixtures::Wav16(1, 44100, Ramp(10000)));
    Play(stream, 1);
    Render(1000);
    Stop(stream);
    EXPECT_EQ(IsActive(stream), kActiveStopped);
    // Positions are in bytes of the file's own format: 1000 mono 16-bit frames are 2000 bytes.
    EXPECT_EQ(GetPosition(stream), 2000u);
    // A second argument of 0 continues at frame 1000, whose value is 1001; 1 rewinds to the start.
    Play(stream, 0);
    EXPECT_EQ(Render(1)[0], 1001);
    Play(stream, 1);
    EXPECT_EQ(Render(1)[0], 1);
    // Byte 8000 is frame 4000, which holds 4001. The stream is 20000 bytes long, so the position
    // tried next is refused.
    ASSERT_TRUE(SetPosition(stream, 8000));
    EXPECT_EQ(Render(1)[0], 4001);
    EXPECT_FALSE(SetPosition(stream, 1000000));
    EXPECT_EQ(ErrorGetCode(), kErrorPosition);
}

TEST_F(BassLibraryTest, PausedStreamResumesAndReportsPaused)
{
    const Handle stream = Stream(fixtures::Wav16(1, 44100, Ramp(1000)));
    Play(stream, 1);
    Render(10);
    ASSERT_TRUE(Pause(stream));
    EXPECT_EQ(IsActive(stream), kActivePaused);
    // Rendering while paused gives silence and does not advance the stream: ten frames were played
    // before, so the next value is 11.
    EXPECT_EQ(Render(5), std::vector<int16_t>(10, 0));
    Play(stream, 0);
    EXPECT_EQ(IsActive(stream), kActivePlaying);
    EXPECT_EQ(Render(1)[0], 11);
}

TEST_F(BassLibraryTest, LoopFlagWrapsAndWithoutItTheStreamEnds)
{
    const Handle stream = Stream(fixtures::Wav16(1, 44100, Ramp(300)));
    SetFlags(stream, kFlagLoop);
    Play(stream, 1);
    auto out = Render(700);
    for (int frame = 0; frame < 700; ++frame)
        ASSERT_EQ(out[static_cast<size_t>(frame) * 2], (frame % 300) + 1) << frame;
    // After 700 frames the third pass is at frame 100, so 200 frames are left once the loop is
    // cleared, and 400 run past the end.
    SetFlags(stream, 0);
    Render(400);
    EXPECT_EQ(IsActive(stream), kActiveStopped);
}

TEST_F(BassLibraryTest, ModuleMusicRendersAndTakesOrderPositions)
{
    const fixtures::Bytes mod = fixtures::Mod();
    const Handle music = MusicLoad(1, mod.data(), 0, static_cast<uint32_t>(mod.size()), 0x204, 0);
    ASSERT_NE(music, 0u);
    Play(music, 1);
    int loud = 0;
    for (int16_t s : Render(4410))
        loud += s != 0 ? 1 : 0;
    EXPECT_GT(loud, 1000);
    // The high bit marks an order position, here order 1. The casts extend the sign into the upper
    // 32 bits, as happens when a caller passes a signed 32-bit value, and that form must be
    // accepted too.
    EXPECT_TRUE(SetPosition(music, static_cast<uint64_t>(static_cast<int64_t>(static_cast<int32_t>(0x80000001u)))));
    // Order 5 does not exist in a two-order song.
    EXPECT_FALSE(SetPosition(music, 0x80000005u));
    EXPECT_EQ(ErrorGetCode(), kErrorPosition);
    EXPECT_TRUE(MusicFree(music));
    EXPECT_EQ(IsActive(music), kActiveStopped);
    // A freed handle also reads as stopped; the error code is what tells it from a channel that
    // has ended.
    EXPECT_EQ(ErrorGetCode(), kErrorHandle);
}

TEST_F(BassLibraryTest, UnreadableDataMakesNoChannel)
{
    const fixtures::Bytes junk(100, 0x5A);
    EXPECT_EQ(StreamCreate(1, junk.data(), 0, junk.size(), 0), 0u);
    EXPECT_EQ(ErrorGetCode(), kErrorFileForm);
    EXPECT_EQ(MusicLoad(1, junk.data(), 0, static_cast<uint32_t>(junk.size()), 0, 0), 0u);
    // A WAV whose only chunk claims more than the file holds is cut to the file.
    fixtures::Bytes wav = fixtures::Riff({fixtures::Chunk("fmt ", fixtures::FmtBody(1, 44100, 16)),
                                          fixtures::Chunk("data", fixtures::Samples16(Ramp(10)), 1 << 30)});
    // The data chunk claims 1 << 30 bytes but holds 10 samples, so 20 frames are enough to reach
    // the end.
    const Handle stream = Stream(wav);
    ASSERT_NE(stream, 0u);
    Play(stream, 1);
    Render(20);
    EXPECT_EQ(IsActive(stream), kActiveStopped);
}

TEST_F(BassLibraryTest, OggStreamFromMemory)
{
    const fixtures::Bytes ogg = fixtures::ReadFile(std::string(TOLVANE_FIXTURES) + "/audio/tone-mono-22050.ogg");
    ASSERT_FALSE(ogg.empty());
    const Handle stream = Stream(ogg);
    ASSERT_NE(stream, 0u);
    Play(stream, 1);
    // One second at the mix rate, longer than the tone, so the stream must have stopped by itself.
    auto out = Render(44100);
    int loud = 0;
    for (int16_t s : out)
        loud += std::abs(s) > 1000 ? 1 : 0;
    EXPECT_GT(loud, 1000);
    EXPECT_EQ(IsActive(stream), kActiveStopped);
}

TEST_F(BassLibraryTest, CallsBeforeInitFail)
{
    // SetUp has already started the library, so it is shut down first to get the state before
    // Init.
    Free();
    const fixtures::Bytes wav = fixtures::Wav16(1, 44100, Ramp(10));
    EXPECT_EQ(StreamCreate(1, wav.data(), 0, wav.size(), 0), 0u);
    EXPECT_EQ(ErrorGetCode(), kErrorInit);
    // Starting again works after Free, but a second Init without a Free in between is refused.
    ASSERT_TRUE(Init(1, 44100, 0, &mWindow, nullptr));
    EXPECT_FALSE(Init(1, 44100, 0, &mWindow, nullptr));
    EXPECT_EQ(ErrorGetCode(), kErrorAlready);
}

} // namespace
