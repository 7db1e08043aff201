// Music and voice over the stream layer: loading by extension, play offsets, fades
// stepped per update, volumes in percent, heard through the recording sink.

#include "audio/BassMusicInterface.h"
#include "platform/MessageBox.h"
#include "platform/sound/AudioSystem.h"
#include "support/SoundFixtures.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

using fixtures::Bytes;

namespace {

// Loads small generated songs into a BassMusicInterface and checks what its tracks, the global
// gBassInstance and the rendered samples say afterwards. A test writes a file, loads it under an
// id, plays or fades it, then advances two separate things: Update moves fades by one step, Render
// moves the mixer by a number of frames. The fixture builds a new interface for each test, and the
// last interface to go takes gBassInstance with it. Sink kind and library flavour are
// process-wide, so they are set before an interface is constructed.
const std::string kFixtures = std::string(TOLVANE_FIXTURES) + "/audio/";

std::vector<int16_t> Ramp(size_t n)
{
    std::vector<int16_t> v(n);
    for (size_t i = 0; i < n; ++i)
        v[i] = static_cast<int16_t>(i + 1);
    return v;
}

class BassMusicInterfaceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        sound::AudioSystem::Get().SetSinkKind(sound::SinkKind::Recording);
        mMusic = std::make_unique<BassMusicInterface>(&mWindow);
        // A fatal failure here makes gtest skip the test body, which matters because the helpers
        // below use gBassInstance without a null check.
        ASSERT_NE(gBassInstance, nullptr);
    }
    void TearDown() override { mMusic.reset(); }

    std::string Write(const std::string& name, const Bytes& bytes)
    {
        fixtures::WriteFile(mDir / name, bytes);
        return mDir / name;
    }

    // Fills a fresh MusicTrack on each call, so a loop that watches a fade must call it again
    // after every Update. An unknown id marks the test failed but does not end it.
    MusicTrack Track(int id)
    {
        MusicTrack track;
        EXPECT_TRUE(mMusic->GetTrack(id, &track));
        return track;
    }

    // Reads the channel's own volume in percent. The global stream volume is not part of it: a
    // song at half reports 50 although it is heard at 20 %.
    uint32_t ChannelVolume(int id)
    {
        uint32_t volume = 0;
        gBassInstance->BASS_ChannelGetAttributes(Track(id).Channel(), nullptr, &volume, nullptr);
        return volume;
    }

    uint64_t Position(int id) { return gBassInstance->BASS_ChannelGetPosition(Track(id).Channel()); }

    // Returns interleaved stereo, two values for each frame, also when the song is mono.
    static std::vector<int16_t> Render(int frames) { return sound::AudioSystem::Get().Render(frames); }

    int mWindow = 0;
    fixtures::TempDir mDir;
    std::unique_ptr<BassMusicInterface> mMusic;
};

// Names ending in .ogg, here in capitals, or .wav become streams; .mod and a name without an
// extension become modules. The other kind is not tried afterwards, so a valid file under the
// wrong extension fails.
TEST_F(BassMusicInterfaceTest, ExtensionChoosesStreamOrModule)
{
    ASSERT_TRUE(mMusic->LoadMusic(1, Write("song.OGG", fixtures::ReadFile(kFixtures + "tone-mono-22050.ogg"))));
    ASSERT_TRUE(mMusic->LoadMusic(2, Write("voice.wav", fixtures::Wav16(1, 22050, Ramp(100)))));
    ASSERT_TRUE(mMusic->LoadMusic(3, Write("tune.mod", fixtures::Mod())));
    ASSERT_TRUE(mMusic->LoadMusic(4, Write("tune", fixtures::Mod())));
    EXPECT_NE(Track(1).mStreamHandle, 0u);
    EXPECT_EQ(Track(1).mModuleHandle, 0u);
    EXPECT_NE(Track(2).mStreamHandle, 0u);
    EXPECT_NE(Track(3).mModuleHandle, 0u);
    EXPECT_EQ(Track(3).mStreamHandle, 0u);
    EXPECT_NE(Track(4).mModuleHandle, 0u);
    // A module named .wav is no stream, and a WAV named .xm is no module.
    EXPECT_FALSE(mMusic->LoadMusic(5, Write("tune.wav", fixtures::Mod())));
    EXPECT_FALSE(mMusic->LoadMusic(6, Write("voice.xm", fixtures::Wav16(1, 22050, Ramp(100)))));
    EXPECT_FALSE(mMusic->LoadMusic(7, mDir / "missing.ogg"));
    EXPECT_FALSE(mMusic->LoadMusic(8, Write("empty.ogg", Bytes())));
    MusicTrack none;
    EXPECT_FALSE(mMusic->GetTrack(5, &none));
}

