// The script commands that add objects, change their properties, measure them, and
// the text objects; the overlay and counting-number widgets.
#include <memory>
#include <string>
#include <vector>

#include "animation/LiveValues.h"
#include "animation/NumericalTextWidget.h"
#include "animation/OverlayAnimation.h"
#include "animation/ScriptObjectSupport.h"
#include "animation/ScriptTestSupport.h"
#include "graphics/FixedFont.h"
#include "graphics/Fonts.h"
#include "graphics/Image.h"
#include "resources/AssetIds.h"
#include "resources/Localization.h"
#include "widgets/ButtonWidget.h"

namespace {

std::unique_ptr<Image> MakeImage(int width, int height, const std::wstring& name, int cols = 1)
{
    auto image = std::make_unique<Image>(nullptr, false);
    std::vector<uint32_t> pixels(static_cast<size_t>(width) * static_cast<size_t>(height), 0xFF336699u);
    image->SetBits(pixels.data(), width, height, false);
    image->mNumCols = cols;
    image->mName = name;
    return image;
}

class ScriptObjectsTest : public ScriptTest {
protected:
    ScriptObjectsTest()
    {
        Register(MakeImage(40, 20, L"pic"));
        Register(MakeImage(30, 16, L"down"));
        Register(MakeImage(200, 50, L"sheet", 4));
        // A text box whose sides are 20 wide, with top and bottom edges 6 high.
        for (const wchar_t* piece : {L"lt", L"lc", L"lb", L"rt", L"rc", L"rb"})
            Register(MakeImage(20, 6, std::wstring(L"box_") + piece));
        for (const wchar_t* piece : {L"ct", L"cc", L"cb"})
            Register(MakeImage(4, 6, std::wstring(L"box_") + piece));
        gFontMap()[L"fixed"] = &mFont;
        gLocalizedTextMap().Set(L"greet", L"Hello");
    }
    ~ScriptObjectsTest() override
    {
        for (Widget* widget : std::vector<Widget*>(mManager.mWidgets.begin(), mManager.mWidgets.end()))
            mManager.RemoveWidget(widget);
        {
            WidgetPassScope flush;
        }
        for (auto& image : mImages)
            gImageMap().Erase(image->mName);
        gFontMap().erase(L"fixed");
        gFontMap().erase(L"button");
        gLocalizedTextMap().Erase(L"greet");
        gLocalizedTextMap().Erase(L"wide");
    }
    void Register(std::unique_ptr<Image> image)
    {
        gImageMap().Set(image->mName, image.get());
        mImages.push_back(std::move(image));
    }
    // Plays a script of the fixture with a 40 x 20 object "a" at (100, 30).
    TracingWidget* Play(const std::string& fixture, const std::wstring& script, bool withObject = false)
    {
        LoadFixture(fixture);
        auto* widget = new TracingWidget(script, &mTrace);
        if (withObject) {
            mObject = new DynamicWidget(100, 30, gImageMap().Get(L"pic"), 1.0f);
            widget->RegisterObject(L"a", mObject);
        }
        WidgetPassScope pass;
        mManager.AddWidget(widget);
        return widget;
    }
    // The lines drawn into an image (measuring draws go nowhere).
    std::vector<FixedFont::Line> DrawnInto(const Image* image) const
    {
        std::vector<FixedFont::Line> lines;
        for (size_t i = 0; i < mFont.mLines.size(); ++i)
            if (mFont.mDestinations[i] == image)
                lines.push_back(mFont.mLines[i]);
        return lines;
    }
    static std::wstring Var(Animator* a, const wchar_t* name)
    {
        const std::wstring* value = a->FindVariable(name);
        return value ? *value : L"<none>";
    }

