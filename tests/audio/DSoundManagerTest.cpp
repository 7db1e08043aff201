// The sound manager over the sound-buffer layer: ids, instances, the release sweep,
// volumes and pitch, heard through the recording sink.

#include "audio/DSoundManager.h"
#include "platform/Clock.h"
#include "platform/sound/AudioSystem.h"
#include "base/StringUtils.h"
#include "support/SoundFixtures.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Checks the volume curve by itself, then drives a DSoundManager through files on disk. A sound is
// loaded under an id from 0 to 1023, GetSoundInstance gives a playable copy of it, and Play and
// Render turn that into samples to compare. Instances share 32 slots, which come back through
// Release or through a sweep that depends on the clock, so the fixture installs a manual one. Sink
// and clock are process-wide and are set before the manager is made.
TEST(VolumeToAttenuation, MatchesTheTable)
{
    struct Case {
        double volume;
        int attenuation;
    };
    // (log10(9 v + 1) - 1) x 2333, truncated; under -2000 is silence.
    const Case cases[] = {{1.0, 0},     {0.5, -605},     {0.25, -1138},  {0.1, -1682},
                          {0.05, -1956}, {0.04, -10000}, {0.0, -10000}, {-1.0, -10000}};
    // 0.5 gives log10(5.5) - 1 = -0.2596, so -605.7, cut to -605. 0.04 gives -2021, past the
    // limit, and so becomes -10000.
    for (const Case& c : cases)
        EXPECT_EQ(VolumeToAttenuation(c.volume), c.attenuation) << c.volume;
}

class DSoundManagerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        sound::AudioSystem::Get().SetSinkKind(sound::SinkKind::Recording);
        SetClock(&mClock);
        mClock.SetMilliseconds(5000);
        SetAppDataFolder(mDir.Path() + "/data/");
        mManager = std::make_unique<DSoundManager>(&mWindow);
        ASSERT_TRUE(mManager->Initialized());
    }
    void TearDown() override
    {
        // The manager goes while the clock is still installed, and the global clock pointer must
        // not outlive mClock.
        mManager.reset();
        SetClock(nullptr);
    }

    // A 16-bit mono WAV named <dir>/<name>.wav; returns the sound name (no extension).
    std::string MakeWav(const std::string& name, int rate, const std::vector<int16_t>& samples)
    {
        fixtures::WriteFile(mDir / (name + ".wav"), fixtures::Wav16(1, rate, samples));
        return mDir / name;
    }

    static std::vector<int16_t> Render(int frames) { return sound::AudioSystem::Get().Render(frames); }

    // A frame is two samples and counts when either side is non-zero, so a sound panned fully to
    // one side is still counted.
    static int NonSilentFrames(const std::vector<int16_t>& out)
    {
        int n = 0;
        for (size_t i = 0; i < out.size(); i += 2)
            n += (out[i] != 0 || out[i + 1] != 0) ? 1 : 0;
        return n;
    }

    int mWindow = 0;
    ManualClock mClock;
    fixtures::TempDir mDir;
    std::unique_ptr<DSoundManager> mManager;
};

TEST_F(DSoundManagerTest, LoadedSoundPlaysThroughAnInstance)
{
    const std::string name = MakeWav("beep", 44100, fixtures::Constant(300, 7000));
    ASSERT_TRUE(mManager->LoadSound(3, name));
    EXPECT_EQ(mManager->GetNumSounds(), 1);
    EXPECT_EQ(mManager->GetDataSize(3), 600u);
    SoundInstance* instance = mManager->GetSoundInstance(3);
    ASSERT_NE(instance, nullptr);
    ASSERT_TRUE(instance->Play(false, true));
    EXPECT_TRUE(instance->IsPlaying());
    EXPECT_EQ(mManager->FindPlayingInstance(3), instance);
    auto out = Render(400);
    EXPECT_EQ(out[0], 7000);
    // 400 frames are rendered for 300 of sound, so the instance reaches its end. It can still be
    // asked for its state, because the clock has not moved and nothing has swept it up.
    EXPECT_EQ(NonSilentFrames(out), 300);
    EXPECT_FALSE(instance->IsPlaying());
    EXPECT_EQ(mManager->FindPlayingInstance(3), nullptr);
}

