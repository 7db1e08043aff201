#pragma once
// The achievement menu, which asks achievement by achievement for its medal image and
// whether it is new, and the credits with the player's play time.

#include "animation/Menu.h"

class AchievementMenu : public InterpreterMenu {
public:
    // showNew: opened right after a level that earned or raised an achievement.
    explicit AchievementMenu(bool showNew);
    int RunCustomCommand(const ScriptCommand& command) override;
    void HandleAction(const std::wstring& action, const std::wstring& parameter, int object) override;
};

class CreditsMenu : public InterpreterMenu {
public:
    CreditsMenu();
    void HandleAction(const std::wstring& action, const std::wstring& parameter, int object) override;
};
