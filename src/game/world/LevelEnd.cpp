// The end of a level: won or lost, the record in the player's state (level states, the
// furthest level, lifetime, location and whole-game achievements), the save, and the
// level-complete animations on the grid.

#include <algorithm>
#include <cstdint>

#include "base/StringUtils.h"
#include "game/world/FoodStall.h"
#include "game/world/Grid.h"
#include "game/world/GridDefinition.h"
#include "game/world/Hud.h"
#include "game/world/InteractiveMenu.h"
#include "game/world/LevelDefinition.h"
#include "game/world/Office.h"
#include "game/world/PlayerProgress.h"
#include "game/world/TruncateToInt.h"
#include "resources/Constants.h"
#include "shell/GameApp.h"
#include "shell/VeltoAppBase.h"
#include "widgets/Widget.h"

namespace {

// The lifetime statistics in the order they are folded; maxcustomers keeps the larger.
struct LifetimeStat {
    const wchar_t* mName;
    // A pointer to member lets one loop read the counters of whichever grid does the fold.
    int Grid::* mCounter;
    bool mAccumulate;
};

constexpr LifetimeStat kLifetimeStats[] = {
    {L"judgings", &Grid::mJudgings, true}, {L"cleanups", &Grid::mCleanups, true},
    {L"acres", &Grid::mAcres, true},       {L"maxcustomers", &Grid::mMaxCustomers, false},
    {L"totalmoney", &Grid::mTotalMoney, true}, {L"teardowns", &Grid::mTeardowns, true},
    {L"miles", &Grid::mMiles, true},
};

int LevelCount()
{
    return int(gLevelDefinitions().size());
}

// The state of a level, capped at completed at expert level; a level never finished
// reads 0 (and is entered).
int CappedLevelState(ProfileState& state, int level)
{
    return std::min(state.mLevelStates[level], 2);
}

AnimationWidget* MakeCompleteAnimation(const wchar_t* script, int x, int y, bool expert)
{
    auto* animation = new AnimationWidget(script, x, y, true);
    animation->SetVariable(L"expert", expert ? L"1" : L"0");
    animation->mFlagsMod.mAddFlags |= WidgetFlags::Update;
    return animation;
}

// An animation at the item's script root, drawn just behind the item.
void AddItemAnimation(Grid* grid, GridItem* item, const wchar_t* script, bool expert)
{
    const DynamicWidget* root = item->mRootWidget;
    AnimationWidget* animation = MakeCompleteAnimation(script, root ? TruncateToInt(root->mX) : 0,
                                                       root ? TruncateToInt(root->mY) : 0, expert);
    // INT32_MIN has no lower neighbour, so there the animation shares the item's depth instead of
    // overflowing.
    animation->mDepth = item->mDepth == INT32_MIN ? item->mDepth : item->mDepth - 1;
    grid->AddWidget(animation);
}

}  // namespace

// Updates one achievement's tally and derives its level from it: from the gold and silver
// constants with medals, else the tally itself. The result is the achievement's "new" mark, which
// stays set from an earlier raise, so true does not prove that this call raised the level.
bool Grid::RecordAchievement(const std::wstring& name, int value, bool accumulate, bool medals)
{
    ProfileState* state = GetPlayerProgress();
    if (!state)
        return false;
    AchievementProgress& progress = state->mAchievements[name];
    const int before = progress.mLevel;
    // The sum is made in 64 bits and clamped, so a huge tally stops at the int limits.
    if (accumulate)
        progress.mTally = int(std::clamp<int64_t>(int64_t(progress.mTally) + value, INT32_MIN, INT32_MAX));
    else
        progress.mTally = std::max(progress.mTally, value);
    if (medals) {
        const int gold = gIntConstantMap().Get(FormatString(L"%s_gold", name.c_str()));
        const int silver = gIntConstantMap().Get(FormatString(L"%s_silver", name.c_str()));
        // With silver at 10 and gold at 50, a tally of 12 gives level 1 and a tally of 60 gives 2.
        // This counts on gold being no lower than silver.
        progress.mLevel = (progress.mTally >= gold ? 1 : 0) + (progress.mTally >= silver ? 1 : 0);
    } else {
        progress.mLevel = progress.mTally;
    }
    progress.mIsNew = progress.mIsNew || progress.mLevel > before;
    return progress.mIsNew;
}

