#pragma once
// Where the options dialog puts its sliders, check boxes and labels, and how the mouse
// slider maps to the speeds 1..20. Positions are top left corners.

struct OptionsLayout {
    int mSliderX = 0;
    int mSliderY[3] = {110, 138, 166};  // music, sound, mouse speed
    int mCheckboxX = 0;
    int mCheckboxY[3] = {206, 239, 272};  // custom cursors, full screen, stretch
};

OptionsLayout MakeOptionsLayout(int dialogWidth, int sliderImageWidth);

// Label anchors: slider labels right-aligned to the left of the slider, check-box
// labels to the right of the box; both are baselines.
struct LabelAnchor {
    int mX;
    int mY;
};
LabelAnchor SliderLabelAnchor(int sliderX, int sliderY, int musicSliderHeight);
LabelAnchor CheckboxLabelAnchor(int boxX, int boxY, int fullScreenBoxWidth);

// trunc(value x 19 + 1.5): 0 gives 1, 1 gives 20.
int MouseSpeedFromSlider(double value);
double SliderFromMouseSpeed(int speed);
