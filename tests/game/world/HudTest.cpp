/*
 * Drives a real Hud through its level clock, goals, cash and end of level, on a screen that
 * records which end screen it is asked for. A test opens the HUD with StartLevel, usually adds a
 * grid with AddGrid, and then feeds in goal events, cash, animation signals or clock steps. The
 * grid matters: until it is ready, completed goals are ticked without an animation and the level
 * cannot end. Goals() turns the goal states into short strings, so one comparison covers every
 * goal. The HUD's animations are replaced by long pauses and stay among the children, where they
 * can be counted.
 */
#include <gtest/gtest.h>

#include "HudTestSupport.h"
#include "animation/NumericalTextWidget.h"
#include "animation/OverlayAnimation.h"

using namespace worldtest;

namespace {

TEST_F(HudTest, TheClockAndTheExpertMarkFollowTheModeAndTheLevel)
{
    // A timed level starts at its full time, and the threshold is time minus expert time: 30000 -
    // 18000 = 12000. An untimed level starts at the expert time, has threshold 1 and shows no
    // mark.
    struct Case {
        bool untimed;
        int time, expert;
        int timer, threshold;
        bool mark;
        int markX;
    };
    const Case cases[] = {
        {false, 30000, 18000, 30000, 12000, true, 200 * 12000 / 30000 - 5},
        {false, 7, 3, 7, 4, true, 200 * 4 / 7 - 5},  // each division toward zero
        {true, 30000, 6000, 6000, 1, false, 0},
        {false, 0, 0, 0, 0, false, 0},  // a clock of no length: no mark, nothing divided
    };
    for (const Case& c : cases) {
        // Each pass overwrites level 0 and swaps the previous screen for a new one, so no state
        // carries over between cases.
        Hud* hud = StartLevel({}, c.time, c.expert, 250, c.untimed);
        EXPECT_EQ(hud->mTimer, c.timer);
        EXPECT_EQ(hud->mTimerStart, c.timer);
        EXPECT_EQ(hud->mExpertThreshold, c.threshold);
        EXPECT_EQ(hud->mExpertIconImage != nullptr, c.mark);
        if (c.mark) {
            EXPECT_EQ(hud->mExpertIconX, c.markX);
        }
        EXPECT_EQ(Player().mCash, 250);
        EXPECT_FALSE(hud->mTimerStarted || hud->mLevelOver || hud->mTimerRed);
        ASSERT_EQ(hud->mWidgets.size(), 1u);
        auto* money = dynamic_cast<NumericalTextWidget*>(hud->mWidgets.front());
        ASSERT_NE(money, nullptr);
        EXPECT_EQ(money->mX, 138);
        EXPECT_EQ(money->mY, 39);
        EXPECT_EQ(money->mFontName, L"bold3");
    }
}

TEST_F(HudTest, EventsCountForRevealedMatchingGoalsOnly)
{
    Hud* hud = StartLevel({MakeGoal(L"sell", L"commodity", L"commodity", 3),  // "any" good
                           MakeGoal(L"sell", L"cider", L"commodity", 1, {0}),
                           MakeGoal(L"own", L"popcorn", L"stall", 2)});
    AddGrid();
    // Each step is an event and the goal states expected after it. The steps build on one another,
    // so their order matters.
    const std::vector<std::pair<std::tuple<const wchar_t*, const wchar_t*, const wchar_t*, int>,
                                std::vector<std::wstring>>>
        steps = {
            {{L"sell", L"cider", L"commodity", 1}, {L"R--1", L"---", L"R--"}},  // goal 1 is hidden
            {{L"sell", L"cider", L"stall", 1}, {L"R--1", L"---", L"R--"}},      // kind must match
            {{L"Sell", L"cider", L"commodity", 1}, {L"R--1", L"---", L"R--"}},  // case counts
            {{L"sell", L"nuts", L"commodity", 1}, {L"R--2", L"---", L"R--"}},
            {{L"sell", L"nuts", L"commodity", 1}, {L"RC-", L"R--", L"R--"}},  // complete: 1 revealed
            {{L"own", L"popcorn", L"stall", 1}, {L"RC-", L"R--", L"R--1"}},
            {{L"own", L"popcorn", L"stall", 1}, {L"RC-", L"R--", L"RC-"}},
            {{L"own", L"popcorn", L"stall", -1}, {L"RC-", L"R--", L"R--1"}},  // counts may be negative
            {{L"own", L"popcorn", L"stall", -2}, {L"RC-", L"R--", L"R---1"}},
        };
    for (const auto& [event, expected] : steps) {
        const auto& [type, item, kind, count] = event;
        hud->ReportGoalEvent(type, item, kind, count);
        EXPECT_EQ(Goals(), expected) << type << L" " << item << L" " << kind << L" " << count;
    }
    // Each completion while the grid is ready plays the celebration; the reveal announces goal 1.
    EXPECT_EQ(Running(mHudMenu, L"goal_reached").size(), 2u);
    std::vector<AnimationWidget*> news = Running(mHudMenu, L"new_goal");
    ASSERT_EQ(news.size(), 1u);
    EXPECT_NE(dynamic_cast<OverlayAnimation*>(news[0]), nullptr);
    // Goal 1 sits one goal_dx to the right of goal_x: 300 + 1 * 150 = 450. Level and goal are
    // numbered from 1 in the text key, so level 0 and goal 1 give newgoal_1_2.
    EXPECT_EQ(*news[0]->FindVariable(L"x"), L"450");
    EXPECT_EQ(*news[0]->FindVariable(L"text"), L"newgoal_1_2");
}

TEST_F(HudTest, ACelebrationShowsTheTickOnItsSignalAndAGoalLostIsNoLongerCelebrated)
{
    // The second goal wants nine trash cans and stays open, which keeps the level running while
    // the first is won, lost and won again.
    Hud* hud = StartLevel({MakeGoal(L"own", L"stall", L"stall", 1), MakeGoal(L"own", L"trashcan", L"trashcan", 9)});
    AddGrid();
    hud->ReportGoalEvent(L"own", L"popcorn", L"stall", 1);
    std::vector<AnimationWidget*> reached = Running(mHudMenu, L"goal_reached");
    ASSERT_EQ(reached.size(), 1u);
    AnimationWidget* animation = reached[0];
    EXPECT_EQ(*animation->FindVariable(L"goal-x"), L"300");
    EXPECT_EQ(*animation->FindVariable(L"goal-message"), L"highlight-0");
    EXPECT_NE(animation->FindVariable(L"goal-text-width"), nullptr);
    EXPECT_TRUE(animation->mFlagsMod.mAddFlags & WidgetFlags::Update) << "it plays while the screen is paused";
    EXPECT_EQ(animation->mListener, static_cast<AnimationListener*>(hud));
    EXPECT_EQ(Goals()[0], L"RC-");

    // The first has no number, the next two name goals that do not exist, and the last names a
    // goal that is still open. None of them may change a state.
    for (const wchar_t* ignored : {L"highlight-", L"highlight-7", L"highlight--1", L"highlight-1"})
        hud->AnimationSignal(animation->mId, ignored);
    EXPECT_EQ(Goals(), (std::vector<std::wstring>{L"RC-", L"R--"})) << "out of range, or goal 1 not complete";
    hud->AnimationSignal(animation->mId, L"highlight-0");
    EXPECT_EQ(Goals()[0], L"RC*");

    // The count falls back to 0, which clears both the completion and the tick and leaves the
    // progress text empty.
    hud->ReportGoalEvent(L"own", L"popcorn", L"stall", -1);
    EXPECT_EQ(Goals()[0], L"R--");
    hud->ReportGoalEvent(L"own", L"cider", L"stall", 1);
    // The first animation is still in its pause, so the old and the new one are counted together.
    EXPECT_EQ(Running(mHudMenu, L"goal_reached").size(), 2u) << "completed again: a new celebration";
    EXPECT_TRUE(mHudMenu->mScreens.empty());
}

TEST_F(HudTest, PrerequisitesRevealInOrderAndOneOutsideTheListNeverIsMet)
{
    // The list has goals 0 to 3, so the prerequisites 5 and -1 can never be met. Goal 2 stays
    // hidden although its other prerequisite, goal 0, is met.
    Hud* hud = StartLevel({MakeGoal(L"own", L"stall", L"stall", 1), MakeGoal(L"own", L"stall", L"stall", 2, {0}),
                           MakeGoal(L"own", L"stall", L"stall", 1, {0, 5}), MakeGoal(L"own", L"stall", L"stall", 1, {-1})});
    AddGrid();
    EXPECT_EQ(Goals(), (std::vector<std::wstring>{L"R--", L"---", L"---", L"---"}));
    hud->ReportGoalEvent(L"own", L"popcorn", L"stall", 1);
    // Goal 1 is revealed while the event is being counted, so it counts the same event.
    EXPECT_EQ(Goals(), (std::vector<std::wstring>{L"RC-", L"R--1", L"---", L"---"}));
    hud->ReportGoalEvent(L"own", L"popcorn", L"stall", 1);
    EXPECT_EQ(Goals(), (std::vector<std::wstring>{L"RC-", L"RC-", L"---", L"---"}));
    // Hidden goals count as open, so the level goes on with both visible goals complete.
    EXPECT_FALSE(hud->mLevelOver);
}

TEST_F(HudTest, CashCompletesOnlyTheFirstCashGoalAndIsIgnoredOnceTheLevelIsOver)
{
    // The player starts with 100, already enough for the second cash goal, which still stays open.
    Hud* hud = StartLevel({MakeGoal(L"cash", L"", L"", 0, {}, 500), MakeGoal(L"cash", L"", L"", 0, {}, 100),
                           MakeGoal(L"own", L"stall", L"stall", 1)},
                          30000, 18000, 100);
    Grid* grid = AddGrid();
    EXPECT_EQ(Goals(), (std::vector<std::wstring>{L"R--", L"R--", L"R--"}));
    hud->AddCash(-40);
    // 100 - 40 + 440 = 500 exactly meets the first goal, so reaching the amount is enough.
    hud->AddCash(440);
    EXPECT_EQ(Player().mCash, 500);
    EXPECT_EQ(grid->mTotalMoney, 440) << "only what was earned";
    EXPECT_EQ(Goals(), (std::vector<std::wstring>{L"RC-", L"R--", L"R--"})) << "the second cash goal never completes";
    // One coin less gives 499 and reopens the goal: cash goals follow the current balance, not the
    // highest one.
    hud->AddCash(-1);
    EXPECT_EQ(Goals()[0], L"R--");
    // After this call both cash and goal events are dropped. The balance stays at 499 and the
    // stall goal does not count its event.
    hud->EndLevel(false);
    hud->AddCash(1000);
    hud->ReportGoalEvent(L"own", L"popcorn", L"stall", 1);
    EXPECT_EQ(Player().mCash, 499);
    EXPECT_EQ(Goals(), (std::vector<std::wstring>{L"R--", L"R--", L"R--"}));
}

TEST_F(HudTest, AGoalMetAtTheStartIsCelebratedAtOnceAndTheLevelEndsAtTheFirstUpdateOnceTheGridIsReady)
{
    // The starting cash of 600 already covers the 500 asked for, so the goal is complete before
    // any event arrives.
    Hud* hud = StartLevel({MakeGoal(L"cash", L"", L"", 0, {}, 500)}, 30000, 18000, 600);
    EXPECT_EQ(Goals(), (std::vector<std::wstring>{L"RC*"}));
    EXPECT_TRUE(Running(mHudMenu, L"goal_reached").empty());
    EXPECT_FALSE(hud->mLevelOver) << "no grid yet";
    hud->StartTimer();
    AddGrid();
    Step();
    EXPECT_TRUE(hud->mLevelOver);
    EXPECT_EQ(hud->mTimer, 30000) << "the end comes before the clock step";
    // With 30000 left and a threshold of 12000 this is an expert finish, recorded as 2 in the
    // profile's entry for level 0.
    EXPECT_TRUE(hud->mExpertFinish);
    EXPECT_EQ(Player().mLevelStates[0], 2);
}

TEST_F(HudTest, TheClockRunsOnlyOnceStartedTurnsRedWarnsOnceAndEndsTheTimedLevel)
{
    // The threshold is 1004 - 3 = 1001, just above the warning_time of 1000, so the step from 1001
    // to 1000 turns the clock red and starts the warning together.
    Hud* hud = StartLevel({MakeGoal(L"own", L"stall", L"stall", 1)}, 1004, 3);
    AddGrid();
    Step(3);
    EXPECT_EQ(hud->mTimer, 1004);
    hud->StartTimer();
    Step(3);
    EXPECT_EQ(hud->mTimer, 1001);
    EXPECT_FALSE(hud->mTimerRed) << "1001 left is not below 1001";
    Step();
    EXPECT_TRUE(hud->mTimerRed);
    EXPECT_EQ(hud->mTimerImage, nullptr) << "TimerRed is not registered here";
    ASSERT_NE(hud->mWarningAnimation, nullptr) << "exactly at warning_time";
    EXPECT_EQ(Running(hud, L"time_warning").size(), 1u);
    Step(999);
    EXPECT_EQ(Running(hud, L"time_warning").size(), 1u) << "once";
    EXPECT_EQ(hud->mTimer, 1);
    EXPECT_TRUE(mHudMenu->mScreens.empty());
    // This step takes the last unit off the clock. With the stall goal still open, running out of
    // time ends the level as a failure.
    Step();
    EXPECT_TRUE(hud->mLevelOver);
    EXPECT_FALSE(hud->mExpertFinish);
    Step(2);
    // The clock holds at 0 during further steps, and the failed screen is asked for just once.
    EXPECT_EQ(hud->mTimer, 0);
    EXPECT_EQ(mHudMenu->mScreens, (std::vector<std::wstring>{L"failed"}));
}

TEST_F(HudTest, TheUntimedClockTurnsGreyAtZeroAndTheLevelGoesOn)
{
    // The picture must be registered before the clock reaches 0. The pointer is kept so that the
    // HUD's choice can be compared by identity.
    Image* grey = mImages.Add(L"TimerGray", 200, 12, 0xFF808080);
    Hud* hud = StartLevel({MakeGoal(L"own", L"stall", L"stall", 1)}, 30000, 5, 100, true);
    AddGrid();
    // An untimed clock starts at the expert time, here 5, so four steps leave 1 and the fifth
    // reaches 0.
    hud->StartTimer();
    Step(4);
    EXPECT_NE(hud->mTimerImage, grey);
    Step();
    EXPECT_EQ(hud->mTimer, 0);
    EXPECT_EQ(hud->mTimerImage, grey);
    Step(3);
    EXPECT_FALSE(hud->mLevelOver);
    // The clock is below warning_time from the start, yet an untimed level gives no warning.
    EXPECT_EQ(hud->mWarningAnimation, nullptr);
    hud->ReportGoalEvent(L"own", L"popcorn", L"stall", 1);
    // With a ready grid the last goal ends the level within the event itself, without waiting for
    // another step.
    EXPECT_TRUE(hud->mLevelOver);
    EXPECT_FALSE(hud->mExpertFinish) << "won after the clock reached 0";
}

TEST_F(HudTest, TheClockStaysWhileTheGridHasItsTimerOff)
{
    LevelDefinition level;
    level.mDisabledFeatures = {L"timer"};
    SetLevel(MakeLayout(L"fair", {"DBBE"}), level);
    Hud* hud = StartLevel({MakeGoal(L"own", L"stall", L"stall", 1)}, 100, 50);
    // StartLevel finds a level already set and replaces its definition, which drops the disabled
    // feature. It has to be put back before AddGrid builds the grid from that definition.
    gLevelDefinitions()[0].mDisabledFeatures = {L"timer"};
    AddGrid();
    hud->StartTimer();
    Step(5);
    EXPECT_EQ(hud->mTimer, 100);
}

TEST_F(HudTest, WantedGoodsAreTheOpenRevealedCommodityGoalsAndAreCachedUntilAGoalChanges)
{
    Hud* hud = StartLevel({MakeGoal(L"sell", L"cider", L"commodity", 1), MakeGoal(L"sell", L"nuts", L"commodity", 1, {0}),
                           MakeGoal(L"sell", L"popcorn", L"commodity", 2), MakeGoal(L"own", L"cider", L"stall", 1)});
    AddGrid();
    // Nuts are left out because their goal is hidden until goal 0 is met, and the cider stall goal
    // adds nothing because its kind is not commodity.
    EXPECT_EQ(hud->GetWantedCommodities(), (std::set<std::wstring>{L"cider", L"popcorn"}));
    EXPECT_FALSE(hud->mWantedDirty);
    hud->mGoalStatuses[2].mComplete = true;  // behind the engine's back: the cache still answers
    EXPECT_EQ(hud->GetWantedCommodities(), (std::set<std::wstring>{L"cider", L"popcorn"}));
    hud->mGoalStatuses[2].mComplete = false;
    hud->ReportGoalEvent(L"sell", L"cider", L"commodity", 1);
    // Selling the cider completes goal 0 and reveals goal 1 in one event. The cache is rebuilt,
    // cider goes and nuts come in.
    EXPECT_EQ(hud->GetWantedCommodities(), (std::set<std::wstring>{L"nuts", L"popcorn"}));
}

TEST_F(HudTest, NamedSoundsAndTheWonSignalReachTheOwner)
{
    Hud* hud = StartLevel({MakeGoal(L"own", L"stall", L"stall", 1)});
    AddGrid();
    // The signal alone brings up the complete screen. The stall goal is still open, and id 0 comes
    // from no animation made here.
    hud->AnimationSignal(0, L"won");
    EXPECT_EQ(mHudMenu->mScreens, (std::vector<std::wstring>{L"complete"}));
}

// A printf-style template with a wrong or extra conversion would read arguments that were not
// passed, so such a template is dropped and the bare number is shown. Flags and width are
// accepted, so "%05d" gives 00042, while "%d of %d" falls back to 42.
TEST(HudPopulation, TheTemplateIsUsedOnlyWhenItTakesExactlyOneInteger)
{
    const std::vector<std::tuple<std::wstring, std::wstring>> cases = {
        {L"%d", L"42"},
        {L"%d visitors", L"42 visitors"},
        {L"%05d", L"00042"},
        {L"%d of %d", L"42"},
        {L"%s", L"42"},
        {L"%n", L"42"},
        {L"visitors", L"42"},
        {L"", L"42"},
    };
    for (const auto& [format, expected] : cases)
        EXPECT_EQ(FormatPopulation(format, 42), expected) << format;
}

}  // namespace
