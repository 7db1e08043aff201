#pragma once
// The rules of the level map and the level intro that do not depend on widgets: which
// image each map point gets, the three info lines of a level, and the intro's texts.

#include <string>
#include <vector>

#include "game/screens/Profile.h"

struct LevelMapPoint {
    bool mButton = false;  // a reachable level of levels.xml
    std::wstring mImage;   // the button's base image, or the plain image
};

// One entry per point: points up to the last reached level that are levels of
// levels.xml get a button on "CurrentButton", "SelectButton" or "ExpertSelectButton"
// by the level's state (entered as 0 when missing); every other point "SelectButtonEmpty".
std::vector<LevelMapPoint> PlanLevelMap(ProfileState& state, size_t points, size_t levels);

// The level to select first: the last reached level, kept within the buttons made;
// -1 when there are none.
int FirstSelectedLevel(const ProfileState& state, size_t buttons);

struct LevelInfoTexts {
    std::wstring mLevel;     // "level_select_levelnum" with the level's number from 1
    std::wstring mCountry;   // the text named by the level's grid background
    std::wstring mComplete;  // "level_progress<state>"
};
LevelInfoTexts MakeLevelInfoTexts(ProfileState& state, int level);

// The background name of the level's grid layout, empty for a level without one.
std::wstring LevelBackgroundName(int level);

// The number of goals at the start of the level's list that have no prerequisites.
int CountLeadingFreeGoals(int level);
// The long text of the level's goal, empty for an index outside its goals.
std::wstring GoalLongText(int level, int goal);
// "level" with the level's number from 1.
std::wstring FormatLevelTitle(int level);
