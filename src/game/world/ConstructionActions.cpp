/*
 * Carries out the toolbar's constructions, which share one course. The constructor collects the
 * reasons against the action; Start checks that the target is still live, names itself as the
 * target's action, makes a worker, sends it out through the office and charges the price. Cancel
 * hands worker, target and price to CancelJob. However the action ends, RemovedFromManager cuts
 * the links in both directions before the base class runs.
 */
#include "game/world/ConstructionActions.h"

#include <algorithm>

#include "game/world/GameData.h"
#include "game/world/GoalTracker.h"
#include "game/world/GridItem.h"
#include "game/world/Office.h"
#include "game/world/PlayerCash.h"
#include "game/world/Stall.h"
#include "game/world/Toolbar.h"
#include "game/world/TrashCan.h"
#include "game/world/Worker.h"
#include "resources/Constants.h"

namespace {

void RestartToolbar()
{
    if (gToolbar)
        gToolbar->Restart();
}

// Lets go of the target and the worker: neither keeps pointing at the action.
template <typename W>
void ReleaseLinks(WorkerAction* action, GridItem* target, W*& worker)
{
    // A link is cleared only while it still names this action, so an item or worker that has
    // passed to another action keeps its new link.
    if (target && target->mAction == action)
        target->mAction = nullptr;
    if (worker && worker->mAction == action)
        worker->mAction = nullptr;
    // The worker is taken by reference, so this clears the action's own member and not just a
    // local copy.
    worker = nullptr;
}

}  // namespace

int UpgradePriceByName(const std::wstring& name)
{
    const GameData& data = gGameData();
    auto it = data.mUpgradeIndex.find(name);
    if (it == data.mUpgradeIndex.end())
        return 0;
    const UpgradeRef ref = it->second;
    // The index is checked before the cast to size_t, where a negative number would turn into a
    // huge one.
    if (ref.mStallIndex < 0 || size_t(ref.mStallIndex) >= data.mStallTypes.size())
        return 0;
    const std::vector<StallUpgrade>& upgrades = data.mStallTypes[size_t(ref.mStallIndex)].mUpgrades;
    if (upgrades.empty())
        return 0;
    // An upgrade index outside the list gives the nearest entry: with three upgrades, 5 reads
    // entry 2 and -1 reads entry 0. The empty list has to be turned away first, as its upper bound
    // would be -1.
    return upgrades[size_t(std::clamp(ref.mUpgradeIndex, 0, int(upgrades.size()) - 1))].mPrice;
}

// ---- AddWorker ----

AddWorker::AddWorker(InteractiveMenu* owner) : Construction(owner)
{
    mSoundId = -1;
    mSpeed = gRealConstantMap().Get(L"train_worker_speed");
    mReasons = ListReasons();
}

int AddWorker::GetPrice()
{
    return gIntConstantMap().Get(L"add_worker_price");
}

bool AddWorker::CheckHire()
{
    return gOffice && gOffice->mHired < kMaxHiredWorkers;
}

std::vector<std::wstring> AddWorker::ListReasons()
{
    std::vector<std::wstring> reasons;
    // Both checks run, so a player short of cash at the worker limit gets two reasons, the cash
    // first.
    if (GetPlayerCash() < GetPrice())
        reasons.push_back(L"cannot_afford_worker");
    if (!CheckHire())
        reasons.push_back(L"max_workers");
    return reasons;
}

void AddWorker::Start()
{
    Office* office = gOffice;
    if (!office) {
        RemoveSelf();
        return;
    }
    // The office is itself the target here: it carries the action while the new worker is trained,
    // and ReleaseLinks frees it at the end.
    office->mAction = this;
    office->HireWorker();
    mWorker = new TrainedWorker(this);
    office->DispatchWorker(mWorker);
    ChargeCash(GetPrice());
    RestartToolbar();
}

void AddWorker::StartWork()
{
    Construction::StartWork();
    if (gOffice)
        gOffice->PlayTrainWorker();
}

Worker* AddWorker::GetWorker()
{
    return mWorker;
}

void AddWorker::RemovedFromManager(WidgetManager* manager)
{
    ReleaseLinks(this, gOffice, mWorker);
    Construction::RemovedFromManager(manager);
}

// ---- BuildStall ----

BuildStall::BuildStall(const std::wstring& upgradeName, GridItem* plot, InteractiveMenu* owner)
    : Construction(owner), mUpgradeName(upgradeName), mPlot(plot), mPlotId(plot ? plot->mId : 0)
{
    mReasons = ListUpgradeReasonsByName(upgradeName);
}

void BuildStall::Start()
{
    // The plot may have gone since the constructor ran, so the pointer is used only after LiveItem
    // has matched it with the id saved then.
    GridItem* plot = LiveItem(mPlot, mPlotId);
    if (!plot || !gOffice) {
        RemoveSelf();
        return;
    }
    plot->mAction = this;
    mBuilder = new Builder(mUpgradeName, plot, this);
    gOffice->DispatchWorker(mBuilder);
    // The charge comes after the early return, so a start that finds no plot or no office costs
    // nothing.
    ChargeCash(UpgradePriceByName(mUpgradeName));
}

Worker* BuildStall::GetWorker()
{
    return mBuilder;
}

