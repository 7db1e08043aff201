/*
 * Checks how the program ends, by starting the built binary through the shell and looking at its
 * exit code and error output. One test gives it arguments it must refuse; the other starts it
 * while an application in this process is already running on the same folder. The driver supplies
 * the folders and settings, and must exist before the program is started.
 */
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "game/screens/MyGameApp.h"
#include "platform/gpu/soft/SoftAdapter.h"
#include "platform/window/FakeWindow.h"
#include "support/HeadlessDriver.h"

namespace {

// Runs the built program with the arguments; its exit code, -1 when it did not end normally.
int RunProgram(const std::string& arguments, const std::string& errorFile)
{
    const std::string command =
        std::string("'") + TOLVANE_BINARY_DIR + "/tolvane' " + arguments + " >/dev/null 2>'" + errorFile + "'";
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

TEST(ProgramExit, ARefusedStartEndsWithAFailureCodeAndTheReasonAndLeavesTheSettingsAsTheyWere)
{
    struct Case {
        const char* what;
        std::string arguments;
        const char* reason;
    } cases[] = {
        {"a bad command line", "-nosuchswitch=1", "Invalid command line parameter: -nosuchswitch"},
        {"a folder that cannot be entered", "-changedir=/nonexistent/tolvane", "Cannot change to the folder /nonexistent/tolvane"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HeadlessDriver driver;  // private folders for the program's run
        driver.StoreSetting("InProgress", 0);
        driver.StoreSetting("MusicVolume", 40);
        const std::string before = ReadFileBytes(driver.SettingsFile());
        // Without stored settings the comparison at the end could pass on two missing files.
        ASSERT_NE(before, "");
        const std::string errors = driver.ProgramFolder() + "/errors.txt";
        const int code = RunProgram(c.arguments, errors);
        EXPECT_NE(code, 0);
        // Tells a refusal with an exit code from a run that did not end normally.
        EXPECT_NE(code, -1);
        EXPECT_NE(ReadFileBytes(errors).find(c.reason), std::string::npos) << ReadFileBytes(errors);
        // The next start does not take the refused one for a crash.
        EXPECT_EQ(ReadFileBytes(driver.SettingsFile()), before);
    }
}

gpu::Adapter* MakeSoftAdapter(void*)
{
    return new gpu::soft::SoftAdapter(gpu::soft::AdapterConfig::ForDesktop(1366, 768));
}

TEST(ProgramExit, ASecondCopyHandsOverToTheRunningOneAndEndsWithZero)
{
    HeadlessDriver driver;
    gpu::SetAdapterFactory(MakeSoftAdapter, nullptr);
    auto app = std::make_unique<MyGameApp>();
    auto owned = std::make_unique<FakeWindow>();
    // The window moves into the application, so this pointer is good only until app.reset().
    FakeWindow* window = owned.get();
    app->SetWindow(std::move(owned));
    driver.Init(*app);
    ASSERT_FALSE(app->mShutdown);
    // RunProgram does not return -2, so the value shows whether the step at 100 ran at all.
    int second = -2;
    const std::string errors = driver.ProgramFolder() + "/errors.txt";
    // The same folder makes it a second copy of this application. The step blocks until that copy
    // has ended.
    driver.At(100, [&] { second = RunProgram("-changedir=\"" + driver.ProgramFolder() + "\"", errors); });
    int frontRequests = 0;
    driver.At(300, [&] {
        frontRequests = window->FrontRequests();
        DeferredMessage close;
        close.kind = MessageKind::Close;
        window->Inject(close);
    });
    EXPECT_EQ(driver.Run(), 0);
    EXPECT_EQ(second, 0);
    // The running copy was asked to come forward.
    EXPECT_GE(frontRequests, 1);
    app.reset();
    // Comes after the application is gone, so nothing is left running when the factory is
    // withdrawn.
    gpu::SetAdapterFactory(nullptr, nullptr);
}