TEST_F(BassMusicInterfaceTest, SecondLoadUnderAnIdKeepsTheFirstAndFreesTheSecond)
{
    const std::string a = Write("a.wav", fixtures::Wav16(1, 44100, Ramp(100)));
    ASSERT_TRUE(mMusic->LoadMusic(1, a));
    // Handles are handed out in sequence, so the stream opened by the second load is first + 1.
    const bass::Handle first = Track(1).mStreamHandle;
    EXPECT_TRUE(mMusic->LoadMusic(1, a));
    EXPECT_EQ(Track(1).mStreamHandle, first);
    // The second stream's handle no longer exists.
    EXPECT_EQ(gBassInstance->BASS_ChannelIsActive(first + 1), bass::kActiveStopped);
    // A stopped channel and an unknown handle both report kActiveStopped; the error code left by
    // that call tells them apart, so it is read straight after it.
    EXPECT_EQ(gBassInstance->BASS_ErrorGetCode(), bass::kErrorHandle);
}

TEST_F(BassMusicInterfaceTest, PlayOffsetsOfAStream)
{
    // 30000 samples make 60000 bytes, which leaves byte 44100 inside the data.
    ASSERT_TRUE(mMusic->LoadMusic(1, Write("ramp.wav", fixtures::Wav16(1, 44100, Ramp(30000)))));
    mMusic->PlayMusic(1, 0, true);
    EXPECT_TRUE(mMusic->IsPlaying(1));
    Render(1000);
    mMusic->StopMusic(1);
    EXPECT_FALSE(mMusic->IsPlaying(1));
    EXPECT_EQ(Position(1), 2000u);
    // -1 continues where the stream stopped.
    mMusic->PlayMusic(1, -1, true);
    EXPECT_EQ(Position(1), 2000u);
    // 0 starts from the beginning; 44100 starts there and jumps to byte 44100.
    mMusic->PlayMusic(1, 0, true);
    EXPECT_EQ(Position(1), 0u);
    mMusic->PlayMusic(1, 44100, true);
    // A position falls on a whole frame, 2 bytes here; 44100 is even, so nothing is taken off.
    EXPECT_EQ(Position(1), 44100u - 44100u % 2);
}

TEST_F(BassMusicInterfaceTest, HalfVolumeSongIsHeardAtHalf)
{
    // Global stream volume 40 %, interface 100 %, song 50 %: 20 % of the signal.
    ASSERT_TRUE(mMusic->LoadMusic(1, Write("c.wav", fixtures::Wav16(1, 44100, fixtures::Constant(20000, 10000)))));
    mMusic->SetSongMaxVolume(1, 0.5);
    mMusic->PlayMusic(1, 0, false);
    EXPECT_EQ(ChannelVolume(1), 50u);
    for (int16_t s : Render(200))
        ASSERT_EQ(s, 2000);
}

