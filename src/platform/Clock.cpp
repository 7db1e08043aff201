/*
 * Routes the time functions through one replaceable clock pointer, where null stands for the
 * built-in steady clock. The pointer is atomic: the release store in SetClock pairs with the
 * acquire load in GetClock, so a thread that sees a new clock also sees it fully constructed.
 */
#include "platform/Clock.h"

#include <atomic>
#include <chrono>

#if defined(__x86_64__) || defined(__i386__)
#include <x86intrin.h>
#endif

namespace {

class SystemClock : public Clock {
public:
    SystemClock() : mStart(std::chrono::steady_clock::now()) {}

    uint64_t GetMilliseconds() override
    {
        return uint64_t(std::chrono::duration_cast<std::chrono::milliseconds>(
                            std::chrono::steady_clock::now() - mStart)
                            .count());
    }
    uint64_t GetCounter() override
    {
        // Counted from the steady clock's own epoch, not from mStart, so only differences between
        // two readings mean anything.
        return uint64_t(std::chrono::duration_cast<std::chrono::nanoseconds>(
                            std::chrono::steady_clock::now().time_since_epoch())
                            .count());
    }
    uint64_t GetCounterFrequency() override { return 1000000000; }
    uint64_t GetCpuTicks() override
    {
#if defined(__x86_64__) || defined(__i386__)
        return __rdtsc();
#else
        return GetCounter();
#endif
    }

private:
    std::chrono::steady_clock::time_point mStart;
};

SystemClock& TheSystemClock()
{
    static SystemClock clock;
    return clock;
}

std::atomic<Clock*> gClock{nullptr};

} // namespace

Clock& GetClock()
{
    Clock* clock = gClock.load(std::memory_order_acquire);
    return clock ? *clock : TheSystemClock();
}

void SetClock(Clock* clock)
{
    // Creates the system clock now if it was not used yet, so its milliseconds also count the time
    // during which another clock is installed.
    TheSystemClock();
    gClock.store(clock, std::memory_order_release);
}

uint64_t GetTickCountMs()
{
    return GetClock().GetMilliseconds();
}

uint64_t GetPerformanceCounter()
{
    return GetClock().GetCounter();
}

uint64_t GetPerformanceFrequency()
{
    return GetClock().GetCounterFrequency();
}

uint64_t GetCpuTicks()
{
    return GetClock().GetCpuTicks();
}
