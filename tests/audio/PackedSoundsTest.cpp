// Sounds and songs inside the pack file load like loose ones; a file that exists
// only in the pack has no last-write time.

#include "audio/BassMusicInterface.h"
#include "audio/DSoundManager.h"
#include "platform/sound/AudioSystem.h"
#include "resources/PakInterface.h"
#include "resources/PakWriter.h"
#include "base/StringUtils.h"
#include "support/SoundFixtures.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

// Builds a pack with an Ogg, an AU and a WAV file, mounts it, and loads each by a relative name
// that has no loose file behind it. The current directory moves into the temporary folder for
// this, and goes back at the end after the inner scope has destroyed both players.
TEST(PackedSounds, EffectsAndMusicLoadFromThePack)
{
    sound::AudioSystem::Get().SetSinkKind(sound::SinkKind::Recording);
    fixtures::TempDir dir;
    const auto oldDir = std::filesystem::current_path();
    std::filesystem::current_path(dir.Path());
    SetAppDataFolder(dir.Path() + "/appdata/");

    PakWriter writer;
    ASSERT_TRUE(writer.AddFile("sfx/packed.ogg",
                               fixtures::ReadFile(std::string(TOLVANE_FIXTURES) + "/audio/tone-mono-22050.ogg"), 0));
    ASSERT_TRUE(writer.AddFile("sfx/beep.au", fixtures::Au(2, 8000, 1, fixtures::Bytes{1, 2, 3}), 0));
    ASSERT_TRUE(writer.AddFile("music/song.wav", fixtures::Wav16(1, 44100, fixtures::Constant(1000, 100)), 0));
    fixtures::WriteFile(dir / "main.pak", writer.Build());
    PakInterface pak;
    ASSERT_TRUE(pak.AddPakFile(dir / "main.pak"));

    int window = 0;
    {
        DSoundManager sounds(&window);
        ASSERT_TRUE(sounds.LoadSound(0, "sfx/packed"));
        // A quarter second of 16-bit mono: 22050 / 4 = 5512 samples, 11024 bytes.
        EXPECT_EQ(sounds.GetDataSize(0), 22050u / 4 * 2);
        // A backslash in the name still finds the entry stored with a forward slash.
        ASSERT_TRUE(sounds.LoadSound(1, "sfx\\beep"));
        EXPECT_EQ(sounds.GetDataSize(1), 3u);
        EXPECT_TRUE(std::filesystem::exists(DSoundManager::GetCachePath("sfx/packed")));
        // Starts at 1 so that the 0 written by the failing call can be seen.
        uint64_t time = 1;
        EXPECT_FALSE(DSoundManager::GetFileTime("sfx/packed.ogg", &time));
        EXPECT_EQ(time, 0u);

        BassMusicInterface music(&window);
        ASSERT_TRUE(music.LoadMusic(2, "music/song.wav"));
        music.PlayMusic(2, 0, true);
        EXPECT_TRUE(music.IsPlaying(2));
    }
    std::filesystem::current_path(oldDir);
}

} // namespace
