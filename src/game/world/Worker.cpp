/*
 * Holds the life cycle the worker kinds share: a worker starts at the office's access cell with an
 * action, and when done drops its item, then its action, then walks back to be removed on arrival.
 * Leaving the manager by another route also releases the action.
 */
#include "game/world/Worker.h"

#include <algorithm>

#include "game/world/GoalTracker.h"
#include "game/world/Grid.h"
#include "game/world/GridItem.h"
#include "game/world/Office.h"
#include "game/world/WorkerAction.h"
#include "game/world/WorldImages.h"
#include "graphics/Image.h"
#include "resources/Constants.h"
#include "shell/GameApp.h"

namespace {

// Falls back to cell (0, 0) without an office, so construction still has a start position.
std::pair<int, int> OfficeAccessCell()
{
    return gOffice ? std::pair<int, int>(gOffice->mAccessX, gOffice->mAccessY) : std::pair<int, int>(0, 0);
}

}  // namespace

void PlayWorkerSound(const std::wstring& name)
{
    if (gGameApp)
        gGameApp->PlayNamedSound(name);
}

Worker::Worker(const std::wstring& name, WorkerAction* action)
    : Person(name, OfficeAccessCell().first, OfficeAccessCell().second), mAction(action)
{
    mSpeed = gRealConstantMap().Get(L"worker_speed");
    mAnimRate = gRealConstantMap().Get(L"worker_rate");
}

void Worker::AddedToManager(WidgetManager* manager)
{
    Person::AddedToManager(manager);
    if (gGrid && gGrid->mGoalTracker)
        gGrid->mGoalTracker->StartTimer();
}

void Worker::RemovedFromManager(WidgetManager* manager)
{
    // Does nothing after FinishJob, which has already cleared the action.
    ReleaseAction();
    Person::RemovedFromManager(manager);
}

void Worker::WalkTo(GridItem* target, int cellX, int cellY)
{
    // The office's idle list follows the destination: heading home adds the worker, while another
    // target, or none, takes it off.
    if (target && target == gOffice)
        gOffice->AddIdleWorker(this);
    else if (gOffice)
        gOffice->RemoveIdleWorker(this);
    Person::WalkTo(target, cellX, cellY);
}

void Worker::ReleaseAction()
{
    WorkerAction* action = mAction;
    if (!action)
        return;
    // Cleared before the calls below, so a nested release finds null and returns.
    mAction = nullptr;
    action->ForgetWorker();
    action->RemoveSelf();
}

void Worker::WalkHome()
{
    // Without an office there is no home to go to: the worker leaves the grid at once.
    if (!gOffice) {
        RemoveSelf();
        return;
    }
    WalkTo(gOffice, gOffice->mAccessX, gOffice->mAccessY);
}

bool Worker::ArrivedHome(GridItem* target)
{
    if (!target || target != gOffice)
        return false;
    // The true result tells OnArrived to stop, since the worker is already on its way out.
    RemoveSelf();
    return true;
}

void Worker::FinishJob()
{
    if (mJobItem) {
        LeaveItem(mJobItem);
        mJobItem = nullptr;
    }
    // Precedes the walk, because WalkHome removes the worker at once when there is no office.
    ReleaseAction();
    WalkHome();
}

void Worker::SetImageNamed(const std::wstring& image)
{
    SetImage(FindWorldImage(image));
}

void Worker::ShowCycling(const std::wstring& image, float rate)
{
    SetImageNamed(image);
    SetFrame(0);
    CycleFrames(rate, 0, 1, 0, -1, 0);
}

void Worker::ShowWorking(bool second)
{
    ShowCycling(second ? L"worker_workb" : L"worker_worka", mAnimRate);
}
