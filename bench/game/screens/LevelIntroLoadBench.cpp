// A level intro's loading on the full data: from showing the intro of a level to its
// loader being done (walk graph built, the level's background and other deferred assets
// loaded), on the built main.pak, offscreen, once the start-up has finished loading. One
// run per demo level; walk_cells counts the cells the walk graph is made of, so the
// largest level is the one with the most; pack_bytes is the size of main.pak.

#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "game/screens/LevelIntroMenu.h"
#include "game/screens/MyGameApp.h"
#include "game/world/GridDefinition.h"
#include "game/world/LevelDefinition.h"
#include "support/PrivateHome.h"

namespace {

int WalkCells(const GridDefinition& grid)
{
    int cells = 0;
    for (const auto& column : grid.mCells)
        for (int code : column)
            cells += code == CELL_WALKWAY || code == CELL_SPAWN ? 1 : 0;
    return cells;
}

void BM_LevelIntroLoad(benchmark::State& state)
{
    const int level = int(state.range(0));
    std::error_code error;
    const auto pakBytes = std::filesystem::file_size(std::string(TOLVANE_BINARY_DIR) + "/main.pak", error);
    if (error) {
        state.SkipWithError("main.pak is not built");
        return;
    }
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    setenv("TOLVANE_HEADLESS", "1", 1);
    const std::string home = PrivateHome();
    int cells = 0;
    for (auto _ : state) {
        auto app = std::make_unique<MyGameApp>();
        app->mSaveProfilesOnExit = false;
        app->SetCommandLine("-changedir=\"" + std::string(TOLVANE_BINARY_DIR) + "\"");
        using Clock = std::chrono::steady_clock;
        Clock::time_point shown{}, done{};
        LevelIntroMenu* intro = nullptr;
        bool missing = false;
        MyGameApp* running = app.get();
        app->SetIdleWait([&, running](int ms) {
            if (ms > 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(ms));
            else
                std::this_thread::yield();
            if (!running->mLoadingDone || running->mStartScreenStep < 3 || done != Clock::time_point{})
                return;
            if (!intro) {
                if (size_t(level) >= gLevelDefinitions().size() || size_t(level) >= gGridDefinitions().size()) {
                    missing = true;
                    running->Shutdown();
                    return;
                }
                cells = WalkCells(gGridDefinitions()[size_t(level)]);
                shown = Clock::now();
                intro = new LevelIntroMenu(level, false);
                ShowMenu(intro);
            } else if (intro->IsLoadDone()) {
                done = Clock::now();
                running->Shutdown();
            }
        });
        app->Init();
        if (app->mShutdown) {
            state.SkipWithError("the application did not start");
            break;
        }
        app->Start();
        if (missing) {
            state.SkipWithError("the data has no such level");
            break;
        }
        if (done == Clock::time_point{}) {
            state.SkipWithError("the intro never finished loading");
            break;
        }
        state.SetIterationTime(std::chrono::duration<double>(done - shown).count());
        app.reset();
    }
    state.counters["walk_cells"] = cells;
    state.counters["pack_bytes"] = static_cast<double>(pakBytes);
    std::filesystem::remove_all(home);
}

}  // namespace

BENCHMARK(BM_LevelIntroLoad)->DenseRange(0, 4)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
