// The drawing face of the renderer: draw states, scissor, scenes, untextured primitives,
// presentation and the cursor.
#include "graphics/D3DInterface.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

// Appends a vertex, doubling the storage when it is full. The old vertices are copied before mHeap
// is replaced, because Data() may point into the block that the move frees.
void InlineVertexList::Add(const TexturedVertex& v)
{
    if (mCount == mCapacity) {
        int capacity = mCapacity * 2;
        auto heap = std::make_unique<TexturedVertex[]>(static_cast<size_t>(capacity));
        std::memcpy(heap.get(), Data(), sizeof(TexturedVertex) * static_cast<size_t>(mCount));
        mHeap = std::move(heap);
        mCapacity = capacity;
    }
    (*this)[mCount++] = v;
}

namespace {

// The program-wide line vertices, grown to the longest strip drawn and kept.
std::vector<TexturedVertex>& LineVertices()
{
    static std::vector<TexturedVertex> vertices;
    return vertices;
}

// A device coordinate from a sum that may leave the int range (or a clip that is not a number).
int DeviceCoord(double v)
{
    if (!(v == v))
        return 0;
    // A double holds both int limits exactly, so the cast after the clamp stays in range. A float
    // would round INT_MAX up to 2147483648, which no int can hold.
    return static_cast<int>(std::clamp(v, double(INT_MIN), double(INT_MAX)));
}

// Matrices are compared only when both states use one; what an unused matrix holds makes no
// difference.
bool SameState(const DrawState& a, const DrawState& b)
{
    return a.mDrawMode == b.mDrawMode && a.mCullClockwise == b.mCullClockwise && a.mShader == b.mShader &&
           a.mHasTransform == b.mHasTransform && (!a.mHasTransform || a.mTransform.Equals(b.mTransform));
}

} // namespace

// Opens a scene on demand, so each drawing method can call it first and give up on false. The
// render target is bound only as a scene opens; with one already open the device's target is left
// as it is. A minimised application blocks drawing to the draw buffer, but not to other targets.
bool D3DInterface::BeginScene()
{
    if (mApp && mApp->IsMinimizedNow() && mRenderTarget == mDrawBuffer)
        return false;
    if (!mSceneOpen) {
        RendererHooks& hooks = GetRendererHooks();
        gpu::Surface* surface = (mRenderTarget && hooks.getSurface) ? hooks.getSurface(mRenderTarget) : nullptr;
        if (!mDevice || !surface)
            return false;
        if (CheckD3DError(mDevice->SetRenderTarget(0, surface), "SetRenderTarget"))
            return false;
        mDevice->BeginScene();
        mSceneOpen = true;
    }
    return true;
}

// The flag is cleared even without a device, so the next BeginScene starts afresh.
void D3DInterface::EndScene()
{
    if (mSceneOpen && mDevice)
        mDevice->EndScene();
    mSceneOpen = false;
}

