// The framework globals against the start-up and exit code of other files: usable
// from a static initializer that runs before theirs, still there for its destructor.

#include "graphics/Color.h"
#include "platform/gpu/soft/SoftAdapter.h"
#include "platform/window/FakeWindow.h"
#include "resources/AssetIds.h"
#include "resources/Constants.h"
#include "resources/Localization.h"
#include "shell/GameApp.h"
#include "support/HeadlessDriver.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace {

// A static object of this file: its constructor runs during start-up, in an order
// against the library's files that nothing fixes.
struct EarlyUser {
    EarlyUser()
    {
        missingInt = Constants::GetInt(L"early.missing");
        missingReal = Constants::GetReal(L"early.missing");
        missingColor = Constants::GetColor(L"early.missing");
        missingText = Localization::GetText(L"early.missing");
        missingSound = gSoundMap().Get(L"early.sound");
        gIntConstantMap().Set(L"early.set", 42);
    }
    ~EarlyUser()
    {
        if (reportAtExit)
            std::fprintf(stderr, "at exit: early.set=%d exit.set=%d loaded=%d\n", gIntConstantMap().Get(L"early.set"),
                         gIntConstantMap().Get(L"exit.set"), gIntConstantMap().Get(L"loaded"));
    }

    int missingInt = -1;
    float missingReal = -1;
    Color missingColor{1, 2, 3, 4};
    std::wstring missingText = L"unset";
    int missingSound = -1;
    bool reportAtExit = false;
};

EarlyUser gEarlyUser;

gpu::Adapter* MakeSoftAdapter(void*)
{
    return new gpu::soft::SoftAdapter(gpu::soft::AdapterConfig::ForDesktop(1366, 768));
}

// Its loading work ends only after the main thread has started to leave, with a registry write.
class LateLoadingApp : public GameApp {
public:
    LateLoadingApp() : GameApp("Tolvane", "v1.0", 1280, 720) {}
    void LoadResources() override
    {
        GameApp::LoadResources();
        while (!leaving.load())
            std::this_thread::yield();
        // Long enough for an exit that did not wait to be over; a waiting one passes anyway.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        gIntConstantMap().Set(L"loaded", 1);
    }
    std::atomic<bool> leaving{false};
};

} // namespace

TEST(FrameworkGlobalsTest, LookupsBeforeAnyFileLoadedGetTheRegistryDefaults)
{
    EXPECT_EQ(gEarlyUser.missingInt, 0);
    EXPECT_EQ(gEarlyUser.missingReal, 0.0f);
    EXPECT_EQ(gEarlyUser.missingColor, gColorWhite) << "a missing colour leaves a tint as it is";
    EXPECT_EQ(gEarlyUser.missingText, L"");
    EXPECT_EQ(gEarlyUser.missingSound, 0);
}

TEST(FrameworkGlobalsTest, AnEntryMadeDuringStartUpSurvivesTheRegistrysOwnStartUp)
{
    EXPECT_EQ(gIntConstantMap().Get(L"early.set"), 42);
}

TEST(FrameworkGlobalsTest, LeavingThroughExitKeepsTheRegistriesForEarlierStaticObjects)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            gIntConstantMap().Set(L"exit.set", 7);
            gEarlyUser.reportAtExit = true;
            std::exit(3);
        },
        ::testing::ExitedWithCode(3), "at exit: early.set=42 exit.set=7 loaded=0");
}

TEST(FrameworkGlobalsTest, TheApplicationsExitWaitsForItsThreadsBeforeTheGlobalsGo)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            gpu::SetAdapterFactory(MakeSoftAdapter, nullptr);
            // Static, so that exit removes the driver's folders and the application stays reachable.
            static HeadlessDriver driver;
            static LateLoadingApp* app = new LateLoadingApp();
            app->SetWindow(std::make_unique<FakeWindow>());
            driver.Init(*app);
            app->StartCursorThread();
            app->StartLoadingThread();
            gEarlyUser.reportAtExit = true;
            app->leaving = true;
            app->DoExit(4);
        },
        ::testing::ExitedWithCode(4), "at exit: early.set=42 exit.set=0 loaded=1");
}
