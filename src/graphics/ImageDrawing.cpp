// The drawing slots of Image: each makes the image the render target, draws
// through the renderer under the device lock and marks the device copy newer.
#include <mutex>

#include "graphics/D3DInterface.h"
#include "graphics/Image.h"
#include "graphics/TextureData.h"

// Every drawing method below goes through here. The source's texture is prepared before the lock
// is taken and before this image becomes the target; the mask follows once the target is set.
// readyTest also drops the call while the device isn't ready, and an image without a renderer
// drops it in any case.
template <typename Draw>
void Image::DrawFrame(bool readyTest, Image* src, Image* mask, Draw draw)
{
    D3DInterface* renderer = mD3DInterface;
    if (!renderer || (readyTest && !renderer->mDeviceReady))
        return;
    if (src)
        renderer->EnsureTextureData(src);
    // The mutex is recursive, so a renderer call made under it may take it again on the same
    // thread.
    std::lock_guard<std::recursive_mutex> lock(renderer->mDeviceLock);
    if (!ActivateRenderTarget())
        return;
    if (mask)
        renderer->EnsureTextureData(mask);
    // A result of false means that nothing was drawn, so the bits in memory are kept as they are.
    // BltMaskedClipped uses this.
    if (draw(renderer))
        DiscardBits();
}

namespace {

// The setting stays on the device after the draw, so DrawLine, PolyLine and DrawLineAA each set it
// for themselves instead of relying on the last call.
void SetAntialiasedLines(D3DInterface* renderer, bool on)
{
    if (renderer->mDevice)
        renderer->mDevice->SetRenderState(gpu::RenderState::AntialiasedLineEnable, on ? 1 : 0);
}

} // namespace

void Image::FillPolygon(const Point* points, int count, const Color& color, const DrawState* state, int offsetX,
                        int offsetY)
{
    DrawFrame(false, nullptr, nullptr, [&](D3DInterface* r) {
        r->FillPolygon(points, count, offsetX, offsetY, nullptr, color, state);
        return true;
    });
}

void Image::FillRect(const Rect& rect, const Color& color, const DrawState* state)
{
    DrawFrame(false, nullptr, nullptr, [&](D3DInterface* r) {
        r->FillRect(rect, color, state);
        return true;
    });
}

void Image::ClearRect(const Rect& rect)
{
    DrawFrame(false, nullptr, nullptr, [&](D3DInterface* r) {
        r->ClearRect(rect);
        return true;
    });
}

void Image::DrawLine(float x1, float y1, float x2, float y2, const Color& color, const DrawState* state)
{
    DrawFrame(false, nullptr, nullptr, [&](D3DInterface* r) {
        SetAntialiasedLines(r, false);
        // The short third segment runs half a pixel past the end, since Direct3D's line rule can
        // leave the final pixel unlit. A line to (10, 4) gets the extra point (10.5, 4.5).
        std::vector<FPoint> points = {FPoint(x1, y1), FPoint(x2, y2), FPoint(x2 + 0.5f, y2 + 0.5f)};
        r->DrawLines(points, nullptr, color, state);
        return true;
    });
}

void Image::PolyLine(const std::vector<FPoint>& points, const FRect& clip, const Color& color,
                     const DrawState* state)
{
    DrawFrame(false, nullptr, nullptr, [&](D3DInterface* r) {
        SetAntialiasedLines(r, false);
        r->DrawLines(points, &clip, color, state);
        return true;
    });
}

// Unlike DrawLine, this passes just the two end points, with no segment past the end.
void Image::DrawLineAA(float x1, float y1, float x2, float y2, const Color& color, const DrawState* state)
{
    DrawFrame(false, nullptr, nullptr, [&](D3DInterface* r) {
        SetAntialiasedLines(r, true);
        std::vector<FPoint> points = {FPoint(x1, y1), FPoint(x2, y2)};
        r->DrawLines(points, nullptr, color, state);
        return true;
    });
}

void Image::Blt(Image* src, float x, float y, const FRect& srcRect, const Color& color, const DrawState* state)
{
    DrawFrame(true, src, nullptr, [&](D3DInterface* r) {
        r->Blt(src, x, y, srcRect, color, state);
        return true;
    });
}

// Clips by cutting the source rectangle, so that the renderer can use its plain Blt with no clip.
// An image wholly outside the clip draws nothing.
void Image::BltClipped(Image* src, float x, float y, const FRect& srcRect, const FRect& clip, const Color& color,
                       const DrawState* state)
{
    DrawFrame(true, src, nullptr, [&](D3DInterface* r) {
        // Cutting rectangles works only while x and y are final positions. Under a transform the
        // clip goes to the renderer instead, with an identity matrix to fill the matrix argument.
        if (state && state->mHasTransform) {
            Matrix4x4 identity;
            identity.SetIdentity();
            r->BltMatrix(src, x, y, identity, &clip, color, state, srcRect, false);
            return true;
        }
        FRect dest(x, y, srcRect.mWidth, srcRect.mHeight);
        FRect visible = IntersectFRects(dest, clip);
        // The intersection can't be larger than dest, so equal sizes mean that the whole image is
        // visible.
        if (visible.mWidth == dest.mWidth && visible.mHeight == dest.mHeight) {
            r->Blt(src, x, y, srcRect, color, state);
        } else if (visible.mWidth != 0 && visible.mHeight != 0) {
            // The source is cut by as much as the destination: a 32 x 32 cell drawn at x 100 with
            // the clip's left edge at 110 shows 22 columns, taken from 10 columns into the source.
            FRect part(srcRect.mX + visible.mX - x, srcRect.mY + visible.mY - y, visible.mWidth, visible.mHeight);
            r->Blt(src, visible.mX, visible.mY, part, color, state);
        }
        return true;
    });
}

