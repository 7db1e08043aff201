/*
 * Checks that the program finds its own full path even when that path is long. The test places a
 * copy of its executable in a deep folder and runs it; the copy writes its path to a report file,
 * which the parent compares.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <sys/wait.h>
#include <unistd.h>

#include "platform/instance/ProgramPath.h"
#include "support/TempFolder.h"

namespace fs = std::filesystem;

namespace {
// A copy of this program started by the test below only writes what it finds and ends.
const bool gReportedProgramPath = [] {
    // This runs during static initialisation, before main, so the copy ends without running any
    // tests.
    if (const char* out = std::getenv("TOLVANE_PROGRAM_PATH_OUT")) {
        std::ofstream(out) << GetProgramPath();
        std::_Exit(0);
    }
    return false;
}();
}  // namespace

TEST(ProgramPath, ReadsLongPathsWhole)
{
    ASSERT_FALSE(gReportedProgramPath);
    const std::string self = GetProgramPath();
    ASSERT_FALSE(self.empty());
    ASSERT_EQ(self.front(), '/');

    TempFolder folder;
    fs::path deep = folder.Path();
    while (deep.string().size() < 400)
        deep /= "a-rather-long-folder-name";
    fs::create_directories(deep);
    const fs::path copy = deep / "tolvane-copy";
    std::error_code error;
    // A hard link cannot cross file systems, so a real copy is made when linking fails.
    fs::create_hard_link(self, copy, error);
    if (error)
        fs::copy_file(self, copy);
    const std::string report = folder.File("path.txt");

    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::setenv("TOLVANE_PROGRAM_PATH_OUT", report.c_str(), 1);
        ::execl(copy.c_str(), copy.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    // 127 here would mean that execl failed and the copy never ran.
    ASSERT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(ReadFileBytes(report), copy.string());
}
