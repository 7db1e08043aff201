/*
 * Returns the time from an installed source function or, without one, from the system, through an
 * atomic pointer that can be swapped while other threads read it.
 */
#include "platform/LocalTime.h"

#include <atomic>
#include <ctime>

namespace {
std::atomic<LocalTimeSource> gSource{nullptr};
}

LocalTime GetLocalTime()
{
    if (LocalTimeSource source = gSource.load(std::memory_order_acquire))
        return source();
    const std::time_t now = std::time(nullptr);
    std::tm parts{};
    ::localtime_r(&now, &parts);
    LocalTime result;
    // tm counts years from 1900 and months from 0, so 124 and 0 become 2024 and 1.
    result.mYear = parts.tm_year + 1900;
    result.mMonth = parts.tm_mon + 1;
    result.mDay = parts.tm_mday;
    result.mHour = parts.tm_hour;
    result.mMinute = parts.tm_min;
    result.mSecond = parts.tm_sec;
    return result;
}

void SetLocalTimeSource(LocalTimeSource source)
{
    gSource.store(source, std::memory_order_release);
}
