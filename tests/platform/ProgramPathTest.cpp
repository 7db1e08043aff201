#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <sys/wait.h>
#include <unistd.h>

#include "platform/instance/ProgramPath.h"
#include "support/TempFolder.h"

namespace fs = std::filesystem;

// Run by the test below in a copy of this program; writes what it finds to a file.
TEST(ProgramPath, ReportToFile)
{
    const char* out = std::getenv("TOLVANE_PROGRAM_PATH_OUT");
    if (!out)
        GTEST_SKIP() << "helper of ReadsLongPathsWhole";
    std::ofstream(out) << GetProgramPath();
}

TEST(ProgramPath, ReadsLongPathsWhole)
{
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
    fs::create_hard_link(self, copy, error);
    if (error)
        fs::copy_file(self, copy);
    const std::string report = folder.File("path.txt");

    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::setenv("TOLVANE_PROGRAM_PATH_OUT", report.c_str(), 1);
        ::execl(copy.c_str(), copy.c_str(), "--gtest_filter=ProgramPath.ReportToFile", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(ReadFileBytes(report), copy.string());
}
