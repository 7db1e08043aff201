/*
 * Keeps an image's pixels in up to three places, a main-memory ARGB buffer, a device surface and
 * texture data, and moves them between these on demand. GetBits brings pixels back to memory,
 * while CreateSurface makes the surface and, for ordinary images, fills it from memory. Code that
 * writes to the buffer must call BitsChanged afterwards, which drops the outdated surface; code
 * that draws on the surface uses DiscardBits, which drops the outdated buffer. Device-only images
 * are the exception, as their surface is never read back. Work on the device is done under the
 * renderer's recursive lock.
 */
#include "graphics/Image.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

#include "graphics/D3DInterface.h"
#include "graphics/ImageHost.h"
#include "graphics/ShaderProgram.h"
#include "graphics/TextureData.h"

namespace {

// While this is null, Image(bool) makes images without a renderer, and new images are not entered
// in a host's set.
ImageHost* gImageHost = nullptr;

// A program that makes images lets the renderer make and release them from the start.
const bool gHooksInstalled = (InstallImageRendererHooks(), true);

// Scales each colour channel by alpha, rounding down: 0x80FF6400 becomes 0x80803200, as 100 * 128
// / 255 gives 50. A pixel with alpha 0 becomes 0 and loses its colour.
uint32_t Premultiply(uint32_t c)
{
    uint32_t a = c >> 24;
    if (a == 255)
        return c;
    if (a == 0)
        return 0;
    uint32_t r = ((c >> 16) & 0xFF) * a / 255;
    uint32_t g = ((c >> 8) & 0xFF) * a / 255;
    uint32_t b = (c & 0xFF) * a / 255;
    return a << 24 | r << 16 | g << 8 | b;
}

// The format has to take exactly two ints. Text beyond 95 characters is cut off.
std::string FormatSurfaceContext(const char* format, int width, int height)
{
    char text[96];
    std::snprintf(text, sizeof(text), format, width, height);
    return text;
}

} // namespace

void SetImageHost(ImageHost* host)
{
    gImageHost = host;
}

ImageHost* GetImageHost()
{
    return gImageHost;
}

// Packs a cel into words: one with a non-zero top byte is a pixel, one with top byte 0 is a count
// of transparent pixels. The four pixels 0, 0, 0xFF112233, 0 become 2, 0xFF112233, 1. Runs
// continue across row ends, and the colour of fully transparent pixels is not kept.
std::vector<uint32_t> CompressCel(const uint32_t* bits, int stride, int x, int y, int width, int height)
{
    std::vector<uint32_t> words;
    uint32_t run = 0;
    for (int row = 0; row < height; ++row) {
        const uint32_t* p = bits + size_t(y + row) * size_t(stride) + size_t(x);
        for (int col = 0; col < width; ++col) {
            if ((p[col] >> 24) == 0) {
                // A run word must keep its top byte 0.
                if (run == 0x00FFFFFF) {
                    words.push_back(run);
                    run = 0;
                }
                ++run;
                continue;
            }
            if (run) {
                words.push_back(run);
                run = 0;
            }
            words.push_back(p[col]);
        }
    }
    // The last run is stored too, so the words always account for width * height pixels.
    if (run)
        words.push_back(run);
    return words;
}

// Unpacks the words of CompressCel. Positions follow celWidth, but only the first columns of each
// row are written, so a cel can be cut off at the right. Returns the number of cel pixels passed
// over; less than celWidth * rows means that the words ran out.
size_t DecompressCel(const uint32_t* words, int count, uint32_t* out, int pitch, int celWidth, int columns,
                     int rows)
{
    if (celWidth <= 0 || columns <= 0 || rows <= 0)
        return 0;
    size_t total = size_t(celWidth) * size_t(rows);
    size_t at = 0;
    for (int i = 0; i < count && at < total; ++i) {
        uint32_t w = words[i];
        if (w >> 24) {
            size_t col = at % size_t(celWidth);
            // With celWidth 4, columns 3 and pitch 10, pixel 6 is row 1, column 2 and goes to
            // out[12]; pixel 7 is column 3 and is only counted.
            if (col < size_t(columns))
                out[(at / size_t(celWidth)) * size_t(pitch) + col] = w;
            ++at;
            continue;
        }
        // Checking the total here as well stops a run that is longer than the rest of the cel from
        // writing past it.
        for (uint32_t n = 0; n < w && at < total; ++n, ++at) {
            size_t col = at % size_t(celWidth);
            if (col < size_t(columns))
                out[(at / size_t(celWidth)) * size_t(pitch) + col] = 0;
        }
    }
    return at;
}

