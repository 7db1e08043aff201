// The level screen of the demo on the built main.pak, offscreen, entered as the intro's
// "play" does:
//  - Toolbar::Restart with the largest item toolbar of the level's hovered items (stalls,
//    the office) open and that item's hover panel shown (it runs on every action
//    removal; goal: under 1 ms);
//  - one update of the level (a fixed update of the tree, then a frame of one update)
//    and one whole redraw and present of the screen with 60 customers on the fair (beside
//    the world's own step bench, which runs without the level's panels and HUD).

#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "base/Random.h"
#include "game/screens/LevelIntroMenu.h"
#include "game/screens/MyGameApp.h"
#include "game/screens/ProfileManager.h"
#include "game/world/Customer.h"
#include "game/world/FoodStall.h"
#include "game/world/Grid.h"
#include "game/world/GridItem.h"
#include "game/world/Toolbar.h"
#include "support/PrivateHome.h"
#include "widgets/WidgetManager.h"

namespace {

// The second level: stalls stand, plots are free.
constexpr int kLevel = 1;

// Starts the game on the pack, enters the level and calls `measure` once the level
// screen is up; false (with the reason in `error`) when it never got there.
bool RunOnLevel(const std::function<void(MyGameApp&)>& measure, std::string* error)
{
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    setenv("TOLVANE_HEADLESS", "1", 1);
    const std::string home = PrivateHome();
    auto app = std::make_unique<MyGameApp>();
    app->mSaveProfilesOnExit = false;
    app->mShowLogoScreen = false;
    app->SetCommandLine("-changedir=\"" + std::string(TOLVANE_BINARY_DIR) + "\"");
    MyGameApp* running = app.get();
    LevelIntroMenu* intro = nullptr;
    bool measured = false;
    int idle = 0;
    app->SetIdleWait([&](int ms) {
        if (ms > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(ms));
        if (++idle > 200000) {
            *error = "the level screen never opened";
            running->Shutdown();
            return;
        }
        if (!running->mLoadingDone || measured)
            return;
        if (!intro) {
            for (Widget* screen : std::vector<Widget*>(running->mDialogList.begin(), running->mDialogList.end()))
                running->KillDialog(screen);
            gProfiles()[0].mName = L"Bench";
            ProfileManager::Select(0);
            intro = new LevelIntroMenu(kLevel, false);
            ShowMenu(intro);
        } else if (!gToolbar && intro->IsLoadDone()) {
            gRandomGenerator.SetSeed(23);
            intro->HandleAction(L"play", L"", 0);
        } else if (gToolbar && gGrid) {
            measured = true;
            measure(*running);
            running->Shutdown();
        }
    });
    app->Init();
    if (app->mShutdown) {
        *error = "the application did not start";
        return false;
    }
    app->Start();
    app.reset();
    std::filesystem::remove_all(home);
    if (!measured && error->empty())
        *error = "the level screen never opened";
    return measured;
}

void BM_ToolbarRestartOfTheLargestItemToolbarWithHoverPanel(benchmark::State& state)
{
    std::string error;
    RunOnLevel(
        [&](MyGameApp& app) {
            // Of the items that open a hover panel, the one whose toolbar makes the most widgets.
            GridItem* largest = nullptr;
            size_t most = 0;
            for (GridItem* item : std::vector<GridItem*>(gGrid->mItems.begin(), gGrid->mItems.end())) {
                if (item->mToolbarScript.empty() || !item->mHoverEnabled)
                    continue;
                item->ButtonPressed(item->mId);
                app.mWidgetManager->UpdateWidgets();
                if (gToolbar->mWidgets.size() > most) {
                    most = gToolbar->mWidgets.size();
                    largest = item;
                }
            }
            if (!largest) {
                state.SkipWithError("the level has no item with a toolbar and a hover panel");
                return;
            }
            largest->ButtonPressed(largest->mId);
            auto* panel = new ToolbarInterface(largest->mToolbarScript + L"_hover");
            panel->SetVariableFloat(L"item-x", largest->mRootWidget->mX);
            panel->SetVariableFloat(L"item-y", largest->mRootWidget->mY);
            panel->SetVariableInt(L"object", largest->mId);
            gToolbar->ShowHoverPanel(largest->mId, panel);
            app.mWidgetManager->UpdateWidgets();
            for (auto _ : state)
                gToolbar->Restart();
            state.counters["toolbar_widgets"] = double(gToolbar->mWidgets.size());
            state.counters["panel_widgets"] = double(gToolbar->mHoverPanel ? gToolbar->mHoverPanel->mWidgets.size() : 0);
            state.SetLabel(std::string(largest->mToolbarScript.begin(), largest->mToolbarScript.end()));
        },
        &error);
    if (!error.empty())
        state.SkipWithError(error.c_str());
}
BENCHMARK(BM_ToolbarRestartOfTheLargestItemToolbarWithHoverPanel)->Unit(benchmark::kMicrosecond);

void BM_LevelScreenUpdateAndDrawWith60Customers(benchmark::State& state)
{
    std::string error;
    RunOnLevel(
        [&](MyGameApp& app) {
            if (gGrid->mFoodStalls.empty() || gGrid->mSpawnPoints.empty()) {
                state.SkipWithError("the level has no food stall or no way in");
                return;
            }
            // Customers come in as the fair spawns them, walking to the stalls.
            for (int i = 0; i < 60; ++i) {
                const GridPoint& spawn = gGrid->mSpawnPoints[size_t(i) % gGrid->mSpawnPoints.size()];
                FoodStall* stall = gGrid->mFoodStalls[size_t(i) % gGrid->mFoodStalls.size()];
                gGrid->AddWidget(new Customer(spawn.mX, spawn.mY, stall));
            }
            app.mWidgetManager->UpdateWidgets();
            for (auto _ : state) {
                app.mWidgetManager->UpdateWidgets();
                app.mWidgetManager->UpdateWidgetsFrame(1.0f);
                app.mWidgetManager->MarkAllDirty();
                app.mWidgetManager->DrawScreen();
                app.PresentFrame();
            }
            int customers = 0;
            for (Widget* child : gGrid->mWidgets)
                customers += dynamic_cast<Customer*>(child) ? 1 : 0;
            state.counters["customers_at_end"] = customers;
        },
        &error);
    if (!error.empty())
        state.SkipWithError(error.c_str());
}
BENCHMARK(BM_LevelScreenUpdateAndDrawWith60Customers)->Unit(benchmark::kMillisecond);

}  // namespace
