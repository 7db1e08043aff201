/*
 * Carries out the state, resource, copy and present calls of a device in main memory. The setters
 * check their arguments and store into one state record for later draws, while clears, fills and
 * stretches go to pixel buffers through rows of 32-bit ARGB, so 16-bit formats need no code of
 * their own here. Objects held in the state are reference counted. A render target is bound from
 * construction until destruction, which lets other calls use it without a null check. Present
 * hands the back buffer to the window, and a shared fault record can make chosen calls fail on
 * demand.
 */
#include "platform/gpu/soft/SoftDevice.h"
#include "platform/gpu/soft/SpanKernels.h"

#include <sys/sysinfo.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace gpu::soft {
namespace {

// Replaces a counted reference held in a slot; null in either place is fine, so assigning null is
// how a slot is emptied.
template <typename T>
void Assign(T*& slot, T* value)
{
    // The new object gains its reference before the old one loses its own. If both are the same
    // object with a single reference left, the reverse order would destroy it and store a dangling
    // pointer.
    if (value)
        value->AddRef();
    if (slot)
        slot->Release();
    slot = value;
}

bool IsRenderTargetSurface(const SurfaceDesc& d)
{
    return (d.usage & USAGE_RENDERTARGET) != 0;
}

// The upper limit also keeps byte counts in range: 16384 x 16384 pixels at 4 bytes is
// 1,073,741,824, which still fits a signed 32-bit int.
bool ValidSize(int w, int h)
{
    return w > 0 && h > 0 && w <= 16384 && h <= 16384;
}

} // namespace

// A window named in the parameters wins over the one passed separately. The fault record is shared
// with whoever made the configuration and may be null, so each use tests it first.
SoftDevice::SoftDevice(Window* window, const PresentParameters& parameters, const Caps& caps,
                       std::shared_ptr<DeviceFaults> faults)
    : mWindow(parameters.deviceWindow ? parameters.deviceWindow : window), mCaps(caps), mFaults(std::move(faults))
{
    SurfaceDesc desc;
    desc.format = parameters.backBufferFormat;
    desc.usage = USAGE_RENDERTARGET;
    desc.pool = Pool::Default;
    desc.width = parameters.backBufferWidth;
    desc.height = parameters.backBufferHeight;
    // This first reference belongs to mBackBuffer and is given up last in the destructor, whatever
    // target is bound in the meantime.
    mBackBuffer = new SoftSurface(std::make_shared<PixelBuffer>(desc.format, desc.width, desc.height), desc, false,
                                  nullptr);

    // Starting values are written straight into the arrays, as the indices are known to be valid.
    // With blending off, ONE and ZERO amount to a plain overwrite should blending be enabled
    // without setting factors.
    auto& r = mState.render;
    r[int(RenderState::ZEnable)] = 0;
    r[int(RenderState::ZWriteEnable)] = 1;
    r[int(RenderState::AlphaBlendEnable)] = 0;
    r[int(RenderState::SeparateAlphaBlendEnable)] = 0;
    r[int(RenderState::SrcBlend)] = BLEND_ONE;
    r[int(RenderState::DestBlend)] = BLEND_ZERO;
    r[int(RenderState::BlendOp)] = BLENDOP_ADD;
    r[int(RenderState::SrcBlendAlpha)] = BLEND_ONE;
    r[int(RenderState::DestBlendAlpha)] = BLEND_ZERO;
    r[int(RenderState::BlendOpAlpha)] = BLENDOP_ADD;
    r[int(RenderState::CullMode)] = CULL_CCW;
    r[int(RenderState::ScissorTestEnable)] = 0;
    r[int(RenderState::DitherEnable)] = 0;
    r[int(RenderState::SpecularEnable)] = 0;
    r[int(RenderState::Lighting)] = 1;
    r[int(RenderState::AntialiasedLineEnable)] = 0;
    for (int s = 0; s < kStages; ++s) {
        auto& ss = mState.sampler[s];
        ss[int(SamplerState::AddressU)] = TADDRESS_WRAP;
        ss[int(SamplerState::AddressV)] = TADDRESS_WRAP;
        ss[int(SamplerState::MagFilter)] = TEXF_POINT;
        ss[int(SamplerState::MinFilter)] = TEXF_POINT;
        ss[int(SamplerState::MipFilter)] = TEXF_NONE;
        // Only stage 0 starts active: its colour is texture times current and its alpha comes from
        // the texture alone. The later stages start disabled but already have usable arguments.
        auto& ts = mState.stage[s];
        ts[int(TextureStageState::ColorOp)] = s == 0 ? TOP_MODULATE : TOP_DISABLE;
        ts[int(TextureStageState::ColorArg1)] = TA_TEXTURE;
        ts[int(TextureStageState::ColorArg2)] = TA_CURRENT;
        ts[int(TextureStageState::AlphaOp)] = s == 0 ? TOP_SELECTARG1 : TOP_DISABLE;
        ts[int(TextureStageState::AlphaArg1)] = TA_TEXTURE;
        ts[int(TextureStageState::AlphaArg2)] = TA_CURRENT;
    }
    // Binding takes a second reference, apart from the one in mBackBuffer, so SetRenderTarget can
    // release the bound target without destroying the back buffer.
    Assign(mState.renderTarget, mBackBuffer);
    mState.viewport = Viewport{0, 0, desc.width, desc.height, 0.0f, 1.0f};
    mState.scissor = IntRect{0, 0, desc.width, desc.height};
}

