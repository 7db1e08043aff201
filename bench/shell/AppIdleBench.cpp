// Processor time of the whole application idling: the real application object
// with its window, renderer, sound and loop, nothing changing on screen, for ten
// seconds. Reported as the fraction of one core used (goal: under 0.02).
//
// The measured seconds start once the start-up has settled: loading is done and the
// start screens have stopped changing, so that frames come only from the full redraw
// once a second (two frames in a row at least 900 ms apart). The start-up before that
// is reported on its own (startup_s, startup_core_fraction).
//
// Offscreen (SDL's offscreen driver) and, when TOLVANE_IDLE_DISPLAY names an X display
// (for example an Xvfb server: Xvfb :57 -screen 0 1920x1080x24), on that display through
// SDL's X11 driver, windowed and full screen. The offscreen driver's desktop (1024x768)
// cannot hold the 1280x720 window, so the program goes full screen there: offscreen
// runs full screen only. A run that does not get the mode it asked for fails.

#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <optional>
#include <string>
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

double WallSeconds()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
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

// The application with a watch on its own main thread: every update looks at the frame
// count, finds the moment the start-up settled, and ends the run the given seconds later.
class WatchedApp : public GameApp {
public:
    WatchedApp(double seconds, double settleLimit)
        : GameApp("Tolvane", "v1.0", 1280, 720), mSeconds(seconds), mSettleLimit(settleLimit)
    {
    }

    void UpdateOneStep() override
    {
        GameApp::UpdateOneStep();
        const double now = WallSeconds();
        const int frames = GetScheduler().DrawCount();
        if (frames != mLastFrames) {
            mPreviousFrameWall = mLastFrameWall;
            mLastFrameWall = now;
            mLastFrames = frames;
        }
        if (!mMeasuring) {
            const bool settled = LoadingCompletedHandled() && mPreviousFrameWall > 0 &&
                                 mLastFrameWall - mPreviousFrameWall >= 0.9;
            if (settled) {
                mMeasuring = true;
                mSettleWall = now;
                mSettleCpu = ProcessCpuSeconds();
                mSettleFrames = frames;
                mSettleUpdates = GetScheduler().UpdateCount();
            } else if (now - mStartWall > mSettleLimit) {
                Shutdown();
            }
        } else if (!mDone && now - mSettleWall >= mSeconds) {
            mDone = true;
            mEndWall = now;
            mEndCpu = ProcessCpuSeconds();
            mEndFrames = frames;
            mEndUpdates = GetScheduler().UpdateCount();
            Shutdown();
        }
    }

    double mSeconds, mSettleLimit;
    double mStartWall = 0, mStartCpu = 0;
    double mLastFrameWall = 0, mPreviousFrameWall = 0;
    int mLastFrames = -1;
    bool mMeasuring = false, mDone = false;
    double mSettleWall = 0, mSettleCpu = 0, mEndWall = 0, mEndCpu = 0;
    int mSettleFrames = 0, mSettleUpdates = 0, mEndFrames = 0, mEndUpdates = 0;
};

void BM_IdleApplication(benchmark::State& state)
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
    const bool windowed = state.range(1) != 0;
    for (auto _ : state) {
        WatchedApp app(static_cast<double>(state.range(0)), 60.0);
        app.mIsWindowed = windowed;  // a fresh user starts full screen; a stored setting may say otherwise
        app.Init();
        if (app.mShutdown) {
            state.SkipWithError("the application did not start");
            break;
        }
        if (app.mIsWindowed != windowed || app.mIsPhysWindowed != windowed) {
            state.SkipWithError(windowed ? "asked for a window, got full screen" : "asked for full screen, got a window");
            break;
        }
        app.mStartWall = WallSeconds();
        app.mStartCpu = ProcessCpuSeconds();
        app.Start();
        if (!app.mDone) {
            state.SkipWithError("the start-up never settled to one frame a second");
            break;
        }
        const double wall = app.mEndWall - app.mSettleWall;
        state.counters["core_fraction"] = (app.mEndCpu - app.mSettleCpu) / wall;
        state.counters["updates_per_s"] = (app.mEndUpdates - app.mSettleUpdates) / wall;
        state.counters["frames_per_s"] = (app.mEndFrames - app.mSettleFrames) / wall;
        state.counters["startup_s"] = app.mSettleWall - app.mStartWall;
        state.counters["startup_core_fraction"] =
            (app.mSettleCpu - app.mStartCpu) / std::max(app.mSettleWall - app.mStartWall, 1e-3);
        state.SetLabel(std::string(app.mIsWindowed ? "windowed" : "full screen") +
                       (display ? std::string(" on ") + display : std::string(" offscreen")));
    }
    std::filesystem::remove_all(home);
}

}  // namespace

// Arguments: seconds, windowed, on the X display of TOLVANE_IDLE_DISPLAY.
BENCHMARK(BM_IdleApplication)
    ->Args({10, 0, 0})
    ->Args({10, 1, 1})
    ->Args({10, 0, 1})
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();
