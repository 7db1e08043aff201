/*
 * Splits an image into a grid of device textures, fills them from the image's surface, its bits or
 * its coded cels, and can copy them back into the bits. EnsureTextureData enters under the device
 * lock, attaches a TextureData on first use and calls CreateTextures. That returns early while the
 * recorded version, area, format and flags still match the image; otherwise it has CreatePieces
 * lay out the grid when size, format or flags differ, then makes and fills the pieces row by row.
 * RecoverBits goes the other way and depends on the same recorded version and format.
 */
#include "graphics/TextureData.h"

#include <algorithm>
#include <cstring>
#include <mutex>

#include "graphics/D3DInterface.h"
#include "graphics/Image.h"

// Indexed by a wanted length in pixels, this gives the power of two to use for a piece;
// ChoosePieceSizes reads it after BuildPieceSizes has filled it.
std::vector<int> gTexturePieceSizes;

namespace {

// The limit the piece-size table was built for: a device with other limits rebuilds it.
int gTexturePieceSizesFor = -1;
std::mutex gTexturePieceSizesLock;

// Fills the table for lengths below the larger of the two device limits, and returns at once while
// that limit is unchanged.
void BuildPieceSizes()
{
    std::lock_guard<std::mutex> lock(gTexturePieceSizesLock);
    int n = std::max(gMaxTextureWidth, gMaxTextureHeight);
    if (n == gTexturePieceSizesFor)
        return;
    gTexturePieceSizes.assign(size_t(std::max(n, 0)), 0);
    for (int i = 0; i < n; ++i) {
        // Zero is handled here because NextPowerOfTwo(0) wraps round to 0, which is no usable
        // piece size.
        int p = i == 0 ? 1 : TextureData::NextPowerOfTwo(i);
        // Rounding up may waste at most 64 pixels; beyond that the smaller power is taken and the
        // rest goes to a further piece. So 200 gives 256 (56 wasted), while 150 gives 128, because
        // 256 would waste 106.
        gTexturePieceSizes[size_t(i)] = p - i > 64 ? p / 2 : p;
    }
    gTexturePieceSizesFor = n;
}

bool IsPowerOfTwo(int n)
{
    // The test for n > 0 matters: 0 & -1 is 0, so an empty cell would otherwise pass as a power of
    // two.
    return n > 0 && (n & (n - 1)) == 0;
}

} // namespace

TextureData::~TextureData()
{
    ReleaseTextures();
}

// Drops the reference held on each piece's texture. Pieces may have no texture, as after a
// creation that stopped half way, and a second call finds an empty list and does nothing.
void TextureData::ReleaseTextures()
{
    for (TexturePiece& piece : mPieces)
        if (piece.mTexture)
            piece.mTexture->Release();
    mPieces.clear();
    mTextureBytes = 0;
}

int TextureData::NextPowerOfTwo(int n)
{
    // Subtracting one first keeps exact powers as they are: 64 becomes 63, then 64 again. The
    // shifts copy the highest set bit into all lower ones, so 100 goes 99, 127, 128.
    unsigned v = unsigned(n) - 1;
    v |= v >> 1;
    v |= v >> 2;
    v |= v >> 4;
    v |= v >> 8;
    v |= v >> 16;
    return int(v + 1);
}

// Turns a wanted size into one the device limits allow, in place. `last` marks a right, bottom or
// corner remainder: it must be covered whole, so it is rounded up instead of going through the
// table, which may choose a smaller size and leave pixels over.
void TextureData::ChoosePieceSizes(int* width, int* height, bool last, bool pow2, int flags)
{
    BuildPieceSizes();
    int w = *width, h = *height;
    if (pow2) {
        if (!last && !(flags & IMAGE_FLAG_MIN_SUBDIVIDE)) {
            w = w < gMaxTextureWidth ? gTexturePieceSizes[size_t(std::max(w, 0))] : gMaxTextureWidth;
            h = h < gMaxTextureHeight ? gTexturePieceSizes[size_t(std::max(h, 0))] : gMaxTextureHeight;
        } else {
            w = w < gMaxTextureWidth ? NextPowerOfTwo(std::max(w, 1)) : gMaxTextureWidth;
            h = h < gMaxTextureHeight ? NextPowerOfTwo(std::max(h, 1)) : gMaxTextureHeight;
        }
    } else {
        // Without the power-of-two rule, sizes only go up to the next even number, 101 to 102,
        // before the limit applies.
        w = std::min((w + 1) & ~1, gMaxTextureWidth);
        h = std::min((h + 1) & ~1, gMaxTextureHeight);
    }
    w = std::max(w, gMinTextureWidth);
    h = std::max(h, gMinTextureHeight);
    // At least 1, since with a ratio of 0 the loops below would not stop at any sensible size. The
    // wide type keeps the products from overflowing.
    long long r = std::max(gMaxTextureAspectRatio, 1);
    if (h < w) {
        // The short side is doubled until the ratio fits: with a ratio of 8, 1024 by 32 becomes
        // 1024 by 128.
        while (w > r * h)
            h *= 2;
    } else if (w < h) {
        while (h > r * w)
            w *= 2;
    }
    *width = w;
    *height = h;
}