// Drops every reference the state took through Assign, then the device's own hold on the back
// buffer. A surface or texture the caller still references outlives the device.
SoftDevice::~SoftDevice()
{
    for (auto& t : mState.textures)
        Assign(t, static_cast<SoftTexture*>(nullptr));
    Assign(mState.renderTarget, static_cast<SoftSurface*>(nullptr));
    Assign(mState.pixelShader, static_cast<SoftPixelShader*>(nullptr));
    Assign(mState.vertexShader, static_cast<SoftVertexShader*>(nullptr));
    mBackBuffer->Release();
}

// Two flags count: the device's own, which stays set once Present has set it, and the shared one,
// which a test can raise at a moment of its choosing.
bool SoftDevice::IsLost() const
{
    return mLost || (mFaults && mFaults->lost);
}

// Only the state's index is checked, since it addresses an array; the value is stored as given,
// even if no draw knows it.
Result SoftDevice::SetRenderState(RenderState state, uint32_t value)
{
    int i = static_cast<int>(state);
    if (i < 0 || i >= int(RenderState::Count))
        return kErrInvalidCall;
    mState.render[i] = value;
    return kOk;
}

Result SoftDevice::SetSamplerState(int sampler, SamplerState state, uint32_t value)
{
    int i = static_cast<int>(state);
    if (sampler < 0 || sampler >= kStages || i < 0 || i >= int(SamplerState::Count))
        return kErrInvalidCall;
    mState.sampler[sampler][i] = value;
    return kOk;
}

Result SoftDevice::SetTextureStageState(int stage, TextureStageState state, uint32_t value)
{
    int i = static_cast<int>(state);
    if (stage < 0 || stage >= kStages || i < 0 || i >= int(TextureStageState::Count))
        return kErrInvalidCall;
    mState.stage[stage][i] = value;
    return kOk;
}

// A null texture unbinds the stage. The cast is unchecked, here and in the other calls taking
// resources, so objects must come from this software implementation.
Result SoftDevice::SetTexture(int stage, Texture* texture)
{
    if (stage < 0 || stage >= kStages)
        return kErrInvalidCall;
    Assign(mState.textures[stage], static_cast<SoftTexture*>(texture));
    return kOk;
}

Result SoftDevice::SetFVF(unsigned fvf)
{
    mState.fvf = fvf;
    return kOk;
}

