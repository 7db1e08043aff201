/*
 * Packs are written into a temporary folder, well-formed ones by WritePack and malformed ones by
 * RawPack, then added to a PakInterface and read back through the free Pak functions. Those
 * functions are not handed the interface: constructing one registers it, so the fixture's mPak
 * serves every PakFOpen in its tests. A stream's mEntry or mFile tells whether the archive or the
 * disk answered. The PakLoose tests instead need no interface to be registered, so they rely on
 * each fixture withdrawing its own when it is destroyed.
 */
#include "resources/PakFormat.h"
#include "resources/PakInterface.h"

#include "ResourceTestFiles.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <sys/stat.h>
#include <unistd.h>
#include <memory>

using namespace restest;

namespace {

// A pack written byte by byte, for directories the writer would never make.
class RawPack {
public:
    RawPack& U8(uint8_t v) { mBytes.push_back(v); return *this; }
    RawPack& U32(uint32_t v)
    {
        // Lowest byte first: 0x12345678 is stored as 78 56 34 12.
        for (int i = 0; i < 4; ++i)
            mBytes.push_back(uint8_t(v >> (8 * i)));
        return *this;
    }
    RawPack& Header() { return U32(kPakMagic).U32(kPakVersion); }
    // A record is a flag byte of 0, a one-byte name length, the name, the size and the time as two
    // 32-bit halves, low half first. It holds no data offset: contents follow the end record in
    // record order, so Data must be called after End and in that same order. Names must stay
    // within 255 bytes to fit the length byte.
    RawPack& Record(const std::string& name, uint32_t size, uint64_t time = 0)
    {
        U8(0).U8(uint8_t(name.size()));
        mBytes.insert(mBytes.end(), name.begin(), name.end());
        return U32(size).U32(uint32_t(time)).U32(uint32_t(time >> 32));
    }
    RawPack& End() { return U8(kPakEndRecordFlag); }
    RawPack& Data(const std::string& s)
    {
        mBytes.insert(mBytes.end(), s.begin(), s.end());
        return *this;
    }
    // The key is applied here to header, directory and data alike, so the builder methods can work
    // on plain bytes.
    void Write(const std::string& path) const
    {
        std::string out;
        for (uint8_t b : mBytes)
            out += char(b ^ kPakXorKey);
        WriteFile(path, out);
    }

private:
    std::vector<uint8_t> mBytes;
};

std::string ReadAll(PakStream* s)
{
    std::string out;
    // Kept small so that longer contents need several reads: the nine bytes of "<assets/>" arrive
    // as 7, then 2, and a read of 0 ends the loop.
    char buf[7];
    int n;
    while ((n = PakFRead(buf, 1, sizeof buf, s)) > 0)
        out.append(buf, size_t(n));
    return out;
}

std::string ReadByChars(PakStream* s)
{
    std::string out;
    // The result must stay an int until it is compared, or a byte of 0xFF could be taken for EOF.
    for (int c; (c = PakFGetC(s)) != EOF;)
        out += char(c);
    return out;
}

std::vector<std::string> ReadLines(PakStream* s, int count)
{
    std::vector<std::string> lines;
    // The count includes the terminating zero, so a line piece holds at most count - 1 characters.
    std::vector<char> buf(static_cast<size_t>(count));
    while (PakFGetS(buf.data(), count, s))
        lines.emplace_back(buf.data());
    return lines;
}

class PakTest : public ::testing::Test {
protected:
    void AddPack(const FileList& files)
    {
        WritePack(mDir.File("main.pak"), files);
        // A failed ASSERT leaves only this helper, not the calling test, which then goes on
        // without the pack.
        ASSERT_TRUE(mPak.AddPakFile(mDir.File("main.pak")));
    }

    // Members are destroyed in reverse order, so the interface goes away before the folder that
    // holds its packs.
    TempFolder mDir;
    PakInterface mPak;
};

}  // namespace

