/*
 * Checks packs from both ends: the command line tool is run as a separate process on temporary
 * folders, and PakWriter is called directly on data in memory. The main test packs a tree, reads
 * it through a PakInterface, then reads the same names from loose files once that interface is
 * gone, expecting equal bytes and lines both times. Other tests cover the listing, the names that
 * are refused and the exact bytes of the format. Helpers at the top run the tool, build the tree
 * and read streams to their end.
 */
#include "resources/PakFormat.h"
#include "resources/PakInterface.h"
#include "resources/PakWriter.h"

#include "ResourceTestFiles.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <sstream>

using namespace restest;
namespace fs = std::filesystem;

namespace {

// The path is fixed at build time, so the tool must have been built before these tests run.
const std::string kTool = std::string(TOLVANE_BINARY_DIR) + "/tools/pack/tolvane-pack";

// Returns the raw status of std::system, which the tests only compare with 0. Error output is
// joined to the normal output, so messages can be searched in it. The arguments pass through a
// shell and need Quote where a path may hold special characters.
int RunTool(const std::string& args, std::string* output = nullptr)
{
    TempFolder out;
    std::string cmd = kTool + " " + args + " >" + out.File("stdout") + " 2>&1";
    int rc = std::system(cmd.c_str());
    if (output)
        *output = ReadFileBytes(out.File("stdout"));
    return rc;
}

std::string Quote(const std::string& s)
{
    // Works only for text without a single quote, which would end the quoting early.
    return "'" + s + "'";
}

// A small tree: nested folders, binary data, CR LF text, an empty file.
FileList MakeTree()
{
    // The fixed seed gives the same bytes on every run. At 70000 bytes the file takes 18 reads of
    // the 4096-byte buffer in ReadWhole, the last one with 368 bytes.
    std::mt19937 rng(7);
    std::string binary;
    for (int i = 0; i < 70000; ++i)
        binary += char(rng() & 0xFF);
    std::string text;
    for (int i = 0; i < 200; ++i)
        text += "line " + std::to_string(i) + " of the text\r\n";
    return {
        {"properties/config.xml", "<config version=\"3\"/>\r\n"},
        {"properties/Sub Folder/deep/Data.BIN", binary},
        {"images/text.txt", text},
        {"images/empty.dat", ""},
        {"top.txt", "no line end"},
    };
}

// Packs keep names with backslashes, while the tree is written with slashes.
std::string StoredName(std::string rel)
{
    for (char& c : rel)
        if (c == '/')
            c = '\\';
    return rel;
}

std::string WithoutCarriageReturns(std::string s)
{
    s.erase(std::remove(s.begin(), s.end(), '\r'), s.end());
    return s;
}

// Line reads stop at a NUL byte, so they are compared on text only.
bool IsBinary(const std::string& s)
{
    return s.find('\0') != std::string::npos;
}

std::string ReadWhole(PakStream* s)
{
    std::string out;
    char buf[4096];
    int n;
    // With an item size of 1 the result is a byte count; 0 or less ends the loop.
    while ((n = PakFRead(buf, 1, sizeof buf, s)) > 0)
        out.append(buf, size_t(n));
    return out;
}

std::string ReadLinesJoined(PakStream* s)
{
    std::string out;
    char buf[100];
    // One call delivers at most 99 characters, so a longer line would arrive in pieces, which
    // joining makes whole again.
    while (PakFGetS(buf, sizeof buf, s))
        out += buf;
    return out;
}

}  // namespace

