#pragma once
// A player's action on the level (build, upgrade, demolish, a delivery round...): a
// widget of the level screen that lives while the action runs. The grid items show
// its name and progress and offer its cancel; the level screen removes it at the end.

#include <string>
#include <vector>

#include "animation/LiveValues.h"
#include "animation/PassiveWidget.h"

class InteractiveMenu;

class Action : public PassiveWidget {
public:
    explicit Action(InteractiveMenu* owner);

    virtual void Cancel();
    virtual bool CanCancel() { return false; }
    // Logs the end and refreshes the panels, which drop the finished action.
    void RemovedFromManager(WidgetManager* manager) override;

    std::wstring mName;
    float mProgress = 0;
    InteractiveMenu* mOwner;
    // The number under which scripts watch mProgress.
    LiveFloatHandle mProgressHandle{&mProgress};
};

// Names the action, logs it and adds it to its owner, as the toolbar does with the actions
// it makes; the owner remembers it as its running action.
void LaunchAction(Action* action, const std::wstring& name);

// The live action a script's number names ("action-ptr"); null for a number that names none.
Action* FindAction(int objectNumber);

// The reasons shared by every action that needs a worker (none free, or no office); empty
// when one is free.
std::vector<std::wstring> ListWorkerReasons();
