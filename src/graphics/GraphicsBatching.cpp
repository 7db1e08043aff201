// Batching, scratch layers and the shader-blended draws of Graphics.
#include <algorithm>

#include "graphics/D3DInterface.h"
#include "graphics/Graphics.h"
#include "graphics/Image.h"

namespace {

// While this is null, both shader-blended draws return without drawing anything.
BlendShaderLookup gBlendShaderLookup = nullptr;

// State for blits whose position is already worked out in the destination's pixels: the caller's
// transform and shader must not act on them a second time, so only the mode is a choice.
DrawState PlainState(int mode)
{
    DrawState state;
    state.mDrawMode = mode;
    state.mCullClockwise = false;
    state.mShader = nullptr;
    state.mHasTransform = false;
    return state;
}

// Makes a scratch target at least width x height, or re-makes it at that size.
Image* ScratchTarget(Image*& slot, int width, int height, bool clear)
{
    if (!slot)
        slot = new Image(true);
    // One side too small re-makes both at the requested size, so the other can shrink: a 200x50
    // target asked for 100x80 becomes 100x80. Without clear, a target that is big enough keeps its
    // old pixels and the caller has to draw over them.
    if (slot->mWidth < width || slot->mHeight < height)
        slot->Create(width, height);
    else if (clear)
        slot->Clear();
    return slot;
}

} // namespace

void SetBlendShaderLookup(BlendShaderLookup lookup)
{
    gBlendShaderLookup = lookup;
}

// The caller holds the image until it passes it to ReleaseScratchImage. It may be larger than
// asked, so draw from it with an explicit source rectangle.
Image* AcquireScratchImage(int width, int height)
{
    Image* image = nullptr;
    {
        // The pool lock covers only the pop. Clear can take the device lock, so it runs after this
        // one is released and the two are not nested here.
        std::lock_guard<std::mutex> lock(gScratchImageLock);
        if (!gScratchImagePool().empty()) {
            image = gScratchImagePool().back();
            gScratchImagePool().pop_back();
        }
    }
    if (!image)
        image = new Image(true);
    if (image->mWidth >= width && image->mHeight >= height)
        image->Clear();
    else
        image->Create(width, height);
    return image;
}

// The pixels are left as they are; AcquireScratchImage clears or re-makes the image when it is
// taken again.
void ReleaseScratchImage(Image* image)
{
    if (!image)
        return;
    std::lock_guard<std::mutex> lock(gScratchImageLock);
    gScratchImagePool().push_back(image);
}

void ClearScratchImages()
{
    std::vector<Image*> images;
    {
        std::lock_guard<std::mutex> lock(gScratchImageLock);
        // Emptying the pool by swap lets the deletes run outside the pool lock, since an image's
        // destructor takes the device lock.
        images.swap(gScratchImagePool());
    }
    for (Image* image : images)
        delete image;
}

void Graphics::SetBatching(bool on, int depthDelta)
{
    // This has to come before mBatching changes, because FlushBatch does nothing once batching is
    // off.
    if (mBatching && !on)
        FlushBatch();
    // The depth is relative, so nested users pass +1 on entry and -1 on exit. Higher depths are
    // sent later and so end up on top.
    mBatchDepth += depthDelta;
    mBatching = on;
}

// Sends the queue in key order, not in call order: by depth, then mode, then image pointer, and
// for one image the plain draws before the masked ones. Images that overlap and must stack in a
// given order therefore need different depths.
void Graphics::FlushBatch()
{
    if (!mBatching || mBatches.empty())
        return;
    BatchMap batches;
    batches.swap(mBatches);
    // The pointer leads into the map that was just swapped out and dies at the end of this method;
    // a later draw using it would write into freed memory.
    mLastBatch = nullptr;
    int savedMode = mDrawState.mDrawMode;
    for (auto& [depth, modes] : batches) {
        for (auto& [mode, images] : modes) {
            // Only the mode comes from the queue. The rest of the state passed along is whatever
            // is set at the time of the flush.
            mDrawState.mDrawMode = mode;
            for (auto& [image, batch] : images) {
                if (!batch.mBlits.empty())
                    mDestImage->BltBatch(image, batch.mBlits, &mDrawState);
                for (auto& [mask, blits] : batch.mMasked)
                    mDestImage->BltBatchMasked(image, mask, blits, &mDrawState);
            }
        }
    }
    mDrawState.mDrawMode = savedMode;
    // Only the lists of plain draws are kept for reuse; the masked ones go with the map.
    for (auto& [depth, modes] : batches)
        for (auto& [mode, images] : modes)
            for (auto& [image, batch] : images)
                KeepSpareBlits(batch.mBlits);
}

