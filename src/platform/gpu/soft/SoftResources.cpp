/*
 * Gives callers direct pointers into pixel memory and tracks who holds a lock. A texture and the
 * surfaces obtained from it share one pixel buffer, so writes through either show in both. Surface
 * and texture locks pass through one helper that checks the rectangle, sets the lock flag and
 * counts a change; unlocking just clears the flag.
 */
#include "platform/gpu/soft/SoftResources.h"

namespace gpu::soft {

bool ResolveRect(const IntRect* rect, int width, int height, IntRect* out)
{
    if (!rect) {
        *out = IntRect{0, 0, width, height};
        return true;
    }
    // Right and bottom are exclusive, so right == width passes, as does an empty rectangle with
    // left == right. On failure out is left unwritten.
    if (rect->left < 0 || rect->top < 0 || rect->right > width || rect->bottom > height || rect->left > rect->right ||
        rect->top > rect->bottom)
        return false;
    *out = *rect;
    return true;
}

namespace {
Result Lock(PixelBuffer& buffer, bool& lockedFlag, LockedRect* locked, const IntRect* rect)
{
    IntRect r;
    // All checks come before any state changes, so a refused lock leaves the flag, version and
    // locked untouched.
    if (!locked || lockedFlag || !ResolveRect(rect, buffer.width, buffer.height, &r))
        return kErrInvalidCall;
    lockedFlag = true;
    Touched(buffer);
    locked->pitch = buffer.pitch;
    // With 4-byte pixels, left 3 and top 2 give row 2 plus 12 bytes. The pitch stays that of the
    // full buffer, whatever the rectangle's width.
    locked->bits = buffer.Row(r.top) + r.left * BytesPerPixel(buffer.format);
    return kOk;
}
} // namespace

SoftSurface::SoftSurface(std::shared_ptr<PixelBuffer> buffer, const SurfaceDesc& desc, bool lockable, SoftTexture* owner)
    : mBuffer(std::move(buffer)), mDesc(desc), mLockable(lockable), mOwner(owner)
{
    // The surface reads the texture's lock flag through this raw pointer, so the texture must
    // outlive it.
    if (mOwner)
        mOwner->AddRef();
}

SoftSurface::~SoftSurface()
{
    if (mOwner)
        mOwner->Release();
}

Result SoftSurface::GetDesc(SurfaceDesc* desc)
{
    if (!desc)
        return kErrInvalidCall;
    *desc = mDesc;
    return kOk;
}

bool SoftSurface::IsLocked() const
{
    return mLocked || (mOwner && mOwner->mLocked);
}

Result SoftSurface::LockRect(LockedRect* locked, const IntRect* rect, unsigned)
{
    if (!mLockable || (mOwner && mOwner->mLocked))
        return kErrInvalidCall;
    return Lock(*mBuffer, mLocked, locked, rect);
}

Result SoftSurface::UnlockRect()
{
    if (!mLocked)
        return kErrInvalidCall;
    mLocked = false;
    return kOk;
}

SoftTexture::SoftTexture(int width, int height, unsigned usage, Format format, Pool pool)
    : mBuffer(std::make_shared<PixelBuffer>(format, width, height))
{
    mDesc.format = format;
    mDesc.type = ResourceType::Texture;
    mDesc.usage = usage;
    mDesc.pool = pool;
    mDesc.width = width;
    mDesc.height = height;
}

Result SoftTexture::GetLevelDesc(int level, SurfaceDesc* desc)
{
    if (level != 0 || !desc)
        return kErrInvalidCall;
    *desc = mDesc;
    desc->type = ResourceType::Surface;
    return kOk;
}

Result SoftTexture::GetSurfaceLevel(int level, Surface** surface)
{
    if (level != 0 || !surface)
        return kErrInvalidCall;
    // Changes a copy, so the texture's own description keeps its Texture type.
    SurfaceDesc desc = mDesc;
    desc.type = ResourceType::Surface;
    *surface = new SoftSurface(mBuffer, desc, true, this);
    return kOk;
}

Result SoftTexture::LockRect(int level, LockedRect* locked, const IntRect* rect, unsigned)
{
    if (level != 0)
        return kErrInvalidCall;
    return Lock(*mBuffer, mLocked, locked, rect);
}

Result SoftTexture::UnlockRect(int level)
{
    if (level != 0 || !mLocked)
        return kErrInvalidCall;
    mLocked = false;
    return kOk;
}

} // namespace gpu::soft
