#pragma once
// The menu in which a level is played: the level's grid, HUD and toolbar (the tutorial's
// kinds of them, and the tutorial, on a level with a tutorial script), the hand-off to the result screen
// over the frozen level, and four typed developer codes.

#include <string>

#include "game/world/InteractiveMenu.h"

class Hud;
class Tutorial;

class PlayLevelMenu : public InteractiveMenu {
public:
    explicit PlayLevelMenu(int level);

    void RemoveWidget(Widget* child) override;
    void KeyChar(wchar_t ch) override;
    void RemovedFromManager(WidgetManager* manager) override;
    GoalTracker* GetGoalTracker() override;

    void ShowLevelComplete() override;
    void ShowLevelFailed() override;

    int mLevel;
    Hud* mHud = nullptr;
    Tutorial* mTutorial = nullptr;

private:
    // Ends the level by a developer code; nothing once the level is over.
    void EndByCode(bool won);
    void FreezeForResult();
};
