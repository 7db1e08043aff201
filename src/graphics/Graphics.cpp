/*
 * Draws images, lines, rectangles and text onto a destination image, at once or through a queue.
 * Callers give coordinates relative to a running translation that is added on the way, while the
 * clip rectangle is kept in destination pixels. While batching is on, plain, masked and suitable
 * matrix draws become records, grouped by depth, draw mode and image and already cut to the clip,
 * which wait for FlushBatch. State that the grouping does not cover, such as the shader, therefore
 * needs a flush before it changes. Word wrapping sits on top: it finds the breaks, then aligns and
 * writes each line as a string.
 */
#include "graphics/D3DInterface.h"
#include "graphics/Graphics.h"

#include <algorithm>

#include "graphics/Font.h"
#include "graphics/Image.h"
#include "graphics/ImageHost.h"

namespace {

constexpr int kMaxWrappedLines = 100000;

FRect DestBounds(const ImageInterface* image)
{
    return FRect(0, 0, float(image->mWidth), float(image->mHeight));
}

} // namespace

Graphics::Graphics(ImageInterface* destination)
{
    // The null image stands in for a missing destination, so the drawing methods can use
    // mDestImage without a check.
    mDestImage = destination ? destination : &gNullImage();
    mClipRect = DestBounds(mDestImage);
}

Graphics::Graphics(const Graphics& other) : GraphicsState(other), mDestImage(other.mDestImage)
{
    // The copy shares the destination but not the scratch layer, so its destructor does not end a
    // layer that the other object started.
    mDrawToScratch = false;
}

Graphics::~Graphics()
{
    // Queued draws have to go out before the scratch layer ends, or they would miss it.
    FlushBatch();
    if (mDrawToScratch)
        EndScratchLayer();
}

D3DInterface* Graphics::Renderer() const
{
    if (auto* image = dynamic_cast<Image*>(mDestImage))
        return image->mD3DInterface;
    return GetImageHost() ? GetImageHost()->GetImageRenderer() : nullptr;
}

void Graphics::RestoreState(const GraphicsState& saved)
{
    // The flush and the layer change depend on how the current state differs from the saved one,
    // so both must come before CopyFrom overwrites it.
    if (mBatching && !saved.mBatching)
        FlushBatch();
    if (saved.mDrawToScratch != mDrawToScratch) {
        if (saved.mDrawToScratch)
            StartScratchLayer();
        else
            EndScratchLayer();
    }
    GraphicsState::CopyFrom(saved);
    // SetDrawMode is ignored during a scratch layer, and a restored mode must not get round that
    // rule.
    if (mDrawToScratch)
        mDrawState.mDrawMode = DRAWMODE_ADDITIVE;
}

void Graphics::SetDrawMode(int mode)
{
    if (!mDrawToScratch)
        mDrawState.mDrawMode = mode;
}

void Graphics::SetShader(ShaderProgram* shader)
{
    // Batches are not keyed by shader, so what is queued has to go out under the old one.
    // SetDrawMode needs no flush because the mode is part of the batch key.
    if (shader != mDrawState.mShader)
        FlushBatch();
    mDrawState.mShader = shader;
}

void Graphics::ApplyTransform(const Matrix4x4& m)
{
    if (mDrawState.mHasTransform) {
        Matrix4x4 product;
        MultiplyMatrices(m, mDrawState.mTransform, product);
        mDrawState.mTransform = product;
    } else {
        mDrawState.mTransform = m;
        mDrawState.mHasTransform = true;
    }
}

void Graphics::Translate(float dx, float dy)
{
    mTransX += dx;
    mTransY += dy;
}

void Graphics::SetClipRect(float x, float y, int width, int height)
{
    // The translation is applied here once, so a later Translate does not move the clip. The old
    // clip is replaced, but the new one can't reach outside the destination.
    mClipRect = IntersectFRects(FRect(x + mTransX, y + mTransY, float(width), float(height)), DestBounds(mDestImage));
}

void Graphics::SetClipRect(const Rect& rect)
{
    SetClipRect(float(rect.mX), float(rect.mY), rect.mWidth, rect.mHeight);
}

void Graphics::ClipRect(float x, float y, int width, int height)
{
    mClipRect = IntersectFRects(mClipRect, FRect(x + mTransX, y + mTransY, float(width), float(height)));
}

void Graphics::ClipRect(const FRect& rect)
{
    ClipRect(rect.mX, rect.mY, int(rect.mWidth), int(rect.mHeight));
}

