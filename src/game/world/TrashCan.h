#pragma once
// A trash can on a small plot: the grid's trash timer fills it stage by stage (the
// sprite's frame); at the full stage it stops taking dirt, runs its full animation and
// counts as full until a janitor empties it.

#include "game/world/GridItem.h"

class TrashCan : public GridItem {
public:
    TrashCan(int cellX, int cellY);

    void AddedToManager(WidgetManager* manager) override;
    void AddedToGrid() override;
    void RemovedFromGrid() override;
    int GetDrawOrderKey() override;

    void Fill(float amount);
    void Clean();

    float mDirt = 0;
    float mDirtinessRate = 0;
    bool mFull = false;
};
