/*
 * Carries each construction worker through its job. The shared base joins the item, walks to it
 * and calls BeginWork on arrival, which shows the site and starts the action; when progress is
 * full the action calls CompleteWork, which applies the effect and sends the worker home. Kinds
 * that build on or remove their item detach from it first. The trained worker has no item and
 * works at a spot near the office.
 */
#include "game/world/GameData.h"
#include "game/world/Grid.h"
#include "game/world/Office.h"
#include "game/world/Stall.h"
#include "game/world/TrashCan.h"
#include "game/world/Worker.h"
#include "game/world/WorkerAction.h"
#include "graphics/Image.h"

namespace {

// Returns a reference, so the fallback is a static string that outlives the call. With three
// types, index 3 or -1 gives that empty name.
const std::wstring& StallTypeNameOf(const std::wstring& name)
{
    static const std::wstring kNone;
    const UpgradeRef ref = gGameData().FindUpgrade(name);
    const std::vector<StallType>& types = gGameData().mStallTypes;
    if (ref.mStallIndex < 0 || size_t(ref.mStallIndex) >= types.size())
        return kNone;
    return types[size_t(ref.mStallIndex)].mName;
}

}  // namespace

ConstructionWorker::ConstructionWorker(const std::wstring& name, GridItem* item, Construction* action)
    : Worker(name, action)
{
    // Must be set before the walk, as OnArrived compares the target with it. The item may not be
    // null, since its access cell is read here.
    mJobItem = item;
    JoinItem(item);
    WalkTo(item, item->mAccessX, item->mAccessY);
}

Construction* ConstructionWorker::GetConstruction() const
{
    // The cast holds because the constructor accepts only a Construction. The result is null once
    // the action is released, so callers check it.
    return static_cast<Construction*>(mAction);
}

void ConstructionWorker::OnArrived(GridItem* target, bool targetRemoved)
{
    // The home check runs first because it also removes the worker; arrivals at anything but the
    // job item are ignored.
    if (ArrivedHome(target) || !target || target != mJobItem)
        return;
    // The item vanished during the walk, so the job ends without BeginWork.
    if (targetRemoved) {
        FinishJob();
        return;
    }
    // The arrival let go of the item: stay linked while working, so the item's indicator
    // counts this worker and its removal reaches it.
    JoinItem(mJobItem);
    BeginWork();
}

void ConstructionWorker::OnItemRemoved(GridItem* item)
{
    // Taken before the base call, which may change the target. While the worker is still walking
    // to the item, the arrival with targetRemoved ends the job; only a worker already there must
    // finish here.
    const bool working = item == mJobItem && mTarget != item;
    Worker::OnItemRemoved(item);
    if (working)
        FinishJob();
}

Builder::Builder(const std::wstring& stallName, GridItem* plot, Construction* action)
    : ConstructionWorker(L"builder", plot, action), mStallName(stallName)
{
}

void Builder::BeginWork()
{
    mJobItem->ShowConstructionSite(StallTypeNameOf(mStallName));
    if (Construction* action = GetConstruction())
        action->StartWork();
    ShowWorking(true);
}

void Builder::CompleteWork()
{
    GridItem* plot = mJobItem;
    // Null means FinishJob has already run, for example because the plot was removed during the
    // work.
    if (!plot)
        return;
    // Detached before the stall goes in, so a removal of the plot no longer ends the job through
    // OnItemRemoved. The local pointer still supplies the cell.
    LeaveItem(plot);
    mJobItem = nullptr;
    Stall* stall = CreateStall(mStallName);
    stall->SetCell(plot->mCellX, plot->mCellY);
    mBuiltStall = stall;
    if (gGrid) {
        gGrid->AddWidget(stall);
        ++gGrid->mAcres;
    }
    // Called after the stall has joined the grid, when there is one.
    stall->OnBuilt();
    SetImageNamed(L"worker_walk01");
    FinishJob();
}