TEST(NormalizeName, FoldsSeparatorsDotDotAndCase)
{
    // Two of these are easy to break. A ".." at the very start is kept, but in x\..\..\y the first
    // one removes x and the second then vanishes, leaving Y. Only ASCII letters change case, so
    // the byte 0xE9 passes through unchanged.
    struct Case {
        const char* name;
        const char* key;
    } cases[] = {
        {"properties/assets.xml", "PROPERTIES\\ASSETS.XML"},
        {"Properties\\assets.xml", "PROPERTIES\\ASSETS.XML"},
        {"properties//ASSETS.XML", "PROPERTIES\\ASSETS.XML"},
        {"images\\x\\..\\y.png", "IMAGES\\Y.PNG"},
        {"a\\..\\b", "B"},
        {"a/b/../../c", "C"},
        {"\\lead", "\\LEAD"},
        {"a\\.\\b", "A\\.\\B"},
        {"..\\a", "..\\A"},
        {"x\\..\\..\\y", "Y"},
        {"caf\xe9.txt", "CAF\xe9.TXT"},
        {"", ""},
    };
    for (const Case& c : cases) {
        std::string key;
        ASSERT_TRUE(NormalizeName(c.name, key)) << c.name;
        EXPECT_EQ(key, c.key) << c.name;
    }
}

TEST(NormalizeName, RefusesKeysLongerThan255Bytes)
{
    std::string key;
    EXPECT_TRUE(NormalizeName(std::string(255, 'a'), key));
    EXPECT_EQ(key.size(), 255u);
    EXPECT_FALSE(NormalizeName(std::string(256, 'a'), key));
    // The limit applies to the folded key, not the input: 5000 slashes shrink to one separator,
    // but with 300 letters the key would still be 301 bytes.
    EXPECT_FALSE(NormalizeName(std::string(5000, '/') + std::string(300, 'b'), key));
    // Long input that folds down to a short key is fine.
    EXPECT_TRUE(NormalizeName(std::string(400, '/') + "x", key));
    EXPECT_EQ(key, "\\X");
}

TEST(NormalizeName, AbsoluteNameUnderCurrentFolderLosesThatPrefix)
{
    TempFolder dir;
    ScopedCurrentFolder cd(dir.Path());
    std::string key;
    // The folder is asked for again after the change, because the system may spell it differently
    // from dir.Path() when a symbolic link lies on the way.
    ASSERT_TRUE(NormalizeName(std::filesystem::current_path().string() + "/properties/a.xml", key));
    EXPECT_EQ(key, "PROPERTIES\\A.XML");
}

TEST_F(PakTest, NameVariantsFindTheSameEntry)
{
    AddPack({{"properties\\assets.xml", "<assets/>"}});
    // Proves the entry is stored under its folded key first, so a failure in the loop points at
    // the folding of the name.
    ASSERT_NE(mPak.FindEntry("PROPERTIES\\ASSETS.XML"), nullptr);
    for (const char* name : {"properties/assets.xml", "Properties\\assets.xml", "properties//ASSETS.XML",
                             "images/../properties/assets.xml"}) {
        PakStream* s = PakFOpen(name, "rb");
        ASSERT_NE(s, nullptr) << name;
        EXPECT_NE(s->mEntry, nullptr) << name;
        EXPECT_EQ(ReadAll(s), "<assets/>") << name;
        PakFClose(s);
    }
}

TEST_F(PakTest, AbsoluteNameUnderCurrentFolderFindsArchiveEntry)
{
    AddPack({{"data\\x.txt", "in pack"}});
    ScopedCurrentFolder cd(mDir.Path());
    // The temporary path lives until the end of the full expression, so its c_str() is valid for
    // the duration of the call.
    PakStream* s = PakFOpen((std::filesystem::current_path() / "data/x.txt").c_str(), "rb");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(ReadAll(s), "in pack");
    PakFClose(s);
}

TEST_F(PakTest, ReadModesUseTheArchiveOtherModesTheDisk)
{
    AddPack({{"f.txt", "packed"}});
    ScopedCurrentFolder cd(mDir.Path());
    // At this point f.txt exists only in the pack, so a read mode that went to disk would return
    // null. The upper-case mode must work as well.
    for (const char* mode : {"r", "rb", "rt", "RB"}) {
        PakStream* s = PakFOpen("f.txt", mode);
        ASSERT_NE(s, nullptr) << mode;
        EXPECT_NE(s->mEntry, nullptr) << mode;
        PakFClose(s);
    }
    // Writing comes last because it creates a loose f.txt beside the pack, which would blur the
    // checks above.
    PakStream* w = PakFOpen("f.txt", "wb");
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->mEntry, nullptr);
    EXPECT_NE(w->mFile, nullptr);
    PakFClose(w);
    EXPECT_TRUE(std::filesystem::exists(mDir.File("f.txt")));
}

