/*
 * Declares reference-counted resources whose pixels sit in a shared buffer with a version counter.
 * Locking or calling Buffer() raises the version, while Pixels() and SharedBuffer() leave it
 * alone, so the counter shows when contents may have changed. A surface made from a texture holds
 * both the texture's buffer and a reference to the texture itself. The shader classes only keep
 * shared, read-only code.
 */
#pragma once
// Surfaces, textures and shader objects of the software device.

#include "platform/gpu/Device.h"
#include "platform/gpu/ShaderCode.h"
#include "platform/gpu/soft/PixelBuffer.h"

#include <memory>

namespace gpu::soft {

class SoftTexture;

// Counts the change when access is granted, before any write happens. A reference kept for later
// writes is still counted once, so fetch it anew for each round of drawing.
inline PixelBuffer& Touched(PixelBuffer& buffer)
{
    ++buffer.version;
    return buffer;
}

class SoftSurface final : public Surface {
public:
    SoftSurface(std::shared_ptr<PixelBuffer> buffer, const SurfaceDesc& desc, bool lockable, SoftTexture* owner);

    Result GetDesc(SurfaceDesc* desc) override;
    Result LockRect(LockedRect* locked, const IntRect* rect, unsigned flags) override;
    Result UnlockRect() override;
    // Starts at 1: 0 means "not kept".
    uint64_t ContentVersion() const override { return mBuffer->version + 1; }

    // The pixels for drawing into (counted as a change, see PixelBuffer::version), or for reading.
    PixelBuffer& Buffer() { return Touched(*mBuffer); }
    // Reading through Buffer() instead would raise the version and make unchanged pixels look
    // changed.
    const PixelBuffer& Pixels() const { return *mBuffer; }
    // The buffer is not const here, and writes made through it are not counted unless Touched is
    // called.
    const std::shared_ptr<PixelBuffer>& SharedBuffer() const { return mBuffer; }
    const SurfaceDesc& Desc() const { return mDesc; }
    // True during this surface's own lock or a lock on its owning texture.
    bool IsLocked() const;

private:
    ~SoftSurface() override;
    std::shared_ptr<PixelBuffer> mBuffer;
    SurfaceDesc mDesc;
    // When false, LockRect always fails; surfaces from GetSurfaceLevel are lockable.
    bool mLockable;
    // Null when the surface belongs to no texture.
    SoftTexture* mOwner; // holds a reference while the surface lives
    bool mLocked = false;
};

class SoftTexture final : public Texture {
public:
    SoftTexture(int width, int height, unsigned usage, Format format, Pool pool);

    Result GetLevelDesc(int level, SurfaceDesc* desc) override;
    Result GetSurfaceLevel(int level, Surface** surface) override;
    Result LockRect(int level, LockedRect* locked, const IntRect* rect, unsigned flags) override;
    Result UnlockRect(int level) override;

    PixelBuffer& Buffer() { return Touched(*mBuffer); }
    const PixelBuffer& Pixels() const { return *mBuffer; }
    const std::shared_ptr<PixelBuffer>& SharedBuffer() const { return mBuffer; }
    const SurfaceDesc& Desc() const { return mDesc; }
    // Public because surfaces check it through their owner pointer.
    bool mLocked = false;

private:
    ~SoftTexture() override = default;
    std::shared_ptr<PixelBuffer> mBuffer;
    SurfaceDesc mDesc;
};

class SoftPixelShader final : public PixelShader {
public:
    explicit SoftPixelShader(std::shared_ptr<const ShaderCode> code) : mCode(std::move(code)) {}
    std::shared_ptr<const ShaderCode> GetCode() const override { return mCode; }

private:
    ~SoftPixelShader() override = default;
    std::shared_ptr<const ShaderCode> mCode;
};

class SoftVertexShader final : public VertexShader {
public:
    explicit SoftVertexShader(std::shared_ptr<const ShaderCode> code) : mCode(std::move(code)) {}
    std::shared_ptr<const ShaderCode> GetCode() const override { return mCode; }

private:
    ~SoftVertexShader() override = default;
    std::shared_ptr<const ShaderCode> mCode;
};

// Checks a rectangle against a size; null means the whole of it.
bool ResolveRect(const IntRect* rect, int width, int height, IntRect* out);

} // namespace gpu::soft
