#pragma once
// World tests: a level layout given as letter rows, set constants, the grid matrix,
// a widget manager without application, a level screen with a recording goal tracker
// and (when asked) a recording toolbar. Layouts and levels are dropped at the end.

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "base/Log.h"
#include "base/StringUtils.h"
#include "game/world/FoodStall.h"
#include "game/world/GameData.h"
#include "game/world/GoalTracker.h"
#include "game/world/Grid.h"
#include "game/world/InteractiveMenu.h"
#include "game/world/LevelDefinition.h"
#include "game/world/Toolbar.h"
#include "resources/Constants.h"
#include "support/RecordingGoalTracker.h"
#include "support/TempFolder.h"
#include "widgets/WidgetApp.h"
#include "widgets/WidgetManager.h"

namespace worldtest {

class TestMenu : public InteractiveMenu {
public:
    GoalTracker* GetGoalTracker() override { return &mTracker; }
    RecordingGoalTracker mTracker;
};

class RecordingToolbar : public Toolbar {
public:
    explicit RecordingToolbar(std::vector<std::wstring>* calls) : mCalls(calls) {}
    void Reset() override
    {
        mCalls->push_back(L"reset");
        mShownItemId = -1;
    }
    void Restart() override { mCalls->push_back(L"restart"); }
    void ShowHoverPanel(int itemId, ToolbarInterface* panel) override
    {
        mCalls->push_back(FormatString(L"hover %d %s", itemId, panel ? L"panel" : L"none"));
        Toolbar::ShowHoverPanel(itemId, panel);
    }
    std::vector<std::wstring>* mCalls;
};

// The log switched on into a private desktop folder while it lives.
class ScopedTestLog {
public:
    ScopedTestLog()
    {
        CreateDirectories(mHome.File("Desktop"));
        InitLog(true, "World");
    }
    ~ScopedTestLog() { DisableLog(); }
    // The lines written so far, decoded from UTF-16LE (ASCII only).
    std::vector<std::string> Lines() const
    {
        const std::string bytes = ReadFileBytes(mHome.File("Desktop/World.log"));
        std::vector<std::string> lines(1);
        for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
            if (bytes[i] == '\n')
                lines.emplace_back();
            else if (bytes[i] != '\r')
                lines.back() += bytes[i];
        }
        lines.pop_back();
        return lines;
    }

private:
    TempFolder mHome;
    ScopedEnv mHomeEnv{"HOME", mHome.Path().c_str()};
    ScopedEnv mConfigEnv{"XDG_CONFIG_HOME", mHome.File("config").c_str()};
};

// Sets the constants the world reads, each to a plain value tests can reason about.
inline void SetWorldConstants()
{
    for (const auto& [name, value] : std::vector<std::pair<const wchar_t*, int>>{
             {L"cols", 8}, {L"rows", 8}, {L"start_appeal", 1}, {L"customer_spawn_rate", 100},
             {L"full_trash_appeal", -3}, {L"full_trash_frame", 3}, {L"popup_delay", 5}, {L"person_offset_y", 0},
             {L"customer_purchase_time", 10}})
        gIntConstantMap().Set(name, value);
    for (const auto& [name, value] : std::vector<std::pair<const wchar_t*, float>>{
             {L"grid_xx", 40}, {L"grid_xy", 0}, {L"grid_x", 0}, {L"grid_yx", 0}, {L"grid_yy", 20}, {L"grid_y", 0},
             {L"trash_fill_rate", 50}, {L"goal_desirability", 5}, {L"relative_speed_x", 1},
             {L"walking_speed_variance", 0}, {L"customer_walk_speed", 4}, {L"customer_walk_rate", 5},
             {L"customer_carrying_speed", 2}, {L"customer_carrying_rate", 5}, {L"trash_dirtiness_rate", 10},
             {L"full_trash_animation_rate", 5}})
        gRealConstantMap().Set(name, value);
    Grid::LoadTransform();
}

