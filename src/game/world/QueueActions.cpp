/*
 * Runs the picking of grid items and hands the picks to a worker. Each update compares the current
 * candidates with the buttons on show, and a press on a button is traced back to its item by
 * widget id. The three queueing actions collect ids in a job queue and flush it to one worker, at
 * once or when a tutorial hold ends. Judge takes a single pick, then waits for StartJudging and
 * counts progress up to 1. Leaving the manager cuts the links to worker, booth and global pointer,
 * so none of them keeps a dead action.
 */
#include "game/world/QueueActions.h"

#include <set>

#include "animation/Animation.h"
#include "game/world/FoodStall.h"
#include "game/world/GameData.h"
#include "game/world/Grid.h"
#include "game/world/Office.h"
#include "game/world/SpecialStalls.h"
#include "game/world/Toolbar.h"
#include "game/world/TrashCan.h"
#include "game/world/Tutorial.h"
#include "game/world/Worker.h"
#include "game/world/TruncateToInt.h"
#include "resources/Constants.h"
#include "widgets/WidgetManager.h"

// Set in each action's constructor and null again once that action goes, so readers must expect
// null.
CleanTrash* gCleanTrashAction = nullptr;
DeliverDrinks* gDeliverDrinksAction = nullptr;
GetInputs* gGetInputsAction = nullptr;
Judge* gJudgeAction = nullptr;

namespace {

void RestartToolbar()
{
    if (gToolbar)
        gToolbar->Restart();
}

template <typename T>
std::vector<GridItem*> AsItems(const std::vector<T*>& list)
{
    return std::vector<GridItem*>(list.begin(), list.end());
}

// Compares first because a newer action may already have taken the global; the older one's removal
// must not wipe it.
template <typename A>
void ClearGlobal(A*& global, A* action)
{
    if (global == action)
        global = nullptr;
}

// Lets go of the worker both ways.
template <typename W>
void DropWorker(WorkerAction* action, W*& worker)
{
    // The worker may serve another action by now, so its back pointer is cleared only while it
    // still names this one.
    if (worker && worker->mAction == action)
        worker->mAction = nullptr;
    worker = nullptr;
}

}  // namespace

// ---- ItemActionButton ----

ItemActionButton::ItemActionButton(int x, int y, const std::wstring& imageName, GridItem* item)
    : ButtonWidget(x, y, imageName, std::wstring(), true), mItem(item)
{
    // The given y is the bottom edge: with y 200 and a height of 40 the button moves up to 160.
    Move(mX, mY - float(mHeight));
    if (item)
        Watch(item);
}

ItemActionButton::~ItemActionButton()
{
    if (mItem)
        Unwatch(mItem);
}

bool ItemActionButton::HitTest(float x, float y)
{
    if (ButtonWidget::HitTest(x, y))
        return true;
    // Turns a point relative to the button into one relative to the item: x 10 on a button at 50
    // becomes 30 for an item at 30.
    return mItem && mItem->HitTest(x - mItem->mX + mX, y - mItem->mY + mY);
}

void ItemActionButton::WidgetRemoved(int id)
{
    // Clearing mItem keeps HitTest and the destructor from touching the item that went. The hidden
    // button itself stays until its owner removes it.
    if (mItem && mItem->mId == id) {
        mItem = nullptr;
        SetVisible(false);
    }
}

// ---- QueueAction ----

void QueueAction::SetListening(bool listening)
{
    // The manager is remembered, so repeated calls register once and the removal reaches the same
    // manager even if mWidgetManager has changed since.
    if (listening && !mListeningTo && mWidgetManager) {
        mListeningTo = mWidgetManager;
        mListeningTo->AddClickListener(this);
    } else if (!listening && mListeningTo) {
        mListeningTo->RemoveClickListener(this);
        mListeningTo = nullptr;
    }
}

