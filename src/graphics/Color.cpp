/*
 * Converts colours between packed, straight and premultiplied form and multiplies them. Channels
 * are plain ints that may leave 0..255 until ToInt clamps them.
 */
#include "graphics/Color.h"

#include <algorithm>

Color::Color(uint32_t argb)
    : mRed(static_cast<int>((argb >> 16) & 0xFF)),
      mGreen(static_cast<int>((argb >> 8) & 0xFF)),
      mBlue(static_cast<int>(argb & 0xFF)),
      mAlpha(static_cast<int>(argb >> 24))
{
    if (mAlpha == 0)
        mAlpha = 255;
}

namespace {
uint32_t Clamp255(int v)
{
    return static_cast<uint32_t>(std::clamp(v, 0, 255));
}
} // namespace

uint32_t Color::ToInt() const
{
    uint32_t a = Clamp255(mAlpha), r = Clamp255(mRed), g = Clamp255(mGreen), b = Clamp255(mBlue);
    if (a == 255 || mPremultiplied)
        return a << 24 | r << 16 | g << 8 | b;
    if (a == 0)
        return 0;
    // Scales each channel by alpha, rounding down: red 200 at alpha 128 gives 200 * 128 / 255 =
    // 100.
    return a << 24 | (r * a / 255) << 16 | (g * a / 255) << 8 | (b * a / 255);
}

Color Color::ToPremultiplied() const
{
    if (mPremultiplied)
        return *this;
    if (mAlpha == 255)
        return Color(mRed, mGreen, mBlue, mAlpha, true);
    return Color(mRed * mAlpha / 255, mGreen * mAlpha / 255, mBlue * mAlpha / 255, mAlpha, true);
}

Color MultiplyColors(const Color& a, const Color& b)
{
    Color x = a, y = b;
    // Two colours of the same kind are multiplied as they stand; a mixed pair is first brought to
    // premultiplied form, since the result carries a single flag for both.
    if (a.mPremultiplied != b.mPremultiplied) {
        x = a.ToPremultiplied();
        y = b.ToPremultiplied();
    }
    return Color(x.mRed * y.mRed / 255, x.mGreen * y.mGreen / 255, x.mBlue * y.mBlue / 255,
                 x.mAlpha * y.mAlpha / 255, x.mPremultiplied);
}
