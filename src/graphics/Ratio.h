#pragma once
// A reduced integer ratio; the renderer compares display aspect ratios with it.

class Ratio {
public:
    int mNumerator = 1;
    int mDenominator = 1;

    Ratio() = default;
    // Reduced by the greatest common divisor; 0/0 (a window without client area) gives 1/1.
    void Set(int numerator, int denominator);
    bool operator==(const Ratio&) const = default;
};

Ratio MakeRatio(int width, int height);
