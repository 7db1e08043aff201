#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

#include "shell/CursorThread.h"

namespace {

// The pointer as the window reports it, and the positions handed to the renderer.
struct PointerRig {
    std::atomic<int> reads{0};
    std::atomic<int> x{10};
    std::atomic<int> y{20};
    std::atomic<bool> known{true};
    std::mutex lock;
    std::vector<WindowPosition> delivered;

    CursorThread::ReadPosition Reader()
    {
        return [this]() -> std::optional<WindowPosition> {
            ++reads;
            if (!known)
                return std::nullopt;
            return WindowPosition{x.load(), y.load()};
        };
    }
    CursorThread::SetPosition Setter()
    {
        return [this](int px, int py) {
            std::lock_guard<std::mutex> guard(lock);
            delivered.push_back({px, py});
        };
    }
    std::vector<WindowPosition> Delivered()
    {
        std::lock_guard<std::mutex> guard(lock);
        return delivered;
    }
    // Waits until the thread has read the pointer `count` more times.
    void WaitForReads(int count)
    {
        const int target = reads.load() + count;
        while (reads.load() < target)
            std::this_thread::yield();
    }
};

}  // namespace

TEST(CursorThread, HandsOnThePositionOnlyWhenThePointerMoved)
{
    PointerRig rig;
    CursorThread thread;
    ASSERT_TRUE(thread.StartCursorThread(rig.Reader(), rig.Setter(), std::chrono::milliseconds(1)));
    EXPECT_FALSE(thread.StartCursorThread(rig.Reader(), rig.Setter()));
    rig.WaitForReads(5);
    EXPECT_EQ(rig.Delivered(), (std::vector<WindowPosition>{{10, 20}}));

    rig.x = -4;
    rig.WaitForReads(3);
    rig.known = false;  // no position known: nothing handed on
    rig.WaitForReads(3);
    thread.Stop();
    EXPECT_FALSE(thread.Running());
    EXPECT_EQ(rig.Delivered(), (std::vector<WindowPosition>{{10, 20}, {-4, 20}}));
}

TEST(CursorThread, StopsPromptlyAndCanStartAgain)
{
    PointerRig rig;
    CursorThread thread;
    thread.Stop();  // not started: nothing to do
    // A long period: Stop must not wait it out.
    ASSERT_TRUE(thread.StartCursorThread(rig.Reader(), rig.Setter(), std::chrono::hours(1)));
    while (rig.reads.load() < 1)
        std::this_thread::yield();
    thread.Stop();
    EXPECT_FALSE(thread.Running());
    ASSERT_TRUE(thread.StartCursorThread(rig.Reader(), rig.Setter(), std::chrono::milliseconds(1)));
    rig.WaitForReads(2);
    EXPECT_TRUE(thread.Running());
}

TEST(CursorThread, AWakeReadsThePointerAtOnceWithinALongPeriod)
{
    PointerRig rig;
    CursorThread thread;
    ASSERT_TRUE(thread.StartCursorThread(rig.Reader(), rig.Setter(), std::chrono::hours(1)));
    while (rig.Delivered().empty())
        std::this_thread::yield();
    rig.x = 300;
    rig.y = 7;
    thread.Wake();
    // Without the wake the thread would sleep out its hour; the deadline only guards a hang.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (rig.Delivered().size() < 2 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
    thread.Stop();
    EXPECT_EQ(rig.Delivered(), (std::vector<WindowPosition>{{10, 20}, {300, 7}}));
}
