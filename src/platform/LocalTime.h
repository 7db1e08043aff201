#pragma once
// The local wall-clock date and time (for log stamps and report headers). Tests
// install a fixed source so stamped output can be compared byte for byte.

#include <cstdint>

struct LocalTime {
    int mYear = 1970;  // four digits
    int mMonth = 1;    // 1-12
    int mDay = 1;      // 1-31
    int mHour = 0;     // 0-23
    int mMinute = 0;
    int mSecond = 0;
};

LocalTime GetLocalTime();

using LocalTimeSource = LocalTime (*)();
// nullptr puts the system's local time back.
void SetLocalTimeSource(LocalTimeSource source);