// Each matrix is kept apart and the product is only marked stale, so setting world, view and
// projection in a row costs no multiplication. An unknown type returns before the mark and leaves
// the cached product valid.
Result SoftDevice::SetTransform(TransformType type, const Matrix& matrix)
{
    switch (type) {
    case TransformType::World: mState.world = matrix; break;
    case TransformType::View: mState.view = matrix; break;
    case TransformType::Projection: mState.projection = matrix; break;
    default: return kErrInvalidCall;
    }
    mCombinedKnown = false;
    return kOk;
}

// A viewport that leaves the target is refused rather than clipped. On a 640 x 480 target, x = 600
// with width 40 passes and width 41 fails, leaving the previous viewport in place.
Result SoftDevice::SetViewport(const Viewport& viewport)
{
    const PixelBuffer& target = mState.renderTarget->Buffer();
    if (viewport.x < 0 || viewport.y < 0 || viewport.width <= 0 || viewport.height <= 0 ||
        viewport.x + viewport.width > target.width || viewport.y + viewport.height > target.height)
        return kErrInvalidCall;
    mState.viewport = viewport;
    return kOk;
}

Result SoftDevice::SetScissorRect(const IntRect& rect)
{
    mState.scissor = rect;
    return kOk;
}

// Binds a new target and resets the viewport to cover it. On failure both the old target and its
// viewport remain.
Result SoftDevice::SetRenderTarget(int index, Surface* surface)
{
    // An injected failure comes before the argument checks, so even a call with bad arguments uses
    // one up.
    if (mFaults && mFaults->failSetRenderTarget > 0) {
        --mFaults->failSetRenderTarget;
        return kErrDeviceLost;
    }
    // Null is refused so that a target is bound at all times; SetViewport and Clear dereference it
    // directly.
    if (index != 0 || !surface)
        return kErrInvalidCall;
    auto* s = static_cast<SoftSurface*>(surface);
    if (!IsRenderTargetSurface(s->Desc()))
        return kErrInvalidCall;
    Assign(mState.renderTarget, s);
    const PixelBuffer& b = s->Buffer();
    // The viewport must lie within the new target; the scissor stays as it was set, since the
    // renderer keeps its own record of it and sets it again only when that record differs.
    mState.viewport = Viewport{0, 0, b.width, b.height, 0.0f, 1.0f};
    return kOk;
}

// Scenes do not nest: a second BeginScene before EndScene fails, as does an EndScene without a
// scene open.
Result SoftDevice::BeginScene()
{
    if (mInScene)
        return kErrInvalidCall;
    mInScene = true;
    return kOk;
}

Result SoftDevice::EndScene()
{
    if (!mInScene)
        return kErrInvalidCall;
    mInScene = false;
    return kOk;
}

// Fills the given rectangles, or the whole viewport when count is 0. The depth and stencil values
// are ignored, and a call without the target flag succeeds without touching a pixel.
Result SoftDevice::Clear(int count, const IntRect* rects, unsigned flags, uint32_t color, float, unsigned)
{
    if (count < 0 || (count > 0 && !rects))
        return kErrInvalidCall;
    if (!(flags & CLEAR_TARGET))
        return kOk;
    PixelBuffer& target = mState.renderTarget->Buffer();
    // Bounded by the viewport only: a clear covers its rectangles whatever scissor the draws
    // before it left on.
    const Viewport& vp = mState.viewport;
    IntRect bound{vp.x, vp.y, vp.x + vp.width, vp.y + vp.height};
    std::vector<uint32_t> row;
    // Clips a copy of the rectangle, then writes one prepared row repeatedly. With a viewport
    // spanning x 100 to 300, a rectangle from 50 to 150 becomes 100 to 150, a row of 50 pixels;
    // one wholly outside is skipped without an error.
    auto fill = [&](IntRect r) {
        r.left = std::max(r.left, bound.left);
        r.top = std::max(r.top, bound.top);
        r.right = std::min(r.right, bound.right);
        r.bottom = std::min(r.bottom, bound.bottom);
        if (r.right <= r.left || r.bottom <= r.top)
            return;
        row.assign(static_cast<size_t>(r.right - r.left), color);
        for (int y = r.top; y < r.bottom; ++y)
            target.WriteArgb(r.left, y, r.right - r.left, row.data());
    };
    if (count == 0)
        fill(bound);
    for (int i = 0; i < count; ++i)
        fill(rects[i]);
    return kOk;
}