// Brings the device's blend, cull, view transform and shader into line with the given state, and
// skips the work if nothing differs. mDrawState records what was last set, so code that changes
// these states on the device by another way has to call InvalidateDrawState.
void D3DInterface::SetDrawState(const DrawState* state, Image* source)
{
    if (!mDevice || !state)
        return;
    RendererHooks& hooks = GetRendererHooks();
    int mode = state->mDrawMode;
    // The normal blend adds the source colour unscaled, which is right only for premultiplied
    // pixels. A source known to hold straight alpha gets the mode that scales by alpha in the
    // blend; without a source or the hook, the pixels count as premultiplied.
    if (mode == DRAWMODE_NORMAL && source && hooks.isPremultiplied && !hooks.isPremultiplied(source))
        mode = DRAWMODE_STRAIGHT_ALPHA;
    // The second test catches a change of source alone: after a premultiplied image in normal
    // mode, a straight one with the same state needs other factors. The mode recorded below is the
    // one really set, so the way back is noticed too.
    if (SameState(mDrawState, *state) && mode == state->mDrawMode)
        return;

    bool transformChanged = mDrawState.mHasTransform != state->mHasTransform ||
                            (state->mHasTransform && !mDrawState.mTransform.Equals(state->mTransform));
    if (transformChanged) {
        // A state without a matrix needs an explicit identity, or the view of the previous draw
        // would stay in force.
        gpu::Matrix view = state->mHasTransform ? ToDeviceMatrix(state->mTransform) : gpu::Matrix::Identity();
        mDevice->SetTransform(gpu::TransformType::View, view);
    }
    mDrawState.mDrawMode = mode;
    mDrawState.mCullClockwise = state->mCullClockwise;
    mDrawState.mShader = state->mShader;
    mDrawState.mHasTransform = state->mHasTransform;
    mDrawState.mTransform.CopyFrom(state->mTransform);

    using gpu::RenderState;
    gpu::Device* d = mDevice;
    // These are set back on every pass because some modes below change them. Without that, a
    // subtractive draw would leave its blend operation to the next mode, and DRAWMODE_NONE would
    // leave blending off.
    d->SetRenderState(RenderState::AlphaBlendEnable, 1);
    d->SetRenderState(RenderState::SeparateAlphaBlendEnable, 0);
    d->SetRenderState(RenderState::BlendOp, gpu::BLENDOP_ADD);
    d->SetRenderState(RenderState::CullMode, state->mCullClockwise ? gpu::CULL_CW : gpu::CULL_NONE);
    auto factors = [d](uint32_t src, uint32_t dst) {
        d->SetRenderState(RenderState::SrcBlend, src);
        d->SetRenderState(RenderState::DestBlend, dst);
    };
    switch (mode) {
    // The result is source + target * (1 - alpha). A premultiplied 100 at alpha 128 over 200 gives
    // 100 + 200 * 127 / 255, about 200.
    case DRAWMODE_NORMAL: factors(gpu::BLEND_ONE, gpu::BLEND_INVSRCALPHA); break;
    case DRAWMODE_ADDITIVE: factors(gpu::BLEND_ONE, gpu::BLEND_ONE); break;
    case DRAWMODE_MULTIPLY: factors(gpu::BLEND_DESTCOLOR, gpu::BLEND_ZERO); break;
    case DRAWMODE_SUBTRACTIVE:
        // Reverse subtraction takes the source from the target, so brighter source pixels darken
        // more.
        d->SetRenderState(RenderState::BlendOp, gpu::BLENDOP_REVSUBTRACT);
        factors(gpu::BLEND_ONE, gpu::BLEND_ONE);
        break;
    case DRAWMODE_STRAIGHT_ALPHA:
        // Alpha gets its own factors. With the colour's factors it would be multiplied by itself:
        // alpha 0.5 on an empty target would store 0.25 instead of 0.5.
        d->SetRenderState(RenderState::SeparateAlphaBlendEnable, 1);
        d->SetRenderState(RenderState::BlendOpAlpha, gpu::BLENDOP_ADD);
        factors(gpu::BLEND_SRCALPHA, gpu::BLEND_INVSRCALPHA);
        d->SetRenderState(RenderState::SrcBlendAlpha, gpu::BLEND_ONE);
        d->SetRenderState(RenderState::DestBlendAlpha, gpu::BLEND_INVSRCALPHA);
        break;
    case DRAWMODE_NONE: d->SetRenderState(RenderState::AlphaBlendEnable, 0); break;
    default:
        // Overlay, soft light or an unknown mode without a shader that runs (none given, or
        // shaders unusable): never the factors that the previous draw happened to leave.
        if (!state->mShader || !gShadersUsable)
            factors(gpu::BLEND_ONE, gpu::BLEND_INVSRCALPHA);
        break;
    }
    if (gShadersUsable) {
        if (state->mShader && hooks.applyShader)
            hooks.applyShader(state->mShader);
        else if (!state->mShader && hooks.disableShaders)
            hooks.disableShaders();
    }
}

void D3DInterface::SetClipRect(const FRect* clip)
{
    if (!mDevice)
        return;
    // A clip that covers exactly the whole target has the same effect as none, so it is treated as
    // none and the scissor test can stay off.
    if (clip && mRenderTarget) {
        RendererHooks& hooks = GetRendererHooks();
        int w = 0, h = 0;
        if (hooks.getSize)
            hooks.getSize(mRenderTarget, &w, &h);
        if (clip->Equals(FRect(0, 0, float(w), float(h))))
            clip = nullptr;
    }
    // Nothing is sent when the test is already off or already uses this rectangle. mScissorRect
    // counts only while mScissorOn is true; it keeps its old value after the test is turned off.
    if ((!mScissorOn && !clip) || (mScissorOn && clip && clip->Equals(mScissorRect)))
        return;
    CheckD3DError(mDevice->SetRenderState(gpu::RenderState::ScissorTestEnable, clip ? 1 : 0), "Set Scissor Test");
    mScissorOn = clip != nullptr;
    if (clip) {
        mScissorRect = *clip;
        // The device wants edges, not a size: a clip at 10, 20 of 100 x 50 becomes 10, 20, 110,
        // 70. Fractions are cut towards zero.
        gpu::IntRect r{DeviceCoord(clip->mX), DeviceCoord(clip->mY), DeviceCoord(clip->mX + clip->mWidth),
                       DeviceCoord(clip->mY + clip->mHeight)};
        CheckD3DError(mDevice->SetScissorRect(r), "SetScissorRect");
    }
}