    FixedFont mFont{10};
    std::vector<std::unique_ptr<Image>> mImages;
    DynamicWidget* mObject = nullptr;
};

// ---- add: buttons ----

TEST_F(ScriptObjectsTest, ButtonPlacementImagesAndDepress)
{
    TracingWidget* w = Play("objects_add.xml", L"buttons");
    struct Case {
        const wchar_t* mId;
        float mX, mY;
        bool mOnRelease;
        bool mOwnDown;  // the down image is its own, not the normal one
    };
    const Case cases[] = {
        {L"left", 100, 10, false, false},    // image, no align: left edge at x
        {L"centred", 80, 30, false, false},  // centre at x, middle at y
        {L"right", 60, 70, true, true},      // right edge at x; a down image makes "depress" true
        {L"released", 0, 100, false, true},  // "depress" given
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::string(c.mId, c.mId + wcslen(c.mId)));
        ScriptButton* record = w->FindButton(c.mId);
        ASSERT_NE(record, nullptr);
        ButtonWidget* b = record->mButton;
        EXPECT_EQ(b->mX, c.mX);
        EXPECT_EQ(b->mY, c.mY);
        EXPECT_EQ(b->mWidth, 40);
        EXPECT_EQ(record->mOnRelease, c.mOnRelease);
        EXPECT_EQ(b->mDownImage, c.mOwnDown ? gImageMap().Get(L"down") : gImageMap().Get(L"pic"));
        EXPECT_EQ(b->mPressedLabelOffsetX, c.mOwnDown ? 1 : 0);
        EXPECT_EQ(b->mButtonListener, static_cast<ButtonListener*>(&w->mDispatch));
        EXPECT_EQ(b->mParent, w);
    }
    ScriptButton* right = w->FindButton(L"right");
    EXPECT_EQ(right->mKind, kButtonCall);
    EXPECT_EQ(right->mTarget, L"called");
    EXPECT_EQ(right->mHoverScript, L"hovered");
    EXPECT_EQ(right->mParameter, L"p");
    EXPECT_EQ(w->FindButton(L"released")->mKind, kButtonAction);
    // Text only, no width: as wide as the line, left edge at x.
    ButtonWidget* text = w->FindButton(L"text")->mButton;
    EXPECT_EQ(text->mWidth, 110);
    EXPECT_EQ(text->mX, 200);
    EXPECT_EQ(text->mLabel, L"Hello World");
    // No game button: nothing made, nothing recorded.
    EXPECT_EQ(w->FindButton(L"menu"), nullptr);
    EXPECT_EQ(w->mButtonsById.size(), 6u);
}

TEST_F(ScriptObjectsTest, ButtonMarginVariableNarrowsTheLabel)
{
    // The "button" font sizes the localized label at construction (80 wide); the
    // margin of 15 leaves 50, so "aa bb cc" wraps into two lines.
    gFontMap()[L"button"] = &mFont;
    gLocalizedTextMap().Set(L"wide", L"aa bb cc");
    TracingWidget* w = Play("objects_add.xml", L"buttons");
    ButtonWidget* b = w->FindButton(L"margin")->mButton;
    EXPECT_EQ(b->mLabelWidth, 50);
    EXPECT_EQ(b->mWidth, 50);
    Graphics measure;
    measure.SetFont(b->mFont);
    EXPECT_EQ(b->mHeight, measure.GetWordWrappedHeight(50, L"aa bb cc"));
    EXPECT_GT(b->mHeight, measure.GetWordWrappedHeight(1000, L"aa bb cc"));
}

// ---- add: pictures and rectangles ----

TEST_F(ScriptObjectsTest, PicturesAndRectangles)
{
    TracingWidget* w = Play("objects_add.xml", L"pictures");
    DynamicWidget* sheet = w->FindObjectByName(L"sheet");
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->mWidth, 50);
    EXPECT_EQ(sheet->mDepth, 3);
    EXPECT_FLOAT_EQ(sheet->mZ, 1.5f);
    DynamicWidget* aligned = w->FindObjectByName(L"aligned");
    EXPECT_EQ(aligned->mX, 80);
    EXPECT_EQ(aligned->mY, 80);
    // A name used again names the new object; the first one stays on screen.
    EXPECT_EQ(w->FindObjectByName(L"twice")->mX, 2);
    int pictures = 0;
    for (Widget* child : w->mWidgets)
        pictures += child->mX == 1 ? 1 : 0;
    EXPECT_EQ(pictures, 1);

    struct Case {
        const wchar_t* mId;
        uint32_t mPixel;  // premultiplied, as stored
        float mX, mY;
    };
    const Case cases[] = {
        {L"red", 0xFFFF0000u, 0, 0},
        // 0.5 gives 127; green 2.0 is 510 unclamped and packs as 255; alpha 127.
        {L"half", 0x7F3F7F00u, 6, 9},
    };
    for (const Case& c : cases) {
        DynamicWidget* rect = w->FindObjectByName(c.mId);
        ASSERT_NE(rect, nullptr);
        ASSERT_NE(rect->mImage, nullptr);
        EXPECT_TRUE(rect->mOwnsImage);
        EXPECT_EQ(rect->mImage->GetBits()[0], c.mPixel);
        EXPECT_EQ(rect->mX, c.mX);
        EXPECT_EQ(rect->mY, c.mY);
    }
    // Sizes an image cannot have: the object comes without one.
    for (const wchar_t* id : {L"flat", L"huge"}) {
        ASSERT_NE(w->FindObjectByName(id), nullptr);
        EXPECT_EQ(w->FindObjectByName(id)->mImage, nullptr);
    }
}

