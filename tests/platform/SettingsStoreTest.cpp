#include "platform/SettingsStore.h"

#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <filesystem>
#include <sys/stat.h>

#include <thread>
#include <vector>

namespace {

const std::string kKey = "SOFTWARE\\Morvik\\Tolvane";

class SettingsStoreTest : public ::testing::Test {
protected:
    std::string KeyFile() const { return mRoot.File("Morvik/Tolvane/settings.reg"); }

    TempFolder mRoot;
    SettingsStore mStore{mRoot.Path()};
};

std::vector<std::string> FolderEntries(const std::string& folder)
{
    std::vector<std::string> names;
    if (DIR* dir = ::opendir(folder.c_str())) {
        while (const dirent* entry = ::readdir(dir))
            if (entry->d_name[0] != '.')
                names.push_back(entry->d_name);
        ::closedir(dir);
    }
    return names;
}

} // namespace

TEST_F(SettingsStoreTest, DwordAndStringValuesRoundTrip)
{
    uint32_t number = 7;
    std::string text = "unchanged";
    EXPECT_FALSE(mStore.ReadDword(kKey, "MusicVolume", &number)); // fresh user: no key
    EXPECT_FALSE(mStore.KeyExists(kKey));

    EXPECT_TRUE(mStore.WriteDword(kKey, "MusicVolume", 85));
    EXPECT_TRUE(mStore.WriteDword(kKey, "PreferredX", uint32_t(-1)));
    EXPECT_TRUE(mStore.WriteString(kKey, "Name", "Ann \"the\" \\ player\n\xC3\xA9"));
    EXPECT_TRUE(mStore.KeyExists(kKey));
    EXPECT_EQ(FolderEntries(mRoot.File("Morvik/Tolvane")), std::vector<std::string>{"settings.reg"});

    ASSERT_TRUE(mStore.ReadDword(kKey, "MusicVolume", &number));
    EXPECT_EQ(number, 85u);
    ASSERT_TRUE(mStore.ReadDword(kKey, "PreferredX", &number));
    EXPECT_EQ(int32_t(number), -1);
    ASSERT_TRUE(mStore.ReadString(kKey, "Name", &text));
    EXPECT_EQ(text, "Ann \"the\" \\ player\n\xC3\xA9");

    // A value of another type, or an absent one, leaves the out-value alone.
    number = 3;
    EXPECT_FALSE(mStore.ReadDword(kKey, "Name", &number));
    EXPECT_FALSE(mStore.ReadDword(kKey, "SfxVolume", &number));
    EXPECT_EQ(number, 3u);
    EXPECT_FALSE(mStore.ReadString(kKey, "MusicVolume", &text));

    // Overwriting one value keeps the others.
    EXPECT_TRUE(mStore.WriteDword(kKey, "MusicVolume", 150));
    ASSERT_TRUE(mStore.ReadDword(kKey, "MusicVolume", &number));
    EXPECT_EQ(number, 150u);
    ASSERT_TRUE(mStore.ReadDword(kKey, "PreferredX", &number));
    EXPECT_EQ(int32_t(number), -1);

    // Another store on the same folder sees the values (nothing is cached).
    SettingsStore other(mRoot.Path());
    ASSERT_TRUE(other.ReadDword(kKey, "MusicVolume", &number));
    EXPECT_EQ(number, 150u);
}

TEST_F(SettingsStoreTest, BackslashInTheNameMakesASubkey)
{
    EXPECT_TRUE(mStore.WriteString(kKey, "Test3D\\RuntimeError", "CreateTexture: out of memory"));
    EXPECT_TRUE(mStore.KeyExists(kKey + "\\Test3D"));
    EXPECT_EQ(ReadFileBytes(KeyFile()), "");
    std::string text;
    ASSERT_TRUE(mStore.ReadString(kKey + "\\Test3D", "RuntimeError", &text));
    EXPECT_EQ(text, "CreateTexture: out of memory");
    ASSERT_TRUE(mStore.ReadString(kKey, "Test3D\\RuntimeError", &text));
    EXPECT_NE(ReadFileBytes(mRoot.File("Morvik/Tolvane/Test3D/settings.reg")), "");
}