TEST_F(BassMusicInterfaceTest, FadeOutFallsToSilenceThenStops)
{
    ASSERT_TRUE(mMusic->LoadMusic(1, Write("long.wav", fixtures::Wav16(1, 44100, fixtures::Constant(44100, 20000)))));
    mMusic->PlayMusic(1, 0, false);
    EXPECT_EQ(Render(1)[0], 8000);
    mMusic->FadeOut(1, true, 0.004);
    int updates = 0;
    int last = 8000;
    int halfway = -1;
    while (mMusic->IsPlaying(1) && updates < 1000) {
        mMusic->Update();
        ++updates;
        // Rendering after Update picks up the volume just set. Channels take whole percents and a
        // step is 0.4 of one, so neighbouring updates can give the same level; hence "not louder"
        // rather than "quieter".
        const int level = Render(10)[0];
        ASSERT_LE(level, last);
        last = level;
        // 125 steps of 0.004 leave 0.5, or 4000; one percent is 80, so truncating to 49 % stays
        // within the tolerance of 100.
        if (updates == 125)
            halfway = level;
    }
    // The fall is heard on the way down, not only as the stop at its end.
    EXPECT_NEAR(halfway, 4000, 100);
    EXPECT_EQ(updates, 250);
    EXPECT_EQ(last, 0);
    EXPECT_FALSE(mMusic->IsPlaying(1));
    // Exact comparison works because the end of a fade sets the volume to 0 itself and not to what
    // the subtractions leave.
    EXPECT_EQ(Track(1).mVolume, 0.0);
    EXPECT_EQ(Track(1).mFadeStep, 0.0);
}

// A step of 0 marks a fade as finished, and both loops wait for that. Nothing is rendered, so only
// Update moves the volume: 1.0 / 0.002 = 500 steps up, 1.0 / 0.004 = 250 down.
TEST_F(BassMusicInterfaceTest, FadeStepCounts)
{
    ASSERT_TRUE(mMusic->LoadMusic(1, Write("f.wav", fixtures::Wav16(1, 44100, Ramp(100)))));
    // With double arithmetic the sum of 0.002 steps passes 1.0 on update 500.
    mMusic->FadeIn(1, -1, 0.002, false);
    int updates = 0;
    while (Track(1).mFadeStep != 0.0 && updates < 2000) {
        mMusic->Update();
        ++updates;
    }
    EXPECT_EQ(updates, 500);
    EXPECT_EQ(Track(1).mVolume, 1.0);
    EXPECT_EQ(ChannelVolume(1), 100u);
    // And from 1.0 at 0.004 the volume passes below 0 on update 250.
    mMusic->FadeOut(1, false, 0.004);
    updates = 0;
    while (Track(1).mFadeStep != 0.0 && updates < 2000) {
        mMusic->Update();
        ++updates;
    }
    EXPECT_EQ(updates, 250);
    EXPECT_EQ(ChannelVolume(1), 0u);
}

// A loaded song that was never played has volume 0, so there is nothing for FadeOut to step down.
// FadeOutAll sets the step on both songs, silent or not.
TEST_F(BassMusicInterfaceTest, FadeOutOfASilentSongOnlyRecordsTheStopFlag)
{
    ASSERT_TRUE(mMusic->LoadMusic(1, Write("a.wav", fixtures::Wav16(1, 44100, Ramp(100)))));
    ASSERT_TRUE(mMusic->LoadMusic(2, Write("b.wav", fixtures::Wav16(1, 44100, Ramp(100)))));
    mMusic->FadeOut(1, true, 0.01);
    EXPECT_EQ(Track(1).mFadeStep, 0.0);
    EXPECT_TRUE(Track(1).mStopWhenFaded);
    mMusic->FadeOutAll(false, 0.02);
    EXPECT_EQ(Track(1).mFadeStep, -0.02);
    EXPECT_EQ(Track(2).mFadeStep, -0.02);
    EXPECT_FALSE(Track(2).mStopWhenFaded);
}

// Lowering the maximum pulls a louder song down to it, 0.8 to 0.5, but leaves a quieter one at
// 0.2. The interface volume multiplies the result and reaches the channels at once, without
// Update.
TEST_F(BassMusicInterfaceTest, MaxVolumeAndInterfaceVolume)
{
    ASSERT_TRUE(mMusic->LoadMusic(1, Write("a.wav", fixtures::Wav16(1, 44100, Ramp(100)))));
    ASSERT_TRUE(mMusic->LoadMusic(2, Write("b.wav", fixtures::Wav16(1, 44100, Ramp(100)))));
    mMusic->SetSongVolume(1, 0.8);
    mMusic->SetSongMaxVolume(1, 0.5);
    EXPECT_EQ(Track(1).mVolume, 0.5);
    mMusic->SetSongVolume(2, 0.2);
    mMusic->SetSongMaxVolume(2, 0.5);
    EXPECT_EQ(Track(2).mVolume, 0.2);
    mMusic->SetVolume(0.85);
    EXPECT_EQ(ChannelVolume(1), 42u); // trunc(85 x 0.5)
    EXPECT_EQ(ChannelVolume(2), 17u); // trunc(85 x 0.2)
}