// Shows the back buffer, whichever target is bound. Without a window it still succeeds and still
// counts towards an injected loss.
Result SoftDevice::Present()
{
    if (IsLost())
        return kErrDeviceLost;
    // The count falls with each successful pass: starting at 2, two calls get through and leave 0,
    // and the third loses the device. A negative count skips this block, so it never runs out.
    if (mFaults && mFaults->presentsBeforeLoss >= 0) {
        if (mFaults->presentsBeforeLoss == 0) {
            mFaults->lost = true;
            // The shared flag tells the test about the loss; the device's own flag keeps it lost
            // even if the test clears the shared one.
            mLost = true;
            return kErrDeviceLost;
        }
        --mFaults->presentsBeforeLoss;
    }
    if (mWindow) {
        const PixelBuffer& b = mBackBuffer->Pixels();
        // Pixels not written since they were shown, in a window that still shows them.
        if (mShownBuffer.lock() == mBackBuffer->SharedBuffer() && mShownVersion == b.version && FastPaths() &&
            mWindow->ShowSameFrame())
            return kOk;
        bool shown;
        // Both 32-bit formats can be handed over in place with their own pitch. Others are first
        // expanded into a tightly packed frame, whose pitch is therefore width x 4 bytes.
        if (b.format == Format::A8R8G8B8 || b.format == Format::X8R8G8B8) {
            shown = mWindow->ShowFrame(reinterpret_cast<const uint32_t*>(b.bytes.data()), b.width, b.height, b.pitch);
        } else {
            std::vector<uint32_t> frame(static_cast<size_t>(b.width) * b.height);
            for (int y = 0; y < b.height; ++y)
                b.ReadArgb(0, y, b.width, frame.data() + static_cast<size_t>(y) * b.width);
            shown = mWindow->ShowFrame(frame.data(), b.width, b.height, b.width * 4);
        }
        // After a failed show the record is emptied, so the next Present sends the pixels again
        // instead of taking them as already visible. The weak pointer does not keep a replaced
        // buffer alive, and an expired one cannot match.
        mShownBuffer = shown ? mBackBuffer->SharedBuffer() : nullptr;
        mShownVersion = b.version;
    }
    return kOk;
}

// Derives the vertex count from the primitive count and passes on to Draw without indices. Four
// primitives need 12 vertices as a list, 6 as a strip or fan, and 5 as a line strip.
Result SoftDevice::DrawPrimitiveUP(PrimitiveType type, int primitiveCount, const void* vertices, int stride)
{
    if (primitiveCount < 0 || (primitiveCount > 0 && !vertices))
        return kErrInvalidCall;
    int vertexCount = 0;
    switch (type) {
    case PrimitiveType::TriangleList: vertexCount = primitiveCount * 3; break;
    case PrimitiveType::TriangleStrip:
    case PrimitiveType::TriangleFan: vertexCount = primitiveCount + 2; break;
    case PrimitiveType::LineStrip: vertexCount = primitiveCount + 1; break;
    default: return kErrInvalidCall;
    }
    return Draw(type, primitiveCount, nullptr, vertexCount, vertices, stride);
}

