#pragma once
// The screens over a finished level: level complete (or completed at expert level),
// level failed, and the final screen after the last level. Their scripts place the
// buttons through the menus' commands and show the variables the menus fill.

#include <string>
#include <vector>

#include "animation/Menu.h"
#include "game/world/Hud.h"

class ButtonWidget;

// The remaining time as minutes and seconds; rounded up to whole seconds when asked.
struct ShownTime {
    int mMinutes;
    int mSeconds;
};
ShownTime ToShownTime(int centiseconds, bool roundUp);

class LevelCompleteMenu : public InterpreterMenu {
public:
    LevelCompleteMenu(int level, const std::vector<GoalStatus>& goals, int timeLeft, bool expert,
                      bool showAchievements);

    void ButtonClicked(int id) override;
    int RunCustomCommand(const ScriptCommand& command) override;

    ButtonWidget* mOkButton = nullptr;
    ButtonWidget* mQuitButton = nullptr;
    ButtonWidget* mContinueButton = nullptr;
    int mLevel;
    bool mExpert;
    bool mShowAchievements;
    std::vector<GoalStatus> mGoals;
};

class LevelFailMenu : public InterpreterMenu {
public:
    LevelFailMenu(int level, const std::vector<GoalStatus>& goals, int time);

    void ButtonClicked(int id) override;
    int RunCustomCommand(const ScriptCommand& command) override;

    ButtonWidget* mRetryButton = nullptr;
    ButtonWidget* mQuitButton = nullptr;
    int mLevel;
    std::vector<GoalStatus> mGoals;
};

class FinalMenu : public InterpreterMenu {
public:
    FinalMenu();

    void ButtonClicked(int id) override;
    int RunCustomCommand(const ScriptCommand& command) override;

    ButtonWidget* mOkButton = nullptr;
};
