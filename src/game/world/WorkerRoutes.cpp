/*
 * Runs the rounds of four kinds of worker. OnArrived does the work at the item reached and starts
 * the next walk; OnItemRemoved takes a vanished item out of the route. In the three list-driven
 * workers mNext is the index of the item being walked to or visited, and it equals the list's size
 * once the round is done. JoinItem links a worker to an item so that its removal is reported.
 */
#include "base/StringUtils.h"
#include "game/world/FoodStall.h"
#include "game/world/Grid.h"
#include "game/world/Office.h"
#include "game/world/SpecialStalls.h"
#include "game/world/TrashCan.h"
#include "game/world/Worker.h"
#include "game/world/QueueActions.h"
#include "game/world/WorkerAction.h"

namespace {

template <typename T>
void WalkToItem(Worker* worker, T* item)
{
    worker->WalkTo(item, item->mAccessX, item->mAccessY);
}

}  // namespace

// ---- drink waiter ----

DrinkWaiter::DrinkWaiter(Stall* drinkStand, WorkerAction* action) : Worker(L"drink-waiter", action), mDrinkStand(drinkStand)
{
    SetImageNamed(L"worker_walk03_empty");
    PlayWorkerSound(L"worker_with_cart_starts_walking");
    JoinItem(drinkStand);
    WalkToItem(this, drinkStand);
}

// Starts no walk, unlike the fetcher's and janitor's lists: the constructor has already sent the
// waiter to the drink stand, and WalkOn takes the stalls in the order added.
void DrinkWaiter::AddStall(FoodStall* stall)
{
    mStalls.push_back(stall);
    JoinItem(stall);
}

void DrinkWaiter::OnArrived(GridItem* target, bool targetRemoved)
{
    if (ArrivedHome(target) || !target)
        return;
    if (target == mDrinkStand) {
        // The drinks are collected: the action is over.
        ReleaseAction();
        // The level is copied because the stand's pointer is dropped just below; every stall of
        // this round gets the level the stand had at pick-up.
        mDrinkLevel = mDrinkStand->mUpgradeLevel;
        SetImageNamed(L"worker_walk03_a");
        PlayWorkerSound(L"pick_up_inventory");
        mDrinkStand = nullptr;
    } else {
        // A stall removed on the way gets no drink but still counts as passed, so the round goes
        // on.
        if (!targetRemoved)
            static_cast<FoodStall*>(target)->QuenchThirst(mDrinkLevel);
        ++mNext;
    }
    WalkOn();
}

void DrinkWaiter::WalkOn()
{
    if (size_t(mNext) < mStalls.size()) {
        WalkToItem(this, mStalls[size_t(mNext)]);
        return;
    }
    SetImageNamed(L"worker_walk03_empty");
    WalkHome();
}

void DrinkWaiter::OnItemRemoved(GridItem* item)
{
    // The list is trimmed before the base class runs, as that can report the arrival at a removed
    // target, which advances mNext and reads the list.
    DropUnvisited(mStalls, mNext, item, mTarget);
    Worker::OnItemRemoved(item);
}

// ---- fetcher ----

Fetcher::Fetcher(FoodStall* home, WorkerAction* action) : Worker(L"fetcher", action), mHome(home)
{
    SetImageNamed(L"worker_walk03_empty");
    PlayWorkerSound(L"worker_with_cart_starts_walking");
    JoinItem(home);
}

void Fetcher::AddSource(FoodStall* source)
{
    mSources.push_back(source);
    JoinItem(source);
    // One that had let go of its stall on the way home holds it again, so that the
    // stall's removal reaches it before it comes back with goods.
    if (mHome)
        JoinItem(mHome);
    // Walks at once only if the new source is the next one due. With one source under way mNext is
    // 0 and adding a second gives 0 against 1, so MoveOn reaches it later; with two sources done
    // mNext is 2 and a third gives 2 against 2, which turns the fetcher round.
    if (size_t(mNext) == mSources.size() - 1)
        WalkToItem(this, source);
}

