#pragma once
// The persons who carry out the player's actions. The office places each one; it walks to
// its job, does it and walks back to the office, where it disappears. Construction kinds
// (builder, upgrader, demolisher, trash-can builder, trained worker) stand at one item
// while their action's progress runs; route kinds (drink waiter, fetcher, janitor, judger)
// visit a queue of items in turn. The WorkerIndicator shows how many work at an item.

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "animation/PassiveWidget.h"
#include "game/world/Person.h"

class Construction;
class FoodStall;
class GridItem;
class Judge;
class Stall;
class TrashCan;
class WorkerAction;

class Worker : public Person {
public:
    Worker(const std::wstring& name, WorkerAction* action);

    void AddedToManager(WidgetManager* manager) override;
    void RemovedFromManager(WidgetManager* manager) override;
    void WalkTo(GridItem* target, int cellX, int cellY) override;
    // Called by a construction when its progress reaches 1.
    virtual void CompleteWork() {}

    // Leaves the job's item, lets go of the action and walks home.
    void FinishJob();
    void ShowWorking(bool second);
    // Lets go of the action: it forgets this worker and removes itself.
    void ReleaseAction();
    void WalkHome();
    // The cycling image most kinds show while they wait or work.
    void ShowCycling(const std::wstring& image, float rate);
    void SetImageNamed(const std::wstring& image);
    bool ArrivedHome(GridItem* target);

    WorkerAction* mAction = nullptr;
    GridItem* mJobItem = nullptr;
};

// The construction kinds join their item and walk to its access cell when made.
class ConstructionWorker : public Worker {
public:
    ConstructionWorker(const std::wstring& name, GridItem* item, Construction* action);
    void OnArrived(GridItem* target, bool targetRemoved) override;
    void OnItemRemoved(GridItem* item) override;
    virtual void BeginWork() = 0;

protected:
    Construction* GetConstruction() const;
};

class Builder : public ConstructionWorker {
public:
    Builder(const std::wstring& stallName, GridItem* plot, Construction* action);
    void BeginWork() override;
    void CompleteWork() override;

    std::wstring mStallName;
    Stall* mBuiltStall = nullptr;
};

class Upgrader : public ConstructionWorker {
public:
    Upgrader(Stall* stall, int level, Construction* action);
    void BeginWork() override;
    void CompleteWork() override;

    int mUpgradeLevel = 0;
};

class Demolisher : public ConstructionWorker {
public:
    Demolisher(GridItem* item, Construction* action);
    void BeginWork() override;
    void CompleteWork() override;
};

class TrashCanBuilder : public ConstructionWorker {
public:
    TrashCanBuilder(GridItem* smallPlot, Construction* action);
    void BeginWork() override;
    void CompleteWork() override;

    TrashCan* mBuiltCan = nullptr;
};

class TrainedWorker : public Worker {
public:
    explicit TrainedWorker(Construction* action);
    void OnArrived(GridItem* target, bool targetRemoved) override;
    void CompleteWork() override;
};

class DrinkWaiter : public Worker {
public:
    DrinkWaiter(Stall* drinkStand, WorkerAction* action);
    void OnArrived(GridItem* target, bool targetRemoved) override;
    void OnItemRemoved(GridItem* item) override;
    void AddStall(FoodStall* stall);

    Stall* mDrinkStand = nullptr;
    std::vector<FoodStall*> mStalls;
    int mNext = 0;
    int mDrinkLevel = 0;

private:
    void WalkOn();
};

class Fetcher : public Worker {
public:
    Fetcher(FoodStall* home, WorkerAction* action);
    void OnUpdate() override;
    void OnArrived(GridItem* target, bool targetRemoved) override;
    void OnItemRemoved(GridItem* item) override;
    void AddSource(FoodStall* source);

    std::map<std::wstring, int> mCart;
    FoodStall* mHome = nullptr;
    std::vector<FoodStall*> mSources;
    int mNext = 0;
    int mPickups = 0;
    FoodStall* mWaitingAt = nullptr;
    std::wstring mWantedGood;

private:
    // True while the fetcher waits at the source for goods being made.
    bool TryPickUp();
    void MoveOn();
    void ArriveHome(bool homeRemoved);
};

class Janitor : public Worker {
public:
    explicit Janitor(WorkerAction* action);
    void OnArrived(GridItem* target, bool targetRemoved) override;
    void OnItemRemoved(GridItem* item) override;
    void AddCan(TrashCan* can);

    std::vector<TrashCan*> mCans;
    int mNext = 0;
};

class Judger : public Worker {
public:
    Judger(Stall* booth, FoodStall* stall, Judge* action);
    void OnUpdate() override;
    void OnArrived(GridItem* target, bool targetRemoved) override;
    void OnItemRemoved(GridItem* item) override;
    void RemovedFromManager(WidgetManager* manager) override;

    Stall* mBooth = nullptr;
    FoodStall* mStall = nullptr;
    bool mWaiting = false;

private:
    void Sample();
    void GiveUp();
};

// Over an item: nothing without attached workers, the mark for one, the mark and the
// number from two on.
class WorkerIndicator : public PassiveWidget {
public:
    WorkerIndicator(GridItem* owner, int cellX, int cellY, int dx, int dy);
    void Draw(Graphics* g) override;

    GridItem* mOwner;
    int mTextX;
    int mTextY;
};

// Adds an indicator for the item at the cell, as a child of parent (its sprite or front).
void AddWorkerIndicator(GridItem* item, DynamicWidget* parent, int cellX, int cellY, const std::wstring& constantX,
                        const std::wstring& constantY);

// A named sound of the application (none without one).
void PlayWorkerSound(const std::wstring& name);

// Takes a removed item out of the part of a route queue not yet visited; the entry being
// walked to stays, as its arrival (with the item removed) moves the worker on.
template <typename T>
void DropUnvisited(std::vector<T*>& queue, int next, GridItem* item, GridItem* target)
{
    for (size_t i = queue.size(); i-- > size_t(std::max(next, 0));) {
        if (static_cast<GridItem*>(queue[i]) == item && !(int(i) == next && target == item))
            queue.erase(queue.begin() + std::ptrdiff_t(i));
    }
}