TEST(PackBuilder, PackOfAFolderReadsBackByteForByteLikeTheLooseFiles)
{
    TempFolder dir;
    const FileList tree = MakeTree();
    for (const auto& [rel, data] : tree)
        WriteFile(dir.File("data/" + rel), data);
    ASSERT_EQ(RunTool(Quote(dir.File("main.pak")) + " " + Quote(dir.File("data"))), 0);

    std::vector<std::string> names;
    {
        // The inner block ends the interface's life before the loose files are read, as a living
        // one would be asked for the same names.
        PakInterface pak;
        ASSERT_TRUE(pak.AddPakFile(dir.File("main.pak")));
        ScopedCurrentFolder cd(dir.Path());  // the loose copies are not reachable from here
        for (const auto& [rel, data] : tree) {
            // The lookup needs the normalized key, while the entry found keeps the name in its
            // original case.
            const PakEntry* entry = pak.FindEntry([&] {
                std::string key;
                NormalizeName(rel, key);
                return key;
            }());
            ASSERT_NE(entry, nullptr) << rel;
            EXPECT_EQ(entry->mName, StoredName(rel));
            EXPECT_EQ(entry->mSize, data.size());

            PakStream* s = PakFOpen(rel.c_str(), "rb");
            ASSERT_NE(s, nullptr) << rel;
            // An entry shows that the stream comes from the pack; for a loose file it is null, as
            // checked further down.
            ASSERT_NE(s->mEntry, nullptr) << rel;
            EXPECT_TRUE(ReadWhole(s) == data) << rel;
            // The stream is at its end after the full read and must be rewound for the line reads.
            PakFSeek(s, 0, SEEK_SET);
            if (!IsBinary(data)) {
                EXPECT_EQ(ReadLinesJoined(s), WithoutCarriageReturns(data)) << rel;
            }
            PakFClose(s);
        }
    }
    // No interface now: the same names read from the loose files.
    ScopedCurrentFolder cd(dir.File("data"));
    for (const auto& [rel, data] : tree) {
        PakStream* s = PakFOpen(StoredName(rel).c_str(), "rb");
        ASSERT_NE(s, nullptr) << rel;
        EXPECT_EQ(s->mEntry, nullptr);
        EXPECT_TRUE(ReadWhole(s) == data) << rel;
        PakFClose(s);
        if (IsBinary(data))
            continue;
        // A loose file is opened again in text mode for line reads, whereas the pack stream above
        // gives lines without carriage returns even when opened with "rb".
        s = PakFOpen(StoredName(rel).c_str(), "r");
        EXPECT_EQ(ReadLinesJoined(s), WithoutCarriageReturns(data)) << rel;
        PakFClose(s);
    }
}

TEST(PackBuilder, ListPrintsEveryStoredNameSizeAndTime)
{
    TempFolder dir;
    PakWriter writer;
    // 2021-06-01 12:00:00 UTC as FILETIME.
    const uint64_t time = (1622548800ULL + 11644473600ULL) * 10000000ULL;
    // The slash is stored as a backslash, as the listing shows. "b" is added second and listed
    // second, so entries keep the order of adding.
    ASSERT_TRUE(writer.AddFile("properties/a.xml", Bytes("12345"), time));
    ASSERT_TRUE(writer.AddFile("b", Bytes(""), time));
    std::vector<uint8_t> pack = writer.Build();
    WriteFile(dir.File("p.pak"), std::string(pack.begin(), pack.end()));
    std::string out;
    ASSERT_EQ(RunTool("--list " + Quote(dir.File("p.pak")), &out), 0);
    EXPECT_EQ(out, "properties\\a.xml\t5\t2021-06-01 12:00:00\nb\t0\t2021-06-01 12:00:00\n");
    EXPECT_NE(RunTool("--list " + Quote(dir.File("missing.pak")), &out), 0);
    WriteFile(dir.File("junk.pak"), "not a pack");
    EXPECT_NE(RunTool("--list " + Quote(dir.File("junk.pak")), &out), 0);
}

