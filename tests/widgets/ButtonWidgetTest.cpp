// The button through the widget manager: size and placement, state fonts, fades,
// input and its reports, sounds, the alpha hit test, attachment and removal.
#include <gtest/gtest.h>

#include "ButtonTestSupport.h"
#include "graphics/Graphics.h"
#include "graphics/RecordingImage.h"
#include "resources/Localization.h"
#include "widgets/ButtonWidget.h"

namespace {

// The plain button covers x 20 to 59 and y 10 to 29, so the tests use (30, 15) as a point on it,
// local (10, 5), and (150, 80) as a point off it. The manager is declared after the font,
// registries, logs, listener and app and is therefore destroyed before them, while whatever it
// still calls exists.
class ButtonTest : public testing::Test {
protected:
    // Both rectangles are the same, so mouse positions reach the widgets unscaled.
    void SetUp() override { manager.SetMouseRects(Rect(0, 0, 200, 100), Rect(0, 0, 200, 100)); }

    // The listener is set before the button joins the manager, so the enter and press reports of
    // the tests all land in log.
    ButtonWidget* Add(ButtonWidget* button)
    {
        button->mButtonListener = &listener;
        manager.AddWidget(button);
        return button;
    }
    // A 40x20 button with normal and over images, its left edge at 20.
    ButtonWidget* AddPlain() { return Add(new ButtonWidget(L"", 40, 10, normal.get(), nullptr, over.get(), nullptr)); }
    // This member hides the free function of the same name, hence the leading :: in the call.
    std::vector<std::string> DrawnImages(ButtonWidget* button)
    {
        return ::DrawnImages(
            button,
            {{normal.get(), "normal"}, {over.get(), "over"}, {down.get(), "down"}, {disabled.get(), "disabled"}});
    }

