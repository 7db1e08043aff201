#pragma once
// Integer and float rectangles and points; a rectangle covers [x, x + width) x [y, y + height), y down.

#include <algorithm>

class Rect {
public:
    int mX = 0, mY = 0, mWidth = 0, mHeight = 0;
    Rect() = default;
    Rect(int x, int y, int width, int height) : mX(x), mY(y), mWidth(width), mHeight(height) {}
    bool operator==(const Rect&) const = default;
};

class FRect {
public:
    float mX = 0, mY = 0, mWidth = 0, mHeight = 0;
    FRect() = default;
    FRect(float x, float y, float width, float height) : mX(x), mY(y), mWidth(width), mHeight(height) {}
    // Left and top edges inside, right and bottom edges outside.
    bool Contains(float x, float y) const
    {
        return x >= mX && x < mX + mWidth && y >= mY && y < mY + mHeight;
    }
    bool Equals(const FRect& other) const
    {
        return mX == other.mX && mY == other.mY && mWidth == other.mWidth && mHeight == other.mHeight;
    }
};

class Point {
public:
    int mX = 0, mY = 0;
    Point() = default;
    Point(int x, int y) : mX(x), mY(y) {}
    bool operator==(const Point&) const = default;
};

class FPoint {
public:
    float mX = 0, mY = 0;
    FPoint() = default;
    FPoint(float x, float y) : mX(x), mY(y) {}
};

// Rectangles that only touch give an empty rectangle at the touching edge, not (0, 0, 0, 0).
Rect IntersectRects(const Rect& a, const Rect& b);
// Inline: every queued draw of a batch clips against the clip rectangle.
inline FRect IntersectFRects(const FRect& a, const FRect& b)
{
    float left = std::max(a.mX, b.mX);
    float top = std::max(a.mY, b.mY);
    float right = std::min(a.mX + a.mWidth, b.mX + b.mWidth);
    float bottom = std::min(a.mY + a.mHeight, b.mY + b.mHeight);
    if (right - left < 0 || bottom - top < 0)
        return FRect();
    return FRect(left, top, std::min({right - left, a.mWidth, b.mWidth}),
                 std::min({bottom - top, a.mHeight, b.mHeight}));
}
