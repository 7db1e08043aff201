/*
 * Runs one piece of work on a thread of its own and reports its end through atomic flags. The
 * worker stores a failure text under the mutex before it sets the completed flag, so whoever sees
 * the completion can read the text. The main thread then takes the completion over once, and from
 * there the progress reads as full.
 */
#include "shell/LoadingThread.h"

#include "shell/CrashCatcher.h"

#include <algorithm>
#include <cstdio>
#include <exception>

bool LoadingThread::StartLoadingThread(std::function<void()> work)
{
    bool expected = false;
    if (!mStarted.compare_exchange_strong(expected, true, std::memory_order_acq_rel))
        return false;
    mThread = std::thread([this, work = std::move(work)] {
        CrashThreadStack stack;
        std::string failure;
        try {
            if (work)
                work();
        } catch (const std::exception& error) {
            failure = error.what();
            // An empty text means success, so an exception without a message gets one.
            if (failure.empty())
                failure = "exception";
        } catch (...) {
            failure = "unknown exception";
        }
        if (!failure.empty()) {
            std::fprintf(stderr, "Loading failed: %s\n", failure.c_str());
            std::lock_guard<std::mutex> lock(mFailureLock);
            mFailure = failure;
        }
        mCompleted.store(true, std::memory_order_release);
    });
    return true;
}

void LoadingThread::WaitForLoadingThread()
{
    if (mThread.joinable())
        mThread.join();
}

bool LoadingThread::TakeCompletion()
{
    if (!Completed())
        return false;
    bool expected = false;
    return mCompletedHandled.compare_exchange_strong(expected, true, std::memory_order_acq_rel);
}

std::string LoadingThread::Failure() const
{
    std::lock_guard<std::mutex> lock(mFailureLock);
    return mFailure;
}

double LoadingThread::GetLoadingProgress() const
{
    if (CompletedHandled())
        return 1.0;
    const int total = TaskTotal();
    if (!Started() || total <= 0)
        return 0.0;
    // The cast avoids integer division: 3 of 4 gives 0.75, and 5 of 4 is cut to 1.0.
    return std::min(static_cast<double>(TasksDone()) / total, 1.0);
}