    FixedFont font{10};
    // Both fade steps are sums of powers of two, so repeated adding and subtracting stays exact
    // and alpha values can be compared directly.
    WidgetRegistriesScope registries{0.25f, 0.125f, &font};
    EventLog log;
    EventLog belowLog;
    RecordingButtonListener listener{&log};
    FakeWidgetApp app;
    WidgetManager manager;
    std::unique_ptr<Image> normal = MakeFilledImage(40, 20, 0xFF0000FF);
    std::unique_ptr<Image> over = MakeFilledImage(40, 20, 0xFF00FF00);
    // The down and disabled images have sizes of their own, so a button's size tells which image
    // it was taken from.
    std::unique_ptr<Image> down = MakeFilledImage(30, 16, 0xFFFF0000);
    std::unique_ptr<Image> disabled = MakeFilledImage(36, 18, 0xFF808080);
};

TEST_F(ButtonTest, SizeComesFromTheFirstImageOrTheLabelAndXIsTheCentre)
{
    struct Case {
        const char* name;
        bool normal, over, down, disabled;
        const wchar_t* label;
        float x;
        int width, height;
    };
    // The first image present gives the size, in the order normal, over, down, disabled; the label
    // counts only when there is none. X is 51 minus half the width: 51 - 40 / 2 = 31, and 51 - 30
    // / 2 = 36. A label is 10 wide per character, so Go gives 20 and x = 41.
    const Case cases[] = {
        {"normal first", true, true, true, true, L"Go", 31, 40, 20},
        {"over before down", false, true, true, true, L"", 31, 40, 20},
        {"only a down image", false, false, true, false, L"", 36, 30, 16},
        {"only a disabled image", false, false, false, true, L"", 33, 36, 18},
        {"two-letter label, no image", false, false, false, false, L"Go", 41, 20, 12},
        {"odd width halves toward zero", false, false, false, false, L"Odd", 36, 30, 12},
        {"nothing at all", false, false, false, false, L"", 51, 0, 0},
    };
    for (const Case& c : cases) {
        // The constructor takes down before over, unlike the order of the flags in Case.
        ButtonWidget button(c.label, 51, 7, c.normal ? normal.get() : nullptr, c.down ? down.get() : nullptr,
                            c.over ? over.get() : nullptr, c.disabled ? disabled.get() : nullptr);
        EXPECT_EQ(button.mX, c.x) << c.name;
        EXPECT_EQ(button.mY, 7) << c.name;
        EXPECT_EQ(button.mWidth, c.width) << c.name;
        EXPECT_EQ(button.mHeight, c.height) << c.name;
        EXPECT_TRUE(button.mHasHandCursor) << c.name;
    }
}

TEST_F(ButtonTest, NamedConstructorTakesRegistryImagesAndLocalizedLabel)
{
    gImageMap().Set(L"okUp", normal.get());
    gImageMap().Set(L"okDown", down.get());
    gLocalizedTextMap().Set(L"ok_label", L"Okay");
    // The name is a prefix: Up, Over, Down and Disabled are added to find the images. Two of them
    // are not registered here, and their pointers must come out null. The last argument decides
    // whether the label is looked up or taken as it stands.
    ButtonWidget localized(100, 0, L"ok", L"ok_label", true);
    ButtonWidget plain(100, 0, L"ok", L"ok_label", false);
    EXPECT_EQ(localized.mLabel, L"Okay");
    EXPECT_EQ(plain.mLabel, L"ok_label");
    EXPECT_EQ(localized.mNormalImage, normal.get());
    EXPECT_EQ(localized.mDownImage, down.get());
    EXPECT_EQ(localized.mOverImage, nullptr);
    EXPECT_EQ(localized.mDisabledImage, nullptr);
    EXPECT_EQ(localized.mX, 80);
    // The map is global while the images die with the fixture, so the names must not stay behind.
    for (const wchar_t* name : {L"okUp", L"okOver", L"okDown", L"okDisabled"})
        gImageMap().Erase(name);
    gLocalizedTextMap().Erase(L"ok_label");
}

TEST_F(ButtonTest, StateFontsAreDuplicatesAndOnlyStatesWithAFontAreTaken)
{
    ButtonWidget* button = AddPlain();
    ASSERT_NE(button->mStateFonts[0], nullptr);
    EXPECT_NE(button->mStateFonts[0], &font);  // a copy of the registry's font
    EXPECT_EQ(button->mFont, button->mStateFonts[0]);

    manager.MouseMove(30, 15);  // no over font: the normal font stays
    EXPECT_EQ(button->mState, 0);
    // The widths 7 and 5 differ from the fixture's 10, so measuring a string shows which font is
    // in use: two characters at 7 make 14.
    FixedFont overFont(7);
    FixedFont downFont(5);
    button->SetStateFont(ButtonWidget::kOver, &overFont);  // re-evaluated at once
    EXPECT_EQ(button->mState, 1);
    EXPECT_EQ(button->mFont->StringWidth(L"ab"), 14);
    manager.MouseDown(30, 15, 1);  // pressed and over, but no down font
    // The press alone does not change the state. It moves to 2 when the down font arrives, with no
    // further mouse input.
    EXPECT_EQ(button->mState, 1);
    button->SetStateFont(ButtonWidget::kDown, &downFont);
    EXPECT_EQ(button->mState, 2);
    manager.MouseDrag(150, 80);  // held but off: normal
    EXPECT_EQ(button->mState, 0);
    manager.MouseUp(150, 80, 1);
    button->SetStateFont(ButtonWidget::kNormal, nullptr);  // the current state loses its font
    EXPECT_EQ(button->mFont, nullptr);
    button->SetDisabled(true);  // no disabled font: nothing to switch to
    EXPECT_EQ(button->mState, 0);
}

TEST_F(ButtonTest, FadesTakeOneStepPerUpdate)
{
    struct Case {
        float fadeIn, fadeOut;
        int updatesIn;   // updates over the button until the over image is at full strength
        int updatesOut;  // updates after leaving until it is gone
    };
    // An alpha of 1 is reached by whole steps: 0.3, 0.6, 0.9, 1.2 makes four. On the way out 0.7
    // takes two steps, 0.125 takes eight, and a rate of 0 needs no update at all, as the mouse
    // leaving is enough.
    const Case cases[] = {{0.25f, 0.125f, 4, 8}, {0.5f, 0.0f, 2, 0}, {0.3f, 0.7f, 4, 2}};
    for (const Case& c : cases) {
        gRealConstantMap().Set(L"button_fade_in", c.fadeIn);
        gRealConstantMap().Set(L"button_fade_out", c.fadeOut);
        ButtonWidget* button = AddPlain();
        manager.MouseMove(30, 15);
        int updates = 0;
        // The limit of 100 turns a fade that never finishes into a failed count instead of an
        // endless loop.
        while (button->mOverAlpha < 1 && updates < 100) {
            manager.UpdateWidgets();
            ++updates;
        }
        EXPECT_EQ(updates, c.updatesIn) << c.fadeIn;
        manager.MouseMove(150, 80);
        updates = 0;
        while (button->mOverAlpha > 0 && updates < 100) {
            manager.UpdateWidgets();
            ++updates;
        }
        EXPECT_EQ(updates, c.updatesOut) << c.fadeOut;
        // The next round puts its button on the same spot, so this one has to go first.
        button->RemoveSelf();
    }
}

TEST_F(ButtonTest, HeldOffTheButtonTheFadeStandsStill)
{
    ButtonWidget* button = AddPlain();
    manager.MouseMove(30, 15);
    manager.UpdateWidgets();
    manager.MouseDown(30, 15, 1);
    manager.MouseDrag(150, 80);
    manager.UpdateWidgets();
    manager.UpdateWidgets();
    // One update over the button gave 0.25. The two updates with the mouse held down outside it
    // neither add to that nor take from it.
    EXPECT_DOUBLE_EQ(button->mOverAlpha, 0.25);
    manager.MouseUp(150, 80, 1);
    manager.UpdateWidgets();
    // Letting go frees the fade, and one step out gives 0.25 - 0.125 = 0.125.
    EXPECT_DOUBLE_EQ(button->mOverAlpha, 0.125);
}

TEST_F(ButtonTest, WithInstantFadesTheOverImageComesAndGoesAtOnce)
{
    // The constants are set before the button is added. No UpdateWidgets follows, so each change
    // of image below comes from the mouse move alone.
    gRealConstantMap().Set(L"button_fade_in", 0);
    gRealConstantMap().Set(L"button_fade_out", 0);
    ButtonWidget* button = AddPlain();
    EXPECT_EQ(DrawnImages(button), std::vector<std::string>{"normal@0,0"});
    manager.MouseMove(30, 15);
    EXPECT_EQ(DrawnImages(button), std::vector<std::string>{"over@0,0"});
    manager.MouseMove(150, 80);
    EXPECT_EQ(DrawnImages(button), std::vector<std::string>{"normal@0,0"});
}

TEST_F(ButtonTest, DrawChoosesTheImageByTheSwitches)
{
    struct Case {
        const char* name;
        bool withDown, withOver, withDisabled;
        bool pressed, disable;
        std::vector<std::string> drawn;
    };
    // A pressed button without a down image shows its over image, or else the normal one, shifted
    // by one pixel each way to look pushed in. A disabled button without its own image shows the
    // normal one unshifted, although an over image is there.
    const Case cases[] = {
        {"pressed with a down image", true, true, false, true, false, {"down@0,0"}},
        {"pressed without a down image", false, true, false, true, false, {"over@1,1"}},
        {"pressed with only a normal image", false, false, false, true, false, {"normal@1,1"}},
        {"disabled with its image", false, true, true, false, true, {"disabled@0,0"}},
        {"disabled without its image", false, true, false, false, true, {"normal@0,0"}},
    };
    // With a fade-in of 0 the over image counts as soon as the mouse arrives, without updates in
    // between.
    gRealConstantMap().Set(L"button_fade_in", 0);
    for (const Case& c : cases) {
        auto* button =
            Add(new ButtonWidget(L"", 40, 10, normal.get(), c.withDown ? down.get() : nullptr,
                                 c.withOver ? over.get() : nullptr, c.withDisabled ? disabled.get() : nullptr));
        if (c.pressed) {
            manager.MouseMove(30, 15);
            manager.MouseDown(30, 15, 1);
        }
        if (c.disable)
            button->SetDisabled(true);
        EXPECT_EQ(DrawnImages(button), c.drawn) << c.name;
        // Let go before removal, so that no press carries over into the next case. For the cases
        // that never pressed, the release has nothing to end.
        manager.MouseUp(30, 15, 1);
        button->RemoveSelf();
    }
}

TEST_F(ButtonTest, OnlyADownImageDrawsNothingButTheLabelUntilPressed)
{
    auto* button = Add(new ButtonWidget(L"", 40, 10, nullptr, down.get(), nullptr, nullptr));
    // The down image gives the button its size, but it is not used as a substitute for the normal
    // image.
    EXPECT_TRUE(DrawnImages(button).empty());
    manager.MouseMove(30, 15);
    manager.MouseDown(30, 15, 1);
    EXPECT_EQ(DrawnImages(button), std::vector<std::string>{"down@0,0"});
}

TEST_F(ButtonTest, PressDragOffReleaseReportsThePressButNoClick)
{
    ButtonWidget* button = AddPlain();
    manager.MouseMove(30, 15);
    manager.MouseDown(30, 15, 1);
    EXPECT_TRUE(button->IsButtonDown());
    manager.UpdateWidgets();
    manager.MouseDrag(150, 80);
    EXPECT_FALSE(button->IsButtonDown());
    manager.UpdateWidgets();
    manager.MouseDrag(31, 16);  // back over it
    manager.MouseDrag(150, 80);
    manager.MouseUp(150, 80, 1);
    // The only tick comes from the update made while the button was down and under the mouse; the
    // one after dragging off adds none. Coming back logs an enter but no second press, and the
    // release outside logs no click. The move is in local coordinates: 30 - 20 and 15 - 10.
    EXPECT_EQ(log, (EventLog{"enter", "move 10,5", "pressed 1", "tick", "leave", "enter", "leave"}));
    // Sound 7 is the highlight, played at each of the two enters, and 8 is the click, played at
    // the press.
    EXPECT_EQ(app.mSounds, (std::vector<std::string>{"direct 7", "direct 8", "direct 7"}));
}

TEST_F(ButtonTest, ReleaseOverTheButtonClicksOnlyWhileTheApplicationHasTheFocus)
{
    AddPlain();
    manager.MouseMove(30, 15);
    manager.MouseDown(30, 15, 1);
    manager.MouseUp(30, 15, 1);
    manager.MouseDown(30, 15, 1);
    // The second press is still reported, but its release comes while the focus is away, so the
    // log ends without a second click.
    manager.mHasAppFocus = false;
    manager.MouseUp(30, 15, 1);
    manager.mHasAppFocus = true;
    EXPECT_EQ(log, (EventLog{"enter", "move 10,5", "pressed 1", "clicked", "pressed 1"}));
}

TEST_F(ButtonTest, DoubleClickReportsOneThenTwo)
{
    AddPlain();
    manager.MouseMove(30, 15);
    manager.MouseDown(30, 15, 1);
    manager.MouseUp(30, 15, 1);
    manager.MouseDown(30, 15, 2);
    manager.MouseUp(30, 15, 1);
    EXPECT_EQ(log, (EventLog{"enter", "move 10,5", "pressed 1", "clicked", "pressed 2", "clicked"}));

    // A listener with only ButtonPressed sees two presses.
    struct PressCounter : ButtonListener {
        // The button reports through ButtonPressedCount, so this override is reached only if the
        // base class passes the call on, for a count of 2 as well as 1.
        void ButtonPressed(int) override { ++presses; }
        int presses = 0;
    } counter;
    ButtonWidget* second = AddPlain();
    second->mButtonListener = &counter;
    manager.MouseMove(31, 15);  // the second button lies on top
    manager.MouseDown(31, 15, 1);
    manager.MouseUp(31, 15, 1);
    manager.MouseDown(31, 15, 2);
    manager.MouseUp(31, 15, 1);
    EXPECT_EQ(counter.presses, 2);
    second->mButtonListener = nullptr;  // the counter goes before the manager
}

TEST_F(ButtonTest, OtherButtonsThanTheLeftOnlyLetGo)
{
    ButtonWidget* button = AddPlain();
    manager.MouseMove(30, 15);
    manager.MouseDown(30, 15, -1);
    EXPECT_FALSE(button->mIsDown);
    manager.MouseUp(30, 15, -1);
    manager.MouseDown(30, 15, 0);
    manager.MouseUp(30, 15, 0);
    // Neither -1 nor 0 produces a press or a click. What remains in the log is the mouse arriving,
    // and the one sound is the highlight that goes with it.
    EXPECT_EQ(log, (EventLog{"enter", "move 10,5"}));
    EXPECT_EQ(app.mSounds, std::vector<std::string>{"direct 7"});
}

TEST_F(ButtonTest, SoundsAndTheHandCursorFollowTheSwitches)
{
    ButtonWidget* button = AddPlain();
    button->mPlaySounds = false;
    manager.MouseMove(30, 15);
    manager.MouseDown(30, 15, 1);
    manager.MouseUp(30, 15, 1);
    EXPECT_TRUE(app.mSounds.empty());
    // The hand cursor does not depend on mPlaySounds: it is 1 over the button and back to 0 once
    // the mouse has left.
    EXPECT_EQ(app.mCursor, 1);
    manager.MouseMove(150, 80);
    EXPECT_EQ(app.mCursor, 0);
    button->mPlaySounds = true;
    button->SetDisabled(true);  // a disabled button is never entered
    // Sounds are on again here, so the silence can only come from the button being disabled.
    manager.MouseMove(30, 15);
    EXPECT_TRUE(app.mSounds.empty());
}

TEST_F(ButtonTest, AlphaHitTestLetsTransparentPixelsThrough)
{
    auto* below = new RecordingWidget("below", &belowLog, 0, 0, 200, 100);
    // Added first, so it lies under the button and receives whatever the button lets through.
    manager.AddWidget(below);
    // Opaque left half, alpha 100 in the right half.
    std::vector<uint32_t> pixels(40 * 20);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 40; ++x)
            pixels[size_t(y * 40 + x)] = x < 20 ? 0xFF0000FFu : 0x640000FFu;
    normal->SetBits(pixels.data(), 40, 20, false);
    ButtonWidget* button = AddPlain();
    button->mUseAlphaHitTest = true;