// ---- play, overlay, attach ----

TEST_F(ScriptObjectsTest, PlayPassesVariablesAndSharesTheLayer)
{
    TracingWidget* w = Play("objects_add.xml", L"parent");
    auto* kid = dynamic_cast<AnimationWidget*>(w->FindObjectByName(L"kid"));
    ASSERT_NE(kid, nullptr);
    EXPECT_EQ(kid->mX, 5);
    EXPECT_EQ(kid->mDepth, 2);
    EXPECT_EQ(Var(kid, L"item"), L"5");
    EXPECT_EQ(Var(kid, L"passed"), L"from-parent");
    EXPECT_EQ(Var(kid, L"same-layer"), L"<none>");
    EXPECT_EQ(kid->mOwnerWidget, w->mOwnerWidget);
    EXPECT_EQ(w->mRunningChildren.size(), 2u);
    EXPECT_EQ(kid->mListener, static_cast<AnimationListener*>(w));
    // The shared object, then lost by the parent: gone for the child as well.
    DynamicWidget* a = w->FindObjectByName(L"a");
    EXPECT_EQ(kid->FindObjectByName(L"a"), a);
    {
        WidgetPassScope pass;
        a->RemoveSelf();
    }
    EXPECT_EQ(kid->FindObjectByName(L"a"), nullptr);
}

TEST_F(ScriptObjectsTest, OverlayWithoutPauseOwnerGoesIntoTheScriptsWidget)
{
    TracingWidget* w = Play("objects_add.xml", L"overlaid");
    auto* overlay = dynamic_cast<OverlayAnimation*>(w->FindObjectByName(L"over"));
    ASSERT_NE(overlay, nullptr);
    EXPECT_EQ(overlay->mParent, w);
    EXPECT_EQ(Var(overlay, L"tint"), L"7");
    EXPECT_EQ(w->mRunningChildren.count(overlay->mId), 1u);
    EXPECT_EQ(w->mObjectIds.count(overlay->mId), 0u);
}

TEST_F(ScriptObjectsTest, OverlayCoversTheScreenFromAnyParent)
{
    LoadFixture("objects_add.xml");
    auto* holder = new DynamicWidget(300, 200, nullptr, 1.0f);
    WidgetPassScope pass;
    mManager.AddWidget(holder);
    auto* overlay = new OverlayAnimation(L"child");
    holder->AddWidget(overlay);
    EXPECT_EQ(overlay->mPriority, 1073741824);
    EXPECT_EQ(overlay->mDepth, 1073741824);
    const FPoint origin = overlay->MapToAbsolute(0, 0);
    EXPECT_EQ(origin.mX, 0);
    EXPECT_EQ(origin.mY, 0);
    EXPECT_EQ(overlay->mWidth, GetWidgetApp()->GetAppWidth());
    EXPECT_EQ(overlay->mHeight, GetWidgetApp()->GetAppHeight());
}

