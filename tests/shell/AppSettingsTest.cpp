/*
 * Checks how the application's settings travel between its fields and the stored key. Each test
 * points XDG_CONFIG_HOME at a temporary folder before it builds a GameApp, and a separate
 * SettingsStore on the same folder looks at what really reached the disk. The order in a normal
 * run is load, mark the run as in progress, then save at exit, which lowers the mark again. A file
 * that cannot be taken leaves the defaults in place and blocks later writing.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>

#include "platform/SettingsStore.h"
#include "shell/GameApp.h"
#include "support/TempFolder.h"

namespace {

const char* const kKey = "SOFTWARE\\Morvik\\Tolvane";

// The order of the members matters: the environment variable and the store are both built from the
// folder's path, so the folder comes first and is destroyed last.
class AppSettingsTest : public ::testing::Test {
protected:
    TempFolder folder;
    ScopedEnv config{"XDG_CONFIG_HOME", folder.Path().c_str()};
    SettingsStore store{folder.Path()};
};

uint32_t Stored(SettingsStore& store, const char* name)
{
    // Starts at a value no test expects, so an entry that was not read cannot pass for a stored 0
    // or 1.
    uint32_t value = 0xFFFFFFFF;
    store.ReadDword(kKey, name, &value);
    return value;
}

}  // namespace

// Volumes are fractions in memory and whole percentages in the store, so 0.85 becomes 85. A
// ScreenMode of 1 stands for full screen, matching mIsWindowed being false.
TEST_F(AppSettingsTest, AFreshUserKeepsTheInitialValuesAndTheRunFlagGoesUpThenDown)
{
    GameApp app("Tolvane", "v1.0", 1280, 720);
    app.LoadAllSettings();
    EXPECT_TRUE(app.mSettingsLoaded);
    EXPECT_DOUBLE_EQ(app.mMusicVolume, 0.85);
    EXPECT_FALSE(app.mIsWindowed);
    EXPECT_FALSE(app.mPreferredPosition.has_value());
    // Reading writes nothing: the flag goes up only once the program runs.
    EXPECT_FALSE(store.KeyExists(kKey));
    app.MarkRunInProgress();
    EXPECT_EQ(Stored(store, "InProgress"), 1u);

    app.SaveAllSettings();
    EXPECT_EQ(Stored(store, "InProgress"), 0u);
    EXPECT_EQ(Stored(store, "ScreenMode"), 1u);
    EXPECT_EQ(Stored(store, "MusicVolume"), 85u);
    EXPECT_EQ(Stored(store, "VoiceVolume"), 85u);
    EXPECT_EQ(Stored(store, "CustomCursors"), 1u);
    // No remembered position: nothing stored for it, so -1 stays a real position.
    uint32_t x = 0;
    EXPECT_FALSE(store.ReadDword(kKey, "PreferredX", &x));

    // The exit save runs once: a second call (Shutdown after Start) writes nothing.
    const std::string saved = ReadFileBytes(store.KeyFile(kKey));
    app.mMusicVolume = 0.2;
    app.SaveAllSettings();
    EXPECT_EQ(ReadFileBytes(store.KeyFile(kKey)), saved);
}

// A damaged file is rejected as a whole, not line by line. In the first case the line before the
// bad one holds a valid SfxVolume of 0x1e, which is 30 and would read as 0.3, yet the field must
// keep its default of 0.85.
TEST_F(AppSettingsTest, ASettingsFileThatCannotBeTakenIsNeverWrittenOver)
{
    const std::string good = "TOLVANE SETTINGS 1\n\"MusicVolume\"=dword:00000028\n\"SfxVolume\"=dword:0000001e\n";
    struct Case {
        const char* what;
        std::string content;
        uint64_t sizeLimit;
    } cases[] = {
        {"a line that does not parse", good + "\"SfxVolume\"=dword:1e\n", SettingsStore::kDefaultSizeLimit},
        {"no header", "\"MusicVolume\"=dword:00000028\n", SettingsStore::kDefaultSizeLimit},
        {"over the size limit", good, 16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder own;
        // Overrides the fixture's folder for this case, so no case sees a file left by another.
        ScopedEnv env("XDG_CONFIG_HOME", own.Path().c_str());
        const std::string file = SettingsStore(own.Path()).KeyFile(kKey);
        std::filesystem::create_directories(std::filesystem::path(file).parent_path());
        ASSERT_TRUE(WriteFileBytes(file, c.content));

        GameApp app("Tolvane", "v1.0", 1280, 720);
        // The limit has to be in place before loading. With 16 bytes even the well-formed content
        // is too long.
        app.GetSettingsStore().SetSizeLimit(c.sizeLimit);
        testing::internal::CaptureStderr();
        app.LoadAllSettings();
        app.MarkRunInProgress();
        // Changes a setting so that a save, if one took place, would leave different bytes.
        app.mMusicVolume = 0.5;
        app.SaveAllSettings();
        const std::string said = testing::internal::GetCapturedStderr();

        // Defaults, one word about it, and the file exactly as it was.
        EXPECT_TRUE(app.SettingsUnread());
        EXPECT_DOUBLE_EQ(app.mSfxVolume, 0.85);
        EXPECT_EQ(ReadFileBytes(file), c.content);
        EXPECT_NE(said.find("cannot be read"), std::string::npos) << said;
        // First and last occurrence being the same position means the message was printed exactly
        // once.
        EXPECT_EQ(said.find("cannot be read"), said.rfind("cannot be read")) << said;
        // One directory entry means that no backup or temporary file was left beside the settings.
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(std::filesystem::path(file).parent_path()),
                                std::filesystem::directory_iterator()),
                  1);
    }
}

// Stored values are unsigned 32-bit but numbers are read as signed: uint32_t(-5) for a volume ends
// at 0.0, where an unsigned reading would have ended at the top of the range. Volumes are clamped
// to 0 to 100 percent and the mouse speed to 0 to 20. Flags differ in what counts as set: 2 leaves
// StretchFullscreen off, while 3 turns WaitForVSync on.
TEST_F(AppSettingsTest, StoredValuesAreReadAsTheTableSaysAndClampedToTheirRanges)
{
    struct Case {
        const char* name;
        uint32_t stored;
        std::function<bool(GameApp&)> check;
    };
    const Case cases[] = {
        {"ScreenMode", 0, [](GameApp& a) { return a.mIsWindowed; }},
        {"ScreenMode", 2, [](GameApp& a) { return !a.mIsWindowed; }},
        {"StretchFullscreen", 1, [](GameApp& a) { return a.mStretchFullscreen; }},
        {"StretchFullscreen", 2, [](GameApp& a) { return !a.mStretchFullscreen; }},
        {"MusicVolume", 40, [](GameApp& a) { return a.mMusicVolume == 0.4; }},
        {"MusicVolume", 150, [](GameApp& a) { return a.mMusicVolume == 1.0; }},
        {"SfxVolume", uint32_t(-5), [](GameApp& a) { return a.mSfxVolume == 0.0; }},
        {"VoiceVolume", 300, [](GameApp& a) { return a.mVoiceVolume == 1.0; }},
        {"Muted", 1, [](GameApp& a) { return a.mMuteCount == 1; }},
        {"Muted", 5, [](GameApp& a) { return a.mMuteCount == 1; }},
        {"MouseSpeed", uint32_t(-3), [](GameApp& a) { return a.mMouseSpeed == 0; }},
        {"MouseSpeed", 50, [](GameApp& a) { return a.mMouseSpeed == 20; }},
        {"MouseSpeed", 7, [](GameApp& a) { return a.mMouseSpeed == 7; }},
        {"CustomCursors", 0, [](GameApp& a) { return !a.mCustomCursorsEnabled; }},
        {"WaitForVSync", 3, [](GameApp& a) { return a.mWaitForVSync; }},
        {"DataVersion", 4, [](GameApp& a) { return a.mDataVersion == 4; }},
    };
    for (const Case& c : cases) {
        TempFolder own;
        ScopedEnv env("XDG_CONFIG_HOME", own.Path().c_str());
        // One value per fresh store, written before the application exists, so the check sees the
        // effect of that entry alone.
        SettingsStore(own.Path()).WriteDword(kKey, c.name, c.stored);
        GameApp app("Tolvane", "v1.0", 1280, 720);
        app.LoadSettings();
        // Printed as signed, so a failing negative case shows as -5 and not as a huge number.
        EXPECT_TRUE(c.check(app)) << c.name << " = " << static_cast<int>(c.stored);
    }
}

// The string "50" is not converted to 0.5: a value of the wrong type counts as absent and the
// default stays.
TEST_F(AppSettingsTest, APositionNeedsBothValuesAndAStringTypedValueIsIgnored)
{
    store.WriteDword(kKey, "PreferredX", static_cast<uint32_t>(-1));
    store.WriteDword(kKey, "PreferredY", 20);
    store.WriteString(kKey, "MusicVolume", "50");
    GameApp app("Tolvane", "v1.0", 1280, 720);
    app.LoadSettings();
    ASSERT_TRUE(app.mPreferredPosition.has_value());
    EXPECT_EQ(app.mPreferredPosition->x, -1);  // left of the primary display, a real place
    EXPECT_EQ(app.mPreferredPosition->y, 20);
    EXPECT_DOUBLE_EQ(app.mMusicVolume, 0.85);
}

// The argument tells a mute caused by focus loss from one the user chose. The total goes 1, 2, 1
// and the automatic count 0, 1, 0, so one chosen mute is left and is stored as 1.
TEST_F(AppSettingsTest, OnlyMutesNotCausedByFocusLossAreStored)
{
    GameApp app("Tolvane", "v1.0", 1280, 720);
    app.Mute(false);
    app.Mute(true);
    app.Unmute(true);
    EXPECT_EQ(app.mMuteCount, 1);
    EXPECT_EQ(app.mAutoMuteCount, 0);
    EXPECT_TRUE(app.IsMuted());
    app.SaveSettings();
    EXPECT_EQ(Stored(store, "Muted"), 1u);

    app.Unmute(false);
    app.SaveSettings();
    EXPECT_EQ(Stored(store, "Muted"), 0u);
}

// A name with a backslash is split: the part before it becomes a subkey of the application's key
// and the rest is the value's name. The GameApp is also what GetSettingsAccess hands out, so other
// code reaches the same store through it.
TEST_F(AppSettingsTest, SubkeyValuesAndTheRendererRecordGoThroughTheApplication)
{
    GameApp app("Tolvane", "v1.0", 1280, 720);
    ASSERT_EQ(GetSettingsAccess(), &app);
    EXPECT_TRUE(GetSettingsAccess()->WriteString("Test3D\\RuntimeError", "Blt: out of memory"));
    std::string text;
    EXPECT_TRUE(store.ReadString(std::string(kKey) + "\\Test3D", "RuntimeError", &text));
    EXPECT_EQ(text, "Blt: out of memory");
    int value = 0;
    EXPECT_TRUE(app.RegistryWriteInteger("DataVersion", 3));
    EXPECT_TRUE(GetSettingsAccess()->ReadInteger("DataVersion", value));
    EXPECT_EQ(value, 3);
}

TEST_F(AppSettingsTest, WithoutAKeyNothingIsReadOrWrittenAndAFailedWriteSaysSo)
{
    VeltoAppBase base;
    EXPECT_FALSE(base.RegistryWriteInteger("MusicVolume", 10));
    base.LoadSettings();
    // Loading counts as done even when there was no key to load from.
    EXPECT_TRUE(base.mSettingsLoaded);
    EXPECT_FALSE(store.KeyExists("SOFTWARE\\"));

    // A file where the key's folder should be: the write cannot happen and reports it.
    GameApp app("Tolvane", "v1.0", 1280, 720);
    const std::string blocker = folder.File("Morvik");
    FILE* f = std::fopen(blocker.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
    EXPECT_FALSE(app.RegistryWriteInteger("MusicVolume", 10));
}

// A blocked folder differs from an unreadable file: loading simply finds no settings, so
// SettingsUnread stays false and the exit save is still attempted. It fails and says so, and the
// second call neither tries again nor repeats the message.
TEST_F(AppSettingsTest, AFailedExitSaveIsSaidOnce)
{
    // A file where the key's folder should be: the save cannot happen.
    ASSERT_TRUE(WriteFileBytes(folder.File("Morvik"), "in the way"));
    GameApp app("Tolvane", "v1.0", 1280, 720);
    app.LoadAllSettings();
    EXPECT_FALSE(app.SettingsUnread());
    testing::internal::CaptureStderr();
    app.SaveAllSettings();
    app.SaveAllSettings();  // Shutdown after Start: already done
    const std::string said = testing::internal::GetCapturedStderr();
    const std::string line = "the settings could not be saved";
    ASSERT_NE(said.find(line), std::string::npos) << said;
    EXPECT_EQ(said.find(line), said.rfind(line)) << said;
    EXPECT_EQ(ReadFileBytes(folder.File("Morvik")), "in the way");
}
