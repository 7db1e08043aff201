#pragma once
// The five constructions the toolbar makes: hiring a worker, building a stall on a plot,
// building a trash can on a small plot, demolishing an item and upgrading a stall. Targets
// are kept with their widget ids, so a target that went is never reached.

#include <string>
#include <vector>

#include "game/world/WorkerAction.h"

class Builder;
class Demolisher;
class GridItem;
class Stall;
class TrainedWorker;
class TrashCanBuilder;
class Upgrader;

class AddWorker : public Construction {
public:
    explicit AddWorker(InteractiveMenu* owner);

    static int GetPrice();
    // "cannot_afford_worker" when the cash is below the price, then "max_workers" when
    // there is no office or it has hired all it may.
    static std::vector<std::wstring> ListReasons();
    static bool CheckHire();

    void Start() override;
    void StartWork() override;
    Worker* GetWorker() override;
    void ForgetWorker() override { mWorker = nullptr; }
    bool CanCancel() override { return false; }
    void RemovedFromManager(WidgetManager* manager) override;

    TrainedWorker* mWorker = nullptr;
};

class BuildStall : public Construction {
public:
    BuildStall(const std::wstring& upgradeName, GridItem* plot, InteractiveMenu* owner);

    void Start() override;
    Worker* GetWorker() override;
    void ForgetWorker() override { mBuilder = nullptr; }
    void OnComplete() override;
    void Cancel() override;
    void RemovedFromManager(WidgetManager* manager) override;

    std::wstring mUpgradeName;
    GridItem* mPlot = nullptr;
    Builder* mBuilder = nullptr;

private:
    int mPlotId = 0;
};

class BuildTrashCan : public Construction {
public:
    BuildTrashCan(GridItem* smallPlot, InteractiveMenu* owner);

    void Start() override;
    Worker* GetWorker() override;
    void ForgetWorker() override { mBuilder = nullptr; }
    void OnComplete() override;
    void Cancel() override;
    void RemovedFromManager(WidgetManager* manager) override;

    GridItem* mSmallPlot = nullptr;
    TrashCanBuilder* mBuilder = nullptr;

private:
    int mSmallPlotId = 0;
};

class Demolish : public Construction {
public:
    Demolish(GridItem* item, InteractiveMenu* owner);

    void Start() override;
    void StartWork() override;
    Worker* GetWorker() override;
    void ForgetWorker() override { mDemolisher = nullptr; }
    void Cancel() override;
    void RemovedFromManager(WidgetManager* manager) override;

    GridItem* mItem = nullptr;
    Demolisher* mDemolisher = nullptr;

private:
    int mItemId = 0;
};

class UpgradeStall : public Construction {
public:
    UpgradeStall(Stall* stall, int upgradeIndex, InteractiveMenu* owner);

    void Start() override;
    Worker* GetWorker() override;
    void ForgetWorker() override { mUpgrader = nullptr; }
    void Cancel() override;
    void RemovedFromManager(WidgetManager* manager) override;

    Stall* mStall = nullptr;
    int mUpgradeIndex = 0;
    Upgrader* mUpgrader = nullptr;

private:
    int mStallId = 0;
};

// The price of a stall upgrade (or stall type) by name; 0 for a name not in the game data.
int UpgradePriceByName(const std::wstring& name);
