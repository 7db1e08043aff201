// Presenting the software device's back buffer in an SDL window (offscreen driver in tests).
#include "platform/gpu/sdl/SdlWindow.h"
#include "platform/gpu/soft/SoftAdapter.h"

#include <SDL.h>
#include <gtest/gtest.h>

namespace {

TEST(SdlWindow, PresentShowsTheFrameInTheWindowSurface)
{
    // Without a video driver there is no window to present to, so the test is skipped and not
    // failed.
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
        GTEST_SKIP() << "no SDL video driver: " << SDL_GetError();
    SDL_Window* sdl = SDL_CreateWindow("present", 0, 0, 24, 16, SDL_WINDOW_HIDDEN);
    ASSERT_NE(sdl, nullptr) << SDL_GetError();
    {
        // The inner block ends this wrapper's life before SDL_DestroyWindow takes its window away.
        gpu::SdlWindow window(sdl);
        int w = 0, h = 0;
        window.GetClientSize(&w, &h);
        EXPECT_EQ(w, 24);
        EXPECT_EQ(h, 16);
        auto* adapter = new gpu::soft::SoftAdapter(gpu::soft::AdapterConfig::ForDesktop(1280, 720));
        gpu::PresentParameters pp;
        // The same size as the window, so frame and window pixels match one to one.
        pp.backBufferWidth = 24;
        pp.backBufferHeight = 16;
        pp.backBufferFormat = gpu::Format::X8R8G8B8;
        pp.deviceWindow = &window;
        gpu::Device* device = nullptr;
        ASSERT_EQ(adapter->CreateDevice(0, &window, 0, pp, &device), gpu::kOk);
        gpu::Surface* back = nullptr;
        device->GetBackBuffer(0, 0, &back);
        device->ColorFill(back, nullptr, 0xFF204080u);
        gpu::IntRect corner{0, 0, 4, 4};
        // Filled after the whole buffer, or the first fill would cover the corner.
        device->ColorFill(back, &corner, 0xFFFF0000u);
        EXPECT_EQ(device->Present(), gpu::kOk);
        // The frame as presented, and as it reached the window.
        ASSERT_EQ(window.LastFrame().FramesShown(), 1);
        EXPECT_EQ(window.LastFrame().Frame()[0], 0xFFFF0000u);
        // Row 10, column 10 of a frame 24 wide is index 250, outside the 4x4 corner.
        EXPECT_EQ(window.LastFrame().Frame()[10 * 24 + 10], 0xFF204080u);
        SDL_Surface* surface = SDL_GetWindowSurface(sdl);
        ASSERT_NE(surface, nullptr);
        SDL_LockSurface(surface);
        // Rows are pitch bytes apart, which may be more than width * 4. SDL_GetRGB decodes by the
        // surface's own format, so the channel order does not matter; alpha is left out, and
        // 0xFFFF0000 compares as 0xFF0000.
        auto pixel = [&](int x, int y) {
            uint32_t v = *reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(surface->pixels) +
                                                            y * surface->pitch + x * 4);
            uint8_t r, g, b;
            SDL_GetRGB(v, surface->format, &r, &g, &b);
            return uint32_t(r) << 16 | uint32_t(g) << 8 | b;
        };
        EXPECT_EQ(pixel(1, 1), 0xFF0000u);
        EXPECT_EQ(pixel(20, 12), 0x204080u);
        SDL_UnlockSurface(surface);
        // Released inside the block, while the window whose address the device was given still
        // exists.
        back->Release();
        device->Release();
        adapter->Release();
    }
    SDL_DestroyWindow(sdl);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

} // namespace
