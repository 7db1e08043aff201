// Installs what the renderer needs of images and drawing contexts: it makes,
// releases and draws with images through these at start-up, device loss and
// presentation.
#include "graphics/Graphics.h"
#include "graphics/Image.h"
#include "graphics/RendererHooks.h"
#include "graphics/TextureData.h"

// Every hook is a lambda without captures, so the table holds no state of its own and a second
// call simply assigns the same operations again. The renderer must not use a hook before this has
// run.
void InstallImageRendererHooks()
{
    RendererHooks& hooks = GetRendererHooks();
    // The image comes from new and is handed over as a plain pointer; the deleteImage hook is the
    // matching release.
    hooks.attachBackBuffer = [](D3DInterface* renderer, gpu::Surface* surface) {
        auto* image = new Image(renderer, false);
        image->AttachSurface(surface);
        return image;
    };
    hooks.createRenderTarget = [](D3DInterface* renderer, int width, int height) {
        auto* image = new Image(renderer, true);
        image->Create(width, height);
        return image;
    };
    // Differs from createRenderTarget only in the second constructor argument, which is true there
    // and false here.
    hooks.createImage = [](D3DInterface* renderer, int width, int height) {
        auto* image = new Image(renderer, false);
        image->Create(width, height);
        return image;
    };
    hooks.setDeviceOnly = [](Image* image) { image->mDeviceOnly = true; };
    hooks.deleteImage = [](Image* image) { delete image; };
    hooks.releaseDeviceObjects = [](Image* image) { image->ReleaseDeviceObjects(); };
    hooks.purgeBits = [](Image* image) { image->PurgeBits(); };
    hooks.activateRenderTarget = [](Image* image) { return image->ActivateRenderTarget(); };
    hooks.getSurface = [](Image* image) { return image->GetSurface(); };
    // Both outputs are written unconditionally, so the caller must pass two valid pointers.
    hooks.getSize = [](Image* image, int* width, int* height) {
        *width = image->mWidth;
        *height = image->mHeight;
    };
    hooks.isPremultiplied = [](Image* image) { return image->mPremultiplied; };
    hooks.getName = [](Image* image) { return image->mName; };
    hooks.getBits = [](Image* image) -> const uint32_t* { return image->GetBits(); };
    // A non-null stretchTo decides both position and size, and x and y are then ignored. With null
    // the source is drawn at x, y. The Graphics lives only for this call, so the draw mode set on
    // it does not carry over to the next one.
    hooks.drawImage = [](Image* dest, Image* source, const Rect* stretchTo, int x, int y, int drawMode) {
        Graphics g(dest);
        g.SetDrawMode(drawMode);
        if (stretchTo)
            g.DrawImageStretched(source, stretchTo->mX, stretchTo->mY, stretchTo->mWidth, stretchTo->mHeight);
        else
            g.DrawImage(source, x, y);
    };
    hooks.freeVertexScratchBuffers = [] { FreeVertexScratchBuffers(); };
    hooks.clearScratchImages = [] { ClearScratchImages(); };
}

