#pragma once
// A plot built on: one stall type of game.xml at one of its upgrades, which gives its
// image, price, appeal and desirability. Food stalls, the drink stand, the bandstand
// and the judging booth derive from it. The stall rules here are the ones the grid
// relies on; the rest of the stall's behaviour lives with the stall kinds.

#include "game/world/GridItem.h"

struct StallType;
struct StallUpgrade;

class Stall : public GridItem {
public:
    explicit Stall(const std::wstring& name);

    void AddedToManager(WidgetManager* manager) override;
    void AddedToGrid() override;
    void RemovedFromGrid() override;
    virtual void SetUpgrade(int level);
    virtual void OnBuilt() {}

    void SetCell(int x, int y)
    {
        mCellX = x;
        mCellY = y;
    }
    const StallUpgrade* GetUpgrade() const { return mUpgrade; }

    DynamicWidget* mFrontWidget = nullptr;
    const StallType* mStallType = nullptr;
    const StallUpgrade* mUpgrade = nullptr;
    int mUpgradeLevel = 0;
};

// A new stall of the class its name asks for (bandstand, drink stand, judging booth),
// else a food stall of that name.
Stall* CreateStall(const std::wstring& name);