// Indices count from the start of the vertex array, not from minVertexIndex. All are checked
// before drawing, so a bad one rejects the call with nothing drawn.
Result SoftDevice::DrawIndexedPrimitiveUP(PrimitiveType type, int minVertexIndex, int vertexCount, int primitiveCount,
                                          const uint16_t* indices, const void* vertices, int stride)
{
    if (primitiveCount < 0 || minVertexIndex < 0 || vertexCount < 0 ||
        (primitiveCount > 0 && (!indices || !vertices)))
        return kErrInvalidCall;
    int indexCount = 0;
    switch (type) {
    case PrimitiveType::TriangleList: indexCount = primitiveCount * 3; break;
    case PrimitiveType::TriangleStrip:
    case PrimitiveType::TriangleFan: indexCount = primitiveCount + 2; break;
    case PrimitiveType::LineStrip: indexCount = primitiveCount + 1; break;
    default: return kErrInvalidCall;
    }
    // Indices must stay within the vertices the caller handed over.
    int limit = minVertexIndex + vertexCount;
    // With minimum 4 and count 8 the limit is 12, so indices 4 to 11 pass. With no primitives the
    // loop must not run, because the index pointer may be null while a strip's formula still gives
    // 2. Draw receives the limit as its vertex count since the skipped leading vertices are part
    // of the array.
    for (int i = 0; i < (primitiveCount > 0 ? indexCount : 0); ++i)
        if (indices[i] < minVertexIndex || indices[i] >= limit)
            return kErrInvalidCall;
    return Draw(type, primitiveCount, indices, limit, vertices, stride);
}

// Hands out the single back buffer of swap chain 0. On any failure past the null check the
// caller's pointer is null.
Result SoftDevice::GetBackBuffer(int swapChain, int index, Surface** surface)
{
    if (!surface)
        return kErrInvalidCall;
    *surface = nullptr;
    if (mFaults && mFaults->failGetBackBuffer > 0) {
        --mFaults->failGetBackBuffer;
        return kErrInvalidCall;
    }
    if (swapChain != 0 || index != 0)
        return kErrInvalidCall;
    // The caller gets a reference of its own and must release it.
    mBackBuffer->AddRef();
    *surface = mBackBuffer;
    return kOk;
}

// The new surface's first reference goes to the caller. Formats without a known pixel size are
// refused, since no buffer could be laid out for them.
Result SoftDevice::CreateRenderTarget(int width, int height, Format format, bool lockable, Surface** surface)
{
    if (!surface)
        return kErrInvalidCall;
    *surface = nullptr;
    if (mFaults && mFaults->failCreateRenderTarget > 0) {
        --mFaults->failCreateRenderTarget;
        return kErrOutOfVideoMemory;
    }
    if (!ValidSize(width, height) || BytesPerPixel(format) == 0)
        return kErrInvalidCall;
    SurfaceDesc desc;
    desc.format = format;
    desc.usage = USAGE_RENDERTARGET;
    desc.pool = Pool::Default;
    desc.width = width;
    desc.height = height;
    *surface = new SoftSurface(std::make_shared<PixelBuffer>(format, width, height), desc, lockable, nullptr);
    return kOk;
}

// Takes 32-bit formats only, within both the general size limit and the configured caps. Level
// counts 0 and 1 both give a single level, and a render target texture must be in the default
// pool.
Result SoftDevice::CreateTexture(int width, int height, int levels, unsigned usage, Format format, Pool pool,
                                 Texture** texture)
{
    if (!texture)
        return kErrInvalidCall;
    *texture = nullptr;
    if (mFaults && mFaults->failCreateTexture > 0) {
        --mFaults->failCreateTexture;
        return kErrOutOfVideoMemory;
    }
    if (!ValidSize(width, height) || width > mCaps.maxTextureWidth || height > mCaps.maxTextureHeight ||
        levels < 0 || levels > 1 || (format != Format::A8R8G8B8 && format != Format::X8R8G8B8))
        return kErrInvalidCall;
    if ((usage & USAGE_RENDERTARGET) && pool != Pool::Default)
        return kErrInvalidCall;
    *texture = new SoftTexture(width, height, usage, format, pool);
    return kOk;
}

// Creates a surface that can be locked, in any pool but the managed one. UpdateSurface needs a
// system memory surface as its source, and GetRenderTargetData needs one as its destination.
Result SoftDevice::CreateOffscreenPlainSurface(int width, int height, Format format, Pool pool, Surface** surface)
{
    if (!surface)
        return kErrInvalidCall;
    *surface = nullptr;
    if (!ValidSize(width, height) || BytesPerPixel(format) == 0 || pool == Pool::Managed)
        return kErrInvalidCall;
    SurfaceDesc desc;
    desc.format = format;
    desc.pool = pool;
    desc.width = width;
    desc.height = height;
    *surface = new SoftSurface(std::make_shared<PixelBuffer>(format, width, height), desc, true, nullptr);
    return kOk;
}