void BuildStall::OnComplete()
{
    // From here on the action holds no pointer to the plot; the stall's purchase is what remains
    // to be reported to the goals.
    mPlot = nullptr;
    if (GoalTracker* tracker = GetGoalTracker())
        tracker->ReportGoalEvent(L"buy", mUpgradeName, L"stall", 1);
}

void BuildStall::Cancel()
{
    // The price is looked up by the same name as in Start, so CancelJob gets the amount that was
    // charged.
    CancelJob(mBuilder, LiveItem(mPlot, mPlotId), UpgradePriceByName(mUpgradeName));
}

void BuildStall::RemovedFromManager(WidgetManager* manager)
{
    ReleaseLinks(this, LiveItem(mPlot, mPlotId), mBuilder);
    Construction::RemovedFromManager(manager);
}

// ---- BuildTrashCan ----

BuildTrashCan::BuildTrashCan(GridItem* smallPlot, InteractiveMenu* owner)
    : Construction(owner), mSmallPlot(smallPlot), mSmallPlotId(smallPlot ? smallPlot->mId : 0)
{
    mReasons = TrashCan::ListPurchaseReasons();
}

void BuildTrashCan::Start()
{
    GridItem* plot = LiveItem(mSmallPlot, mSmallPlotId);
    if (!plot || !gOffice) {
        RemoveSelf();
        return;
    }
    // The plot is claimed before the builder is made and sent, so the link is already in place
    // when the builder gets to work.
    plot->mAction = this;
    mBuilder = new TrashCanBuilder(plot, this);
    gOffice->DispatchWorker(mBuilder);
    ChargeCash(gIntConstantMap().Get(L"trashcan_price"));
}

Worker* BuildTrashCan::GetWorker()
{
    return mBuilder;
}

void BuildTrashCan::OnComplete()
{
    mSmallPlot = nullptr;
    if (GoalTracker* tracker = GetGoalTracker())
        tracker->ReportGoalEvent(L"buy", L"trashcan", L"trashcan", 1);
}

void BuildTrashCan::Cancel()
{
    // The price comes from the same constant that Start charged.
    CancelJob(mBuilder, LiveItem(mSmallPlot, mSmallPlotId), gIntConstantMap().Get(L"trashcan_price"));
}

void BuildTrashCan::RemovedFromManager(WidgetManager* manager)
{
    ReleaseLinks(this, LiveItem(mSmallPlot, mSmallPlotId), mBuilder);
    Construction::RemovedFromManager(manager);
}

// ---- Demolish ----

Demolish::Demolish(GridItem* item, InteractiveMenu* owner)
    : Construction(owner), mItem(item), mItemId(item ? item->mId : 0)
{
    // Demolition charges nothing, so a free worker is its only condition.
    mReasons = ListWorkerReasons();
}

void Demolish::Start()
{
    GridItem* item = LiveItem(mItem, mItemId);
    if (!item || !gOffice) {
        RemoveSelf();
        return;
    }
    item->mAction = this;
    mDemolisher = new Demolisher(item, this);
    gOffice->DispatchWorker(mDemolisher);
}

void Demolish::StartWork()
{
    Construction::StartWork();
    // A Cancel after this point no longer passes the item's pointer on. The id stays, because the
    // removal below needs it to find the item.
    mItem = nullptr;
}

Worker* Demolish::GetWorker()
{
    return mDemolisher;
}

void Demolish::Cancel()
{
    // The amount is 0 because Start took no cash.
    CancelJob(mDemolisher, LiveItem(mItem, mItemId), 0);
}

void Demolish::RemovedFromManager(WidgetManager* manager)
{
    // mItem is let go once the work begins, but an action removed before the work is done
    // (the level end) must not stay named as the item's action.
    ReleaseLinks(this, FindGridItem(mItemId), mDemolisher);
    Construction::RemovedFromManager(manager);
}

// ---- UpgradeStall ----

UpgradeStall::UpgradeStall(Stall* stall, int upgradeIndex, InteractiveMenu* owner)
    : Construction(owner), mStall(stall), mUpgradeIndex(upgradeIndex), mStallId(stall ? stall->mId : 0)
{
    // A null stall adds no reasons here.
    if (stall)
        mReasons = stall->ListUpgradeReasons(upgradeIndex);
}

void UpgradeStall::Start()
{
    Stall* stall = LiveItem(mStall, mStallId);
    if (!stall || !gOffice) {
        RemoveSelf();
        return;
    }
    stall->mAction = this;
    mUpgrader = new Upgrader(stall, mUpgradeIndex, this);
    gOffice->DispatchWorker(mUpgrader);
    // The price is asked of the stall with the index fixed at construction, and Cancel asks in the
    // same way.
    ChargeCash(stall->GetUpgradePrice(mUpgradeIndex));
}

Worker* UpgradeStall::GetWorker()
{
    return mUpgrader;
}

void UpgradeStall::Cancel()
{
    Stall* stall = LiveItem(mStall, mStallId);
    // With the stall gone there is nothing to ask for a price, so 0 is passed.
    CancelJob(mUpgrader, stall, stall ? stall->GetUpgradePrice(mUpgradeIndex) : 0);
}

void UpgradeStall::RemovedFromManager(WidgetManager* manager)
{
    ReleaseLinks(this, LiveItem(mStall, mStallId), mUpgrader);
    Construction::RemovedFromManager(manager);
}
