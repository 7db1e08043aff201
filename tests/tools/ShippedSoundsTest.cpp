// The sounds and tunes of the built data folder are those of their recipes and decode
// whole through the program's own stream readers.
#include "Synth.h"
#include "platform/sound/StreamSource.h"

#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct Built {
    std::string recipe;
    std::string output;
};

// Pairs each recipe under the source data folder with the file built from it, by keeping the
// relative path and swapping the extension: data/a/b.sfx goes with data/a/b.wav in the binary
// folder. Whether the output exists is left to the tests.
std::vector<Built> BuiltFrom(const std::string& recipeExtension, const std::string& outputExtension)
{
    std::vector<Built> found;
    const fs::path sources = fs::path(TOLVANE_SOURCE_DIR) / "data";
    for (const auto& entry : fs::recursive_directory_iterator(sources)) {
        if (entry.path().extension() != recipeExtension)
            continue;
        fs::path out = fs::path(TOLVANE_BINARY_DIR) / "data" / fs::relative(entry.path(), sources);
        out.replace_extension(outputExtension);
        found.push_back({entry.path().string(), out.string()});
    }
    return found;
}

// Decodes the whole stream; the frame count, or -1 when it does not open.
long DecodedFrames(const std::string& bytes, bool ogg, int& channels, uint64_t& length)
{
    // The reader works on the caller's bytes and is gone before the return, so a temporary string
    // will do.
    const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
    auto source = ogg ? sound::OpenOggStream(data, bytes.size()) : sound::OpenWavStream(data, bytes.size());
    if (!source)
        return -1;
    channels = source->Channels();
    length = source->LengthFrames();
    // Room for 4096 stereo frames; mono uses half.
    std::vector<int16_t> buffer(4096 * 2);
    long frames = 0;
    while (int n = source->Read(buffer.data(), 4096))
        frames += n;
    return frames;
}

}  // namespace

TEST(ShippedSounds, EffectsAreTheirRecipesAndDecode)
{
    const auto effects = BuiltFrom(".sfx", ".wav");
    // Without this an empty list would pass, as the loop would check nothing.
    ASSERT_FALSE(effects.empty());
    for (const Built& b : effects) {
        std::string text;
        ASSERT_TRUE(synth::ReadFile(b.recipe, text));
        synth::Mix mix;
        synth::Error error;
        ASSERT_TRUE(synth::RenderSfx(text, mix, error)) << synth::Describe(b.recipe, error);
        const std::string bytes = ReadFileBytes(b.output);
        const std::vector<uint8_t> wav = synth::EncodeWav(mix);
        // Compares the whole file with a fresh rendering, so a stale output fails even when it
        // still decodes.
        EXPECT_EQ(bytes, std::string(wav.begin(), wav.end())) << b.output;
        int channels = 0;
        uint64_t length = 0;
        // Must come before the channel check, as it fills channels. A stream that does not open
        // gives -1 and leaves channels at 0, so both checks fail.
        EXPECT_EQ(DecodedFrames(bytes, false, channels, length), static_cast<long>(mix.Frames())) << b.output;
        EXPECT_EQ(channels, 1) << b.output;
    }
}

// A tune's stream is exactly as long as its loop, so the player's loop has no gap.
TEST(ShippedSounds, TunesDecodeWholeToTheirLoopLength)
{
    const auto tunes = BuiltFrom(".tune", ".ogg");
    ASSERT_FALSE(tunes.empty());
    for (const Built& b : tunes) {
        std::string text;
        ASSERT_TRUE(synth::ReadFile(b.recipe, text));
        synth::Mix mix;
        double quality = 0;
        synth::Error error;
        ASSERT_TRUE(synth::RenderTune(text, mix, quality, error)) << synth::Describe(b.recipe, error);
        int channels = 0;
        uint64_t length = 0;
        // Unlike the effects, the Ogg is compared by length, not by bytes: the frames really
        // decoded here, and the length the stream states in the next check.
        EXPECT_EQ(DecodedFrames(ReadFileBytes(b.output), true, channels, length), static_cast<long>(mix.Frames()))
            << b.output;
        EXPECT_EQ(length, mix.Frames()) << b.output;
        EXPECT_EQ(channels, 2) << b.output;
    }
}
