// The level ends from inside an action's own call: the end must wait until that call has
// returned, and what the call finishes still counts.
#include <gtest/gtest.h>

#include <functional>

#include "HudTestSupport.h"
#include "WorldFixture.h"
#include "game/world/ConstructionActions.h"
#include "game/world/Plot.h"

using namespace worldtest;

namespace {

class ActionLevelEndTest : public HudTest {
protected:
    // The speeds must be in the table before an action is made to work with them. They are global,
    // so the destructor takes them out again.
    ActionLevelEndTest()
    {
        LoadWorldTables();
        gRealConstantMap().Set(L"action_speed", 0.25f);
        gRealConstantMap().Set(L"train_worker_speed", 0.25f);
    }
    ~ActionLevelEndTest() override
    {
        gRealConstantMap().Erase(L"action_speed");
        gRealConstantMap().Erase(L"train_worker_speed");
        DropWorldConstants();
    }
    // The level has a single goal, so meeting it ends the level. Two workers at the start let one
    // hire reach the goal of three. The long time keeps the clock from ending the level first.
    void Open(const GoalDefinition& goal)
    {
        LevelDefinition level;
        level.mWorkers = 2;
        level.mCash = 1000;
        level.mTime = 100000;
        level.mExpert = 1000;
        level.mGoals = {goal};
        SetLevel(StallsLayout(), level);
        Player().mUntimed = false;
        OpenHud(0);
        AddGrid();
    }
};

TEST_F(ActionLevelEndTest, TheLastGoalMetInsideAnActionsOwnCallEndsTheLevelOnceThatCallHasReturned)
{
    struct Case {
        const char* name;
        GoalDefinition goal;
        bool hire;
        int acres;
    };
    const Case cases[] = {
        {"the buy of a build's completion", MakeGoal(L"buy", L"popcorn", L"stall", 1), false, 1},
        {"the stall the builder adds", MakeGoal(L"own", L"stall", L"stall", 1), false, 1},
        {"the hire at a hiring's start", MakeGoal(L"own", L"worker", L"worker", 3), true, 0},
    };
    for (const Case& c : cases) {
        Open(c.goal);
        Action* action = nullptr;
        {
            WidgetPassScope pass;
            action = c.hire ? static_cast<Action*>(new AddWorker(mHudMenu))
                            : new BuildStall(L"popcorn", mGrid->mPlots.at(GridPoint{4, 1}), mHudMenu);
            LaunchAction(action, c.hire ? L"add-worker" : L"build-stall");
        }
        // Read now, because the action may be deleted by the time it is looked for.
        const int id = action->mId;
        // The limit turns a level that does not end into a failed assert instead of a hang.
        for (int i = 0; i < 5000 && !mHud->mLevelOver; ++i)
            Step();
        ASSERT_TRUE(mHud->mLevelOver) << c.name;
        // Gives the postponed end time to remove the action and clear what pointed at it.
        Step(2);
        EXPECT_EQ(FindLiveWidget(id), nullptr) << c.name;
        EXPECT_EQ(mHudMenu->mAction, nullptr) << c.name;
        EXPECT_EQ(Player().mLevelStates[0], 2) << c.name;
        EXPECT_EQ(Player().mAchievements[L"acres"].mTally, c.acres) << c.name << ": the finishing step counts";
        for (GridItem* item : mGrid->mItems)
            EXPECT_EQ(item->mAction, nullptr) << c.name;
        // The player is carried from case to case. Uncleared, the second build would bring the
        // acres tally to 2 where 1 is expected.
        Player().mLevelStates.clear();
        Player().mAchievements.clear();
    }
}

}  // namespace
