#pragma once
// A presentation window in memory: keeps the last frame shown, for tests and headless runs.

#include "platform/gpu/Device.h"

#include <cstdint>
#include <vector>

namespace gpu {

class MemoryWindow : public Window {
public:
    MemoryWindow(int width, int height) : mWidth(width), mHeight(height) {}

    void GetClientSize(int* width, int* height) const override
    {
        *width = mWidth;
        *height = mHeight;
    }
    bool ShowFrame(const uint32_t* pixels, int width, int height, int pitchBytes) override;
    // Keeps the frame as ShowFrame does; false when it is, pixel for pixel, the frame kept last.
    bool Update(const uint32_t* pixels, int width, int height, int pitchBytes);
    // Counts the frame kept last as shown once more.
    void CountRepeat() { ++mFrames; }

    void SetClientSize(int width, int height)
    {
        mWidth = width;
        mHeight = height;
    }
    // The last frame shown, rows of 0xFFRRGGBB (the window has no alpha).
    const std::vector<uint32_t>& Frame() const { return mFrame; }
    int FrameWidth() const { return mFrameWidth; }
    int FrameHeight() const { return mFrameHeight; }
    int FramesShown() const { return mFrames; }

private:
    int mWidth, mHeight;
    std::vector<uint32_t> mFrame;
    int mFrameWidth = 0, mFrameHeight = 0;
    int mFrames = 0;
};

} // namespace gpu
