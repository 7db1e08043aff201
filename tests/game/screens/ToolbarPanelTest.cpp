// The level's panels: the panel commands and their results, the buttons they make, the
// info variables, the meter's fill and the rebuild that keeps the button under the pointer.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "animation/LiveValues.h"
#include "animation/ScriptTestSupport.h"
#include "game/screens/ResultMenus.h"
#include "game/world/GameData.h"
#include "game/world/Toolbar.h"
#include "game/world/HudTestSupport.h"

namespace {

// Runs small panel scripts and checks the variables, buttons and meters they leave behind. A test
// loads its animations, then adding the panel to the manager runs the script, so results can be
// read as soon as StartPanel returns. Images and game data must be registered before that, because
// the commands look them up as they run. The game data is global, which is why the destructor
// clears it for the next test. Meter speed and the rounding of shown times are checked directly,
// without a script.
class ToolbarPanelTest : public ScriptTest {
protected:
    ~ToolbarPanelTest() override
    {
        gGameData().Clear();
    }

    ToolbarInterface* StartPanel(const std::wstring& script)
    {
        auto* panel = new ToolbarInterface(script);
        // The scope stays open while the panel is added and closes when the function returns; the
        // other tests wrap MouseMove and Restart in the same way.
        WidgetPassScope pass;
        mManager.AddWidget(panel);
        return panel;
    }

    static std::wstring Variable(Animator* script, const wchar_t* name)
    {
        const std::wstring* value = script->FindVariable(name);
        return value ? *value : L"<none>";
    }

