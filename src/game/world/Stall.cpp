/*
 * Keeps a stall's type, level and upgrade record in step and mirrors them into the grid, the goals
 * and two sprites. The constructor resolves the name to a type and level; joining the manager
 * places the sprites, joining the grid takes the plot and adds the appeal, and leaving undoes
 * this. SetUpgrade wraps its switch in that same leave-and-join pair. The free functions pick the
 * class for a name and list what stands in the way of a purchase.
 */
#include "game/world/Stall.h"

#include <algorithm>

#include "base/Log.h"
#include "base/StringUtils.h"
#include "game/world/FoodStall.h"
#include "game/world/GoalTracker.h"
#include "game/world/Grid.h"
#include "game/world/Office.h"
#include "game/world/PlayerCash.h"
#include "game/world/SpecialStalls.h"
#include "game/world/Toolbar.h"
#include "game/world/TruncateToInt.h"
#include "graphics/Image.h"

const int* gPlayerCash = nullptr;

int CellWidthOf(const Image* image)
{
    // A sheet 200 wide with 4 columns gives 50; a column count of 0 is taken as 1, which avoids a
    // division by zero.
    return image ? image->mWidth / std::max(image->mNumCols, 1) : 0;
}

int CellHeightOf(const Image* image)
{
    return image ? image->mHeight / std::max(image->mNumRows, 1) : 0;
}

DynamicWidget* AddFrontWidget(GridItem* item)
{
    DynamicWidget* sprite = item->mSprite;
    const FPoint origin = sprite->MapToAbsolute(0, 0);
    auto* front = new DynamicWidget(TruncateToInt(origin.mX), TruncateToInt(origin.mY), sprite->mImage, 1.0f);
    // Counterpart of the back half's depth in Stall::AddedToManager: here the key one row down
    // less 1, there the key one row up plus 1.
    front->mDepth = MakeDrawOrderKey(item->mCellX, item->mCellY + 1, true) - 1;
    // Adding one row's worth of columns keeps the column and moves a row down: with 4 columns,
    // frame 2 becomes 6.
    front->SetFrame((sprite->mImage ? sprite->mImage->mNumCols : 1) + sprite->mFrame);
    item->Watch(front);
    if (gGrid)
        gGrid->AddWidget(front);
    return front;
}

namespace {

const StallUpgrade& UpgradeAt(const StallType& type, int level)
{
    // Levels come from data and scripts: one outside the type's list reads as its last.
    static const StallUpgrade kNone;
    // Must precede the clamp, whose upper bound would be -1 here, below its lower one. With 3
    // upgrades the clamp turns level 7 into 2 and level -1 into 0.
    if (type.mUpgrades.empty())
        return kNone;
    return type.mUpgrades[size_t(std::clamp(level, 0, int(type.mUpgrades.size()) - 1))];
}

// The stall type and level of a name; a missing name enters (0, 0) as every lookup does.
// With no stall types at all the name gets an empty type without upgrades.
const StallType& TypeOfName(const std::wstring& name, int* level)
{
    static const StallType kNoType;
    const UpgradeRef ref = gGameData().FindUpgrade(name);
    std::vector<StallType>& types = gGameData().mStallTypes;
    *level = ref.mUpgradeIndex;
    if (ref.mStallIndex < 0 || size_t(ref.mStallIndex) >= types.size()) {
        Log(L"No stall type for \"" + name + L"\"");
        return kNoType;
    }
    return types[size_t(ref.mStallIndex)];
}

}  // namespace

Stall::Stall(const std::wstring& name) : GridItem(name, name + L"_stall_info", false)
{
    mHoverEnabled = true;
    // Both pointers refer to elements of the game data's vectors, or to the static empty records,
    // so those vectors must not be reallocated while a stall lives.
    mStallType = &TypeOfName(name, &mUpgradeLevel);
    mUpgrade = &UpgradeAt(*mStallType, mUpgradeLevel);
    MakeCentredSprite(mUpgrade->mImage);
}

