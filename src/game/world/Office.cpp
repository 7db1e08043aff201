/*
 * Keeps the level's count of free workers and sends them to their jobs. DispatchWorker puts a
 * prepared worker on the grid and lists it as out, AddIdleWorker makes an out worker available
 * again, and WidgetRemoved forgets it once its widget is gone. All three derive the available
 * count afresh through Recount and then restart the toolbar. A worker must have its path before it
 * is dispatched, since the choice of starting place depends on the path's end.
 */
#include "game/world/Office.h"

#include "animation/NumericalTextWidget.h"
#include "game/world/GoalTracker.h"
#include "game/world/Grid.h"
#include "game/world/Stall.h"
#include "game/world/Toolbar.h"
#include "game/world/Tutorial.h"
#include "game/world/Worker.h"
#include "game/world/WorldImages.h"
#include "resources/Constants.h"

Office* gOffice = nullptr;

std::wstring NoWorkerReason()
{
    return gOffice ? gOffice->WhyNoWorker() : std::wstring(L"need_to_hire_worker");
}

int AvailableWorkers()
{
    return gOffice ? gOffice->mAvailable : 0;
}

namespace {

void RestartToolbar()
{
    if (gToolbar)
        gToolbar->Restart();
}

}  // namespace

Office::Office(int cellX, int cellY, int workers) : GridItem(L"office", L"office_toolbar", false)
{
    mHoverEnabled = true;
    mCellX = cellX;
    mCellY = cellY;
    mHired = workers;
    gOffice = this;
    Recount();
    MakeCentredSprite(FindWorldImage(L"office"));
    mTrainingAnimation = new AnimationWidget(L"office_worker", 0, 0, true);
    mRootWidget->AddWidget(mTrainingAnimation);
    // It removes itself when its script ends: never play a deleted animation.
    Watch(mTrainingAnimation);
    mRootWidget->AddWidget(new NumericalTextWidget(gIntConstantMap().Get(L"office_workers_x"),
                                                   gIntConstantMap().Get(L"office_workers_y"), 0, std::wstring(),
                                                   L"%d", mAvailableHandle.GetHandle(), 0));
}

Office::~Office()
{
    // Another office may have taken over the pointer in its constructor, and that one must stay.
    if (gOffice == this)
        gOffice = nullptr;
}

void Office::AddedToManager(WidgetManager* manager)
{
    GridItem::AddedToManager(manager);
    MoveRootToCell();
    mAccessX = mCellX;
    mAccessY = mCellY - 1;
    // A person standing on the access cell has that cell's key as its depth, so one more draws the
    // office just in front of them.
    SetDepth(MakeDrawOrderKey(mCellX, mCellY - 1, true) + 1);
    mFrontWidget = AddFrontWidget(this);
    // The starting workers count toward "own" goals as well. HireWorker later reports one at a
    // time, so the reports add up to mHired.
    if (mGoalTracker)
        mGoalTracker->ReportGoalEvent(L"own", L"worker", L"worker", mHired);
}

void Office::RemovedFromManager(WidgetManager* manager)
{
    if (mFrontWidget)
        mFrontWidget->RemoveSelf();
    GridItem::RemovedFromManager(manager);
}

void Office::WidgetRemoved(int id)
{
    GridItem::WidgetRemoved(id);
    if (mFrontWidget && mFrontWidget->mId == id) {
        mFrontWidget = nullptr;
        return;
    }
    if (mTrainingAnimation && mTrainingAnimation->mId == id) {
        mTrainingAnimation = nullptr;
        return;
    }
    for (auto it = mOutWorkers.begin(); it != mOutWorkers.end(); ++it) {
        if ((*it)->mId != id)
            continue;
        // An idle worker is in both lists, so it must leave both before the recount. Left in
        // mIdleWorkers alone, it would make one worker too many available.
        mIdleWorkers.erase(id);
        mOutWorkers.erase(it);
        Recount();
        RestartToolbar();
        return;
    }
}

void Office::ButtonMouseEnter(int id)
{
    GridItem::ButtonMouseEnter(id);
    FadeFrontWidget(this, mFrontWidget, id, 1.2f);
}

void Office::ButtonMouseLeave(int id)
{
    GridItem::ButtonMouseLeave(id);
    FadeFrontWidget(this, mFrontWidget, id, 1.0f);
}

void Office::Recount()
{
    const bool before = mAvailable > 0;
    // Idle workers are still listed as out, so they are added back: 3 hired, 2 out and 1 of those
    // idle give 3 - 2 + 1 = 2. The tutorial is told only when the count goes from none to some.
    mAvailable = mHired - int(mOutWorkers.size()) + int(mIdleWorkers.size());
    MarkDirty();
    if (mAvailable >= 1 && !before && gTutorial)
        gTutorial->NotifyWorkerAvailable();
}

void Office::AddIdleWorker(Worker* worker)
{
    mIdleWorkers[worker->mId] = worker;
    Recount();
    RestartToolbar();
}

void Office::RemoveIdleWorker(Worker* worker)
{
    // A worker that was not idle changes no count, so the toolbar is left alone.
    if (mIdleWorkers.erase(worker->mId) == 0)
        return;
    Recount();
    RestartToolbar();
}

void Office::HireWorker()
{
    ++mHired;
    Recount();
    if (mGoalTracker)
        mGoalTracker->ReportGoalEvent(L"own", L"worker", L"worker", 1);
}

void Office::PlayTrainWorker()
{
    if (mTrainingAnimation)
        mTrainingAnimation->PlayByName(L"train_worker");
}

std::wstring Office::WhyNoWorker() const
{
    return mHired < 1 ? L"need_to_hire_worker" : L"worker_unavailable";
}

void Office::DispatchWorker(Worker* worker)
{
    if (!mIdleWorkers.empty()) {
        const auto destination = worker->mPath.empty() ? std::pair<int, int>(0, 0) : worker->mPath.back();
        const auto distance = [&](int x, int y) {
            const long long dx = x - destination.first;
            const long long dy = y - destination.second;
            return dx * dx + dy * dy;
        };
        Worker* best = nullptr;
        std::pair<int, int> bestCell;
        long long bestDistance = 1073741824;
        // Distances are squared. While someone is still at home, the worker's own starting cell is
        // the one to beat; otherwise the large initial value lets an idle worker win. With the job
        // at (5,5), a start at (1,5) scores 16 and an idle worker at (3,4) scores 5 and is chosen.
        // The strict comparison gives ties to the start, then to the lowest id.
        if (int(mOutWorkers.size()) < mHired)
            bestDistance = distance(worker->mCellX, worker->mCellY);
        for (const auto& [id, idle] : mIdleWorkers) {
            const std::pair<int, int> cell = idle->GetCell();
            const long long d = distance(cell.first, cell.second);
            if (d < bestDistance) {
                best = idle;
                bestCell = cell;
                bestDistance = d;
            }
        }
        if (best) {
            // The new worker copies the idle one's position before that one is removed, and a walk
            // already planned is planned again from there.
            worker->SetCell(bestCell.first, bestCell.second, best);
            best->RemoveSelf();
        }
    }
    // Watching is what lets WidgetRemoved take the worker off the lists later.
    Watch(worker);
    mOutWorkers.push_back(worker);
    Recount();
    if (gGrid)
        gGrid->AddWidget(worker);
    RestartToolbar();
}
