#pragma once
// Presents the device's back buffer in an SDL window through its window surface
// (software, so it works with the offscreen and dummy video drivers). The frame shown is
// scaled to the client area when the sizes differ; the last frame is kept for read-back.
// Leaves out: vertical sync (SDL's window surface has none).

#include "platform/gpu/MemoryWindow.h"

struct SDL_Window;

namespace gpu {

class SdlWindow : public Window {
public:
    explicit SdlWindow(SDL_Window* window) : mWindow(window) {}

    void GetClientSize(int* width, int* height) const override;
    bool ShowFrame(const uint32_t* pixels, int width, int height, int pitchBytes) override;
    SDL_Window* Handle() const { return mWindow; }
    const MemoryWindow& LastFrame() const { return mLast; }

private:
    SDL_Window* mWindow;
    MemoryWindow mLast{0, 0};
};

} // namespace gpu