int Stall::GetUpgradePrice(int level) const
{
    return UpgradeAt(*mStallType, level).mPrice;
}

void Stall::AddedToManager(WidgetManager* manager)
{
    // The root moves first because AddFrontWidget fixes the front half at the sprite's absolute
    // origin of that moment.
    MoveRootToCell();
    GridItem::AddedToManager(manager);
    SetDepth(MakeDrawOrderKey(mCellX, mCellY - 1, true) + 1);
    mFrontWidget = AddFrontWidget(this);
    mAccessX = mCellX;
    mAccessY = mCellY + 2;
}

void Stall::RemovedFromManager(WidgetManager* manager)
{
    // The front half is a child of the grid, not of this stall, so it has to be removed
    // separately.
    if (mFrontWidget)
        mFrontWidget->RemoveSelf();
    GridItem::RemovedFromManager(manager);
}

void Stall::WidgetRemoved(int id)
{
    GridItem::WidgetRemoved(id);
    if (mFrontWidget && mFrontWidget->mId == id)
        mFrontWidget = nullptr;
}

void Stall::AddedToGrid()
{
    GridItem::AddedToGrid();
    Log(FormatString(L"Created stall %s at %X", mUpgrade->mName.c_str(), unsigned(mId)));
    if (gGrid) {
        gGrid->ReplacePlot(mCellX, mCellY, this);
        // RemovedFromGrid subtracts the appeal of the upgrade current at that time, so mUpgrade
        // may change only while the stall is off the grid.
        gGrid->ChangeAppeal(mUpgrade->mAppeal);
    }
    if (mGoalTracker)
        mGoalTracker->ReportGoalEvent(L"own", mUpgrade->mName, L"stall", 1);
}

void Stall::RemovedFromGrid()
{
    Log(FormatString(L"Removed stall %s at %X", mUpgrade->mName.c_str(), unsigned(mId)));
    if (gGrid) {
        gGrid->AddPlot(mCellX, mCellY, this);
        gGrid->ChangeAppeal(-mUpgrade->mAppeal);
    }
    if (mGoalTracker)
        mGoalTracker->ReportGoalEvent(L"own", mUpgrade->mName, L"stall", -1);
    GridItem::RemovedFromGrid();
}

void Stall::SetUpgrade(int level)
{
    // Leaves while mUpgrade is still the old one, so the old appeal and "own" count are withdrawn
    // before the new ones are added. Going from appeal 3 to 5 changes the grid by -3, then +5.
    RemovedFromGrid();
    // For a type without upgrades the inner max lifts the upper bound from -1 to 0, keeping the
    // clamp's bounds in order.
    mUpgradeLevel = std::clamp(level, 0, std::max(int(mStallType->mUpgrades.size()) - 1, 0));
    mUpgrade = &UpgradeAt(*mStallType, mUpgradeLevel);
    AddedToGrid();
    mSprite->SetImage(mUpgrade->mImage);
    if (mFrontWidget)
        mFrontWidget->SetImage(mSprite->mImage);
    if (mGoalTracker)
        mGoalTracker->ReportGoalEvent(L"buy", mUpgrade->mName, L"stall", 1);
    if (gToolbar)
        gToolbar->RefreshItem(mId);
}

void FadeFrontWidget(GridItem* item, DynamicWidget* front, int id, float opacity)
{
    if (id == item->mId && front)
        front->FadeTo(opacity, 0.02f, false);
}

void Stall::ButtonMouseEnter(int id)
{
    GridItem::ButtonMouseEnter(id);
    FadeFrontWidget(this, mFrontWidget, id, 1.2f);
}

void Stall::ButtonMouseLeave(int id)
{
    GridItem::ButtonMouseLeave(id);
    FadeFrontWidget(this, mFrontWidget, id, 1.0f);
}

std::vector<std::wstring> Stall::ListUpgradeReasons(int level) const
{
    // The present level is refused outright, whatever the cash and workers.
    if (level == mUpgradeLevel)
        return {L"same_stall_upgrade"};
    return ListPurchaseReasons(*mStallType, level);
}

