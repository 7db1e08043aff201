/*
 * Runs three table tests over the path helpers and one set-and-get test of the application data
 * folder. Each table row is a pure input and output, while the folder test changes a value that
 * outlives it and puts it back.
 */
#include "base/StringUtils.h"

#include <gtest/gtest.h>

// Both slash kinds separate, and the last one splits the path. One separator is dropped, not a run
// of them: "a//" gives directory "a/".
TEST(PathParts, FileNameDirectoryAndTrailingSlash)
{
    struct Case {
        const char* path;
        const char* name;
        const char* directory;
        const char* noTrailing;
    } cases[] = {
        {"a/b\\c.txt", "c.txt", "a/b", "a/b\\c.txt"},
        {"dir/", "", "dir", "dir"},
        {"c.txt", "c.txt", "", "c.txt"},
        {"/c.txt", "c.txt", "", "/c.txt"},
        {"a//", "", "a/", "a/"},
        {"C:\\x\\", "", "C:\\x", "C:\\x"},
        {"", "", "", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(GetFileName(c.path), c.name) << c.path;
        EXPECT_EQ(GetFileDirectory(c.path), c.directory) << c.path;
        EXPECT_EQ(RemoveTrailingSlash(c.path), c.noTrailing) << c.path;
    }
}

// A backslash in either input turns the result's separators into backslashes. A bare "C:" gets no
// separator added, and "/x" keeps the base's drive.
TEST(ResolveRelativePath, Table)
{
    struct Case {
        const char* relative;
        const char* base;
        const char* out;
    } cases[] = {
        {"images/a.png", "fonts/big", "fonts/big/images/a.png"},
        {"images/a.png", "fonts\\big", "fonts\\big\\images\\a.png"},
        {"../a.png", "fonts/big/", "fonts/a.png"},
        {"C:/x.png", "fonts/big", "C:/x.png"},
        {"../../x", "a/", "../x"},
        {"/x", "D:/a/b", "D:/x"},
        {"./a/./b.png", "base", "base/a/b.png"},
        {"../x", "a/../", "a/../../x"},       // a ".." in the base stays and grows
        {"x.png", "", "x.png"},
        {"x.png", "C:", "C:x.png"},
        {"sub\\x.png", "dir/", "dir\\sub\\x.png"},
        {"a/b", "/", "/a/b"},
        {"../x", "/", "/x"},                  // nothing above the root
        {"../../x", "/a/", "/x"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ResolveRelativePath(c.relative, c.base), c.out) << c.relative << " | " << c.base;
}

TEST(AppDataFolder, SetThenGet)
{
    const std::string old = GetAppDataFolder();
    SetAppDataFolder("/data/Morvik/Tolvane/");
    // EXPECT rather than ASSERT, so a mismatch still reaches the restore below.
    EXPECT_EQ(GetAppDataFolder(), "/data/Morvik/Tolvane/");
    SetAppDataFolder(old);
}