TEST_F(PakTest, SeekClampsAndAlwaysSucceeds)
{
    AddPack({{"f", "0123456789"}});
    PakStream* s = PakFOpen("f", "rb");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(PakFSeek(s, -5, SEEK_SET), 0);
    EXPECT_EQ(PakFTell(s), 0);
    // Position 20 in a ten-byte entry is cut to 10, just as -5 was raised to 0, and both calls
    // still report success.
    EXPECT_EQ(PakFSeek(s, 10 + 10, SEEK_SET), 0);
    EXPECT_EQ(PakFTell(s), 10);
    EXPECT_EQ(PakFSeek(s, 0, SEEK_END), 0);
    EXPECT_EQ(PakFTell(s), 10);
    // Standing at the end is enough for end of file here; stdio would need a read to fail first.
    EXPECT_NE(PakFEof(s), 0);
    EXPECT_EQ(PakFSeek(s, -3, SEEK_CUR), 0);
    EXPECT_EQ(PakFTell(s), 7);
    // An unknown origin leaves the position at 7 and still returns 0.
    EXPECT_EQ(PakFSeek(s, 2, 99), 0);
    EXPECT_EQ(PakFTell(s), 7);
    // Adding LONG_MAX to position 7 does not fit in a long, so the clamp must not depend on a
    // plain sum.
    EXPECT_EQ(PakFSeek(s, LONG_MAX, SEEK_CUR), 0);
    EXPECT_EQ(PakFTell(s), 10);
    EXPECT_EQ(PakFSeek(s, LONG_MIN, SEEK_END), 0);
    EXPECT_EQ(PakFTell(s), 0);
    PakFClose(s);
}

TEST_F(PakTest, UnGetCStepsBackButNotBelowZeroAndRereadsTheArchiveByte)
{
    AddPack({{"f", "ab"}});
    PakStream* s = PakFOpen("f", "rb");
    // At position 0 the character is handed back as if accepted, but there is nothing to step back
    // over.
    EXPECT_EQ(PakUnGetC('z', s), 'z');
    EXPECT_EQ(PakFTell(s), 0);
    EXPECT_EQ(PakFGetC(s), 'a');
    // Only the position moves, from 1 to 0; the 'q' is not stored, so the next read yields the
    // archive's own 'a'.
    EXPECT_EQ(PakUnGetC('q', s), 'q');
    EXPECT_EQ(PakFGetC(s), 'a');
    PakFClose(s);
}

TEST_F(PakTest, CharacterAndLineReadsDropCarriageReturnsRawReadKeepsThem)
{
    AddPack({{"f", "a\r\nb"}});
    PakStream* s = PakFOpen("f", "rb");
    // The stream is open as "rb", so dropping the carriage return depends on the kind of read here
    // and not on the mode.
    EXPECT_EQ(ReadByChars(s), "a\nb");
    PakFSeek(s, 0, SEEK_SET);
    EXPECT_EQ(ReadLines(s, 64), (std::vector<std::string>{"a\n", "b"}));
    PakFSeek(s, 0, SEEK_SET);
    EXPECT_EQ(ReadAll(s), "a\r\nb");
    PakFClose(s);
}

TEST_F(PakTest, LineReadStopsAtCountMinusOne)
{
    AddPack({{"f", "abcdef"}});
    PakStream* s = PakFOpen("f", "rb");
    EXPECT_EQ(ReadLines(s, 4), (std::vector<std::string>{"abc", "def"}));
    PakFClose(s);
}

TEST_F(PakTest, ReadCountsWholeElementsOnly)
{
    AddPack({{"f", "abcdefg"}});
    PakStream* s = PakFOpen("f", "rb");
    char buf[16] = {};
    EXPECT_EQ(PakFRead(buf, 3, 5, s), 2);  // 7 bytes: two whole elements, one partial
    // The partial third element is not counted, yet its single byte has been copied and the
    // position has moved to the end, which is why the next read gives 0.
    EXPECT_EQ(std::string(buf, 7), "abcdefg");
    EXPECT_EQ(PakFRead(buf, 1, 1, s), 0);
    PakFSeek(s, 0, SEEK_SET);
    // A zero or negative element size must return before anything is read, as the unchanged
    // position shows.
    EXPECT_EQ(PakFRead(buf, 0, 5, s), 0);
    EXPECT_EQ(PakFRead(buf, -1, 5, s), 0);
    EXPECT_EQ(PakFTell(s), 0);
    PakFClose(s);
}