TEST_F(ScriptObjectsTest, OverlayTakesThePointerAndGivesItBackWhenItEnds)
{
    struct Counter : DynamicWidget {
        Counter() : DynamicWidget(0, 0, gImageMap().Get(L"pic"), 1.0f) { mMouseVisible = true; }
        void MouseEnter() override
        {
            ++mEnters;
            DynamicWidget::MouseEnter();
        }
        int mEnters = 0;
    };
    LoadScripts(R"(<animations><animation name="brief"><pause time="2"/></animation></animations>)");
    mManager.SetMouseRects(Rect(0, 0, 640, 480), Rect(0, 0, 640, 480));
    auto* under = new Counter();
    {
        WidgetPassScope pass;
        mManager.AddWidget(under);
    }
    mManager.MouseMove(5, 5);
    ASSERT_EQ(under->mEnters, 1);
    auto* overlay = new OverlayAnimation(L"brief");
    {
        WidgetPassScope pass;
        mManager.AddWidget(overlay);
    }
    mManager.MouseMove(6, 6);
    EXPECT_EQ(mManager.mOverWidget, overlay);
    Frames(4);
    // The overlay's script ended and it left: the widget below has the pointer at once.
    EXPECT_EQ(mManager.mOverWidget, under);
    EXPECT_EQ(under->mEnters, 2);
}

TEST_F(ScriptObjectsTest, AttachKeepsTheScreenPlaceAndRefusesBadTargets)
{
    TracingWidget* w = Play("objects_add.xml", L"attach");
    DynamicWidget* box = w->FindObjectByName(L"box");
    DynamicWidget* a = w->FindObjectByName(L"a");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->mParent, box);
    EXPECT_EQ(a->mX, -90);
    EXPECT_EQ(a->mY, -40);
    // The box into its own child, the object into itself, to nothing: nothing happened.
    EXPECT_EQ(box->mParent, w);
    EXPECT_EQ(w->mObjectIds.count(a->mId), 1u);

    // The button keeps its dispatch, its removal watch and both entries.
    ScriptButton* b = w->FindButton(L"b");
    ASSERT_NE(b, nullptr);
    ButtonWidget* button = b->mButton;
    EXPECT_EQ(button->mParent, box);
    EXPECT_EQ(button->mX, 30 - 100);
    EXPECT_EQ(button->mButtonListener, static_cast<ButtonListener*>(&w->mDispatch));
    EXPECT_TRUE(w->mDispatch.IsWatching(button));
    {
        WidgetPassScope pass;
        button->RemoveSelf();
    }
    EXPECT_TRUE(w->mButtonsById.empty());
    EXPECT_TRUE(w->mButtonsByName.empty());
}

// ---- property commands ----

TEST_F(ScriptObjectsTest, PropertyListsFillAndAlign)
{
    struct Case {
        const wchar_t* mScript;
        float mX, mY;
        int mFrames;  // frame updates before reading
    };
    const Case cases[] = {
        {L"set", 10, 10, 0},          // one value for both
        {L"set-align", 80, 30, 0},    // centre on 100 of a 40-wide object
        {L"set-offset", 105, 25, 0},  // offsets; then neither value nor offset
        {L"change-now", 110, 40, 1},  // time 0 ends on the next update
        {L"clamp-min", 0, 30, 0},     // min 0, no max
        {L"move-dx", 120, 30, 0},     // dx only, speed 0
        {L"move-align", 80, 30, 0},   // "valign" without "y" leaves y alone
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::string(c.mScript, c.mScript + wcslen(c.mScript)));
        Play("objects_properties.xml", c.mScript, true);
        Frames(c.mFrames);
        EXPECT_EQ(mObject->mX, c.mX);
        EXPECT_EQ(mObject->mY, c.mY);
    }
}

TEST_F(ScriptObjectsTest, ChangeJumpsToStartAndAnimatesToEnd)
{
    Play("objects_properties.xml", L"change-start-end", true);
    EXPECT_EQ(mObject->mX, 100);
    EXPECT_EQ(mObject->mOpacity, 0);
    ASSERT_EQ(mObject->mPropertyAnimations.size(), 1u);
    Frames(10);
    // The unknown curve steps as linear; the end list fills "opacity" with 200 too.
    EXPECT_FLOAT_EQ(mObject->mX, 200);
    EXPECT_FLOAT_EQ(mObject->mOpacity, 200);
}

