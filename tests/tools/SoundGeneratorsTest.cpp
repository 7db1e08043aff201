/*
 * Checks the two generator programs from the outside and the tune renderer from the inside.
 * RunTool writes a recipe into the test's temporary folder, runs a built tool through the shell
 * and hands back its status and error text; the tests then look at the output file. The loop test
 * calls synth::RenderTune directly, because it needs the samples before they are encoded.
 */
#include "Synth.h"

#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

const std::string kTools = std::string(TOLVANE_BINARY_DIR) + "/tools/";

struct ToolRun {
    int status = -1;
    std::string errors;
};

// Each run overwrites recipe and errors in dir, so both belong to the latest call. EXPECT is used
// since an ASSERT needs a function returning void. The quotes keep paths with spaces whole.
ToolRun RunTool(const std::string& tool, const TempFolder& dir, const std::string& recipe, const std::string& output)
{
    EXPECT_TRUE(WriteFileBytes(dir.File("recipe"), recipe));
    const std::string cmd =
        kTools + tool + " '" + dir.File("recipe") + "' '" + dir.File(output) + "' 2>'" + dir.File("errors") + "'";
    ToolRun run;
    // The raw result of std::system, good for comparing with 0 but not an exit code as such.
    run.status = std::system(cmd.c_str());
    run.errors = ReadFileBytes(dir.File("errors"));
    return run;
}

// Copies the bytes as they lie, so the value is right on a little-endian host; b must hold at
// least at + 4 bytes.
uint32_t Le32(const std::string& b, size_t at)
{
    uint32_t v = 0;
    std::memcpy(&v, b.data() + at, 4);
    return v;
}

// The square voice ends at 0.08 + 0.02 = 0.10 s and the noise at 0.01 + 0.05 + 0.03 = 0.09 s, so
// the first sets the length.
const char* kSfx = "# a click over a puff of noise\n"
                   "rate 22050\n"
                   "seed 5\n"
                   "voice wave=square freq=900 to=450 length=0.08 release=0.02 duty=0.3\n"
                   "voice wave=noise freq=11000 start=0.01 length=0.05 release=0.03 volume=0.2 filter=0.4\n";

}  // namespace

TEST(SfxGenerator, SameRecipeGivesTheSameWav)
{
    TempFolder dir;
    ASSERT_EQ(RunTool("sfxgen/tolvane-sfxgen", dir, kSfx, "a.wav").status, 0);
    ASSERT_EQ(RunTool("sfxgen/tolvane-sfxgen", dir, kSfx, "b.wav").status, 0);
    const std::string a = ReadFileBytes(dir.File("a.wav"));
    EXPECT_EQ(a, ReadFileBytes(dir.File("b.wav")));
    ASSERT_GT(a.size(), 44u);
    EXPECT_EQ(a.substr(0, 4), "RIFF");
    EXPECT_EQ(a.substr(8, 8), "WAVEfmt ");
    EXPECT_EQ(Le32(a, 24), 22050u);
    EXPECT_EQ(a[34], 16) << "bits per sample";
    // The mix lasts as long as its longest voice, held time and release: 0.08 + 0.02 s of
    // mono 16-bit samples.
    EXPECT_EQ(Le32(a, 40), 2u * 2205u);

    // Another seed changes the noise and nothing else.
    std::string reseeded = kSfx;
    reseeded.replace(reseeded.find("seed 5"), 6, "seed 6");
    ASSERT_EQ(RunTool("sfxgen/tolvane-sfxgen", dir, reseeded, "c.wav").status, 0);
    const std::string c = ReadFileBytes(dir.File("c.wav"));
    EXPECT_EQ(c.size(), a.size());
    EXPECT_NE(c, a);
}

