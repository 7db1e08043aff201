#pragma once
// Actions in which the player picks grid items for one worker: trash cans to empty, thirsty
// stalls to serve drinks to, stalls to fetch inputs from, the one stall a judge is to
// judge. While one runs a button stands over every item that may be picked; a press on
// one picks it, a press anywhere else ends the picking. Items are kept by widget id, so
// one that went (or was rebuilt at the same address) is never reached.

#include <map>
#include <string>
#include <vector>

#include "game/world/WorkerAction.h"
#include "widgets/ButtonWidget.h"
#include "widgets/ClickListener.h"
#include "widgets/RemovalListener.h"

class AnimationWidget;
class DrinkWaiter;
class Fetcher;
class FoodStall;
class GridItem;
class Janitor;
class Judger;
class Stall;
class TrashCan;

// A button standing with its bottom edge on an item's point; a press on the item itself
// counts as a press on the button. It hides when its item goes.
class ItemActionButton : public ButtonWidget, public RemovalListener {
public:
    ItemActionButton(int x, int y, const std::wstring& imageName, GridItem* item);
    ~ItemActionButton() override;

    bool HitTest(float x, float y) override;
    void WidgetRemoved(int id) override;

    GridItem* mItem = nullptr;
};

class QueueAction : public WorkerAction, public ClickListener {
public:
    explicit QueueAction(InteractiveMenu* owner) : WorkerAction(owner) {}

    void AddedToManager(WidgetManager* manager) override;
    void RemovedFromManager(WidgetManager* manager) override;
    void ButtonPressed(int id) override { (void)id, mClickUsed = true; }
    void PreMouseDown(int clickCount) override;
    void PostMouseDown(int clickCount) override;

    bool mClickUsed = true;

protected:
    void SetListening(bool listening);
    // One button per candidate (new ones made, gone ones removed); false when none is left.
    bool KeepButtons(const std::vector<GridItem*>& candidates, const std::wstring& image,
                     std::map<int, GridItem*>& items, std::map<int, ItemActionButton*>& buttons);

private:
    WidgetManager* mListeningTo = nullptr;
};

// The three kinds that pick any number of items of one kind for one worker.
class ItemQueueAction : public QueueAction {
public:
    ItemQueueAction(InteractiveMenu* owner, const std::wstring& buttonImage);

    virtual std::vector<GridItem*> GetCandidates() = 0;
    virtual void OnItemQueued(GridItem* item);
    // Hands the held picks to the worker, made at the first.
    virtual void FlushQueue() = 0;
    void SetTutorialHold(bool hold);

    void OnUpdate() override;
    void ButtonPressed(int id) override;

    std::wstring mButtonImage;
    std::vector<int> mQueuedItems;  // widget ids of every item picked so far
    std::map<int, GridItem*> mCandidateItems;
    std::map<int, ItemActionButton*> mCandidateButtons;
    AnimationWidget* mHint = nullptr;
    bool mTutorialHold = false;
    std::vector<int> mJobQueue;  // picked, not yet handed over

protected:
    virtual void NotifyTutorialQueued() {}
    // The queued items still on the grid, in pick order; the queue is emptied.
    std::vector<GridItem*> TakeJobQueue();
};

class CleanTrash : public ItemQueueAction {
public:
    CleanTrash(TrashCan* clickedCan, InteractiveMenu* owner);
    ~CleanTrash() override;

    std::vector<GridItem*> GetCandidates() override;
    void FlushQueue() override;
    void ForgetWorker() override { mJanitor = nullptr; }
    void OnUpdate() override;
    void RemovedFromManager(WidgetManager* manager) override;

    int mStartDelay = 2;
    int mFirstCanId = 0;  // the can clicked when the action was made; 0 once handled
    Janitor* mJanitor = nullptr;

protected:
    void NotifyTutorialQueued() override;
};

class DeliverDrinks : public ItemQueueAction {
public:
    DeliverDrinks(Stall* drinkStand, InteractiveMenu* owner);
    ~DeliverDrinks() override;

    std::vector<GridItem*> GetCandidates() override;
    void FlushQueue() override;
    void ForgetWorker() override { mDrinkWaiter = nullptr; }
    void RemovedFromManager(WidgetManager* manager) override;

    Stall* mDrinkStand = nullptr;
    DrinkWaiter* mDrinkWaiter = nullptr;

protected:
    void NotifyTutorialQueued() override;

private:
    int mDrinkStandId = 0;
};

class GetInputs : public ItemQueueAction {
public:
    GetInputs(FoodStall* stall, InteractiveMenu* owner);
    ~GetInputs() override;

    std::vector<GridItem*> GetCandidates() override;
    void FlushQueue() override;
    void ForgetWorker() override { mFetcher = nullptr; }
    void RemovedFromManager(WidgetManager* manager) override;

    FoodStall* mStall = nullptr;
    Fetcher* mFetcher = nullptr;

protected:
    void NotifyTutorialQueued() override;

private:
    int mStallId = 0;
};

class Judge : public QueueAction {
public:
    Judge(Stall* booth, InteractiveMenu* owner);
    ~Judge() override;

    // The judger is at its stall: the booth plays its start and the judging runs.
    virtual void StartJudging();
    void ForgetWorker() override { mJudger = nullptr; }
    void SetTutorialHold(bool hold);
    std::vector<GridItem*> GetCandidates();

    void OnUpdateFrame(float steps) override;
    void ButtonPressed(int id) override;
    void RemovedFromManager(WidgetManager* manager) override;

    Stall* mBooth = nullptr;
    FoodStall* mChosenStall = nullptr;
    int mChosenStallId = 0;
    std::map<int, GridItem*> mCandidateItems;
    std::map<int, ItemActionButton*> mCandidateButtons;
    Judger* mJudger = nullptr;
    bool mPicking = true;
    bool mJudging = false;
    bool mTutorialHold = false;

private:
    int mBoothId = 0;
};

// The running action of each kind; a newer one of a kind takes the place of the older.
extern CleanTrash* gCleanTrashAction;
extern DeliverDrinks* gDeliverDrinksAction;
extern GetInputs* gGetInputsAction;
extern Judge* gJudgeAction;