    worldtest::TestImages mImages;
};

TEST_F(ToolbarPanelTest, ResetClearsTheVariablesUnlessParametersIsFalseAndAnUnknownCommandFallsThrough)
{
    LoadScripts(R"(<animations>
      <animation name="clear"><define a="1"/><reset/><trace text="after"/></animation>
      <animation name="keep"><define a="1"/><reset parameters="0"/><trace text="after"/></animation>
      <animation name="generic"><define a="1"/><load-generic/><trace text="not reached"/></animation>
    </animations>)");
    const struct {
        const wchar_t* script;
        const wchar_t* a;
    } cases[] = {{L"clear", L"<none>"}, {L"keep", L"1"}, {L"generic", L"1"}};
    for (const auto& c : cases) {
        ToolbarInterface* panel = StartPanel(c.script);
        EXPECT_EQ(Variable(panel, L"a"), c.a) << c.script;
    }
}

TEST_F(ToolbarPanelTest, ToolbarButtonsTakeTheirPlaceLabelWidthIconAndLooks)
{
    // The type "plain" finds its image under "plainUp". There is no down or disabled image for it
    // here, so the fallbacks come into play.
    mImages.Add(L"plainUp", 100, 40, 0xff808080);
    mImages.Add(L"pic", 60, 20, 0xff00ff00);
    mImages.Add(L"icon_star", 10, 10, 0xffffff00);
    mImages.Add(L"DisabledItemButtonUp", 100, 40, 0xff404040);
    LoadScripts(R"(<animations>
      <animation name="p">
        <define plain-margin="10"/>
        <toolbar type="plain" x="500" y="100" align="right" valign="center" button="a" action="go" icon="star"/>
        <toolbar image="pic" x="10" y="100" valign="bottom" button="b" launch="other"/>
        <toolbar type="plain" x="0" y="0" button="c" action="go" disabled="1" icon="star"/>
        <toolbar type="plain" x="0" y="200" button="d" action="go" icon="star"/>
      </animation>
    </animations>)");
    ToolbarInterface* panel = StartPanel(L"p");
    ASSERT_EQ(panel->mButtons.size(), 4u);
    ButtonWidget* a = panel->mButtons[L"a"];
    // The given point is the one named by the alignment, not the top left corner. Right at 500
    // with a width of 100 gives 400, and centre at 100 with a height of 40 gives 80.
    EXPECT_EQ(a->mX, 400);
    EXPECT_EQ(a->mY, 80);
    // The margin of 10 is taken off both sides: 100 - 2 * 10 = 80.
    EXPECT_EQ(a->mLabelWidth, 80);
    // No down image: the normal one serves, and the label stays put when pressed.
    EXPECT_EQ(a->mDownImage, a->mNormalImage);
    EXPECT_EQ(a->mPressedLabelOffsetX, 0);
    ButtonWidget* b = panel->mButtons[L"b"];
    // Aligned by its bottom at 100, an image 20 high starts at 80.
    EXPECT_EQ(b->mY, 80);
    EXPECT_EQ(b->mNormalImage, gImageMap().Get(L"pic"));
    auto* c = static_cast<ToolbarButton*>(panel->mButtons[L"c"]);
    // disabled="1" changes only the look; the button's own flag stays off, and the image is the
    // general one because "plain" has none of its own.
    EXPECT_FALSE(c->mDisabled);
    EXPECT_EQ(c->mNormalImage, gImageMap().Get(L"DisabledItemButtonUp"));
    auto* d = static_cast<ToolbarButton*>(panel->mButtons[L"d"]);
    // The script's icon name gets the prefix "icon_" before it is looked up.
    EXPECT_EQ(d->mIcon, gImageMap().Get(L"icon_star"));
}

TEST_F(ToolbarPanelTest, StallInfoSetsTheUpgradeVariablesAndNoOutputsForAnUpgradeWithout)
{
    GameData& data = gGameData();
    StallType type;
    type.mName = L"kiosk";
    StallUpgrade first;
    first.mName = L"kiosk";
    first.mPrice = 30;
    first.mAppeal = 2;
    first.mOutputs = {L"tea"};
    first.mInputs = {L"leaves"};
    StallUpgrade second;
    second.mName = L"big_kiosk";
    second.mPrice = 70;
    type.mUpgrades = {first, second};
    // Stores a copy, so both upgrades have to be in the type by now.
    data.mStallTypes.push_back(type);
    // The two numbers are positions, first of the stall type and then of the upgrade within it, so
    // they must match the order in which the vectors were filled.
    data.mUpgradeIndex[L"kiosk"] = UpgradeRef{0, 0};
    data.mUpgradeIndex[L"big_kiosk"] = UpgradeRef{0, 1};
    data.mCommodities[L"tea"] = Commodity{L"tea", 4};
    LoadScripts(R"(<animations>
      <animation name="first"><get-stall-info name="kiosk" price-string="no_such_key"/></animation>
      <animation name="second"><get-stall-info name="big_kiosk"/></animation>
    </animations>)");
    ToolbarInterface* panel = StartPanel(L"first");
    // The upgrade list covers the whole stall type, the asked one included, which gives 2 entries.
    // "leaves" has no entry among the commodities and is still listed as an input.
    const std::map<std::wstring, std::wstring> expected = {
        {L"stall-group-name", L"kiosk"}, {L"stall-available", L"0"}, {L"description", L"kiosk_info"},
        {L"stall-has-appeal", L"1"}, {L"stall-outputs", L"1"}, {L"output-0", L"tea"}, {L"stall-inputs", L"1"},
        {L"input-0", L"leaves"}, {L"stall-upgrades", L"2"}, {L"upgrade-0", L"kiosk"}, {L"upgrade-1", L"big_kiosk"}};
    for (const auto& [name, value] : expected)
        EXPECT_EQ(Variable(panel, name.c_str()), value) << name;
    // Only its presence is checked, not its text.
    EXPECT_NE(Variable(panel, L"output-0-price"), L"<none>");

    // A panel has its own variables, so the output set for the first one must not show up here.
    ToolbarInterface* other = StartPanel(L"second");
    EXPECT_EQ(Variable(other, L"stall-outputs"), L"0");
    EXPECT_EQ(Variable(other, L"stall-has-appeal"), L"0");
    EXPECT_EQ(Variable(other, L"output-0"), L"<none>");
}

TEST_F(ToolbarPanelTest, MeterFillsInFiftyStepsEmptiesInTwentyFiveAndKeepsItsValueOnceTheHandleGoes)
{
    float value = 0;
    // Held by a pointer so that it can be destroyed below while the meter lives on.
    auto handle = std::make_unique<LiveFloatHandle>(&value);
    Meter meter(0, 0, handle->GetHandle(), nullptr, nullptr);
    EXPECT_EQ(meter.mShown, 0.0f);
    value = 1;
    int steps = 0;
    // The limit of 1000 ends the loop even if the meter never fills.
    while (meter.mShown < 1.0f && steps < 1000) {
        meter.OnUpdateFrame(1);
        ++steps;
        ASSERT_LE(meter.mShown, 1.0f);
    }
    // Fifty steps for the whole range means 0.02 for each unit of time; on the way down it is 1 /
    // 25 = 0.04.
    EXPECT_EQ(steps, 50);
    value = 0;
    meter.OnUpdateFrame(20);  // 0.8 down
    EXPECT_NEAR(meter.mShown, 0.2f, 1e-5);
    // Another 0.8 down from 0.2 would give -0.6, so the meter has to stop at its target.
    meter.OnUpdateFrame(20);  // would overshoot
    EXPECT_EQ(meter.mShown, 0.0f);
    // Changed just before the handle goes: a meter that still read it would rise by 10 * 0.02 to
    // 0.2.
    value = 0.5f;
    handle.reset();
    meter.OnUpdateFrame(10);
    EXPECT_EQ(meter.mShown, 0.0f);
}

TEST_F(ToolbarPanelTest, RestartKeepsTheHoveredButtonAndAMeterRebuiltAlike)
{
    mImages.Add(L"plainUp", 100, 40, 0xff808080);
    mImages.Add(L"bar", 50, 10, 0xff808080);
    float progress = 1;
    LiveFloatHandle handle(&progress);
    LoadScripts(R"(<animations>
      <animation name="p">
        <toolbar type="plain" x="10" y="10" button="a" action="go" hover="hovered"/>
        <toolbar type="plain" x="10" y="100" button="b" action="other"/>
        <meter x="0" y="300" value="watched" base="bar" front="bar"/>
      </animation>
      <animation name="hovered"><define seen="1"/></animation>
    </animations>)");
    ToolbarInterface* panel = new ToolbarInterface(L"p");
    // Set before the panel is added, since the meter command reads it as soon as the script runs.
    // That is why StartPanel is not used here.
    panel->SetVariable(L"watched", handle.GetText());
    {
        WidgetPassScope pass;
        mManager.AddWidget(panel);
    }
    ButtonWidget* a = panel->mButtons[L"a"];
    ButtonWidget* b = panel->mButtons[L"b"];
    // The meter is filed under the text of its handle, which is the variable's value and not the
    // name "watched".
    auto* meter = static_cast<Meter*>(panel->mNamedWidgets[handle.GetText()]);
    // A mark that differs from the live value of 1, to see afterwards whether the shown value was
    // carried over.
    meter->mShown = 0.25f;
    {
        WidgetPassScope pass;
        // Button a covers 10 to 110 across and 10 to 50 down, so 20, 20 is over it and well above
        // b, which starts at 100.
        mManager.MouseMove(20, 20);
    }
    ASSERT_TRUE(a->mIsOver);
    // Overwrites what the first hover left, so the 1 found after Restart proves that the hover
    // script ran again.
    panel->SetVariable(L"seen", L"0");
    {
        WidgetPassScope pass;
        panel->Restart();
    }
    EXPECT_EQ(panel->mButtons[L"a"], a);
    EXPECT_NE(panel->mButtons[L"b"], b);
    EXPECT_EQ(panel->FindButton(L"a")->mButton, a);
    EXPECT_EQ(*panel->FindVariable(L"seen"), L"1");
    EXPECT_EQ(*panel->FindVariable(L"button-id"), L"a");
    EXPECT_EQ(panel->mNamedWidgets[handle.GetText()], meter);
    EXPECT_EQ(meter->mShown, 0.25f);
    // The kept meter has to be back under the panel, not just remembered in the map.
    EXPECT_EQ(meter->mParent, panel);
}

TEST(ShownTimeTest, TheCompleteScreenRoundsUpAndTheFailedOneDoesNot)
{
    // One centisecond rounds up to a full second, while 5999 without rounding stays at 0:59. Exact
    // values such as 0 and 6000 are not raised, and 6001 rounds up across the minute to 1:01.
    const struct {
        int centiseconds;
        bool roundUp;
        int minutes, seconds;
    } cases[] = {{1, true, 0, 1}, {5999, false, 0, 59}, {6000, true, 1, 0}, {0, true, 0, 0}, {6001, true, 1, 1}};
    for (const auto& c : cases) {
        const ShownTime shown = ToShownTime(c.centiseconds, c.roundUp);
        EXPECT_EQ(shown.mMinutes, c.minutes) << c.centiseconds;
        EXPECT_EQ(shown.mSeconds, c.seconds) << c.centiseconds;
    }
}

}  // namespace
