// Leaving a level intro while its loader thread builds the walk graph: the time from
// the removal's cancel to its return. Goal: under 50 ms. The demo's layouts are 16 x 10
// cells; the walkway-only map is their worst case, 40 x 40 a far larger one.
#include <benchmark/benchmark.h>

#include <atomic>
#include <thread>

#include "game/screens/LevelLoader.h"
#include "game/world/Grid.h"

namespace {

GridDefinition WalkwayMap(int columns, int rows, const wchar_t* name)
{
    GridDefinition grid;
    grid.mBackground = name;
    grid.mCells.assign(size_t(columns), std::vector<int>(size_t(rows), CELL_WALKWAY));
    return grid;
}

void BM_LeaveIntroDuringWalkGraphBuild(benchmark::State& state)
{
    const int columns = int(state.range(0));
    const int rows = int(state.range(1));
    int flip = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // Another name each time, so the build is never skipped as already made.
        gGridDefinitions() = {WalkwayMap(columns, rows, (flip++ & 1) ? L"a" : L"b")};
        std::atomic<bool> started{false};
        LevelLoader loader({[&](const std::atomic<bool>* cancel) {
                                started = true;
                                Grid::BuildWalkGraph(0, cancel);
                            },
                            {}});
        while (!started)
            std::this_thread::yield();
        state.ResumeTiming();
        loader.CancelAndWait(false);
    }
}
BENCHMARK(BM_LeaveIntroDuringWalkGraphBuild)->Args({16, 10})->Args({40, 40})->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