// Expects an open scene and a live device; its callers make sure of both through BeginScene. The
// count is in primitives, not vertices.
void D3DInterface::DrawPrimitive(gpu::PrimitiveType type, int count, const TexturedVertex* vertices,
                                 const char* context)
{
    // An image drawn before may have left its texture bound, and the first stage would multiply
    // the plain colour by it.
    CheckD3DError(mDevice->SetTexture(0, nullptr), "SetTexture NULL");
    CheckD3DError(mDevice->DrawPrimitiveUP(type, count, vertices, sizeof(TexturedVertex)), context);
}

void D3DInterface::FillRect(const Rect& rect, const Color& color, const DrawState* state)
{
    if (!mDeviceReady || !BeginScene())
        return;
    SetDrawState(state, nullptr);
    SetClipRect(nullptr);
    // Direct3D 9 puts pixel centres at whole coordinates, so the edges are moved half a pixel to
    // fall between pixels. With x 10 and width 4 they lie at 9.5 and 13.5, which covers pixels 10
    // to 13.
    float x = float(rect.mX) - 0.5f, y = float(rect.mY) - 0.5f, w = float(rect.mWidth), h = float(rect.mHeight);
    uint32_t c = color.ToInt();
    // Strip order: left top, left bottom, right top, right bottom. The two triangles share the
    // diagonal between the middle two.
    TexturedVertex v[4] = {{x, y, 0, c, 0, 0}, {x, y + h, 0, c, 0, 0}, {x + w, y, 0, c, 0, 0},
                           {x + w, y + h, 0, c, 0, 0}};
    DrawPrimitive(gpu::PrimitiveType::TriangleStrip, 2, v, "DrawPrimitive (Rect)");
}

void D3DInterface::DrawLines(const std::vector<FPoint>& points, const FRect* clip, const Color& color,
                             const DrawState* state)
{
    // A strip needs two points; fewer would ask the device for a negative count.
    if (points.size() < 2 || !mDeviceReady || !BeginScene())
        return;
    SetDrawState(state, nullptr);
    SetClipRect(clip);
    std::vector<TexturedVertex>& v = LineVertices();
    // The buffer does not shrink, so vertices of a longer earlier strip may follow the new ones;
    // the primitive count below comes from points, not from the buffer's size.
    if (v.size() < points.size())
        v.resize(points.size());
    uint32_t c = color.ToInt();
    for (size_t i = 0; i < points.size(); ++i)
        v[i] = TexturedVertex{points[i].mX, points[i].mY, 0, c, 0, 0};
    DrawPrimitive(gpu::PrimitiveType::LineStrip, static_cast<int>(points.size()) - 1, v.data(), "DrawPrimitive (Line)");
}

// Draws a fan from the first point, so the outline comes out right when it is convex. Five points
// give three triangles.
void D3DInterface::FillPolygon(const Point* points, int count, int offsetX, int offsetY, const FRect* clip,
                               const Color& color, const DrawState* state)
{
    if (count < 3 || !points || !mDeviceReady || !BeginScene())
        return;
    SetDrawState(state, nullptr);
    SetClipRect(clip);
    InlineVertexList list;
    uint32_t c = color.ToInt();
    for (int i = 0; i < count; ++i)
        list.Add(TexturedVertex{float(int64_t(points[i].mX) + offsetX), float(int64_t(points[i].mY) + offsetY), 0, c,
                                0, 0});
    DrawPrimitive(gpu::PrimitiveType::TriangleFan, count - 2, list.Data(), "DrawPrimitive (FillPoly)");
}

