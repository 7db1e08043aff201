// Buttons, the text field, checkboxes and sliders drawn by the software device, each
// set of states side by side in one image, compared exactly with tests/fixtures/widgets.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "ButtonTestSupport.h"
#include "WidgetRendererFixture.h"
#include "graphics/Graphics.h"
#include "widgets/ButtonWidget.h"
#include "widgets/Checkbox.h"
#include "widgets/EditWidget.h"
#include "widgets/Slider.h"

namespace {

// Paints controls directly onto a canvas, without a manager, and compares the result with a stored
// image. Art makes the source images and Canvas a dark background; DrawAt shifts a drawing context
// to a cell and calls the widget's own Draw. The tests set state fields by hand instead of sending
// input, so a picture depends on those values and not on timing or mouse handling. The images are
// owned by the test and handed to the widgets as plain pointers, so they have to outlive the
// drawing.
class WidgetGoldenTest : public WidgetRendererTest {
protected:
    // A plank of one colour with transparent corners and a lighter top edge, on the renderer.
    std::unique_ptr<Image> Art(int width, int height, uint32_t rgb)
    {
        std::vector<uint32_t> pixels(static_cast<size_t>(width * height));
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                // Corners are 2 by 2 blocks written as 0, fully transparent, so the canvas should
                // show through there.
                const bool corner = (x < 2 || x >= width - 2) && (y < 2 || y >= height - 2);
                // The OR lightens the top three rows without carrying into a neighbouring channel:
                // 0x2050C0 becomes 0x6050C0.
                const uint32_t colour = y < 3 ? (rgb | 0x404040u) : rgb;
                pixels[size_t(y * width + x)] = corner ? 0 : (0xFF000000u | colour);
            }
        }
        auto image = std::make_unique<Image>(false);
        image->SetBits(pixels.data(), width, height, true);
        return image;
    }
    std::unique_ptr<Image> Canvas(int width, int height)
    {
        auto canvas = std::make_unique<Image>(false);
        canvas->Create(width, height);
        Graphics g(canvas.get());
        g.SetColor(Color(40, 44, 52));
        g.FillRect(0, 0, width, height);
        return canvas;
    }
    // Draws the widget as its owner would, with its origin at (x, y) of the canvas.
    static void DrawAt(Image* canvas, Widget* widget, int x, int y)
    {
        Graphics g(canvas);
        g.Translate(static_cast<float>(x), static_cast<float>(y));
        widget->Draw(&g);
    }

    // The font is declared before the registries, which hold its address, so it is built first and
    // destroyed last.
    BoxFont font;
    WidgetRegistriesScope registries{0.25f, 0.125f, &font};
    FakeWidgetApp app;
};

TEST_F(WidgetGoldenTest, ButtonStates)
{
    auto normal = Art(56, 24, 0x2050C0);
    auto over = Art(56, 24, 0x20A040);
    auto down = Art(56, 24, 0xC03020);
    auto disabled = Art(56, 24, 0x707070);
    // Eight cells of 60 by 28 in four columns and two rows, leaving a margin of 2 pixels around
    // each 56 by 24 button.
    auto canvas = Canvas(4 * 60, 2 * 28);
    struct Case {
        const wchar_t* label;
        bool withDown;
        bool pressed, over, disable;
        double overAlpha;
        int justify;
        int labelWidth;
    };
    const Case cases[] = {
        {L"half", true, false, true, false, 0.5, 0, 0},       // the cross-fade halfway
        {L"down", true, true, true, false, 1, 0, 0},          // the down image, label moved by one
        {L"press", false, true, true, false, 1, 0, 0},        // no down image: the over image moved by one
        {L"off", true, false, false, true, 0, 0, 0},          // disabled
        {L"ab cd ef", true, false, false, false, 0, 0, 30},   // wrapped, centred
        {L"ab cd ef", true, false, false, false, 0, 1, 30},   // right
        {L"ab cd ef", true, false, false, false, 0, -1, 30},  // left
        {L"up", true, false, false, false, 0, 0, 0},          // plain
    };
    int index = 0;
    for (const Case& c : cases) {
        // Passing no down image is what brings up the fallback for a pressed button, which is the
        // third case.
        ButtonWidget button(c.label, 28, 0, normal.get(), c.withDown ? down.get() : nullptr, over.get(),
                            disabled.get());
        button.mIsDown = c.pressed;
        button.mIsOver = c.over;
        button.mDisabled = c.disable;
        button.mOverAlpha = c.overAlpha;
        button.mLabelJustify = c.justify;
        button.mLabelWidth = c.labelWidth;
        // The remainder picks the column and the quotient the row: case 5 goes to 2+1*60, 2+1*28,
        // which is 62,30.
        DrawAt(canvas.get(), &button, 2 + (index % 4) * 60, 2 + (index / 4) * 28);
        ++index;
    }
    ExpectGolden("button_states", *canvas);
}

