/*
 * Turns what widgets do into strings and lists that a test can compare in one go. The listeners
 * append lines to an EventLog owned by the test, which must outlive them. DrawnImages draws a
 * widget on a RecordingImage and names the images of the recorded calls. WidgetRegistriesScope
 * fills the global maps on construction and erases its entries on destruction, so it has to exist
 * before a widget looks them up.
 */
#pragma once
// Helpers of the button, checkbox, slider and text field tests: listeners that
// record what they are told, memory images, and the registries those widgets read,
// set for one test and put back after it.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "WidgetTestSupport.h"
#include "graphics/FixedFont.h"
#include "graphics/Fonts.h"
#include "graphics/Graphics.h"
#include "graphics/Image.h"
#include "graphics/RecordingImage.h"
#include "resources/AssetIds.h"
#include "resources/Constants.h"
#include "widgets/ButtonListener.h"
#include "widgets/CheckboxListener.h"
#include "widgets/EditListener.h"
#include "widgets/SliderListener.h"

// The ids are dropped, so the log shows the order of events but not which button sent them.
class RecordingButtonListener : public ButtonListener {
public:
    explicit RecordingButtonListener(EventLog* log) : mLog(log) {}
    void ButtonPressedCount(int, int clickCount) override { mLog->push_back("pressed " + std::to_string(clickCount)); }
    void ButtonClicked(int) override { mLog->push_back("clicked"); }
    void ButtonDownTick(int) override { mLog->push_back("tick"); }
    void ButtonMouseEnter(int) override { mLog->push_back("enter"); }
    void ButtonMouseLeave(int) override { mLog->push_back("leave"); }
    void ButtonMouseMove(int, int x, int y) override
    {
        mLog->push_back("move " + std::to_string(x) + "," + std::to_string(y));
    }
    EventLog* mLog;
};

class RecordingWidgetListener : public CheckboxListener, public SliderListener, public EditListener {
public:
    explicit RecordingWidgetListener(EventLog* log) : mLog(log) {}
    void CheckboxChecked(int, bool checked) override { mLog->push_back(checked ? "checked" : "unchecked"); }
    void SliderValueChanged(int, double value) override { mLog->push_back("changed " + Number(value)); }
    void SliderReleased(int, double value) override { mLog->push_back("released " + Number(value)); }
    void TextEntered(int, const std::wstring& text) override
    {
        // Narrows each wide character to a char, so the log shows ASCII text as entered.
        mLog->push_back("entered " + std::string(text.begin(), text.end()));
    }
    bool AllowKey(int, int key) override
    {
        mLog->push_back("allow-key " + std::to_string(key));
        return true;
    }
    bool AllowText(int, const std::wstring& text) override
    {
        // Not logged, unlike AllowKey. A negative limit admits text of any length; a limit of 0
        // admits only the empty string.
        return mMaxTextLength < 0 || static_cast<int>(text.size()) <= mMaxTextLength;
    }
    // Whole thousandths, so tiny floating-point differences do not show: 0.25 gives 250. Adding
    // 0.5 rounds to the nearest for values from 0 up.
    static std::string Number(double value) { return std::to_string(static_cast<int>(value * 1000 + 0.5)); }

    EventLog* mLog;
    int mMaxTextLength = -1;
};

// A memory image filled with one colour (0xAARRGGBB); it keeps its pixels.
inline std::unique_ptr<Image> MakeFilledImage(int width, int height, uint32_t argb)
{
    auto image = std::make_unique<Image>(nullptr, false);
    std::vector<uint32_t> pixels(static_cast<size_t>(width) * static_cast<size_t>(height), argb);
    image->SetBits(pixels.data(), width, height, false);
    return image;
}

// The images a draw of the widget asks for, as "name@x,y" ("other" for an image not named).
inline std::vector<std::string> DrawnImages(Widget* widget, const std::vector<std::pair<Image*, std::string>>& names)
{
    RecordingImage target(400, 100);
    Graphics g(&target);
    // Drawn directly, not through the manager, so positions count from the widget's own corner.
    widget->Draw(&g);
    std::vector<std::string> drawn;
    for (const RecordedCall& call : target.calls) {
        std::string name = "other";
        // There is no break, so with an image listed twice the last label wins.
        for (const auto& [image, label] : names)
            if (call.src == image)
                name = label;
        drawn.push_back(name + "@" + std::to_string(int(call.x)) + "," + std::to_string(int(call.y)));
    }
    return drawn;
}

// The constants, sound ids and the "button" font the widgets look up.
class WidgetRegistriesScope {
public:
    WidgetRegistriesScope(float fadeIn, float fadeOut, Font* buttonFont)
    {
        gRealConstantMap().Set(L"button_fade_in", fadeIn);
        gRealConstantMap().Set(L"button_fade_out", fadeOut);
        // The two ids differ so that a log of played sounds tells them apart.
        gSoundMap().Set(L"Highlight", kHighlight);
        gSoundMap().Set(L"Button", kClick);
        gFontMap()[L"button"] = buttonFont;
    }
    ~WidgetRegistriesScope()
    {
        // Erases the entries instead of restoring earlier values, so a test must not rely on the
        // same names being set outside the scope.
        gRealConstantMap().Erase(L"button_fade_in");
        gRealConstantMap().Erase(L"button_fade_out");
        gSoundMap().Erase(L"Highlight");
        gSoundMap().Erase(L"Button");
        gFontMap().erase(L"button");
    }
    // The destructor of a copy would erase entries that the first scope still needs.
    WidgetRegistriesScope(const WidgetRegistriesScope&) = delete;
    WidgetRegistriesScope& operator=(const WidgetRegistriesScope&) = delete;

    static constexpr int kHighlight = 7;
    static constexpr int kClick = 8;
};