    gIntConstantMap().Set(L"opacity_threshold", 128);
    // 256 lies above every 8-bit alpha and marks the threshold as not read yet; the first hit test
    // then replaces it with the constant, 128.
    gOpacityThreshold = 256;
    EXPECT_EQ(manager.GetWidgetAt(25, 15, nullptr, nullptr), button);  // opaque
    EXPECT_EQ(gOpacityThreshold, 128);
    // x = 50 is local 30, in the right half, where alpha 0x64 = 100 stays below 128. The point at
    // 25 was local 5, in the opaque half.
    EXPECT_EQ(manager.GetWidgetAt(50, 15, nullptr, nullptr), below);  // alpha 100
    gIntConstantMap().Set(L"opacity_threshold", 50);                  // read once: no effect now
    // A threshold of 50 would let alpha 100 count as a hit, so still getting the widget below
    // shows that the value kept from the first reading is used.
    EXPECT_EQ(manager.GetWidgetAt(50, 15, nullptr, nullptr), below);
    manager.MouseMove(50, 15);
    manager.MouseDown(50, 15, 1);
    EXPECT_EQ(belowLog, (EventLog{"below enter", "below move 50,15", "below down 50,15 b0 c1"}));

    // Puts the mark back; otherwise the 128 read here would hold for later tests in the same
    // process.
    gOpacityThreshold = 256;
    gIntConstantMap().Erase(L"opacity_threshold");
}