Image::Image(bool renderTarget) : Image(gImageHost ? gImageHost->GetImageRenderer() : nullptr, renderTarget) {}

Image::Image(D3DInterface* renderer, bool renderTarget) : mD3DInterface(renderer)
{
    if (mD3DInterface && mD3DInterface->mImageFormat != gpu::Format::Unknown)
        mFormat = mD3DInterface->mImageFormat;
    if (gImageHost)
        gImageHost->AddImage(this);
    if (mD3DInterface)
        mD3DInterface->AddImage(this);
    if (renderTarget) {
        mFlags |= IMAGE_FLAG_MIN_SUBDIVIDE | IMAGE_FLAG_RENDER_TARGET;
        // From now on the pixels live on the device: once there is a surface, GetBits returns
        // null.
        mDeviceOnly = true;
    }
    mIsRenderTarget = renderTarget;
}

Image::~Image()
{
    // Out of the application's set first, so that its dump and statistics never see
    // an image half destroyed (and the set's lock is never taken under the device lock).
    if (gImageHost)
        gImageHost->RemoveImage(this);
    if (mD3DInterface) {
        // Images may die on a loading thread while the main thread draws.
        std::lock_guard<std::recursive_mutex> lock(mD3DInterface->mDeviceLock);
        // Not ReleaseSurface, which could read the pixels back just before they are freed.
        ReleaseSurfaceOnly();
        DeleteTextureData();
        mD3DInterface->RemoveImage(this);
    }
    FreeBits();
    FreeCompressedCels();
}

// Makes a zeroed buffer with one guard word after the pixels: 4x3 takes 13 words, with the guard
// at index 12. A size of zero or less still gets the guard word.
void Image::AllocateBits()
{
    FreeBits();
    size_t count = size_t(mWidth > 0 ? mWidth : 0) * size_t(mHeight > 0 ? mHeight : 0);
    mBits = static_cast<uint32_t*>(std::calloc(count + 1, sizeof(uint32_t)));
    mBits[count] = kImageGuardWord;
}

void Image::FreeBits()
{
    // Pointers handed out earlier by GetBits are invalid after this.
    std::free(mBits);
    mBits = nullptr;
}

void Image::FreeCompressedCels()
{
    for (CompressedCel& cel : mCompressedCels)
        delete[] cel.mData;
    mCompressedCels.clear();
}

// Sets the size and drops the old buffer and surface, but allocates nothing; the buffer is made
// when GetBits or SetBits needs it.
void Image::Create(int width, int height)
{
    FreeBits();
    mWidth = width;
    mHeight = height;
    BitsChanged();
}

