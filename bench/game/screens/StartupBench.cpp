// The whole start-up of the game on its full data: from making the application object
// to the title screen with its play button open, that is shown and done loading (goal:
// under 3 s in Release), on the built main.pak, offscreen, the logo and splash screens
// left to run their own time. Also the time to the end of loading alone (loading_ms),
// and the size of the pack.

#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "game/screens/MyGameApp.h"
#include "support/PrivateHome.h"

namespace {

void BM_StartupToTitlePlay(benchmark::State& state)
{
    const std::string pak = std::string(TOLVANE_BINARY_DIR) + "/main.pak";
    std::error_code error;
    const auto pakBytes = std::filesystem::file_size(pak, error);
    if (error) {
        state.SkipWithError("main.pak is not built");
        return;
    }
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    setenv("TOLVANE_HEADLESS", "1", 1);
    const std::string home = PrivateHome();
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        auto app = std::make_unique<MyGameApp>();
        app->mSaveProfilesOnExit = false;
        app->SetCommandLine("-changedir=\"" + std::string(TOLVANE_BINARY_DIR) + "\"");
        std::chrono::steady_clock::time_point ready{}, loaded{};
        MyGameApp* running = app.get();
        app->SetIdleWait([running, &ready, &loaded](int ms) {
            if (ms > 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(ms));
            else
                std::this_thread::yield();
            const auto now = std::chrono::steady_clock::now();
            if (running->mLoadingDone && loaded == std::chrono::steady_clock::time_point{})
                loaded = now;
            if (running->mStartScreenStep >= 3 && running->mLoadingDone && ready == std::chrono::steady_clock::time_point{}) {
                ready = now;
                running->Shutdown();
            }
        });
        app->Init();
        if (app->mShutdown) {
            state.SkipWithError("the application did not start");
            break;
        }
        app->Start();
        if (ready == std::chrono::steady_clock::time_point{}) {
            state.SkipWithError("the title screen never opened its play button");
            break;
        }
        state.SetIterationTime(std::chrono::duration<double>(ready - start).count());
        state.counters["loading_ms"] = std::chrono::duration<double, std::milli>(loaded - start).count();
        app.reset();
    }
    state.counters["pack_bytes"] = static_cast<double>(pakBytes);
    std::filesystem::remove_all(home);
}

}  // namespace

BENCHMARK(BM_StartupToTitlePlay)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