std::vector<std::wstring> Stall::ListReasons()
{
    return ListUpgradeReasonsByName(mUpgrade->mName);
}

void Stall::SetInfoVariables(Animator* script)
{
    GridItem::SetInfoVariables(script);
    script->SetVariable(L"stall-name", mUpgrade->mName);
    script->SetVariableInt(L"stall-craft", 0);
    script->SetVariableInt(L"sequential-upgrades", mStallType->mSequentialUpgrades ? 1 : 0);
    const std::vector<StallUpgrade>& upgrades = mStallType->mUpgrades;
    const auto enabled = [](const StallUpgrade& u) { return gGrid && gGrid->IsFeatureEnabled(u.mName); };
    if (!mStallType->mSequentialUpgrades) {
        int count = 0;
        int last = -1;
        for (size_t i = 0; i < upgrades.size(); ++i) {
            if (enabled(upgrades[i])) {
                ++count;
                last = int(i);
            }
        }
        // A choice needs two enabled upgrades. The list then runs from 0 through the last enabled
        // one, gaps included: with 0 and 2 enabled out of four, count is 2, last is 2, and entries
        // 0, 1 and 2 are written.
        script->SetVariableInt(L"stall-has-upgrade", count > 1 ? 1 : 0);
        if (count < 2)
            return;
        script->SetVariableInt(L"stall-upgrades", last + 1);
        for (int i = 0; i <= last; ++i) {
            script->SetVariable(FormatString(L"upgrade-%d", i), upgrades[size_t(i)].mName);
            script->SetVariableInt(FormatString(L"upgrade-%d-disabled", i), ListUpgradeReasons(i).empty() ? 0 : 1);
        }
        return;
    }
    // Sequential types offer just the following level: with three upgrades, level 1 offers 2 if it
    // is enabled, and level 2 offers nothing.
    const size_t next = size_t(mUpgradeLevel) + 1;
    const bool hasNext = next < upgrades.size() && enabled(upgrades[next]);
    script->SetVariableInt(L"stall-has-upgrade", hasNext ? 1 : 0);
    if (!hasNext)
        return;
    script->SetVariableInt(L"stall-next-upgrade-level", int(next));
    script->SetVariable(L"stall-next-upgrade", upgrades[next].mName);
}

Stall* CreateStall(const std::wstring& name)
{
    if (name.find(L"bandstand") != std::wstring::npos)
        return new Band();
    if (name.find(L"drinkstand") != std::wstring::npos)
        return new DrinkStand();
    if (name.find(L"judgingbooth") != std::wstring::npos)
        return new JudgingBooth();
    return new FoodStall(name);
}

PurchaseCheck CheckPurchase(const StallType& type, int level)
{
    PurchaseCheck check;
    // Cash equal to the price is enough. UpgradeAt clamps the level, so an out-of-range one is
    // checked against the nearest upgrade's price.
    check.mAffordable = GetPlayerCash() >= UpgradeAt(type, level).mPrice;
    check.mWorkerAvailable = AvailableWorkers() > 0;
    return check;
}

std::vector<std::wstring> ListPurchaseReasons(const PurchaseCheck& check, const std::wstring& unaffordableKey)
{
    // The checks are independent, so both reasons can appear; an empty list means nothing prevents
    // the purchase.
    std::vector<std::wstring> reasons;
    if (!check.mAffordable)
        reasons.push_back(unaffordableKey);
    if (!check.mWorkerAvailable)
        reasons.push_back(NoWorkerReason());
    return reasons;
}

std::vector<std::wstring> ListPurchaseReasons(const StallType& type, int level)
{
    return ListPurchaseReasons(CheckPurchase(type, level), L"cannot_afford_stall");
}

std::vector<std::wstring> ListUpgradeReasonsByName(const std::wstring& name)
{
    int level = 0;
    const StallType& type = TypeOfName(name, &level);
    return ListPurchaseReasons(type, level);
}
