#pragma once
// A stall that makes goods and sells them. Each crafting cycle turns one of each input
// into one of each output (at most 9 of a good); customers buy a random good in stock.
// When the level has drinks the stall grows thirsty and stops until a drink waiter comes.
// Its attendant (Server), goods sign and worker indicator come and go with it.

#include <map>
#include <set>
#include <string>
#include <vector>

#include "animation/LiveValues.h"
#include "game/world/Person.h"
#include "game/world/Stall.h"

class PassiveWidget;
class Server;
class Signboard;

// The most of one good a stall holds.
constexpr int kMaxStock = 9;

class FoodStall : public Stall {
public:
    explicit FoodStall(const std::wstring& name);

    void OnUpdate() override;
    void OnUpdateFrame(float steps) override;
    void AddedToManager(WidgetManager* manager) override;
    void RemovedFromManager(WidgetManager* manager) override;
    void AddedToGrid() override;
    void RemovedFromGrid() override;
    void StartDemolition() override;
    void SetInfoVariables(Animator* script) override;
    void SetUpgrade(int level) override;
    void OnBuilt() override;
    void WidgetRemoved(int id) override;
    virtual bool HasNoThirstSign() const { return mThirstySign == nullptr; }
    bool IsThirsty() const { return mThirstySign != nullptr; }

    int GetPrice(int basePrice) const;
    const std::vector<std::wstring>& GetInputs() const { return mUpgrade->mInputs; }
    const std::vector<std::wstring>& GetOutputs() const { return mUpgrade->mOutputs; }
    bool CanCraft() const;
    bool HasStock() const;
    bool IsEligibleForCustomer(bool strict) const;
    bool IsEligibleForJudger(int rank) const;
    float GetDesirability(const std::set<std::wstring>& wanted) const;
    std::wstring FirstOutputIn(const std::vector<std::wstring>& goods) const;
    int TakeOutput(const std::wstring& good, int n);
    void AddInput(const std::wstring& good, int n);
    void Sell();
    void OnCustomerArrived();
    void QuenchThirst(int drinkLevel);
    void BecomeThirsty();
    void SetJudgeRank(int rank);
    void ClearJudgeRank();
    bool IsServerWorking() const;
    void CreateSignboard();
    void UpdateMissingInputsSign(bool quiet);
    int OutputCount(const std::wstring& good) const;
    int InputCount(const std::wstring& good) const;

    Server* mServer = nullptr;
    Signboard* mSignboard = nullptr;
    float mCraftTimer = 0;
    float mCraftTime = 0;
    float mCraftProgress = 0;
    bool mHasStock = false;
    std::map<std::wstring, int> mOutputStock;
    std::map<std::wstring, int> mInputStock;
    DynamicWidget* mThirstySign = nullptr;
    DynamicWidget* mMissingInputsSign = nullptr;
    PassiveWidget* mJudgeIcon = nullptr;
    float mPriceMultiplier = 1.0f;
    int mJudgeRank = -1;
    int mThirst = 0;
    float mGoalDesirability = 0;
    // The number under which scripts watch mCraftProgress.
    LiveFloatHandle mCraftProgressHandle{&mCraftProgress};

private:
    // A sign cycling its cells over the front widget, at the given x offset from its centre.
    DynamicWidget* MakeSign(const std::wstring& image, int cellsWide);
    // Follows mHasStock after the stock changed; tells the grid when it flips.
    void UpdateHasStock();
    // Each input good with the number of times the upgrade lists it.
    std::map<std::wstring, int> InputNeeds() const;
};

// The stall's attendant; its script (the stall type's name + "_server") draws it.
class Server : public Person {
public:
    Server(FoodStall* stall, bool working);

    void SetWorking(bool working);
    void PlayTransaction();

    FoodStall* mStall;
    bool mWorking = true;
};