void QueueAction::AddedToManager(WidgetManager* manager)
{
    // The base class goes first, as SetListening needs mWidgetManager to be set.
    WorkerAction::AddedToManager(manager);
    if (mWidgetManager)
        SetListening(true);
}

void QueueAction::RemovedFromManager(WidgetManager* manager)
{
    SetListening(false);
    WorkerAction::RemovedFromManager(manager);
}

void QueueAction::PreMouseDown(int clickCount)
{
    (void)clickCount;
    // Opens the check on one click: ButtonPressed sets the flag in between, and PostMouseDown ends
    // the action if it is still false. As the flag starts out true, a PostMouseDown with no
    // PreMouseDown before it, as from a click that was already under way, leaves the action open.
    mClickUsed = false;
}

void QueueAction::PostMouseDown(int clickCount)
{
    (void)clickCount;
    if (!mClickUsed)
        RemoveSelf();
}

bool QueueAction::KeepButtons(const std::vector<GridItem*>& candidates, const std::wstring& image,
                              std::map<int, GridItem*>& items, std::map<int, ItemActionButton*>& buttons)
{
    std::set<int> seen;
    for (GridItem* item : candidates) {
        seen.insert(item->mId);
        // An item that has its button keeps it, so a button is placed once, and a candidate listed
        // twice still gets one.
        if (items.count(item->mId))
            continue;
        const DynamicWidget* root = item->mRootWidget;
        const FPoint at = root ? item->MapToAbsolute(root->mX, root->mY) : item->MapToAbsolute(0, 0);
        // The item's point goes through absolute coordinates because item and action need not
        // share a parent.
        const FPoint local = MapFromAbsolute(at.mX, at.mY);
        auto* button = new ItemActionButton(TruncateToInt(local.mX), TruncateToInt(local.mY), image, item);
        AddWidget(button);
        items[item->mId] = item;
        buttons[item->mId] = button;
    }
    // Only ids are compared here; the stored item pointers may be dead and are not followed. The
    // button entry is erased first, since its key is read from the iterator that the next erase
    // ends.
    for (auto it = items.begin(); it != items.end();) {
        if (seen.count(it->first)) {
            ++it;
            continue;
        }
        if (ItemActionButton* button = buttons[it->first])
            button->RemoveSelf();
        buttons.erase(it->first);
        it = items.erase(it);
    }
    return !items.empty();
}

// ---- ItemQueueAction ----

ItemQueueAction::ItemQueueAction(InteractiveMenu* owner, const std::wstring& buttonImage)
    : QueueAction(owner), mButtonImage(buttonImage)
{
    mHint = new AnimationWidget(L"item_queue_action", 0, 0, false);
    AddWidget(mHint);
}

void ItemQueueAction::OnUpdate()
{
    QueueAction::OnUpdate();
    std::vector<GridItem*> candidates;
    // Picked items are left out, so KeepButtons drops their buttons. With three stalls and three
    // picks, the next update finds no candidate and the action removes itself.
    for (GridItem* item : GetCandidates())
        if (std::find(mQueuedItems.begin(), mQueuedItems.end(), item->mId) == mQueuedItems.end())
            candidates.push_back(item);
    if (!KeepButtons(candidates, mButtonImage, mCandidateItems, mCandidateButtons))
        RemoveSelf();
}

void ItemQueueAction::ButtonPressed(int id)
{
    // Marks the click as used; without it PostMouseDown would end the action after a valid pick.
    QueueAction::ButtonPressed(id);
    for (auto& [itemId, button] : mCandidateButtons) {
        if (!button || button->mId != id)
            continue;
        // The stored pointer may be stale, so the item is looked up by id before use.
        GridItem* item = LiveItem(mCandidateItems[itemId], itemId);
        if (!item)
            return;
        mQueuedItems.push_back(itemId);
        // Hidden at once, but left in the maps that this loop is walking; the next OnUpdate
        // removes it.
        button->SetVisible(false);
        OnItemQueued(item);
        return;
    }
}