// The clip is left to the renderer, because the visible part of a rotated image isn't simply a
// smaller source rectangle as in BltClipped.
void Image::BltRotated(Image* src, float x, float y, const FRect& srcRect, const FRect& clip, const Color& color,
                       const DrawState* state, double angle, float centreX, float centreY)
{
    DrawFrame(true, src, nullptr, [&](D3DInterface* r) {
        r->BltRotated(src, x, y, srcRect, &clip, color, state, angle, centreX, centreY);
        return true;
    });
}

// StretchBltMirror makes the same renderer call and differs only in the last argument, so a change
// here usually belongs there too.
void Image::StretchBlt(Image* src, const FRect& dest, const FRect& srcRect, const FRect& clip, const Color& color,
                       const DrawState* state)
{
    DrawFrame(true, src, nullptr, [&](D3DInterface* r) {
        r->StretchBlt(src, dest, srcRect, &clip, color, state, false);
        return true;
    });
}

void Image::BltMatrix(Image* src, float x, float y, const Matrix4x4& matrix, const FRect& clip, const Color& color,
                      const DrawState* state, const FRect& srcRect)
{
    DrawFrame(true, src, nullptr, [&](D3DInterface* r) {
        r->BltMatrix(src, x, y, matrix, &clip, color, state, srcRect, true);
        return true;
    });
}

void Image::BltTriangles(Image* src, const TriVertex (*triangles)[3], int count, const Color& color,
                         const DrawState* state, float x, float y)
{
    DrawFrame(true, src, nullptr, [&](D3DInterface* r) {
        RendererBltTriangles(r, src, triangles, count, color, state, x, y);
        return true;
    });
}

void Image::BltMirror(Image* src, float x, float y, const FRect& srcRect, const Color& color,
                      const DrawState* state)
{
    DrawFrame(true, src, nullptr, [&](D3DInterface* r) {
        r->BltMirror(src, x, y, srcRect, color, state);
        return true;
    });
}

void Image::StretchBltMirror(Image* src, const FRect& dest, const FRect& srcRect, const FRect& clip,
                             const Color& color, const DrawState* state)
{
    DrawFrame(true, src, nullptr, [&](D3DInterface* r) {
        r->StretchBlt(src, dest, srcRect, &clip, color, state, true);
        return true;
    });
}

void Image::BltMasked(Image* src, float x, float y, const FRect& srcRect, Image* mask, const FRect& maskRect,
                      const Color& color, const DrawState* state)
{
    DrawFrame(true, src, mask, [&](D3DInterface* r) {
        r->BltMasked(src, mask, x, y, srcRect, maskRect, color, state);
        return true;
    });
}

// Cuts the source as BltClipped does and cuts the mask in proportion, since the two rectangles may
// differ in size.
void Image::BltMaskedClipped(Image* src, float x, float y, const FRect& srcRect, Image* mask, const FRect& maskRect,
                             const FRect& clip, const Color& color, const DrawState* state)
{
    DrawFrame(true, src, mask, [&](D3DInterface* r) {
        FRect dest(x, y, srcRect.mWidth, srcRect.mHeight);
        FRect visible = IntersectFRects(dest, clip);
        if (visible.mWidth == dest.mWidth && visible.mHeight == dest.mHeight) {
            r->BltMasked(src, mask, x, y, srcRect, maskRect, color, state);
            return true;
        }
        // Besides skipping invisible draws, this keeps zero source sizes out of the divisions
        // below.
        if (visible.mWidth == 0 || visible.mHeight == 0 || srcRect.mWidth == 0 || srcRect.mHeight == 0)
            return false;
        FRect part(srcRect.mX + visible.mX - x, srcRect.mY + visible.mY - y, visible.mWidth, visible.mHeight);
        // With a source 32 wide, a mask 64 wide starting at 0 and the first 8 source columns cut
        // off, the mask part starts at 8 * 64 / 32 = 16 and is 64 * 24 / 32 = 48 wide.
        FRect maskPart((part.mX - srcRect.mX) * maskRect.mWidth / srcRect.mWidth + maskRect.mX,
                       (part.mY - srcRect.mY) * maskRect.mHeight / srcRect.mHeight + maskRect.mY,
                       maskRect.mWidth * visible.mWidth / srcRect.mWidth,
                       maskRect.mHeight * visible.mHeight / srcRect.mHeight);
        r->BltMasked(src, mask, visible.mX, visible.mY, part, maskPart, color, state);
        return true;
    });
}

void Image::BltBatch(Image* src, const std::vector<BatchedBlt>& blits, const DrawState* state)
{
    DrawFrame(true, src, nullptr, [&](D3DInterface* r) {
        RendererBltBatch(r, src, blits, state);
        return true;
    });
}

void Image::BltBatchMasked(Image* src, Image* mask, const std::vector<BatchedMaskedBlt>& blits,
                           const DrawState* state)
{
    DrawFrame(true, src, mask, [&](D3DInterface* r) {
        RendererBltBatchMasked(r, src, mask, blits, state);
        return true;
    });
}

void Image::BltGrid(Image* src, const Matrix4x4& matrix, const FRect& srcRect, int columns, int rows,
                    const FRect& clip, const Color& color, const DrawState* state, float x, float y)
{
    DrawFrame(true, src, nullptr, [&](D3DInterface* r) {
        // Counts below 1 become 1, so the renderer gets at least one cell each way.
        RendererBltGrid(r, src, matrix, srcRect, columns < 1 ? 1 : columns, rows < 1 ? 1 : rows, &clip, color, state,
                        x, y);
        return true;
    });
}