// Song 2 is never started. Pausing it would leave it for ResumeAllMusic to start, so its state
// must stay stopped through both calls.
TEST_F(BassMusicInterfaceTest, PauseAllPausesOnlyPlayingSongsAndResumeAllResumesThem)
{
    ASSERT_TRUE(mMusic->LoadMusic(1, Write("a.wav", fixtures::Wav16(1, 44100, Ramp(5000)))));
    ASSERT_TRUE(mMusic->LoadMusic(2, Write("b.wav", fixtures::Wav16(1, 44100, Ramp(5000)))));
    mMusic->PlayMusic(1, 0, false);
    mMusic->PauseAllMusic();
    EXPECT_EQ(gBassInstance->BASS_ChannelIsActive(Track(1).Channel()), bass::kActivePaused);
    EXPECT_EQ(gBassInstance->BASS_ChannelIsActive(Track(2).Channel()), bass::kActiveStopped);
    mMusic->ResumeAllMusic();
    EXPECT_TRUE(mMusic->IsPlaying(1));
    EXPECT_FALSE(mMusic->IsPlaying(2));
}

TEST_F(BassMusicInterfaceTest, ModuleMusicPlaysLoopsAndUnloads)
{
    ASSERT_TRUE(mMusic->LoadMusic(3, Write("tune.mod", fixtures::Mod())));
    mMusic->PlayMusic(3, 1, false);
    EXPECT_TRUE(mMusic->IsPlaying(3));
    int loud = 0;
    for (int16_t s : Render(44100))
        loud += s != 0 ? 1 : 0;
    EXPECT_GT(loud, 10000);
    // Looping module music keeps playing past its end.
    Render(44100 * 10);
    EXPECT_TRUE(mMusic->IsPlaying(3));
    mMusic->SetMusicAmplify(3, 0.25);
    EXPECT_EQ(gBassInstance->BASS_MusicGetAttribute(Track(3).mModuleHandle, bass::kMusicAttribAmplify), 25u);
    // Taken before the unload, since Track fails once the id is gone.
    const bass::Handle handle = Track(3).mModuleHandle;
    mMusic->UnloadMusic(3);
    MusicTrack none;
    EXPECT_FALSE(mMusic->GetTrack(3, &none));
    EXPECT_EQ(gBassInstance->BASS_ChannelIsActive(handle), bass::kActiveStopped);
    EXPECT_EQ(gBassInstance->BASS_ErrorGetCode(), bass::kErrorHandle);
}

// Rendering 600 frames passes the end of the 500-frame song. The loop choice belongs to each
// PlayMusic call: the same loaded song ends after the first and wraps around after the second.
TEST_F(BassMusicInterfaceTest, NoLoopStreamEndsAndReportsInactive)
{
    ASSERT_TRUE(mMusic->LoadMusic(1, Write("v.wav", fixtures::Wav16(1, 44100, Ramp(500)))));
    mMusic->PlayMusic(1, 0, true);
    Render(600);
    EXPECT_FALSE(mMusic->IsPlaying(1));
    mMusic->PlayMusic(1, 0, false);
    Render(600);
    EXPECT_TRUE(mMusic->IsPlaying(1));
}

TEST_F(BassMusicInterfaceTest, UnloadAllEmptiesTheMap)
{
    ASSERT_TRUE(mMusic->LoadMusic(1, Write("a.wav", fixtures::Wav16(1, 44100, Ramp(100)))));
    ASSERT_TRUE(mMusic->LoadMusic(2, Write("tune.mod", fixtures::Mod())));
    mMusic->UnloadAllMusic();
    MusicTrack none;
    EXPECT_FALSE(mMusic->GetTrack(1, &none));
    EXPECT_FALSE(mMusic->GetTrack(2, &none));
    // Operations on ids without a song do nothing.
    mMusic->PlayMusic(1, 0, false);
    mMusic->FadeIn(2, 0, 0.1, false);
    mMusic->Update();
    EXPECT_FALSE(mMusic->IsPlaying(1));
}

