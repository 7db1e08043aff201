/*
 * Tests SettingsStore, which keeps registry-style keys as text files, one settings.reg in a folder
 * per key. Each fixture test gets its own temporary root and a store on it, calls the store, and
 * then often looks past it at the bytes and folder entries on disk. Together the tests pin down
 * three promises: a value reads back as it was written, a failed or interrupted write leaves the
 * old file whole, and a file that cannot be understood is set aside and not overwritten. Batches,
 * threads and killed processes put the second promise under load.
 */
#include "platform/SettingsStore.h"

#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include <thread>
#include <vector>

namespace {

// The first part does not show up on disk; the other two become the folders that KeyFile() names.
const std::string kKey = "SOFTWARE\\Morvik\\Tolvane";

class SettingsStoreTest : public ::testing::Test {
protected:
    std::string KeyFile() const { return mRoot.File("Morvik/Tolvane/settings.reg"); }

    TempFolder mRoot;
    // Has to stay below mRoot: members are built in the order they are declared, and the store
    // takes its path from the folder.
    SettingsStore mStore{mRoot.Path()};
};

// Names come in whatever order the system lists them, so callers that compare several names sort
// first. Names starting with a dot are left out, which also drops "." and "..". A folder that
// cannot be opened gives an empty list.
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
    // Stored as 0xFFFFFFFF; the cast back to int32_t further down gives -1 again.
    EXPECT_TRUE(mStore.WriteDword(kKey, "PreferredX", uint32_t(-1)));
    // Quotes, backslashes and a line break mean something in the key file's text, so they only
    // survive if writing escapes them and reading undoes it.
    EXPECT_TRUE(mStore.WriteString(kKey, "Name", "Ann \"the\" \\ player\n\xC3\xA9"));
    EXPECT_TRUE(mStore.KeyExists(kKey));
    // The key file stands alone: a successful write leaves no temporary file beside it.
    EXPECT_EQ(FolderEntries(mRoot.File("Morvik/Tolvane")), std::vector<std::string>{"settings.reg"});

    ASSERT_TRUE(mStore.ReadDword(kKey, "MusicVolume", &number));
    EXPECT_EQ(number, 85u);
    ASSERT_TRUE(mStore.ReadDword(kKey, "PreferredX", &number));
    EXPECT_EQ(int32_t(number), -1);
    ASSERT_TRUE(mStore.ReadString(kKey, "Name", &text));
    EXPECT_EQ(text, "Ann \"the\" \\ player\n\xC3\xA9");

    // A value of another type, or an absent one, leaves the out-value alone.
    number = 3;
    // Asks for a number under a name that holds a string; the types are not converted into each
    // other.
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

    // Another store on the same folder sees the values (nothing is kept between calls).
    SettingsStore other(mRoot.Path());
    ASSERT_TRUE(other.ReadDword(kKey, "MusicVolume", &number));
    EXPECT_EQ(number, 150u);
}

TEST_F(SettingsStoreTest, BackslashInTheNameMakesASubkey)
{
    // Everything before the last backslash belongs to the key, so this writes the value
    // RuntimeError in the subkey Test3D. Both spellings read it back, and the parent's own key
    // file gets nothing.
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
    // Type 7 is passed as a bare number and has to come back unchanged. The data holds zero bytes,
    // so its length of 4 is given and not measured.
    EXPECT_TRUE(mStore.WriteValue(kKey, "Multi", 7, "a\0b\0", 4));
    EXPECT_TRUE(mStore.WriteValue(kKey, "Empty", uint32_t(SettingsValueType::Binary), nullptr, 0));
    // The name itself holds a quote, an equals sign and a backslash, the characters that frame a
    // name in the file.
    EXPECT_TRUE(mStore.WriteValue(kKey, "odd \"=\\ name", uint32_t(SettingsValueType::Binary), blob, 1));
    // A dword is four bytes; three are refused and not padded.
    EXPECT_FALSE(mStore.WriteValue(kKey, "Short", uint32_t(SettingsValueType::Dword), blob, 3));

    uint32_t type = 0;
    uint32_t length = 0;
    // The length goes in as the buffer's size and comes out as the value's size, so it is set
    // again before each read that has a buffer. With a null buffer only the size is reported.
    ASSERT_TRUE(mStore.ReadValue(kKey, "Blob", &type, nullptr, &length)); // size query
    EXPECT_EQ(length, sizeof blob);
    uint8_t small[2];
    length = sizeof small;
    // Two bytes cannot hold five: the read fails, and the length changes from 2 to the 5 that are
    // needed.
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
    // The explicit length keeps the comparison from stopping at the first zero byte.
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
    // Three letters and the closing zero.
    EXPECT_EQ(length, 4u);
    EXPECT_STREQ(reinterpret_cast<char*>(buffer), "abc");
}

