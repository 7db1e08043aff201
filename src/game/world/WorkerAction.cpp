/*
 * Takes an action from its first attachment to its end: it either starts, or shows its reasons and
 * cancels. A construction then idles until StartWork, adds to its progress on each frame update,
 * and on reaching 1 hands over to the worker. Cash goes through the owner's goal tracker, and
 * without an owner no money moves.
 */
#include "game/world/WorkerAction.h"

#include <algorithm>
#include <cstdint>

#include "game/world/GoalTracker.h"
#include "game/world/Grid.h"
#include "game/world/Hud.h"
#include "game/world/GridManager.h"
#include "game/world/InteractiveMenu.h"
#include "game/world/Toolbar.h"
#include "game/world/Worker.h"
#include "resources/AssetIds.h"
#include "resources/Constants.h"
#include "shell/GameApp.h"

void WorkerAction::AddedToManager(WidgetManager* manager)
{
    Action::AddedToManager(manager);
    // Attached again after being taken out, the action neither starts nor refuses twice.
    if (mAddedOnce)
        return;
    // Set before Start or Cancel, so attaching again from inside either cannot repeat them.
    mAddedOnce = true;
    if (mReasons.empty()) {
        Start();
        return;
    }
    if (mOwner)
        mOwner->ShowNotices(mReasons);
    Cancel();
}

GoalTracker* WorkerAction::GetGoalTracker() const
{
    return mOwner ? mOwner->GetGoalTracker() : nullptr;
}

void WorkerAction::ChargeCash(int price)
{
    if (GoalTracker* tracker = GetGoalTracker())
        tracker->AddCash(-price);
}

void WorkerAction::RefundCash(int price)
{
    GoalTracker* tracker = GetGoalTracker();
    // A null tracker gives a null cast and then fails the second test, so nothing is paid.
    if (auto* hud = dynamic_cast<Hud*>(tracker))
        hud->RefundCash(price);
    else if (tracker)
        tracker->AddCash(price);
}

Construction::Construction(InteractiveMenu* owner) : WorkerAction(owner)
{
    int id = -1;
    // An id counts only if found and above 0; otherwise -1 marks silence for the later checks.
    mSoundId = gSoundMap().Find(L"Construction", id) && id > 0 ? id : -1;
    mSpeed = gRealConstantMap().Get(L"action_speed");
}

void Construction::StartWork()
{
    mWorking = true;
    if (mSoundId >= 0 && gGameApp)
        gGameApp->StartLoopingSound(mSoundId);
}

void Construction::OnUpdateFrame(float steps)
{
    WorkerAction::OnUpdateFrame(steps);
    if (!mWorking)
        return;
    // Remembered before the step, because leaving 0 ends CanCancel and the toolbar must refresh
    // after that change.
    const bool first = mProgress == 0;
    mProgress += mSpeed * steps;
    if (first && gToolbar)
        gToolbar->Restart();
    if (mProgress < 1)
        return;
    // Overshoot is cut: 0.9 plus 0.2 is stored as 1, not 1.1.
    mProgress = 1;
    mWorking = false;
    if (mSoundId >= 0 && gGameApp)
        gGameApp->StopLoopingSound(mSoundId);
    // The worker comes last, since its completion releases this action, which then removes itself.
    OnComplete();
    if (Worker* worker = GetWorker())
        worker->CompleteWork();
}

void Construction::RemovedFromManager(WidgetManager* manager)
{
    // Covers work cut short; after normal completion mWorking is false and the sound has already
    // stopped.
    if (mWorking && mSoundId >= 0 && gGameApp)
        gGameApp->StopLoopingSound(mSoundId);
    WorkerAction::RemovedFromManager(manager);
}

void Construction::CancelJob(Worker* worker, GridItem* target, int refund)
{
    // Without a worker there is no refund and no toolbar refresh, only the removal.
    if (worker) {
        if (target)
            worker->OnItemRemoved(target);
        if (refund != 0)
            RefundCash(refund);
        if (gToolbar)
            gToolbar->Restart();
    }
    RemoveSelf();
}