void Fetcher::OnArrived(GridItem* target, bool targetRemoved)
{
    if (ArrivedHome(target) || !target)
        return;
    if (target == mHome) {
        ArriveHome(targetRemoved);
        return;
    }
    auto* source = static_cast<FoodStall*>(target);
    // A source removed on the way is passed by; so is one that no longer makes an input
    // of the home (upgraded since it was picked), rather than waited at for ever.
    if (targetRemoved || !mHome) {
        MoveOn();
        return;
    }
    mWantedGood = source->FirstOutputIn(mHome->GetInputs());
    if (mWantedGood.empty()) {
        MoveOn();
        return;
    }
    // Stay linked while at the source, so that its removal reaches the fetcher.
    JoinItem(source);
    mWaitingAt = source;
    if (TryPickUp())
        ShowCycling(L"worker_idle03", 5.0f);
}

// Returns true while the fetcher has to stay: the home has room, nothing is ready and the server
// is working. Otherwise it takes what is there, up to the room, and moves on, even with less than
// would fit.
bool Fetcher::TryPickUp()
{
    FoodStall* source = mWaitingAt;
    // Goods already in the cart count as if delivered. With a limit of 10, 6 at home and 1 in the
    // cart, room is 3.
    const int room = kMaxStock - mHome->InputCount(mWantedGood) - mCart[mWantedGood];
    if (room > 0) {
        const int available = source->OutputCount(mWantedGood);
        if (available == 0 && source->IsServerWorking())
            return true;
        if (available > 0) {
            const int taken = source->TakeOutput(mWantedGood, room);
            mCart[mWantedGood] += taken;
            if (taken > 0) {
                // The first pick-up shows picture a, the second b, the third and later ones c.
                SetImageNamed(FormatString(L"worker_walk03_%c", wchar_t(L'a' + std::min(mPickups, 2))));
                ++mPickups;
            }
        }
    }
    MoveOn();
    return false;
}

void Fetcher::MoveOn()
{
    // The home is excepted because its link has to last until the goods are delivered.
    if (mWaitingAt && mWaitingAt != mHome)
        LeaveItem(mWaitingAt);
    mWaitingAt = nullptr;
    ++mNext;
    if (size_t(mNext) < mSources.size()) {
        WalkToItem(this, mSources[size_t(mNext)]);
        return;
    }
    bool carrying = false;
    // Working out the room in TryPickUp creates cart entries of 0, so an entry alone does not mean
    // that something is carried.
    for (const auto& entry : mCart)
        carrying = carrying || entry.second > 0;
    if (carrying && mHome) {
        WalkToItem(this, mHome);
        return;
    }
    // Empty-handed, the fetcher unlinks from the stall but keeps mHome, so that AddSource can link
    // it again and send it out anew.
    if (mHome)
        LeaveItem(mHome);
    WalkHome();
}

void Fetcher::ArriveHome(bool homeRemoved)
{
    ReleaseAction();
    if (!homeRemoved && mHome) {
        for (const auto& [good, count] : mCart)
            mHome->AddInput(good, count);
        mCart.clear();
        SetImageNamed(L"worker_walk03_empty");
        PlayWorkerSound(L"drop_off_inventory");
    }
    // Clearing the home ends the round: OnArrived passes sources by and OnUpdate stops trying to
    // pick up.
    mHome = nullptr;
    WalkHome();
}

void Fetcher::OnUpdate()
{
    Worker::OnUpdate();
    if (mWaitingAt && mHome)
        TryPickUp();
}

void Fetcher::OnItemRemoved(GridItem* item)
{
    // Both answers are taken before the base class runs, as it can change the target and the home.
    // A home that is the current target is left out, since its removal comes in as an arrival.
    const bool homeGone = item == mHome && mTarget != item;
    const bool sourceGone = mWaitingAt && item == mWaitingAt;
    // The source waited at has been reached: moving on from it steps past it.
    DropUnvisited(mSources, mWaitingAt ? mNext + 1 : mNext, item, mTarget);
    Worker::OnItemRemoved(item);
    if (homeGone) {
        mWaitingAt = nullptr;
        // Puts the index past the last source, so no further one is visited.
        mNext = int(mSources.size());
        ArriveHome(true);
    } else if (sourceGone) {
        mWaitingAt = nullptr;
        MoveOn();
    }
}

// ---- janitor ----

Janitor::Janitor(WorkerAction* action) : Worker(L"janitor", action)
{
    SetImageNamed(L"worker_walk04_empty");
}