TEST_F(ButtonTest, AlphaHitTestFallsBackToTheRectangleWithoutPixels)
{
    ButtonWidget* noImage = Add(new ButtonWidget(L"Go", 40, 10, nullptr, nullptr, nullptr, nullptr));
    noImage->mUseAlphaHitTest = true;
    // With no image there are no pixels to ask, so the 20x12 rectangle of the label decides.
    EXPECT_TRUE(noImage->HitTest(3, 3));
    EXPECT_FALSE(noImage->HitTest(-1, 3));

    // Coded cells keep no pixel copy in memory.
    Image coded(nullptr, false);
    // The size is set by hand, because no pixels are given that could supply it.
    coded.mWidth = 40;
    coded.mHeight = 20;
    coded.mCompressedCels.push_back(CompressedCel{});
    ASSERT_EQ(coded.GetBits(), nullptr);
    ButtonWidget* codedButton = Add(new ButtonWidget(L"", 40, 10, &coded, nullptr, nullptr, nullptr));
    codedButton->mUseAlphaHitTest = true;
    // (39, 19) is the last pixel inside a 40x20 button, and x = 40 is the first one outside.
    EXPECT_TRUE(codedButton->HitTest(39, 19));
    EXPECT_FALSE(codedButton->HitTest(40, 19));
    // The button points at coded, a local image, so it is removed and the app's step ended while
    // the image still exists.
    codedButton->RemoveSelf();
    app.EndStep();
    coded.mCompressedCels.clear();
    gOpacityThreshold = 256;
}

