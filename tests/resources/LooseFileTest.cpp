/*
 * Checks the helpers for files outside a pack: time conversion, wildcard matching and finding a
 * path whose spelling differs in case. Each is a plain function called with no fixture.
 */
#include "platform/LooseFile.h"

#include "ResourceTestFiles.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdint>

using namespace restest;

TEST(LooseFile, FileTimesConvertAndSaturateOutsideTheRange)
{
    // File times count 100 ns steps from 1601, which is 11644473600 seconds before 1970; 250 ns
    // therefore adds 2. Earlier times are held at 0 and those too large at the maximum, instead of
    // wrapping.
    struct Case {
        int64_t seconds;
        int64_t nanoseconds;
        uint64_t fileTime;
    } cases[] = {
        {0, 0, 116444736000000000ULL},
        {1622548800, 250, (1622548800ULL + 11644473600ULL) * 10000000ULL + 2},
        {-11644473600LL, 0, 0},
        {-11644473601LL, 0, 0},
        {INT64_MAX / 1000, 0, UINT64_MAX},
        {INT64_MIN / 1000, 0, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(UnixTimeToFileTime(c.seconds, c.nanoseconds), c.fileTime) << c.seconds;
    EXPECT_EQ(FileTimeToUnixSeconds(116444736000000000ULL + 15), 0);
}

TEST(LooseFile, WildcardsIgnoreCase)
{
    // "*.*" also matches a name without a dot, '?' needs exactly one character, and the pattern
    // must cover the whole name.
    struct Case {
        const char* pattern;
        const char* name;
        bool match;
    } cases[] = {
        {"*.png", "A.PNG", true}, {"*.png", "a.png.bak", false}, {"a?c", "abc", true},  {"a?c", "ac", false},
        {"*.*", "noext", true},   {"*", "", true},               {"a*b*c", "aXbYc", true}, {"a*b*c", "aXbY", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MatchWildcard(c.pattern, c.name), c.match) << c.pattern << " " << c.name;
}

TEST(LooseFile, MissingSpellingIsFoundComponentByComponent)
{
    TempFolder dir;
    WriteFile(dir.File("Data/Sub/File.TXT"), "x");
    EXPECT_EQ(ResolveLoosePath(dir.File("data\\SUB\\file.txt")), dir.File("Data/Sub/File.TXT"));
    // What cannot be matched is kept as written, with '/' separators.
    EXPECT_EQ(ResolveLoosePath(dir.File("data\\missing\\file.txt")), dir.File("Data/missing/file.txt"));
}
