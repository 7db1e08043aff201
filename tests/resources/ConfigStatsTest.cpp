/*
 * Checks what constructing a ConfigStats does with properties/config.xml below the current folder.
 * It updates the version and title variables it is given, fills the global cursor hot spot map
 * and, when the version differs from the one held so far, wipes the user data folder and stores
 * the new number. The fixture connects a temporary data folder and an in-memory settings store
 * through process-wide setters, and resets both afterwards. The last test calls the wipe function
 * directly with folders it must refuse.
 */
#include "resources/ConfigStats.h"

#include "base/SettingsAccess.h"
#include "base/StringUtils.h"

#include "ResourceTestFiles.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>

using namespace restest;
namespace fs = std::filesystem;

namespace {

// Keeps integers in a public map so that a test can see exactly what was written, or that nothing
// was. Reading an unknown name returns false and leaves value untouched; strings are accepted and
// dropped.
class FakeSettings : public SettingsAccess {
public:
    bool ReadInteger(const std::string& name, int& value) override
    {
        auto it = mInts.find(name);
        if (it == mInts.end())
            return false;
        value = it->second;
        return true;
    }
    bool WriteInteger(const std::string& name, int value) override
    {
        mInts[name] = value;
        return true;
    }
    bool WriteString(const std::string&, const std::string&) override { return true; }
    std::map<std::string, int> mInts;
};

class ConfigStatsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The hot spot map is global and would otherwise carry cursors over from an earlier test.
        gCursorHotSpotMap().Clear();
        // The trailing slash matters because file names are appended to this string directly. The
        // last two folder names equal the company and product names given to ConfigStats, which
        // the wipe insists on.
        mDataFolder = mDir.File("appdata/Morvik/Tolvane/");
        WriteFile(mDataFolder + "profiles.xml", "<profiles/>");
        WriteFile(mDataFolder + "cached/a.wav", "RIFF");
        SetAppDataFolder(mDataFolder);
        SetSettingsAccess(&mSettings);
    }
    void TearDown() override
    {
        // The settings object is a member of the fixture, so the global pointer must be dropped
        // before the fixture goes.
        SetSettingsAccess(nullptr);
        SetAppDataFolder("");
    }
    void Load(const std::string& xml)
    {
        WriteFile(mDir.File("game/properties/config.xml"), xml);
        // The configuration is looked up relative to the current folder, so this has to come
        // before the constructor. It lies under game/, apart from the user data that may be wiped.
        ScopedCurrentFolder cd(mDir.File("game"));
        ConfigStats config(mDataVersion, mTitle, "Morvik", "Tolvane");
    }

    TempFolder mDir;
    std::string mDataFolder;
    FakeSettings mSettings;
    int mDataVersion = 3;
    std::wstring mTitle = L"Tolvane";
};

}  // namespace

TEST_F(ConfigStatsTest, SameDataVersionLeavesTheUserDataAlone)
{
    Load("<config version=\"3\"/>");
    EXPECT_EQ(mDataVersion, 3);
    EXPECT_TRUE(fs::exists(mDataFolder + "profiles.xml"));
    EXPECT_TRUE(mSettings.mInts.empty());
}

TEST_F(ConfigStatsTest, NewDataVersionWipesTheFolderAndIsStoredAtOnce)
{
    // The config element is found below another root element too. Going from 3 to 4 removes the
    // product folder but leaves its parent.
    Load("<root><config version=\"4\"/></root>");
    EXPECT_EQ(mDataVersion, 4);
    EXPECT_FALSE(fs::exists(mDataFolder));
    EXPECT_TRUE(fs::exists(mDir.File("appdata/Morvik")));
    EXPECT_EQ(mSettings.mInts["DataVersion"], 4);
}

TEST_F(ConfigStatsTest, ConfigWithoutVersionOrMissingFileChangesNothing)
{
    Load("<config/>");
    EXPECT_EQ(mDataVersion, 3);
    // The configuration was written under game/, so from here there is none to find.
    ScopedCurrentFolder cd(mDir.Path());
    ConfigStats config(mDataVersion, mTitle, "Morvik", "Tolvane");
    EXPECT_EQ(mDataVersion, 3);
    EXPECT_EQ(mTitle, L"Tolvane");
    EXPECT_TRUE(fs::exists(mDataFolder + "profiles.xml"));
}

