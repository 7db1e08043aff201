// The fair as a whole, once per drawn frame: the background script, trash building up
// in the cans, and new customers at a pace set by the appeal, each sent to a stall
// chosen in proportion to its desirability. The appeal is a running total that every
// contribution changes by the difference between its new and its remembered value.

#include <algorithm>
#include <set>

#include "base/Log.h"
#include "base/Random.h"
#include "base/StringUtils.h"
#include "game/world/Customer.h"
#include "game/world/FoodStall.h"
#include "game/world/GoalTracker.h"
#include "game/world/Grid.h"
#include "game/world/GridItem.h"
#include "game/world/TrashCan.h"
#include "resources/Constants.h"

void Grid::OnUpdateFrame(float steps)
{
    AnimationWidget::OnUpdateFrame(steps);
    if (IsFeatureEnabled(L"trash") && !mTrashCanItems.empty() && mTrashTimer > 0)
        FillTrash(steps);
    if (IsFeatureEnabled(L"customers")) {
        mSpawnTimer -= float(std::max(mAppeal, 1)) * steps;
        if (mSpawnTimer < 0)
            SpawnCustomer();
    }
}

void Grid::FillTrash(float steps)
{
    mTrashTimer -= steps;
    // At 0 too: the timer runs only while above 0, so one that lands on 0 exactly (whole
    // steps and a whole period) would otherwise stop for good.
    if (mTrashTimer > 0)
        return;
    mTrashTimer = mTrashFillRate;
    const int pick = GetRandomInt(int(mTrashCanItems.size()));
    mTrashCanItems[size_t(pick)]->Fill(float(mCustomers) * steps);
}

void Grid::SpawnCustomer()
{
    const std::set<std::wstring> wanted =
        mGoalTracker ? mGoalTracker->GetWantedCommodities() : std::set<std::wstring>();
    std::vector<FoodStall*> candidates;
    std::vector<float> weights;
    float total = 0;
    for (FoodStall* stall : mFoodStalls) {
        if (!stall->IsEligibleForCustomer(true))
            continue;
        candidates.push_back(stall);
        weights.push_back(stall->GetDesirability(wanted));
        total += weights.back();
    }
    if (candidates.empty()) {
        mSpawnTimer = 0.01f;
        return;
    }
    float r = GetRandomFloat(total);
    FoodStall* chosen = candidates.back();  // float rounding can leave r above 0 after the last
    for (size_t i = 0; i < candidates.size(); ++i) {
        r -= weights[i];
        if (r <= 0) {
            chosen = candidates[i];
            break;
        }
    }
    if (!mSpawnPoints.empty()) {
        const GridPoint spawn = mSpawnPoints[size_t(GetRandomInt(int(mSpawnPoints.size())))];
        AddWidget(new Customer(spawn.mX, spawn.mY, chosen));
    }
    mSpawnTimer = mSpawnRate;
}

void Grid::ChangeUpgradeCount(const std::wstring& upgrade, int delta)
{
    UpgradeStats& stats = mUpgradeStats[upgrade];
    stats.mCount += delta;
    mAppeal += stats.mCount - stats.mAppealShare;
    stats.mAppealShare = stats.mCount;
    ChangeStockedCount(upgrade, 0);
}

void Grid::ChangeStockedCount(const std::wstring& upgrade, int delta)
{
    UpgradeStats& stats = mUpgradeStats[upgrade];
    stats.mStocked += delta;
    const int penalty = stats.mCount != 0 && stats.mStocked <= 0 ? -1 : 0;
    mAppeal += penalty - stats.mPenalty;
    stats.mPenalty = penalty;
}

void Grid::ChangeNonFullTrashCans(int delta)
{
    Log(FormatString(L"%X Grid::ChangeNonFullTrashCans(%d)", unsigned(mId), delta));
    Log(FormatString(L"Before: mNonFullTrashCans = %d, mTrashCanAppeal = %d, mAppeal = %d", mNonFullTrashCans,
                     mTrashCanAppeal, mAppeal),
        false);
    const int before = mNonFullTrashCans;
    mNonFullTrashCans += delta;
    const bool allFull = mNonFullTrashCans == 0 && !mTrashCanItems.empty();
    const int appeal = allFull ? gIntConstantMap().Get(L"full_trash_appeal") : 0;
    mAppeal += appeal - mTrashCanAppeal;
    mTrashCanAppeal = appeal;
    Log(FormatString(L"After: mNonFullTrashCans = %d, mTrashCanAppeal = %d, mAppeal = %d", mNonFullTrashCans,
                     mTrashCanAppeal, mAppeal),
        false);
    // Only when the full-trash appeal now applies: removing the last can is not "every can is full".
    if (before != 0 && allFull) {
        const std::vector<GridItem*> items = mItems;
        for (GridItem* item : items)
            item->ReleaseCustomers();
    }
}