TEST_F(SettingsStoreTest, UnusableKeyPathsFail)
{
    uint32_t number = 0;
    // A key needs at least one part below the first one. Parts such as "." and "..", or one with a
    // slash, would lead to another folder on disk than the key names.
    for (const char* key : {"", "SOFTWARE", "SOFTWARE\\..\\x", "Morvik\\a/b", "SOFTWARE\\.\\Tolvane"}) {
        EXPECT_FALSE(mStore.WriteDword(key, "v", 1)) << key;
        EXPECT_FALSE(mStore.ReadDword(key, "v", &number)) << key;
    }
    // A backslash in the value name adds to the key, so the same rule holds for that part.
    EXPECT_FALSE(mStore.WriteDword(kKey, "..\\v", 1));
    // A refused key does not even leave an empty folder behind.
    EXPECT_EQ(FolderEntries(mRoot.Path()), std::vector<std::string>{});
}

TEST_F(SettingsStoreTest, FailedWriteReportsFalseAndKeepsTheOldFile)
{
    ASSERT_TRUE(mStore.WriteDword(kKey, "DataVersion", 5));
    // A file where the subkey's folder should be: the key can be neither opened nor made.
    ASSERT_TRUE(WriteFileBytes(mRoot.File("Morvik/Tolvane/Test3D"), "in the way"));
    EXPECT_FALSE(mStore.WriteString(kKey, "Test3D\\RuntimeError", "x"));

    // This store's root is a plain file, so no key folder can be made below it.
    SettingsStore blocked(mRoot.File("Morvik/Tolvane/Test3D"));
    EXPECT_FALSE(blocked.WriteDword(kKey, "DataVersion", 1));

    uint32_t number = 0;
    ASSERT_TRUE(mStore.ReadDword(kKey, "DataVersion", &number));
    EXPECT_EQ(number, 5u);
    // The two entries are the key file and the file put in the way.
    EXPECT_EQ(FolderEntries(mRoot.File("Morvik/Tolvane")).size(), 2u); // no temporary file left
}

TEST_F(SettingsStoreTest, ValueTooLargeToReadBackIsRefused)
{
    ASSERT_TRUE(mStore.WriteDword(kKey, "DataVersion", 5));
    // Written as text ("ab," a byte), 1.4 MiB outgrow the 4 MiB a key file may hold.
    const std::vector<uint8_t> big(1400 * 1024, 0xAB);
    // Three characters a byte make 1,433,600 * 3 = 4,300,800, above the 4,194,304 of 4 MiB. Were
    // it written, the next read would find the file too large and every value in it would be lost
    // to the caller.
    EXPECT_FALSE(mStore.WriteValue(kKey, "Blob", uint32_t(SettingsValueType::Binary), big.data(),
                                   uint32_t(big.size())));
    uint32_t number = 0;
    ASSERT_TRUE(mStore.ReadDword(kKey, "DataVersion", &number));
    EXPECT_EQ(number, 5u);
    // The refusal leaves the store usable: a small write still goes through and keeps the old
    // value.
    EXPECT_TRUE(mStore.WriteDword(kKey, "Other", 1));
    EXPECT_TRUE(mStore.ReadDword(kKey, "DataVersion", &number));
}

