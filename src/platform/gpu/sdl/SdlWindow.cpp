/*
 * Copies finished frames to an SDL window's surface and skips the copy when that surface already
 * shows them. ShowFrame remembers the surface and size it last drew to, and both it and
 * ShowSameFrame compare against them. WatchEvent sets a flag that forces the next frame out.
 */
#include "platform/gpu/sdl/SdlWindow.h"

#include <SDL.h>

namespace gpu {

void SdlWindow::GetClientSize(int* width, int* height) const
{
    *width = 0;
    *height = 0;
    if (mWindow)
        SDL_GetWindowSize(mWindow, width, height);
}

SdlWindow::SdlWindow(SDL_Window* window) : mWindow(window)
{
    // SDL keeps this pointer, so the destructor must remove the watch with the same function and
    // pointer.
    if (mWindow)
        SDL_AddEventWatch(&SdlWindow::WatchEvent, this);
}

SdlWindow::~SdlWindow()
{
    if (mWindow)
        SDL_DelEventWatch(&SdlWindow::WatchEvent, this);
}

// Any event of the window (shown, uncovered, resized, restored...) makes the next frame go out.
int SdlWindow::WatchEvent(void* self, SDL_Event* event)
{
    auto* window = static_cast<SdlWindow*>(self);
    // SDL may call a watch on the thread that adds the event, hence the atomic flag.
    if (event->type == SDL_WINDOWEVENT && event->window.windowID == SDL_GetWindowID(window->mWindow))
        window->mWindowEvent = true;
    return 1;
}

bool SdlWindow::ShowSameFrame()
{
    // The flag is read but not cleared, so the following ShowFrame still sees it.
    if (!mWindow || mWindowEvent.load())
        return false;
    SDL_Surface* target = SDL_GetWindowSurface(mWindow);
    if (!target || target != mShownSurface || target->w != mShownWidth || target->h != mShownHeight)
        return false;
    mLast.CountRepeat();
    return true;
}

bool SdlWindow::ShowFrame(const uint32_t* pixels, int width, int height, int pitchBytes)
{
    // Cleared before drawing, so an event that arrives meanwhile counts for the next frame.
    const bool windowEvent = mWindowEvent.exchange(false);
    const bool changed = mLast.Update(pixels, width, height, pitchBytes);
    if (!mWindow)
        return false;
    SDL_Surface* target = SDL_GetWindowSurface(mWindow);
    if (!target)
        return false;
    if (!changed && !windowEvent && target == mShownSurface && target->w == mShownWidth && target->h == mShownHeight)
        return true; // the window shows this frame already
    // Stays null if a step below fails, so the next frame is sent again.
    mShownSurface = nullptr;
    SDL_Surface* frame = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint32_t*>(pixels), width, height, 32,
                                                            pitchBytes, SDL_PIXELFORMAT_XRGB8888);
    if (!frame)
        return false;
    int rc = (target->w == width && target->h == height) ? SDL_BlitSurface(frame, nullptr, target, nullptr)
                                                         : SDL_BlitScaled(frame, nullptr, target, nullptr);
    SDL_FreeSurface(frame);
    if (rc != 0 || SDL_UpdateWindowSurface(mWindow) != 0)
        return false;
    mShownSurface = target;
    mShownWidth = target->w;
    mShownHeight = target->h;
    return true;
}

} // namespace gpu
