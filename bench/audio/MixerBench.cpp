// One second of mixed output: 32 playing sound-effect instances (mono and stereo,
// some resampled) plus two music channels (an Ogg Vorbis stream and module music),
// and each part alone.
// "rt_percent" is the mixing time as a percentage of the second it produces.

#include "audio/BassMusicInterface.h"
#include "audio/DSoundManager.h"
#include "platform/sound/AudioSystem.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <vector>

#include <unistd.h>

namespace {

// Low byte first, with bits above 16 dropped: 44100 (0xAC44) is stored as 44 AC.
void Put16(std::vector<uint8_t>& b, uint32_t v)
{
    b.push_back(static_cast<uint8_t>(v));
    b.push_back(static_cast<uint8_t>(v >> 8));
}
void Put32(std::vector<uint8_t>& b, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// Writes one second of a 16-bit PCM WAV file, the same sine in every channel; the frame count
// equals the rate.
void WriteTone(const std::string& path, int channels, int rate, double hz)
{
    const int frames = rate;
    std::vector<uint8_t> data;
    // The sample goes through int16_t first, since converting a negative double straight to an
    // unsigned type is undefined. -8000 becomes 0xE0C0 and is stored as C0 E0.
    for (int i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c)
            Put16(data, static_cast<uint16_t>(static_cast<int16_t>(8000 * std::sin(2 * M_PI * hz * i / rate))));
    std::vector<uint8_t> file = {'R', 'I', 'F', 'F'};
    // The RIFF size counts what follows this field: 4 bytes of "WAVE", 24 of format chunk, 8 of
    // data header, then the samples. The mono tone has 44100 data bytes, so it gets 44136.
    Put32(file, static_cast<uint32_t>(36 + data.size()));
    file.insert(file.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    Put32(file, 16);
    Put16(file, 1);
    Put16(file, static_cast<uint32_t>(channels));
    Put32(file, static_cast<uint32_t>(rate));
    // Bytes per second, then bytes per frame: 176400 and 4 for the stereo tone at 44100.
    Put32(file, static_cast<uint32_t>(rate * channels * 2));
    Put16(file, static_cast<uint32_t>(channels * 2));
    Put16(file, 16);
    file.insert(file.end(), {'d', 'a', 't', 'a'});
    Put32(file, static_cast<uint32_t>(data.size()));
    file.insert(file.end(), data.begin(), data.end());
    // The temporary stream closes at the end of this statement, so the file is complete before the
    // caller renames it.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(file.data()),
                                                static_cast<std::streamsize>(file.size()));
}

// A 4-channel module with a looping square sample on every channel, notes on every 4th row.
void WriteModule(const std::string& path)
{
    // The layout is positional: a 20-byte title, 31 sample headers of 30 bytes, the song length, a
    // 128-byte order table, the tag, one pattern and the sample data. A byte too many or too few
    // shifts everything after it.
    std::vector<uint8_t> b(20, 0);
    for (int i = 0; i < 31; ++i) {
        std::vector<uint8_t> header(30, 0);
        if (i == 0) {
            // Lengths in the header count 16-bit words, so 64 here must match the 128 sample bytes
            // written at the end.
            header[23] = 64; // 128 bytes
            header[25] = 48;
            header[29] = 64; // loops whole
        } else {
            header[29] = 1;
        }
        b.insert(b.end(), header.begin(), header.end());
    }
    // The song is one position long, and the zeroed order table points it at pattern 0, the only
    // one written.
    b.push_back(1);
    b.push_back(127);
    b.insert(b.end(), 128, 0);
    b.insert(b.end(), {'M', '.', 'K', '.'});
    const int periods[4] = {428, 339, 285, 214};
    for (int row = 0; row < 64; ++row) {
        for (int ch = 0; ch < 4; ++ch) {
            if (row % 4 == 0) {
                // The channels take the four periods in rotation, so they always differ from each
                // other: row 8, channel 3 gives (2 + 3) % 4 = 1, period 339.
                const int period = periods[(row / 4 + ch) % 4];
                b.push_back(static_cast<uint8_t>(period >> 8));
                b.push_back(static_cast<uint8_t>(period));
                // The high half of this byte is the low part of the sample number, so this selects
                // sample 1, the only one with data.
                b.push_back(0x10);
                b.push_back(0);
            } else {
                // An empty cell starts no note, so the looping sample of the last one sounds on.
                b.insert(b.end(), 4, 0);
            }
        }
    }
    // Samples are signed, so 166 is -90. A wave takes 16 bytes and 128 holds exactly eight, so the
    // loop joins without a jump.
    for (int i = 0; i < 128; ++i)
        b.push_back(static_cast<uint8_t>(i % 16 < 8 ? 90 : 166));
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(b.data()),
                                                static_cast<std::streamsize>(b.size()));
}

// range(0) bits: 1 = the 32 effect instances, 2 = the Ogg stream, 4 = the module.
void BM_MixOneSecond(benchmark::State& state)
{
    const bool effects = (state.range(0) & 1) != 0;
    const bool stream = (state.range(0) & 2) != 0;
    const bool module = (state.range(0) & 4) != 0;
    sound::AudioSystem::Get().SetSinkKind(sound::SinkKind::Recording);
    // The process id keeps runs at the same time out of each other's folder, which each removes at
    // its end.
    const std::string dir = (std::filesystem::temp_directory_path() / ("tolvane-bench-" + std::to_string(::getpid()))).string();
    std::filesystem::create_directories(dir);
    WriteTone(dir + "/mono", 1, 22050, 440);
    WriteTone(dir + "/stereo", 2, 44100, 660);
    // LoadSound is given the paths without an ending, while the files on disk carry ".wav".
    std::filesystem::rename(dir + "/mono", dir + "/mono.wav");
    std::filesystem::rename(dir + "/stereo", dir + "/stereo.wav");
    WriteModule(dir + "/tune.mod");
    const std::string ogg =
        std::string(TOLVANE_SOURCE_DIR) + "/tests/fixtures/audio/tone-stereo-44100.ogg";

    // Only the address is used, as the window handle both managers ask for.
    int window = 0;
    {
        // This block destroys both managers before the folder with their files is removed.
        DSoundManager sounds(&window);
        BassMusicInterface music(&window);
        sounds.LoadSound(0, dir + "/mono");
        sounds.LoadSound(1, dir + "/stereo");
        for (int i = 0; effects && i < DSoundManager::kMaxChannels; ++i) {
            // Even instances play the mono 22050 Hz tone, odd ones the stereo 44100 Hz tone.
            SoundInstance* instance = sounds.GetSoundInstance(i % 2);
            // Pans run from -4000 to 4000 in steps of 2000: instance 0 gets -4000, instance 7 gets
            // 0.
            instance->SetPan((i % 5 - 2) * 2000);
            // Every fourth instance is shifted by -3 to 3: instance 4 by 1, instance 20 by 3.
            if (i % 4 == 0)
                instance->AdjustPitch(i % 7 - 3);
            instance->Play(true, false);
        }
        music.LoadMusic(0, ogg);
        music.LoadMusic(1, dir + "/tune.mod");
        if (stream)
            music.PlayMusic(0, 0, false);
        if (module)
            music.PlayMusic(1, 0, false);
        // Also catches music that plays without being asked for. There is no return here: after
        // the error the loop below runs no iteration, and the clean-up is still reached.
        if (music.IsPlaying(0) != stream || music.IsPlaying(1) != module)
            state.SkipWithError("music did not start");
        // Two channels of 44100 frames, the second of output that each Mix call fills.
        std::vector<int16_t> out(2 * 44100);
        double seconds = 0;
        for (auto _ : state) {
            const auto start = std::chrono::steady_clock::now();
            sound::AudioSystem::Get().GetMixer().Mix(out.data(), 44100);
            benchmark::DoNotOptimize(out.data());
            seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        }
        // Each iteration yields one second of sound, so the mean time in seconds times 100 is the
        // percentage: 200 iterations in 1 s give 0.5.
        state.counters["rt_percent"] = 100.0 * seconds / static_cast<double>(state.iterations());
        state.counters["voices"] = sound::AudioSystem::Get().GetMixer().VoiceCount();
    }
    std::filesystem::remove_all(dir);
}
// All parts together first, then effects, stream and module alone.
BENCHMARK(BM_MixOneSecond)->Arg(7)->Arg(1)->Arg(2)->Arg(4)->Unit(benchmark::kMillisecond);

} // namespace
