/*
 * Runs the folder helpers against the real file system, each test inside its own TempFolder. Trees
 * are built with CreateDirectories and WriteFileBytes, then checked through lstat, stat or
 * ReadFileBytes. The deletion tests matter most, as they pin down what DeleteDirectoryTree must
 * leave untouched.
 */
#include "base/StringUtils.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include <sys/stat.h>
#include <unistd.h>

namespace {
// Uses lstat, so a symbolic link counts as existing even when its target is gone.
bool Exists(const std::string& path)
{
    struct stat info;
    return ::lstat(path.c_str(), &info) == 0;
}
// Uses stat, so a link to a folder counts as a folder.
bool IsDir(const std::string& path)
{
    struct stat info;
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}
} // namespace

TEST(CreateDirectories, MakesEveryLevelWithEitherSeparator)
{
    TempFolder temp;
    CreateDirectories(temp.Path() + "/a\\b/c");
    EXPECT_TRUE(IsDir(temp.File("a/b/c")));
    CreateDirectories(temp.Path() + "/a/b/c/"); // already there, trailing separator
    // An empty path has no level to create and must simply return.
    CreateDirectories("");
    EXPECT_TRUE(IsDir(temp.File("a/b/c")));
}

TEST(DeleteDirectoryTree, RemovesFilesAndSubfolders)
{
    TempFolder temp;
    const std::string root = temp.File("tree");
    CreateDirectories(root + "/x/y");
    ASSERT_TRUE(WriteFileBytes(root + "/f.txt", "1"));
    ASSERT_TRUE(WriteFileBytes(root + "/x/y/g.txt", "2"));
    // The trailing backslash must be accepted as a separator, not taken as part of the name.
    DeleteDirectoryTree(root + "\\");
    EXPECT_FALSE(Exists(root));
    DeleteDirectoryTree(root); // no such folder: nothing happens
}

TEST(DeleteDirectoryTree, OneCharacterPathIsLeftAlone)
{
    // A relative name inside a private folder, so that a broken guard cannot reach "/".
    TempFolder temp;
    CreateDirectories(temp.File("d"));
    ASSERT_TRUE(WriteFileBytes(temp.File("d/f.txt"), "1"));
    // With a null buffer getcwd allocates the result, hence the free below.
    char* old = ::getcwd(nullptr, 0);
    ASSERT_NE(old, nullptr);
    ASSERT_EQ(::chdir(temp.Path().c_str()), 0);
    DeleteDirectoryTree("d");
    const bool kept = Exists(temp.File("d/f.txt"));
    // The working directory belongs to the whole process, so it is restored before the result is
    // checked; later tests then start from the usual place.
    EXPECT_EQ(::chdir(old), 0);
    std::free(old);
    EXPECT_TRUE(kept);
}

TEST(DeleteDirectoryTree, NeverFollowsSymbolicLinks)
{
    TempFolder temp;
    const std::string outside = temp.File("outside");
    CreateDirectories(outside);
    ASSERT_TRUE(WriteFileBytes(outside + "/keep.txt", "keep"));
    const std::string root = temp.File("tree");
    CreateDirectories(root);
    // One link to a folder and one to a file: both must be removed as links, with their targets
    // left in place.
    ASSERT_EQ(::symlink(outside.c_str(), (root + "/dirlink").c_str()), 0);
    ASSERT_EQ(::symlink((outside + "/keep.txt").c_str(), (root + "/filelink").c_str()), 0);

    DeleteDirectoryTree(root);
    EXPECT_FALSE(Exists(root));
    EXPECT_EQ(ReadFileBytes(outside + "/keep.txt"), "keep");

    // A link named as the folder itself is not entered either.
    ASSERT_EQ(::symlink(outside.c_str(), root.c_str()), 0);
    // Only the target's content is checked; whether the link itself remains is left open.
    DeleteDirectoryTree(root);
    EXPECT_EQ(ReadFileBytes(outside + "/keep.txt"), "keep");
}

TEST(GrantAllUsersAccess, SucceedsAndLeavesPermissions)
{
    TempFolder temp;
    struct stat before;
    ASSERT_EQ(::stat(temp.Path().c_str(), &before), 0);
    EXPECT_TRUE(GrantAllUsersAccess(temp.Path()));
    struct stat after;
    ASSERT_EQ(::stat(temp.Path().c_str(), &after), 0);
    EXPECT_EQ(before.st_mode, after.st_mode);
}
