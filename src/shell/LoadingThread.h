#pragma once
// The thread that loads the data files while the main thread shows the start
// screens, with the progress counters the title screen reads.
//
// The flags and counters are atomics written by one side and read by the other
// (release/acquire). A failure or exception of the loading work still marks the
// loading as completed and keeps its text, so the main thread never waits for
// ever; the thread is joined, never left running into the exit.
// Left out: thread priorities (raising them needs privileges on Linux).

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

class LoadingThread {
public:
    LoadingThread() = default;
    ~LoadingThread() { WaitForLoadingThread(); }
    LoadingThread(const LoadingThread&) = delete;
    LoadingThread& operator=(const LoadingThread&) = delete;

    // Starts the work once; later calls do nothing. Returns whether this call started it.
    bool StartLoadingThread(std::function<void()> work);
    // Blocks until the work has ended (nothing when it never started).
    void WaitForLoadingThread();

    bool Started() const { return mStarted.load(std::memory_order_acquire); }
    bool Completed() const { return mCompleted.load(std::memory_order_acquire); }
    bool Running() const { return Started() && !Completed(); }
    // The main thread has taken the end of loading over (it then reports full progress).
    bool CompletedHandled() const { return mCompletedHandled.load(std::memory_order_acquire); }
    // Once after the work completed, on the main thread: true when the caller is to run
    // its end-of-loading steps now.
    bool TakeCompletion();

    // Empty when the work ended normally, else what went wrong.
    std::string Failure() const;

    // Progress: the total is counted before the thread starts, the done steps by the work.
    void SetTaskTotal(int total) { mTaskTotal.store(total, std::memory_order_release); }
    void AddTaskTotal(int steps) { mTaskTotal.fetch_add(steps, std::memory_order_acq_rel); }
    void AdvanceProgress(int steps = 1) { mTasksDone.fetch_add(steps, std::memory_order_acq_rel); }
    int TaskTotal() const { return mTaskTotal.load(std::memory_order_acquire); }
    int TasksDone() const { return mTasksDone.load(std::memory_order_acquire); }
    // 1 once the end was handled; 0 before the start or without a total; else done/total, at most 1.
    double GetLoadingProgress() const;

private:
    std::thread mThread;
    std::atomic<bool> mStarted{false};
    std::atomic<bool> mCompleted{false};
    std::atomic<bool> mCompletedHandled{false};
    std::atomic<int> mTaskTotal{0};
    std::atomic<int> mTasksDone{0};
    mutable std::mutex mFailureLock;
    std::string mFailure;
};