// Lays out the grid and sizes its pieces without making textures. With power-of-two sizes, ample
// limits and no cells, a 300 by 200 image gets 256 by 256 pieces in two columns and one row; the
// 44 pixels left over on the right get a piece 64 wide.
void TextureData::CreatePieces(int width, int height)
{
    bool pow2 = gTexturePow2;
    int pieceWidth = width, pieceHeight = height;
    if (mImage && (mImage->mNumCols > 1 || mImage->mNumRows > 1) && !(mFlags & IMAGE_FLAG_MIN_SUBDIVIDE)) {
        int cw = mImage->mWidth / std::max(mImage->mNumCols, 1);
        int ch = mImage->mHeight / std::max(mImage->mNumRows, 1);
        // An image divided into cells gets pieces of one cell each where the cell size suits the
        // device, so that a cell need not straddle two textures.
        if ((!pow2 && cw % 2 == 0 && ch % 2 == 0) || (IsPowerOfTwo(cw) && IsPowerOfTwo(ch))) {
            pieceWidth = cw;
            pieceHeight = ch;
        }
    }
    ChoosePieceSizes(&pieceWidth, &pieceHeight, false, pow2, mFlags);
    mPieceWidth = pieceWidth;
    mPieceHeight = pieceHeight;

    // The height goes along with the remainder's width because the limits on aspect ratio may
    // enlarge it too.
    int rw = width % mPieceWidth, rightHeight = mPieceHeight;
    if (rw > 0)
        ChoosePieceSizes(&rw, &rightHeight, true, pow2, mFlags);
    else
        rw = mPieceWidth;
    int bottomWidth = mPieceWidth, rh = height % mPieceHeight;
    if (rh > 0)
        ChoosePieceSizes(&bottomWidth, &rh, true, pow2, mFlags);
    else
        rh = mPieceHeight;
    int cornerWidth = rw, cornerHeight = rh;
    ChoosePieceSizes(&cornerWidth, &cornerHeight, true, pow2, mFlags);

    mPieceCols = (width + mPieceWidth - 1) / mPieceWidth;
    mPieceRows = (height + mPieceHeight - 1) / mPieceHeight;
    // The old textures must be released before the assignment below overwrites their pointers.
    ReleaseTextures();
    mPieces.assign(size_t(mPieceCols) * size_t(mPieceRows), TexturePiece{nullptr, mPieceWidth, mPieceHeight});
    if (mPieceCols > 0 && mPieceRows > 0) {
        // The right column is set first, then the bottom row, then the corner, which belongs to
        // both and must be written last to keep its own size.
        for (int row = 0; row < mPieceRows; ++row) {
            TexturePiece& p = mPieces[size_t(row * mPieceCols + mPieceCols - 1)];
            p.mWidth = rw;
            p.mHeight = rightHeight;
        }
        for (int col = 0; col < mPieceCols; ++col) {
            TexturePiece& p = mPieces[size_t((mPieceRows - 1) * mPieceCols + col)];
            p.mWidth = bottomWidth;
            p.mHeight = rh;
        }
        mPieces.back().mWidth = cornerWidth;
        mPieces.back().mHeight = cornerHeight;
    }
    // Measured in whole pieces, not in the image, so it passes 1 when there are several columns:
    // 300 / 256 is about 1.17.
    mMaxU = float(width) / float(mPieceWidth);
    mMaxV = float(height) / float(mPieceHeight);
}

gpu::Device* TextureData::GetDevice() const
{
    return mImage && mImage->mD3DInterface ? mImage->mD3DInterface->mDevice : nullptr;
}

