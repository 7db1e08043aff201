// Checkbox and slider through the widget manager: toggling, pictures and sounds;
// the thumb's place, jumps, drags with their grab offset, and what is reported when.
#include <gtest/gtest.h>

#include "ButtonTestSupport.h"
#include "graphics/Graphics.h"
#include "graphics/RecordingImage.h"
#include "widgets/Checkbox.h"
#include "widgets/Slider.h"

namespace {

// Shared fixture for checkbox and slider tests. Members are built in declaration order and
// destroyed in reverse, so the font comes before the registries that take its address, the log
// before the listener that writes to it, and the images before the list of names that points at
// them. Keep that order when adding a member.
class InputWidgetTest : public testing::Test {
protected:
    // Both rectangles are equal, so the positions given to the mouse calls are in the same units
    // as those given to Resize.
    void SetUp() override { manager.SetMouseRects(Rect(0, 0, 400, 100), Rect(0, 0, 400, 100)); }
    // Each entry reads name@x,y, with the position relative to the widget: a slider placed at
    // 100,20 still draws its track at 10,3.
    std::vector<std::string> Drawn(Widget* widget) { return DrawnImages(widget, names); }

    FixedFont font{10};
    WidgetRegistriesScope registries{0, 0, &font};
    EventLog log;
    RecordingWidgetListener listener{&log};
    FakeWidgetApp app;
    WidgetManager manager;
    std::unique_ptr<Image> unchecked = MakeFilledImage(16, 16, 0xFF202020);
    std::unique_ptr<Image> uncheckedOver = MakeFilledImage(16, 16, 0xFF404040);
    std::unique_ptr<Image> checked = MakeFilledImage(16, 16, 0xFF00A000);
    std::unique_ptr<Image> checkedOver = MakeFilledImage(16, 16, 0xFF00FF00);
    std::unique_ptr<Image> checkedDisabled = MakeFilledImage(16, 16, 0xFF808080);
    std::unique_ptr<Image> track = MakeFilledImage(180, 6, 0xFF606060);
    std::unique_ptr<Image> thumb = MakeFilledImage(20, 12, 0xFFE0E0E0);
    std::vector<std::pair<Image*, std::string>> names{{unchecked.get(), "unchecked"},
                                                      {uncheckedOver.get(), "unchecked-over"},
                                                      {checked.get(), "checked"},
                                                      {checkedOver.get(), "checked-over"},
                                                      {checkedDisabled.get(), "checked-disabled"},
                                                      {track.get(), "track"},
                                                      {thumb.get(), "thumb"}};
};

// Three presses with three different button codes flip the box on, off and on again, which gives
// the three log entries; the releases add none.
TEST_F(InputWidgetTest, CheckboxTogglesOnThePressWithAnyButton)
{
    auto* box = new Checkbox(unchecked.get(), uncheckedOver.get(), checked.get(), checkedOver.get(), &listener);
    box->Resize(10, 10, 16, 16);
    manager.AddWidget(box);
    EXPECT_TRUE(box->mHasHandCursor);
    manager.MouseMove(15, 15);
    manager.MouseDown(15, 15, 1);
    EXPECT_TRUE(box->IsChecked());  // already on the press
    manager.MouseUp(15, 15, 1);
    manager.MouseDown(15, 15, -1);
    manager.MouseUp(15, 15, -1);
    manager.MouseDown(15, 15, 0);
    manager.MouseUp(15, 15, 0);
    EXPECT_EQ(log, (EventLog{"checked", "unchecked", "checked"}));
    // One move, three presses and three releases give only four sounds, so not every mouse event
    // plays one.
    EXPECT_EQ(app.mSounds,
              (std::vector<std::string>{"sample 7 gap 0", "sample 8 gap 0", "sample 8 gap 0", "sample 8 gap 0"}));
    box->mPlaySounds = false;
    manager.MouseDown(15, 15, 1);
    // The count must stay at the four sounds recorded above, although the box was pressed once
    // more.
    EXPECT_EQ(app.mSounds.size(), 4u);
}

TEST_F(InputWidgetTest, SetCheckedReportsOnlyWhenAsked)
{
    // This box is never added to the manager; SetChecked and drawing are called on it directly, so
    // no mouse event takes part.
    Checkbox box(unchecked.get(), uncheckedOver.get(), checked.get(), checkedOver.get(), &listener);
    box.SetChecked(true, false);
    EXPECT_EQ(Drawn(&box), std::vector<std::string>{"checked@0,0"});
    EXPECT_TRUE(log.empty());
    box.SetChecked(false, true);
    // A single entry also proves that the earlier unreported change was not delivered late.
    EXPECT_EQ(log, EventLog{"unchecked"});
    Checkbox silent(unchecked.get(), nullptr, checked.get(), nullptr, nullptr);
    silent.SetChecked(true, true);  // no listener: nothing to tell
    EXPECT_TRUE(silent.IsChecked());
}

TEST_F(InputWidgetTest, CheckboxPictures)
{
    struct Case {
        bool checked, over, disabled;
        std::string drawn;
    };
    // Disabled wins over the mouse being on the box, as the fifth row shows. The last row has no
    // picture for unchecked and disabled, so the plain unchecked one is drawn instead.
    const Case cases[] = {
        {false, false, false, "unchecked@0,0"},     {false, true, false, "unchecked-over@0,0"},
        {true, false, false, "checked@0,0"},        {true, true, false, "checked-over@0,0"},
        {true, true, true, "checked-disabled@0,0"}, {false, false, true, "unchecked@0,0"},  // no image set
    };
    for (const Case& c : cases) {
        // A new box for each row keeps the flags of one row from leaking into the next.
        Checkbox box(unchecked.get(), uncheckedOver.get(), checked.get(), checkedOver.get(), nullptr);
        box.mCheckedDisabledImage = checkedDisabled.get();
        box.mChecked = c.checked;
        box.mIsOver = c.over;
        box.mDisabled = c.disabled;
        EXPECT_EQ(Drawn(&box), std::vector<std::string>{c.drawn}) << c.checked << c.over << c.disabled;
    }
    // With no pictures at all, drawing must do nothing, even in the state that would choose an
    // over picture.
    Checkbox bare(nullptr, nullptr, nullptr, nullptr, nullptr);
    bare.mIsOver = true;
    EXPECT_TRUE(Drawn(&bare).empty());
}

class SliderTest : public InputWidgetTest {
protected:
    // Puts a slider at x 100 to 300. The 20 pixel thumb leaves 200 - 20 = 180 pixels of travel, so
    // its left edge is at value * 180. The positions in the tests below depend on these sizes.
    Slider* AddSlider(double value)
    {
        auto* slider = new Slider(track.get(), thumb.get(), &listener);
        slider->Resize(100, 20, 200, 12);
        slider->SetValue(value);
        manager.AddWidget(slider);
        return slider;
    }
};

TEST_F(SliderTest, ThumbSitsAlongTheTrackAndAPressOffItJumps)
{
    Slider* slider = AddSlider(0.5);
    // The 180 by 6 track is centred in 200 by 12: (200 - 180) / 2 = 10 and (12 - 6) / 2 = 3. The
    // thumb is at 0.5 * 180 = 90.
    EXPECT_EQ(Drawn(slider), (std::vector<std::string>{"track@10,3", "thumb@90,0"}));
    manager.MouseMove(250, 25);
    manager.MouseDown(250, 25, 1);  // x 150 in the slider, off the thumb
    // A jump divides by the full width, not by the thumb's travel: 150 / 200 = 0.75.
    EXPECT_DOUBLE_EQ(slider->mValue, 0.75);
    manager.MouseUp(250, 25, 1);
    // The log holds values in thousandths, so 0.75 appears as 750.
    EXPECT_EQ(log, (EventLog{"changed 750", "released 750", "changed 750"}));
    slider->mClickJumps = false;
    // The thumb now starts at 0.75 * 180 = 135, so x 10 is off it. A jump would have set 10 / 200
    // = 0.05.
    manager.MouseDown(110, 25, 1);
    EXPECT_DOUBLE_EQ(slider->mValue, 0.75);
}

TEST_F(SliderTest, SetValueClampsAndReportsNothing)
{
    Slider* slider = AddSlider(0);
    // Pairs of the value passed in and the value kept, with one below the range, one inside it and
    // one above.
    const double values[][2] = {{-0.5, 0}, {0.25, 0.25}, {7, 1}};
    for (const auto& v : values) {
        slider->SetValue(v[0]);
        EXPECT_DOUBLE_EQ(slider->mValue, v[1]);
    }
    EXPECT_TRUE(log.empty());
    struct Case {
        double value;
        int thumbX;
    };
    // At 1 the thumb starts at 180 and its right edge meets the slider's at 200.
    for (const Case& c : {Case{0, 0}, Case{0.5, 90}, Case{1, 180}}) {
        slider->SetValue(c.value);
        EXPECT_EQ(slider->ThumbPosition(), c.thumbX);
    }
}

TEST_F(SliderTest, DragKeepsTheGrabOffsetAndStopsAtTheEnds)
{
    Slider* slider = AddSlider(0.5);
    manager.MouseMove(195, 25);  // 5 into the thumb at 90
    EXPECT_EQ(app.mCursor, 2);
    manager.MouseDown(195, 25, 1);
    // 195 - 100 = 95 in the slider, less the thumb's 90, gives 5. Later drags subtract this, so
    // the thumb does not snap its edge to the mouse.
    EXPECT_EQ(slider->mGrabOffsetX, 5);
    // 213 - 100 - 5 = 108, and 108 / 180 = 0.6.
    manager.MouseDrag(213, 25);  // thumb to 108 = 0.6
    manager.MouseDrag(500, 25);  // past the end
    manager.MouseDrag(600, 25);  // still there: no report
    // Far left of the slider the position is negative, and the value stops at 0.
    manager.MouseDrag(-300, 25);
    manager.MouseDrag(-400, 25);
    EXPECT_EQ(app.mCursor, 2);  // dragging off the slider keeps the drag cursor
    manager.MouseUp(-400, 25, 1);
    EXPECT_EQ(app.mCursor, 0);
    // The drag from 500 to 600 leaves no second entry for 1000, because the value was already at
    // its end.
    EXPECT_EQ(log, (EventLog{"changed 600", "changed 1000", "changed 0", "changed 0", "released 0"}));
}

TEST_F(SliderTest, PressAndReleaseOnTheThumbReportsOnlyAChange)
{
    AddSlider(0.5);
    // x 95 in the slider lies on the thumb, which covers 90 to 109, so the press grabs it and does
    // not jump to 95 / 200. The value stays at 0.5.
    manager.MouseMove(195, 25);
    manager.MouseDown(195, 25, 1);
    manager.MouseUp(195, 25, 1);
    EXPECT_EQ(log, EventLog{"changed 500"});
}

TEST_F(SliderTest, VerticalSliderWorksAlongY)
{
    auto* slider = new Slider(track.get(), thumb.get(), &listener);
    slider->mHorizontal = false;
    slider->Resize(10, 0, 180, 92);  // room for the thumb: 80
    manager.AddWidget(slider);
    // Across the slider both pictures are centred: the track at (92 - 6) / 2 = 43 down, the thumb
    // at (180 - 20) / 2 = 80 across. The thumb is at the top because the value is still 0.
    EXPECT_EQ(Drawn(slider), (std::vector<std::string>{"track@0,43", "thumb@80,0"}));
    manager.MouseDown(20, 46, 1);  // y 46 of 92: off the thumb at 0..11
    // As in the horizontal case, the jump uses the full length: 46 / 92 = 0.5.
    EXPECT_DOUBLE_EQ(slider->mValue, 0.5);
}

TEST_F(SliderTest, NoRoomOrNoImagesKeepTheValue)
{
    struct Case {
        const char* name;
        bool withTrack, withThumb;
        int width;
    };
    // With a 20 pixel slider the thumb's travel is 20 - 20 = 0, so turning a position into a value
    // would divide by zero. The other rows leave no width at all or take away one picture.
    const Case cases[] = {
        {"thumb as wide as the slider", true, true, 20},
        {"zero width", true, true, 0},
        {"no thumb", true, false, 200},
        {"no track", false, true, 200},
    };
    for (const Case& c : cases) {
        auto* slider = new Slider(c.withTrack ? track.get() : nullptr, c.withThumb ? thumb.get() : nullptr, nullptr);
        slider->Resize(0, 50, c.width, 12);
        slider->SetValue(0.5);
        manager.AddWidget(slider);
        manager.MouseMove(c.width / 2, 55);
        manager.MouseDown(c.width / 2, 55, 1);
        // The events cover a press, a drag by 7, a release and a second click 3 pixels from the
        // first, so both grabbing and jumping get a chance to change the value.
        manager.MouseDrag(c.width / 2 + 7, 55);
        manager.MouseUp(c.width / 2 + 7, 55, 1);
        manager.MouseDown(c.width / 2 + 3, 55, 1);
        manager.MouseUp(c.width / 2 + 3, 55, 1);
        EXPECT_DOUBLE_EQ(slider->mValue, 0.5) << c.name;
        // Either picture missing means nothing is drawn, not even the one that is there.
        if (!c.withTrack || !c.withThumb) {
            EXPECT_TRUE(Drawn(slider).empty()) << c.name;
        }
        // Every row uses the same place, so the old slider has to leave the manager before the
        // next one is added, or it could take the next row's mouse events.
        slider->RemoveSelf();
    }
}

}  // namespace