TEST_F(SettingsStoreTest, RawValuesSizesAndOtherTypes)
{
    const uint8_t blob[] = {0, 1, 0xFF, '"', '\n'};
    EXPECT_TRUE(mStore.WriteValue(kKey, "Blob", uint32_t(SettingsValueType::Binary), blob, sizeof blob));
    EXPECT_TRUE(mStore.WriteValue(kKey, "Multi", 7, "a\0b\0", 4));
    EXPECT_TRUE(mStore.WriteValue(kKey, "Empty", uint32_t(SettingsValueType::Binary), nullptr, 0));
    EXPECT_TRUE(mStore.WriteValue(kKey, "odd \"=\\ name", uint32_t(SettingsValueType::Binary), blob, 1));
    EXPECT_FALSE(mStore.WriteValue(kKey, "Short", uint32_t(SettingsValueType::Dword), blob, 3));

    uint32_t type = 0;
    uint32_t length = 0;
    ASSERT_TRUE(mStore.ReadValue(kKey, "Blob", &type, nullptr, &length)); // size query
    EXPECT_EQ(length, sizeof blob);
    uint8_t small[2];
    length = sizeof small;
    EXPECT_FALSE(mStore.ReadValue(kKey, "Blob", &type, small, &length));
    EXPECT_EQ(length, sizeof blob); // what is needed
    uint8_t buffer[16] = {};
    length = sizeof buffer;
    ASSERT_TRUE(mStore.ReadValue(kKey, "Blob", &type, buffer, &length));
    EXPECT_EQ(type, uint32_t(SettingsValueType::Binary));
    EXPECT_EQ(std::vector<uint8_t>(buffer, buffer + length), std::vector<uint8_t>(blob, blob + sizeof blob));

    length = sizeof buffer;
    ASSERT_TRUE(mStore.ReadValue(kKey, "Multi", &type, buffer, &length));
    EXPECT_EQ(type, 7u);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), length), std::string("a\0b\0", 4));
    length = sizeof buffer;
    ASSERT_TRUE(mStore.ReadValue(kKey, "Empty", &type, buffer, &length));
    EXPECT_EQ(length, 0u);
    length = sizeof buffer;
    ASSERT_TRUE(mStore.ReadValue(kKey, "odd \"=\\ name", &type, buffer, &length));
    EXPECT_EQ(length, 1u);

    // A string value comes back with its terminator.
    ASSERT_TRUE(mStore.WriteString(kKey, "Text", "abc"));
    length = sizeof buffer;
    ASSERT_TRUE(mStore.ReadValue(kKey, "Text", &type, buffer, &length));
    EXPECT_EQ(type, uint32_t(SettingsValueType::String));
    EXPECT_EQ(length, 4u);
    EXPECT_STREQ(reinterpret_cast<char*>(buffer), "abc");
}

TEST_F(SettingsStoreTest, UnusableKeyPathsFail)
{
    uint32_t number = 0;
    for (const char* key : {"", "SOFTWARE", "SOFTWARE\\..\\x", "Morvik\\a/b", "SOFTWARE\\.\\Tolvane"}) {
        EXPECT_FALSE(mStore.WriteDword(key, "v", 1)) << key;
        EXPECT_FALSE(mStore.ReadDword(key, "v", &number)) << key;
    }
    EXPECT_FALSE(mStore.WriteDword(kKey, "..\\v", 1));
    EXPECT_EQ(FolderEntries(mRoot.Path()), std::vector<std::string>{});
}

TEST_F(SettingsStoreTest, FailedWriteReportsFalseAndKeepsTheOldFile)
{
    ASSERT_TRUE(mStore.WriteDword(kKey, "DataVersion", 5));
    // A file where the subkey's folder should be: the key can be neither opened nor made.
    ASSERT_TRUE(WriteFileBytes(mRoot.File("Morvik/Tolvane/Test3D"), "in the way"));
    EXPECT_FALSE(mStore.WriteString(kKey, "Test3D\\RuntimeError", "x"));

    SettingsStore blocked(mRoot.File("Morvik/Tolvane/Test3D"));
    EXPECT_FALSE(blocked.WriteDword(kKey, "DataVersion", 1));

    uint32_t number = 0;
    ASSERT_TRUE(mStore.ReadDword(kKey, "DataVersion", &number));
    EXPECT_EQ(number, 5u);
    EXPECT_EQ(FolderEntries(mRoot.File("Morvik/Tolvane")).size(), 2u); // no temporary file left
}

