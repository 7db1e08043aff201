#pragma once
// A trash can on a small plot: the grid's trash timer fills it stage by stage (the
// sprite's frame); at the full stage it stops taking dirt, runs its full animation and
// counts as full until a janitor empties it.

#include <string>
#include <vector>

#include "game/world/GridItem.h"
#include "game/world/Stall.h"

class TrashCan : public GridItem {
public:
    TrashCan(int cellX, int cellY);

    void AddedToManager(WidgetManager* manager) override;
    void AddedToGrid() override;
    void RemovedFromGrid() override;
    int GetDrawOrderKey() override;
    void SetInfoVariables(Animator* script) override;
    std::vector<std::wstring> ListReasons() override { return ListPurchaseReasons(); }

    void Fill(float amount);
    void Clean();

    // Cash against "trashcan_price" and a free worker.
    static PurchaseCheck CheckPurchase();
    // "cannot_afford_trashcan", then the office's reason when no worker is available.
    static std::vector<std::wstring> ListPurchaseReasons();

    float mDirt = 0;
    float mDirtinessRate = 0;
    bool mFull = false;
};