bool TextureData::CreateTextures(Image* image, const FRect* region)
{
    PieceRect area;
    // Such an image has just one cell on the device at a time. Without a region the cell already
    // there is kept; with one, the cell containing the region's corner is chosen.
    if (image->mFlags & IMAGE_FLAG_SINGLE_FRAME) {
        if (!region && !mPieces.empty())
            return true;
        int cols = std::max(image->mNumCols, 1), rows = std::max(image->mNumRows, 1);
        int cw = image->mWidth / cols, ch = image->mHeight / rows;
        if (cw <= 0 || ch <= 0)
            return false;
        int col = 0, row = 0;
        if (region) {
            // Half a pixel is added so that a corner slightly short of a cell's edge still finds
            // that cell: with cells 64 wide, 127.8 gives column 2, not 1. Negative values are
            // refused before the cast, which would round them towards zero into the first cell.
            float px = region->mX + 0.5f, py = region->mY + 0.5f;
            if (px < 0 || py < 0)
                return false;
            col = int(px / float(cw));
            row = int(py / float(ch));
        }
        // A region past the last cell has no coded cell to show.
        if (col >= cols || row >= rows || size_t(row * cols + col) >= image->mCompressedCels.size())
            return false;
        area = PieceRect{col * cw, row * ch, cw, ch};
    } else {
        area = PieceRect{0, 0, image->mWidth, image->mHeight};
    }
    if (area.mWidth <= 0 || area.mHeight <= 0)
        return false;

    // An unknown format marks a creation that failed, so it does not count as current. Comparing
    // the whole area notices a change to another cell of equal size.
    if (mBitsVersion == image->mBitsChangedCount && mFormat != gpu::Format::Unknown && mRect == area &&
        !image->mDeviceCopyNewer && mFlags == image->mFlags)
        return true;
    if ((image->mFlags & IMAGE_FLAG_SURFACE_IS_TEXTURE) && !image->mNeedsReupload)
        return true;

    mImage = image;
    gpu::Device* device = GetDevice();
    if (!device)
        return false;
    bool renderTarget = (image->mFlags & IMAGE_FLAG_RENDER_TARGET) != 0;
    // As in Direct3D, render targets have to live in the default pool; other textures are managed
    // and keep a system copy.
    gpu::Pool pool = renderTarget ? gpu::Pool::Default : gpu::Pool::Managed;
    unsigned usage = renderTarget ? gpu::USAGE_RENDERTARGET : 0;

    bool createNew = mPieces.empty();
    // Only the size is compared here, not the position: another cell of equal size is loaded into
    // the existing textures.
    if (mRect.mWidth != area.mWidth || mRect.mHeight != area.mHeight || mFormat != gpu::Format::A8R8G8B8 ||
        mFlags != image->mFlags || mPieces.empty()) {
        ReleaseTextures();
        mFormat = gpu::Format::A8R8G8B8;
        mFlags = image->mFlags;
        CreatePieces(area.mWidth, area.mHeight);
        createNew = true;
    }

    // One source at most is used: a render target's surface, or else the bits, which a render
    // target takes only when a reload is asked for. A render target with neither is cleared when
    // new and otherwise keeps its contents.
    bool fromSurface = image->mSurface && image->mFormat == gpu::Format::A8R8G8B8 && renderTarget;
    bool fromBits = !fromSurface && (!renderTarget || image->mNeedsReupload);
    bool clearNew = !fromSurface && !fromBits && renderTarget;

    int index = 0;
    for (int row = 0; row < mPieceRows; ++row) {
        for (int col = 0; col < mPieceCols; ++col, ++index) {
            TexturePiece& piece = mPieces[size_t(index)];
            int x = area.mX + col * mPieceWidth;
            int y = area.mY + row * mPieceHeight;
            if (createNew) {
                gpu::Texture* texture = nullptr;
                if (CheckD3DError(device->CreateTexture(piece.mWidth, piece.mHeight, 1, usage, gpu::Format::A8R8G8B8,
                                                        pool, &texture),
                                  "CreateTexture")) {
                    piece.mTexture = nullptr;
                    // The pieces made so far stay in the list; the unknown format makes the next
                    // call release them and start again.
                    mFormat = gpu::Format::Unknown;
                    return false;
                }
                piece.mTexture = texture;
                if (clearNew) {
                    gpu::Surface* level = nullptr;
                    if (!CheckD3DError(texture->GetSurfaceLevel(0, &level), "GetSurfaceLevel")) {
                        // A new render target has undefined contents, so it starts as transparent
                        // black.
                        device->ColorFill(level, nullptr, 0);
                        level->Release();
                    }
                }
                mTextureBytes += piece.mWidth * piece.mHeight * 4;
            }
            if (fromSurface) {
                // Clips the copy to the image. For the second piece of a 300 pixel wide image, x
                // is 256 and right is 300, so 44 of its 64 columns are filled.
                int right = std::min(x + piece.mWidth, area.mWidth);
                int bottom = std::min(y + piece.mHeight, area.mHeight);
                int dw = right - x, dh = bottom - y;
                gpu::Surface* level = nullptr;
                if (dw > 0 && dh > 0 && !CheckD3DError(piece.mTexture->GetSurfaceLevel(0, &level), "GetSurfaceLevel")) {
                    gpu::IntRect s{x, y, right, bottom}, d{0, 0, dw, dh};
                    CheckD3DError(device->StretchRect(image->mSurface, &s, level, &d, gpu::TEXF_NONE), "StretchRect");
                    // Repeats the last column, and below the last row and the corner pixel, one
                    // texel past the picture, so that filtering at its edge does not blend in
                    // unfilled texels.
                    if (dw < piece.mWidth) {
                        gpu::IntRect sc{right - 1, y, right, bottom}, dc{dw, 0, dw + 1, dh};
                        CheckD3DError(device->StretchRect(image->mSurface, &sc, level, &dc, gpu::TEXF_NONE),
                                      "StretchRect");
                    }
                    if (dh < piece.mHeight) {
                        gpu::IntRect sr{x, bottom - 1, right, bottom}, dr{0, dh, dw, dh + 1};
                        CheckD3DError(device->StretchRect(image->mSurface, &sr, level, &dr, gpu::TEXF_NONE),
                                      "StretchRect");
                    }
                    if (dw < piece.mWidth && dh < piece.mHeight) {
                        gpu::IntRect sp{right - 1, bottom - 1, right, bottom}, dp{dw, dh, dw + 1, dh + 1};
                        CheckD3DError(device->StretchRect(image->mSurface, &sp, level, &dp, gpu::TEXF_NONE),
                                      "StretchRect");
                    }
                    level->Release();
                }
            } else if (fromBits) {
                CopyImageToTexture(image, piece.mTexture, x, y, piece.mWidth, piece.mHeight);
            }
        }
    }
    // Recorded only once the loop has finished, so that a creation that failed half way is not
    // taken for current.
    mRect = area;
    mBitsVersion = image->mBitsChangedCount;
    mFormat = gpu::Format::A8R8G8B8;
    image->mNeedsReupload = false;
    return true;
}