// Moved-aside copies beside the key file, sorted by name.
std::vector<std::string> MovedAside(const std::string& folder)
{
    std::vector<std::string> names;
    // A search from the end that may only start at 0 can match nowhere but at the front, so this
    // is a test for the prefix.
    for (const std::string& name : FolderEntries(folder))
        if (name.rfind("settings.reg.bad-", 0) == 0)
            names.push_back(name);
    std::sort(names.begin(), names.end());
    return names;
}

// One bad line spoils the whole file: Good is well formed in every case and must still not be
// read, whether it stands before or after the bad line.
TEST_F(SettingsStoreTest, AFileThatDoesNotParseWholeIsReadAsEmptyAndMovedAsideWhole)
{
    const std::string header = "TOLVANE SETTINGS 1\n";
    // The first case gives its length because it starts with a zero byte, where a plain literal
    // would end. The others break one rule each: no header, two digits where a dword has eight,
    // letters that are not hex, an open quote, half a byte, a type that is no number, an open
    // bracket, an unknown escape, a name without quotes, a name without a value.
    const std::string cases[] = {
        std::string("\x00\xFF\x13garbage\n\"Good\"=dword:0000002a\n", 32),
        "\"Good\"=dword:0000002a\n", // no header
        header + "\"Good\"=dword:0000002a\n\"Bad\"=dword:2a\n",
        header + "\"Bad\"=dword:0000zz2a\n\"Good\"=dword:0000002a\n",
        header + "\"Bad\"=\"unterminated\n\"Good\"=dword:0000002a",
        header + "\"Bad\"=hex:0\n\"Good\"=dword:0000002a\r\n",
        header + "\"Bad\"=hex(x):00\n\"Good\"=dword:0000002a\n",
        header + "\"Bad\"=hex(4\n\"Good\"=dword:0000002a\n",
        header + "\"Bad\"=\"a\\q\"\n\"Good\"=dword:0000002a\n",
        header + "Bad=dword:00000001\n\"Good\"=dword:0000002a\n",
        header + "\"Good\"=dword:0000002a\n\"Bad\"\n",
    };
    const std::string folder = mRoot.File("Morvik/Tolvane");
    // Made by hand, because the file is placed here before the store has written anything.
    std::filesystem::create_directories(folder);
    std::vector<std::string> kept;
    for (const std::string& content : cases) {
        SCOPED_TRACE(content);
        ASSERT_TRUE(WriteFileBytes(KeyFile(), content));
        EXPECT_EQ(mStore.CheckKey(kKey).state, SettingsFileState::Malformed);
        EXPECT_NE(mStore.CheckKey(kKey).reason, "");
        uint32_t number = 7;
        EXPECT_FALSE(mStore.ReadDword(kKey, "Good", &number));
        EXPECT_EQ(number, 7u);
        EXPECT_EQ(ReadFileBytes(KeyFile()), content); // reading changes nothing

        // A write keeps every byte of the old file aside, beside any older copy, and
        // starts a sound file of its own.
        ASSERT_TRUE(mStore.WriteDword(kKey, "New", 9));
        const std::vector<std::string> aside = MovedAside(folder);
        // One more copy per case. The loop runs fast, so copies made almost at the same moment
        // still need names of their own.
        ASSERT_EQ(aside.size(), kept.size() + 1);
        for (const std::string& name : aside) {
            // The new copy is the one not seen in the last round; only its content can be compared
            // with this case.
            if (std::find(kept.begin(), kept.end(), name) == kept.end()) {
                EXPECT_EQ(ReadFileBytes(folder + "/" + name), content);
            }
        }
        kept = aside;
        EXPECT_EQ(mStore.CheckKey(kKey).state, SettingsFileState::Good);
        ASSERT_TRUE(mStore.ReadDword(kKey, "New", &number));
        EXPECT_EQ(number, 9u);
        // Good is not carried over from the old file; it lives on only in the copy set aside.
        EXPECT_FALSE(mStore.ReadDword(kKey, "Good", &number));
    }
}

