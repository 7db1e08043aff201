#pragma once
// A stall on the grid: an instance of a stall type of game.xml at one of its upgrades.
// It places its two-part image (the back row behind people, the front row in front of
// them), adds its upgrade's appeal while on the grid, reports "own" and "buy", switches
// upgrades in place, and says why an upgrade cannot be bought now. CreateStall makes the
// right kind for a name.

#include <string>
#include <vector>

#include "game/world/GameData.h"
#include "game/world/GridItem.h"

class Stall : public GridItem {
public:
    explicit Stall(const std::wstring& name);

    void AddedToManager(WidgetManager* manager) override;
    void RemovedFromManager(WidgetManager* manager) override;
    void AddedToGrid() override;
    void RemovedFromGrid() override;
    void SetInfoVariables(Animator* script) override;
    std::vector<std::wstring> ListReasons() override;
    void ButtonMouseEnter(int id) override;
    void ButtonMouseLeave(int id) override;
    void WidgetRemoved(int id) override;

    virtual void SetUpgrade(int level);
    virtual void OnBuilt() {}

    const StallUpgrade* GetUpgrade() const { return mUpgrade; }
    void SetCell(int x, int y)
    {
        mCellX = x;
        mCellY = y;
    }
    int GetUpgradePrice(int level) const;
    std::vector<std::wstring> ListUpgradeReasons(int level) const;

    DynamicWidget* mFrontWidget = nullptr;
    const StallType* mStallType = nullptr;
    const StallUpgrade* mUpgrade = nullptr;
    int mUpgradeLevel = 0;
};

// A stall of the right kind: a name holding "bandstand" makes a Band, else "drinkstand" a
// DrinkStand, else "judgingbooth" a JudgingBooth (these three always under their fixed
// names), else a FoodStall of that name.
Stall* CreateStall(const std::wstring& name);

struct PurchaseCheck {
    bool mAffordable = false;
    bool mWorkerAvailable = false;
};
PurchaseCheck CheckPurchase(const StallType& type, int level);
// The reasons of a check: the given key when not affordable, then the office's reason
// when no worker is available.
std::vector<std::wstring> ListPurchaseReasons(const PurchaseCheck& check, const std::wstring& unaffordableKey);
// "cannot_afford_stall", then the office's reason when no worker is available.
std::vector<std::wstring> ListPurchaseReasons(const StallType& type, int level);
std::vector<std::wstring> ListUpgradeReasonsByName(const std::wstring& name);

// The front half of a two-row image: a grid child at the sprite's absolute origin showing
// the same column one row down, drawn in front of people on the row below; the item
// watches its removal. Stalls and the office share it.
DynamicWidget* AddFrontWidget(GridItem* item);
// The pointer feedback of an item with a front half: on its own id, the sprite (through
// the base) and the front fade to the opacity at speed 0.02.
void FadeFrontWidget(GridItem* item, DynamicWidget* front, int id, float opacity);
// One cell of an image (integer division; a missing image gives 0 x 0).
int CellWidthOf(const Image* image);
int CellHeightOf(const Image* image);