// A stall type of one upgrade per name, selling the good of the same name.
inline void SetStallTypes(const std::vector<std::tuple<std::wstring, int, float>>& stalls)
{
    GameData& data = gGameData();
    data.Clear();
    for (const auto& [name, appeal, desirability] : stalls) {
        StallType type;
        type.mIndex = int(data.mStallTypes.size());
        type.mName = name;
        StallUpgrade upgrade;
        upgrade.mName = name;
        upgrade.mAppeal = appeal;
        upgrade.mDesirability = desirability;
        upgrade.mOutputs = {name};
        type.mUpgrades.push_back(upgrade);
        data.mUpgradeIndex[name] = UpgradeRef{type.mIndex, 0};
        data.mCommodities[name] = Commodity{name, 3};
        data.mStallTypes.push_back(type);
    }
}

// A layout from letter rows ('A' + code, row 0 first).
inline GridDefinition MakeLayout(const std::wstring& background, const std::vector<std::string>& rows)
{
    GridDefinition grid;
    grid.mBackground = background;
    const size_t columns = rows.empty() ? 0 : rows[0].size();
    grid.mCells.assign(columns, std::vector<int>(rows.size(), 0));
    for (size_t y = 0; y < rows.size(); ++y)
        for (size_t x = 0; x < rows[y].size() && x < columns; ++x)
            grid.mCells[x][y] = rows[y][x] - 'A';
    return grid;
}

// Fills every output of a food stall, as if it had crafted them, stocked bookkeeping included.
inline void StockStall(FoodStall* stall)
{
    for (const std::wstring& good : stall->GetOutputs())
        stall->mOutputStock[good] = kMaxStock;
    if (!stall->mHasStock && stall->HasStock()) {
        stall->mHasStock = true;
        if (gGrid)
            gGrid->ChangeStockedCount(stall->mUpgrade->mName, 1);
    }
}

class WorldTest : public ::testing::Test {
protected:
    WorldTest() { SetWorldConstants(); }
    ~WorldTest() override
    {
        for (Widget* widget : std::vector<Widget*>(mManager.mWidgets.begin(), mManager.mWidgets.end()))
            mManager.RemoveWidget(widget);
        { WidgetPassScope flush; }
        delete mToolbar;
        gGridDefinitions().clear();
        gLevelDefinitions().clear();
        gGameData().Clear();
    }

    // Level 0 on the layout; the walk graph is built for it.
    void SetLevel(const GridDefinition& layout, const LevelDefinition& level = LevelDefinition())
    {
        gGridDefinitions() = {layout};
        gLevelDefinitions() = {level};
        gWalkGraphName().clear();
        Grid::BuildWalkGraph(0, nullptr);
    }
    // The level screen in the manager and its grid (set up as it joins the screen); the
    // layout's food stalls start with full stock.
    Grid* StartGrid()
    {
        WidgetPassScope pass;
        mMenu = new TestMenu();
        mManager.AddWidget(mMenu);
        mGrid = new Grid(mMenu, 0);
        mMenu->mGrid = mGrid;
        mMenu->AddWidget(mGrid);
        for (FoodStall* stall : mGrid->mFoodStalls)
            StockStall(stall);
        return mGrid;
    }
    void UseToolbar() { mToolbar = new RecordingToolbar(&mToolbarCalls); }
    // One fixed update of the tree, then one frame of one update.
    void Step(int count = 1)
    {
        for (int i = 0; i < count; ++i) {
            mManager.UpdateWidgets();
            mManager.UpdateWidgetsFrame(1.0f);
        }
    }
    RecordingGoalTracker& Tracker() { return mMenu->mTracker; }

    WidgetManager mManager;
    TestMenu* mMenu = nullptr;
    Grid* mGrid = nullptr;
    RecordingToolbar* mToolbar = nullptr;
    std::vector<std::wstring> mToolbarCalls;
};

}  // namespace worldtest