void Graphics::FillRect(int x, int y, int width, int height)
{
    // Fractions are cut off, so x = 3 with a translation of 0.75 fills from 3.
    Rect clip(int(mClipRect.mX), int(mClipRect.mY), int(mClipRect.mWidth), int(mClipRect.mHeight));
    Rect r = IntersectRects(Rect(int(float(x) + mTransX), int(float(y) + mTransY), width, height), clip);
    mDestImage->FillRect(r, mColor, &mDrawState);
}

void Graphics::FillRect(const Rect& rect)
{
    FillRect(rect.mX, rect.mY, rect.mWidth, rect.mHeight);
}

void Graphics::DrawRect(int x, int y, int width, int height)
{
    // The last column and row belong to the rectangle: 10 x 5 at (2, 3) runs from (2, 3) to (11,
    // 7). The first point is repeated to close the outline.
    float l = float(x), t = float(y), r = float(x + width - 1), b = float(y + height - 1);
    PolyLine({FPoint(l, t), FPoint(r, t), FPoint(r, b), FPoint(l, b), FPoint(l, t)});
}

void Graphics::PolyLine(const std::vector<FPoint>& points)
{
    std::vector<FPoint> moved;
    moved.reserve(points.size());
    for (const FPoint& p : points)
        moved.emplace_back(p.mX + mTransX, p.mY + mTransY);
    mDestImage->PolyLine(moved, mClipRect, mColor, &mDrawState);
}

void Graphics::DrawString(const std::wstring& text, int x, int y)
{
    if (mFont)
        mFont->DrawString(this, x, y, text, mColor, mClipRect);
}

void Graphics::DrawImage(Image* image, int x, int y)
{
    if (image)
        DrawImageF(image, float(x), float(y), FRect(0, 0, float(image->mWidth), float(image->mHeight)));
}

void Graphics::DrawImage(Image* image, int x, int y, const Rect& source)
{
    DrawImageF(image, float(x), float(y),
               FRect(float(source.mX), float(source.mY), float(source.mWidth), float(source.mHeight)));
}

ImageBatch& Graphics::BatchFor(Image* image)
{
    // The last batch is remembered, so a run of draws with the same image, depth and mode skips
    // the nested lookups. All three must match, or the draw would land in another group.
    if (!mLastBatch || mLastBatchImage != image || mLastBatchDepth != mBatchDepth ||
        mLastBatchMode != mDrawState.mDrawMode) {
        mLastBatch = &mBatches[mBatchDepth][mDrawState.mDrawMode][image];
        if (mLastBatch->mBlits.capacity() == 0)
            TakeSpareBlits(mLastBatch->mBlits);
        mLastBatchImage = image;
        mLastBatchDepth = mBatchDepth;
        mLastBatchMode = mDrawState.mDrawMode;
    }
    return *mLastBatch;
}

// The record of a draw at (x, y), translated, while batching: the whole source, or the part
// the clip leaves; nothing when the clip leaves none.
inline void Graphics::QueueBlit(std::vector<BatchedBlt>& blits, float x, float y, const FRect& source,
                                const Color& color) const
{
    // Cutting moves the source along with the position: a 20 x 10 source from (0, 0), drawn at x =
    // -5 against a clip that starts at 0, becomes the 15 x 10 part from (5, 0), placed at 0.
    FRect visible = IntersectFRects(FRect(x, y, source.mWidth, source.mHeight), mClipRect);
    // Under a transform the untransformed rectangle does not tell where the pixels land, so the
    // draw is queued whole.
    const bool whole = (visible.mWidth == source.mWidth && visible.mHeight == source.mHeight) || mDrawState.mHasTransform;
    if (!whole && (visible.mWidth == 0 || visible.mHeight == 0))
        return;
    // Made in place: the record's matrix is for transformed draws only and stays unwritten.
    if (whole)
        blits.emplace_back(true, x, y, source, color);
    else
        blits.emplace_back(true, visible.mX, visible.mY,
                           FRect(source.mX + visible.mX - x, source.mY + visible.mY - y, visible.mWidth,
                                 visible.mHeight),
                           color);
}

void Graphics::DrawImageF(Image* image, float x, float y, const FRect& source)
{
    if (!image)
        return;
    x += mTransX;
    y += mTransY;
    if (!mBatching) {
        mDestImage->BltClipped(image, x, y, source, mClipRect, ImageColor(), &mDrawState);
        return;
    }
    QueueBlit(BatchFor(image).mBlits, x, y, source, ImageColor());
}

