/*
 * Gives every drawing slot a default, so a derived image overrides only what it can draw. Most
 * defaults do nothing, but DrawRect and FillScanLines break their shape into FillRect calls, and
 * as FillRect is virtual, overriding it alone makes both of them work. GetCelRect cuts the image
 * into a grid of equal cells, and CopyAttributes carries that grid to another image.
 */
#include "graphics/ImageInterface.h"

#include <algorithm>
#include <climits>

void ImageInterface::FillPolygon(const Point*, int, const Color&, const DrawState*, int, int) {}
void ImageInterface::FillRect(const Rect&, const Color&, const DrawState*) {}

// The outline reaches one pixel past the width and height. Rect(0, 0, 10, 5) gives rows 0 and 5,
// each 11 pixels wide, and columns 0 and 10 covering rows 1 to 4. With a positive height the
// corners belong to the rows only, so no pixel is filled twice, which would show with a
// translucent colour.
void ImageInterface::DrawRect(const Rect& r, const Color& color, const DrawState* state)
{
    FillRect(Rect(r.mX, r.mY, r.mWidth + 1, 1), color, state);
    FillRect(Rect(r.mX, r.mY + r.mHeight, r.mWidth + 1, 1), color, state);
    FillRect(Rect(r.mX, r.mY + 1, 1, r.mHeight - 1), color, state);
    FillRect(Rect(r.mX + r.mWidth, r.mY + 1, 1, r.mHeight - 1), color, state);
}

void ImageInterface::ClearRect(const Rect&) {}
void ImageInterface::DrawLine(float, float, float, float, const Color&, const DrawState*) {}
void ImageInterface::PolyLine(const std::vector<FPoint>&, const FRect&, const Color&, const DrawState*) {}
void ImageInterface::DrawLineAA(float, float, float, float, const Color&, const DrawState*) {}

// Each span becomes a rectangle one pixel high; a count of zero or less draws nothing.
void ImageInterface::FillScanLines(const ScanLine* spans, int count, const Color& color, const DrawState* state)
{
    for (int i = 0; i < count; ++i)
        FillRect(Rect(spans[i].mX, spans[i].mY, spans[i].mWidth, 1), color, state);
}

void ImageInterface::Blt(Image*, float, float, const FRect&, const Color&, const DrawState*) {}
void ImageInterface::BltClipped(Image*, float, float, const FRect&, const FRect&, const Color&, const DrawState*) {}
void ImageInterface::BltRotated(Image*, float, float, const FRect&, const FRect&, const Color&, const DrawState*,
                                double, float, float)
{
}
void ImageInterface::StretchBlt(Image*, const FRect&, const FRect&, const FRect&, const Color&, const DrawState*) {}
void ImageInterface::BltMatrix(Image*, float, float, const Matrix4x4&, const FRect&, const Color&, const DrawState*,
                               const FRect&)
{
}
void ImageInterface::BltTriangles(Image*, const TriVertex (*)[3], int, const Color&, const DrawState*, float, float) {}
void ImageInterface::BltMirror(Image*, float, float, const FRect&, const Color&, const DrawState*) {}
void ImageInterface::StretchBltMirror(Image*, const FRect&, const FRect&, const FRect&, const Color&,
                                      const DrawState*)
{
}
void ImageInterface::BltMasked(Image*, float, float, const FRect&, Image*, const FRect&, const Color&,
                               const DrawState*)
{
}
void ImageInterface::BltMaskedClipped(Image*, float, float, const FRect&, Image*, const FRect&, const FRect&,
                                      const Color&, const DrawState*)
{
}
void ImageInterface::BltBatch(Image*, const std::vector<BatchedBlt>&, const DrawState*) {}
void ImageInterface::BltBatchMasked(Image*, Image*, const std::vector<BatchedMaskedBlt>&, const DrawState*) {}
void ImageInterface::BltGrid(Image*, const Matrix4x4&, const FRect&, int, int, const FRect&, const Color&,
                             const DrawState*, float, float)
{
}

Rect ImageInterface::GetCelRect(int cel) const
{
    // A grid count of zero or less is taken as one, which keeps the divisions below from dividing
    // by zero.
    int cols = mNumCols > 0 ? mNumCols : 1;
    int rows = mNumRows > 0 ? mNumRows : 1;
    // Whole-number division drops the remainder: an image 100 wide with 3 columns has cells 33
    // wide, and the last pixel column belongs to no cell.
    int width = mWidth / cols;
    int height = mHeight / rows;
    // A cell number far past the last cell still gives a rectangle below the image, without overflow.
    auto clamp = [](long long v) { return int(std::clamp<long long>(v, INT_MIN, INT_MAX)); };
    // Cells are numbered along each row, then downwards. With 4 columns of 32 by 32 cells, cell 5
    // is column 1 of row 1 and starts at (32, 32). The product is formed in long long so that it
    // can be clamped before it is narrowed to int.
    return Rect(clamp((long long)(cel % cols) * width), clamp((long long)(cel / cols) * height), width, height);
}

// Only the grid is taken over; name, path and size stay as they were.
void ImageInterface::CopyAttributes(const ImageInterface* source)
{
    mNumRows = source->mNumRows;
    mNumCols = source->mNumCols;
}
