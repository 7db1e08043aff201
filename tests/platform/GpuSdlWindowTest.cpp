// Presenting the software device's back buffer in an SDL window (offscreen driver in tests).
#include "platform/gpu/sdl/SdlWindow.h"
#include "platform/gpu/soft/SoftAdapter.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <unistd.h>

namespace {

// Exit codes: 0 all as expected, 2 no video driver, 3 and up the first check that failed.
// Run in a child process: the video drivers' libraries keep allocations that would be
// reported as leaks when the process ends normally.
[[noreturn]] void PresentAndCheck()
{
    auto fail = [](int code) { _exit(code); };
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
        fail(2);
    SDL_Window* sdl = SDL_CreateWindow("present", 0, 0, 24, 16, SDL_WINDOW_HIDDEN);
    if (!sdl)
        fail(3);
    gpu::SdlWindow window(sdl);
    int w = 0, h = 0;
    window.GetClientSize(&w, &h);
    if (w != 24 || h != 16)
        fail(4);
    auto* adapter = new gpu::soft::SoftAdapter(gpu::soft::AdapterConfig::ForDesktop(1280, 720));
    gpu::PresentParameters pp;
    pp.backBufferWidth = 24;
    pp.backBufferHeight = 16;
    pp.backBufferFormat = gpu::Format::X8R8G8B8;
    pp.deviceWindow = &window;
    gpu::Device* device = nullptr;
    if (adapter->CreateDevice(0, &window, 0, pp, &device) != gpu::kOk)
        fail(5);
    gpu::Surface* back = nullptr;
    device->GetBackBuffer(0, 0, &back);
    device->ColorFill(back, nullptr, 0xFF204080u);
    gpu::IntRect corner{0, 0, 4, 4};
    device->ColorFill(back, &corner, 0xFFFF0000u);
    if (device->Present() != gpu::kOk)
        fail(6);
    // The frame as presented, and as it reached the window surface.
    const gpu::MemoryWindow& last = window.LastFrame();
    if (last.FramesShown() != 1 || last.Frame()[0] != 0xFFFF0000u || last.Frame()[10 * 24 + 10] != 0xFF204080u)
        fail(7);
    SDL_Surface* surface = SDL_GetWindowSurface(sdl);
    if (!surface)
        fail(8);
    // (Locked only while read or written: a locked surface takes no blits.)
    auto pixel = [&](int x, int y) {
        SDL_LockSurface(surface);
        uint32_t v = *reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(surface->pixels) + y * surface->pitch +
                                                        x * 4);
        SDL_UnlockSurface(surface);
        uint8_t r, g, b;
        SDL_GetRGB(v, surface->format, &r, &g, &b);
        return uint32_t(r) << 16 | uint32_t(g) << 8 | b;
    };
    if (pixel(1, 1) != 0xFF0000u || pixel(20, 12) != 0x204080u)
        fail(9);
    auto scribble = [&] {
        SDL_LockSurface(surface);
        *reinterpret_cast<uint32_t*>(surface->pixels) = SDL_MapRGB(surface->format, 0, 255, 0);
        SDL_UnlockSurface(surface);
    };
    // The same pixels again: counted, not sent (what was scribbled on the surface stays).
    scribble();
    if (device->Present() != gpu::kOk || last.FramesShown() != 2 || pixel(0, 0) != 0x00FF00u)
        fail(10);
    // Once the window was shown (any event of the window) the frame goes out again.
    SDL_ShowWindow(sdl);
    surface = SDL_GetWindowSurface(sdl);
    scribble();
    if (device->Present() != gpu::kOk || last.FramesShown() != 3 || pixel(0, 0) != 0xFF0000u)
        fail(11);
    // New pixels go out, and are kept for read-back.
    device->ColorFill(back, &corner, 0xFF0000FFu);
    if (device->Present() != gpu::kOk || last.Frame()[0] != 0xFF0000FFu || pixel(0, 0) != 0x0000FFu)
        fail(12);
    _exit(0);
}

TEST(GpuSdlWindowDeathTest, PresentShowsTheFrameInTheWindowSurface)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(PresentAndCheck(), ::testing::ExitedWithCode(0), "");
}

} // namespace
