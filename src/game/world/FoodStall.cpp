#include "game/world/FoodStall.h"

#include <algorithm>

#include "game/world/GameData.h"
#include "game/world/GoalTracker.h"
#include "game/world/Grid.h"
#include "resources/Constants.h"

FoodStall::FoodStall(const std::wstring& name) : Stall(name)
{
    mGoalDesirability = gRealConstantMap().Get(L"goal_desirability");
}

void FoodStall::AddedToGrid()
{
    Stall::AddedToGrid();
    if (gGrid && mUpgrade) {
        gGrid->ChangeUpgradeCount(mUpgrade->mName, 1);
        gGrid->ChangeStockedCount(mUpgrade->mName, 1);
    }
}

void FoodStall::RemovedFromGrid()
{
    if (gGrid && mUpgrade) {
        gGrid->ChangeStockedCount(mUpgrade->mName, -1);
        gGrid->ChangeUpgradeCount(mUpgrade->mName, -1);
    }
    Stall::RemovedFromGrid();
}

bool FoodStall::IsEligibleForCustomer(bool strict)
{
    (void)strict;
    return mUpgrade && mUpgrade->mDesirability != 0 && !IsThirsty();
}

float FoodStall::GetDesirability(const std::set<std::wstring>& wanted)
{
    if (!mUpgrade)
        return 0;
    for (const std::wstring& output : mUpgrade->mOutputs)
        if (wanted.count(output))
            return mGoalDesirability;
    return mUpgrade->mDesirability;
}

void FoodStall::Sell()
{
    if (!mUpgrade || mUpgrade->mOutputs.empty() || !mGoalTracker)
        return;
    const std::wstring& good = mUpgrade->mOutputs.front();
    mGoalTracker->ReportGoalEvent(L"sell", good, L"commodity", 1);
    mGoalTracker->AddCash(gGameData().FindCommodity(good).mPrice);
}

std::wstring FoodStall::FirstOutputIn(const std::vector<std::wstring>& goods) const
{
    if (!mUpgrade)
        return std::wstring();
    for (const std::wstring& output : mUpgrade->mOutputs)
        if (std::find(goods.begin(), goods.end(), output) != goods.end())
            return output;
    return std::wstring();
}