bool Grid::FoldLifetimeStats()
{
    bool changed = false;
    // The call stands left of the || so that it runs for every statistic. The other way round, the
    // first change would cut off the remaining ones and their tallies would miss this level.
    for (const LifetimeStat& stat : kLifetimeStats)
        changed = RecordAchievement(stat.mName, this->*stat.mCounter, stat.mAccumulate, true) || changed;
    return changed;
}

AnimationWidget* Grid::PlayLevelCompleteAnimations(bool expert)
{
    AnimationWidget* gridAnimation = MakeCompleteAnimation(L"level_complete_grid", 0, 0, expert);
    if (mOffice)
        AddItemAnimation(this, mOffice, L"level_complete_office", expert);
    // The loop walks a copy, so a change to mFoodStalls while widgets are added cannot invalidate
    // it.
    for (FoodStall* stall : std::vector<FoodStall*>(mFoodStalls))
        AddItemAnimation(this, stall, L"level_complete_stall", expert);
    AddWidget(gridAnimation);
    return gridAnimation;
}

void Hud::EndLevel(bool won)
{
    if (mLevelOver)
        return;
    mLevelOver = true;
    mEndPending = false;
    mEndWon = won;
    // A win at exactly the threshold still counts as expert; a loss never does.
    mExpertFinish = won && mTimer >= mExpertThreshold;
    // The call may come from inside a game object's own code (a stall just built, a worker
    // just hired): what removes the action and the persons waits until that code has returned.
    if (mOwner) {
        // The id is captured instead of this, because the Hud may be deleted before the queued
        // call runs. If the lookup finds no Hud, the rest of the level end is dropped.
        const int id = mId;
        mOwner->CallAfterTraversal([id] {
            if (auto* hud = dynamic_cast<Hud*>(FindLiveWidget(id)))
                hud->FinishLevelEnd();
        });
    } else {
        FinishLevelEnd();
    }
}

void Hud::FinishLevelEnd()
{
    // Needs EndLevel to have run first, and does its work once even if called again.
    if (!mLevelOver || mEndFinished)
        return;
    mEndFinished = true;
    Grid* grid = gGrid;
    if (grid)
        grid->ReleaseAllPersons();
    if (mOwner)
        mOwner->RemoveAction();
    if (auto* app = dynamic_cast<GameApp*>(gAppBase))
        app->StopAllLoopingSounds();
    // A lost level leaves here, so it adds nothing to the lifetime tallies and saves nothing.
    if (!mEndWon) {
        if (mOwner)
            mOwner->ShowLevelFailed();
        return;
    }

    if (ProfileState* state = GetPlayerProgress()) {
        mNewAchievement = grid && grid->FoldLifetimeStats();
        const int reached = mExpertFinish ? 2 : 1;
        int& levelState = state->mLevelStates[mLevel];
        // The better result stays: winning again without expert time leaves a 2 at 2.
        levelState = std::max(levelState, reached);
        const int count = LevelCount();
        // Winning opens the next level but never one past the end. With 10 levels, winning level 9
        // gives min(9, 10) = 9; replaying level 3 does not lower a higher value.
        state->mLastLevel = std::min(count - 1, std::max(state->mLastLevel, mLevel + 1));

        const std::vector<GridDefinition>& layouts = gGridDefinitions();
        if (mLevel >= 0 && size_t(mLevel) < layouts.size()) {
            const std::wstring& background = layouts[size_t(mLevel)].mBackground;
            // A location is worth the lowest state among the levels that share its background:
            // states 2, 1, 2 give 1, and one unfinished level gives 0.
            int value = 2;
            for (int level = 0; level < count && size_t(level) < layouts.size(); ++level)
                if (layouts[size_t(level)].mBackground == background)
                    value = std::min(value, CappedLevelState(*state, level));
            mNewAchievement = Grid::RecordAchievement(background, value, false, false) || mNewAchievement;
        }
        // The last level may have been reached but not yet won; its state 0 then makes the
        // whole-game value 0.
        if (state->mLastLevel == count - 1) {
            int value = 2;
            for (int level = 0; level <= state->mLastLevel; ++level)
                value = std::min(value, CappedLevelState(*state, level));
            mNewAchievement = Grid::RecordAchievement(L"wholegame", value, false, false) || mNewAchievement;
        }
        SavePlayerProgress();
    }

    if (grid) {
        // With a grid the Hud listens to the grid-wide animation and does not ask for the complete
        // screen here. Without a grid there is nothing to wait for, so the screen is shown at
        // once.
        Listen(grid->PlayLevelCompleteAnimations(mExpertFinish));
    } else if (mOwner) {
        mOwner->ShowLevelComplete();
    }
}
