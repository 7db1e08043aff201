// Faults that nothing handles end the process by their signal after the report.

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <thread>

#include "platform/crash/FaultSignals.h"
#include "platform/window/FakeWindow.h"
#include "shell/CrashCatcher.h"
#include "shell/CrashDialogs.h"
#include "shell/VeltoAppBase.h"
#include "support/TempFolder.h"

namespace {

// The clipboard as a file, so that the test sees what the dying process put there.
class ClipboardFileWindow : public FakeWindow {
public:
    // The temporary stream is closed at the end of the statement, so the text reaches the file
    // before the process dies. The relative name puts it in the fixture folder, where the parent
    // can read it.
    bool SetClipboardText(const std::string& text) override
    {
        std::ofstream("clipboard.txt", std::ios::binary) << text;
        return true;
    }
};

// Being volatile, it must be read on each call, so the compiler cannot assume the recursion is
// endless and drop it.
volatile bool gKeepGoing = true;

// Uses up the stack reliably: noinline keeps a frame per call, the volatile array makes each at
// least 512 bytes, and adding frame[0] after the inner call prevents it from becoming a loop.
__attribute__((noinline)) int Recurse(int depth)
{
    volatile char frame[512];
    frame[0] = static_cast<char>(depth);
    return (gKeepGoing ? Recurse(depth + 1) : 0) + frame[0];
}

class CrashDeathTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The fast style forks and runs the statement directly. The threadsafe style would start
        // the program again, and SetUp would then give the child a folder the parent does not
        // read.
        GTEST_FLAG_SET(death_test_style, "fast");  // the child keeps this folder
        std::filesystem::current_path(mFolder.Path());
    }
    void TearDown() override { std::filesystem::current_path(TOLVANE_BINARY_DIR); }

    std::string CrashFile() { return ReadFileBytes(mFolder.File("crash.txt")); }

    TempFolder mFolder;
};

TEST_F(CrashDeathTest, FaultOnASecondThread)
{
    // The statement runs in a forked child, so its death leaves this process alive to read the
    // report from disk.
    EXPECT_EXIT(
        {
            std::thread([] {
                CrashThreadStack stack;
                crash::RaiseAccessViolation();
            }).join();
        },
        ::testing::KilledBySignal(SIGSEGV), "Exception: Access Violation");
    const std::string report = CrashFile();
    // Searching backwards from position 0 can match only at the start, so this means the report
    // begins with the text.
    EXPECT_EQ(report.rfind("Exception: Access Violation (code 0xc0000005) at address ", 0), 0u) << report;
    // A doubled carriage return would mean that line ends were converted twice.
    EXPECT_EQ(report.find("\r\r\n"), std::string::npos);
    EXPECT_EQ(report.substr(report.size() - 2), "\r\n");
}

TEST_F(CrashDeathTest, StackOverflowStillReports)
{
    EXPECT_EXIT(
        {
            std::thread([] {
                // A handler cannot run on a stack that is already full, and an alternate signal
                // stack belongs to one thread, so this must be in place before the recursion
                // starts.
                CrashThreadStack stack;
                Recurse(0);
            }).join();
        },
        ::testing::KilledBySignal(SIGSEGV), "Stack Overflow");
    EXPECT_NE(CrashFile().find("Exception: Stack Overflow (code 0xc00000fd)"), std::string::npos);
    // The main thread's stack was set up before main ran.
    std::filesystem::remove(mFolder.File("crash.txt"));
    // The first child's report was removed just above, so the check below can only be met by this
    // child's.
    EXPECT_EXIT(Recurse(0), ::testing::KilledBySignal(SIGSEGV), "Stack Overflow");
    EXPECT_NE(CrashFile().find("Exception: Stack Overflow (code 0xc00000fd)"), std::string::npos);
}

TEST_F(CrashDeathTest, UncaughtExceptionIsAnUnknownOne)
{
    // An exception that leaves a thread function calls std::terminate, which aborts. Hence
    // SIGABRT, and a report that does not give the exception's type.
    EXPECT_EXIT(std::thread([] { throw std::runtime_error("nobody catches this"); }).join(),
                ::testing::KilledBySignal(SIGABRT), "Unknown exception");
    EXPECT_EQ(CrashFile().rfind("Unknown exception: (code 0xe0000006)", 0), 0u);
}