void ItemQueueAction::OnItemQueued(GridItem* item)
{
    mJobQueue.push_back(item->mId);
    // During a hold the pick stays in mJobQueue until SetTutorialHold(false) flushes it. With no
    // tutorial present the hold has no effect here.
    if (mTutorialHold && gTutorial) {
        NotifyTutorialQueued();
        return;
    }
    FlushQueue();
}

std::vector<GridItem*> ItemQueueAction::TakeJobQueue()
{
    std::vector<GridItem*> items;
    // Ids whose widget has gone are skipped, and the queue is emptied all the same, so no pick is
    // handed over twice.
    for (int id : mJobQueue)
        if (auto* item = dynamic_cast<GridItem*>(FindLiveWidget(id)))
            items.push_back(item);
    mJobQueue.clear();
    return items;
}

void ItemQueueAction::SetTutorialHold(bool hold)
{
    mTutorialHold = hold;
    if (hold) {
        // Without the listener a press elsewhere cannot end the action while the tutorial holds
        // it.
        SetListening(false);
        if (mHint)
            mHint->mFlagsMod.mRemoveFlags |= WidgetFlags::AllowMouse;
        return;
    }
    SetListening(true);
    FlushQueue();
}

// ---- CleanTrash ----

CleanTrash::CleanTrash(TrashCan* clickedCan, InteractiveMenu* owner)
    : ItemQueueAction(owner, L"CleanTrash"), mFirstCanId(clickedCan ? clickedCan->mId : 0)
{
    gCleanTrashAction = this;
    mReasons = ListWorkerReasons();
    // The hint stays hidden until the clicked can has been queued in OnUpdate.
    mHint->SetVisible(false);
}

std::vector<GridItem*> CleanTrash::GetCandidates()
{
    return gGrid ? AsItems(gGrid->GetTrashCans()) : std::vector<GridItem*>();
}

void CleanTrash::OnUpdate()
{
    // The delay of 2 lets the first update build the buttons: it counts to 1 and the base call
    // makes them, then the second update reaches 0 and presses the clicked can's button as a
    // player would. At 0 the countdown stays put, so this happens once.
    if (mStartDelay > 0 && --mStartDelay == 0 && mFirstCanId != 0) {
        auto it = mCandidateButtons.find(mFirstCanId);
        const int firstCan = mFirstCanId;
        mFirstCanId = 0;
        if (it != mCandidateButtons.end() && it->second && mCandidateItems.count(firstCan)) {
            ItemQueueAction::ButtonPressed(it->second->mId);
            mHint->SetVisible(true);
        }
    }
    ItemQueueAction::OnUpdate();
}

void CleanTrash::FlushQueue()
{
    // The janitor gets its first can before it is dispatched, so it does not set out without a
    // job; later picks join the same janitor. The cast relies on GetCandidates listing trash cans
    // alone.
    for (GridItem* item : TakeJobQueue()) {
        const bool made = !mJanitor;
        if (made)
            mJanitor = new Janitor(this);
        mJanitor->AddCan(static_cast<TrashCan*>(item));
        if (made && gOffice)
            gOffice->DispatchWorker(mJanitor);
    }
}

void CleanTrash::NotifyTutorialQueued()
{
    gTutorial->NotifyTrashCansQueued(int(mJobQueue.size()));
}

CleanTrash::~CleanTrash()
{
    // Repeats the step in RemovedFromManager for an action that is deleted without ever having
    // joined a manager.
    ClearGlobal(gCleanTrashAction, this);
}

void CleanTrash::RemovedFromManager(WidgetManager* manager)
{
    ClearGlobal(gCleanTrashAction, this);
    DropWorker(this, mJanitor);
    ItemQueueAction::RemovedFromManager(manager);
}

// ---- DeliverDrinks ----

