/*
 * Checks the rules behind the menus without opening a screen: achievement medals, level map
 * points, level texts and options layout. Most tests walk a table of inputs and expected results
 * through one function. The achievement and map functions also change the ProfileState they are
 * given, so the tests look at the state afterwards as well. The text tests read global tables that
 * their fixture fills before each test and empties after it.
 */
#include <gtest/gtest.h>

#include "game/screens/Achievements.h"
#include "game/screens/LevelMap.h"
#include "game/screens/OptionsLayout.h"
#include "game/world/GridDefinition.h"
#include "game/world/LevelDefinition.h"
#include "resources/Localization.h"

namespace {

TEST(Achievements, LookupSetsTheMenusVariablesAndClearsNew)
{
    // One state serves all the cases, so their order matters: the first Sweeper lookup reports new
    // as "1" and clears it, and the second therefore gets "0". Odd's level 7 is reported as it is
    // but still takes the gold picture. Never has no entry, and its lookup adds one.
    ProfileState state;
    state.mAchievements[L"Sweeper"] = {4, 1, true};
    state.mAchievements[L"Chef"] = {9, 2, false};
    state.mAchievements[L"Odd"] = {1, 7, false};
    struct Case {
        const wchar_t* name;
        const wchar_t *level, *image, *highlight, *isNew;
    } cases[] = {
        {L"Sweeper", L"1", L"Sweeper_silver", L"Sweeper_highlight", L"1"},
        {L"Sweeper", L"1", L"Sweeper_silver", L"Sweeper_highlight", L"0"},
        {L"Chef", L"2", L"Chef_gold", L"Chef_highlight", L"0"},
        {L"Odd", L"7", L"Odd_gold", L"Odd_highlight", L"0"},
        {L"Never", L"0", L"Never_outline", L"Never_highlight", L"0"},
    };
    for (const Case& c : cases) {
        AchievementLookup lookup = LookupAchievement(state, c.name);
        EXPECT_EQ(lookup.mLevel, c.level);
        EXPECT_EQ(lookup.mImage, c.image);
        EXPECT_EQ(lookup.mHighlight, c.highlight);
        EXPECT_EQ(lookup.mNew, c.isNew) << "after " << lookup.mImage.size();
    }
    const AchievementProgress& added = state.mAchievements.at(L"Never");
    EXPECT_EQ(added.mTally, 0);
    EXPECT_EQ(added.mLevel, 0);
    EXPECT_FALSE(added.mIsNew);
    // A level below zero gets the same suffix as level 0.
    EXPECT_EQ(MedalImageSuffix(-3), L"_outline");
}

TEST(LevelMap, PointsGetButtonsForReachedLevelsOfLevelsXmlOnly)
{
    // In the second case levels 0 to 2 are reached: state 2 gives the expert picture, 1 the plain
    // one, and a missing state the current one, while point 3 lies past lastLevel and gets no
    // button. In the third case point 2 is reached, but there are only two levels, so it stays
    // empty. An unknown state such as 9 counts as current.
    struct Case {
        int lastLevel;
        std::map<int, int> states;
        size_t points, levels;
        std::vector<std::wstring> images;  // "*" marks a button
    } cases[] = {
        {0, {}, 4, 4, {L"*CurrentButton", L"SelectButtonEmpty", L"SelectButtonEmpty", L"SelectButtonEmpty"}},
        {2, {{0, 2}, {1, 1}}, 4, 4, {L"*ExpertSelectButton", L"*SelectButton", L"*CurrentButton", L"SelectButtonEmpty"}},
        {3, {{0, 1}}, 3, 2, {L"*SelectButton", L"*CurrentButton", L"SelectButtonEmpty"}},
        {1, {{0, 9}}, 2, 2, {L"*CurrentButton", L"*CurrentButton"}},
        {-1, {}, 2, 2, {L"SelectButtonEmpty", L"SelectButtonEmpty"}},
    };
    for (const Case& c : cases) {
        ProfileState state;
        state.mLastLevel = c.lastLevel;
        state.mLevelStates = c.states;
        std::vector<LevelMapPoint> plan = PlanLevelMap(state, c.points, c.levels);
        ASSERT_EQ(plan.size(), c.images.size());
        for (size_t i = 0; i < plan.size(); ++i)
            EXPECT_EQ((plan[i].mButton ? L"*" : L"") + plan[i].mImage, c.images[i]) << c.lastLevel << " point " << i;
        // Planning adds an entry for each reached level that had none. The bound is the lower of
        // lastLevel and the last level index, so lastLevel 3 with 2 levels checks 0 and 1, and
        // lastLevel -1 checks nothing.
        for (int i = 0; i <= std::min(c.lastLevel, int(c.levels) - 1); ++i)
            EXPECT_TRUE(state.mLevelStates.count(i)) << "entered as read";
    }
}

TEST(LevelMap, FirstSelectionStaysWithinTheButtons)
{
    // The result is held between 0 and the last button: 7 with 5 buttons gives 4, and -1 gives 0.
    // With no buttons there is no valid index, hence -1.
    struct Case {
        int lastLevel;
        size_t buttons;
        int selected;
    } cases[] = {{3, 5, 3}, {7, 5, 4}, {2, 0, -1}, {-1, 3, 0}};
    for (const Case& c : cases) {
        ProfileState state;
        state.mLastLevel = c.lastLevel;
        EXPECT_EQ(FirstSelectedLevel(state, c.buttons), c.selected) << c.lastLevel << " " << c.buttons;
    }
}

// Fills the global text, grid and level tables with two small levels. TearDown empties them so
// that later tests don't see these entries.
class LevelTexts : public testing::Test {
protected:
    void SetUp() override
    {
        gLocalizedTextMap().Clear();
        gLocalizedTextMap().Set(L"level_select_levelnum", L"Fair %d");
        gLocalizedTextMap().Set(L"Meadow", L"Green Meadow");
        gLocalizedTextMap().Set(L"level_progress0", L"Not yet played");
        gLocalizedTextMap().Set(L"level_progress2", L"Expert!");
        gLocalizedTextMap().Set(L"level", L"Level %d");
        gGridDefinitions().resize(2);
        gGridDefinitions()[0].mBackground = L"Meadow";
        gLevelDefinitions().resize(2);
        GoalDefinition free, bound;
        bound.mRequires = {0};
        // Level 0 has a free goal after the bound one, so a count of all free goals would give 3
        // where the leading ones are 2. Level 1 starts with a bound goal and gives 0.
        gLevelDefinitions()[0].mGoals = {free, free, bound, free};
        gLevelDefinitions()[1].mGoals = {bound, free};
    }
    void TearDown() override
    {
        gLocalizedTextMap().Clear();
        gGridDefinitions().clear();
        gLevelDefinitions().clear();
    }
};

TEST_F(LevelTexts, InfoLinesOfASelectedLevel)
{
    ProfileState state;
    // Level 1 has no state and so reads the text for progress 0. Level numbers are shown one
    // higher than their index.
    state.mLevelStates[0] = 2;
    LevelInfoTexts texts = MakeLevelInfoTexts(state, 0);
    EXPECT_EQ(texts.mLevel, L"Fair 1");
    EXPECT_EQ(texts.mCountry, L"Green Meadow");
    EXPECT_EQ(texts.mComplete, L"Expert!");
    texts = MakeLevelInfoTexts(state, 1);
    EXPECT_EQ(texts.mLevel, L"Fair 2");
    EXPECT_EQ(texts.mCountry, L"") << "a grid without a background";
    EXPECT_EQ(texts.mComplete, L"Not yet played");
}

TEST_F(LevelTexts, ATemplateThatDoesNotFitIsShownAsItStands)
{
    // Neither template takes exactly one integer, so the text must come back unformatted; passing
    // it to a printf-style call would read arguments that aren't there.
    gLocalizedTextMap().Set(L"level_select_levelnum", L"Fair %s %n");
    gLocalizedTextMap().Set(L"level", L"%d of %d");
    ProfileState state;
    EXPECT_EQ(MakeLevelInfoTexts(state, 0).mLevel, L"Fair %s %n");
    EXPECT_EQ(FormatLevelTitle(4), L"%d of %d");
}

TEST_F(LevelTexts, IntroGoalsStopAtTheFirstGoalWithPrerequisites)
{
    EXPECT_EQ(CountLeadingFreeGoals(0), 2);
    EXPECT_EQ(CountLeadingFreeGoals(1), 0);
    EXPECT_EQ(CountLeadingFreeGoals(5), 0);
    EXPECT_EQ(FormatLevelTitle(0), L"Level 1");
    // Level 0 has goals 0 to 3, so 4 is the first index past the end.
    EXPECT_EQ(GoalLongText(0, 4), L"") << "outside the goals";
    EXPECT_EQ(GoalLongText(0, -1), L"");
    EXPECT_EQ(GoalLongText(9, 0), L"");
}

TEST(OptionsLayout, PositionsOfTheControlsAndTheirLabels)
{
    OptionsLayout layout = MakeOptionsLayout(600, 241);
    EXPECT_EQ(layout.mSliderX, 300 - 120 + 60);
    EXPECT_EQ(layout.mCheckboxX, layout.mSliderX - 60);
    EXPECT_EQ(layout.mSliderY[0], 110);
    EXPECT_EQ(layout.mSliderY[2], 166);
    EXPECT_EQ(layout.mCheckboxY[1], 239);
    // The label sits 10 left of the slider's x and 22 below its y; a checkbox label sits 39 right
    // and 26 below.
    LabelAnchor slider = SliderLabelAnchor(240, 138, 32);
    EXPECT_EQ(slider.mX, 230);
    EXPECT_EQ(slider.mY, 160);
    LabelAnchor box = CheckboxLabelAnchor(180, 272, 32);
    EXPECT_EQ(box.mX, 219);
    EXPECT_EQ(box.mY, 298);
}

TEST(OptionsLayout, MouseSliderMapsToSpeedsOneToTwenty)
{
    struct Case {
        double value;
        // These values fit 1 + 19 * value rounded to the nearest integer: 0.02 gives 1.38 and so
        // 1, 0.03 gives 1.57 and so 2, and 0.5 gives 10.5 and so 11.
        int speed;
    } cases[] = {{0, 1}, {1, 20}, {0.5, 11}, {0.02, 1}, {0.03, 2}, {0.999, 20}};
    for (const Case& c : cases)
        EXPECT_EQ(MouseSpeedFromSlider(c.value), c.speed) << c.value;
    // The way back is (speed - 1) / 19, so a slider left at 0.5 returns at about 0.526, which
    // still maps to speed 11.
    EXPECT_DOUBLE_EQ(SliderFromMouseSpeed(11), 10.0 / 19.0);
    EXPECT_DOUBLE_EQ(SliderFromMouseSpeed(1), 0.0);
}

}  // namespace
