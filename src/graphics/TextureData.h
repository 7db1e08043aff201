#pragma once
// An image, or one cell of a single-frame image, on the device as a grid of
// A8R8G8B8 texture pieces within the device's texture limits, and the textured
// drawing that walks those pieces.

#include <cstdint>
#include <vector>

#include "graphics/BatchedBlt.h"
#include "graphics/D3DInterface.h"
#include "graphics/ImageInterface.h"
#include "graphics/Matrix4x4.h"
#include "graphics/Rect.h"
#include "platform/gpu/Device.h"

class D3DInterface;
class Image;

// For every length below the largest texture side: the texture side to use.
extern std::vector<int> gTexturePieceSizes;

struct TexturePiece {
    gpu::Texture* mTexture = nullptr;
    int mWidth = 0;
    int mHeight = 0;
};

// Vertex layouts of the textured drawing.
struct PlainVertex {
    float mX, mY, mZ;
    uint32_t mDiffuse;
    float mU, mV;
};
struct TwoTextureVertex {
    float mX, mY, mZ;
    uint32_t mDiffuse;
    float mU, mV, mMaskU, mMaskV;
};
struct LitVertex {
    float mX, mY, mZ;
    float mNX, mNY, mNZ;
    uint32_t mDiffuse;
    float mU, mV;
};
constexpr unsigned kPlainFVF = gpu::FVF_XYZ | gpu::FVF_DIFFUSE | gpu::FVF_TEX1;
constexpr unsigned kTwoTextureFVF = gpu::FVF_XYZ | gpu::FVF_DIFFUSE | gpu::FVF_TEX2;
constexpr unsigned kLitFVF = gpu::FVF_XYZ | gpu::FVF_NORMAL | gpu::FVF_DIFFUSE | gpu::FVF_TEX1;

struct PieceRect {
    int mX = 0, mY = 0, mWidth = 0, mHeight = 0;
    bool operator==(const PieceRect&) const = default;
};

class TextureData {
public:
    TextureData() = default;
    TextureData(const TextureData&) = delete;
    TextureData& operator=(const TextureData&) = delete;
    ~TextureData();

    void ReleaseTextures();
    static int NextPowerOfTwo(int n);
    static void ChoosePieceSizes(int* width, int* height, bool last, bool pow2, int flags);
    void CreatePieces(int width, int height);
    bool CreateTextures(Image* image, const FRect* region);
    void CopyImageToTexture(Image* image, gpu::Texture* texture, int x, int y, int pieceWidth, int pieceHeight);
    gpu::Texture* GetPiece(float x, float y, float* width, float* height, float* uLeft, float* vTop, float* uRight,
                           float* vBottom, int* index);
    // Reads the pieces back into the image's bits; false when the set cannot give them.
    bool RecoverBits(Image* image);

    void Blt(const FRect& src, float x, float y, uint32_t color);
    void BltMasked(const FRect& src, float x, float y, TextureData* mask, const FRect& maskRect, uint32_t color);
    void BltMatrix(const Matrix4x4& matrix, const FRect& src, uint32_t color, float x, float y, bool centred);
    void BltBatch(const std::vector<BatchedBlt>& blits);
    void BltBatchMasked(TextureData* mask, const std::vector<BatchedMaskedBlt>& blits);
    void BltTriangles(const TriVertex (*triangles)[3], int count, uint32_t color, float x, float y);
    void BltGrid(const Matrix4x4& matrix, const FRect& src, int columns, int rows, uint32_t color, float x, float y);

    std::vector<TexturePiece> mPieces;
    PieceRect mRect;
    int mPieceCols = 0;
    int mPieceRows = 0;
    int mPieceWidth = 64;
    int mPieceHeight = 64;
    int mBitsVersion = 0;
    int mTextureBytes = 0;
    float mMaxU = 0;
    float mMaxV = 0;
    gpu::Format mFormat = gpu::Format::Unknown;
    int mFlags = 0;
    Image* mImage = nullptr;

private:
    gpu::Device* GetDevice() const;
    void DrawBatch(const std::vector<BatchedBlt>& blits);
    void DrawBatchRects(gpu::Device* device, const std::vector<BatchedBlt>& blits);
};

// Inline: batched draws look up the piece of every quad.
inline gpu::Texture* TextureData::GetPiece(float x, float y, float* width, float* height, float* uLeft, float* vTop,
                                    float* uRight, float* vBottom, int* index)
{
    x -= float(mRect.mX);
    y -= float(mRect.mY);
    if (x < 0 || y < 0 || mPieceWidth <= 0 || mPieceHeight <= 0)
        return nullptr;
    int column = int(x / float(mPieceWidth));
    int row = int(y / float(mPieceHeight));
    if (column >= mPieceCols || row >= mPieceRows)
        return nullptr;
    int i = row * mPieceCols + column;
    if (i < 0 || size_t(i) >= mPieces.size())
        return nullptr;
    if (index)
        *index = i;
    const TexturePiece& piece = mPieces[size_t(i)];
    float lx = x - float(column * mPieceWidth);
    float ly = y - float(row * mPieceHeight);
    float right = std::min(lx + *width, float(piece.mWidth));
    float bottom = std::min(ly + *height, float(piece.mHeight));
    *width = right - lx;
    *height = bottom - ly;
    *uLeft = lx / float(piece.mWidth);
    *vTop = ly / float(piece.mHeight);
    *uRight = right / float(piece.mWidth);
    *vBottom = bottom / float(piece.mHeight);
    return piece.mTexture;
}

// The renderer's textured blits that its class leaves to the texture code:
// each begins the scene, applies the draw state and the scissor, then draws.
void RendererBltBatch(D3DInterface* renderer, Image* source, const std::vector<BatchedBlt>& blits,
                      const DrawState* state);
void RendererBltBatchMasked(D3DInterface* renderer, Image* source, Image* mask,
                            const std::vector<BatchedMaskedBlt>& blits, const DrawState* state);
void RendererBltTriangles(D3DInterface* renderer, Image* source, const TriVertex (*triangles)[3], int count,
                          const Color& color, const DrawState* state, float x, float y);
void RendererBltGrid(D3DInterface* renderer, Image* source, const Matrix4x4& matrix, const FRect& sourceRect,
                     int columns, int rows, const FRect* clip, const Color& color, const DrawState* state, float x,
                     float y);

// Frees the shared vertex and index arrays of the batched and grid drawing.
void FreeVertexScratchBuffers();