void Graphics::DrawImageCells(Image* image, const ImageCell* cells, std::size_t count)
{
    if (!image || !mBatching) {
        for (std::size_t i = 0; i < count; ++i)
            DrawImage(image, cells[i].mX, cells[i].mY, cells[i].mSource);
        return;
    }
    if (count == 0)
        return;
    std::vector<BatchedBlt>& blits = BatchFor(image).mBlits;
    // Growth at least doubles, as reserving just what each call needs could move the whole vector
    // on call after call. With 90 of 100 used and 20 cells to add, 200 are reserved.
    if (blits.capacity() - blits.size() < count)
        blits.reserve(std::max(blits.size() + count, 2 * blits.capacity()));
    const Color color = ImageColor();
    for (std::size_t i = 0; i < count; ++i) {
        const ImageCell& c = cells[i];
        QueueBlit(blits, float(c.mX) + mTransX, float(c.mY) + mTransY,
                  FRect(float(c.mSource.mX), float(c.mSource.mY), float(c.mSource.mWidth), float(c.mSource.mHeight)),
                  color);
    }
}

void Graphics::DrawImageMasked(Image* image, float x, float y, const FRect& source, Image* mask,
                               const FRect& maskRect)
{
    if (!image || !mask)
        return;
    x += mTransX;
    y += mTransY;
    if (!mBatching) {
        mDestImage->BltMasked(image, x, y, source, mask, maskRect, ImageColor(), &mDrawState);
        return;
    }
    BatchedMaskedBlt blit;
    blit.mColor = ImageColor();
    FRect visible = IntersectFRects(FRect(x, y, source.mWidth, source.mHeight), mClipRect);
    if ((visible.mWidth == source.mWidth && visible.mHeight == source.mHeight) || mDrawState.mHasTransform) {
        blit.mX = x, blit.mY = y, blit.mSrcRect = source, blit.mMaskRect = maskRect;
    } else if (visible.mWidth == 0 || visible.mHeight == 0 || source.mWidth == 0 || source.mHeight == 0) {
        return;
    } else {
        FRect cut(source.mX + visible.mX - x, source.mY + visible.mY - y, visible.mWidth, visible.mHeight);
        // The mask is cut in proportion to the source: with a source 40 wide and a mask 80 wide,
        // sx is 2, so a cut 10 into the source starts 20 into the mask. The branch before has
        // turned away source sizes of zero, which would divide by zero here.
        float sx = maskRect.mWidth / source.mWidth, sy = maskRect.mHeight / source.mHeight;
        blit.mX = visible.mX, blit.mY = visible.mY, blit.mSrcRect = cut;
        blit.mMaskRect = FRect(maskRect.mX + (cut.mX - source.mX) * sx, maskRect.mY + (cut.mY - source.mY) * sy,
                               cut.mWidth * sx, cut.mHeight * sy);
    }
    BatchFor(image).mMasked[mask].push_back(blit);
}

void Graphics::DrawImageStretched(Image* image, int x, int y, int width, int height)
{
    if (image)
        DrawImageStretched(image, Rect(x, y, width, height), Rect(0, 0, image->mWidth, image->mHeight));
}

void Graphics::DrawImageStretched(Image* image, const Rect& destination, const Rect& source)
{
    if (!image)
        return;
    FRect dest(float(destination.mX) + mTransX, float(destination.mY) + mTransY, float(destination.mWidth),
               float(destination.mHeight));
    FRect src(float(source.mX), float(source.mY), float(source.mWidth), float(source.mHeight));
    mDestImage->StretchBlt(image, dest, src, mClipRect, ImageColor(), &mDrawState);
}

void Graphics::DrawImageMatrix(Image* image, const Matrix4x4& matrix, const FRect& source, float x, float y)
{
    if (!image)
        return;
    x += mTransX;
    y += mTransY;
    if (mBatching) {
        // A matrix draw is queued only when clipping can't change it: the clip is the whole
        // destination, or all corners lie inside it. The corner test is limited to matrices whose
        // third row and column are those of the identity, so z plays no part.
        bool queue = mClipRect.Equals(DestBounds(mDestImage));
        if (!queue && matrix[2] == 0 && matrix[6] == 0 && matrix[8] == 0 && matrix[9] == 0 && matrix[11] == 0 &&
            matrix[14] == 0 && matrix[10] == 1) {
            // The matrix works on a source centred on the origin: 20 x 10 gives corners at x = -10
            // and 10, y = -5 and 5.
            float hw = source.mWidth / 2, hh = source.mHeight / 2;
            const float corners[4][2] = {{-hw, -hh}, {-hw, hh}, {hw, -hh}, {hw, hh}};
            queue = true;
            for (const auto& c : corners) {
                float out[4];
                matrix.TransformVector4(c[0], c[1], 0, 1, out);
                if (!mClipRect.Contains(out[0] - 0.5f + x, out[1] - 0.5f + y))
                    queue = false;
            }
        }
        if (queue) {
            BatchedBlt blit;
            blit.mSimple = false;
            blit.mX = x, blit.mY = y, blit.mSrcRect = source, blit.mColor = ImageColor();
            blit.mMatrix = matrix;
            BatchFor(image).mBlits.push_back(blit);
            return;
        }
    }
    // Earlier queued draws go out first, so that this immediate one does not end up beneath them.
    FlushBatch();
    mDestImage->BltMatrix(image, x, y, matrix, mClipRect, ImageColor(), &mDrawState, source);
}

