#include "game/world/Stall.h"


#include "game/world/FoodStall.h"
#include "game/world/GameData.h"
#include "game/world/GoalTracker.h"
#include "game/world/Grid.h"

Stall::Stall(const std::wstring& name) : GridItem(name, name + L"_stall_info", false)
{
    mHoverEnabled = true;
    const UpgradeRef ref = gGameData().FindUpgrade(name);
    std::vector<StallType>& types = gGameData().mStallTypes;
    if (ref.mStallIndex >= 0 && size_t(ref.mStallIndex) < types.size()) {
        mStallType = &types[size_t(ref.mStallIndex)];
        if (ref.mUpgradeIndex >= 0 && size_t(ref.mUpgradeIndex) < mStallType->mUpgrades.size()) {
            mUpgradeLevel = ref.mUpgradeIndex;
            mUpgrade = &mStallType->mUpgrades[size_t(ref.mUpgradeIndex)];
        }
    }
    MakeCentredSprite(mUpgrade ? mUpgrade->mImage : nullptr);
}

void Stall::AddedToManager(WidgetManager* manager)
{
    MoveRootToCell();
    mDepth = GetDrawOrderKey();
    mAccessX = mCellX;
    mAccessY = mCellY + 2;
    GridItem::AddedToManager(manager);
}

void Stall::AddedToGrid()
{
    GridItem::AddedToGrid();
    if (!gGrid)
        return;
    if (mUpgrade)
        gGrid->ChangeAppeal(mUpgrade->mAppeal);
    gGrid->ReplacePlot(mCellX, mCellY, this);
    if (mGoalTracker)
        mGoalTracker->ReportGoalEvent(L"own", mName, L"stall", 1);
}

void Stall::RemovedFromGrid()
{
    if (gGrid) {
        if (mUpgrade)
            gGrid->ChangeAppeal(-mUpgrade->mAppeal);
        gGrid->AddPlot(mCellX, mCellY, this);
        if (mGoalTracker)
            mGoalTracker->ReportGoalEvent(L"own", mName, L"stall", -1);
    }
    GridItem::RemovedFromGrid();
}

void Stall::SetUpgrade(int level)
{
    if (!mStallType || level < 0 || size_t(level) >= mStallType->mUpgrades.size())
        return;
    mUpgradeLevel = level;
    mUpgrade = &mStallType->mUpgrades[size_t(level)];
}

Stall* CreateStall(const std::wstring& name)
{
    return new FoodStall(name);
}
