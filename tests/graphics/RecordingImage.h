/*
 * Stands in for a destination image and draws nothing: each overridden slot appends one
 * RecordedCall to a public vector through Add and fills in the arguments it was given. Tests then
 * read the calls in the order they arrived. Forms that are not overridden run the base code, and
 * show up as whatever slots that code calls.
 */
#pragma once
// An ImageInterface that records what reaches its drawing slots, so the tests
// of Graphics see exactly what a destination image is asked to do.

#include <string>
#include <vector>

#include "graphics/DrawState.h"
#include "graphics/ImageInterface.h"

// One record type serves all the slots. Fields that a slot has no argument for keep their
// defaults, so a test should look at op before it reads the rest.
struct RecordedCall {
    std::string op;
    // The image pointers are borrowed and serve for comparing identity; a record does not keep its
    // images alive.
    Image* src = nullptr;
    Image* mask = nullptr;
    float x = 0, y = 0;
    FRect srcRect, clip, dest, maskRect;
    Rect rect;
    Color color;
    // The draw mode from the state, or -1 when the call came with no state, which keeps a null
    // state apart from a state with mode 0.
    int mode = -1;
    std::vector<BatchedBlt> blits;
    std::vector<BatchedMaskedBlt> maskedBlits;
    std::vector<FPoint> points;
    int columns = 0, rows = 0;
};

class RecordingImage : public ImageInterface {
public:
    // The size is set directly and no pixels are allocated, so even a large image costs nothing.
    RecordingImage(int width, int height)
    {
        mWidth = width;
        mHeight = height;
    }

    std::vector<RecordedCall> calls;

    // Returns a reference into the vector, good only until the next call is added, since growth
    // may move the elements. The overrides fill it at once and do not keep it.
    RecordedCall& Add(const char* op, const DrawState* state)
    {
        calls.emplace_back();
        calls.back().op = op;
        calls.back().mode = state ? state->mDrawMode : -1;
        return calls.back();
    }

    // The base image's outlines and spans end here too: an outline that is 5 by 4 arrives as four
    // fills, one for each side.
    void FillRect(const Rect& rect, const Color& color, const DrawState* state) override
    {
        auto& c = Add("FillRect", state);
        c.rect = rect;
        c.color = color;
    }
    void PolyLine(const std::vector<FPoint>& points, const FRect& clip, const Color& color,
                  const DrawState* state) override
    {
        auto& c = Add("PolyLine", state);
        c.points = points;
        c.clip = clip;
        c.color = color;
    }
    void Blt(Image* src, float x, float y, const FRect& srcRect, const Color& color, const DrawState* state) override
    {
        auto& c = Add("Blt", state);
        c.src = src, c.x = x, c.y = y, c.srcRect = srcRect, c.color = color;
    }
    void BltClipped(Image* src, float x, float y, const FRect& srcRect, const FRect& clip, const Color& color,
                    const DrawState* state) override
    {
        auto& c = Add("BltClipped", state);
        c.src = src, c.x = x, c.y = y, c.srcRect = srcRect, c.clip = clip, c.color = color;
    }
    void StretchBlt(Image* src, const FRect& dest, const FRect& srcRect, const FRect& clip, const Color& color,
                    const DrawState* state) override
    {
        auto& c = Add("StretchBlt", state);
        c.src = src, c.dest = dest, c.srcRect = srcRect, c.clip = clip, c.color = color;
    }
    // The matrix is left out of the record, so a test can check position, source and clip here but
    // not the rotation or scale.
    void BltMatrix(Image* src, float x, float y, const Matrix4x4&, const FRect& clip, const Color& color,
                   const DrawState* state, const FRect& srcRect) override
    {
        auto& c = Add("BltMatrix", state);
        c.src = src, c.x = x, c.y = y, c.srcRect = srcRect, c.clip = clip, c.color = color;
    }
    void BltMasked(Image* src, float x, float y, const FRect& srcRect, Image* mask, const FRect& maskRect,
                   const Color& color, const DrawState* state) override
    {
        auto& c = Add("BltMasked", state);
        c.src = src, c.x = x, c.y = y, c.srcRect = srcRect, c.mask = mask, c.maskRect = maskRect, c.color = color;
    }
    // The batch is copied, so the caller may clear or reuse its vector after the call.
    void BltBatch(Image* src, const std::vector<BatchedBlt>& blits, const DrawState* state) override
    {
        auto& c = Add("BltBatch", state);
        c.src = src, c.blits = blits;
    }
    void BltBatchMasked(Image* src, Image* mask, const std::vector<BatchedMaskedBlt>& blits,
                        const DrawState* state) override
    {
        auto& c = Add("BltBatchMasked", state);
        c.src = src, c.mask = mask, c.maskedBlits = blits;
    }
    // As with BltMatrix the transform is not kept; the grid's column and row counts are.
    void BltGrid(Image* src, const Matrix4x4&, const FRect& srcRect, int columns, int rows, const FRect& clip,
                 const Color& color, const DrawState* state, float x, float y) override
    {
        auto& c = Add("BltGrid", state);
        c.src = src, c.srcRect = srcRect, c.columns = columns, c.rows = rows, c.clip = clip, c.color = color;
        c.x = x, c.y = y;
    }
};