// Uploads from system memory to the default pool. Formats must match because the bytes are copied
// unconverted, and neither surface may be locked.
Result SoftDevice::UpdateSurface(Surface* source, const IntRect* sourceRect, Surface* dest, const IntPoint* destPoint)
{
    if (!source || !dest)
        return kErrInvalidCall;
    auto* src = static_cast<SoftSurface*>(source);
    auto* dst = static_cast<SoftSurface*>(dest);
    if (src->Desc().pool != Pool::SystemMem || dst->Desc().pool != Pool::Default ||
        src->Desc().format != dst->Desc().format || src->IsLocked() || dst->IsLocked())
        return kErrInvalidCall;
    PixelBuffer& sb = src->Buffer();
    PixelBuffer& db = dst->Buffer();
    IntRect r;
    if (!ResolveRect(sourceRect, sb.width, sb.height, &r))
        return kErrInvalidCall;
    // Without a destination point the pixels land at the same coordinates they had in the source:
    // a rectangle starting at (10, 20) goes to (10, 20).
    IntPoint at = destPoint ? *destPoint : IntPoint{r.left, r.top};
    if (!sourceRect && !destPoint)
        at = IntPoint{0, 0};
    int w = r.right - r.left, h = r.bottom - r.top;
    // The block must fit as a whole; nothing is clipped. A 20-pixel-wide block at x = 50 needs a
    // destination at least 70 wide.
    if (at.x < 0 || at.y < 0 || at.x + w > db.width || at.y + h > db.height)
        return kErrInvalidCall;
    int bpp = BytesPerPixel(sb.format);
    for (int y = 0; y < h; ++y)
        std::memcpy(db.Row(at.y + y) + at.x * bpp, sb.Row(r.top + y) + r.left * bpp, static_cast<size_t>(w) * bpp);
    return kOk;
}

// Reads a render target back into system memory, the opposite direction to UpdateSurface. Size and
// format must be equal, as there is no scaling or conversion.
Result SoftDevice::GetRenderTargetData(Surface* renderTarget, Surface* dest)
{
    if (!renderTarget || !dest)
        return kErrInvalidCall;
    auto* src = static_cast<SoftSurface*>(renderTarget);
    auto* dst = static_cast<SoftSurface*>(dest);
    const SurfaceDesc& sd = src->Desc();
    const SurfaceDesc& dd = dst->Desc();
    if (!IsRenderTargetSurface(sd) || dd.pool != Pool::SystemMem || sd.width != dd.width || sd.height != dd.height ||
        sd.format != dd.format || dst->IsLocked())
        return kErrInvalidCall;
    PixelBuffer& sb = src->Buffer();
    PixelBuffer& db = dst->Buffer();
    // Only the visible pixels of a row are copied, row by row, so the two buffers may differ in
    // pitch.
    int rowBytes = sb.width * BytesPerPixel(sb.format);
    for (int y = 0; y < sb.height; ++y)
        std::memcpy(db.Row(y), sb.Row(y), static_cast<size_t>(rowBytes));
    return kOk;
}

