#pragma once
// The one concrete image. Its pixels live in up to three places: the bits
// (system memory), the device surface (made when drawn into) and the texture
// set (made when drawn from); it moves them between these on demand and reads
// them back before the device is given up.

#include <cstdint>
#include <vector>

#include "graphics/ImageInterface.h"
#include "platform/gpu/Device.h"

class D3DInterface;
class TextureData;

constexpr int IMAGE_FLAG_MIN_SUBDIVIDE = 1;
constexpr int IMAGE_FLAG_RENDER_TARGET = 2;
constexpr int IMAGE_FLAG_SURFACE_IS_TEXTURE = 4;
constexpr int IMAGE_FLAG_SINGLE_FRAME = 8;

// Written after the last pixel of every bits array.
constexpr uint32_t kImageGuardWord = 0x4beefade;

struct CompressedCel {
    uint32_t* mData = nullptr;
    int mCount = 0;
};

// Run-length codes one cell: each run of transparent pixels becomes one word
// holding its length, every other pixel itself. Runs never reach 0x01000000.
std::vector<uint32_t> CompressCel(const uint32_t* bits, int stride, int x, int y, int width, int height);
// Decodes coded words of a cell celWidth pixels wide into rows pitch pixels
// apart, keeping only the first columns x rows pixels; returns the pixels decoded.
size_t DecompressCel(const uint32_t* words, int count, uint32_t* out, int pitch, int celWidth, int columns,
                     int rows);

class Image : public ImageInterface {
public:
    // On the renderer of the image host (the application).
    explicit Image(bool renderTarget = false);
    // On the given renderer (null: an image that keeps its pixels and draws nothing).
    Image(D3DInterface* renderer, bool renderTarget);
    Image(const Image&) = delete;
    Image& operator=(const Image&) = delete;
    ~Image() override;

    void Create(int width, int height);
    void SetBits(const uint32_t* argb, int width, int height, bool premultiply);
    uint32_t* GetBits();
    void BitsChanged();
    void DiscardBits();
    void PurgeBits();
    gpu::Surface* GetSurface();
    bool CreateSurface();
    void ReleaseSurface();
    void AttachSurface(gpu::Surface* surface);
    void DeleteTextureData();
    void ReleaseDeviceObjects();
    bool ActivateRenderTarget();
    void ReadSurfaceRows(const void* rows, int pitch, gpu::Format format);
    void Clear();

    void FillPolygon(const Point* points, int count, const Color& color, const DrawState* state, int offsetX,
                     int offsetY) override;
    void FillRect(const Rect& rect, const Color& color, const DrawState* state) override;
    void ClearRect(const Rect& rect) override;
    void DrawLine(float x1, float y1, float x2, float y2, const Color& color, const DrawState* state) override;
    void PolyLine(const std::vector<FPoint>& points, const FRect& clip, const Color& color,
                  const DrawState* state) override;
    void DrawLineAA(float x1, float y1, float x2, float y2, const Color& color, const DrawState* state) override;
    void Blt(Image* src, float x, float y, const FRect& srcRect, const Color& color, const DrawState* state) override;
    void BltClipped(Image* src, float x, float y, const FRect& srcRect, const FRect& clip, const Color& color,
                    const DrawState* state) override;
    void BltRotated(Image* src, float x, float y, const FRect& srcRect, const FRect& clip, const Color& color,
                    const DrawState* state, double angle, float centreX, float centreY) override;
    void StretchBlt(Image* src, const FRect& dest, const FRect& srcRect, const FRect& clip, const Color& color,
                    const DrawState* state) override;
    void BltMatrix(Image* src, float x, float y, const Matrix4x4& matrix, const FRect& clip, const Color& color,
                   const DrawState* state, const FRect& srcRect) override;
    void BltTriangles(Image* src, const TriVertex (*triangles)[3], int count, const Color& color,
                      const DrawState* state, float x, float y) override;
    void BltMirror(Image* src, float x, float y, const FRect& srcRect, const Color& color,
                   const DrawState* state) override;
    void StretchBltMirror(Image* src, const FRect& dest, const FRect& srcRect, const FRect& clip, const Color& color,
                          const DrawState* state) override;
    void BltMasked(Image* src, float x, float y, const FRect& srcRect, Image* mask, const FRect& maskRect,
                   const Color& color, const DrawState* state) override;
    void BltMaskedClipped(Image* src, float x, float y, const FRect& srcRect, Image* mask, const FRect& maskRect,
                          const FRect& clip, const Color& color, const DrawState* state) override;
    void BltBatch(Image* src, const std::vector<BatchedBlt>& blits, const DrawState* state) override;
    void BltBatchMasked(Image* src, Image* mask, const std::vector<BatchedMaskedBlt>& blits,
                        const DrawState* state) override;
    void BltGrid(Image* src, const Matrix4x4& matrix, const FRect& srcRect, int columns, int rows, const FRect& clip,
                 const Color& color, const DrawState* state, float x, float y) override;

    uint32_t* mBits = nullptr;
    int mBitsChangedCount = 0;
    TextureData* mTextureData = nullptr;
    int mFlags = 0;
    bool mPremultiplied = true;
    bool mPurgeRequested = false;
    D3DInterface* mD3DInterface = nullptr;
    gpu::Surface* mSurface = nullptr;
    gpu::SurfaceDesc mSurfaceDesc;
    gpu::Format mFormat = gpu::Format::A8R8G8B8;
    bool mAttached = false;
    bool mDeviceOnly = false;
    bool mDeviceCopyNewer = false;
    bool mNeedsReupload = false;
    std::vector<CompressedCel> mCompressedCels;
    bool mIsRenderTarget = false;

private:
    friend class TextureData;
    template <typename Draw>
    void DrawFrame(bool readyTest, Image* src, Image* mask, Draw draw);
    void AllocateBits();
    void FreeBits();
    void FreeCompressedCels();
    void ReleaseSurfaceOnly();
};

// A new image on the image host's renderer with the pixels and attributes (cells, name)
// of the source; the caller owns it.
Image* DuplicateImage(const Image& source);