TEST_F(CrashDeathTest, OneReportAtMost)
{
    // Two threads fault together: the second waits while the first reports.
    EXPECT_EXIT(
        {
            std::atomic<int> ready{0};
            auto fault = [&] {
                CrashThreadStack stack;
                ++ready;
                // Each thread spins until both have arrived, so the two faults fall as close
                // together as possible.
                while (ready < 2) {
                }
                crash::RaiseAccessViolation();
            };
            std::thread first(fault);
            std::thread second(fault);
            first.join();
            second.join();
        },
        ::testing::KilledBySignal(SIGSEGV), "Access Violation");
    const std::string report = CrashFile();
    EXPECT_EQ(report.find("Exception: "), 0u);
    // The first match is at 0, so searching from 1 finds any second report in the file.
    EXPECT_EQ(report.find("Exception: ", 1), std::string::npos);
}

// A crash window that faults itself.
class FaultingUi : public HeadlessCrashUi {
public:
    // Faults at a point where a report is already under way, which is the case the next test
    // needs.
    void Open(const CrashWindowLayout&) override { crash::RaiseAccessViolation(); }
};

TEST_F(CrashDeathTest, AFaultWhileReportingEndsTheProcess)
{
    // Covers both ways into the report. Even when abort comes first, the process ends by SIGSEGV,
    // because the later fault in the window is what kills it.
    for (const bool abortFirst : {false, true}) {
        EXPECT_EXIT(
            {
                static FaultingUi ui;
                SetCrashUiForTests(&ui);
                if (abortFirst)
                    std::abort();
                crash::RaiseAccessViolation();
            },
            ::testing::KilledBySignal(SIGSEGV), "");
        // The file was written before the window opened.
        EXPECT_NE(CrashFile().find(abortFirst ? "Unknown exception: (code 0xe0000006)" : "Access Violation"),
                  std::string::npos);
    }
}

TEST_F(CrashDeathTest, ClipboardGetsTheReportWithoutMapInformation)
{
    // A map whose symbols cover the start of every segment names every logical address.
    std::string map;
    // For section 1 this gives " 0001:00000000", then the name seg1. With an entry at offset 0 of
    // each section, any address in sections 1 to 9 has a symbol at or before it.
    for (int section = 1; section <= 9; ++section)
        map += " 000" + std::to_string(section) + ":00000000       seg" + std::to_string(section) + " 0 f x.o\n";
    WriteFileBytes(mFolder.File("test.map"), map);
    EXPECT_EXIT(
        {
            auto* app = new VeltoAppBase();
            app->SetWindow(std::make_unique<ClipboardFileWindow>());
            crash::RaiseAccessViolation();
        },
        ::testing::KilledBySignal(SIGSEGV), "");
    const std::string clipboard = ReadFileBytes(mFolder.File("clipboard.txt"));
    const std::string report = CrashFile();
    // The clipboard keeps the bare section number, while the file shows the symbol name for the
    // same address.
    EXPECT_NE(clipboard.find("\r\nLogical Address: 000"), std::string::npos) << clipboard;
    EXPECT_NE(report.find("\r\nLogical Address: seg"), std::string::npos) << report;
    EXPECT_NE(report.find("\r\nProduct: Product\r\n"), std::string::npos);
    // Both texts start alike, so they describe the same fault and differ only in the map details.
    EXPECT_EQ(report.substr(0, 40), clipboard.substr(0, 40));
}

TEST_F(CrashDeathTest, TheProgramWithCrashOnItsCommandLine)
{
    const std::string program = std::string(TOLVANE_BINARY_DIR) + "/tolvane";
    // The build writes the program's map beside it; the report reads the current folder's.
    std::filesystem::copy_file(std::string(TOLVANE_BINARY_DIR) + "/tolvane.map", mFolder.File("tolvane.map"));
    // Uses fork and exec because the real program is to be run, not a statement of this one. It
    // inherits the working directory, so its crash.txt lands in the fixture folder.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        execl(program.c_str(), program.c_str(), "-crash", static_cast<char*>(nullptr));
        // Reached only if the program could not be started. _exit skips the exit handlers copied
        // from the parent, and a normal exit then fails the WIFSIGNALED check.
        _exit(127);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << status;
    EXPECT_EQ(WTERMSIG(status), SIGSEGV);
    const std::string report = CrashFile();
    EXPECT_EQ(report.rfind("Exception: Access Violation (code 0xc0000005)", 0), 0u) << report;
    EXPECT_NE(report.find("\r\nModule: tolvane\r\n"), std::string::npos);
    // A function name with an offset instead of a bare address shows that the map was found and
    // used.
    EXPECT_NE(report.find("\r\nLogical Address: crash::RaiseAccessViolation()+0x"), std::string::npos) << report;
    EXPECT_NE(report.find("src/platform/crash/FaultSignals.cpp line "), std::string::npos);
    // The caller appears as well, so the report follows the call stack beyond the faulting
    // function.
    EXPECT_NE(report.find(" VeltoAppBase::ApplyCommandLineParam("), std::string::npos);
}

}  // namespace