void Graphics::DrawImageTransformed(Image* image, const Transform2D& transform, float x, float y)
{
    if (image)
        DrawImageTransformed(image, transform, FRect(0, 0, float(image->mWidth), float(image->mHeight)), x, y);
}

void Graphics::DrawImageTransformed(Image* image, const Transform2D& transform, const Rect& source, float x, float y)
{
    DrawImageTransformed(image, transform,
                         FRect(float(source.mX), float(source.mY), float(source.mWidth), float(source.mHeight)), x, y);
}

void Graphics::DrawImageTransformed(Image* image, const Transform2D& transform, const FRect& source, float x,
                                    float y)
{
    if (!image)
        return;
    if (!transform.mComplex && !transform.mHasScale) {
        // (x, y) is the centre, while DrawImageF takes the top left corner: 40 x 20 at (100, 50)
        // goes to (80, 40).
        DrawImageF(image, x - source.mWidth / 2, y - source.mHeight / 2, source);
        return;
    }
    Transform2D copy = transform;
    DrawImageMatrix(image, copy.GetMatrix(), source, x, y);
}

void Graphics::DrawImageGrid(Image* image, const Transform2D& transform, const Rect& source, int columns, int rows,
                             float x, float y)
{
    DrawImageGrid(image, transform,
                  FRect(float(source.mX), float(source.mY), float(source.mWidth), float(source.mHeight)), columns,
                  rows, x, y);
}

void Graphics::DrawImageGrid(Image* image, const Transform2D& transform, const FRect& source, int columns, int rows,
                             float x, float y)
{
    if (!image)
        return;
    Transform2D copy = transform;
    mDestImage->BltGrid(image, copy.GetMatrix(), source, std::max(columns, 1), std::max(rows, 1), mClipRect,
                        ImageColor(), &mDrawState, x + mTransX, y + mTransY);
}

void Graphics::DrawImageCel(Image* image, int x, int y, int cel)
{
    if (!image)
        return;
    // Cels are numbered row by row: with 3 columns, cel 7 is column 1, row 2. A cel past the last
    // row is refused by the overload called below.
    int cols = std::max(image->mNumCols, 1);
    if (cel < 0)
        return;
    DrawImageCel(image, x, y, cel % cols, cel / cols);
}

void Graphics::DrawImageCel(Image* image, int x, int y, int column, int row)
{
    if (!image)
        return;
    int cols = std::max(image->mNumCols, 1), rows = std::max(image->mNumRows, 1);
    if (row < 0 || row >= rows || column < 0 || column >= cols)
        return;
    // Cel sizes are rounded down: 100 pixels over 3 columns make cels of 33, and the last pixel
    // column is not used.
    int w = image->mWidth / cols, h = image->mHeight / rows;
    DrawImage(image, x, y, Rect(column * w, row * h, w, h));
}

int Graphics::WriteString(const std::wstring& text, int x, int y, int width, int justification, bool draw,
                          int offset, int length)
{
    int size = int(text.size());
    offset = std::clamp(offset, 0, size);
    // A negative or too large length means the rest of the text. Comparing with size - offset
    // avoids an overflow of offset + length.
    if (length < 0 || length > size - offset)
        length = size - offset;
    if (!mFont)
        return 0;
    std::wstring part = text.substr(size_t(offset), size_t(length));
    int textWidth = mFont->StringWidth(part);
    if (draw) {
        int at = x;
        // 0 centres, 1 aligns right, other values keep x. In a width of 100, a text of 40 moves by
        // 30 or 60.
        if (justification == 0)
            at = x + (width - textWidth) / 2;
        else if (justification == 1)
            at = x + width - textWidth;
        DrawString(part, at, y);
    }
    return textWidth;
}