// Writes the part of the image starting at x, y into one locked texture, from plain bits or from a
// coded cel.
void TextureData::CopyImageToTexture(Image* image, gpu::Texture* texture, int x, int y, int pieceWidth,
                                     int pieceHeight)
{
    if (!texture)
        return;
    gpu::LockedRect locked;
    if (CheckD3DError(texture->LockRect(0, &locked, nullptr, gpu::LOCK_DISCARD), "CopyImageToTexture::LockRect"))
        return;
    auto* dst = static_cast<uint8_t*>(locked.bits);
    // Rows are found through the pitch, which may be larger than the piece's width times four.
    auto row = [&](int r) { return reinterpret_cast<uint32_t*>(dst + size_t(r) * size_t(locked.pitch)); };
    int cw = std::min(pieceWidth, image->mWidth - x);
    int ch = std::min(pieceHeight, image->mHeight - y);
    if (cw > 0 && ch > 0) {
        if (image->mCompressedCels.empty()) {
            const uint32_t* bits = image->GetBits();
            if (bits) {
                for (int r = 0; r < ch; ++r) {
                    const uint32_t* src = bits + size_t(y + r) * size_t(image->mWidth) + size_t(x);
                    std::memcpy(row(r), src, size_t(cw) * 4);
                    if (cw < pieceWidth)
                        row(r)[cw] = src[cw - 1];
                }
                // The row copied includes the extra texel just added on the right, which fills the
                // corner as well; with 44 pixels in a piece 64 wide, 45 are copied.
                if (ch < pieceHeight)
                    std::memcpy(row(ch), row(ch - 1), size_t(std::min(cw + 1, pieceWidth)) * 4);
            }
        } else {
            int cols = std::max(image->mNumCols, 1), rows = std::max(image->mNumRows, 1);
            int celWidth = image->mWidth / cols, celHeight = image->mHeight / rows;
            // The cel is the one holding the piece's top left pixel: with four columns of 64 by 64
            // cells, x 128 and y 64 give column 2, row 1 and cel 6. It is decoded straight into
            // the texture, without allocating bits for the image.
            int col = celWidth > 0 ? x / celWidth : 0, celRow = celHeight > 0 ? y / celHeight : 0;
            size_t cel = size_t(celRow) * size_t(cols) + size_t(col);
            if (col < cols && celRow < rows && cel < image->mCompressedCels.size()) {
                const CompressedCel& coded = image->mCompressedCels[cel];
                DecompressCel(coded.mData, coded.mCount, reinterpret_cast<uint32_t*>(dst), locked.pitch / 4, celWidth,
                              std::min(celWidth, pieceWidth), std::min(celHeight, pieceHeight));
            }
        }
    }
    CheckD3DError(texture->UnlockRect(0), "CopyImageToTexture::UnlockRect");
}