// Uses no fixture, because the fixture's own interface would hold a third reference. Both
// interfaces share one instance, and the last release sets the pointer to null; shared must not be
// read after that.
TEST(BassInstance, SharedByTwoInterfacesAndReleasedWithTheLast)
{
    sound::AudioSystem::Get().SetSinkKind(sound::SinkKind::Recording);
    int window = 0;
    auto music = std::make_unique<BassMusicInterface>(&window);
    auto voice = std::make_unique<BassMusicInterface>(&window);
    EXPECT_EQ(gBassInstanceRefCount.load(), 2);
    BASS_INSTANCE* shared = gBassInstance;
    EXPECT_TRUE(shared->mVersion2);
    EXPECT_EQ(shared->BASS_GetConfig(bass::kConfigGlobalStream), 4000u);
    EXPECT_EQ(shared->BASS_GetConfig(bass::kConfigGlobalMusic), 4000u);
    EXPECT_EQ(shared->BASS_GetConfig(bass::kConfigBuffer), 2000u);
    music.reset();
    EXPECT_EQ(gBassInstance, shared);
    voice.reset();
    EXPECT_EQ(gBassInstance, nullptr);
    EXPECT_EQ(gBassInstanceRefCount.load(), 0);
}

// The older interface has no BASS_SetConfig, so callers must look at mVersion2 before using that
// pointer.
TEST(BassInstance, OlderInterfaceUsesItsOwnFormsAndGlobalVolumes)
{
    sound::AudioSystem::Get().SetSinkKind(sound::SinkKind::Recording);
    // Must come before the interface, whose constructor sets up the library; the inner scope
    // destroys it before the flavour changes back.
    bass::SetFlavourForTesting(bass::Flavour::Older);
    int window = 0;
    {
        BassMusicInterface music(&window);
        EXPECT_FALSE(gBassInstance->mVersion2);
        EXPECT_EQ(gBassInstance->BASS_SetConfig, nullptr);
        fixtures::TempDir dir;
        fixtures::WriteFile(dir / "tune.it", fixtures::Mod());
        EXPECT_TRUE(music.LoadMusic(1, dir / "tune.it"));
        music.PlayMusic(1, 0, false);
        EXPECT_TRUE(music.IsPlaying(1));
    }
    bass::SetFlavourForTesting(bass::Flavour::Newer);
}

// The statement runs in a child process, so the missing library does not affect later tests. The
// constructor itself must exit with code 1.
TEST(BassInstanceDeathTest, MissingLibraryEndsTheProgram)
{
    EXPECT_EXIT(
        {
            bass::SetMissingForTesting(true);
            int window = 0;
            BassMusicInterface music(&window);
        },
        ::testing::ExitedWithCode(1), "Can't find bass.dll.");
}

// Each EXPECT_EXIT has its own child, so the hidden names do not add up. The last message is for
// both volume functions being absent, hence two names.
TEST(BassInstanceDeathTest, MissingEntryPointEndsTheProgram)
{
    EXPECT_EXIT(
        {
            bass::HideEntryPointForTesting("BASS_ChannelSetFX");
            int window = 0;
            BassMusicInterface music(&window);
        },
        ::testing::ExitedWithCode(1), "BASS_ChannelSetFX function not found in bass.dll");
    EXPECT_EXIT(
        {
            bass::HideEntryPointForTesting("BASS_SetGlobalVolumes");
            bass::HideEntryPointForTesting("BASS_SetVolume");
            int window = 0;
            BassMusicInterface music(&window);
        },
        ::testing::ExitedWithCode(1), "Neither BASS_SetGlobalVolumes or BASS_SetVolume found in bass.dll");
}

// The base class can be instantiated; its queries answer false and the other calls must simply
// return.
TEST(MusicInterface, DefaultBodiesDoNothing)
{
    MusicInterface none;
    EXPECT_FALSE(none.LoadMusic(1, "anything.ogg"));
    none.PlayMusic(1, 0, false);
    none.FadeIn(1, -1, 0.1, false);
    none.SetVolume(0.5);
    none.Update();
    EXPECT_FALSE(none.IsPlaying(1));
}

} // namespace
