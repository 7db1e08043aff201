#include "base/HighResTimer.h"

#include "platform/Clock.h"

void HighResTimer::Start()
{
    mRunning = true;
    mStartCount = int64_t(GetPerformanceCounter());
}

void HighResTimer::Stop()
{
    if (!mRunning)
        return;
    UpdateElapsed();
    mRunning = false;
}

double HighResTimer::GetElapsedMs()
{
    if (mRunning)
        UpdateElapsed();
    return mElapsedMs;
}

void HighResTimer::UpdateElapsed()
{
    const int64_t frequency = int64_t(GetPerformanceFrequency());
    // Without a counter there is no elapsed time to report.
    if (frequency <= 0) {
        mElapsedMs = 0.0;
        return;
    }
    // In double: the 64-bit product of nanosecond counts and 1000 overflows after about
    // 106 days, and below that the two give the same value.
    const int64_t counts = int64_t(GetPerformanceCounter()) - mStartCount;
    mElapsedMs = double(counts) * 1000.0 / double(frequency);
}