// Base, instance and manager volume are multiplied before the curve is applied. Adding three
// attenuations would give 3 x -605 = -1815 instead of -1569. The setters act on a sound that is
// already playing.
TEST_F(DSoundManagerTest, VolumesMultiplyIntoOneAttenuation)
{
    const std::string name = MakeWav("tone", 44100, fixtures::Constant(2000, 20000));
    ASSERT_TRUE(mManager->LoadSound(0, name));
    mManager->SetBaseVolume(0, 0.5);
    SoundInstance* instance = mManager->GetSoundInstance(0);
    ASSERT_NE(instance, nullptr);
    instance->Play(false, false);
    // 0.5 is -6.05 dB: 20000 x 10^(-605/2000).
    EXPECT_NEAR(Render(1)[0], 20000 * std::pow(10.0, -605 / 2000.0), 1);
    // 0.5 x 0.5 x 0.5 = 0.125: (log10(2.125) - 1) x 2333 = -1569.
    instance->SetVolume(0.5);
    mManager->SetVolume(0.5);
    EXPECT_NEAR(Render(1)[0], 20000 * std::pow(10.0, -1569 / 2000.0), 1);
    mManager->SetVolume(0.0);
    EXPECT_EQ(Render(1)[0], 0);
}

// The limit applies to the sum of base pan and instance pan: 8000 is valid alone, but 4000 + 8000
// is not, and the buffer keeps the last value it accepted.
TEST_F(DSoundManagerTest, PanOutsideTheRangeIsRefused)
{
    const std::string name = MakeWav("pan", 44100, fixtures::Constant(2000, 10000));
    ASSERT_TRUE(mManager->LoadSound(0, name));
    mManager->SetBasePan(0, 4000);
    SoundInstance* instance = mManager->GetSoundInstance(0);
    instance->SetPan(6000); // 10000 in all: full right
    instance->Play(false, false);
    auto out = Render(1);
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(out[1], 10000);
    instance->SetPan(8000); // 12000 is out of range: the pan stays full right
    out = Render(1);
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(out[1], 10000);
}

// 1000 samples at 22050 Hz fill 2000 output frames at 44100 Hz. Twelve semitones double the rate,
// so 1000 remain. Auto release is off, so the same instance can be played twice.
TEST_F(DSoundManagerTest, PitchRaisedAnOctaveHalvesTheLength)
{
    const std::string name = MakeWav("low", 22050, fixtures::Constant(1000, 5000));
    ASSERT_TRUE(mManager->LoadSound(1, name));
    auto* instance = static_cast<DSoundInstance*>(mManager->GetSoundInstance(1));
    instance->Play(false, false);
    EXPECT_EQ(NonSilentFrames(Render(3000)), 2000);
    instance->AdjustPitch(12);
    instance->Play(false, false);
    EXPECT_EQ(NonSilentFrames(Render(3000)), 1000);
}

TEST_F(DSoundManagerTest, PitchIsClampedToTheFrequencyRange)
{
    const std::string name = MakeWav("pitch", 22050, fixtures::Constant(100, 1));
    ASSERT_TRUE(mManager->LoadSound(1, name));
    auto* instance = static_cast<DSoundInstance*>(mManager->GetSoundInstance(1));
    struct Case {
        double semitones;
        uint32_t hz;
    };
    // Each pitch starts from the sound's own 22050 Hz, not from the previous setting: -12 right
    // after 12 gives about half, not 22050 again. -100 would be 68 Hz and 100 about 7 MHz, so the
    // ends hold at 100 and 100000.
    for (const Case& c : {Case{12, 44100}, Case{-12, 11024}, Case{-100, 100}, Case{100, 100000}}) {
        instance->AdjustPitch(c.semitones);
        EXPECT_EQ(instance->GetFrequency(), c.hz) << c.semitones;
    }
}