TEST_F(SettingsStoreTest, ValueTooLargeToReadBackIsRefused)
{
    ASSERT_TRUE(mStore.WriteDword(kKey, "DataVersion", 5));
    // Written as text ("ab," a byte), 1.4 MiB outgrow the 4 MiB a key file may hold.
    const std::vector<uint8_t> big(1400 * 1024, 0xAB);
    EXPECT_FALSE(mStore.WriteValue(kKey, "Blob", uint32_t(SettingsValueType::Binary), big.data(),
                                   uint32_t(big.size())));
    uint32_t number = 0;
    ASSERT_TRUE(mStore.ReadDword(kKey, "DataVersion", &number));
    EXPECT_EQ(number, 5u);
    EXPECT_TRUE(mStore.WriteDword(kKey, "Other", 1));
    EXPECT_TRUE(mStore.ReadDword(kKey, "DataVersion", &number));
}

TEST_F(SettingsStoreTest, DamagedFilesReadAsAbsentValues)
{
    const std::string header = "TOLVANE SETTINGS 1\n";
    struct Case {
        std::string content;
        bool goodSurvives; // the line "Good"=dword:0000002a is read
    } cases[] = {
        {std::string("\x00\xFF\x13garbage\n\"Good\"=dword:0000002a\n", 32), false},
        {"\"Good\"=dword:0000002a\n", false}, // no header
        {"", false},
        {header, false},
        {header + "\"Good\"=dword:0000002a\n\"Bad\"=dword:2a\n", true},
        {header + "\"Bad\"=dword:0000zz2a\n\"Good\"=dword:0000002a\n", true},
        {header + "\"Bad\"=\"unterminated\n\"Good\"=dword:0000002a", true},
        {header + "\"Bad\"=hex:0\n\"Bad2\"=hex(x):00\n\"Bad3\"=hex(4\n\"Good\"=dword:0000002a\r\n", true},
        {header + "\"Bad\"=\"a\\q\"\nBad=dword:00000001\n\"Good\"=dword:0000002a\n\"Bad\"\n", true},
        {header + "\"Good\"=\"text\"\n\"Good\"=dword:0000002a\n", true}, // the last line wins
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.content);
        std::filesystem::create_directories(mRoot.File("Morvik/Tolvane"));
        ASSERT_TRUE(WriteFileBytes(KeyFile(), c.content));
        uint32_t number = 0;
        EXPECT_FALSE(mStore.ReadDword(kKey, "Bad", &number));
        EXPECT_FALSE(mStore.ReadDword(kKey, "Bad2", &number));
        EXPECT_EQ(mStore.ReadDword(kKey, "Good", &number), c.goodSurvives);
        if (c.goodSurvives) {
            EXPECT_EQ(number, 42u);
        }
        // Writing over a damaged file gives a sound one.
        ASSERT_TRUE(mStore.WriteDword(kKey, "New", 9));
        ASSERT_TRUE(mStore.ReadDword(kKey, "New", &number));
        EXPECT_EQ(number, 9u);
        EXPECT_EQ(mStore.ReadDword(kKey, "Good", &number), c.goodSurvives);
    }
}

TEST_F(SettingsStoreTest, KeyFileThatIsAFolderReadsAsAbsent)
{
    std::filesystem::create_directories(KeyFile());
    uint32_t number = 0;
    EXPECT_FALSE(mStore.ReadDword(kKey, "Good", &number));
    EXPECT_FALSE(mStore.WriteDword(kKey, "Good", 1));
}

TEST_F(SettingsStoreTest, WritesFromSeveralThreadsAreAllKept)
{
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([this, t] {
            for (int i = 0; i < 10; ++i)
                mStore.WriteDword(kKey, "v" + std::to_string(t * 10 + i), uint32_t(t * 10 + i));
        });
    for (std::thread& thread : threads)
        thread.join();
    for (uint32_t i = 0; i < 40; ++i) {
        uint32_t number = 1000;
        ASSERT_TRUE(mStore.ReadDword(kKey, "v" + std::to_string(i), &number)) << i;
        EXPECT_EQ(number, i);
    }
}

TEST(SettingsStore, DefaultRootIsTheConfigHome)
{
    TempFolder config;
    ScopedEnv env("XDG_CONFIG_HOME", config.Path().c_str());
    SettingsStore store;
    EXPECT_EQ(store.KeyFile(kKey), config.File("Morvik/Tolvane/settings.reg"));
    EXPECT_TRUE(store.WriteDword(kKey, "InProgress", 1));
    EXPECT_NE(ReadFileBytes(config.File("Morvik/Tolvane/settings.reg")), "");
}