TEST_F(ConfigStatsTest, AnUnknownStoredVersionWipesNothingAndStoresNothing)
{
    WriteFile(mDir.File("game/properties/config.xml"), "<config version=\"4\"/>");
    ScopedCurrentFolder cd(mDir.File("game"));
    // The last argument says that the stored version is not known. The 4 is still taken into
    // memory, but its difference from 3 then causes neither a wipe nor a write.
    ConfigStats config(mDataVersion, mTitle, "Morvik", "Tolvane", false);
    EXPECT_EQ(mDataVersion, 4);
    EXPECT_TRUE(fs::exists(mDataFolder + "profiles.xml"));
    EXPECT_TRUE(mSettings.mInts.empty());
}

TEST_F(ConfigStatsTest, WithoutSettingsTheVersionStillChangesInMemory)
{
    SetSettingsAccess(nullptr);
    // Hexadecimal is accepted: 0x10 is 16, which differs from 3, so the folder is wiped although
    // there is nowhere to store the number.
    Load("<config version=\"0x10\"/>");
    EXPECT_EQ(mDataVersion, 16);
    EXPECT_FALSE(fs::exists(mDataFolder));
}

TEST_F(ConfigStatsTest, TitleAndCursorHotSpotsSecondCursorWins)
{
    Load("<config><title name=\"Tolvane &amp; Co\"/><cursor name=\"hand\" x=\"3\" y=\"4\"/>"
         "<cursor name=\"hand\" x=\"5\" y=\"6\"/><cursor name=\"drag\" x=\"1\"/></config>");
    EXPECT_EQ(mTitle, L"Tolvane & Co");
    CursorHotSpot spot;
    ASSERT_TRUE(gCursorHotSpotMap().Find(L"hand", spot));
    EXPECT_EQ(spot.mX, 5);
    EXPECT_EQ(spot.mY, 6);
    ASSERT_TRUE(gCursorHotSpotMap().Find(L"drag", spot));
    EXPECT_EQ(spot.mX, 1);
    EXPECT_EQ(spot.mY, 0);
    // Find enters nothing for a missing name, which the Contains after it confirms.
    EXPECT_FALSE(gCursorHotSpotMap().Find(L"arrow", spot));
    EXPECT_FALSE(gCursorHotSpotMap().Contains(L"arrow"));
}

TEST(WipeUserDataFolder, OnlyACompanyAndProductFolderThatIsNoLink)
{
    TempFolder dir;
    WriteFile(dir.File("keep/important.txt"), "x");
    WriteFile(dir.File("a/Morvik/Tolvane/p.xml"), "x");
    WriteFile(dir.File("b/Morvik/Other/p.xml"), "x");
    WriteFile(dir.File("c/Tolvane/p.xml"), "x");
    fs::create_directories(dir.File("d/Morvik"));
    // Here the product folder itself is a link, and below it is the company folder. Wiping through
    // them would delete files in keep or in a.
    fs::create_directory_symlink(dir.File("keep"), dir.File("d/Morvik/Tolvane"));
    fs::create_directories(dir.File("e"));
    fs::create_directory_symlink(dir.File("a/Morvik"), dir.File("e/Morvik"));

    struct Case {
        std::string folder;
        bool wiped;
    } cases[] = {
        {dir.File("b/Morvik/Other"), false},
        {dir.File("c/Tolvane"), false},
        {dir.File("d/Morvik/Tolvane/"), false},
        {dir.File("e/Morvik/Tolvane"), false},
        {dir.File("a/Morvik/x/../Tolvane"), false},
        {"Morvik/Tolvane", false},
        {"", false},
        {dir.File("a/Morvik/Tolvane/"), true},
    };
    // The one folder that may go comes last, because the e and x/.. cases lead to the same folder
    // and need it still present.
    for (const Case& c : cases)
        EXPECT_EQ(WipeUserDataFolder(c.folder, "Morvik", "Tolvane"), c.wiped) << c.folder;
    EXPECT_TRUE(fs::exists(dir.File("keep/important.txt")));
    EXPECT_TRUE(fs::exists(dir.File("b/Morvik/Other/p.xml")));
    EXPECT_TRUE(fs::exists(dir.File("c/Tolvane/p.xml")));
    EXPECT_FALSE(fs::exists(dir.File("a/Morvik/Tolvane")));
    EXPECT_TRUE(fs::exists(dir.File("a/Morvik")));
}