TEST(SfxGenerator, RecipeErrorsNameTheLineAndWriteNothing)
{
    // The where text follows the recipe's path in the message. Blank and comment lines count, as
    // the second and fourth cases show; a recipe without a voice has no line to blame, so its
    // message has no number.
    struct Case {
        const char* recipe;
        const char* where;
        const char* says;
    } cases[] = {
        {"rate 22050\nvoice wave=sinus\n", ":2: ", "unknown wave 'sinus'"},
        {"voice freq=440\n\nvoice volume=loud\n", ":3: ", "volume wants a number"},
        {"voice attack=-1\n", ":1: ", "attack wants a number"},
        {"# nothing\nvoice pitch=3\n", ":2: ", "unknown setting 'pitch'"},
        {"rate 22050 44100\nvoice\n", ":1: ", "rate wants one number"},
        {"voice\nbeep\n", ":2: ", "unknown line 'beep'"},
        {"seed 3\n", ": ", "no voice"},
    };
    for (const Case& c : cases) {
        TempFolder dir;
        const ToolRun run = RunTool("sfxgen/tolvane-sfxgen", dir, c.recipe, "out.wav");
        EXPECT_NE(run.status, 0) << c.recipe;
        EXPECT_NE(run.errors.find(dir.File("recipe") + c.where + c.says), std::string::npos)
            << c.recipe << " said: " << run.errors;
        EXPECT_TRUE(ReadFileBytes(dir.File("out.wav")).empty()) << c.recipe;
    }
}

TEST(TuneGenerator, SameRecipeGivesTheSameOggAndErrorsNameTheLine)
{
    const std::string tune = "tempo 150\n"
                             "instrument lead wave=triangle volume=0.3\n"
                             "instrument drum wave=noise decay=0.05 sustain=0\n"
                             "play lead C4:1 E4+G4:1 R:1 Bb3:1 # F#4 after a comment mark is no note\n"
                             "play lead F#4:1 E4:1 D4:1 C4:1\n"
                             "play drum C8:1\n";
    TempFolder dir;
    ASSERT_EQ(RunTool("musicgen/tolvane-musicgen", dir, tune, "a.ogg").status, 0);
    ASSERT_EQ(RunTool("musicgen/tolvane-musicgen", dir, tune, "b.ogg").status, 0);
    const std::string a = ReadFileBytes(dir.File("a.ogg"));
    EXPECT_EQ(a.substr(0, 4), "OggS");
    EXPECT_EQ(a, ReadFileBytes(dir.File("b.ogg")));

    const ToolRun bad = RunTool("musicgen/tolvane-musicgen", dir, tune + "play drum C8:0.75\n", "c.ogg");
    EXPECT_NE(bad.status, 0);
    EXPECT_NE(bad.errors.find(":3: part 'drum' lasts 1.75 beats, which does not divide the tune's 8"),
              std::string::npos)
        << bad.errors;
    const ToolRun note = RunTool("musicgen/tolvane-musicgen", dir, "play x C4:1\n", "c.ogg");
    EXPECT_NE(note.errors.find(":1: no instrument 'x'"), std::string::npos) << note.errors;
    const ToolRun pitch = RunTool("musicgen/tolvane-musicgen", dir, "instrument x\nplay x H4:1\n", "c.ogg");
    EXPECT_NE(pitch.errors.find(":2: unknown note 'H4'"), std::string::npos) << pitch.errors;
    // The three failing runs share this name, so one check covers them all.
    EXPECT_TRUE(ReadFileBytes(dir.File("c.ogg")).empty());
}

// A tune is exactly its beats long, and a note's release past the end sounds at the start.
TEST(TuneGenerator, TuneLoopsSeamlessly)
{
    synth::Mix mix;
    double quality = 0;
    synth::Error error;
    ASSERT_TRUE(synth::RenderTune("tempo 120\nrate 8000\n"
                                  "instrument pad wave=sine gate=1 release=0.2 attack=0\n"
                                  "play pad R:3 A4:1\n",
                                  mix, quality, error))
        << error.message;
    ASSERT_EQ(mix.channels, 2);
    EXPECT_EQ(mix.Frames(), 4u * 4000u);  // 4 beats of 0.5 s
    float head = 0, rest = 0;
    // The A4 fills the last beat and its release of 0.2 s * 8000 = 1600 frames wraps to the start,
    // so the first 800 frames sound. Frames 2000 to 2799 lie after it and before the note at
    // 12000, hence exact silence. i * 2 picks the first channel.
    for (size_t i = 0; i < 800; ++i)
        head = std::max(head, std::abs(mix.samples[i * 2]));
    for (size_t i = 2000; i < 2800; ++i)
        rest = std::max(rest, std::abs(mix.samples[i * 2]));
    EXPECT_GT(head, 0.05f);
    EXPECT_EQ(rest, 0.0f);
}
