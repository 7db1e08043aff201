#include "shell/CursorThread.h"

#ifdef __linux__
#include <sys/prctl.h>
#endif

bool CursorThread::StartCursorThread(ReadPosition read, SetPosition set, std::chrono::milliseconds period)
{
    if (mRunning.load(std::memory_order_acquire) || !read || !set)
        return false;
    if (mThread.joinable())
        mThread.join();
    mStop.store(false, std::memory_order_release);
    mRunning.store(true, std::memory_order_release);
    mThread = std::thread(&CursorThread::UpdateCursorPosition, this, std::move(read), std::move(set), period);
    return true;
}

void CursorThread::Stop()
{
    {
        std::lock_guard<std::mutex> lock(mWakeLock);
        mStop.store(true, std::memory_order_release);
    }
    mWake.notify_all();
    if (mThread.joinable())
        mThread.join();
}

void CursorThread::UpdateCursorPosition(ReadPosition read, SetPosition set, std::chrono::milliseconds period)
{
#ifdef __linux__
    // A little timer slack lets the kernel serve this wake-up with another thread's
    // (the main loop's, also every 10 ms) instead of an interrupt of its own.
    prctl(PR_SET_TIMERSLACK, 1000000UL, 0, 0, 0);
#endif
    std::optional<WindowPosition> last;
    while (!mStop.load(std::memory_order_acquire)) {
        const std::optional<WindowPosition> position = read();
        // A pointer that does not move causes no call.
        if (position && position != last) {
            set(position->x, position->y);
            last = position;
        }
        std::unique_lock<std::mutex> lock(mWakeLock);
        mWake.wait_for(lock, period, [this] { return mStop.load(std::memory_order_acquire); });
    }
    mRunning.store(false, std::memory_order_release);
}
