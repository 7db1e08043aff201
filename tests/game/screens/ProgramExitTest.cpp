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

TEST(ProgramExit, ABadCommandLineRefusesTheStartWithAFailureCode)
{
    HeadlessDriver driver;  // private folders for the program's run
    const std::string errors = driver.ProgramFolder() + "/errors.txt";
    const int code = RunProgram("-nosuchswitch=1", errors);
    EXPECT_NE(code, 0);
    EXPECT_NE(code, -1);
    EXPECT_NE(ReadFileBytes(errors).find("Invalid command line parameter: -nosuchswitch"), std::string::npos);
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
    FakeWindow* window = owned.get();
    app->SetWindow(std::move(owned));
    driver.Init(*app);
    ASSERT_FALSE(app->mShutdown);
    int second = -2;
    const std::string errors = driver.ProgramFolder() + "/errors.txt";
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
    gpu::SetAdapterFactory(nullptr, nullptr);
}
