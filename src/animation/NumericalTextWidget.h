#pragma once
// A number on screen that follows an integer owned by game code, counting toward it
// by at most its speed per update and shown through a one-integer template. The
// integer is watched through its live-int handle: once the handle is revoked the
// widget keeps the value it shows.

#include <string>

#include "animation/DynamicWidget.h"

class NumericalTextWidget : public DynamicWidget {
public:
    // justification: 0 centred on x, 1 right-aligned to x, other values left from x.
    // valueHandle is a handle of gLiveInts(); speed 0 or less shows the value at once.
    NumericalTextWidget(int x, int y, int justification, const std::wstring& fontName, const std::wstring& format,
                        int valueHandle, int speed);

    void OnUpdate() override;
    void Draw(Graphics* g) override;

    std::wstring mTemplate;
    std::wstring mFontName;
    int mJustification;
    int mValueHandle;
    int mShownValue = 0;
    int mSpeed;
    std::wstring mText;
    bool mCounting = false;

private:
    void Reformat();
    bool mTemplateFits;
};
