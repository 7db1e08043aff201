/*
 * Reads the level and text tables into their global containers before each test and checks what
 * arrives there. The tests follow numbers into their ranges, goal attributes into type, kind, item
 * and quantity, quantities into singular or plural goal texts, and level texts into numbered keys.
 */
#include "game/world/LevelDefinition.h"

#include <gtest/gtest.h>

#include <climits>

#include "WorldTables.h"
#include "game/world/TruncateToInt.h"

namespace {

class LevelDefinitionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Reading appends, so without this the second test in a process would find eight levels
        // instead of four.
        gLevelDefinitions().clear();
        gLocalizedTextMap().Clear();
        worldtest::LoadTable<LevelStats>();
        worldtest::LoadTable<MyLocalization>();
    }
};

}  // namespace

TEST_F(LevelDefinitionTest, LevelsWithTheirTimesCashWorkersAndFeatures)
{
    std::vector<LevelDefinition>& levels = gLevelDefinitions();
    ASSERT_EQ(levels.size(), 4u);
    const LevelDefinition& first = levels[0];
    EXPECT_EQ(first.mTime, 30000);
    EXPECT_EQ(first.mExpert, 18000);
    EXPECT_EQ(first.mCash, 500);
    EXPECT_EQ(first.mIntroIcon, L"icon0");
    EXPECT_EQ(first.mDisabledFeatures, (std::set<std::wstring>{L"thirst", L"trash"}))
        << "a repeated feature is one entry; one before the first level goes nowhere";

    // Workers: a real truncated toward zero, clamped into the int range.
    struct Case {
        size_t level;
        int workers;
    } cases[] = {{0, 2}, {1, -2}, {2, INT_MAX}, {3, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(levels[c.level].mWorkers, c.workers) << c.level;
    // The last two values lie one past each end of the range, 2147483647 and -2147483648;
    // converting them with a plain cast would be undefined.
    for (double value : {1e300, -1e300, 2147483648.0, -2147483649.0})
        EXPECT_EQ(TruncateToInt(value), value > 0 ? INT_MAX : INT_MIN) << value;
}

TEST_F(LevelDefinitionTest, GoalsTheirItemsKindsAndQuantities)
{
    struct Case {
        const wchar_t* type;
        const wchar_t* kind;
        const wchar_t* item;
        int amount, quantity;
        // True where the quantity was filled in and not read. In these cases a filled-in quantity
        // is 1, while the cash and achieve goals keep 0 and are not marked.
        bool defaulted;
        std::vector<int> requires_;
    } cases[] = {
        {L"sell", L"commodity", L"popcorn", 0, 1, true, {}},
        {L"sell", L"commodity", L"popcorn", 0, 5, false, {0, -1}},
        {L"cash", L"type", L"", 1000, 0, false, {}},
        {L"own", L"stall", L"stall", 0, 3, false, {}},
        {L"do", L"action", L"tutorial_build", 0, 1, true, {}},
        {L"buy", L"commodity", L"corn", 0, 1, true, {}},  // an empty attribute is passed over
        {L"own", L"stall", L"cart", 0, 1, true, {}},      // stall comes before worker
        {L"achieve", L"type", L"customer", 0, 0, false, {}},
        {L"buy", L"type", L"", 0, 1, true, {}},
    };
    const std::vector<GoalDefinition>& goals = gLevelDefinitions()[0].mGoals;
    // One index runs through both lists below, so their sizes have to agree first.
    ASSERT_EQ(goals.size(), std::size(cases)) << "a goal before the first level goes nowhere";
    for (size_t i = 0; i < goals.size(); ++i) {
        const Case& c = cases[i];
        EXPECT_EQ(goals[i].mType, c.type) << i;
        EXPECT_EQ(goals[i].mKind, c.kind) << i;
        EXPECT_EQ(goals[i].mItem, c.item) << i;
        EXPECT_EQ(goals[i].mAmount, c.amount) << i;
        EXPECT_EQ(goals[i].mQuantity, c.quantity) << i;
        EXPECT_EQ(goals[i].mQuantityDefaulted, c.defaulted) << i;
        EXPECT_EQ(goals[i].mRequires, c.requires_) << i;
    }
}

TEST_F(LevelDefinitionTest, GoalTextsFromTheirTemplatesAndItems)
{
    struct Case {
        // Index into the goals of level 0, in the order of the cases in the test above.
        size_t goal;
        const wchar_t* longText;
        const wchar_t* shortText;
    } cases[] = {
        {0, L"Sell one bag of popcorn (1)", L"Sell one popcorn (1)"},
        {1, L"Sell 5 bags of popcorn", L"Sell 5 popcorns"},
        {2, L"Hold $1000 (0 nothing)", L"Hold $1000 (0 )"},  // the item texts "_plural", "_short_plural"
        {3, L"Own 3 stalls", L"Own 3 "},
        {4, L"Build a stall on a plot", L"Build"},
        {8, L"", L""},  // no template under "buy_singular_rule"
    };
    // The quantity picks the wording: goal 0 with 1 reads "one bag", goal 1 with 5 reads "5 bags".
    // Passing true asks for the short form. A goal without a template gives an empty text in both
    // forms.
    const std::vector<GoalDefinition>& goals = gLevelDefinitions()[0].mGoals;
    for (const Case& c : cases) {
        EXPECT_EQ(goals[c.goal].GetText(false), c.longText) << c.goal;
        EXPECT_EQ(goals[c.goal].GetText(true), c.shortText) << c.goal;
    }
}

TEST_F(LevelDefinitionTest, LevelTextsAreNumberedByTheirLevelElement)
{
    // The number starts at -1 and goes up with each level element, so a text ahead of the first is
    // stored under "level-1_" and those of the first element under "level0_". The keys "hint" and
    // "complete" carry no prefix.
    struct Case {
        const wchar_t* key;
        const wchar_t* text;
    } cases[] = {
        {L"level-1_intro", L"before the first level"},
        {L"level0_intro", L"one"},
        {L"level0_complete", L"two"},
        {L"level0_expert", L"three"},
        {L"level0_fail", L"four"},
        {L"hint", L"kept as it is"},
        {L"level1_fail", L"five"},
        {L"complete", L"an id keeps its tag"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Localization::GetText(c.key), c.text) << c.key;
    // Neither the enclosing element's name nor the unprefixed tag may turn up as a key of its own.
    EXPECT_FALSE(gLocalizedTextMap().Contains(L"level"));
    EXPECT_FALSE(gLocalizedTextMap().Contains(L"intro"));
}

TEST_F(LevelDefinitionTest, ReadingAgainAppendsTheLevels)
{
    // The fixture has read the table once, so this second reading makes 4 + 4 levels.
    worldtest::LoadTable<LevelStats>();
    EXPECT_EQ(gLevelDefinitions().size(), 8u);
}
