// Processor time of the whole application idling: the real application object
// with its window, renderer, sound and loop, nothing changing on screen, for ten
// seconds. Reported as the fraction of one core used (goal: under 0.02).

#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <string>
#include <thread>

#include "shell/GameApp.h"

namespace {

double ProcessCpuSeconds()
{
    timespec time{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &time);
    return static_cast<double>(time.tv_sec) + time.tv_nsec * 1e-9;
}

// The run keeps its settings, data and lock away from the user's own.
std::string PrivateHome()
{
    char pattern[] = "/tmp/tolvane-bench-XXXXXX";
    const char* made = mkdtemp(pattern);
    const std::string home = made ? made : "/tmp";
    for (const char* folder : {"config", "data", "runtime"})
        std::filesystem::create_directories(home + "/" + folder);
    setenv("XDG_CONFIG_HOME", (home + "/config").c_str(), 1);
    setenv("XDG_DATA_HOME", (home + "/data").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", (home + "/runtime").c_str(), 1);
    return home;
}

void BM_IdleApplication(benchmark::State& state)
{
    const std::string home = PrivateHome();
    const auto seconds = std::chrono::seconds(state.range(0));
    for (auto _ : state) {
        GameApp app("Tolvane", "v1.0", 1280, 720);
        app.mIsWindowed = state.range(1) != 0;  // a fresh user starts full screen; a stored setting may say otherwise
        app.Init();
        if (app.mShutdown) {
            state.SkipWithError("the application did not start");
            break;
        }
        std::thread stopper([&app, seconds] {
            std::this_thread::sleep_for(seconds);
            app.Shutdown();  // from another thread: the loop carries it out
        });
        const double cpuStart = ProcessCpuSeconds();
        const auto wallStart = std::chrono::steady_clock::now();
        app.Start();
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
        state.counters["core_fraction"] = (ProcessCpuSeconds() - cpuStart) / wall;
        state.counters["updates_per_s"] = app.GetScheduler().UpdateCount() / wall;
        state.counters["frames"] = app.GetScheduler().DrawCount();
        state.SetLabel(app.mIsWindowed ? "windowed" : "full screen");
        stopper.join();
    }
    std::filesystem::remove_all(home);
}

}  // namespace

BENCHMARK(BM_IdleApplication)->Args({10, 1})->Args({10, 0})->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