// Writes zero to colour and alpha directly, without blending, so the area ends up transparent
// rather than painted black. The far edges are summed as doubles to avoid int overflow.
void D3DInterface::ClearRect(const Rect& rect)
{
    if (!mDeviceReady || !BeginScene())
        return;
    gpu::IntRect r{rect.mX, rect.mY, DeviceCoord(double(rect.mX) + rect.mWidth),
                   DeviceCoord(double(rect.mY) + rect.mHeight)};
    CheckD3DError(mDevice->Clear(1, &r, gpu::CLEAR_TARGET, 0, 0.0f, 0), "Clear Rect");
}

// Shows the current draw buffer. With a software cursor the frame is first copied to the composite
// image, which Present then takes as its source. The lock is recursive, so Present can take it
// again.
bool D3DInterface::Redraw()
{
    std::lock_guard<std::recursive_mutex> lock(mDeviceLock);
    if (!mDeviceReady)
        return false;
    RendererHooks& hooks = GetRendererHooks();
    if (mSoftwareCursor && hooks.drawImage && mCursorCompositeImage && mDrawBuffer)
        hooks.drawImage(mCursorCompositeImage, mDrawBuffer, nullptr, 0, 0, DRAWMODE_NONE);
    return !gpu::Failed(Present());
}

// Copies the frame to the back buffer, draws a software cursor over it and shows it. The copy is
// skipped when RepeatsLastPresent finds the back buffer already holding this frame; the device's
// Present is called either way.
gpu::Result D3DInterface::Present()
{
    std::lock_guard<std::recursive_mutex> lock(mDeviceLock);
    if (!mDeviceReady || !mDevice)
        return -1;
    RendererHooks& hooks = GetRendererHooks();
    Image* source = mSoftwareCursor ? mCursorCompositeImage : mDrawBuffer;
    if (!RepeatsLastPresent(source)) {
        // The picture may leave bars around it. They are cleared first, or remains of earlier
        // contents would show there.
        if (mNeedsClear && mBackBufferImage && hooks.activateRenderTarget &&
            hooks.activateRenderTarget(mBackBufferImage))
            mDevice->Clear(0, nullptr, gpu::CLEAR_TARGET, 0, 0.0f, 0);
        if (hooks.drawImage && mBackBufferImage && source) {
            // A stretched frame gets a target rectangle; an unstretched one only needs its top
            // left corner.
            if (mStretch)
                hooks.drawImage(mBackBufferImage, source, &mPresentRect, 0, 0, DRAWMODE_NONE);
            else
                hooks.drawImage(mBackBufferImage, source, nullptr, mPresentRect.mX, mPresentRect.mY, DRAWMODE_NONE);
        }
        gpu::Surface* back = mBackBufferImage && hooks.getSurface ? hooks.getSurface(mBackBufferImage) : nullptr;
        // The version is taken after the copy and before the cursor. Any later write to the back
        // buffer then changes it and makes the next present copy again; 0 stands for no known
        // version.
        mPresentMemo.backBufferVersion = back ? back->ContentVersion() : 0;
    }
    if (mSoftwareCursor) {
        mDrawnCursorX = mCursorX;
        mDrawnCursorY = mCursorY;
        if (mCursorImage && hooks.drawImage && mBackBufferImage)
            hooks.drawImage(mBackBufferImage, mCursorImage, nullptr, mDrawnCursorX - mCursorHotSpotX,
                            mDrawnCursorY - mCursorHotSpotY, DRAWMODE_NORMAL);
    }
    // The drawing above may have opened a scene, which has to be closed before the device
    // presents.
    EndScene();
    return mDevice->Present();
}