Upgrader::Upgrader(Stall* stall, int level, Construction* action)
    : ConstructionWorker(L"upgrader", stall, action), mUpgradeLevel(level)
{
}

void Upgrader::BeginWork()
{
    auto* stall = static_cast<Stall*>(mJobItem);
    mJobItem->ShowConstructionSite(stall->mStallType ? stall->mStallType->mName : std::wstring());
    if (Construction* action = GetConstruction())
        action->StartWork();
    ShowWorking(false);
}

void Upgrader::CompleteWork()
{
    if (!mJobItem)
        return;
    // The stall stays in place, so mJobItem is kept and FinishJob does the leaving.
    mJobItem->EndConstructionSite();
    static_cast<Stall*>(mJobItem)->SetUpgrade(mUpgradeLevel);
    SetImageNamed(L"worker_walk01");
    FinishJob();
}

Demolisher::Demolisher(GridItem* item, Construction* action) : ConstructionWorker(L"demolisher", item, action) {}

void Demolisher::BeginWork()
{
    mJobItem->StartDemolition();
    mJobItem->ShowConstructionSite(L"demolish");
    if (Construction* action = GetConstruction())
        action->StartWork();
    ShowWorking(false);
}

void Demolisher::CompleteWork()
{
    GridItem* item = mJobItem;
    if (!item)
        return;
    // Without this, removing the item could reach OnItemRemoved and finish the job a second time.
    LeaveItem(item);
    mJobItem = nullptr;
    item->RemoveSelf();
    if (gGrid)
        ++gGrid->mTeardowns;
    SetImageNamed(L"worker_walk01");
    FinishJob();
}

TrashCanBuilder::TrashCanBuilder(GridItem* smallPlot, Construction* action)
    : ConstructionWorker(L"trashcan-builder", smallPlot, action)
{
}

void TrashCanBuilder::BeginWork()
{
    mJobItem->ShowConstructionSite(L"trashcan");
    if (Construction* action = GetConstruction())
        action->StartWork();
    ShowWorking(false);
}

void TrashCanBuilder::CompleteWork()
{
    GridItem* plot = mJobItem;
    if (!plot)
        return;
    LeaveItem(plot);
    mJobItem = nullptr;
    // The plot's cell is read before the can is added to the grid, while the plot is still in
    // place.
    mBuiltCan = new TrashCan(plot->mCellX, plot->mCellY);
    if (gGrid)
        gGrid->AddWidget(mBuiltCan);
    SetImageNamed(L"worker_walk01");
    FinishJob();
}

TrainedWorker::TrainedWorker(Construction* action) : Worker(L"trained-worker", action)
{
    // The null target tells this walk apart from the later one to the office. An office at (4, 3)
    // sends the worker to (4, 5).
    if (gOffice)
        WalkTo(nullptr, gOffice->mCellX, gOffice->mCellY + 2);
    PlayWorkerSound(L"hire_worker_v7");
}

void TrainedWorker::OnArrived(GridItem* target, bool targetRemoved)
{
    (void)targetRemoved;
    // Only an arrival without a target means the work spot was reached; ArrivedHome deals with the
    // office.
    if (ArrivedHome(target) || target)
        return;
    if (auto* action = static_cast<Construction*>(mAction))
        action->StartWork();
    SetImageNamed(L"worker_idle01");
    SetFrame(0);
    // Six columns make 5 the last frame; a missing image counts as one column, giving 0.
    const int columns = mImage ? std::max(mImage->mNumCols, 1) : 1;
    CycleFrames(5.0f, 0, 1, 0, columns - 1, 0);
}

void TrainedWorker::CompleteWork()
{
    SetImageNamed(L"worker_walk01");
    PlayWorkerSound(L"hire_worker_v4");
    // Let go before walking, because without an office WalkHome removes the worker immediately.
    ReleaseAction();
    WalkHome();
}
