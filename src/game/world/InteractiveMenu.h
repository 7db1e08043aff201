#pragma once
// The in-game menu base: plays the level music, keeps the action widget that is running
// and shows the notices of the grid, its items and the actions. The level screen is its
// one kind; it says which goal tracker the level has.
//
// It stands on AnimationWidget until the menu base joins the tree; it then derives
// from Menu as every screen does.

#include <string>
#include <vector>

#include "animation/Animation.h"
#include "game/world/GridManager.h"

class Action;
class GoalTracker;

class InteractiveMenu : public AnimationWidget, public GridManager {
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
