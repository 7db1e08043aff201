#pragma once
// Actions that need a worker. Each kind fills its reasons when made; added to the level
// screen it starts (its target marked, its worker made and sent, the price charged) or,
// with reasons, shows them as notices and removes itself. A construction sends one worker
// to one place and runs its progress from the worker's arrival to 1, when the worker's own
// completion applies the effect; cancelled while the worker walks it gives the price back.
// The workers call ForgetWorker when they let go, StartWork when they begin, and a judge's
// StartJudging when the judger is at its stall (QueueActions.h).

#include <string>
#include <vector>

#include "game/world/Action.h"

class GoalTracker;
class GridItem;
class Worker;

class WorkerAction : public Action {
public:
    explicit WorkerAction(InteractiveMenu* owner) : Action(owner) {}
    // The kind clears its pointer to its worker.
    virtual void ForgetWorker() = 0;
    // Marks the target, makes and sends the worker and pays; the base does nothing.
    virtual void Start() {}

    void AddedToManager(WidgetManager* manager) override;

    std::vector<std::wstring> mReasons;

protected:
    GoalTracker* GetGoalTracker() const;
    void ChargeCash(int price);
    // Gives the price back; the refund is no money earned, so the level's total stays.
    void RefundCash(int price);

private:
    bool mAddedOnce = false;
};

class Construction : public WorkerAction {
public:
    explicit Construction(InteractiveMenu* owner);

    virtual void StartWork();
    virtual Worker* GetWorker() { return nullptr; }
    virtual void OnComplete() {}

    bool CanCancel() override { return mProgress == 0; }
    void OnUpdateFrame(float steps) override;
    void RemovedFromManager(WidgetManager* manager) override;

    int mSoundId = -1;
    float mSpeed = 0;
    bool mWorking = false;

protected:
    // The cancel of a kind whose worker is on its way: the worker is told its target went,
    // the price comes back, the panels refresh; then the action goes.
    void CancelJob(Worker* worker, GridItem* target, int refund);
};

// The item behind a pointer kept with its widget id: null once that item is gone (a
// pointer alone may name a deleted item, or a new one built at the same address).
template <typename T>
T* LiveItem(T* item, int id)
{
    return item && FindLiveWidget(id) == static_cast<Widget*>(item) ? item : nullptr;
}
