/*
 * Intersects two integer rectangles from the larger of the near edges and the smaller of the far
 * edges.
 */
#include "graphics/Rect.h"

#include <algorithm>
#include <cstdint>

Rect IntersectRects(const Rect& a, const Rect& b)
{
    // Right and bottom edges of rectangles near INT_MAX do not fit an int.
    int64_t left = std::max<int64_t>(a.mX, b.mX);
    int64_t top = std::max<int64_t>(a.mY, b.mY);
    int64_t right = std::min<int64_t>(int64_t(a.mX) + a.mWidth, int64_t(b.mX) + b.mWidth);
    int64_t bottom = std::min<int64_t>(int64_t(a.mY) + a.mHeight, int64_t(b.mY) + b.mHeight);
    if (right - left < 0 || bottom - top < 0)
        return Rect();
    int64_t width = std::min<int64_t>({right - left, a.mWidth, b.mWidth});
    int64_t height = std::min<int64_t>({bottom - top, a.mHeight, b.mHeight});
    // Both sizes lie between 0 and an input's size, and left and top are input edges, so the casts
    // lose nothing.
    return Rect(static_cast<int>(left), static_cast<int>(top), static_cast<int>(width), static_cast<int>(height));
}