TEST_F(DSoundManagerTest, ThirtyThirdInstanceIsRefused)
{
    const std::string name = MakeWav("loop", 44100, fixtures::Constant(100, 100));
    ASSERT_TRUE(mManager->LoadSound(0, name));
    for (int i = 0; i < DSoundManager::kMaxChannels; ++i) {
        SoundInstance* instance = mManager->GetSoundInstance(0);
        ASSERT_NE(instance, nullptr) << i;
        instance->Play(true, true);
    }
    // Makes the sweep due, yet it frees nothing: looping instances never finish, even with auto
    // release on.
    mClock.AdvanceMilliseconds(5000);
    EXPECT_EQ(mManager->GetSoundInstance(0), nullptr);
}

TEST_F(DSoundManagerTest, FinishedAutoReleaseInstancesAreReclaimedOthersStay)
{
    const std::string name = MakeWav("short", 44100, fixtures::Constant(10, 100));
    ASSERT_TRUE(mManager->LoadSound(0, name));
    SoundInstance* automatic = mManager->GetSoundInstance(0);
    SoundInstance* manual = mManager->GetSoundInstance(0);
    automatic->Play(false, true);
    manual->Play(false, false);
    Render(20);
    EXPECT_FALSE(manual->IsReleased());
    mClock.AdvanceMilliseconds(1001);
    // The sweep frees the finished automatic instance; the manual one keeps its slot.
    int made = 0;
    // These instances are never played and keep their slots. One of 32 is still held by manual, so
    // 31 can be made, one of them in the slot automatic gave up; automatic must not be used from
    // here on.
    while (mManager->GetSoundInstance(0))
        ++made;
    EXPECT_EQ(made, DSoundManager::kMaxChannels - 1);
    manual->Release();
    EXPECT_TRUE(manual->IsReleased());
    EXPECT_NE(mManager->GetSoundInstance(0), nullptr);
}

// StopAllSounds leaves auto release set, so a stopped instance counts as released. Stop clears the
// flag, which keeps the instance for its holder.
TEST_F(DSoundManagerTest, StopAllSoundsKeepsTheAutoReleaseFlag)
{
    const std::string name = MakeWav("stop", 44100, fixtures::Constant(1000, 100));
    ASSERT_TRUE(mManager->LoadSound(0, name));
    ASSERT_TRUE(mManager->LoadSound(1, name));
    auto* automatic = static_cast<DSoundInstance*>(mManager->GetSoundInstance(0));
    auto* manual = static_cast<DSoundInstance*>(mManager->GetSoundInstance(1));
    automatic->Play(true, true);
    manual->Play(true, false);
    mManager->StopSound(1);
    EXPECT_TRUE(automatic->IsPlaying());
    EXPECT_FALSE(manual->IsPlaying());
    mManager->StopAllSounds();
    EXPECT_FALSE(automatic->IsPlaying());
    EXPECT_TRUE(automatic->GetAutoRelease());
    EXPECT_TRUE(automatic->IsReleased());
    EXPECT_FALSE(manual->IsReleased());
    // A plain Stop clears it.
    manual->Play(true, true);
    manual->Stop();
    EXPECT_FALSE(manual->GetAutoRelease());
}

TEST_F(DSoundManagerTest, InvalidIdsAreRefused)
{
    // Valid ids run from 0 to 1023; these are the neighbours on each side.
    for (int id : {-1, 1024}) {
        EXPECT_EQ(mManager->GetSoundInstance(id), nullptr);
        EXPECT_FALSE(mManager->LoadSound(id, "x"));
        EXPECT_FALSE(mManager->SetBaseVolume(id, 0.5));
        EXPECT_FALSE(mManager->SetBasePan(id, 0));
    }
    // An id without a sound gives no instance either.
    EXPECT_EQ(mManager->GetSoundInstance(7), nullptr);
}