TEST_F(ScriptObjectsTest, OscillationsGetNamesOfTheirOwn)
{
    const int first = gOscillationCounter;
    Play("objects_properties.xml", L"oscillate-twice", true);
    ASSERT_EQ(mObject->mOscillations.size(), 2u);
    EXPECT_NE(mObject->GetOscillation(FormatString(L"oscillation-%d", first)), nullptr);
    EXPECT_NE(mObject->GetOscillation(FormatString(L"oscillation-%d", first + 1)), nullptr);
    EXPECT_DOUBLE_EQ(mObject->GetOscillation(FormatString(L"oscillation-%d", first + 1))->mPhase, 0.25);
}

TEST_F(ScriptObjectsTest, CommandDefaults)
{
    Play("objects_properties.xml", L"defaults", true);
    EXPECT_EQ(mObject->mDrawMode, 0);
    // Relative clip: stored against the object's place (100, 30).
    EXPECT_EQ(mObject->mRelClip.mX1, -100);
    EXPECT_EQ(mObject->mRelClip.mY2, -20);
    EXPECT_EQ(mObject->mTesselateColumns, 1);
    EXPECT_EQ(mObject->mTesselateRows, 1);
    EXPECT_EQ(mObject->mFlashCounter, -20);
    EXPECT_TRUE(mObject->mCullClockwise);
    // Angle 90 with amplitude 2: (cos, sin) x 2 in single precision; a third property gets 0.
    ASSERT_EQ(mObject->mMotions.size(), 1u);
    const auto& amplitudes = mObject->mMotions[0]->mAmplitudes;
    ASSERT_EQ(amplitudes.size(), 3u);
    EXPECT_FLOAT_EQ(mObject->mMotions[0]->mRate, 0.01f);
    EXPECT_EQ(amplitudes[2].mAmplitude * mObject->mMotions[0]->mRate, 0.0f);
    Play("objects_properties.xml", L"blend-words", true);
    EXPECT_EQ(mObject->mDrawMode, 1);
}

TEST_F(ScriptObjectsTest, ButtonMoveUsesIntegerDeltas)
{
    TracingWidget* w = Play("objects_properties.xml", L"button-move");
    ButtonWidget* b = w->FindButton(L"b")->mButton;
    EXPECT_EQ(b->mX, 50 - 20 + 2);
    EXPECT_EQ(b->mY, 10 - 3);
}

TEST_F(ScriptObjectsTest, PositionHandlesAreRevokedWithTheObject)
{
    TracingWidget* w = Play("objects_properties.xml", L"pointer", true);
    const int handle = ConvertToInt(Var(w, L"xp"));
    ASSERT_GT(handle, 0);
    EXPECT_NE(ConvertToInt(Var(w, L"yp")), handle);
    EXPECT_EQ(gLiveFloats().Find(handle), &mObject->mX);
    EXPECT_EQ(mObject->mShaderConstantHandles.at("k"), handle);
    EXPECT_EQ(gLiveFloats().Find(mObject->mShaderConstantHandles.at("never")), nullptr);
    {
        WidgetPassScope pass;
        mObject->RemoveSelf();
    }
    EXPECT_EQ(gLiveFloats().Find(handle), nullptr);
}

// ---- analyze ----

