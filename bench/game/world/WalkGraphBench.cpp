// The walk graph: the whole build at 100 to 1600 nodes (square walkway maps) with the
// peak heap it takes, and how long a cancel takes to stop a build of 1600 nodes.
// Goals: 900 nodes under 1 s; at most 16 n^2 + 4 n^2 bytes; a cancel under 20 ms.
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <new>
#include <thread>

#include "game/world/Grid.h"

namespace {

std::atomic<size_t> gHeapNow{0}, gHeapPeak{0};

GridDefinition SquareWalkway(int side, const wchar_t* name)
{
    GridDefinition grid;
    grid.mBackground = name;
    grid.mCells.assign(size_t(side), std::vector<int>(size_t(side), CELL_WALKWAY));
    return grid;
}

void ForgetStoredGraph()
{
    gGridDefinitions() = {SquareWalkway(1, L"reset")};
    Grid::BuildWalkGraph(0, nullptr);
}

void BM_BuildWalkGraph(benchmark::State& state)
{
    const int side = int(state.range(0));
    const size_t n = size_t(side) * size_t(side);
    size_t peak = 0;
    for (auto _ : state) {
        state.PauseTiming();
        ForgetStoredGraph();
        gGridDefinitions() = {SquareWalkway(side, L"square")};
        const size_t before = gHeapNow.load();
        gHeapPeak.store(before);
        state.ResumeTiming();
        Grid::BuildWalkGraph(0, nullptr);
        benchmark::DoNotOptimize(gWalkNextHop().data());
        peak = std::max(peak, gHeapPeak.load() - before);
    }
    state.counters["nodes"] = double(n);
    state.counters["peak_bytes"] = double(peak);
    state.counters["peak_per_n2"] = double(peak) / double(n * n);  // the goal: at most 20
}
BENCHMARK(BM_BuildWalkGraph)->Arg(10)->Arg(20)->Arg(30)->Arg(40)->Unit(benchmark::kMillisecond);

// From setting the flag to the build's return, with the build well under way.
void BM_CancelWalkGraphBuild(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        ForgetStoredGraph();
        gGridDefinitions() = {SquareWalkway(40, L"square")};
        std::atomic<bool> cancel{false};
        std::atomic<bool> done{false};
        std::thread builder([&] {
            Grid::BuildWalkGraph(0, &cancel);
            done.store(true);
        });
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        const auto start = std::chrono::steady_clock::now();
        cancel.store(true, std::memory_order_release);
        while (!done.load())
            std::this_thread::yield();
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        builder.join();
        state.SetIterationTime(seconds);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_CancelWalkGraphBuild)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);

}  // namespace

// Heap accounting for the peak counter: every allocation of the program passes here.
void* operator new(size_t size)
{
    void* p = std::malloc(size + sizeof(max_align_t));
    if (!p)
        throw std::bad_alloc();
    *static_cast<size_t*>(p) = size;
    const size_t now = gHeapNow.fetch_add(size) + size;
    size_t peak = gHeapPeak.load();
    while (now > peak && !gHeapPeak.compare_exchange_weak(peak, now)) {
    }
    return static_cast<char*>(p) + sizeof(max_align_t);
}

void operator delete(void* p) noexcept
{
    if (!p)
        return;
    void* block = static_cast<char*>(p) - sizeof(max_align_t);
    gHeapNow.fetch_sub(*static_cast<size_t*>(block));
    std::free(block);
}

void operator delete(void* p, size_t) noexcept
{
    operator delete(p);
}
