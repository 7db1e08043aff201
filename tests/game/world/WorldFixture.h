#pragma once
// The stalls' test level: game data with a rancher, a crafter, a two-good stall and the
// three special stalls; a 10 x 8 layout with four plots, a small plot, a spawn point and
// the office (with walkway two cells below it); the constants these read; a one-pixel grid, so walks are short and every
// position is a cell's. Frames and updates are stepped by hand, each as one pass.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "WorldTestSupport.h"
#include "game/world/FoodStall.h"
#include "game/world/Office.h"
#include "game/world/PlayerCash.h"

namespace worldtest {

inline StallUpgrade Upgrade(const std::wstring& name, int price, int appeal, float desirability,
                            std::vector<std::wstring> inputs, std::vector<std::wstring> outputs)
{
    StallUpgrade u;
    u.mName = name;
    u.mPrice = price;
    u.mAppeal = appeal;
    u.mDesirability = desirability;
    u.mInputs = std::move(inputs);
    u.mOutputs = std::move(outputs);
    return u;
}

inline void AddStallType(const std::wstring& name, int rate, bool sequential, std::vector<StallUpgrade> upgrades)
{
    GameData& data = gGameData();
    StallType type;
    type.mIndex = int(data.mStallTypes.size());
    type.mName = name;
    type.mRate = rate;
    type.mSequentialUpgrades = sequential;
    type.mUpgrades = std::move(upgrades);
    data.mUpgradeIndex[name] = {type.mIndex, 0};
    for (size_t i = 0; i < type.mUpgrades.size(); ++i)
        data.mUpgradeIndex[type.mUpgrades[i].mName] = {type.mIndex, int(i)};
    data.mStallTypes.push_back(std::move(type));
}

struct IntConstant {
    const wchar_t* name;
    int value;
};
struct RealConstant {
    const wchar_t* name;
    float value;
};
inline const IntConstant kStallIntConstants[] = {
    {L"start_appeal", 1}, {L"customer_spawn_rate", 500}, {L"full_trash_appeal", -5}, {L"full_trash_frame", 3},
    {L"thirst_init_min", 300}, {L"thirst_init_max", 301}, {L"thirst_quench_base0", 1000},
    {L"thirst_quench_base1", 2000}, {L"thirst_quench_variance", 1}, {L"trashcan_price", 40},
    {L"add_worker_price", 100}, {L"customer_purchase_time", 100}, {L"popup_delay", 30}, {L"icon_dy", 0},
    {L"judge_icon_dy", 0}, {L"signboard_dx", 10}, {L"signboard_dy", 2}, {L"person_offset_y", 0},
};
inline const RealConstant kStallRealConstants[] = {
    {L"goal_desirability", 10.0f}, {L"trash_fill_rate", 50.0f}, {L"trash_dirtiness_rate", 10.0f},
    {L"full_trash_animation_rate", 0.1f}, {L"error_sign_rate", 0.1f}, {L"judge_bonus1", 1.5f},
    {L"judge_bonus2", 2.0f}, {L"worker_speed", 0.5f}, {L"worker_rate", 0.1f}, {L"relative_speed_x", 1.0f},
    {L"walking_speed_variance", 0.0f}, {L"customer_walk_speed", 0.5f}, {L"customer_walk_rate", 0.1f},
    {L"grid_xx", 1.0f}, {L"grid_xy", 0.0f}, {L"grid_x", 0.0f}, {L"grid_yx", 0.0f}, {L"grid_yy", 1.0f},
    {L"grid_y", 0.0f},
};

inline void LoadWorldTables()
{
    SetWorldConstants();
    GameData& data = gGameData();
    data.Clear();
    data.mCommodities[L"corn"] = {L"corn", 3};
    data.mCommodities[L"popcorn"] = {L"popcorn", 5};
    data.mCommodities[L"apple"] = {L"apple", 4};
    data.mCommodities[L"toffeeapple"] = {L"toffeeapple", 7};
    AddStallType(L"farm", 100, true,
                 {Upgrade(L"farm", 50, 2, 1.0f, {}, {L"corn"}), Upgrade(L"farm2", 80, 3, 1.5f, {}, {L"corn"})});
    AddStallType(L"popcorn", 200, false,
                 {Upgrade(L"popcorn", 100, 2, 2.0f, {L"corn"}, {L"popcorn"}),
                  Upgrade(L"popcorn2", 150, 4, 2.0f, {L"corn", L"corn"}, {L"popcorn"}),
                  Upgrade(L"popcorn3", 200, 5, 2.0f, {L"corn"}, {L"popcorn"})});
    AddStallType(L"orchard", 150, true, {Upgrade(L"orchard", 60, 1, 1.0f, {}, {L"apple", L"toffeeapple"})});
    AddStallType(L"drinkstand", 0, true,
                 {Upgrade(L"drinkstand", 70, 1, 0.0f, {}, {}), Upgrade(L"drinkstand2", 90, 2, 0.0f, {}, {})});
    AddStallType(L"judgingbooth", 0, true,
                 {Upgrade(L"judgingbooth", 70, 1, 0.0f, {}, {}), Upgrade(L"judgingbooth2", 90, 2, 0.0f, {}, {})});
    AddStallType(L"bandstand", 0, true,
                 {Upgrade(L"bandstand", 120, 6, 0.0f, {}, {}), Upgrade(L"bandstand2", 200, 9, 0.0f, {}, {})});

    for (const IntConstant& c : kStallIntConstants)
        gIntConstantMap().Set(c.name, c.value);
    for (const RealConstant& c : kStallRealConstants)
        gRealConstantMap().Set(c.name, c.value);
    // One pixel a cell: walks are short and every position is a cell's.
    Grid::LoadTransform();
}

// Takes this level's constants out again, so that other tests never see them.
inline void DropWorldConstants()
{
    for (const IntConstant& c : kStallIntConstants)
        gIntConstantMap().Erase(c.name);
    for (const RealConstant& c : kStallRealConstants)
        gRealConstantMap().Erase(c.name);
    SetWorldConstants();
}

// Rows top to bottom, as grids.xml writes them.
inline GridDefinition StallsLayout()
{
    return MakeLayout(L"testfair", {"BBBBBBBBBB", "BCBBCBBFBB", "BBBBBBBBBB", "BBBBBBBBBB", "BCBBCBBBBB",
                                    "BBBBBBBEBB", "BBBBBBBBBB", "DBBBBBBBBB"});
}

// The level's grid on the level screen; stalls are added by each test.
class StallsTest : public WorldTest {
protected:
    void SetUp() override
    {
        LoadWorldTables();
        LevelDefinition level;
        level.mWorkers = mStartWorkers;
        SetLevel(StallsLayout(), level);
        gPlayerCash = &mCash;
        StartGrid();
        Tracker().mEvents.clear();
    }
    void TearDown() override
    {
        gPlayerCash = nullptr;
        DropWorldConstants();
    }

    template <typename T>
    T* Add(T* widget)
    {
        WidgetPassScope pass;
        mGrid->AddWidget(widget);
        return widget;
    }
    FoodStall* AddFoodStall(const std::wstring& name, int x, int y)
    {
        auto* stall = new FoodStall(name);
        stall->SetCell(x, y);
        return Add(stall);
    }
    Stall* AddSpecialStall(const std::wstring& name, int x, int y)
    {
        Stall* stall = CreateStall(name);
        stall->SetCell(x, y);
        return Add(stall);
    }
    void Frames(int count, float steps = 1.0f)
    {
        for (int i = 0; i < count; ++i) {
            WidgetPassScope pass;
            mManager.UpdateWidgetsFrame(steps);
        }
    }
    void Updates(int count)
    {
        for (int i = 0; i < count; ++i) {
            WidgetPassScope pass;
            mManager.UpdateWidgets();
        }
    }
    // An update and a frame, as the loop runs them.
    void Steps(int count)
    {
        for (int i = 0; i < count; ++i) {
            Updates(1);
            Frames(1);
        }
    }

    int mStartWorkers = 2;
    int mCash = 1000;
};

}  // namespace worldtest