TEST_F(PakTest, SecondRecordOfTheSameNameWinsAndFirstKeepsItsRoom)
{
    // The sizes 3, 4 and 2 split the data into "one", "TWOx" and "xy". Both names fold to one key,
    // so the second record replaces the first, but the three bytes of the first must still be
    // counted or the later entries would start too early.
    RawPack().Header().Record("same.txt", 3).Record("SAME.TXT", 4).Record("after", 2).End().Data("oneTWOxxy").Write(
        mDir.File("dup.pak"));
    ASSERT_TRUE(mPak.AddPakFile(mDir.File("dup.pak")));
    PakStream* s = PakFOpen("same.txt");
    EXPECT_EQ(ReadAll(s), "TWOx");
    PakFClose(s);
    s = PakFOpen("after");
    EXPECT_EQ(ReadAll(s), "xy");
    PakFClose(s);
    EXPECT_EQ(mPak.FindEntry("SAME.TXT")->mName, "SAME.TXT");
}

TEST_F(PakTest, LaterArchiveReplacesEarlierEntries)
{
    // The names x and X fold to the same key, so the pack added last wins, while y has no rival
    // and still comes from the first.
    WritePack(mDir.File("a.pak"), {{"x", "from a"}, {"y", "only a"}});
    WritePack(mDir.File("b.pak"), {{"X", "from b"}});
    ASSERT_TRUE(mPak.AddPakFile(mDir.File("a.pak")));
    ASSERT_TRUE(mPak.AddPakFile(mDir.File("b.pak")));
    PakStream* s = PakFOpen("x");
    EXPECT_EQ(ReadAll(s), "from b");
    PakFClose(s);
    s = PakFOpen("y");
    EXPECT_EQ(ReadAll(s), "only a");
    PakFClose(s);
}

TEST_F(PakTest, MalformedArchivesAreRefusedWholeWithTheirReasonAndLooseFilesStillWork)
{
    // In the last case the sizes add up to 2 * 4294967295 + 2 = 8589934592, which is 0 in 32 bits;
    // a 32-bit sum would let the pack pass although it holds only two data bytes. The truncated
    // cases stop inside a field: a name of 10 with 3 bytes present, and a size with one byte of
    // four.
    struct Case {
        const char* what;
        RawPack pack;
        const char* reason;
    } cases[] = {
        {"empty file", RawPack(), "wrong magic"},
        {"wrong magic", RawPack().U32(0x12345678).U32(0).End(), "wrong magic"},
        {"wrong version", RawPack().U32(kPakMagic).U32(1).End(), "version"},
        {"no end record", RawPack().Header().Record("a", 0), "no end record"},
        {"truncated name", RawPack().Header().U8(0).U8(10).Data("abc"), "truncated directory"},
        {"truncated size", RawPack().Header().U8(0).U8(1).Data("a").U8(1), "truncated directory"},
        {"data past the end", RawPack().Header().Record("a", 5).End().Data("abcd"), "past the end"},
        {"sizes adding past 4 GiB",
         RawPack().Header().Record("a", 0xFFFFFFFFu).Record("b", 0xFFFFFFFFu).Record("c", 2).End().Data("ab"),
         "past the end"},
    };
    ScopedCurrentFolder cd(mDir.Path());
    WriteFile(mDir.File("loose.txt"), "loose");
    for (Case& c : cases) {
        c.pack.Write(mDir.File("bad.pak"));
        PakAddError error;
        EXPECT_FALSE(mPak.AddPakFile("bad.pak", &error)) << c.what;
        EXPECT_FALSE(error.missing) << c.what;
        EXPECT_NE(error.reason.find(c.reason), std::string::npos) << c.what << ": " << error.reason;
        // The same interface is used for all cases, so a refused pack must leave no entries
        // behind, not even those of records read before the error.
        EXPECT_TRUE(mPak.GetEntries().empty()) << c.what;
        PakStream* s = PakFOpen("loose.txt");
        ASSERT_NE(s, nullptr) << c.what;
        EXPECT_EQ(ReadAll(s), "loose") << c.what;
        PakFClose(s);
    }
    PakAddError error;
    // Absence has its own flag, so a caller can tell a pack that is not there from one that is
    // there but refused.
    EXPECT_FALSE(mPak.AddPakFile("missing.pak", &error));
    EXPECT_TRUE(error.missing);
}

