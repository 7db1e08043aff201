#include "graphics/Ratio.h"

#include <climits>

void Ratio::Set(int numerator, int denominator)
{
    if (numerator == 0 && denominator == 0) {
        mNumerator = 1;
        mDenominator = 1;
        return;
    }
    int a = numerator, b = denominator;
    while (b != 0) {
        // INT_MIN % -1 traps; its remainder is 0 anyway.
        int r = (b == -1) ? 0 : a % b;
        a = b;
        b = r;
    }
    int g = a;
    if (g == -1 && (numerator == INT_MIN || denominator == INT_MIN)) {
        // Dividing INT_MIN by -1 overflows; the pair is already reduced.
        mNumerator = numerator;
        mDenominator = denominator;
        return;
    }
    mNumerator = numerator / g;
    mDenominator = denominator / g;
}

Ratio MakeRatio(int width, int height)
{
    Ratio r;
    r.Set(width, height);
    return r;
}
