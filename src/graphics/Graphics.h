#pragma once
// The drawing context handed to every widget's draw: bound to one destination
// image, it applies translation, clip and colour and hands each draw to the
// destination's slots. While batching it queues image draws per layer, draw
// mode and image; with a scratch layer it draws into a pooled render target
// that is composited onto the real destination when the layer ends.

#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "graphics/BatchedBlt.h"
#include "graphics/Color.h"
#include "graphics/DrawState.h"
#include "graphics/ImageInterface.h"
#include "graphics/Matrix4x4.h"
#include "graphics/Rect.h"
#include "graphics/Transform2D.h"

class D3DInterface;
class Font;
class Image;
class ShaderProgram;

class GraphicsState {
public:
    GraphicsState() = default;
    GraphicsState(const GraphicsState&) = default;
    GraphicsState& operator=(const GraphicsState&) = default;
    void CopyFrom(const GraphicsState& other) { *this = other; }

    float mTransX = 0;
    float mTransY = 0;
    FRect mClipRect;
    DrawState mDrawState;
    Color mColor = Color(0, 0, 0, 255);
    Font* mFont = nullptr;
    bool mColorizeImages = false;
    bool mBatching = false;
    int mBatchDepth = 0;
    bool mDrawToScratch = false;
};

// The queued draws of one image: plain ones and, per mask image, masked ones.
struct ImageBatch {
    std::vector<BatchedBlt> mBlits;
    std::map<Image*, std::vector<BatchedMaskedBlt>> mMasked;
};
// depth -> draw mode -> image, each in ascending key order.
using BatchMap = std::map<int, std::map<int, std::map<Image*, ImageBatch>>>;

// A part of an image drawn at a whole-pixel position (a glyph of a string).
struct ImageCell {
    int mX = 0, mY = 0;
    Rect mSource;
};

class Graphics : public GraphicsState {
public:
    explicit Graphics(ImageInterface* destination = nullptr);
    // Copies the state and the destination only: the copy neither shares the
    // queued draws nor owns the scratch layer of the original.
    Graphics(const Graphics& other);
    Graphics& operator=(const Graphics&) = delete;
    virtual ~Graphics();

    void RestoreState(const GraphicsState& saved);
    Font* GetFont() const { return mFont; }
    void SetFont(Font* font) { mFont = font; }
    const Color& GetColor() const { return mColor; }
    void SetColor(const Color& color) { mColor = color; }
    void SetDrawMode(int mode);
    int GetDrawMode() const { return mDrawState.mDrawMode; }
    void SetCullClockwise(bool on) { mDrawState.mCullClockwise = on; }
    void SetColorizeImages(bool on) { mColorizeImages = on; }
    void SetShader(ShaderProgram* shader);
    void ApplyTransform(const Matrix4x4& m);
    void Translate(float dx, float dy);
    void SetClipRect(float x, float y, int width, int height);
    void SetClipRect(const Rect& rect);
    void ClipRect(float x, float y, int width, int height);
    void ClipRect(const FRect& rect);

    void FillRect(int x, int y, int width, int height);
    void FillRect(const Rect& rect);
    void DrawRect(int x, int y, int width, int height);
    void PolyLine(const std::vector<FPoint>& points);
    void DrawString(const std::wstring& text, int x, int y);
    void DrawImage(Image* image, int x, int y);
    void DrawImage(Image* image, int x, int y, const Rect& source);
    void DrawImageF(Image* image, float x, float y, const FRect& source);
    // Cells of one image in the current mode and colour, each as DrawImage(image, x, y, source)
    // draws it, in order.
    void DrawImageCells(Image* image, const ImageCell* cells, std::size_t count);
    void DrawImageMasked(Image* image, float x, float y, const FRect& source, Image* mask, const FRect& maskRect);
    // The same with the mask before the source part.
    void DrawImageMasked(Image* image, float x, float y, Image* mask, const FRect& maskRect, const FRect& source)
    {
        DrawImageMasked(image, x, y, source, mask, maskRect);
    }
    void DrawImageStretched(Image* image, int x, int y, int width, int height);
    void DrawImageStretched(Image* image, const Rect& destination, const Rect& source);
    void DrawImageMatrix(Image* image, const Matrix4x4& matrix, const FRect& source, float x, float y);
    void DrawImageTransformed(Image* image, const Transform2D& transform, float x, float y);
    void DrawImageTransformed(Image* image, const Transform2D& transform, const Rect& source, float x, float y);
    void DrawImageTransformed(Image* image, const Transform2D& transform, const FRect& source, float x, float y);
    void DrawImageGrid(Image* image, const Transform2D& transform, const Rect& source, int columns, int rows, float x,
                       float y);
    void DrawImageGrid(Image* image, const Transform2D& transform, const FRect& source, int columns, int rows,
                       float x, float y);
    void DrawImageCel(Image* image, int x, int y, int cel);
    void DrawImageCel(Image* image, int x, int y, int column, int row);

    int WriteString(const std::wstring& text, int x, int y, int width, int justification, bool draw = true,
                    int offset = 0, int length = -1);
    int WriteWordWrapped(const Rect& rect, const std::wstring& text, int lineSpacing, int justification,
                         int* maxWidthOut = nullptr);
    int DrawStringWordWrapped(const std::wstring& text, int x, int y, int width, int justification);
    int GetWordWrappedHeight(int width, const std::wstring& text, int* maxWidthOut = nullptr);

    void SetBatching(bool on, int depthDelta);
    void FlushBatch();
    Image* GetScratchImage();
    void SetDrawToScratch(bool on);
    void DrawImageShaderBlend(Image* image, float x, float y, const FRect& source);
    void DrawImageShaderBlendTransformed(Image* image, const Transform2D& transform, const FRect& source, float x,
                                         float y);

    ImageInterface* GetDestImage() const { return mDestImage; }
    const BatchMap& GetBatches() const { return mBatches; }

    ImageInterface* mDestImage = nullptr;
    BatchMap mBatches;
    ImageInterface* mSavedDestImage = nullptr;

private:
    Color ImageColor() const { return mColorizeImages ? mColor : Color(255, 255, 255, 255); }
    void StartScratchLayer();
    void EndScratchLayer();
    D3DInterface* Renderer() const;
    ImageBatch& BatchFor(Image* image);
    void QueueBlit(std::vector<BatchedBlt>& blits, float x, float y, const FRect& source, const Color& color) const;
    static void TakeSpareBlits(std::vector<BatchedBlt>& blits);
    static void KeepSpareBlits(std::vector<BatchedBlt>& blits);

    // The entry of the last queued draw: runs of draws of one image skip the map lookups.
    ImageBatch* mLastBatch = nullptr;
    Image* mLastBatchImage = nullptr;
    int mLastBatchDepth = 0;
    int mLastBatchMode = 0;
};

// The pool of scratch render targets, last in first out.
Image* AcquireScratchImage(int width, int height);
void ReleaseScratchImage(Image* image);
// Deletes every pooled image (the renderer calls it when it gives up the device).
void ClearScratchImages();
// Defined with the other framework globals (shell/FrameworkGlobals.cpp).
std::vector<Image*>& gScratchImagePool();
extern std::mutex gScratchImageLock;

// Asked by the shader-blended draw modes for their program. False: no entry
// for the mode (nothing is drawn); true with null: draw without a shader.
using BlendShaderLookup = bool (*)(int mode, ShaderProgram** program);
void SetBlendShaderLookup(BlendShaderLookup lookup);