// Tells whether the source holds the same pixels as at the last present, shown the same way, and
// stores them for the next comparison. It needs a readable 32-bit surface; otherwise it answers
// false.
bool D3DInterface::RepeatsLastPresent(Image* source)
{
    PresentMemo& memo = mPresentMemo;
    const bool wasValid = memo.valid;
    // Invalidated up front so that each early return below leaves no memo to trust, and the
    // following present copies the frame.
    memo.valid = false;
    RendererHooks& hooks = GetRendererHooks();
    // The back buffer as the last present left it (its version tells), and no software
    // cursor, which is drawn over the frame on every present.
    gpu::Surface* back = mBackBufferImage && hooks.getSurface ? hooks.getSurface(mBackBufferImage) : nullptr;
    const uint64_t backVersion = back ? back->ContentVersion() : 0;
    gpu::Surface* surface = source && !mSoftwareCursor && hooks.getSurface ? hooks.getSurface(source) : nullptr;
    gpu::SurfaceDesc desc;
    gpu::LockedRect locked;
    if (!surface || gpu::Failed(surface->GetDesc(&desc)) ||
        !(desc.format == gpu::Format::A8R8G8B8 || desc.format == gpu::Format::X8R8G8B8) ||
        gpu::Failed(surface->LockRect(&locked, nullptr, gpu::LOCK_READONLY)))
        return false;
    // The size is part of the test, so the row comparison below reads kept pixels only when their
    // layout fits the surface.
    bool same = wasValid && backVersion != 0 && backVersion == memo.backBufferVersion && memo.source == source &&
                memo.rect == mPresentRect && memo.stretch == mStretch && memo.clear == mNeedsClear &&
                memo.width == desc.width && memo.height == desc.height;
    const size_t width = size_t(desc.width), rowBytes = width * 4;
    if (!same)
        memo.pixels.assign(width * size_t(desc.height), 0);
    // Goes row by row because the surface's pitch may exceed the width. Rows before the first
    // difference are equal already; from that row on, all are copied without further comparing.
    for (int y = 0; y < desc.height; ++y) {
        const uint8_t* row = static_cast<const uint8_t*>(locked.bits) + size_t(y) * size_t(locked.pitch);
        uint32_t* kept = memo.pixels.data() + size_t(y) * width;
        if (!same || std::memcmp(row, kept, rowBytes) != 0) {
            same = false;
            std::memcpy(kept, row, rowBytes);
        }
    }
    surface->UnlockRect();
    // backVersion is the value from before any copy. If the frame repeats it is still right; if
    // not, Present replaces it after drawing.
    memo = PresentMemo{true, backVersion, source, mPresentRect, mStretch, mNeedsClear, desc.width, desc.height,
                       std::move(memo.pixels)};
    return same;
}

// Returns true if the cursor is now drawn in software, and also when the image is null.
// wasSoftwareOut, if given, receives the mode from before the call. Setting the current image
// again changes nothing.
bool D3DInterface::SetCursorImage(Image* image, bool* wasSoftwareOut)
{
    std::lock_guard<std::recursive_mutex> lock(mDeviceLock);
    if (image == mCursorImage) {
        if (wasSoftwareOut)
            *wasSoftwareOut = mSoftwareCursor;
        return mSoftwareCursor;
    }
    mCursorImage = image;
    if (!image) {
        if (wasSoftwareOut)
            *wasSoftwareOut = mSoftwareCursor;
        mSoftwareCursor = false;
        return true;
    }
    RendererHooks& hooks = GetRendererHooks();
    int w = 0, h = 0;
    if (hooks.getSize)
        hooks.getSize(image, &w, &h);
    int hotX = 0, hotY = 0;
    std::wstring name = hooks.getName ? hooks.getName(image) : std::wstring();
    bool configured = hooks.findCursorHotSpot && hooks.findCursorHotSpot(name, &hotX, &hotY);
    // Only a cursor with a configured hot spot is tried as a hardware cursor.
    bool hardware = configured;
    int cursor = 0;
    if (hardware) {
        auto it = mHardwareCursors.find(image);
        if (it != mHardwareCursors.end()) {
            cursor = it->second;
        } else {
            // An image whose pixels are not in memory cannot become a hardware cursor.
            const uint32_t* bits = hooks.getBits ? hooks.getBits(image) : nullptr;
            const bool premultiplied = !hooks.isPremultiplied || hooks.isPremultiplied(image);
            if (bits && hooks.createCursor)
                cursor = hooks.createCursor(bits, w, h, hotX, hotY, premultiplied);
            // Only a cursor that was made is remembered, so an image that failed is tried again
            // the next time it is set.
            if (cursor != 0)
                mHardwareCursors[image] = cursor;
        }
        hardware = cursor != 0;
    }
    if (wasSoftwareOut)
        *wasSoftwareOut = mSoftwareCursor;
    if (!hardware) {
        mSoftwareCursor = true;
        // A configured cursor that fell back keeps its hot spot: the click point stays put.
        mCursorHotSpotX = configured ? hotX : w / 2;
        mCursorHotSpotY = configured ? hotY : h / 2;
        Redraw();
        return true;
    }
    mSoftwareCursor = false;
    mCursorHotSpotX = hotX;
    mCursorHotSpotY = hotY;
    if (hooks.setCursor)
        hooks.setCursor(cursor);
    return false;
}

// Only records the position; a software cursor moves on screen with the next Present.
void D3DInterface::SetCursorPos(int x, int y)
{
    mCursorX = x;
    mCursorY = y;
}