TEST_F(SettingsStoreTest, TextAsEarlierVersionsWroteItReadsTheSameAndIsRewrittenByteForByte)
{
    // Every form a value can take, spelled exactly: eight lower-case digits for a dword, the line
    // break as \x0a, the bytes of é as they are, and binary data as comma-separated pairs with the
    // type in brackets when it is not the plain one.
    const std::string text = "TOLVANE SETTINGS 1\n"
                             "\"DataVersion\"=dword:00000003\n"
                             "\"PreferredX\"=dword:ffffffff\n"
                             "\"Name\"=\"Ann \\\"the\\\" \\\\ x\\x0a\xC3\xA9\"\n"
                             "\"Blob\"=hex:00,01,ff\n"
                             "\"Empty\"=hex:\n"
                             "\"Multi\"=hex(7):61,00\n";
    std::filesystem::create_directories(mRoot.File("Morvik/Tolvane"));
    ASSERT_TRUE(WriteFileBytes(KeyFile(), text));
    uint32_t number = 0;
    ASSERT_TRUE(mStore.ReadDword(kKey, "PreferredX", &number));
    EXPECT_EQ(number, 0xFFFFFFFFu);
    std::string name;
    ASSERT_TRUE(mStore.ReadString(kKey, "Name", &name));
    EXPECT_EQ(name, "Ann \"the\" \\ x\n\xC3\xA9");
    uint8_t bytes[8];
    uint32_t type = 0;
    uint32_t length = sizeof bytes;
    ASSERT_TRUE(mStore.ReadValue(kKey, "Multi", &type, bytes, &length));
    EXPECT_EQ(type, 7u);
    EXPECT_EQ(length, 2u);

    // Rewriting a value with itself gives the same file.
    ASSERT_TRUE(mStore.WriteDword(kKey, "DataVersion", 3));
    // DataVersion was 3 already, so any difference would come from the writer itself, such as
    // another order of lines or another spelling of a value.
    EXPECT_EQ(ReadFileBytes(KeyFile()), text);
    SettingsStore::Contents contents;
    // The same check without a disk: formatting what was parsed gives the text back.
    ASSERT_TRUE(SettingsStore::Parse(text, contents));
    EXPECT_EQ(SettingsStore::Format(contents), text);
}