namespace {

// The emptied record lists of sent batches, kept with their room: a string queued after
// another fills one without growing it glyph by glyph.
constexpr std::size_t kSpareLists = 8, kSpareMost = 4096;
// One set for each thread, so taking and keeping lists needs no lock.
thread_local std::vector<std::vector<BatchedBlt>> gSpareBlits;

} // namespace

// Meant for an empty list: whatever it held is swapped into the spare entry and destroyed by
// pop_back.
void Graphics::TakeSpareBlits(std::vector<BatchedBlt>& blits)
{
    if (gSpareBlits.empty())
        return;
    blits.swap(gSpareBlits.back());
    gSpareBlits.pop_back();
}

void Graphics::KeepSpareBlits(std::vector<BatchedBlt>& blits)
{
    // A list without room is no use, and one with room for more than 4096 records would tie up
    // memory after a single large batch. A refused list stays with its owner.
    if (blits.capacity() == 0 || blits.capacity() > kSpareMost || gSpareBlits.size() >= kSpareLists)
        return;
    blits.clear();
    gSpareBlits.push_back(std::move(blits));
}

Image* Graphics::GetScratchImage()
{
    return AcquireScratchImage(mDestImage->mWidth, mDestImage->mHeight);
}

void Graphics::SetDrawToScratch(bool on)
{
    // Layers do not nest: a second call with true is ignored, and the first call with false ends
    // the layer.
    if (on == mDrawToScratch)
        return;
    if (on)
        StartScratchLayer();
    else
        EndScratchLayer();
}

void Graphics::StartScratchLayer()
{
    // Draws queued so far belong to the real destination.
    FlushBatch();
    // The size is read from mDestImage, so this comes before the destination is replaced.
    Image* scratch = GetScratchImage();
    mSavedDestImage = mDestImage;
    mDestImage = scratch;
    mDrawState.mDrawMode = DRAWMODE_ADDITIVE;
    mDrawToScratch = true;
}

void Graphics::EndScratchLayer()
{
    if (!mDrawToScratch || !mSavedDestImage)
        return;
    // These draws were meant for the scratch image, so they go out while mDestImage still points
    // to it.
    FlushBatch();
    auto* scratch = static_cast<Image*>(mDestImage);
    ImageInterface* destination = mSavedDestImage;
    DrawState state = PlainState(DRAWMODE_NORMAL);
    // The source is limited to the destination's size because a pooled image can be larger.
    destination->Blt(scratch, 0, 0, FRect(0, 0, float(destination->mWidth), float(destination->mHeight)),
                     Color(255, 255, 255, 255), &state);
    // Only after the blit: once in the pool, the image can be taken and cleared by another thread.
    ReleaseScratchImage(scratch);
    mDestImage = destination;
    mSavedDestImage = nullptr;
    mDrawState.mDrawMode = DRAWMODE_NORMAL;
    mDrawToScratch = false;
}

