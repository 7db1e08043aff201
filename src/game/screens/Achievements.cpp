/*
 * Turns stored achievement progress into the strings a menu shows, changing that progress as it
 * does so.
 */
#include "game/screens/Achievements.h"

#include <algorithm>

const std::wstring& MedalImageSuffix(int level)
{
    static const std::wstring suffixes[3] = {L"_outline", L"_silver", L"_gold"};
    return suffixes[std::clamp(level, 0, 2)];
}

AchievementLookup LookupAchievement(ProfileState& state, const std::wstring& name)
{
    AchievementProgress& progress = state.mAchievements[name];
    // The new flag is copied into the result before it is cleared below.
    AchievementLookup lookup{std::to_wstring(progress.mLevel), name + MedalImageSuffix(progress.mLevel),
                             name + L"_highlight", progress.mIsNew ? L"1" : L"0"};
    progress.mIsNew = false;
    return lookup;
}
