/*
 * Plays the picking actions by hand and checks what they queue, which worker gets the jobs and
 * when the action ends. Launch starts an action, Updates lets it make its buttons and take the
 * clicked item, and Press imitates a mouse press, with or without a button under it. Picks go to
 * one worker at once, or wait in the action's job queue while the tutorial holds it. The running
 * action of a kind is also reached through a global such as gCleanTrashAction, so the tests follow
 * who sets and clears it.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "ActionTestSupport.h"
#include "HudTestSupport.h"
#include "WorldFixture.h"
#include "game/world/QueueActions.h"
#include "game/world/SpecialStalls.h"
#include "game/world/TrashCan.h"
#include "game/world/Tutorial.h"
#include "game/world/Worker.h"

using namespace worldtest;

namespace {

// Keeps the notifications as text in the order they arrive, so a test can compare both the order
// and the counts, as in "cans 1", "cans 2".
class CountingTutorial : public Tutorial {
public:
    void NotifyTrashCansQueued(int count) override { mLog.push_back(L"cans " + std::to_wstring(count)); }
    void NotifyJudgingStarted() override { mLog.push_back(L"judging"); }
    void NotifyJudgingFinished() override { mLog.push_back(L"judged"); }
    std::vector<std::wstring> mLog;
};

class QueueActionsTest : public StallsTest {
protected:
    void SetUp() override
    {
        StallsTest::SetUp();
        // The height of 20 given here is the one the first test expects of a can's button.
        mImages.Add(L"CleanTrashUp", 16, 20, 0xFF2080FF);
        gRealConstantMap().Set(L"judging_speed", 0.5f);
    }
    void TearDown() override
    {
        // The tutorial is a member of the fixture, so the global must let go of it before the
        // fixture is destroyed.
        gTutorial = nullptr;
        gRealConstantMap().Erase(L"judging_speed");
        StallsTest::TearDown();
    }
    template <typename A>
    A* Launch(A* action, const std::wstring& name)
    {
        return LaunchInPass(action, name);
    }
    TrashCan* AddCan(int x, int y) { return Add(new TrashCan(x, y)); }
    // A press somewhere as the manager hands it on: the action, while it listens, hears it
    // before and after; a button of the action (by item id) is pressed in between when given.
    void Press(QueueAction* action, ItemQueueAction* items, int itemId)
    {
        WidgetPassScope pass;
        const std::vector<ClickListener*>& listeners = mManager.mClickListeners;
        // Looked up once for both calls: an action that is not listening before the press hears
        // neither half of it.
        const bool listening = std::find(listeners.begin(), listeners.end(), action) != listeners.end();
        if (listening)
            action->PreMouseDown(1);
        // Null items or an id of 0 means a press outside the buttons. For an item without a button
        // at() throws, so a test can press only what is still on offer.
        if (items && itemId)
            items->ButtonPressed(items->mCandidateButtons.at(itemId)->mId);
        if (listening)
            action->PostMouseDown(1);
    }

    TestImages mImages;
    CountingTutorial mTutorial;
};

TEST_F(QueueActionsTest, TheClickedCanIsQueuedInTheSecondUpdateAndTheActionEndsWhenNothingIsLeftToPick)
{
    TrashCan* can = AddCan(7, 1);
    TrashCan* other = AddCan(4, 6);
    auto* action = Launch(new CleanTrash(can, mMenu), L"clean-trash");
    EXPECT_EQ(gCleanTrashAction, action);
    EXPECT_FALSE(action->mHint->mVisible);
    Updates(1);
    ASSERT_EQ(action->mCandidateButtons.size(), 2u);
    ItemActionButton* button = action->mCandidateButtons.at(can->mId);
    EXPECT_EQ(button->mItem, can);
    EXPECT_EQ(button->mHeight, 20);
    // The first update just makes the buttons; the can clicked to start the action is picked in
    // the next one.
    EXPECT_TRUE(action->mQueuedItems.empty());
    EXPECT_EQ(action->mJanitor, nullptr);
    Updates(1);
    EXPECT_EQ(action->mQueuedItems, std::vector<int>{can->mId});
    EXPECT_EQ(action->mCandidateButtons.count(can->mId), 0u) << "a picked can loses its button";
    EXPECT_TRUE(action->mHint->mVisible);
    ASSERT_NE(action->mJanitor, nullptr);
    EXPECT_EQ(action->mJanitor->mCans, std::vector<TrashCan*>{can});
    // The id is kept because the action is gone after the next update, and its pointer may not be
    // read then.
    const int id = action->mId;
    Press(action, action, other->mId);
    EXPECT_EQ(action->mJanitor->mCans, (std::vector<TrashCan*>{can, other})) << "one janitor for both";
    Updates(1);
    EXPECT_EQ(FindLiveWidget(id), nullptr) << "no can is left to pick";
    EXPECT_EQ(gCleanTrashAction, nullptr);
}

TEST_F(QueueActionsTest, APressOutsideTheButtonsEndsThePickingAndThePickedJobsGoOn)
{
    TrashCan* first = AddCan(7, 1);
    TrashCan* second = AddCan(4, 6);
    // Without a starting can the two updates pick nothing, so the hint stays hidden and no janitor
    // is sent.
    auto* action = Launch(new CleanTrash(nullptr, mMenu), L"clean-trash");
    Updates(2);
    EXPECT_TRUE(action->mQueuedItems.empty()) << "no can was clicked to start it";
    EXPECT_FALSE(action->mHint->mVisible);
    Press(action, action, second->mId);
    EXPECT_TRUE(mMenu->mAction == action);
    ASSERT_NE(action->mJanitor, nullptr);
    // Taken from the action now, since the outside press below ends the action while the janitor
    // works on.
    Janitor* janitor = action->mJanitor;
    Press(action, nullptr, 0);
    EXPECT_EQ(mMenu->mAction, nullptr);
    // The janitor must drop its link to the ended action but keep the cans it was given.
    EXPECT_EQ(janitor->mAction, nullptr);
    EXPECT_EQ(janitor->mCans, std::vector<TrashCan*>{second});
    (void)first;
}

TEST_F(QueueActionsTest, HeldPicksWaitForTheReleaseAndGoToOneWorkerInPickOrder)
{
    gTutorial = &mTutorial;
    TrashCan* first = AddCan(7, 1);
    TrashCan* second = AddCan(4, 6);
    auto* action = Launch(new CleanTrash(nullptr, mMenu), L"clean-trash");
    action->SetTutorialHold(true);
    // The hold takes the mouse away from the hint through the flags to remove, leaving its own
    // flags alone.
    EXPECT_TRUE(action->mHint->mFlagsMod.mRemoveFlags & WidgetFlags::AllowMouse);
    Updates(1);
    // The cans are picked in the reverse of the order they were added, so the final list can tell
    // pick order from creation order.
    Press(action, action, second->mId);
    Press(action, action, first->mId);
    EXPECT_EQ(mTutorial.mLog, (std::vector<std::wstring>{L"cans 1", L"cans 2"}));
    EXPECT_EQ(action->mJanitor, nullptr);
    Press(action, nullptr, 0);
    EXPECT_EQ(mMenu->mAction, action) << "while held an outside press does not end it";
    {
        WidgetPassScope pass;
        action->SetTutorialHold(false);
    }
    // The release itself hands the waiting picks over: no update runs between it and this check.
    // Both cans go to one janitor, which leaves a single worker out of the office.
    ASSERT_NE(action->mJanitor, nullptr);
    EXPECT_EQ(action->mJanitor->mCans, (std::vector<TrashCan*>{second, first}));
    EXPECT_TRUE(action->mJobQueue.empty());
    EXPECT_EQ(gOffice->mOutWorkers.size(), 1u);
}

TEST_F(QueueActionsTest, TheNewerActionOfAKindHoldsTheGlobalAndTheOlderLeavesItAlone)
{
    AddCan(7, 1);
    auto* older = Launch(new CleanTrash(nullptr, mMenu), L"clean-trash");
    auto* newer = Launch(new CleanTrash(nullptr, mMenu), L"clean-trash");
    EXPECT_EQ(gCleanTrashAction, newer);
    {
        WidgetPassScope pass;
        // An action clears the global only if it is the one held there. Otherwise removing the
        // older would hide the newer, which still runs.
        older->RemoveSelf();
    }
    EXPECT_EQ(gCleanTrashAction, newer);
    {
        WidgetPassScope pass;
        newer->RemoveSelf();
    }
    EXPECT_EQ(gCleanTrashAction, nullptr);
}

TEST_F(QueueActionsTest, KindsWithoutCandidatesAreRefused)
{
    auto* stand = Add(static_cast<Stall*>(CreateStall(L"drinkstand")));
    auto* booth = Add(static_cast<Stall*>(CreateStall(L"judgingbooth")));
    FoodStall* farm = AddFoodStall(L"farm", 1, 4);
    // These actions are never launched: the constructor alone fills the reasons for a refusal.
    DeliverDrinks drinks(stand, mMenu);
    GetInputs inputs(farm, mMenu);
    EXPECT_EQ(drinks.mReasons, std::vector<std::wstring>{L"no_thirsty_stalls"});
    EXPECT_EQ(inputs.mReasons, std::vector<std::wstring>{L"no_input_stalls"}) << "a farm needs no inputs";
    gOffice->mAvailable = 0;
    Judge judge(booth, mMenu);
    // Only the first reason is compared, so others may follow it.
    EXPECT_EQ(judge.mReasons.front(), L"worker_unavailable");
    // The constructor takes the global even when the action is refused.
    EXPECT_EQ(gJudgeAction, &judge);
}

TEST_F(QueueActionsTest, AButtonOverAnItemThatGoesHidesItself)
{
    TrashCan* can = AddCan(7, 1);
    auto* action = Launch(new CleanTrash(nullptr, mMenu), L"clean-trash");
    Updates(1);
    ItemActionButton* button = action->mCandidateButtons.at(can->mId);
    EXPECT_TRUE(button->mVisible);
    {
        WidgetPassScope pass;
        can->RemoveSelf();
        // The button reacts inside the same pass, before any update, so it never holds on to an
        // item that has gone.
        EXPECT_EQ(button->mItem, nullptr);
        EXPECT_FALSE(button->mVisible);
    }
    const int id = action->mId;
    Updates(1);
    // The lost can was the only candidate, so the next update ends the action as it does when the
    // last can is picked.
    EXPECT_EQ(FindLiveWidget(id), nullptr);
}

}  // namespace
