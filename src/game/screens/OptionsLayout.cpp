/*
 * Computes dialog positions from image and dialog sizes, and converts the mouse slider's 0..1
 * value to a speed and back.
 */
#include "game/screens/OptionsLayout.h"

OptionsLayout MakeOptionsLayout(int dialogWidth, int sliderImageWidth)
{
    OptionsLayout layout;
    layout.mSliderX = dialogWidth / 2 - sliderImageWidth / 2 + 60;
    layout.mCheckboxX = layout.mSliderX - 60;
    return layout;
}

LabelAnchor SliderLabelAnchor(int sliderX, int sliderY, int musicSliderHeight)
{
    return {sliderX - 10, sliderY + (musicSliderHeight - 10)};
}

LabelAnchor CheckboxLabelAnchor(int boxX, int boxY, int fullScreenBoxWidth)
{
    return {boxX + (fullScreenBoxWidth + 7), boxY + 26};
}

int MouseSpeedFromSlider(double value)
{
    // The extra half step absorbs rounding on the way back: speed 11 becomes 10/19, which gives
    // 11.5 here and truncates to 11.
    return static_cast<int>(value * 19 + 1.5);
}

double SliderFromMouseSpeed(int speed)
{
    return (speed - 1) / 19.0;
}