TEST_F(ScriptObjectsTest, AnalyzeForms)
{
    struct Case {
        const wchar_t* mScript;
        std::vector<std::pair<const wchar_t*, const wchar_t*>> mVariables;
    };
    const Case cases[] = {
        {L"object",
         {{L"x", L"100.000000"},
          {L"right", L"140.000000"},
          {L"y", L"30.000000"},
          {L"bottom", L"50.000000"},
          {L"w", L"40"},
          {L"h", L"20"},
          {L"cx", L"120.000000"},
          {L"frames", L"1"},
          {L"fx", L"0"},
          {L"ox", L"0.000000"},
          {L"oy", L"0.000000"},
          {L"wave3", L"<none>"},
          // The same variable twice: the later one in table order wins.
          {L"same", L"140.000000"},
          {L"t", L"<none>"},
          {L"not-read", L"<none>"}}},
        {L"image", {{L"w", L"50"}, {L"h", L"50"}, {L"c", L"4"}, {L"r", L"1"}, {L"f", L"4"}, {L"missing-w", L"<none>"}}},
        // 75 wide: "aaa bbb" is 70, so three words take two lines, the widest 70.
        {L"font", {{L"w", L"70"}, {L"asc", L"8"}, {L"nofont-w", L"<none>"}}},
        {L"button",
         {{L"x", L"10.000000"},
          {L"right", L"50.000000"},
          {L"w", L"40"},
          {L"up", L"pic"},
          {L"dn", L"down"},
          {L"over", L"<none>"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::string(c.mScript, c.mScript + wcslen(c.mScript)));
        TracingWidget* w = Play("objects_analyze.xml", c.mScript, true);
        for (const auto& [name, value] : c.mVariables)
            EXPECT_EQ(Var(w, name), value) << std::string(name, name + wcslen(name));
        if (std::wstring(c.mScript) == L"object") {
            ASSERT_EQ(mObject->mOpacityWaves.size(), 1u);
            EXPECT_EQ(Var(w, L"wave0"), FormatScriptFloat(mObject->mOpacityWaves[0].mPhase));
        }
        if (std::wstring(c.mScript) == L"font") {
            Graphics measure;
            measure.SetFont(&mFont);
            EXPECT_EQ(Var(w, L"h"), FormatString(L"%d", measure.GetWordWrappedHeight(75, L"aaa bbb ccc")));
        }
    }
}

// ---- text objects ----

TEST_F(ScriptObjectsTest, PlainTextObjects)
{
    TracingWidget* w = Play("objects_text.xml", L"plain");
    Graphics measure;
    measure.SetFont(&mFont);
    const int line = measure.GetWordWrappedHeight(10000, L"Hi");
    DynamicWidget* t = w->FindObjectByName(L"t");
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->mWidth, 20 + 16);
    EXPECT_EQ(t->mHeight, line + 8);
    EXPECT_EQ(t->mX, 50);
    EXPECT_EQ(t->mY, 26);
    EXPECT_TRUE(t->mOwnsImage);
    std::vector<FixedFont::Line> lines = DrawnInto(t->mImage);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].x, 8);
    EXPECT_EQ(lines[0].text, L"Hi");
    // Centred: the object's middle at x.
    EXPECT_EQ(w->FindObjectByName(L"c")->GetCenterX(), 50);
    // A key shows its text; "lookup" false shows the key itself.
    EXPECT_EQ(w->FindObjectByName(L"key")->mWidth, 50 + 16);
    EXPECT_EQ(w->FindObjectByName(L"literal")->mWidth, 50 + 16);
    // No such font: a block of the padding's size.
    EXPECT_EQ(w->FindObjectByName(L"nofont")->mWidth, 16);
    EXPECT_EQ(w->FindObjectByName(L"nofont")->mHeight, 8);
}

TEST_F(ScriptObjectsTest, TextBoxes)
{
    TracingWidget* w = Play("objects_text.xml", L"boxes");
    DynamicWidget* empty = w->FindObjectByName(L"empty");
    EXPECT_EQ(empty->mWidth, 64);
    EXPECT_EQ(empty->mHeight, 64 + 12);
    // Measured at 300 - 40 = 260 (five words a line), drawn at 300 (six words a line).
    DynamicWidget* forced = w->FindObjectByName(L"forced");
    EXPECT_EQ(forced->mWidth, 340);
    Graphics measure;
    measure.SetFont(&mFont);
    const std::wstring text = L"aaaa aaaa aaaa aaaa aaaa aaaa aaaa aaaa aaaa aaaa aaaa aaaa";
    EXPECT_EQ(forced->mHeight, measure.GetWordWrappedHeight(260, text) + 12);
    std::vector<FixedFont::Line> drawn = DrawnInto(forced->mImage);
    ASSERT_FALSE(drawn.empty());
    EXPECT_EQ(drawn[0].text, L"aaaa aaaa aaaa aaaa aaaa aaaa");
    EXPECT_EQ(drawn[0].x, 20);
    // One short line: the box shrinks to it.
    EXPECT_EQ(w->FindObjectByName(L"short")->mWidth, 20 + 40);
}

