#pragma once
// Presents the device's back buffer in an SDL window through its window surface
// (software, so it works with the offscreen and dummy video drivers). The frame shown is
// scaled to the client area when the sizes differ; the last frame is kept for read-back.
// A frame equal to the one on screen is not sent again (an idle program redraws once a
// second), unless the window was uncovered, resized or its surface replaced meanwhile.
// Leaves out: vertical sync (SDL's window surface has none).

#include "platform/gpu/MemoryWindow.h"

#include <atomic>

struct SDL_Window;
struct SDL_Surface;
union SDL_Event;

namespace gpu {

class SdlWindow : public Window {
public:
    explicit SdlWindow(SDL_Window* window);
    ~SdlWindow() override;
    SdlWindow(const SdlWindow&) = delete;
    SdlWindow& operator=(const SdlWindow&) = delete;

    void GetClientSize(int* width, int* height) const override;
    bool ShowFrame(const uint32_t* pixels, int width, int height, int pitchBytes) override;
    bool ShowSameFrame() override;
    SDL_Window* Handle() const { return mWindow; }
    const MemoryWindow& LastFrame() const { return mLast; }

private:
    static int WatchEvent(void* self, SDL_Event* event);

    SDL_Window* mWindow;
    MemoryWindow mLast{0, 0};
    // The surface the last frame went to, and its size; null when it has to be sent again.
    SDL_Surface* mShownSurface = nullptr;
    int mShownWidth = 0, mShownHeight = 0;
    std::atomic<bool> mWindowEvent{false};
};

} // namespace gpu
