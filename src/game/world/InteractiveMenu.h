#pragma once
// The in-game menu base: plays the level music, keeps the action widget that is running
// and shows the notices of the grid, its items and the actions. The level screen is its
// one kind; it says which goal tracker the level has.

#include <functional>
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
    // The level's end screens; the level screen shows them.
    virtual void ShowLevelComplete() {}
    virtual void ShowLevelFailed() {}
    // Runs the call once the traversal that asked for it has returned: at the start of the
    // screen's next update or frame, before any of its children.
    void CallAfterTraversal(std::function<void()> call);
    void Update() override;
    void UpdateFrame(float steps) override;

    // The running action: the last one added that started and has not gone yet.
    Action* mAction = nullptr;
    Widget* mToolbar = nullptr;

private:
    void RunDeferredCalls();
    std::vector<std::function<void()>> mDeferredCalls;
};
