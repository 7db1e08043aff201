/*
 * Stores presented frames in a tightly packed buffer with alpha forced to opaque. ShowFrame copies
 * unconditionally, while Update compares row by row and rewrites only the rows that differ. Both
 * add one to mFrames per call, and the size ShowFrame records decides whether Update can compare
 * at all.
 */
#include "platform/gpu/MemoryWindow.h"

#include <cstring>

namespace gpu {

bool MemoryWindow::ShowFrame(const uint32_t* pixels, int width, int height, int pitchBytes)
{
    mFrame.resize(static_cast<size_t>(width) * static_cast<size_t>(height));
    for (int y = 0; y < height; ++y) {
        const auto* row = reinterpret_cast<const uint32_t*>(reinterpret_cast<const uint8_t*>(pixels) +
                                                            static_cast<size_t>(y) * static_cast<size_t>(pitchBytes));
        uint32_t* out = mFrame.data() + static_cast<size_t>(y) * static_cast<size_t>(width);
        for (int x = 0; x < width; ++x)
            out[x] = row[x] | 0xFF000000u;
    }
    mFrameWidth = width;
    mFrameHeight = height;
    ++mFrames;
    return true;
}

bool MemoryWindow::Update(const uint32_t* pixels, int width, int height, int pitchBytes)
{
    bool changed = width != mFrameWidth || height != mFrameHeight;
    // A new size makes the old rows useless for comparison; ShowFrame reallocates, counts the
    // frame and returns true.
    if (changed)
        return ShowFrame(pixels, width, height, pitchBytes);
    ++mFrames;
    for (int y = 0; y < height; ++y) {
        const auto* row = reinterpret_cast<const uint32_t*>(reinterpret_cast<const uint8_t*>(pixels) +
                                                            static_cast<size_t>(y) * static_cast<size_t>(pitchBytes));
        uint32_t* out = mFrame.data() + static_cast<size_t>(y) * static_cast<size_t>(width);
        // Rows are only read while they match: an unchanged frame writes nothing.
        uint32_t diff = 0;
        // Alpha is forced here as well, so 0x80112233 against a stored 0xFF112233 counts as equal.
        for (int x = 0; x < width; ++x)
            diff |= (row[x] | 0xFF000000u) ^ out[x];
        if (diff == 0)
            continue;
        changed = true;
        for (int x = 0; x < width; ++x)
            out[x] = row[x] | 0xFF000000u;
    }
    return changed;
}

} // namespace gpu
