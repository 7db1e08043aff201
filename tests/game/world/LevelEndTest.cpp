/*
 * Plays levels to a win or a loss and checks what the end leaves behind: level states, the
 * furthest level, achievements, the saved file, screens and animations. A test fills the global
 * layouts and levels, opens a HUD, adds a grid, then reports the goal's event or lets the time run
 * out. A win is only marked at the report and worked out in the following step, so results are
 * read after Step. The player's profile lasts through a test, which is how repeated wins build on
 * each other.
 */
#include <gtest/gtest.h>

#include "HudTestSupport.h"
#include "game/world/Action.h"
#include "game/world/FoodStall.h"
#include "game/world/Office.h"

using namespace worldtest;

namespace {

// Each string is a row and each letter a cell, counted from 0. The two C cells, (1, 1) and (4, 1),
// are where the stalls of the animation test are placed.
const std::vector<std::string> kStallLayout = {
    "DBBBBB",  //
    "BCBBCB",  //
    "BBBBBB",  //
    "BBBBBB",  //
    "BBBBBE",  //
};

class LevelEndTest : public HudTest {
protected:
    // One level per background, each with one "own a stall" goal.
    void SetLevels(const std::vector<std::wstring>& backgrounds, int time = 30000, int expert = 18000)
    {
        gGridDefinitions().clear();
        gLevelDefinitions().clear();
        for (const std::wstring& background : backgrounds) {
            // A level and its layout share one index, so both lists have to grow together.
            gGridDefinitions().push_back(MakeLayout(background, {"DBBB", "BBBE"}));
            LevelDefinition level;
            level.mTime = time;
            level.mExpert = expert;
            level.mGoals = {MakeGoal(L"own", L"stall", L"stall", 1)};
            gLevelDefinitions().push_back(level);
        }
        // The time left decides between a plain and an expert win, so the player must not be in
        // untimed mode.
        Player().mUntimed = false;
    }
    // Plays the level to a win with the given time left; the end finishes at the next step.
    void Win(int level, int timeLeft = 30000)
    {
        Hud* hud = OpenHud(level);
        AddGrid();
        // Set before the goal is reported, because the expert check uses the time left when the
        // level ends.
        hud->mTimer = timeLeft;
        // The goal asks for a plain "stall", and an event about a popcorn stall meets it.
        hud->ReportGoalEvent(L"own", L"popcorn", L"stall", 1);
        Step();
    }
    std::string ProfilesFile() const { return ReadFileBytes(mFolder.File("profiles.xml")); }
};

TEST_F(LevelEndTest, AWinWithTheExpertTimeLeftIsAnExpertWinAndAStateNeverGoesDown)
{
    SetLevels({L"fair"});
    // Of 30000 the expert time is 18000, so at least 12000 must be left: 11999 gives state 1 and
    // 12000 gives state 2. The last run wins with only 5 left and the state stays at 2.
    const std::vector<std::pair<int, int>> runs = {{11999, 1}, {12000, 2}, {29000, 2}, {5, 2}};
    for (const auto& [left, state] : runs) {
        Win(0, left);
        EXPECT_EQ(mHud->mExpertFinish, left >= 12000) << left;
        EXPECT_EQ(Player().mLevelStates[0], state) << left;
        EXPECT_EQ(mHudMenu->mScreens, std::vector<std::wstring>{}) << "the screen waits for the grid's signal";
    }
}

TEST_F(LevelEndTest, TheFurthestLevelStopsAtTheLastAndTheWholeGameCountsOnceItIsReached)
{
    SetLevels({L"fair", L"meadow", L"pier"});
    Win(0);
    EXPECT_EQ(Player().mLastLevel, 1);
    EXPECT_EQ(Player().mAchievements.count(L"wholegame"), 0u);
    // Winning the last level out of turn is enough to have the whole game counted, but level 1 has
    // no state yet, so the least state is 0.
    Win(2, 100);
    EXPECT_EQ(Player().mLastLevel, 2);
    EXPECT_EQ(Player().mAchievements[L"wholegame"].mTally, 0) << "level 1 was never completed";
    // The three states are now 2, 2 and, after the next win with 100 left, still 1. The least of
    // them becomes the achievement's level.
    Win(1);
    Win(2, 100);
    EXPECT_EQ(Player().mLastLevel, 2);
    EXPECT_EQ(Player().mAchievements[L"wholegame"].mLevel, 1) << "level 2 was completed but not at expert level";
}

TEST_F(LevelEndTest, ALocationCountsItsLeastCompletedLevel)
{
    // The background names the location, so levels 0 and 1 count together for "meadow" and level 2
    // alone for "fair".
    SetLevels({L"meadow", L"meadow", L"fair"});
    Win(0);
    EXPECT_EQ(Player().mLevelStates[0], 2);
    EXPECT_EQ(Player().mAchievements[L"meadow"].mTally, 0) << "level 1 not yet played";
    EXPECT_FALSE(Player().mAchievements[L"meadow"].mIsNew);
    // With 10 left this is a plain win, so the location's least state is min(2, 1) = 1.
    Win(1, 10);
    EXPECT_EQ(Player().mAchievements[L"meadow"].mTally, 1);
    EXPECT_EQ(Player().mAchievements[L"meadow"].mLevel, 1);
    EXPECT_TRUE(Player().mAchievements[L"meadow"].mIsNew);
    EXPECT_TRUE(mHud->mNewAchievement);
    // No level of this location was won, so it has no entry at all.
    EXPECT_EQ(Player().mAchievements.count(L"fair"), 0u);
}

TEST_F(LevelEndTest, MedalsFollowTheThresholdsAndTheNewFlagIsNeverCleared)
{
    gIntConstantMap().Set(L"miles_silver", 1000);
    gIntConstantMap().Set(L"miles_gold", 5000);
    struct Case {
        int add;
        int tally, medal;
        bool isNew, result;
    };
    // The amounts add up in one tally: 999, 1000, 4999, 5000 and, after -6000, -1000. The medal is
    // worked out anew each time and can fall back to 0, while the flag and the result stay true
    // once the first medal was reached, even when the medal does not change.
    const Case cases[] = {
        {999, 999, 0, false, false}, {1, 1000, 1, true, true}, {3999, 4999, 1, true, true},
        {1, 5000, 2, true, true},    {-6000, -1000, 0, true, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Grid::RecordAchievement(L"miles", c.add, true, true), c.result) << c.tally;
        const AchievementProgress& miles = Player().mAchievements[L"miles"];
        EXPECT_EQ(miles.mTally, c.tally);
        EXPECT_EQ(miles.mLevel, c.medal);
        EXPECT_EQ(miles.mIsNew, c.isNew);
    }
    // Without thresholds every tally is gold; without medals the level is the tally.
    EXPECT_TRUE(Grid::RecordAchievement(L"unknown", 0, true, true));
    EXPECT_EQ(Player().mAchievements[L"unknown"].mLevel, 2);
    // With both flags false the values are not summed: 2 recorded after 3 leaves the tally at 3.
    Grid::RecordAchievement(L"kept", 3, false, false);
    Grid::RecordAchievement(L"kept", 2, false, false);
    EXPECT_EQ(Player().mAchievements[L"kept"].mTally, 3);
    EXPECT_EQ(Player().mAchievements[L"kept"].mLevel, 3);
}

TEST_F(LevelEndTest, TheLevelsCountersFoldIntoTheLifetimeStatistics)
{
    SetLevels({L"fair"});
    // Starting values show the two ways of folding: the customer record keeps the greater of 40
    // and 25, while the miles add up to 10 + 7 = 17.
    Player().mAchievements[L"maxcustomers"].mTally = 40;
    Player().mAchievements[L"miles"].mTally = 10;
    Hud* hud = OpenHud(0);
    Grid* grid = AddGrid();
    // The grid's counters and the cash must be in place before the step that works out the end,
    // since they are read there.
    grid->mMaxCustomers = 25;
    grid->mMiles = 7;
    grid->mJudgings = 1;
    grid->mCleanups = 2;
    grid->mAcres = 3;
    grid->mTeardowns = 4;
    hud->AddCash(50);
    hud->ReportGoalEvent(L"own", L"popcorn", L"stall", 1);
    Step();
    const std::vector<std::pair<std::wstring, int>> tallies = {
        {L"judgings", 1}, {L"cleanups", 2}, {L"acres", 3},  {L"maxcustomers", 40},
        {L"totalmoney", 50}, {L"teardowns", 4}, {L"miles", 17},
    };
    for (const auto& [name, tally] : tallies)
        EXPECT_EQ(Player().mAchievements[name].mTally, tally) << name;
    EXPECT_TRUE(hud->mNewAchievement) << "no thresholds: every statistic reached gold";
}

TEST_F(LevelEndTest, AWonLevelIsSavedAndALostOneLeavesTheStateAndTheFileUntouched)
{
    SetLevels({L"fair", L"meadow"}, 300, 100);
    // Writes a file first, so that there is something to compare with after the loss.
    ASSERT_TRUE(ProfileManager::SaveProfiles());
    const std::string before = ProfilesFile();

    Hud* hud = OpenHud(0);
    AddGrid();
    // Win sets the time left by hand, but here the level must really run out, so the timer is
    // started and stepped through all 300.
    hud->StartTimer();
    Step(300);
    EXPECT_TRUE(hud->mLevelOver);
    EXPECT_EQ(mHudMenu->mScreens, (std::vector<std::wstring>{L"failed"}));
    EXPECT_TRUE(Player().mLevelStates.empty());
    EXPECT_TRUE(Player().mAchievements.empty());
    EXPECT_EQ(Player().mLastLevel, 0);
    EXPECT_EQ(ProfilesFile(), before);

    Win(0);
    const std::string after = ProfilesFile();
    EXPECT_NE(after, before);
    // The file is the byte order mark FF FE followed by the profiles as little-endian UTF-16,
    // compared byte for byte.
    EXPECT_EQ(after, "\xFF\xFE" + WideToUtf16le(ProfileManager::WriteProfiles()));
    EXPECT_NE(ProfileManager::WriteProfiles().find(L"last-level=\"1\""), std::wstring::npos)
        << std::string(after.begin(), after.end());
}

TEST_F(LevelEndTest, TheLevelEndsOnceAndItsSecondCallDoesNothing)
{
    SetLevels({L"fair"});
    Hud* hud = OpenHud(0);
    AddGrid();
    // The first call fixes the outcome. A win claimed before the step, and another after it, must
    // neither record a state nor show a second screen.
    hud->EndLevel(false);
    hud->EndLevel(true);
    Step();
    hud->EndLevel(true);
    Step();
    EXPECT_FALSE(hud->mExpertFinish);
    EXPECT_EQ(mHudMenu->mScreens, (std::vector<std::wstring>{L"failed"}));
    EXPECT_TRUE(Player().mLevelStates.empty());
}

TEST_F(LevelEndTest, TheCompleteAnimationsStandBehindTheOfficeAndEachFoodStallAndTheGridsOneEndsTheLevel)
{
    SetStallTypes({{L"popcorn", 1, 1.0f}, {L"cider", 1, 1.0f}});
    GridDefinition layout = MakeLayout(L"fair", kStallLayout);
    layout.mStalls = {{1, 1, L"popcorn"}, {4, 1, L"cider"}};
    gGridDefinitions() = {layout};
    LevelDefinition level;
    level.mTime = 1000;
    level.mExpert = 10;
    level.mWorkers = 1;
    // The event below reports one stall; the two already placed by the layout make up the rest of
    // the three.
    level.mGoals = {MakeGoal(L"own", L"stall", L"stall", 3)};
    gLevelDefinitions() = {level};
    Hud* hud = OpenHud(0);
    Grid* grid = AddGrid();
    // The list of expected items below takes both stalls by index and reads the office, so all
    // must exist.
    ASSERT_EQ(grid->mFoodStalls.size(), 2u);
    ASSERT_NE(grid->mOffice, nullptr);
    hud->ReportGoalEvent(L"own", L"popcorn", L"stall", 1);
    Step();

    const std::vector<std::pair<std::wstring, GridItem*>> expected = {
        {L"level_complete_office", grid->mOffice},
        {L"level_complete_stall", grid->mFoodStalls[0]},
        {L"level_complete_stall", grid->mFoodStalls[1]},
    };
    std::vector<AnimationWidget*> stalls = Running(grid, L"level_complete_stall");
    std::vector<AnimationWidget*> offices = Running(grid, L"level_complete_office");
    std::vector<AnimationWidget*> grids = Running(grid, L"level_complete_grid");
    ASSERT_EQ(stalls.size(), 2u);
    ASSERT_EQ(offices.size(), 1u);
    ASSERT_EQ(grids.size(), 1u);
    // Made in order: the office's first, then the stalls' in list order (ids grow).
    EXPECT_LT(offices[0]->mId, std::min(stalls[0]->mId, stalls[1]->mId));
    // Puts the two stall animations into the order of their ids, so that made[i] belongs to
    // expected[i] whatever order Running returned them in.
    std::vector<AnimationWidget*> made = {offices[0], stalls[0]->mId < stalls[1]->mId ? stalls[0] : stalls[1],
                                          stalls[0]->mId < stalls[1]->mId ? stalls[1] : stalls[0]};
    for (size_t i = 0; i < expected.size(); ++i) {
        GridItem* item = expected[i].second;
        // One less than the item's own depth puts the animation behind it.
        EXPECT_EQ(made[i]->mDepth, item->mDepth - 1) << i;
        // The position is the root widget's, cut to a whole number: 12.7 would become 12.
        EXPECT_EQ(made[i]->mX, float(int(item->mRootWidget->mX))) << i;
        EXPECT_EQ(made[i]->mY, float(int(item->mRootWidget->mY))) << i;
    }
    // Added only now because it belongs to no grid item; the checks below hold for all four
    // animations.
    made.push_back(grids[0]);
    EXPECT_LT(grids[0]->mId, offices[0]->mId) << "the grid's is made first";
    for (AnimationWidget* animation : made) {
        // Of 1000 the expert time is 10, so this win has at least the required 990 left.
        EXPECT_EQ(*animation->FindVariable(L"expert"), L"1");
        EXPECT_TRUE(animation->mFlagsMod.mAddFlags & WidgetFlags::Update);
    }
    // The HUD has to hear this animation's signal, because the end screen waits for it.
    EXPECT_EQ(grids[0]->mListener, static_cast<AnimationListener*>(hud));
}

// An action that completes the level's last goal from inside its own frame step, as a
// builder's completion does, and goes on with its own work after the call.
class FinishingAction : public Action {
public:
    FinishingAction(InteractiveMenu* owner, std::vector<std::wstring>* log) : Action(owner), mLog(log) {}
    void OnUpdateFrame(float) override
    {
        if (mDone)
            return;
        // Set before the report, so that neither a later frame nor a nested one reports the goal
        // or counts the acre again.
        mDone = true;
        mOwner->GetGoalTracker()->ReportGoalEvent(L"buy", L"popcorn", L"stall", 1);
        // Had the level end removed the action during the report, its owner would no longer hold
        // it or its parent would be gone.
        mLog->push_back(mOwner->mAction == this && mParent ? L"still running" : L"removed under its own call");
        // Counted after the report, so it reaches the statistics only if the end is worked out
        // later than this call.
        ++gGrid->mAcres;
    }
    void RemovedFromManager(WidgetManager* manager) override
    {
        mLog->push_back(L"removed");
        Action::RemovedFromManager(manager);
    }
    bool mDone = false;
    // Belongs to the test and must outlive the action, which writes to it even while being
    // removed.
    std::vector<std::wstring>* mLog;
};

TEST_F(LevelEndTest, TheLevelEndWaitsUntilTheCallThatCompletedTheLastGoalHasReturned)
{
    SetLevels({L"fair"});
    // Replaces the "own" goal from SetLevels, because the action reports a purchase.
    gLevelDefinitions()[0].mGoals = {MakeGoal(L"buy", L"popcorn", L"stall", 1)};
    OpenHud(0);
    AddGrid();
    std::vector<std::wstring> log;
    {
        WidgetPassScope pass;
        mHudMenu->AddWidget(new FinishingAction(mHudMenu, &log));
    }
    // Runs the action's frame step without the rest of Step. The level is then marked as over, but
    // the action is still in place and no state is recorded; both change in the step that follows.
    mManager.UpdateWidgetsFrame(1.0f);
    EXPECT_TRUE(mHud->mLevelOver);
    EXPECT_EQ(log, (std::vector<std::wstring>{L"still running"}));
    EXPECT_EQ(Player().mLevelStates.count(0), 0u);
    Step();
    EXPECT_EQ(log, (std::vector<std::wstring>{L"still running", L"removed"}));
    EXPECT_EQ(mHudMenu->mAction, nullptr);
    EXPECT_EQ(Player().mLevelStates[0], 2);
    EXPECT_EQ(Player().mAchievements[L"acres"].mTally, 1) << "the finishing step's acre counts";
}

}  // namespace
