#pragma once
// The in-game menu base: plays the level music, keeps the action widget that is running
// and shows the notices of the grid, its items and the actions. The level screen is its
// one kind; it says which goal tracker the level has.

#include <string>
#include <vector>

#include "animation/Menu.h"
#include "game/world/GridManager.h"

class Action;
class GoalTracker;

class InteractiveMenu : public Menu, public GridManager {
public:
    InteractiveMenu();

    void AddWidget(Widget* child) override;
    void RemoveWidget(Widget* child) override;
    virtual GoalTracker* GetGoalTracker() = 0;
    void ShowNotices(const std::vector<std::wstring>& texts) override;

    // Asks the running action, if any, to remove itself (no refund).
    void RemoveAction();

    Action* mAction = nullptr;
    Widget* mToolbar = nullptr;
};