// Automatic ids are taken from 1023 down, while GetFreeSoundId looks from 0 up. A loaded name is
// found first, so b stays at 1022 even when 1023 is free again.
TEST_F(DSoundManagerTest, FindOrLoadSoundReusesNamesAndFillsFromTheTop)
{
    const std::string a = MakeWav("a", 44100, fixtures::Constant(10, 1));
    const std::string b = MakeWav("b", 44100, fixtures::Constant(10, 1));
    EXPECT_EQ(mManager->FindOrLoadSound(a), 1023);
    EXPECT_EQ(mManager->FindOrLoadSound(b), 1022);
    EXPECT_EQ(mManager->FindOrLoadSound(a), 1023);
    EXPECT_EQ(mManager->GetNumSounds(), 2);
    EXPECT_EQ(mManager->GetFreeSoundId(), 0);
    mManager->ReleaseSound(1023);
    EXPECT_EQ(mManager->GetNumSounds(), 1);
    EXPECT_EQ(mManager->FindOrLoadSound(b), 1022);
}

TEST_F(DSoundManagerTest, FailedLoadForgetsTheName)
{
    const std::string missing = mDir / "missing";
    EXPECT_FALSE(mManager->LoadSound(5, missing));
    // Had the name stayed with id 5, this would return 5 for a sound that is not there.
    EXPECT_EQ(mManager->FindOrLoadSound(missing), -1);
    EXPECT_EQ(mManager->GetNumSounds(), 0);
    EXPECT_EQ(mManager->GetFreeSoundId(), 0);
}

TEST_F(DSoundManagerTest, FailedDuplicationGivesASilentInstance)
{
    const std::string name = MakeWav("dup", 44100, fixtures::Constant(100, 1000));
    ASSERT_TRUE(mManager->LoadSound(0, name));
    // Set before GetSoundInstance, which is where the source buffer is duplicated. Callers get a
    // usable object rather than null, and Play reports the failure.
    sound::AudioSystem::Get().InjectFault(sound::AudioSystem::Fault::DuplicateBuffer);
    SoundInstance* instance = mManager->GetSoundInstance(0);
    ASSERT_NE(instance, nullptr);
    EXPECT_FALSE(instance->Play(false, true));
    EXPECT_FALSE(instance->IsPlaying());
    EXPECT_EQ(Render(10), std::vector<int16_t>(20, 0));
}

TEST_F(DSoundManagerTest, ReleasingTheSourceLeavesPlayingInstancesIntact)
{
    const std::string name = MakeWav("keep", 44100, fixtures::Constant(500, 3000));
    ASSERT_TRUE(mManager->LoadSound(0, name));
    SoundInstance* instance = mManager->GetSoundInstance(0);
    instance->Play(false, false);
    mManager->ReleaseSound(0);
    EXPECT_EQ(mManager->GetNumSounds(), 0);
    auto out = Render(500);
    // Index 998 is the left sample of frame 499, the last one, so the data outlives the source to
    // its end.
    EXPECT_EQ(out[998], 3000);
}

TEST_F(DSoundManagerTest, MasterVolumeIsTheWaveOutVolume)
{
    const std::string name = MakeWav("master", 44100, fixtures::Constant(100, 30000));
    ASSERT_TRUE(mManager->LoadSound(0, name));
    mManager->SetMasterVolume(0.5);
    EXPECT_NEAR(mManager->GetMasterVolume(), 0.5, 1e-4);
    mManager->GetSoundInstance(0)->Play(false, false);
    EXPECT_NEAR(Render(1)[0], 15000, 1);
    mManager->SetMasterVolume(2.0);
    EXPECT_DOUBLE_EQ(mManager->GetMasterVolume(), 1.0);
}

// A null window leaves the manager without a device. Loads then report success although the file
// does not exist, and even an id without a sound yields an instance, so callers run on in silence.
TEST(DSoundManagerWithoutDevice, LoadsSucceedAndInstancesPlayNothing)
{
    DSoundManager manager(nullptr);
    EXPECT_FALSE(manager.Initialized());
    EXPECT_TRUE(manager.LoadSound(4, "no/such/file"));
    EXPECT_EQ(manager.GetNumSounds(), 0);
    SoundInstance* instance = manager.GetSoundInstance(4);
    ASSERT_NE(instance, nullptr);
    EXPECT_FALSE(instance->Play(false, true));
    EXPECT_FALSE(instance->IsPlaying());
}

} // namespace
