#pragma once
// The thread that keeps the software cursor at the pointer between frames: every
// period, and at once when woken, it reads the pointer position and hands it on when
// it moved. A caller that knows when the pointer can have changed (the window learns
// it only from the events the main thread pumps) wakes it then and gives a long period.
//
// The stop flag is an atomic; Stop joins the thread. Reading the position and
// handing it on are the caller's (the window's atomic pointer position and the
// renderer's cursor position), so nothing here touches a window or a device.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

#include "platform/window/Window.h"

class CursorThread {
public:
    using ReadPosition = std::function<std::optional<WindowPosition>()>;
    using SetPosition = std::function<void(int x, int y)>;

    CursorThread() = default;
    ~CursorThread() { Stop(); }
    CursorThread(const CursorThread&) = delete;
    CursorThread& operator=(const CursorThread&) = delete;

    // Starts once; later calls while it runs do nothing. Returns whether this call started it.
    bool StartCursorThread(ReadPosition read, SetPosition set, std::chrono::milliseconds period = std::chrono::milliseconds(10));
    // Ends the thread and waits for it.
    void Stop();
    // Makes the thread read the pointer now instead of at the end of its period.
    void Wake();
    bool Running() const { return mRunning.load(std::memory_order_acquire); }

private:
    void UpdateCursorPosition(ReadPosition read, SetPosition set, std::chrono::milliseconds period);

    std::thread mThread;
    std::atomic<bool> mRunning{false};
    std::atomic<bool> mStop{false};
    bool mWakeRequested = false;  // under mWakeLock
    std::mutex mWakeLock;
    std::condition_variable mWake;
};