// Copies between two different buffers outside system memory, scaling and converting the format as
// needed. Filters other than linear are treated as point sampling.
Result SoftDevice::StretchRect(Surface* source, const IntRect* sourceRect, Surface* dest, const IntRect* destRect,
                               TextureFilter filter)
{
    if (!source || !dest)
        return kErrInvalidCall;
    auto* src = static_cast<SoftSurface*>(source);
    auto* dst = static_cast<SoftSurface*>(dest);
    if (src->Desc().pool == Pool::SystemMem || dst->Desc().pool == Pool::SystemMem || src->IsLocked() ||
        dst->IsLocked())
        return kErrInvalidCall;
    PixelBuffer& sb = src->Buffer();
    PixelBuffer& db = dst->Buffer();
    IntRect sr, dr;
    if (!ResolveRect(sourceRect, sb.width, sb.height, &sr) || !ResolveRect(destRect, db.width, db.height, &dr))
        return kErrInvalidCall;
    int sw = sr.right - sr.left, sh = sr.bottom - sr.top, dw = dr.right - dr.left, dh = dr.bottom - dr.top;
    if (sw <= 0 || sh <= 0 || dw <= 0 || dh <= 0)
        return kErrInvalidCall;
    if (src->SharedBuffer() == dst->SharedBuffer())
        return kErrInvalidCall; // overlapping copies within one surface are not defined
    std::vector<uint32_t> srcRow(static_cast<size_t>(sw)), srcRow2(static_cast<size_t>(sw)), out(static_cast<size_t>(dw));
    // At equal size no sampling is needed, and going through ARGB rows still converts between
    // formats.
    if (sw == dw && sh == dh) {
        for (int y = 0; y < sh; ++y) {
            sb.ReadArgb(sr.left, sr.top + y, sw, srcRow.data());
            db.WriteArgb(dr.left, dr.top + y, dw, srcRow.data());
        }
        return kOk;
    }
    // Sample positions at pixel centres, 16.16 fixed point.
    int64_t stepX = (int64_t(sw) << 16) / dw, stepY = (int64_t(sh) << 16) / dh;
    for (int y = 0; y < dh; ++y) {
        int64_t fy = ((2 * int64_t(y) + 1) * stepY) / 2 - 32768;
        if (filter == TEXF_LINEAR) {
            // Clamping repeats the edge pixels where a centre falls outside the source, such as
            // -0.25 for the first pixel of a doubling. At the far edge the fraction is 0 and the
            // second index is held to the last row.
            int64_t cy = std::clamp<int64_t>(fy, 0, (int64_t(sh - 1) << 16));
            int y0 = int(cy >> 16), y1 = std::min(y0 + 1, sh - 1);
            uint32_t wy = uint32_t((cy >> 8) & 0xFF);
            sb.ReadArgb(sr.left, sr.top + y0, sw, srcRow.data());
            sb.ReadArgb(sr.left, sr.top + y1, sw, srcRow2.data());
            for (int x = 0; x < dw; ++x) {
                int64_t fx = ((2 * int64_t(x) + 1) * stepX) / 2 - 32768;
                int64_t cx = std::clamp<int64_t>(fx, 0, (int64_t(sw - 1) << 16));
                int x0 = int(cx >> 16), x1 = std::min(x0 + 1, sw - 1);
                // The weight is the top 8 bits of the fraction: 0.25 is 16384, which gives 64, so
                // the left pixel counts 192 of 256 and the right one 64.
                uint32_t wx = uint32_t((cx >> 8) & 0xFF);
                uint32_t p = 0;
                for (int shift = 0; shift < 32; shift += 8) {
                    uint32_t a = (srcRow[x0] >> shift) & 0xFF, b = (srcRow[x1] >> shift) & 0xFF;
                    uint32_t c = (srcRow2[x0] >> shift) & 0xFF, d = (srcRow2[x1] >> shift) & 0xFF;
                    uint32_t top = a * (256 - wx) + b * wx, bottom = c * (256 - wx) + d * wx;
                    // The horizontal and vertical weights multiply to 65536 in total, so adding
                    // 32768 rounds to nearest. A channel at 255 in all four pixels stays 255, and
                    // no sum overflows 32 bits.
                    p |= ((top * (256 - wy) + bottom * wy + 32768) >> 16) << shift;
                }
                out[x] = p;
            }
        } else {
            // Adding the half pixel back gives the pixel that contains the sample centre. Halving
            // 4 rows to 2 gives positions 1.0 and 3.0, so rows 1 and 3 are taken.
            int sy = int(std::clamp<int64_t>((fy + 32768) >> 16, 0, sh - 1));
            sb.ReadArgb(sr.left, sr.top + sy, sw, srcRow.data());
            for (int x = 0; x < dw; ++x) {
                int64_t fx = ((2 * int64_t(x) + 1) * stepX) / 2;
                out[x] = srcRow[size_t(std::clamp<int64_t>(fx >> 16, 0, sw - 1))];
            }
        }
        db.WriteArgb(dr.left, dr.top + y, dw, out.data());
    }
    return kOk;
}