TEST_F(ScriptObjectsTest, TextPaintedIntoAnObjectsOwnCopy)
{
    LoadFixture("objects_text.xml");
    auto* widget = new TracingWidget(L"to", &mTrace);
    auto* target = new DynamicWidget(5, 5, gImageMap().Get(L"pic"), 1.0f);
    widget->RegisterObject(L"target", target);
    // Painting copies the image through the application; without one nothing is painted.
    {
        WidgetPassScope pass;
        mManager.AddWidget(widget);
    }
    EXPECT_EQ(target->mImage, gImageMap().Get(L"pic"));
    EXPECT_FALSE(target->mOwnsImage);
    EXPECT_TRUE(DrawnInto(target->mImage).empty());
}

TEST_F(ScriptObjectsTest, TextTooWideForAnImageIsMadeWithoutOne)
{
    TracingWidget* w = Play("objects_text.xml", L"huge");
    ASSERT_NE(w->FindObjectByName(L"huge"), nullptr);
    EXPECT_EQ(w->FindObjectByName(L"huge")->mImage, nullptr);
}

TEST_F(ScriptObjectsTest, AttributeColorTruncatesWithoutClamping)
{
    LoadScripts(
        R"(<animations><animation name="c"><halt red="0.5" green="2" alpha="0.999"/></animation></animations>)");
    TracingWidget* w = Start(L"c");
    EXPECT_EQ(w->GetAttributeColor(), Color(127, 510, 255, 254));
}

TEST(PlayerName, ReplacedWithoutLooping)
{
    struct Case {
        std::wstring mText, mName, mResult;
    };
    const Case cases[] = {
        {L"[player] and [player]", L"Kim", L"Kim and Kim"},
        {L"Hi [player]!", L"[player]", L"Hi [player]!"},
        {L"no name", L"Kim", L"no name"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ReplacePlayerName(c.mText, c.mName), c.mResult);
}

// ---- the counting number ----

TEST(NumericalText, CountsBySpeedAndKeepsItsValueOnceTheHandleIsGone)
{
    FixedFont font(10);
    gFontMap()[L"count"] = &font;
    struct Case {
        int mSpeed;
        int mFrom, mTo;
        std::vector<int> mShown;
    };
    const Case cases[] = {
        {5, 0, 12, {5, 10, 12, 12}},
        {0, 0, 12, {12, 12}},
        {4, 10, 1, {6, 2, 1}},
    };
    for (const Case& c : cases) {
        int value = c.mFrom;
        std::vector<int> shown;
        {
            LiveIntHandle handle(&value);
            NumericalTextWidget widget(10, 20, -1, L"count", L"%d pts", handle.GetHandle(), c.mSpeed);
            EXPECT_EQ(widget.mText, FormatString(L"%d pts", c.mFrom));
            EXPECT_EQ(widget.mHeight, font.GetHeight());
            value = c.mTo;
            for (size_t i = 0; i < c.mShown.size(); ++i) {
                widget.OnUpdate();
                shown.push_back(widget.mShownValue);
            }
            EXPECT_EQ(shown, c.mShown);
            EXPECT_EQ(widget.mText, FormatString(L"%d pts", c.mTo));
        }
    }
    // The owner's value goes: the widget keeps showing what it showed.
    int value = 3;
    auto handle = std::make_unique<LiveIntHandle>(&value);
    NumericalTextWidget widget(0, 0, 0, L"count", L"%s", handle->GetHandle(), 1);
    handle.reset();
    widget.OnUpdate();
    EXPECT_EQ(widget.mShownValue, 3);
    EXPECT_FALSE(widget.mCounting);
    // A template that does not take one integer is shown as it stands.
    EXPECT_EQ(widget.mText, L"%s");
    // Drawn at the widget's origin with the baseline at the font's ascent; nothing at opacity 0.
    LiveIntHandle shown(&value);
    NumericalTextWidget right(0, 0, 1, L"count", L"%d", shown.GetHandle(), 1);
    Graphics g;
    right.Draw(&g);
    ASSERT_FALSE(font.mLines.empty());
    EXPECT_EQ(font.mLines.back(), (FixedFont::Line{-10, 8, L"3"}));
    const size_t drawn = font.mLines.size();
    right.mOpacity = 0;
    right.Draw(&g);
    EXPECT_EQ(font.mLines.size(), drawn);
    gFontMap().erase(L"count");
}

}  // namespace