TEST_F(WidgetGoldenTest, EditFieldWithASelectionFocusedAndNot)
{
    auto canvas = Canvas(84, 48);
    for (int focused = 0; focused < 2; ++focused) {
        EditWidget field(nullptr);
        field.Resize(0, 0, 80, 20);
        field.SetFont(&font);
        field.mText = L"hello world";
        // With the anchor at 2 and the cursor at 8, the selection covers "llo wo". The cursor is
        // marked visible in both passes, so focus is the one difference between the upper and the
        // lower field.
        field.mCursor = 8;
        field.mSelectionAnchor = 2;
        field.mHasFocus = focused == 1;
        field.mCursorVisible = true;
        DrawAt(canvas.get(), &field, 2, 2 + focused * 24);
    }
    ExpectGolden("edit_selection", *canvas);
}

TEST_F(WidgetGoldenTest, CheckboxStates)
{
    auto unchecked = Art(16, 16, 0x606060);
    auto uncheckedOver = Art(16, 16, 0x9090A0);
    auto checked = Art(16, 16, 0x20A040);
    auto checkedOver = Art(16, 16, 0x40E070);
    auto checkedDisabled = Art(16, 16, 0x406048);
    auto canvas = Canvas(5 * 20, 20);
    struct Case {
        bool checked, over, disabled;
    };
    const Case cases[] = {
        {false, false, false}, {false, true, false}, {true, false, false}, {true, true, false}, {true, true, true}};
    int index = 0;
    for (const Case& c : cases) {
        Checkbox box(unchecked.get(), uncheckedOver.get(), checked.get(), checkedOver.get(), nullptr);
        // The disabled image is not among the constructor's arguments and is set separately. The
        // last case has checked, over and disabled all true, so the picture also fixes how the box
        // looks when these states meet.
        box.mCheckedDisabledImage = checkedDisabled.get();
        box.Resize(0, 0, 16, 16);
        box.mChecked = c.checked;
        box.mIsOver = c.over;
        box.mDisabled = c.disabled;
        DrawAt(canvas.get(), &box, 2 + index * 20, 2);
        ++index;
    }
    ExpectGolden("checkbox_states", *canvas);
}

TEST_F(WidgetGoldenTest, SliderAtZeroHalfAndOne)
{
    auto track = Art(96, 6, 0x505050);
    auto thumb = Art(10, 14, 0xD0A040);
    // Three rows of 18 pixels plus a margin of 2 give a height of 56; the sliders start at 2, 20
    // and 38.
    auto canvas = Canvas(104, 3 * 18 + 2);
    const double values[] = {0, 0.5, 1};
    int index = 0;
    for (double value : values) {
        Slider slider(track.get(), thumb.get(), nullptr);
        slider.Resize(0, 0, 100, 14);
        // The value is set after Resize, so the slider already has its final size when it receives
        // it.
        slider.SetValue(value);
        DrawAt(canvas.get(), &slider, 2, 2 + index * 18);
        ++index;
    }
    ExpectGolden("slider_values", *canvas);
}

}  // namespace