// Fills a default-pool surface directly, bound or not, so unlike Clear it heeds neither viewport
// nor render target.
Result SoftDevice::ColorFill(Surface* surface, const IntRect* rect, uint32_t color)
{
    if (!surface)
        return kErrInvalidCall;
    auto* s = static_cast<SoftSurface*>(surface);
    if (s->Desc().pool != Pool::Default || s->IsLocked())
        return kErrInvalidCall;
    PixelBuffer& b = s->Buffer();
    IntRect r;
    if (!ResolveRect(rect, b.width, b.height, &r))
        return kErrInvalidCall;
    std::vector<uint32_t> row(static_cast<size_t>(std::max(0, r.right - r.left)), color);
    for (int y = r.top; y < r.bottom; ++y)
        b.WriteArgb(r.left, y, r.right - r.left, row.data());
    return kOk;
}

// Wraps code already marked for the pixel stage; code for the other stage is refused. The shader
// shares ownership of the code, so the caller may drop its own pointer.
Result SoftDevice::CreatePixelShader(std::shared_ptr<const ShaderCode> code, PixelShader** shader)
{
    if (!shader)
        return kErrInvalidCall;
    *shader = nullptr;
    if (!code || code->GetStage() != ShaderCode::Stage::Pixel)
        return kErrInvalidCall;
    *shader = new SoftPixelShader(std::move(code));
    return kOk;
}

Result SoftDevice::CreateVertexShader(std::shared_ptr<const ShaderCode> code, VertexShader** shader)
{
    if (!shader)
        return kErrInvalidCall;
    *shader = nullptr;
    if (!code || code->GetStage() != ShaderCode::Stage::Vertex)
        return kErrInvalidCall;
    *shader = new SoftVertexShader(std::move(code));
    return kOk;
}

// Null unbinds the shader. The state holds a reference, so a bound shader survives its creator's
// release.
Result SoftDevice::SetPixelShader(PixelShader* shader)
{
    Assign(mState.pixelShader, static_cast<SoftPixelShader*>(shader));
    return kOk;
}

Result SoftDevice::SetVertexShader(VertexShader* shader)
{
    Assign(mState.vertexShader, static_cast<SoftVertexShader*>(shader));
    return kOk;
}

// Each register takes four floats: start 2 with count 3 reads 12 floats and fills registers 2, 3
// and 4. A range past the last register is refused whole, with none written.
Result SoftDevice::SetPixelShaderConstantF(int start, const float* data, int count)
{
    if (start < 0 || count < 0 || start + count > kPixelConstants || (count > 0 && !data))
        return kErrInvalidCall;
    for (int i = 0; i < count; ++i)
        mState.pixelConstants[start + i] = Vec4{data[4 * i], data[4 * i + 1], data[4 * i + 2], data[4 * i + 3]};
    return kOk;
}

Result SoftDevice::SetVertexShaderConstantF(int start, const float* data, int count)
{
    if (start < 0 || count < 0 || start + count > kVertexConstants || (count > 0 && !data))
        return kErrInvalidCall;
    for (int i = 0; i < count; ++i)
        mState.vertexConstants[start + i] = Vec4{data[4 * i], data[4 * i + 1], data[4 * i + 2], data[4 * i + 3]};
    return kOk;
}

} // namespace gpu::soft

namespace gpu::soft {

// Asks the system anew on each call, so the answer varies with memory use; a failed query reports
// 0.
uint64_t SoftDevice::GetAvailableTextureMem()
{
    struct sysinfo info {};
    if (sysinfo(&info) != 0)
        return 0;
    // Free memory comes in units of mem_unit bytes. Widening before the multiplication matters
    // where long has 32 bits: 2,000,000 units of 4096 make 8,192,000,000 bytes.
    return static_cast<uint64_t>(info.freeram) * info.mem_unit;
}

}  // namespace gpu
