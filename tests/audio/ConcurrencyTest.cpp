// The loading thread loads and replaces sounds and songs while the main thread plays
// them and the mixer thread mixes; the sanitizers catch any use of freed samples.

#include "audio/BassMusicInterface.h"
#include "audio/DSoundManager.h"
#include "platform/sound/AudioSystem.h"
#include "base/StringUtils.h"
#include "support/SoundFixtures.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

// Runs three threads over one DSoundManager and one BassMusicInterface: a mixer that renders
// without pause, a loader that keeps replacing sound 0 and loading songs 1 to 3, and the main
// thread, which plays, releases and fades the same ids.
TEST(AudioConcurrency, LoadingWhilePlayingAndMixing)
{
    sound::AudioSystem::Get().SetSinkKind(sound::SinkKind::Recording);
    fixtures::TempDir dir;
    SetAppDataFolder(dir.Path() + "/appdata/");
    fixtures::WriteFile(dir / "a.wav", fixtures::Wav16(1, 22050, fixtures::Constant(2000, 1000)));
    fixtures::WriteFile(dir / "b.wav", fixtures::Wav16(2, 44100, fixtures::Constant(2000, -1000)));
    fixtures::WriteFile(dir / "song.wav", fixtures::Wav16(1, 44100, fixtures::Constant(5000, 500)));
    int window = 0;
    DSoundManager sounds(&window);
    BassMusicInterface music(&window);
    ASSERT_TRUE(sounds.LoadSound(0, dir / "a"));
    ASSERT_TRUE(music.LoadMusic(0, dir / "song.wav"));

    std::atomic<bool> running{true};
    std::thread mixer([&running] {
        while (running)
            sound::AudioSystem::Get().Render(256);
    });
    std::thread loader([&] {
        for (int i = 0; i < 60; ++i) {
            sounds.LoadSound(0, dir / (i % 2 ? "a" : "b"));
            sounds.FindOrLoadSound(dir / "b");
            music.LoadMusic(1 + i % 3, dir / "song.wav");
        }
    });
    for (int i = 0; i < 300; ++i) {
        // Null whenever id 0 is left without a sound by the loader or by ReleaseSound, or when the
        // instance slots are full.
        if (SoundInstance* instance = sounds.GetSoundInstance(0)) {
            instance->AdjustPitch(i % 7);
            instance->Play(i % 5 == 0, true);
        }
        if (i % 50 == 0)
            sounds.ReleaseSound(0);
        music.PlayMusic(i % 4, 0, false);
        music.FadeOutAll(true, 0.01);
        music.Update();
    }
    loader.join();
    // The mixer loops until this flag drops, so it must be cleared before the join.
    running = false;
    mixer.join();
    // Sound 0 holds a or b, and FindOrLoadSound adds b at most once under another id.
    EXPECT_LE(sounds.GetNumSounds(), 2);
    music.UnloadAllMusic();
}

} // namespace