DeliverDrinks::DeliverDrinks(Stall* drinkStand, InteractiveMenu* owner)
    : ItemQueueAction(owner, L"DeliverDrinks"), mDrinkStand(drinkStand), mDrinkStandId(drinkStand ? drinkStand->mId : 0)
{
    gDeliverDrinksAction = this;
    mReasons = ListWorkerReasons();
    // Within a constructor this calls the class's own GetCandidates, so the members it reads must
    // be set by now.
    if (GetCandidates().empty())
        mReasons.push_back(L"no_thirsty_stalls");
}

std::vector<GridItem*> DeliverDrinks::GetCandidates()
{
    return gGrid ? AsItems(gGrid->FindDrinkWaiterTargets()) : std::vector<GridItem*>();
}

void DeliverDrinks::FlushQueue()
{
    Stall* stand = LiveItem(mDrinkStand, mDrinkStandId);
    for (GridItem* item : TakeJobQueue()) {
        const bool made = !mDrinkWaiter;
        if (made) {
            // The stand is needed only to make the waiter. With the stand gone, picks still reach
            // an existing waiter; without one they are dropped, as the queue is already empty.
            if (!stand)
                return;
            mDrinkWaiter = new DrinkWaiter(stand, this);
        }
        mDrinkWaiter->AddStall(static_cast<FoodStall*>(item));
        if (made && gOffice)
            gOffice->DispatchWorker(mDrinkWaiter);
    }
}

void DeliverDrinks::NotifyTutorialQueued()
{
    gTutorial->NotifyDrinksQueued(int(mJobQueue.size()));
}

DeliverDrinks::~DeliverDrinks()
{
    ClearGlobal(gDeliverDrinksAction, this);
}

void DeliverDrinks::RemovedFromManager(WidgetManager* manager)
{
    ClearGlobal(gDeliverDrinksAction, this);
    DropWorker(this, mDrinkWaiter);
    ItemQueueAction::RemovedFromManager(manager);
}

// ---- GetInputs ----

GetInputs::GetInputs(FoodStall* stall, InteractiveMenu* owner)
    : ItemQueueAction(owner, L"GetInput"), mStall(stall), mStallId(stall ? stall->mId : 0)
{
    gGetInputsAction = this;
    mReasons = ListWorkerReasons();
    if (GetCandidates().empty())
        mReasons.push_back(L"no_input_stalls");
}

std::vector<GridItem*> GetInputs::GetCandidates()
{
    FoodStall* stall = LiveItem(mStall, mStallId);
    // A stall without an upgrade has no input list to match suppliers against, so it yields no
    // candidates.
    if (!gGrid || !stall || !stall->GetUpgrade())
        return {};
    return AsItems(gGrid->FindSupplierStalls(stall->GetUpgrade()->mInputs));
}

void GetInputs::FlushQueue()
{
    // Looked up once for the whole flush; like the drink stand, it matters only while there is no
    // fetcher yet.
    FoodStall* home = LiveItem(mStall, mStallId);
    for (GridItem* item : TakeJobQueue()) {
        const bool made = !mFetcher;
        if (made) {
            if (!home)
                return;
            mFetcher = new Fetcher(home, this);
        }
        mFetcher->AddSource(static_cast<FoodStall*>(item));
        if (made && gOffice)
            gOffice->DispatchWorker(mFetcher);
    }
}

void GetInputs::NotifyTutorialQueued()
{
    gTutorial->NotifyInputsQueued(int(mJobQueue.size()));
}

GetInputs::~GetInputs()
{
    ClearGlobal(gGetInputsAction, this);
}

void GetInputs::RemovedFromManager(WidgetManager* manager)
{
    ClearGlobal(gGetInputsAction, this);
    DropWorker(this, mFetcher);
    ItemQueueAction::RemovedFromManager(manager);
}

// ---- Judge ----

Judge::Judge(Stall* booth, InteractiveMenu* owner) : QueueAction(owner), mBooth(booth), mBoothId(booth ? booth->mId : 0)
{
    gJudgeAction = this;
    mReasons = ListWorkerReasons();
    if (GetCandidates().empty())
        mReasons.push_back(L"no_judgeable_stalls");
}