// Adds up character widths and notes the last place to break; on overflow it writes up to that
// place and scans again from just after it. With glyphs 10 wide, no kerning and a width of 45, "ab
// cd" overflows at d, writes "ab" and leaves "cd" for the last line. The result is the height of
// the text; the height of rect is not used.
int Graphics::WriteWordWrapped(const Rect& rect, const std::wstring& text, int lineSpacing, int justification,
                               int* maxWidthOut)
{
    Font* font = mFont;
    if (!font)
        return 0;
    GraphicsState saved;
    bool batchGlyphs = font->mBatch;
    if (batchGlyphs) {
        // Glyphs of a batching font are queued for the whole text. RestoreState at the end flushes
        // them unless the caller was already batching.
        saved.CopyFrom(*this);
        SetBatching(true, 0);
    }
    int curY = font->GetAscent() - font->GetAscentPadding();
    if (lineSpacing == -1)
        lineSpacing = font->GetLineSpacing();
    const int n = int(text.size());
    int maxWidth = 0;
    auto writeLine = [&](int start, int length) {
        int width = WriteString(text, rect.mX, rect.mY + curY, rect.mWidth, justification, true, start, length);
        maxWidth = std::max(maxWidth, width);
        curY += lineSpacing;
    };

    int i = 0, lineStart = 0, lineWidth = 0, breakPos = -1, skip = 1, lines = 0;
    wchar_t prev = 0;
    while (i < n && lines < kMaxWrappedLines) {
        wchar_t c = text[size_t(i)];
        if (c == L'\n') {
            breakPos = i;
            lineWidth = rect.mWidth + 1;
            skip = 1;
            ++i;
        } else {
            if (c == L' ') {
                breakPos = i;
                skip = 1;
            } else if (c == L'-') {
                // A hyphen stays on its line, so the break lies after it with nothing to skip; a
                // space at the break is dropped.
                breakPos = i + 1;
                skip = 0;
            }
            lineWidth += font->CharWidthKern(c, prev);
            prev = c;
            if (lineWidth <= rect.mWidth) {
                ++i;
                continue;
            }
        }
        int lineEnd, next;
        if (breakPos >= 0) {
            lineEnd = breakPos;
            next = breakPos + skip;
            // After a wrap, further spaces and one newline are swallowed, so a newline there makes
            // no extra empty line. After a real newline, leading spaces are kept.
            if (c != L'\n') {
                while (next < n && text[size_t(next)] == L' ')
                    ++next;
                if (next < n && text[size_t(next)] == L'\n')
                    ++next;
            }
        } else {
            // With no place to break, the word is split before the character that did not fit. At
            // least one character is taken, or a rectangle narrower than a glyph would bring no
            // progress.
            lineEnd = std::max(i, lineStart + 1);
            next = lineEnd;
        }
        writeLine(lineStart, lineEnd - lineStart);
        ++lines;
        lineWidth = 0;
        prev = 0;
        breakPos = -1;
        i = lineStart = next;
    }
    // Past the line cap too, what is left goes on one last line.
    if (lineStart < n)
        writeLine(lineStart, n - lineStart);
    else if (n > 0 && text[size_t(n - 1)] == L'\n')
        curY += lineSpacing;

    if (maxWidthOut)
        *maxWidthOut = maxWidth;
    if (batchGlyphs)
        RestoreState(saved);
    // curY stands one spacing past the last line, which is taken back. With ascent 12, padding 2,
    // descent 3, spacing 16 and two lines: 10 + 32 - 16 + 3 = 29.
    return font->GetDescent() + curY - lineSpacing;
}

int Graphics::DrawStringWordWrapped(const std::wstring& text, int x, int y, int width, int justification)
{
    if (!mFont)
        return 0;
    // Takes off the ascent part that WriteWordWrapped adds, so the first line is drawn at y
    // itself.
    return WriteWordWrapped(Rect(x, y - mFont->GetAscent() + mFont->GetAscentPadding(), width, 0), text,
                            mFont->GetLineSpacing(), justification);
}

int Graphics::GetWordWrappedHeight(int width, const std::wstring& text, int* maxWidthOut)
{
    if (!mFont)
        return 0;
    // A separate Graphics with the same font runs the real wrapping, so the height follows the
    // same breaks as drawing and this object's state stays untouched.
    Graphics measure;
    measure.SetFont(mFont);
    return measure.WriteWordWrapped(Rect(0, 0, width, 0), text, mFont->GetLineSpacing(), -1, maxWidthOut);
}