// Copies the destination's pixels under the image into a scratch target, then draws the image with
// that copy as its mask, so that the program can read the background while the destination is
// being written.
void Graphics::DrawImageShaderBlend(Image* image, float x, float y, const FRect& source)
{
    ShaderProgram* program = nullptr;
    if (!image || !gBlendShaderLookup || !gBlendShaderLookup(mDrawState.mDrawMode, &program))
        return;
    if (mDrawState.mHasTransform) {
        Transform2D identity;
        // The transformed draw is given the centre: a 40x20 source at (100, 50) is passed on as
        // (120, 60).
        DrawImageShaderBlendTransformed(image, identity, source, x + source.mWidth / 2, y + source.mHeight / 2);
        return;
    }
    auto* destination = dynamic_cast<Image*>(mDestImage);
    D3DInterface* renderer = Renderer();
    int width = int(source.mWidth), height = int(source.mHeight);
    if (!destination || !renderer || width <= 0 || height <= 0)
        return;
    // BltMasked is called on the destination directly, so the translation is added by hand.
    x += mTransX;
    y += mTransY;
    // Held to the end because the scratch targets are shared through the renderer. The lock is
    // recursive, so the draws inside can take it again.
    std::lock_guard<std::recursive_mutex> lock(renderer->mDeviceLock);
    Image* background = ScratchTarget(renderer->mScratchTargets[0], width, height, false);
    {
        Graphics copy(background);
        copy.SetDrawMode(DRAWMODE_NONE);
        // Shifts the destination so that the image's corner lands at the origin: with x = 120 and
        // y = 60, pixel (120, 60) goes to (0, 0).
        copy.DrawImage(destination, int(-x), int(-y));
    }
    DrawState state = PlainState(DRAWMODE_NONE);
    state.mCullClockwise = mDrawState.mCullClockwise;
    state.mShader = program;
    destination->BltMasked(image, x, y, source, background, FRect(0, 0, source.mWidth, source.mHeight), ImageColor(),
                           &state);
}

// A transformed image can cover any part of the clip, so this works on the whole clip area: one
// target receives the transformed image, the other the destination's pixels, and both are combined
// at the clip's origin.
void Graphics::DrawImageShaderBlendTransformed(Image* image, const Transform2D& transform, const FRect& source,
                                               float x, float y)
{
    ShaderProgram* program = nullptr;
    if (!image || !gBlendShaderLookup || !gBlendShaderLookup(mDrawState.mDrawMode, &program))
        return;
    auto* destination = dynamic_cast<Image*>(mDestImage);
    D3DInterface* renderer = Renderer();
    const FRect clip = mClipRect;
    int width = int(clip.mWidth), height = int(clip.mHeight);
    if (!destination || !renderer || width <= 0 || height <= 0)
        return;
    std::lock_guard<std::recursive_mutex> lock(renderer->mDeviceLock);
    // Cleared, since the image may leave parts of the layer untouched; the background target is
    // drawn over instead.
    Image* layer = ScratchTarget(renderer->mScratchTargets[0], width, height, true);
    Image* background = ScratchTarget(renderer->mScratchTargets[1], width, height, false);
    {
        // The image, transformed, in the first target's own coordinates: the clip's origin at (0, 0).
        Graphics draw(layer);
        GraphicsState state(*this);
        // Otherwise the draw would be queued instead of reaching the layer now, before it is used
        // below.
        state.mBatching = false;
        state.mDrawToScratch = false;
        draw.RestoreState(state);
        draw.mClipRect = FRect(0, 0, float(width), float(height));
        draw.SetDrawMode(DRAWMODE_NONE);
        // With the clip at (200, 100), a draw at (250, 130) goes to (50, 30) in the layer.
        draw.DrawImageTransformed(image, transform, source, x - clip.mX, y - clip.mY);
    }
    {
        Graphics copy(background);
        copy.SetClipRect(0, 0, width, height);
        copy.SetDrawMode(DRAWMODE_NONE);
        copy.DrawImage(destination, int(-clip.mX), int(-clip.mY));
    }
    DrawState state = PlainState(DRAWMODE_NONE);
    state.mShader = program;
    const FRect part(0, 0, float(width), float(height));
    // The same rectangle serves as source and mask part, so each layer pixel meets the background
    // pixel from the same place.
    destination->BltMasked(layer, clip.mX, clip.mY, part, background, part, ImageColor(), &state);
}
