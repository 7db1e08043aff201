// FormatString runs in per-update code (numeric text, the frame-rate overlay): a short
// text must fit the stack buffer, a long one pays for the heap retries.
#include "base/StringUtils.h"

#include <benchmark/benchmark.h>

#include <string>

static void FormatShortWide(benchmark::State& state)
{
    int frame = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(FormatString(L"FPS: %d (%s)", ++frame, L"vsync"));
}
BENCHMARK(FormatShortWide);

static void FormatShortNarrow(benchmark::State& state)
{
    int frame = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(FormatNarrowString("Frame %d of %s", ++frame, "level"));
}
BENCHMARK(FormatShortNarrow);

static void FormatLongWide(benchmark::State& state)
{
    const std::wstring text(size_t(state.range(0)), L'x');
    for (auto _ : state)
        benchmark::DoNotOptimize(FormatString(L"[%s]", text.c_str()));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(FormatLongWide)->Arg(1000)->Arg(100000);

static void FormatLongNarrow(benchmark::State& state)
{
    const std::string text(size_t(state.range(0)), 'x');
    for (auto _ : state)
        benchmark::DoNotOptimize(FormatNarrowString("[%s]", text.c_str()));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(FormatLongNarrow)->Arg(1000)->Arg(100000);
