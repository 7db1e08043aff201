/*
 * Maps a position along one axis to a value from 0 to 1 and back. The thumb's place is computed
 * from mValue whenever it is needed; a press on the thumb stores where it was grabbed, and drags
 * have an effect only after that, until the release.
 */
#include "widgets/Slider.h"

#include <algorithm>

#include "graphics/Graphics.h"
#include "graphics/Image.h"
#include "widgets/SliderListener.h"
#include "widgets/WidgetApp.h"

Slider::Slider(Image* track, Image* thumb, SliderListener* listener)
    : mSliderListener(listener), mTrackImage(track), mThumbImage(thumb)
{
}

int Slider::Extent() const
{
    if (mThumbImage == nullptr || mTrackImage == nullptr)
        return 0;
    return mHorizontal ? mWidth : mHeight;
}

int Slider::ThumbExtent() const
{
    if (mThumbImage == nullptr || mTrackImage == nullptr)
        return 0;
    return mHorizontal ? mThumbImage->mWidth : mThumbImage->mHeight;
}

int Slider::ThumbPosition()
{
    // The value scales the room left beside the thumb: extent 200, thumb 20 and value 0.5 give 90.
    return static_cast<int>((Extent() - ThumbExtent()) * mValue);
}

bool Slider::OnThumb(int along)
{
    const int position = ThumbPosition();
    return along >= position && along < position + ThumbExtent();
}

void Slider::ReportChange()
{
    if (mSliderListener != nullptr)
        mSliderListener->SliderValueChanged(mId, mValue);
}

void Slider::ReportRelease()
{
    if (mSliderListener != nullptr)
        mSliderListener->SliderReleased(mId, mValue);
}

void Slider::SetValue(double value)
{
    mValue = std::clamp(value, 0.0, 1.0);
    MarkDirty();
}

void Slider::Draw(Graphics* g)
{
    if (mTrackImage == nullptr || mThumbImage == nullptr)
        return;
    g->DrawImage(mTrackImage, (mWidth - mTrackImage->mWidth) / 2, (mHeight - mTrackImage->mHeight) / 2);
    const int along = ThumbPosition();
    if (mHorizontal) {
        g->DrawImage(mThumbImage, along, (mHeight - mThumbImage->mHeight) / 2);
    } else {
        g->DrawImage(mThumbImage, (mWidth - mThumbImage->mWidth) / 2, along);
    }
}

void Slider::MouseDown(int x, int y, int)
{
    const int along = mHorizontal ? x : y;
    const int position = ThumbPosition();
    if (OnThumb(along)) {
        GetApp()->SetCursor(2);
        // Grabbing at 95 a thumb that starts at 90 stores 5, so the thumb does not jump to the
        // pointer. MouseDrag reads only the offset of the slider's own axis.
        mGrabOffsetX = x - (mHorizontal ? position : 0);
        mGrabOffsetY = y - (mHorizontal ? 0 : position);
        mDragging = true;
        mDragChanged = false;
        return;
    }
    if (mClickJumps && Extent() > 0 && Extent() - ThumbExtent() > 0) {
        // Divides by the full extent, which puts the thumb under the pointer: 50 of 200 gives
        // 0.25, and a thumb of 20 then covers 45 to 64.
        SetValue(static_cast<double>(along) / Extent());
        ReportChange();
        ReportRelease();
    }
    mDragChanged = false;
}

void Slider::MouseDrag(int x, int y)
{
    if (!mDragging)
        return;
    const int room = Extent() - ThumbExtent();
    if (room <= 0)
        return;
    const int along = mHorizontal ? x - mGrabOffsetX : y - mGrabOffsetY;
    const double value = std::clamp(static_cast<double>(along) / room, 0.0, 1.0);
    // Dragging on past an end gives the same clamped value and is not reported again.
    if (value == mValue)
        return;
    mValue = value;
    ReportChange();
    mDragChanged = true;
    MarkDirty();
}

void Slider::MouseReleased(int, int)
{
    const bool changedByDrag = mDragging && mDragChanged;
    mDragging = false;
    GetApp()->SetCursor(0);
    // Sent on each release, changed or not; SliderReleased follows only a drag that changed the
    // value, as a press on the track has already sent its own.
    ReportChange();
    if (changedByDrag)
        ReportRelease();
}

void Slider::MouseMove(int x, int y)
{
    GetApp()->SetCursor(OnThumb(mHorizontal ? x : y) ? 2 : 0);
}

void Slider::MouseLeave()
{
    if (!mDragging)
        GetApp()->SetCursor(0);
}