bool TextureData::RecoverBits(Image* image)
{
    // Refuses when the textures do not stand for the whole current image: the bits have changed
    // since the upload, creation failed, or just one cell is loaded.
    if (image->mDeviceOnly || ((image->mFlags & IMAGE_FLAG_RENDER_TARGET) && image->mSurface) ||
        mBitsVersion != image->mBitsChangedCount || mFormat != gpu::Format::A8R8G8B8 ||
        (image->mFlags & IMAGE_FLAG_SINGLE_FRAME))
        return false;
    if (!image->mBits)
        image->AllocateBits();
    uint32_t* bits = image->mBits;
    int index = 0;
    for (int row = 0; row < mPieceRows; ++row) {
        for (int col = 0; col < mPieceCols; ++col, ++index) {
            TexturePiece& piece = mPieces[size_t(index)];
            if (!piece.mTexture)
                continue;
            int x = col * mPieceWidth, y = row * mPieceHeight;
            // Clipping to the image leaves out the padding and the repeated edge texels, which
            // would otherwise run into the next row of the bits.
            int w = std::min(image->mWidth - x, piece.mWidth);
            int h = std::min(image->mHeight - y, piece.mHeight);
            if (w <= 0 || h <= 0)
                continue;
            gpu::LockedRect locked;
            if (CheckD3DError(piece.mTexture->LockRect(0, &locked, nullptr, gpu::LOCK_READONLY),
                              "RecoverBits::LockRect"))
                continue;
            for (int r = 0; r < h; ++r)
                std::memcpy(bits + size_t(y + r) * size_t(image->mWidth) + size_t(x),
                            static_cast<const uint8_t*>(locked.bits) + size_t(r) * size_t(locked.pitch),
                            size_t(w) * 4);
            CheckD3DError(piece.mTexture->UnlockRect(0), "RecoverBits::UnlockRect");
        }
    }
    return true;
}

// Under the device lock and only with a ready device, so that a loading thread never
// makes textures while the main thread gives the device up.
bool D3DInterface::EnsureTextureData(Image* image)
{
    if (!image)
        return false;
    // The mutex is recursive, so a thread already holding the device lock may come through here.
    std::lock_guard<std::recursive_mutex> lock(mDeviceLock);
    if (!mDeviceReady || !mDevice)
        return false;
    bool fresh = false;
    bool purge = false;
    if (!image->mTextureData) {
        image->mTextureData = new TextureData;
        image->mTextureData->mImage = image;
        fresh = true;
        purge = image->mPurgeRequested;
    }
    // With no region, a single-frame image gets its first cell unless one is already loaded.
    bool made = image->mTextureData->CreateTextures(image, nullptr);
    // The bits are given up only after a successful upload; before that they may be the only copy
    // of the picture.
    if (fresh && purge && made)
        image->PurgeBits();
    return made;
}

// Takes the device lock around the copy. No ready device is asked for, as the copy goes through
// the pieces' own textures.
bool D3DInterface::RecoverBits(Image* image)
{
    if (!image || !image->mTextureData)
        return false;
    std::lock_guard<std::recursive_mutex> lock(mDeviceLock);
    return image->mTextureData->RecoverBits(image);
}
