#pragma once
// A real truncated toward zero to an int; a value beyond the int range (or not a
// number) is clamped rather than converted with undefined behaviour.

#include <cmath>
#include <limits>

inline int TruncateToInt(double value)
{
    if (std::isnan(value))
        return 0;
    if (value <= double(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    if (value >= double(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    return static_cast<int>(value);
}