TEST_F(PakTest, APipeDeviceOrFolderInPlaceOfAPackOrDataFileIsRefusedAtOnce)
{
    ScopedCurrentFolder cd(mDir.Path());
    ASSERT_EQ(::mkfifo(mDir.File("main.pak").c_str(), 0644), 0);
    ASSERT_EQ(::mkfifo(mDir.File("pipe.xml").c_str(), 0644), 0);
    ASSERT_EQ(::mkdir(mDir.File("folder.xml").c_str(), 0755), 0);
    // The check has to look at what a link leads to. This device delivers bytes without end, so
    // reading it to its end would never finish.
    ASSERT_EQ(::symlink("/dev/zero", mDir.File("zero.pak").c_str()), 0);
    // Nobody ever writes to the pipes: an open that waited would never return.
    for (const char* pack : {"main.pak", "zero.pak", "folder.xml"}) {
        PakAddError error;
        EXPECT_FALSE(mPak.AddPakFile(pack, &error)) << pack;
        EXPECT_FALSE(error.missing) << pack;
        EXPECT_NE(error.reason.find("not a file"), std::string::npos) << pack << ": " << error.reason;
    }
    // Capturing must be closed by GetCapturedStderr before another capture can start, so no ASSERT
    // that could leave the test stands in between.
    testing::internal::CaptureStderr();
    for (const char* name : {"pipe.xml", "folder.xml", "zero.pak"}) {
        EXPECT_EQ(PakFOpen(name), nullptr) << name;
    }
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("pipe.xml is a named pipe, not a file"), std::string::npos) << said;
    EXPECT_NE(said.find("folder.xml is a folder, not a file"), std::string::npos) << said;
    // Writing a file goes through the same check, and still makes new files.
    EXPECT_EQ(LooseFOpen("pipe.xml", "wb"), nullptr);
    PakStream* made = LooseFOpen("made.txt", "wb");
    ASSERT_NE(made, nullptr);
    PakFClose(made);
}

TEST_F(PakTest, EmptyArchiveAndZeroSizedEntries)
{
    // The file ends right after the end record, so an entry of size 0 must be accepted even though
    // no data follows the directory.
    RawPack().Header().Record("empty", 0).End().Write(mDir.File("z.pak"));
    ASSERT_TRUE(mPak.AddPakFile(mDir.File("z.pak")));
    PakStream* s = PakFOpen("empty");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(PakFGetC(s), EOF);
    char line[8];
    EXPECT_EQ(PakFGetS(line, 8, s), nullptr);
    EXPECT_NE(PakFEof(s), 0);
    PakFClose(s);
}

TEST_F(PakTest, WithoutTheArchiveEveryOpenGoesToDisk)
{
    ScopedCurrentFolder cd(mDir.Path());
    // The fixture's interface is registered but has no pack, so each open has to fall through to
    // the disk.
    WriteFile(mDir.File("Data/Sub/File.TXT"), "disk");
    EXPECT_EQ(PakFOpen("nothing-here.txt"), nullptr);
    // Separators are turned around and case is ignored where the exact name is missing.
    for (const char* name : {"Data/Sub/File.TXT", "data\\sub\\file.txt", "DATA/SUB/FILE.TXT"}) {
        PakStream* s = PakFOpen(name, "rb");
        ASSERT_NE(s, nullptr) << name;
        EXPECT_EQ(s->mEntry, nullptr);
        EXPECT_EQ(ReadAll(s), "disk") << name;
        PakFClose(s);
    }
}

TEST(PakLoose, TextModeDropsTheCarriageReturnOfLineEndsBinaryKeepsIt)
{
    TempFolder dir;
    // Only a carriage return directly before a newline is dropped in text mode. The lone one
    // between b and c stays, and it does not end a line either.
    WriteFile(dir.File("t.txt"), "a\r\nb\rc\r\n");
    PakStream* s = PakFOpen(dir.File("t.txt").c_str(), "r");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(ReadByChars(s), "a\nb\rc\n");
    PakFClose(s);
    s = PakFOpen(dir.File("t.txt").c_str(), "rt");
    EXPECT_EQ(ReadLines(s, 64), (std::vector<std::string>{"a\n", "b\rc\n"}));
    PakFClose(s);
    s = PakFOpen(dir.File("t.txt").c_str(), "rb");
    EXPECT_EQ(ReadAll(s), "a\r\nb\rc\r\n");
    PakFClose(s);
}

