// Processor time of an idle main loop: the window open, nothing changing, the
// loop pumping messages, updating every 10 ms and drawing once a second.
// Reported as the fraction of one core used over the run (goal: under 0.02).

#include <benchmark/benchmark.h>

#include <chrono>
#include <ctime>
#include <thread>

#include "platform/Clock.h"
#include "platform/window/sdl/SdlWindow.h"
#include "shell/FrameScheduler.h"

namespace {

// Counts the processor time of all the process's threads together, so work that SDL does on
// threads of its own is included and two busy threads would give a fraction near 2.
double ProcessCpuSeconds()
{
    timespec time{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &time);
    return static_cast<double>(time.tv_sec) + time.tv_nsec * 1e-9;
}

class IdleHost : public FrameHost {
public:
    explicit IdleHost(SdlWindow& window) : mWindow(window) {}

    // The taken message is dropped. The result tells the scheduler whether the queue still holds
    // anything.
    bool ProcessMessages() override
    {
        mWindow.PumpMessages(mQueue, GetTickCountMs());
        mQueue.Take();
        return !mQueue.Empty();
    }
    void HandleShutdownRequest() override {}
    bool TryUpdateOneStep() override { return true; }
    void UpdateDrawnFrame(float) override {}
    void ProcessSafeDeleteList() override {}
    // A positive wait goes through the window, so the idle time is spent waiting for events; zero
    // or less only gives up the time slice.
    void Sleep(int ms) override
    {
        if (ms > 0)
            mWindow.WaitForEvent(ms);
        else
            std::this_thread::yield();
    }
    bool IsLoadingCompletedHandled() override { return true; }
    bool IsYieldingToLoading() override { return false; }
    bool IsLoadingThreadRunning() override { return false; }
    bool RetryFailedPresent() override { return false; }
    void CheckScreenSaverIdle(uint64_t) override {}
    bool IsIdleSuspended() override { return false; }
    void MarkAllDirty() override { mDirty = true; }
    // Reports a frame once after each MarkAllDirty and false until the next one. mDirty starts
    // true, so the first call reports a frame too.
    bool DrawScreen() override
    {
        const bool drew = mDirty;
        mDirty = false;
        return drew;
    }
    void PresentFrame() override { ++presents; }

    int presents = 0;

private:
    SdlWindow& mWindow;
    DeferredMessageQueue mQueue;
    bool mDirty = true;
};

void BM_IdleWindowLoop(benchmark::State& state)
{
    SdlWindow window;
    WindowOptions options;
    options.title = L"Tolvane idle";
    options.clientWidth = 1280;
    options.clientHeight = 720;
    if (!window.Open(options)) {
        state.SkipWithError("no window");
        return;
    }
    window.Show(false);
    window.StartTimer(GetTickCountMs(), 10);
    IdleHost host(window);
    FrameScheduler scheduler(GetClock());
    const auto seconds = std::chrono::seconds(state.range(0));
    for (auto _ : state) {
        const double cpuStart = ProcessCpuSeconds();
        const auto wallStart = std::chrono::steady_clock::now();
        scheduler.ResetTiming();
        // The time is checked only between steps, so the last step may overrun. The wall time is
        // therefore taken again afterwards: a run ending at 10.01 s is divided by 10.01, not 10.
        while (std::chrono::steady_clock::now() - wallStart < seconds)
            scheduler.RunLoopStep(host, nullptr);
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
        // For example, 0.2 processor seconds over 10 s of wall time give 0.02.
        state.counters["core_fraction"] = (ProcessCpuSeconds() - cpuStart) / wall;
        state.counters["updates_per_s"] = scheduler.UpdateCount() / wall;
        // The host never resets this count, so it fits one run only because the registration asks
        // for a single iteration.
        state.counters["frames"] = host.presents;
    }
    state.SetLabel(window.DriverName());
}

}  // namespace

// The argument is the run's length in seconds. One iteration keeps the library from repeating the
// run to steady its timing.
BENCHMARK(BM_IdleWindowLoop)->Arg(10)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