TEST_F(SettingsStoreTest, UnreadableOversizedAndNonFileKeyFilesAreLeftAsTheyAre)
{
    const std::string folder = mRoot.File("Morvik/Tolvane");
    std::filesystem::create_directories(folder);
    const std::string good = "TOLVANE SETTINGS 1\n\"MusicVolume\"=dword:00000028\n";

    // Over the size limit: not read, and moved aside whole before a write.
    ASSERT_TRUE(WriteFileBytes(KeyFile(), good));
    SettingsStore small(mRoot.Path());
    // One byte less than the file has, so a sound file fails on its size alone.
    small.SetSizeLimit(good.size() - 1);
    EXPECT_EQ(small.CheckKey(kKey).state, SettingsFileState::TooLarge);
    uint32_t number = 0;
    EXPECT_FALSE(small.ReadDword(kKey, "MusicVolume", &number));
    ASSERT_TRUE(small.WriteDword(kKey, "InProgress", 1));
    ASSERT_EQ(MovedAside(folder).size(), 1u);
    EXPECT_EQ(ReadFileBytes(folder + "/" + MovedAside(folder)[0]), good);
    // Each section expects exactly one copy, so the last one is cleared away first.
    std::filesystem::remove(folder + "/" + MovedAside(folder)[0]);

    // A file that opens but cannot be read (an I/O error on every read).
    std::filesystem::remove(KeyFile());
    // This opens like a file, but a read at its start fails, because nothing is mapped at address
    // 0 of the process.
    std::filesystem::create_symlink("/proc/self/mem", KeyFile());
    EXPECT_EQ(mStore.CheckKey(kKey).state, SettingsFileState::Unreadable);
    EXPECT_FALSE(mStore.ReadDword(kKey, "MusicVolume", &number));
    ASSERT_TRUE(mStore.WriteDword(kKey, "InProgress", 1));
    ASSERT_EQ(MovedAside(folder).size(), 1u);
    // The link itself was renamed; what it points to was neither copied nor touched.
    EXPECT_EQ(std::filesystem::read_symlink(folder + "/" + MovedAside(folder)[0]), "/proc/self/mem");
    std::filesystem::remove(folder + "/" + MovedAside(folder)[0]);

    // A file its owner may not read (root reads anything, so only for others).
    if (::geteuid() != 0) {
        ASSERT_TRUE(WriteFileBytes(KeyFile(), good));
        ::chmod(KeyFile().c_str(), 0);
        EXPECT_EQ(mStore.CheckKey(kKey).state, SettingsFileState::Unreadable);
        // Renaming needs rights on the folder and not on the file, so a file that cannot be read
        // can still be set aside.
        ASSERT_TRUE(mStore.WriteDword(kKey, "InProgress", 1));
        ASSERT_EQ(MovedAside(folder).size(), 1u);
        ::chmod((folder + "/" + MovedAside(folder)[0]).c_str(), 0644);
        EXPECT_EQ(ReadFileBytes(folder + "/" + MovedAside(folder)[0]), good);
        std::filesystem::remove(folder + "/" + MovedAside(folder)[0]);
    }

    // A named pipe in the file's place: refused at once, never waited on, left in place.
    std::filesystem::remove(KeyFile());
    // Opening a pipe for reading normally waits until someone writes to it, so a plain open would
    // hang the test here.
    ASSERT_EQ(::mkfifo(KeyFile().c_str(), 0644), 0);
    EXPECT_EQ(mStore.CheckKey(kKey).state, SettingsFileState::NotAFile);
    EXPECT_FALSE(mStore.ReadDword(kKey, "MusicVolume", &number));
    // Unlike the files above, a pipe is not moved aside: the write fails instead.
    EXPECT_FALSE(mStore.WriteDword(kKey, "InProgress", 1));
    struct stat info {};
    // lstat looks at the entry without opening it, so the check cannot block on the pipe.
    ASSERT_EQ(::lstat(KeyFile().c_str(), &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode));
    EXPECT_EQ(MovedAside(folder).size(), 0u);
}

