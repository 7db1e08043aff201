#include "game/world/Action.h"

#include "game/world/Office.h"
#include "widgets/WidgetApp.h"

Action::Action(InteractiveMenu* owner) : PassiveWidget(0, 0, nullptr, false), mOwner(owner)
{
    mDepth = 10000;
    Resize(0, 0, GetWidgetApp()->GetAppWidth(), GetWidgetApp()->GetAppHeight());
}

Action* FindAction(int objectNumber)
{
    return dynamic_cast<Action*>(FindLiveWidget(objectNumber));
}

void Action::Cancel()
{
    RemoveSelf();
}

std::vector<std::wstring> ListWorkerReasons()
{
    if (gOffice && gOffice->GetAvailableWorkers() > 0)
        return {};
    return {gOffice ? gOffice->WhyNoWorker() : std::wstring(L"worker_unavailable")};
}

std::vector<std::wstring> ListAddWorkerReasons()
{
    if (!gOffice || gOffice->mHired >= 9)
        return {L"max_workers"};
    return {};
}