// Expects width * height words without padding between rows. A null argb keeps the current pixels
// if the size is unchanged and otherwise leaves a blank image.
void Image::SetBits(const uint32_t* argb, int width, int height, bool premultiply)
{
    // Handing in the image's own buffer changes nothing; going on with another size would free the
    // source before it is copied.
    if (argb && argb == mBits)
        return;
    if (width != mWidth || height != mHeight || !mBits) {
        mWidth = width;
        mHeight = height;
        AllocateBits();
    }
    mPremultiplied = premultiply;
    size_t count = size_t(mWidth > 0 ? mWidth : 0) * size_t(mHeight > 0 ? mHeight : 0);
    if (argb) {
        if (premultiply) {
            for (size_t i = 0; i < count; ++i)
                mBits[i] = Premultiply(argb[i]);
        } else {
            std::memcpy(mBits, argb, count * sizeof(uint32_t));
        }
    }
    mBits[count] = kImageGuardWord;
    // Such an image keeps only its packed cels: the buffer is freed below, and GetBits then
    // returns null.
    if (mFlags & IMAGE_FLAG_SINGLE_FRAME) {
        FreeCompressedCels();
        // Counts of 0 are taken as 1, which also keeps the divisions below from dividing by zero.
        int cols = mNumCols > 0 ? mNumCols : 1, rows = mNumRows > 0 ? mNumRows : 1;
        // More cells than pixels across or down: every cell is empty, and one stands for all.
        size_t cels = mWidth / cols > 0 && mHeight / rows > 0 ? size_t(cols) * size_t(rows) : 1;
        for (size_t i = 0; i < cels; ++i) {
            Rect r = GetCelRect(int(i));
            std::vector<uint32_t> words = CompressCel(mBits, mWidth, r.mX, r.mY, r.mWidth, r.mHeight);
            CompressedCel cel;
            cel.mCount = int(words.size());
            // Owned by the image and freed with delete[] in FreeCompressedCels.
            cel.mData = new uint32_t[words.size() + 1];
            std::copy(words.begin(), words.end(), cel.mData);
            mCompressedCels.push_back(cel);
        }
        FreeBits();
    }
    BitsChanged();
}

// Returns the buffer, filling it first if needed: from the texture data or with zeros when there
// is no surface, otherwise by reading the surface back. The image keeps ownership. The result is
// null for packed cels and for a device-only image that has a surface.
uint32_t* Image::GetBits()
{
    if (mBits || !mCompressedCels.empty())
        return mBits;
    if (!mSurface) {
        AllocateBits();
        if (!(mTextureData && mD3DInterface && mD3DInterface->RecoverBits(this)))
            std::memset(mBits, 0, size_t(mWidth) * size_t(mHeight) * sizeof(uint32_t));
        return mBits;
    }
    if (mDeviceOnly)
        return nullptr;

    std::lock_guard<std::recursive_mutex> lock(mD3DInterface->mDeviceLock);
    // Closes the scene first if it is still drawing into this very surface.
    if (mDeviceCopyNewer && mD3DInterface->mRenderTarget == this)
        mD3DInterface->EndScene();
    gpu::Device* device = mD3DInterface->mDevice;
    gpu::Surface* staging = nullptr;
    // Allocated before the device calls, so that if one of them fails the caller gets a blank
    // buffer and not null.
    AllocateBits();
    // GetRenderTargetData needs a system-memory surface of the same size and format as the target.
    if (device && !CheckD3DError(device->CreateOffscreenPlainSurface(mSurfaceDesc.width, mSurfaceDesc.height,
                                                                      mSurfaceDesc.format, gpu::Pool::SystemMem,
                                                                      &staging),
                                 "CreateImageSurface")) {
        if (!CheckD3DError(device->GetRenderTargetData(mSurface, staging), "GetBits::GetRenderTargetData")) {
            gpu::LockedRect locked;
            if (!CheckD3DError(staging->LockRect(&locked, nullptr, gpu::LOCK_READONLY), "GetBits::LockRect")) {
                ReadSurfaceRows(locked.bits, locked.pitch, mSurfaceDesc.format);
                CheckD3DError(staging->UnlockRect(), "GetBits::UnlockRect");
            }
        }
        staging->Release();
    }
    // DiscardBits does not touch the counter, so the change made on the device is counted here,
    // when its pixels arrive.
    if (mDeviceCopyNewer) {
        ++mBitsChangedCount;
        mDeviceCopyNewer = false;
    }
    return mBits;
}

// To be called after writing to the buffer; the next GetSurface then builds a new surface from it.
void Image::BitsChanged()
{
    ++mBitsChangedCount;
    // Create gets here with the buffer already freed. ReleaseSurface would then read the old
    // surface back into an image of the new size.
    ReleaseSurfaceOnly();
    if ((mFlags & IMAGE_FLAG_RENDER_TARGET) && !mDeviceOnly && (mBits || mTextureData))
        mNeedsReupload = true;
}

