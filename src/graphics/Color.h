#pragma once
// Colour of a fill, a line, a text or an image tint, with its premultiplied-alpha rules.

#include <cstdint>

class Color {
public:
    int mRed = 0;
    int mGreen = 0;
    int mBlue = 0;
    int mAlpha = 255;
    bool mPremultiplied = false;

    Color() = default;
    // 0xAARRGGBB; an alpha byte of 0 reads as opaque so that 0xRRGGBB constants work.
    explicit Color(uint32_t argb);
    // Inline, so that the layers below graphics (the constants of resources/) can hold colours.
    constexpr Color(int red, int green, int blue) : mRed(red), mGreen(green), mBlue(blue) {}
    constexpr Color(int red, int green, int blue, int alpha) : mRed(red), mGreen(green), mBlue(blue), mAlpha(alpha)
    {
    }
    constexpr Color(int red, int green, int blue, int alpha, bool premultiplied)
        : mRed(red), mGreen(green), mBlue(blue), mAlpha(alpha), mPremultiplied(premultiplied)
    {
    }

    // The device form: always premultiplied, each channel clamped to 0..255.
    uint32_t ToInt() const;
    Color ToPremultiplied() const;

    bool operator==(const Color&) const = default;
};

Color MultiplyColors(const Color& a, const Color& b);

// Constant-initialised (shell/FrameworkGlobals.cpp): usable by any start-up code.
extern const Color gColorWhite;
extern const Color gColorBlack;
