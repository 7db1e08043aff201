#include "game/screens/LevelLoader.h"

#include <chrono>

LevelLoader::LevelLoader(Steps steps) : mSteps(std::move(steps))
{
    mThread = std::thread([this] { Run(); });
}

LevelLoader::~LevelLoader()
{
    CancelAndWait(false);
}

void LevelLoader::Run()
{
    if (mSteps.mBuildWalkGraph)
        mSteps.mBuildWalkGraph(&mCancelBuild);
    while (!mLoadRequested.load(std::memory_order_acquire) && !mCancelLoad.load(std::memory_order_acquire))
        std::this_thread::sleep_for(std::chrono::milliseconds(kPollMilliseconds));
    // Called after a cancel too: it then stops at once and forgets the last set's name.
    if (mSteps.mLoadAssets)
        mSteps.mLoadAssets(mCancelLoad);
    mLoadDone.store(true, std::memory_order_release);
}

void LevelLoader::CancelAndWait(bool keepWalkGraph)
{
    if (!keepWalkGraph)
        mCancelBuild.store(true, std::memory_order_release);
    mCancelLoad.store(true, std::memory_order_release);
    // Joining waits exactly as long as the thread runs; it sets the done flag last.
    if (mThread.joinable())
        mThread.join();
}