TEST_F(ButtonTest, AlphaHitTestMissesOutsideASmallerImage)
{
    ButtonWidget* button = AddPlain();
    button->Resize(button->mX, button->mY, 60, 30);  // larger than its images
    button->mUseAlphaHitTest = true;
    // With a threshold of 0 no pixel is too transparent, so a miss can only come from the point
    // lying outside the image.
    gIntConstantMap().Set(L"opacity_threshold", 0);
    gOpacityThreshold = 256;
    EXPECT_TRUE(button->HitTest(39, 19));
    // (45, 10) is inside the 60x30 button but to the right of its 40 pixel wide image.
    EXPECT_FALSE(button->HitTest(45, 10));
    gOpacityThreshold = 256;
    gIntConstantMap().Erase(L"opacity_threshold");
}

TEST_F(ButtonTest, ParentListenerIsTakenOnAddAndDroppedOnRemoval)
{
    class ListeningParent : public Widget, public RecordingButtonListener {
    public:
        explicit ListeningParent(EventLog* log) : RecordingButtonListener(log) {}
    };
    struct Watcher : RemovalListener {
        // Notes the size of the watched set at the moment of the call, which shows whether the
        // button was still in it.
        void WidgetRemoved(int id) override { removed.push_back({id, mWatched.size()}); }
        std::vector<std::pair<int, size_t>> removed;
    } watcher;
    auto* parent = new ListeningParent(&log);
    manager.AddWidget(parent);
    auto* button = new ButtonWidget(L"", 40, 10, normal.get(), nullptr, nullptr, nullptr);
    parent->AddWidget(button);
    // The cast picks the ButtonListener part of the parent, since the class also derives from
    // Widget. The button took it as its listener when it was added.
    EXPECT_EQ(button->mButtonListener, static_cast<ButtonListener*>(parent));
    watcher.Watch(button);
    parent->RemoveWidget(button);
    // Told before the button left the set.
    EXPECT_EQ(watcher.removed, (std::vector<std::pair<int, size_t>>{{button->mId, 1}}));
    EXPECT_TRUE(watcher.mWatched.empty());
    // Removal cuts both links, so the button cannot report to a watcher or a parent that may go
    // before it.
    EXPECT_EQ(button->mRemovalListener, nullptr);
    EXPECT_EQ(button->mButtonListener, nullptr);
    // The removed button is handed to the app as pending, not deleted on the spot, which is why
    // the checks above can still read it.
    EXPECT_TRUE(app.IsPending(button));

    // A parent that is no listener leaves an explicit listener alone.
    auto* other = new ButtonWidget(L"", 40, 10, normal.get(), nullptr, nullptr, nullptr);
    other->mButtonListener = &listener;
    manager.AddWidget(other);
    EXPECT_EQ(other->mButtonListener, &listener);
}

