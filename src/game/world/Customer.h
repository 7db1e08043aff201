#pragma once
// A visitor of the fair: walks from a spawn cell to its chosen food stall, waits there
// for the purchase time while the stall can serve, buys one good and walks back to its
// spawn cell, where it leaves the grid. A stall that stops serving or goes, or full
// trash everywhere, sends it home without buying.

#include <string>

#include "game/world/Person.h"

class FoodStall;

class Customer : public Person {
public:
    enum State { kWalkingToStall = 0, kWaiting = 1, kLeaving = 2 };

    Customer(int spawnX, int spawnY, FoodStall* stall);
    ~Customer() override;

    void OnArrived(GridItem* target, bool targetRemoved) override;
    void OnUpdate() override;
    void AddedToManager(WidgetManager* manager) override;
    void RemovedFromManager(WidgetManager* manager) override;

    void Leave();

    int mSpawnX = 0;
    int mSpawnY = 0;
    std::wstring mLook;
    FoodStall* mStall = nullptr;
    int mPurchaseCountdown = 0;
    bool mCarrying = false;
    int mState = kWalkingToStall;
};