TEST(PakLoose, WithoutAnInterfaceTheForwardersAreStdio)
{
    // Fails if an earlier test left an interface registered, in which case the calls below might
    // not go straight to the disk.
    ASSERT_EQ(GetPakInterface(), nullptr);
    TempFolder dir;
    WriteFile(dir.File("f.bin"), "hello\nworld");
    PakStream* s = PakFOpen(dir.File("f.bin").c_str(), "rb");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(PakFSeek(s, 0, SEEK_END), 0);
    EXPECT_EQ(PakFTell(s), 11);
    PakFSeek(s, 0, SEEK_SET);
    EXPECT_EQ(PakFGetC(s), 'h');
    EXPECT_EQ(PakUnGetC('h', s), 'h');
    EXPECT_EQ(ReadLines(s, 64), (std::vector<std::string>{"hello\n", "world"}));
    // The last line read ran into the end of the file, and that is what sets the flag on a stdio
    // stream.
    EXPECT_NE(PakFEof(s), 0);
    EXPECT_EQ(PakFClose(s), 0);
}

TEST(PakRegistration, FirstInterfaceRegistersAndWithdrawsOnDestruction)
{
    ASSERT_EQ(GetPakInterface(), nullptr);
    {
        PakInterface first;
        EXPECT_EQ(GetPakInterface(), &first);
        {
            PakInterface second;
            EXPECT_EQ(GetPakInterface(), &first);
        }
        // Destroying the second interface must not clear the registration, as it was never the
        // registered one.
        EXPECT_EQ(GetPakInterface(), &first);
    }
    EXPECT_EQ(GetPakInterface(), nullptr);
}

TEST(PakInterfaceWide, WideOperationsAreNotSupported)
{
    PakInterface pak;
    EXPECT_EQ(pak.FOpenWide(L"x", L"rb"), nullptr);
    wchar_t buf[4] = {L'q', 0};
    // The buffer comes back untouched, and the null stream shows that the call does not need one.
    EXPECT_EQ(pak.FGetSWide(buf, 4, nullptr), buf);
    EXPECT_EQ(buf[0], L'q');
}

TEST_F(PakTest, SearchListsArchiveEntriesThenDiskFiles)
{
    // Sizes of 1 to 4 differ for each entry, so the size reported by the search shows which record
    // it came from.
    RawPack()
        .Header()
        .Record("img\\a.png", 1, 1234)
        .Record("img\\b.png", 2, 1234)
        .Record("img\\c.jpg", 3, 1234)
        .Record("other.png", 4, 1234)
        .End()
        .Data("abbcccdddd")
        .Write(mDir.File("s.pak"));
    ASSERT_TRUE(mPak.AddPakFile(mDir.File("s.pak")));
    ScopedCurrentFolder cd(mDir.Path());
    WriteFile(mDir.File("img/disk.png"), "12345");

    PakFindData data;
    PakFindHandle* h = PakFindFirstFile("img/*.png", &data);
    ASSERT_NE(h, nullptr);
    // The first call already delivers a match, so its name is stored before the loop. Names come
    // back without their folder.
    std::vector<std::string> names{data.mFileName};
    EXPECT_EQ(data.mFileSize, 1u);
    EXPECT_EQ(data.mLastWriteTime, 1234u);
    while (PakFindNextFile(h, &data))
        names.push_back(data.mFileName);
    EXPECT_TRUE(PakFindClose(h));
    EXPECT_EQ(names, (std::vector<std::string>{"a.png", "b.png", "disk.png"}));

    // The entry exists in the pack, but a pattern without a star is not matched against the
    // archive, and there is no such file on disk.
    EXPECT_EQ(PakFindFirstFile("img/a.png", &data), nullptr) << "no '*': no archive match, no disk file";
    h = PakFindFirstFile("img\\*", &data);
    ASSERT_NE(h, nullptr);
    int count = 1;
    while (PakFindNextFile(h, &data))
        ++count;
    PakFindClose(h);
    EXPECT_EQ(count, 4);  // three archive entries and the disk file
    EXPECT_EQ(PakFindFirstFile("nothing/*.x", &data), nullptr);
}

TEST_F(PakTest, SearchOverAnEmptyStoredNameEnds)
{
    RawPack().Header().Record("", 1).Record("b", 1).End().Data("ab").Write(mDir.File("e.pak"));
    ASSERT_TRUE(mPak.AddPakFile(mDir.File("e.pak")));
    ScopedCurrentFolder cd(mDir.Path());
    PakFindData data;
    PakFindHandle* h = PakFindFirstFile("*", &data);
    ASSERT_NE(h, nullptr);
    int count = 1;
    // The bound makes a search that fails to move past the empty name end in a wrong count instead
    // of a hang.
    while (PakFindNextFile(h, &data) && count < 100)
        ++count;
    PakFindClose(h);
    // "", "B", the archive's own entry, and the pack file on disk.
    EXPECT_EQ(count, 4);
}