// Makes the device copy the valid one. The surface must hold the pixels by now, since the next
// GetBits has to read them from there.
void Image::DiscardBits()
{
    mDeviceCopyNewer = true;
    FreeBits();
}

void Image::PurgeBits()
{
    if (mAttached || (mFlags & IMAGE_FLAG_SINGLE_FRAME))
        return;
    mPurgeRequested = true;
    if (mSurface) {
        // The pixels are saved before the surface goes.
        GetBits();
        ReleaseSurface();
    }
    // The buffer is freed only when there is texture data to recover it from; otherwise it stays
    // and the request remains noted in mPurgeRequested.
    if (mTextureData) {
        FreeBits();
        mPurgeRequested = false;
    }
}

// Creates the surface on first use and returns null if that fails. No reference is added for the
// caller.
gpu::Surface* Image::GetSurface()
{
    if (!mSurface)
        CreateSurface();
    return mSurface;
}

// An ordinary image gets a surface of its own, filled from the buffer. A render target draws
// straight into its texture if that is a single piece, so the texture shows the result without a
// copy.
bool Image::CreateSurface()
{
    if (mSurface)
        return true;
    if (mWidth <= 0 || mHeight <= 0 || !mD3DInterface)
        return false;
    std::lock_guard<std::recursive_mutex> lock(mD3DInterface->mDeviceLock);
    gpu::Device* device = mD3DInterface->mDevice;
    if (!device)
        return false;

    if (!mIsRenderTarget) {
        gpu::Surface* surface = nullptr;
        if (CheckD3DError(mD3DInterface->CreateRenderTarget(mWidth, mHeight, mFormat, &surface),
                          FormatSurfaceContext("Error creating surface [%d,%d]", mWidth, mHeight).c_str()))
            return false;
        mSurface = surface;
        mSurface->GetDesc(&mSurfaceDesc);
        // With no pixels in memory and none to recover, the surface starts out fully transparent.
        if (!mBits && !(mTextureData && mD3DInterface->RecoverBits(this))) {
            device->ColorFill(mSurface, nullptr, 0);
            return true;
        }
        // A surface that cannot be filled from the bits is not kept: drawn into, it would
        // replace the image's pixels with blank ones.
        auto dropSurface = [this] {
            mSurface->Release();
            mSurface = nullptr;
            return false;
        };
        gpu::Surface* staging = nullptr;
        if (CheckD3DError(device->CreateOffscreenPlainSurface(mWidth, mHeight, mFormat, gpu::Pool::SystemMem, &staging),
                          "CreateOffscreenPlainSurface"))
            return dropSurface();
        gpu::LockedRect locked;
        if (CheckD3DError(staging->LockRect(&locked, nullptr, gpu::LOCK_DISCARD), "LockRect")) {
            staging->Release();
            return dropSurface();
        }
        auto* dst = static_cast<uint8_t*>(locked.bits);
        if (mFormat == gpu::Format::A8R8G8B8 || mFormat == gpu::Format::X8R8G8B8) {
            // Rows on the device may be padded. A width of 100 needs 400 bytes; if the pitch is
            // 512, each row has to be copied on its own.
            if (locked.pitch == mWidth * 4) {
                std::memcpy(dst, mBits, size_t(mWidth) * size_t(mHeight) * 4);
            } else {
                for (int y = 0; y < mHeight; ++y)
                    std::memcpy(dst + size_t(y) * size_t(locked.pitch), mBits + size_t(y) * size_t(mWidth),
                                size_t(mWidth) * 4);
            }
        } else {
            for (int y = 0; y < mHeight; ++y) {
                auto* row = reinterpret_cast<uint16_t*>(dst + size_t(y) * size_t(locked.pitch));
                const uint32_t* src = mBits + size_t(y) * size_t(mWidth);
                for (int x = 0; x < mWidth; ++x) {
                    uint32_t c = src[x];
                    // Keeps the top four bits of each channel: 0x80FF6432 becomes 0x8F63.
                    row[x] = uint16_t(((c >> 16) & 0xF000) | ((c >> 12) & 0x0F00) | ((c >> 8) & 0x00F0) |
                                      ((c >> 4) & 0x000F));
                }
            }
        }
        staging->UnlockRect();
        CheckD3DError(device->UpdateSurface(staging, nullptr, mSurface, nullptr), "Update Surface");
        staging->Release();
        return true;
    }

    // Old device objects go first, so that EnsureTextureData starts without texture data; unless
    // the image is device-only, its pixels are brought into memory on the way.
    ReleaseDeviceObjects();
    mD3DInterface->EnsureTextureData(this);
    if (mTextureData && mTextureData->mPieces.size() == 1 && mTextureData->mPieces[0].mTexture) {
        gpu::Surface* surface = nullptr;
        // GetSurfaceLevel adds a reference, which the Release in ReleaseSurfaceOnly gives back.
        if (CheckD3DError(mTextureData->mPieces[0].mTexture->GetSurfaceLevel(0, &surface), "GetSurfaceLevel"))
            return false;
        mSurface = surface;
        mFlags |= IMAGE_FLAG_SURFACE_IS_TEXTURE;
    } else {
        // A texture in several pieces, or none, cannot be drawn into as one surface, so a separate
        // one is made in the texture's format where that is known.
        gpu::Format format = mTextureData && mTextureData->mFormat != gpu::Format::Unknown ? mTextureData->mFormat
                                                                                             : gpu::Format::A8R8G8B8;
        gpu::Surface* surface = nullptr;
        if (CheckD3DError(mD3DInterface->CreateRenderTarget(mWidth, mHeight, format, &surface),
                          FormatSurfaceContext("Error creating render target [%d,%d]", mWidth, mHeight).c_str()))
            return false;
        mSurface = surface;
    }
    mSurface->GetDesc(&mSurfaceDesc);
    return true;
}

