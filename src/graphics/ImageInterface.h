/*
 * Declares one virtual slot for each kind of drawing operation, together with the small records
 * that carry spans and triangles into them. The image the slots are called on is the destination,
 * while source and mask images come in as arguments. Size and grid are plain public fields that
 * GetCelRect reads at each call, so a change to them takes effect at once and nothing has to be
 * recomputed.
 */
#pragma once
// The abstract image: name, file path, size, its cells, and the drawing slots
// through which a Graphics draws into it. The base draws nothing, so a Graphics
// on gNullImage only measures.

#include <cstdint>
#include <string>
#include <vector>

#include "graphics/BatchedBlt.h"
#include "graphics/Color.h"
#include "graphics/Matrix4x4.h"
#include "graphics/Rect.h"

// Images and draw states appear here only as pointers, so forward declarations are enough and this
// header does not depend on their definitions.
class Image;
struct DrawState;

// The row comes first, which matters when a span is filled from a braced list: {5, 10, 20} is row
// 5, from x 10 up to and including x 29.
struct ScanLine {
    int mY = 0, mX = 0, mWidth = 0;
};

// u and v run from 0 to 1 across the whole image; a colour of 0 means the call's colour.
struct TriVertex {
    float mX = 0, mY = 0, mU = 0, mV = 0;
    // Since 0 stands for the call's colour, a vertex cannot ask for a fully transparent black of
    // its own.
    uint32_t mColor = 0;
};

// The slots have empty or simple bodies instead of being pure virtual, so the class can be
// instantiated as it is and a derived image may leave out operations it does not support. A
// signature changed here must be changed in every override too, or the override no longer replaces
// the slot.
class ImageInterface {
public:
    ImageInterface() = default;
    // Virtual, so that deleting a derived image through a pointer to this class runs the derived
    // destructor.
    virtual ~ImageInterface() = default;

    virtual void FillPolygon(const Point* points, int count, const Color& color, const DrawState* state,
                             int offsetX, int offsetY);
    // The slot to override first, because the default DrawRect and FillScanLines draw through it.
    virtual void FillRect(const Rect& rect, const Color& color, const DrawState* state);
    virtual void DrawRect(const Rect& rect, const Color& color, const DrawState* state);
    virtual void ClearRect(const Rect& rect);
    virtual void DrawLine(float x1, float y1, float x2, float y2, const Color& color, const DrawState* state);
    virtual void PolyLine(const std::vector<FPoint>& points, const FRect& clip, const Color& color,
                          const DrawState* state);
    virtual void DrawLineAA(float x1, float y1, float x2, float y2, const Color& color, const DrawState* state);
    // The spans are a plain array that must hold at least count entries; the default reads them in
    // order and keeps no pointer to them.
    virtual void FillScanLines(const ScanLine* spans, int count, const Color& color, const DrawState* state);
    virtual void Blt(Image* src, float x, float y, const FRect& srcRect, const Color& color, const DrawState* state);
    virtual void BltClipped(Image* src, float x, float y, const FRect& srcRect, const FRect& clip, const Color& color,
                            const DrawState* state);
    virtual void BltRotated(Image* src, float x, float y, const FRect& srcRect, const FRect& clip, const Color& color,
                            const DrawState* state, double angle, float centreX, float centreY);
    virtual void StretchBlt(Image* src, const FRect& dest, const FRect& srcRect, const FRect& clip,
                            const Color& color, const DrawState* state);
    virtual void BltMatrix(Image* src, float x, float y, const Matrix4x4& matrix, const FRect& clip,
                           const Color& color, const DrawState* state, const FRect& srcRect);
    // The pointer steps by whole triangles: triangles[i] is an array of three vertices.
    virtual void BltTriangles(Image* src, const TriVertex (*triangles)[3], int count, const Color& color,
                              const DrawState* state, float x, float y);
    virtual void BltMirror(Image* src, float x, float y, const FRect& srcRect, const Color& color,
                           const DrawState* state);
    virtual void StretchBltMirror(Image* src, const FRect& dest, const FRect& srcRect, const FRect& clip,
                                  const Color& color, const DrawState* state);
    virtual void BltMasked(Image* src, float x, float y, const FRect& srcRect, Image* mask, const FRect& maskRect,
                           const Color& color, const DrawState* state);
    virtual void BltMaskedClipped(Image* src, float x, float y, const FRect& srcRect, Image* mask,
                                  const FRect& maskRect, const FRect& clip, const Color& color,
                                  const DrawState* state);
    virtual void BltBatch(Image* src, const std::vector<BatchedBlt>& blits, const DrawState* state);
    virtual void BltBatchMasked(Image* src, Image* mask, const std::vector<BatchedMaskedBlt>& blits,
                                const DrawState* state);
    virtual void BltGrid(Image* src, const Matrix4x4& matrix, const FRect& srcRect, int columns, int rows,
                         const FRect& clip, const Color& color, const DrawState* state, float x, float y);

    // No range check: a cell past the last lies below the image.
    Rect GetCelRect(int cel) const;
    // The source must not be null, as it is read without a check.
    void CopyAttributes(const ImageInterface* source);

    int GetWidth() const { return mWidth; }
    int GetHeight() const { return mHeight; }

    std::string mFilePath;
    std::wstring mName;
    // Until a derived class sets the size it is 0 by 0, and GetCelRect then returns empty
    // rectangles.
    int mWidth = 0;
    int mHeight = 0;
    // The default grid of one row and one column makes cell 0 the whole image.
    int mNumRows = 1;
    int mNumCols = 1;
};

// Defined with the other framework globals (shell/FrameworkGlobals.cpp).
ImageInterface& gNullImage();
