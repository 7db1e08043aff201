/*
 * Checks that a file is written or replaced as a whole, with its exact bytes, and that a write
 * that fails reports why and leaves no temporary file. Each test works in its own temporary folder
 * and counts the entries there afterwards to find leftovers.
 */
#include "platform/AtomicFile.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "support/TempFolder.h"

namespace {

size_t CountEntries(const std::string& folder)
{
    size_t n = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder))
        ++n;
    return n;
}

}  // namespace

TEST(AtomicFile, WritesAndReplacesAWholeFile)
{
    TempFolder dir;
    const std::string path = dir.File("profiles.xml");
    // The explicit length of 6 keeps the trailing NUL, which a plain C string would drop.
    ASSERT_TRUE(WriteFileAtomically(path, std::string("first\0", 6)));
    EXPECT_EQ(ReadFileBytes(path), std::string("first\0", 6));
    ASSERT_TRUE(WriteFileAtomically(path, "second"));
    EXPECT_EQ(ReadFileBytes(path), "second");
    EXPECT_EQ(CountEntries(dir.Path()), 1u) << "no temporary file stays behind";
}

TEST(AtomicFile, AFailedWriteKeepsTheOldFileAndLeavesNothingBehind)
{
    TempFolder dir;
    std::string error;
    EXPECT_FALSE(WriteFileAtomically(dir.File("missing/profiles.xml"), "x", &error));
    EXPECT_NE(error.find("cannot create"), std::string::npos) << error;

    // A folder in the way: the rename fails after the data was written.
    std::filesystem::create_directories(dir.File("taken/inside"));
    error.clear();
    EXPECT_FALSE(WriteFileAtomically(dir.File("taken"), "x", &error));
    EXPECT_NE(error.find("cannot rename"), std::string::npos) << error;
    EXPECT_TRUE(std::filesystem::is_directory(dir.File("taken/inside")));
    // Only "taken" remains, since the count does not descend into subfolders.
    EXPECT_EQ(CountEntries(dir.Path()), 1u);
}
