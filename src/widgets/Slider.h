#pragma once
// A value from 0 to 1 chosen by dragging a thumb image along a track image, or by
// pressing the track; every change goes to a SliderListener (null: nobody is told).
// A missing track or thumb draws nothing and counts as extent 0, and a slider whose
// thumb leaves no room to move keeps its value. Images are not owned.

#include "widgets/Widget.h"

class Image;
class SliderListener;

class Slider : public Widget {
public:
    Slider(Image* track, Image* thumb, SliderListener* listener);

    void Draw(Graphics* g) override;
    void MouseMove(int x, int y) override;
    void MouseDown(int x, int y, int clickCount) override;
    void MouseReleased(int x, int y) override;
    void MouseDrag(int x, int y) override;
    void MouseLeave() override;
    // Clamped to 0..1; no report.
    virtual void SetValue(double value);

    // The thumb's position along the axis.
    int ThumbPosition();

    SliderListener* mSliderListener;
    double mValue = 0;
    Image* mTrackImage;
    Image* mThumbImage;
    bool mDragging = false;
    bool mDragChanged = false;
    int mGrabOffsetX = 0;
    int mGrabOffsetY = 0;
    bool mHorizontal = true;
    bool mClickJumps = true;

private:
    // 0 without both images.
    int Extent() const;
    int ThumbExtent() const;
    bool OnThumb(int along);
    void ReportChange();
    void ReportRelease();
};
