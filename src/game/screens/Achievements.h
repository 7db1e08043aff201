#pragma once
// What the achievement menu learns of one achievement: its medal level, the medal
// image in that state, the highlight image and whether it is new. Asking clears the
// new flag, so each award is shown as new once.

#include <string>

#include "game/screens/Profile.h"

// "_outline" (0), "_silver" (1), "_gold" (2); a stored level outside 0..2 takes the nearest.
const std::wstring& MedalImageSuffix(int level);

struct AchievementLookup {
    std::wstring mLevel;      // "%d"
    std::wstring mImage;      // name + medal suffix
    std::wstring mHighlight;  // name + "_highlight"
    std::wstring mNew;        // "1" or "0"
};

// Enters {0, 0, false} for a name the state does not hold.
AchievementLookup LookupAchievement(ProfileState& state, const std::wstring& name);
