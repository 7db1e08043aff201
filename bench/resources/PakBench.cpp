// Opening and reading every file of a 50 MB pack against reading the same files
// loose from disk, both through the Pak* forwarders as the loaders do.
#include "resources/PakInterface.h"
#include "resources/PakWriter.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct Fixture {
    fs::path mFolder;
    std::vector<std::string> mNames;
    uint64_t mTotalBytes = 0;

    Fixture()
    {
        mFolder = fs::temp_directory_path() / ("tolvane-pak-bench-" + std::to_string(::getpid()));
        fs::create_directories(mFolder / "loose");
        std::mt19937 rng(1);
        PakWriter writer;
        // Sizes as a game's data has them: many small XML and sound files, some large images.
        const uint64_t target = 50ull << 20;
        for (int i = 0; mTotalBytes < target; ++i) {
            size_t size = (i % 10 == 0) ? 2'000'000 : (i % 3 == 0 ? 200'000 : 20'000);
            std::vector<uint8_t> data(size);
            for (auto& b : data)
                b = static_cast<uint8_t>(rng());
            std::string name = "folder" + std::to_string(i % 7) + "/file" + std::to_string(i) + ".dat";
            fs::create_directories(mFolder / "loose" / ("folder" + std::to_string(i % 7)));
            std::ofstream(mFolder / "loose" / name, std::ios::binary)
                .write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(size));
            writer.AddFile(name, std::move(data), 0);
            mNames.push_back(name);
            mTotalBytes += size;
        }
        std::vector<uint8_t> pack = writer.Build();
        std::ofstream(mFolder / "main.pak", std::ios::binary)
            .write(reinterpret_cast<const char*>(pack.data()), static_cast<std::streamsize>(pack.size()));
    }
    ~Fixture()
    {
        std::error_code ec;
        fs::remove_all(mFolder, ec);
    }
};

Fixture& GetFixture()
{
    static Fixture fixture;
    return fixture;
}

// Measures each file as the loaders do (seek to the end, tell, back), then reads it whole.
void ReadEveryFile(benchmark::State& state, const std::string& prefix)
{
    Fixture& f = GetFixture();
    std::vector<char> buffer;
    for (auto _ : state) {
        for (const std::string& name : f.mNames) {
            PakStream* s = PakFOpen((prefix + name).c_str(), "rb");
            if (!s) {
                state.SkipWithError("open failed");
                return;
            }
            PakFSeek(s, 0, SEEK_END);
            long size = PakFTell(s);
            PakFSeek(s, 0, SEEK_SET);
            buffer.resize(static_cast<size_t>(size));
            benchmark::DoNotOptimize(PakFRead(buffer.data(), 1, static_cast<int>(size), s));
            PakFClose(s);
        }
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * f.mTotalBytes));
    state.counters["files"] = static_cast<double>(f.mNames.size());
}

void BM_ReadAllFromPack(benchmark::State& state)
{
    Fixture& f = GetFixture();
    PakInterface pak;
    if (!pak.AddPakFile((f.mFolder / "main.pak").string())) {
        state.SkipWithError("pack not added");
        return;
    }
    ReadEveryFile(state, "");
}

void BM_ReadAllLoose(benchmark::State& state)
{
    Fixture& f = GetFixture();
    PakInterface pak;  // no archive: every open goes to the loose file
    ReadEveryFile(state, (f.mFolder / "loose").string() + "/");
}

}  // namespace

BENCHMARK(BM_ReadAllFromPack)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadAllLoose)->Unit(benchmark::kMillisecond);