TEST_F(SettingsStoreTest, ABatchIsOneReplacementAndKeepsOtherThreadsWrites)
{
    ASSERT_TRUE(mStore.WriteDword(kKey, "A", 1));
    const std::string before = ReadFileBytes(KeyFile());
    struct stat first {};
    ASSERT_EQ(::stat(KeyFile().c_str(), &first), 0);

    mStore.BeginBatch();
    mStore.BeginBatch(); // nested: only the outermost commit writes
    for (uint32_t i = 0; i < 20; ++i)
        ASSERT_TRUE(mStore.WriteDword(kKey, "v" + std::to_string(i), i));
    ASSERT_TRUE(mStore.WriteDword(kKey, "A", 2));
    uint32_t number = 0;
    ASSERT_TRUE(mStore.ReadDword(kKey, "v7", &number)); // the batch reads its own writes
    EXPECT_EQ(number, 7u);
    // Another thread is not held up and goes straight to disk.
    std::thread other([this] { EXPECT_TRUE(mStore.WriteDword(kKey, "Other", 5)); });
    // Joined while the batch is still open: if the other thread had to wait for the commit, the
    // test would never get past this line.
    other.join();
    // The inner commit only closes its own level. It reports true, but the batch's values are not
    // on disk yet.
    EXPECT_TRUE(mStore.CommitBatch());
    EXPECT_NE(ReadFileBytes(KeyFile()).find("Other"), std::string::npos);
    EXPECT_EQ(ReadFileBytes(KeyFile()).find("v7"), std::string::npos); // nothing of the batch yet
    EXPECT_NE(ReadFileBytes(KeyFile()), before);

    struct stat middle {};
    ASSERT_EQ(::stat(KeyFile().c_str(), &middle), 0);
    EXPECT_TRUE(mStore.CommitBatch());
    struct stat last {};
    ASSERT_EQ(::stat(KeyFile().c_str(), &last), 0);
    // A new inode shows that a new file took the old one's place and that the old one was not
    // rewritten where it stood.
    EXPECT_NE(last.st_ino, middle.st_ino);
    for (uint32_t i = 0; i < 20; ++i) {
        ASSERT_TRUE(mStore.ReadDword(kKey, "v" + std::to_string(i), &number));
        EXPECT_EQ(number, i);
    }
    ASSERT_TRUE(mStore.ReadDword(kKey, "A", &number));
    EXPECT_EQ(number, 2u);
    // Written to disk after the batch began, and still there. The commit therefore has to add its
    // changes to the file as it is now; writing back the state from the batch's start would drop
    // this value.
    ASSERT_TRUE(mStore.ReadDword(kKey, "Other", &number));
    EXPECT_EQ(number, 5u);
    EXPECT_EQ(FolderEntries(mRoot.File("Morvik/Tolvane")), std::vector<std::string>{"settings.reg"});
}

TEST_F(SettingsStoreTest, AKillDuringASaveLeavesTheOldFileOrTheNewOne)
{
    // Two whole saves of 200 values each; a child saves them in turn until it is killed.
    auto save = [](SettingsStore& store, uint32_t base) {
        // The batch makes the 200 values one replacement. Written singly, they would leave files
        // that mix both sets, and a kill between two writes would match neither.
        store.BeginBatch();
        for (uint32_t i = 0; i < 200; ++i)
            store.WriteDword(kKey, "value" + std::to_string(i), base + i);
        return store.CommitBatch();
    };
    ASSERT_TRUE(save(mStore, 1000));
    const std::string one = ReadFileBytes(KeyFile());
    ASSERT_TRUE(save(mStore, 2000));
    const std::string two = ReadFileBytes(KeyFile());
    // Both saves use the same 200 names, so the file flips between two known texts; the check
    // after each kill relies on them being different.
    ASSERT_NE(one, two);

    int seen[2] = {0, 0};
    // The wait is 500 microseconds plus run * 397 modulo 7000: run 0 waits 500, run 10 waits 4470
    // and run 20 waits 1440. The kills thus spread over the steps of a save.
    for (int run = 0; run < 40; ++run) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // The child builds its own store and never leaves the loop, so it cannot fall through
            // into the rest of the test.
            SettingsStore store(mRoot.Path());
            for (uint32_t turn = 0;; ++turn)
                save(store, turn % 2 == 0 ? 1000 : 2000);
        }
        // Stops it at a different moment of its saves each run.
        ::usleep(useconds_t(500 + run * 397 % 7000));
        ::kill(child, SIGKILL);
        // The child has to be gone before the file is read, or it could still replace it.
        int status = 0;
        ::waitpid(child, &status, 0);
        const std::string now = ReadFileBytes(KeyFile());
        ASSERT_TRUE(now == one || now == two) << "run " << run << ": " << now.size() << " bytes";
        ++seen[now == one ? 0 : 1];
    }
    EXPECT_GT(seen[0] + seen[1], 0);

    // The killed saves' temporary files are taken away by the next start, and only those.
    const std::string folder = mRoot.File("Morvik/Tolvane");
    // This name carries the number of a process that still runs, so it may belong to a save under
    // way and has to stay. The killed children's files carry numbers of processes that have ended.
    ASSERT_TRUE(WriteFileBytes(folder + "/settings.reg.tmp-" + std::to_string(::getpid()) + "-abcdef", "x"));
    ASSERT_TRUE(WriteFileBytes(folder + "/settings.reg.Ab12Cd", "old writer"));
    ASSERT_TRUE(WriteFileBytes(folder + "/settings.reg.Xy34Zw", "old writer, just now"));
    ASSERT_TRUE(WriteFileBytes(folder + "/settings.reg.bad-20260101-000000", "kept"));
    // Access and change time are both set to 1000 seconds after the epoch. Of the two files with
    // the old style of name only this one is aged; the fresh one may still be in use and stays.
    const struct timespec old[2] = {{1000, 0}, {1000, 0}};
    ::utimensat(AT_FDCWD, (folder + "/settings.reg.Ab12Cd").c_str(), old, 0);
    mStore.RemoveStaleTemporaries(kKey);
    std::vector<std::string> left = FolderEntries(folder);
    // Sorted by byte value, so the upper-case X comes before the lower-case b and t, as in the
    // expected list.
    std::sort(left.begin(), left.end());
    const std::vector<std::string> expected = {"settings.reg", "settings.reg.Xy34Zw",
                                               "settings.reg.bad-20260101-000000",
                                               "settings.reg.tmp-" + std::to_string(::getpid()) + "-abcdef"};
    EXPECT_EQ(left, expected);
    EXPECT_EQ(ReadFileBytes(KeyFile()) == one || ReadFileBytes(KeyFile()) == two, true);
}

