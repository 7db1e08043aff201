/*
 * Turns the player's progress and the level, grid and text tables into what the level map and the
 * intro display. Levels are indexes from 0 here and become numbers from 1 only in displayed text.
 * An index outside a table gives an empty text, a null or a zero, so callers need no check of
 * their own.
 */
#include "game/screens/LevelMap.h"

#include "base/StringUtils.h"
#include "base/TemplateFormat.h"
#include "game/world/GridDefinition.h"
#include "game/world/LevelDefinition.h"
#include "resources/Localization.h"

namespace {

// The pointer leads into the shared list, so use it at once and do not keep it across a reload.
const LevelDefinition* FindLevel(int level)
{
    if (level < 0 || size_t(level) >= gLevelDefinitions().size())
        return nullptr;
    return &gLevelDefinitions()[size_t(level)];
}

}  // namespace

// With 5 points, 4 levels and last level 2, points 0 to 2 get buttons; with last level 9, points 0
// to 3 do. Buttons thus form an unbroken run from 0, and LevelSelectMenu relies on this to use a
// button's index as its level.
std::vector<LevelMapPoint> PlanLevelMap(ProfileState& state, size_t points, size_t levels)
{
    static const wchar_t* const kButtonImages[3] = {L"CurrentButton", L"SelectButton", L"ExpertSelectButton"};
    std::vector<LevelMapPoint> plan(points);
    for (size_t i = 0; i < points; ++i) {
        const int level = int(i);
        // A point beyond levels.xml would open the intro of a missing level.
        if (level > state.mLastLevel || i >= levels) {
            plan[i].mImage = L"SelectButtonEmpty";
            continue;
        }
        const int levelState = state.mLevelStates[level];
        plan[i].mButton = true;
        // A state outside 0 to 2 falls back to the first image.
        plan[i].mImage = kButtonImages[levelState >= 0 && levelState <= 2 ? levelState : 0];
    }
    return plan;
}

int FirstSelectedLevel(const ProfileState& state, size_t buttons)
{
    if (buttons == 0)
        return -1;
    if (state.mLastLevel < 0)
        return 0;
    // Last level 7 with 5 buttons selects 4.
    return std::min(state.mLastLevel, int(buttons) - 1);
}

std::wstring LevelBackgroundName(int level)
{
    if (level < 0 || size_t(level) >= gGridDefinitions().size())
        return std::wstring();
    return gGridDefinitions()[size_t(level)].mBackground;
}

// The state is not const because looking up a level without an entry adds one. Level 2 in state 1
// shows number 3 and the text "level_progress1".
LevelInfoTexts MakeLevelInfoTexts(ProfileState& state, int level)
{
    LevelInfoTexts texts;
    texts.mLevel = FormatTemplateOrLiteral(Localization::GetText(L"level_select_levelnum"), {level + 1});
    const std::wstring background = LevelBackgroundName(level);
    if (!background.empty())
        texts.mCountry = Localization::GetText(background);
    texts.mComplete = Localization::GetText(FormatString(L"level_progress%d", state.mLevelStates[level]));
    return texts;
}

// Counting stops at the first goal with a prerequisite: free, free, dependent, free gives 2.
int CountLeadingFreeGoals(int level)
{
    const LevelDefinition* definition = FindLevel(level);
    if (!definition)
        return 0;
    int count = 0;
    for (const GoalDefinition& goal : definition->mGoals) {
        if (!goal.mRequires.empty())
            break;
        ++count;
    }
    return count;
}

std::wstring GoalLongText(int level, int goal)
{
    const LevelDefinition* definition = FindLevel(level);
    if (!definition || goal < 0 || size_t(goal) >= definition->mGoals.size())
        return std::wstring();
    return definition->mGoals[size_t(goal)].GetText(false);
}

std::wstring FormatLevelTitle(int level)
{
    return FormatTemplateOrLiteral(Localization::GetText(L"level"), {level + 1});
}