std::vector<GridItem*> Judge::GetCandidates()
{
    Stall* booth = LiveItem(mBooth, mBoothId);
    if (!gGrid || !booth)
        return {};
    // The booth's level decides which stalls qualify, so an upgrade during picking changes the
    // buttons on the next frame.
    return AsItems(gGrid->FindJudgerTargets(booth->mUpgradeLevel));
}

void Judge::OnUpdateFrame(float steps)
{
    QueueAction::OnUpdateFrame(steps);
    if (mPicking) {
        if (!KeepButtons(GetCandidates(), L"Judge", mCandidateItems, mCandidateButtons))
            RemoveSelf();
        return;
    }
    // Between the pick and StartJudging both flags are false and nothing advances.
    if (!mJudging || mProgress >= 1)
        return;
    const bool first = mProgress == 0;
    // Progress grows with the steps given: at a speed of 0.01, one hundred steps fill it.
    mProgress += gRealConstantMap().Get(L"judging_speed") * steps;
    if (first)
        RestartToolbar();
    if (mProgress < 1)
        return;
    mProgress = 1;
    Stall* booth = LiveItem(mBooth, mBoothId);
    FoodStall* stall = LiveItem(mChosenStall, mChosenStallId);
    // The stall may have gone while it was judged; then no rank is given and nothing is counted,
    // but the action still ends.
    if (gGrid && stall && gGrid->IsFoodStallOnGrid(stall)) {
        stall->SetJudgeRank(booth ? booth->mUpgradeLevel : 0);
        ++gGrid->mJudgings;
        if (gTutorial)
            gTutorial->NotifyJudgingFinished();
    }
    RemoveSelf();
}

void Judge::ButtonPressed(int id)
{
    QueueAction::ButtonPressed(id);
    for (auto& [itemId, button] : mCandidateButtons) {
        if (!button || button->mId != id)
            continue;
        auto* stall = dynamic_cast<FoodStall*>(LiveItem(mCandidateItems[itemId], itemId));
        Stall* booth = LiveItem(mBooth, mBoothId);
        if (!stall || !booth)
            return;
        // From here on a click elsewhere must not cancel the judging.
        SetListening(false);
        mChosenStall = stall;
        mChosenStallId = stall->mId;
        mJudger = new Judger(booth, stall, this);
        if (gOffice)
            gOffice->DispatchWorker(mJudger);
        booth->mAction = this;
        for (auto& [candidateId, candidateButton] : mCandidateButtons)
            if (candidateButton)
                candidateButton->RemoveSelf();
        // This ends the entries that the outer loop's references and iterator point to, so the
        // function has to return without another pass.
        mCandidateButtons.clear();
        mCandidateItems.clear();
        // Otherwise the next frame would build the buttons again.
        mPicking = false;
        if (gTutorial)
            gTutorial->NotifyJudgingStarted();
        RestartToolbar();
        return;
    }
}

void Judge::StartJudging()
{
    // Judging starts even if the booth has gone or is of another kind; only its start effect is
    // left out.
    if (auto* booth = dynamic_cast<JudgingBooth*>(LiveItem(mBooth, mBoothId)))
        booth->PlayJudgeStart();
    mJudging = true;
}

void Judge::SetTutorialHold(bool hold)
{
    mTutorialHold = hold;
    SetListening(!hold);
}

Judge::~Judge()
{
    ClearGlobal(gJudgeAction, this);
}

void Judge::RemovedFromManager(WidgetManager* manager)
{
    ClearGlobal(gJudgeAction, this);
    DropWorker(this, mJudger);
    // The booth is released only if it still holds this action, so a newer action on it is kept.
    if (Stall* booth = LiveItem(mBooth, mBoothId); booth && booth->mAction == this)
        booth->mAction = nullptr;
    QueueAction::RemovedFromManager(manager);
}