TEST_F(SettingsStoreTest, KeyFileThatIsAFolderReadsAsAbsent)
{
    // Makes a folder with the key file's own name. It cannot be read as settings, and the write
    // fails.
    std::filesystem::create_directories(KeyFile());
    uint32_t number = 0;
    EXPECT_FALSE(mStore.ReadDword(kKey, "Good", &number));
    EXPECT_FALSE(mStore.WriteDword(kKey, "Good", 1));
}

// Four threads write ten values each under names of their own, 0 to 39; thread 3 ends with 3 * 10
// + 9. Each write replaces the whole file, so two that started from the same old state would lose
// one of the values unless they take turns.
TEST_F(SettingsStoreTest, WritesFromSeveralThreadsAreAllKept)
{
    std::vector<std::thread> threads;
    // The lambda copies t, because the loop has moved on by the time the thread reads it.
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([this, t] {
            for (int i = 0; i < 10; ++i)
                mStore.WriteDword(kKey, "v" + std::to_string(t * 10 + i), uint32_t(t * 10 + i));
        });
    for (std::thread& thread : threads)
        thread.join();
    for (uint32_t i = 0; i < 40; ++i) {
        // Starts at a number that no thread writes, so an untouched result cannot pass for a right
        // one.
        uint32_t number = 1000;
        ASSERT_TRUE(mStore.ReadDword(kKey, "v" + std::to_string(i), &number)) << i;
        EXPECT_EQ(number, i);
    }
}

TEST(SettingsStore, DefaultRootIsTheConfigHome)
{
    TempFolder config;
    // Set before the store is built without a root, since that is when the variable has to point
    // at the test's folder and not at the user's own settings.
    ScopedEnv env("XDG_CONFIG_HOME", config.Path().c_str());
    SettingsStore store;
    EXPECT_EQ(store.KeyFile(kKey), config.File("Morvik/Tolvane/settings.reg"));
    EXPECT_TRUE(store.WriteDword(kKey, "InProgress", 1));
    EXPECT_NE(ReadFileBytes(config.File("Morvik/Tolvane/settings.reg")), "");
}
