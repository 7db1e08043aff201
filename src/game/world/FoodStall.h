#pragma once
// A stall that sells goods to customers: the grid's spawning weighs it by its
// desirability, customers wait at it and buy one good each.

#include <set>
#include <string>
#include <vector>

#include "game/world/Stall.h"

class FoodStall : public Stall {
public:
    explicit FoodStall(const std::wstring& name);

    void AddedToGrid() override;
    void RemovedFromGrid() override;

    // Whether a customer may come (strict: as the spawning asks) or keep waiting.
    virtual bool IsEligibleForCustomer(bool strict);
    virtual float GetDesirability(const std::set<std::wstring>& wanted);
    virtual void OnCustomerArrived() {}
    virtual void Sell();
    virtual bool IsEligibleForJudger(int rank) { return (void)rank, false; }
    // The first output of the current upgrade that is among goods; empty when none.
    std::wstring FirstOutputIn(const std::vector<std::wstring>& goods) const;
    bool IsThirsty() const { return mThirstySign != nullptr; }

    DynamicWidget* mThirstySign = nullptr;
    float mGoalDesirability = 0;
};
