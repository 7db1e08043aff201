/*
 * An action starts when LaunchAction names it and adds it to its owner, and ends when it is
 * removed, by Cancel or otherwise, which logs the end and restarts the toolbar. Scripts reach a
 * live action by number through FindAction, while ListWorkerReasons holds the check for a free
 * worker that actions share.
 */
#include "game/world/Action.h"

#include "base/Log.h"
#include "base/StringUtils.h"
#include "game/world/InteractiveMenu.h"
#include "game/world/Office.h"
#include "game/world/Toolbar.h"
#include "widgets/WidgetApp.h"

Action::Action(InteractiveMenu* owner) : PassiveWidget(0, 0, nullptr, false), mOwner(owner)
{
    mDepth = 10000;
    Resize(0, 0, GetWidgetApp()->GetAppWidth(), GetWidgetApp()->GetAppHeight());
}

Action* FindAction(int objectNumber)
{
    // A number that belongs to another kind of widget also gives null, through the cast.
    return dynamic_cast<Action*>(FindLiveWidget(objectNumber));
}

void Action::Cancel()
{
    RemoveSelf();
}

void Action::RemovedFromManager(WidgetManager* manager)
{
    Log(FormatString(L"Removed action %s at %X", mName.c_str(), unsigned(mId)));
    if (gToolbar)
        gToolbar->Restart();
    PassiveWidget::RemovedFromManager(manager);
}

void LaunchAction(Action* action, const std::wstring& name)
{
    action->mName = name;
    Log(FormatString(L"Created action %s at %X", name.c_str(), unsigned(action->mId)));
    if (action->mOwner)
        action->mOwner->AddWidget(action);
}

std::vector<std::wstring> ListWorkerReasons()
{
    // Without an office no worker can ever come: the start would have nowhere to send one.
    if (AvailableWorkers() > 0)
        return {};
    return {NoWorkerReason()};
}