// Drops the surface without saving it; pixels that exist only there are lost. Without a renderer
// there is no lock to take.
void Image::ReleaseSurfaceOnly()
{
    if (!mSurface)
        return;
    std::unique_lock<std::recursive_mutex> lock;
    if (mD3DInterface)
        lock = std::unique_lock<std::recursive_mutex>(mD3DInterface->mDeviceLock);
    mSurface->Release();
    mSurface = nullptr;
}

void Image::ReleaseSurface()
{
    if (!mSurface)
        return;
    // An existing buffer is taken as current, because DiscardBits frees it when the device copy is
    // newer.
    if (!mBits)
        GetBits();
    ReleaseSurfaceOnly();
}

void Image::AttachSurface(gpu::Surface* surface)
{
    ReleaseSurfaceOnly();
    mAttached = true;
    mSurface = surface;
    if (mSurface) {
        // The image holds its own reference, balanced by the Release in ReleaseSurfaceOnly. Size
        // and format follow the surface.
        mSurface->AddRef();
        mSurface->GetDesc(&mSurfaceDesc);
        mWidth = mSurfaceDesc.width;
        mHeight = mSurfaceDesc.height;
        mFormat = mSurfaceDesc.format;
    }
    mDeviceOnly = false;
}

void Image::DeleteTextureData()
{
    if (mTextureData) {
        std::unique_lock<std::recursive_mutex> lock;
        if (mD3DInterface)
            lock = std::unique_lock<std::recursive_mutex>(mD3DInterface->mDeviceLock);
        delete mTextureData;
        mTextureData = nullptr;
    }
    // The surface can no longer be counted as a level of this image's texture.
    mFlags &= ~IMAGE_FLAG_SURFACE_IS_TEXTURE;
    if ((mFlags & IMAGE_FLAG_RENDER_TARGET) && !mDeviceOnly)
        mNeedsReupload = true;
}

// Saves the pixels, then gives up texture data and surface. An attached surface belongs to someone
// else and is left alone.
void Image::ReleaseDeviceObjects()
{
    if (mAttached)
        return;
    // Device-only pixels are never read back: they do not survive the device.
    if (!mDeviceOnly)
        GetBits();
    DeleteTextureData();
    if (mDeviceOnly)
        ReleaseSurfaceOnly();
    else
        ReleaseSurface();
}

