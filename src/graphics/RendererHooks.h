#pragma once
// What the renderer (D3DInterface) needs of the classes above it: the owning application,
// and the images, system fonts, shader programs and cursors whose device objects it makes,
// releases and draws with at start-up, device loss and presentation. Those classes live in
// later layers (Image, Graphics, SysFont, ShaderProgram, the window's cursors), so each
// installs its operations here; an operation left empty is skipped (and an image that
// cannot be made stays null), so the renderer runs and is tested without them.

#include "graphics/Rect.h"

#include <functional>
#include <string>

namespace gpu {
class Surface;
}
class D3DInterface;
class Image;
class SysFont;
class ShaderProgram;

// The parts of the application object the renderer reads and writes.
class RendererApp {
public:
    virtual ~RendererApp() = default;
    virtual int GetAppWidth() const = 0;  // mWidth
    virtual int GetAppHeight() const = 0; // mHeight
    virtual bool IsMinimizedNow() const = 0;
    virtual void SetVSyncBroken(bool broken) = 0;
    // The widget manager's mouse remapping and drawing offset.
    virtual void SetMouseRects(const Rect& appRect, const Rect& presentRect) = 0;
};

struct RendererHooks {
    // Images.
    std::function<Image*(D3DInterface*, gpu::Surface*)> attachBackBuffer;    // plain image adopting the surface
    std::function<Image*(D3DInterface*, int width, int height)> createRenderTarget; // Image(true), Create
    std::function<Image*(D3DInterface*, int width, int height)> createImage;  // plain image of that size
    std::function<void(Image*)> setDeviceOnly;
    std::function<void(Image*)> deleteImage;
    std::function<void(Image*)> releaseDeviceObjects;
    std::function<void(Image*)> purgeBits;
    std::function<bool(Image*)> activateRenderTarget; // makes it the device render target
    std::function<gpu::Surface*(Image*)> getSurface;
    std::function<void(Image*, int* width, int* height)> getSize;
    std::function<bool(Image*)> isPremultiplied;
    std::function<std::wstring(Image*)> getName;
    std::function<const uint32_t*(Image*)> getBits; // null when the pixels are not in memory
    // Draws `source` into `dest` through a drawing context with the draw mode: stretched to
    // `stretchTo` when given, else unscaled at (x, y).
    std::function<void(Image* dest, Image* source, const Rect* stretchTo, int x, int y, int drawMode)> drawImage;
    // Texture code and drawing context.
    std::function<void()> freeVertexScratchBuffers;
    std::function<void()> clearScratchImages;
    // System fonts and shader programs.
    std::function<void(SysFont*)> releaseFont;
    std::function<void(ShaderProgram*)> applyShader;
    std::function<void(ShaderProgram*)> releaseShader;
    std::function<void(ShaderProgram*)> deleteShader;
    std::function<void()> disableShaders;
    // Cursors: the configured hot spot of a cursor image name, and hardware cursors
    // from 0xAARRGGBB pixels (0 when none could be made). The application installs them
    // with its window; they are called on the main thread, under the device lock.
    std::function<bool(const std::wstring& name, int* hotX, int* hotY)> findCursorHotSpot;
    std::function<int(const uint32_t* pixels, int width, int height, int hotX, int hotY, bool premultiplied)>
        createCursor;
    std::function<void(int cursor)> setCursor;
    std::function<void(int cursor)> destroyCursor;
};

RendererHooks& GetRendererHooks();