TEST(PackBuilder, RefusesNamesItCannotStoreAndKeepsTheOldPack)
{
    // A backslash is the folder separator inside a pack, so a file called a\b.txt could not be
    // told from b.txt in folder a. The long name has 200 + 1 + 100 = 301 characters.
    struct Case {
        const char* what;
        std::string rel;
    } cases[] = {
        {"control character", "bad\x01name.txt"},
        {"backslash in a name", "a\\b.txt"},
        {"longer than 255", std::string(200, 'd') + "/" + std::string(100, 'f')},
    };
    for (const Case& c : cases) {
        TempFolder dir;
        WriteFile(dir.File("data/ok.txt"), "ok");
        WriteFile(dir.File("data/" + c.rel), "x");
        // Stands for an earlier pack, which must remain unchanged when the tool refuses a name.
        WriteFile(dir.File("main.pak"), "old");
        std::string out;
        EXPECT_NE(RunTool(Quote(dir.File("main.pak")) + " " + Quote(dir.File("data")), &out), 0) << c.what;
        EXPECT_NE(out.find("cannot store"), std::string::npos) << c.what << ": " << out;
        EXPECT_EQ(ReadFileBytes(dir.File("main.pak")), "old") << c.what;
    }
    TempFolder dir;
    // Needs a file system that tells the two spellings apart; otherwise the second write replaces
    // the first and nothing clashes.
    WriteFile(dir.File("data/Same.txt"), "1");
    WriteFile(dir.File("data/same.TXT"), "2");
    EXPECT_NE(RunTool(Quote(dir.File("main.pak")) + " " + Quote(dir.File("data"))), 0) << "names equal but for case";
    EXPECT_NE(RunTool(Quote(dir.File("main.pak")) + " " + Quote(dir.File("no-such-folder"))), 0);
    EXPECT_NE(RunTool("only-one-argument"), 0);
}

TEST(PackWriter, CheckNameTable)
{
    // CheckName returns an empty text for a good name. Two dots directly after a backslash are
    // refused even when more letters follow, but they pass at the start of "..b" or the end of
    // "b..". Empty components are refused at the start, middle and end.
    struct Case {
        std::string name;
        bool ok;
    } cases[] = {
        {"a", true},
        {"properties\\assets.xml", true},
        {"with space\\caf\xe9.png", true},
        {std::string(255, 'n'), true},
        {std::string(256, 'n'), false},
        {"", false},
        {"\\rooted", false},
        {"a\\\\b", false},
        {"a\\", false},
        {".\\a", false},
        {"a\\..\\b", false},
        {"a\\..b", false},
        {"x\\...\\y", false},
        {"..b\\c", true},
        {"a\\b..\\.c", true},
        {"a/b", false},
        {"c:x", false},
        {"tab\there", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PakWriter::CheckName(c.name).empty(), c.ok) << c.name;
}

TEST(PackWriter, LayoutIsMagicVersionRecordsEndAndDataAllXored)
{
    PakWriter writer;
    ASSERT_TRUE(writer.AddFile("d/x", Bytes("AB"), 0x0102030405060708ULL));
    std::vector<uint8_t> pack = writer.Build();
    std::vector<uint8_t> plain;
    // XOR with the same key undoes itself, so this yields the plain layout for comparison. The
    // parser below takes the encoded bytes.
    for (uint8_t b : pack)
        plain.push_back(b ^ kPakXorKey);
    const std::vector<uint8_t> expected = {
        0xC0, 0x4A, 0xC0, 0xBA, 0, 0, 0, 0,              // magic, version
        0x00, 3, 'd', '\\', 'x', 2, 0, 0, 0,             // record: flags, name, size
        0x08, 0x07, 0x06, 0x05, 0x04, 0x03, 0x02, 0x01,  // file time, low half first
        0x80, 'A', 'B'};                                 // end record, data
    EXPECT_EQ(plain, expected);
    std::vector<PakDirectoryRecord> records;
    uint64_t dataStart = 0;
    ASSERT_TRUE(ParsePakDirectory(pack.data(), pack.size(), records, dataStart));
    ASSERT_EQ(records.size(), 1u);
    // The header has 8 bytes, the record 1 + 1 + 3 + 4 + 8 = 17 and the end record 1, so the data
    // begins at 26. The start is counted from the beginning of the pack.
    EXPECT_EQ(records[0].mStart, 26u);
    EXPECT_EQ(dataStart, 26u);
    // With the slash converted and case ignored this is the name already added, so it is refused.
    EXPECT_FALSE(writer.AddFile("D\\X", Bytes("dup"), 0));
}