TEST_F(ButtonTest, FallbackFontIsOwnedAndKeptWhenAStateFontReplacesIt)
{
    // Without the registry entry the constructor finds no font, so mFont stays null until the
    // first Draw makes one.
    gFontMap().erase(L"button");
    auto* button = Add(new ButtonWidget(L"Go", 40, 10, normal.get(), nullptr, nullptr, nullptr));
    ASSERT_EQ(button->mFont, nullptr);
    RecordingImage target(200, 100);
    Graphics g(&target);
    button->Draw(&g);
    ASSERT_NE(button->mFont, nullptr);  // "Arial Unicode MS" 10, freed with the button
    EXPECT_EQ(g.GetFont(), button->mFont);
    button->SetFont(&font);
    EXPECT_NE(button->mFont, nullptr);
    // Two characters at 10 each make 20, so the measuring now goes through the font given to
    // SetFont.
    EXPECT_EQ(button->mFont->StringWidth(L"ab"), 20);
    // Under the sanitizer a leaked fallback font fails the run.
}

// Checks where the label's pen lands. With integer division y is (8 + 20 - 1 - 1) / 2 - 0 = 13. Go
// is 20 wide in a 40 wide button, so x is 10 when centred, 20 at the right and 0 at the left. A
// width of -1 gives -2028 + 2038 = 10, the same place as centring in the button itself.
TEST_F(ButtonTest, LabelBoxByJustificationWrapWidthAndPress)
{
    struct Case {
        const char* name;
        int justify, labelWidth, offsetX, offsetY;
        bool pressed;
        std::vector<FixedFont::Line> lines;  // where each line's pen lands
    };
    // A 40x20 button; the font is 10 per character, ascent 8, padding 1, height 12:
    // y = (8 + 20 - 8 / 6 - 1) / 2 + offset - (1 + wrapped height - 12) / 2.
    const Case cases[] = {
        {"centred in the button", 0, 0, 0, 0, false, {{10, 13, L"Go"}}},
        {"right", 1, 0, 0, 0, false, {{20, 13, L"Go"}}},
        {"left", -1, 0, 0, 0, false, {{0, 13, L"Go"}}},
        {"offsets", -1, 0, 3, 2, false, {{3, 15, L"Go"}}},
        {"pressed moves it by one", 0, 0, 0, 0, true, {{11, 14, L"Go"}}},
        {"a wider box starts at the left edge", -1, 60, 0, 0, false, {{0, 13, L"Go"}}},
        {"a negative width is 4096, centred", 0, -1, 0, 0, false, {{(40 - 4096) / 2 + (4096 - 20) / 2, 13, L"Go"}}},
    };
    for (const Case& c : cases) {
        FixedFont drawn(10);
        ButtonWidget button(L"Go", 20, 0, normal.get(), nullptr, nullptr, nullptr);
        button.SetFont(&drawn);
        button.mLabelJustify = c.justify;
        button.mLabelWidth = c.labelWidth;
        button.mLabelOffsetX = c.offsetX;
        button.mLabelOffsetY = c.offsetY;
        // The button belongs to no manager here, so the two flags that together make it pressed
        // are set directly.
        button.mIsDown = button.mIsOver = c.pressed;
        RecordingImage target(200, 100);
        Graphics g(&target);
        button.Draw(&g);
        // The lines are read from the font the button really uses, which need not be the object
        // passed to SetFont.
        auto* used = static_cast<FixedFont*>(button.mFont);
        std::vector<FixedFont::Line> lines;  // those drawn on the target, not the measuring ones
        // The mLines and mDestinations entries run in parallel, so the same index tells where a
        // line was drawn; only those on target count.
        for (size_t i = 0; i < used->mLines.size(); ++i)
            if (used->mDestinations[i] == &target)
                lines.push_back(used->mLines[i]);
        EXPECT_EQ(lines, c.lines) << c.name;
    }
}

}  // namespace
