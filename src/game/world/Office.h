#pragma once
// Where the level's workers live: the office counts the workers hired (at most 9), shows
// how many can take a job, and places each new job's worker, in the place of the idle
// worker nearest to the job, or at the office when that is at least as near.

#include <map>
#include <string>
#include <vector>

#include "animation/LiveValues.h"
#include "game/world/GridItem.h"

class Worker;

constexpr int kMaxHiredWorkers = 9;

class Office : public GridItem {
public:
    Office(int cellX, int cellY, int workers);
    ~Office() override;

    void AddedToManager(WidgetManager* manager) override;
    void RemovedFromManager(WidgetManager* manager) override;
    void WidgetRemoved(int id) override;
    void ButtonMouseEnter(int id) override;
    void ButtonMouseLeave(int id) override;

    // The worker's walk to its job must be planned already.
    void DispatchWorker(Worker* worker);
    void AddIdleWorker(Worker* worker);
    // A worker heading home that is sent out to an item again is busy once more.
    void RemoveIdleWorker(Worker* worker);
    void HireWorker();
    void PlayTrainWorker();
    std::wstring WhyNoWorker() const;
    int GetAvailableWorkers() const { return mAvailable; }
    void Recount();

    DynamicWidget* mFrontWidget = nullptr;
    AnimationWidget* mTrainingAnimation = nullptr;
    std::vector<Worker*> mOutWorkers;
    // Ordered by widget id, so that a dispatch among equally near idle workers replays alike.
    std::map<int, Worker*> mIdleWorkers;
    int mHired = 0;
    int mAvailable = 0;
    // The number under which the shown count watches mAvailable.
    LiveIntHandle mAvailableHandle{&mAvailable};
};

// The running level's office; null when there is none (a layout may have no office).
extern Office* gOffice;

// Why no worker can be had: the office's reason, and "need_to_hire_worker" without an office.
std::wstring NoWorkerReason();
// The office's available count, 0 without an office.
int AvailableWorkers();
