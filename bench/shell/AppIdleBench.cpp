// Processor time of the whole application idling: the real application object
// with its window, renderer, sound and loop, nothing changing on screen, for ten
// seconds after it has settled (its start-up screens done). Reported as the fraction of one core
// used: core_fraction over the whole run from the start, settled_core_fraction over the idle
// seconds alone (goal: under 0.02).
//
// Offscreen (SDL's offscreen driver) and, when TOLVANE_IDLE_DISPLAY names an X display
// (for example an Xvfb server: Xvfb :57 -screen 0 1920x1080x24), on that display through
// SDL's X11 driver, windowed and full screen. The offscreen driver has no desktop, so
// "windowed" there is the same frame size as full screen.

#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "shell/GameApp.h"
#include "support/PrivateHome.h"

namespace {

double ProcessCpuSeconds()
{
    timespec time{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &time);
    return static_cast<double>(time.tv_sec) + time.tv_nsec * 1e-9;
}

// The video driver and display for one run, put back afterwards.
class VideoTarget {
public:
    explicit VideoTarget(const char* display)
    {
        Keep("SDL_VIDEODRIVER");
        Keep("DISPLAY");
        if (display) {
            setenv("SDL_VIDEODRIVER", "x11", 1);
            setenv("DISPLAY", display, 1);
        } else {
            setenv("SDL_VIDEODRIVER", "offscreen", 1);
        }
    }
    ~VideoTarget()
    {
        for (const auto& [name, value] : mSaved) {
            if (value)
                setenv(name.c_str(), value->c_str(), 1);
            else
                unsetenv(name.c_str());
        }
    }

private:
    void Keep(const char* name)
    {
        const char* value = std::getenv(name);
        mSaved.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
    }
    std::vector<std::pair<std::string, std::optional<std::string>>> mSaved;
};

// The start-up screens animate while the data loads; the application is idle some seconds in.
constexpr auto kSettle = std::chrono::seconds(6);

void BM_IdleSettledApplication(benchmark::State& state)
{
    const char* display = nullptr;
    if (state.range(2) != 0) {
        display = std::getenv("TOLVANE_IDLE_DISPLAY");
        if (!display || !*display) {
            state.SkipWithError("no X display given: set TOLVANE_IDLE_DISPLAY (see README)");
            return;
        }
    }
    VideoTarget target(display);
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
        // The start (loading, the first screens coming in) and then the settled idle, apart.
        double settledCpu = 0, settledWall = 1;
        std::thread stopper([&app, seconds, &settledCpu, &settledWall] {
            std::this_thread::sleep_for(kSettle);
            const double cpu0 = ProcessCpuSeconds();
            const auto wall0 = std::chrono::steady_clock::now();
            std::this_thread::sleep_for(seconds);
            settledCpu = ProcessCpuSeconds() - cpu0;
            settledWall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wall0).count();
            app.Shutdown();  // from another thread: the loop carries it out
        });
        const double cpuStart = ProcessCpuSeconds();
        const auto wallStart = std::chrono::steady_clock::now();
        app.Start();
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
        stopper.join();
        state.counters["core_fraction"] = (ProcessCpuSeconds() - cpuStart) / wall;
        state.counters["settled_core_fraction"] = settledCpu / settledWall;
        state.counters["updates_per_s"] = app.GetScheduler().UpdateCount() / wall;
        state.counters["frames"] = app.GetScheduler().DrawCount();
        state.SetLabel(std::string(app.mIsWindowed ? "windowed" : "full screen") +
                       (display ? std::string(" on ") + display : std::string(" offscreen")));
    }
    std::filesystem::remove_all(home);
}

}  // namespace

// Arguments: idle seconds (after the settling ones), windowed, on the X display of TOLVANE_IDLE_DISPLAY.
BENCHMARK(BM_IdleSettledApplication)
    ->Args({10, 1, 0})
    ->Args({10, 0, 0})
    ->Args({10, 1, 1})
    ->Args({10, 0, 1})
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();
