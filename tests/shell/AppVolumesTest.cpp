/*
 * Exercises the parts of the application that react to sound levels, muting, focus and links,
 * without a sound device or a real browser. RecordingMusic takes the place of the music and voice
 * players and keeps what it was told, so the tests can separate the level the application
 * remembers from the level it passes on. Muting and pausing are counters, and the cases
 * concentrate on calls that do not pair up.
 */
#include <gtest/gtest.h>

#include "audio/MusicInterface.h"
#include "platform/window/UrlOpener.h"
#include "shell/GameApp.h"
#include "support/TempFolder.h"

namespace {

class RecordingMusic : public MusicInterface {
public:
    void SetVolume(double volume) override { volumes.push_back(volume); }
    void PauseAllMusic() override { ++pauses; }
    void ResumeAllMusic() override { ++resumes; }
    std::vector<double> volumes;
    int pauses = 0;
    int resumes = 0;
};

}  // namespace

// The master and the effects volume share one level here: setting the master to 0.6 after the
// effects to 0.3 makes both read 0.6, while the music keeps its own 0.4.
TEST(AppVolumes, WithoutASoundDeviceTheSettersStoreAndNothingPlays)
{
    VeltoAppBase app;
    ASSERT_EQ(app.mSoundManager, nullptr);
    app.SetSfxVolume(0.3);
    app.SetMusicVolume(0.4);
    app.SetMasterVolume(0.6);
    app.PlaySample(3, 0);
    app.PlaySampleDirect(3);
    app.Mute(false);
    app.Unmute(false);
    EXPECT_DOUBLE_EQ(app.GetSfxVolume(), 0.6);
    EXPECT_DOUBLE_EQ(app.GetMusicVolume(), 0.4);
    EXPECT_DOUBLE_EQ(app.GetMasterVolume(), 0.6);
    EXPECT_FALSE(app.IsMuted());
}

TEST(AppVolumes, MutingPassesZeroOnAndTheLastUnmuteTheStoredLevel)
{
    VeltoAppBase app;
    auto* music = new RecordingMusic();
    app.mMusicInterface = music;
    app.Mute(false);
    app.SetMusicVolume(0.5);
    EXPECT_DOUBLE_EQ(app.GetMusicVolume(), 0.5);
    EXPECT_DOUBLE_EQ(music->volumes.back(), 0.0);
    app.Mute(true);
    app.Unmute(true);
    EXPECT_DOUBLE_EQ(music->volumes.back(), 0.0);  // one mute is left
    EXPECT_EQ(music->resumes, 1);                  // resumed even so
    app.Unmute(false);
    EXPECT_DOUBLE_EQ(music->volumes.back(), 0.5);
    EXPECT_EQ(app.mMuteCount, 0);

    // At zero an unmute counts nothing down but still applies the levels and resumes.
    app.Unmute(false);
    EXPECT_EQ(app.mMuteCount, 0);
    EXPECT_EQ(app.mAutoMuteCount, 0);
    EXPECT_EQ(music->resumes, 3);
    EXPECT_EQ(music->pauses, 2);
}

TEST(AppVolumes, TheVoiceFollowsTheMuteCount)
{
    TempFolder folder;
    ScopedEnv config("XDG_CONFIG_HOME", folder.Path().c_str());
    GameApp app("Tolvane", "v1.0", 1280, 720);
    auto* voice = new RecordingMusic();
    app.mVoicePlayer = voice;
    app.SetVoiceVolume(0.7);
    EXPECT_DOUBLE_EQ(voice->volumes.back(), 0.7);
    app.Mute(true);
    EXPECT_DOUBLE_EQ(voice->volumes.back(), 0.0);
    EXPECT_EQ(voice->pauses, 1);
    app.Unmute(true);
    EXPECT_DOUBLE_EQ(voice->volumes.back(), 0.7);
}

TEST(AppVolumes, TheProgramsMouseSpeedIsUsedOnlyInFullScreenWithTheFocus)
{
    VeltoAppBase app;
    app.mIsWindowed = true;
    app.SetMouseSpeed(15);
    EXPECT_EQ(app.GetMouseSpeed(), 15);
    EXPECT_EQ(app.GetSystemPointerSpeed(), app.mSystemMouseSpeed);
    app.mIsWindowed = false;
    // The mode was changed by writing the field directly, so the speed is applied with an explicit
    // call.
    app.ApplyMouseSpeed(false);
    EXPECT_EQ(app.GetSystemPointerSpeed(), 15);
    app.HandleLostFocus();
    EXPECT_EQ(app.GetSystemPointerSpeed(), app.mSystemMouseSpeed);
    app.HandleGotFocus();
    EXPECT_EQ(app.GetSystemPointerSpeed(), 15);
    app.RestoreScreenResolution();
    EXPECT_EQ(app.GetSystemPointerSpeed(), app.mSystemMouseSpeed);
}

// Focus losses add up: two of them and one return leave a count of 1. Returns beyond the number of
// losses stop at 0 and do not go negative, which would swallow a later pause.
TEST(AppFocus, LosingTheFocusTwiceAndRegainingOnceLeavesTheGamePaused)
{
    TempFolder folder;
    ScopedEnv config("XDG_CONFIG_HOME", folder.Path().c_str());
    GameApp app("Tolvane", "v1.0", 1280, 720);
    app.UpdatePauseForFocus(true);
    app.UpdatePauseForFocus(true);
    app.UpdatePauseForFocus(false);
    EXPECT_EQ(app.GetPauseCount(), 1);
    app.UpdatePauseForFocus(false);
    app.UpdatePauseForFocus(false);
    EXPECT_EQ(app.GetPauseCount(), 0);
}

// Addresses with the javascript and file schemes are refused before the launcher is called and
// leave no opening in progress. Repeating an address that is still being opened reports success
// without a second launch. Once the opening has succeeded, the calls made with true also leave the
// program shutting down.
TEST(AppUrls, OnlyWebAddressesAreOpenedAndTheSameOneOnlyOnce)
{
    VeltoAppBase app;
    std::vector<std::string> opened;
    SetUrlLauncher([&](const std::string& url) {
        opened.push_back(url);
        return true;
    });
    EXPECT_FALSE(app.OpenUrl("javascript:alert(1)", false));
    EXPECT_FALSE(app.mOpeningUrl);
    EXPECT_FALSE(app.OpenUrl("file:///etc/passwd", false));
    EXPECT_TRUE(app.OpenUrl("https://example.org/", true));
    EXPECT_TRUE(app.mOpeningUrl);
    EXPECT_TRUE(app.OpenUrl("https://example.org/", true));  // already on its way
    // The launcher refers to the local vector, so it is taken out before the test ends.
    SetUrlLauncher(nullptr);
    EXPECT_EQ(opened, std::vector<std::string>{"https://example.org/"});
    app.HandleUrlOpenSucceeded(app.mPendingUrl);
    EXPECT_FALSE(app.mOpeningUrl);
    EXPECT_TRUE(app.mShutdown);
}
