// The application's whole load and whole save of its settings (the thirteen values it
// reads at start and writes at exit, each pass in one batch) in a key file that also
// holds N other values, at 5k, 50k and 500k: both should grow in a straight line with N.
#include "platform/SettingsStore.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

const std::string kKey = "SOFTWARE\\Morvik\\Tolvane";
const char* const kNames[] = {"DataVersion", "MusicVolume", "SfxVolume",     "Muted",      "MouseSpeed",
                              "ScreenMode",  "StretchFullscreen", "PreferredX", "PreferredY", "CustomCursors",
                              "InProgress",  "WaitForVSync", "VoiceVolume"};

// A private root holding a key file of `count` values besides the application's own.
struct Root {
    explicit Root(int count)
    {
        char pattern[] = "/tmp/tolvane-bench-settings-XXXXXX";
        path = ::mkdtemp(pattern);
        SettingsStore store(path);
        store.SetSizeLimit(uint64_t(1) << 30);
        store.BeginBatch();
        for (int i = 0; i < count; ++i)
            store.WriteDword(kKey, "Other" + std::to_string(i), uint32_t(i));
        for (const char* name : kNames)
            store.WriteDword(kKey, name, 1);
        store.CommitBatch();
    }
    ~Root() { std::filesystem::remove_all(path); }
    std::string path;
};

void BM_SettingsLoad(benchmark::State& state)
{
    Root root(int(state.range(0)));
    for (auto _ : state) {
        SettingsStore store(root.path);
        store.SetSizeLimit(uint64_t(1) << 30);
        store.BeginBatch();
        uint32_t sum = 0;
        for (const char* name : kNames) {
            uint32_t value = 0;
            store.ReadDword(kKey, name, &value);
            sum += value;
        }
        store.CommitBatch();
        benchmark::DoNotOptimize(sum);
    }
    state.SetComplexityN(state.range(0));
}

void BM_SettingsSave(benchmark::State& state)
{
    Root root(int(state.range(0)));
    uint32_t round = 0;
    for (auto _ : state) {
        SettingsStore store(root.path);
        store.SetSizeLimit(uint64_t(1) << 30);
        store.BeginBatch();
        for (const char* name : kNames)
            store.WriteDword(kKey, name, ++round);
        if (!store.CommitBatch())
            state.SkipWithError("save failed");
    }
    state.SetComplexityN(state.range(0));
}

// The text form alone, without the file system.
void BM_SettingsParse(benchmark::State& state)
{
    SettingsStore::Contents contents;
    for (int i = 0; i < state.range(0); ++i)
        contents.Set({"Other" + std::to_string(i), uint32_t(SettingsValueType::Dword), {1, 2, 3, 4}});
    const std::string text = SettingsStore::Format(contents);
    for (auto _ : state) {
        SettingsStore::Contents parsed;
        benchmark::DoNotOptimize(SettingsStore::Parse(text, parsed));
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
    state.SetComplexityN(state.range(0));
}

}  // namespace

BENCHMARK(BM_SettingsLoad)->Arg(5000)->Arg(50000)->Arg(500000)->Unit(benchmark::kMillisecond)->Complexity();
BENCHMARK(BM_SettingsSave)->Arg(5000)->Arg(50000)->Arg(500000)->Unit(benchmark::kMillisecond)->Complexity();
BENCHMARK(BM_SettingsParse)->Arg(5000)->Arg(50000)->Arg(500000)->Unit(benchmark::kMillisecond)->Complexity();