// Makes this image the device's target, creating its surface if needed. False means that there is
// no renderer, surface or device.
bool Image::ActivateRenderTarget()
{
    if (!mD3DInterface || !GetSurface())
        return false;
    if (mD3DInterface->mRenderTarget == this)
        return true;
    // Ends the scene on the old target before the switch.
    mD3DInterface->EndScene();
    Image* previous = mD3DInterface->mRenderTarget;
    // An image not flagged as a render target gets its pixels back into memory as soon as drawing
    // moves on to another image.
    if (previous && !(previous->mFlags & IMAGE_FLAG_RENDER_TARGET))
        previous->GetBits();
    gpu::Device* device = mD3DInterface->mDevice;
    if (!device)
        return false;
    mD3DInterface->mRenderTarget = this;
    CheckD3DError(device->SetRenderTarget(0, mSurface), "SetRenderTarget");
    mD3DInterface->ApplyRenderTargetView(mWidth, mHeight, mSurfaceDesc.width, mSurfaceDesc.height);
    // A vertex stage in use maps with the new target's projection.
    UpdateShaderProjection();
    return true;
}

void Image::ReadSurfaceRows(const void* rows, int pitch, gpu::Format format)
{
    if (!mBits)
        AllocateBits();
    auto* src = static_cast<const uint8_t*>(rows);
    if (format == gpu::Format::A8R8G8B8 && pitch == mWidth * 4) {
        std::memcpy(mBits, src, size_t(mWidth) * size_t(mHeight) * 4);
        return;
    }
    for (int y = 0; y < mHeight; ++y, src += pitch) {
        uint32_t* out = mBits + size_t(y) * size_t(mWidth);
        switch (format) {
        case gpu::Format::A8R8G8B8:
            std::memcpy(out, src, size_t(mWidth) * 4);
            break;
        case gpu::Format::X8R8G8B8:
            for (int x = 0; x < mWidth; ++x) {
                uint32_t v;
                std::memcpy(&v, src + size_t(x) * 4, 4);
                // The top byte of this format carries no alpha, so the pixel is made opaque.
                out[x] = v | 0xFF000000u;
            }
            break;
        case gpu::Format::A4R4G4B4:
            for (int x = 0; x < mWidth; ++x) {
                uint16_t v;
                std::memcpy(&v, src + size_t(x) * 2, 2);
                out[x] = 0xFF000000u | uint32_t(v & 0x0F00) << 12 | uint32_t(v & 0x00F0) << 8 |
                         uint32_t(v & 0x000F) << 4;
            }
            break;
        default:
            break;
        }
    }
}

void Image::Clear()
{
    if (mSurface && mD3DInterface) {
        std::lock_guard<std::recursive_mutex> lock(mD3DInterface->mDeviceLock);
        if (mD3DInterface->mDevice)
            mD3DInterface->mDevice->ColorFill(mSurface, nullptr, 0);
        // The buffer still holds the pixels from before the fill and would otherwise be returned
        // by GetBits.
        DiscardBits();
        return;
    }
    if (!mD3DInterface && mBits) {
        std::memset(mBits, 0, size_t(mWidth) * size_t(mHeight) * sizeof(uint32_t));
        BitsChanged();
        return;
    }
    ClearRect(Rect(0, 0, mWidth, mHeight));
}

// The caller owns the copy. If the source's GetBits returns null, as for packed cels, the copy has
// the right size but no pixels copied in.
Image* DuplicateImage(const Image& source)
{
    // GetBits can read the surface back and fill the source's buffer, so it cannot be called on a
    // const image.
    Image& from = const_cast<Image&>(source);
    Image* image = new Image();
    image->Create(from.mWidth, from.mHeight);
    if (const uint32_t* bits = from.GetBits()) {
        uint32_t* to = image->GetBits();
        if (to)
            std::copy(bits, bits + static_cast<size_t>(from.mWidth) * static_cast<size_t>(from.mHeight), to);
        image->BitsChanged();
    }
    image->mPremultiplied = from.mPremultiplied;
    image->CopyAttributes(&from);
    return image;
}