void Janitor::AddCan(TrashCan* can)
{
    mCans.push_back(can);
    JoinItem(can);
    // As with the fetcher's sources, only a can that is next in line starts a walk; others wait
    // for OnArrived.
    if (size_t(mNext) == mCans.size() - 1)
        WalkToItem(this, can);
}

void Janitor::OnArrived(GridItem* target, bool targetRemoved)
{
    if (ArrivedHome(target) || !target)
        return;
    if (!targetRemoved) {
        static_cast<TrashCan*>(target)->Clean();
        if (gGrid)
            ++gGrid->mCleanups;
        SetImageNamed(L"worker_walk04_full");
    }
    ++mNext;
    if (size_t(mNext) < mCans.size())
        WalkToItem(this, mCans[size_t(mNext)]);
    else
        WalkHome();
}

void Janitor::OnItemRemoved(GridItem* item)
{
    DropUnvisited(mCans, mNext, item, mTarget);
    Worker::OnItemRemoved(item);
}

// ---- judger ----

Judger::Judger(Stall* booth, FoodStall* stall, Judge* action) : Worker(L"judger", action), mBooth(booth), mStall(stall)
{
    SetImageNamed(L"worker_walk03_empty");
    PlayWorkerSound(L"worker_with_cart_starts_walking");
    JoinItem(booth);
    JoinItem(stall);
    WalkToItem(this, stall);
}

void Judger::OnArrived(GridItem* target, bool targetRemoved)
{
    if (ArrivedHome(target) || !target)
        return;
    if (targetRemoved) {
        GiveUp();
        return;
    }
    if (target == mStall) {
        // Links to the stall again so that its removal is still reported while the judger waits
        // there for goods.
        JoinItem(mStall);
        Sample();
        return;
    }
    if (target == mBooth) {
        if (auto* judge = static_cast<Judge*>(mAction))
            judge->StartJudging();
        JoinItem(mBooth);
        SetImageNamed(L"worker_walk03_empty");
        WalkHome();
    }
}

// Takes one of each output or nothing at all: with two goods and only one in stock, neither is
// touched. A stall without outputs counts as complete at once.
void Judger::Sample()
{
    bool complete = true;
    for (const std::wstring& good : mStall->GetOutputs())
        complete = complete && mStall->OutputCount(good) >= 1;
    if (complete) {
        mWaiting = false;
        for (const std::wstring& good : mStall->GetOutputs())
            mStall->TakeOutput(good, 1);
        SetImageNamed(L"worker_walk03_a");
        WalkToItem(this, mBooth);
        return;
    }
    if (mStall->IsServerWorking()) {
        // OnUpdate calls this again while waiting, so the idle animation is started only the first
        // time, or it would restart at every update.
        if (!mWaiting)
            ShowCycling(L"worker_idle03", 5.0f);
        mWaiting = true;
        return;
    }
    GiveUp();
}

void Judger::GiveUp()
{
    mWaiting = false;
    if (mStall)
        LeaveItem(mStall);
    if (mBooth)
        LeaveItem(mBooth);
    // With both pointers cleared, a later removal no longer matches and OnUpdate samples nothing.
    mStall = nullptr;
    mBooth = nullptr;
    ReleaseAction();
    WalkHome();
}

void Judger::OnUpdate()
{
    Worker::OnUpdate();
    if (mWaiting && mStall)
        Sample();
}

void Judger::OnItemRemoved(GridItem* item)
{
    // The null check matters after GiveUp, when a null item would equal the cleared pointers.
    const bool ours = item && (item == mBooth || item == mStall);
    const bool wasTarget = item == mTarget;
    Worker::OnItemRemoved(item);
    // A removed target already gave up through the arrival.
    if (ours && !wasTarget)
        GiveUp();
}

void Judger::RemovedFromManager(WidgetManager* manager)
{
    // Once judging has started the action goes on without its judger: only the links go.
    auto* judge = static_cast<Judge*>(mAction);
    if (judge && judge->mJudging) {
        // The link is cut on both sides before the base class runs, so that it finds no action to
        // end.
        mAction = nullptr;
        judge->ForgetWorker();
    }
    Worker::RemovedFromManager(manager);
}
