/*
 * Polls the pointer position on its own thread, which runs both callbacks. UpdateCursorPosition
 * loops there until Stop sets mStop; Wake and Stop cut its wait short through mWakeLock and mWake.
 */
#include "shell/CursorThread.h"

#include "shell/CrashCatcher.h"

bool CursorThread::StartCursorThread(ReadPosition read, SetPosition set, std::chrono::milliseconds period)
{
    if (mRunning.load(std::memory_order_acquire) || !read || !set)
        return false;
    // Assigning to a std::thread that is still joinable terminates the program, so a finished one
    // is joined first.
    if (mThread.joinable())
        mThread.join();
    mStop.store(false, std::memory_order_release);
    mRunning.store(true, std::memory_order_release);
    mThread = std::thread([this, read = std::move(read), set = std::move(set), period]() mutable {
        CrashThreadStack stack;
        UpdateCursorPosition(std::move(read), std::move(set), period);
    });
    return true;
}

void CursorThread::Stop()
{
    {
        // Setting the flag under the lock keeps it from falling between the loop's check and its
        // wait, where the notification would be lost.
        std::lock_guard<std::mutex> lock(mWakeLock);
        mStop.store(true, std::memory_order_release);
    }
    mWake.notify_all();
    if (mThread.joinable())
        mThread.join();
}

void CursorThread::Wake()
{
    {
        std::lock_guard<std::mutex> lock(mWakeLock);
        mWakeRequested = true;
    }
    mWake.notify_all();
}

void CursorThread::UpdateCursorPosition(ReadPosition read, SetPosition set, std::chrono::milliseconds period)
{
    std::optional<WindowPosition> last;
    while (!mStop.load(std::memory_order_acquire)) {
        const std::optional<WindowPosition> position = read();
        // A pointer that does not move causes no call.
        if (position && position != last) {
            set(position->x, position->y);
            last = position;
        }
        std::unique_lock<std::mutex> lock(mWakeLock);
        // A Wake that arrives during read or set stays in mWakeRequested, so this wait returns at
        // once.
        mWake.wait_for(lock, period, [this] { return mWakeRequested || mStop.load(std::memory_order_acquire); });
        mWakeRequested = false;
    }
    mRunning.store(false, std::memory_order_release);
}
