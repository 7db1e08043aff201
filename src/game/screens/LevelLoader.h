#pragma once
// The level intro's loader thread: it builds the level grid's walk graph, waits until
// the intro asks for the level's assets (or is cancelled), loads them, and says it is
// done. The intro and the thread share their flags as atomics (release/acquire), each
// written by one side only; the thread polls in sleeps of 20 ms, and a removal joins it.
//
// Platform: std::thread. Its priority is not raised (that needs privileges here).
// The walk graph and the assets have cancel flags of their own, so that playing the
// level can let a started walk graph finish while it cuts the asset loading short.

#include <atomic>
#include <functional>
#include <thread>

class LevelLoader {
public:
    struct Steps {
        std::function<void(const std::atomic<bool>* cancel)> mBuildWalkGraph;
        std::function<void(const std::atomic<bool>& cancel)> mLoadAssets;
    };

    // Starts the thread.
    explicit LevelLoader(Steps steps);
    // Cancels both steps and waits for a thread still running.
    ~LevelLoader();
    LevelLoader(const LevelLoader&) = delete;
    LevelLoader& operator=(const LevelLoader&) = delete;

    // The intro script wants the assets now.
    void RequestAssets() { mLoadRequested.store(true, std::memory_order_release); }
    bool IsDone() const { return mLoadDone.load(std::memory_order_acquire); }
    bool IsLoadCancelled() const { return mCancelLoad.load(std::memory_order_acquire); }
    // Cuts the asset loading (and its wait) short; the walk graph also unless keepWalkGraph,
    // then waits until the thread has ended.
    void CancelAndWait(bool keepWalkGraph);

    static constexpr int kPollMilliseconds = 20;

private:
    void Run();

    Steps mSteps;
    std::atomic<bool> mLoadRequested{false};
    std::atomic<bool> mLoadDone{false};
    std::atomic<bool> mCancelLoad{false};
    std::atomic<bool> mCancelBuild{false};
    std::thread mThread;
};
