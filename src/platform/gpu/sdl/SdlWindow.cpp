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

bool SdlWindow::ShowFrame(const uint32_t* pixels, int width, int height, int pitchBytes)
{
    mLast.ShowFrame(pixels, width, height, pitchBytes);
    if (!mWindow)
        return false;
    SDL_Surface* target = SDL_GetWindowSurface(mWindow);
    if (!target)
        return false;
    SDL_Surface* frame = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint32_t*>(pixels), width, height, 32,
                                                            pitchBytes, SDL_PIXELFORMAT_XRGB8888);
    if (!frame)
        return false;
    int rc = (target->w == width && target->h == height) ? SDL_BlitSurface(frame, nullptr, target, nullptr)
                                                         : SDL_BlitScaled(frame, nullptr, target, nullptr);
    SDL_FreeSurface(frame);
    return rc == 0 && SDL_UpdateWindowSurface(mWindow) == 0;
}

} // namespace gpu
