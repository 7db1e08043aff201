// The WAV, AU and Ogg Vorbis readers, the file search and the decoded-sound cache.

#include "audio/DSoundManager.h"
#include "platform/sound/AudioSystem.h"
#include "base/StringUtils.h"
#include "support/SoundFixtures.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>
#include <ctime>
#include <filesystem>

using fixtures::Bytes;

namespace {

// Feeds hand-built WAV, AU and Ogg files to the readers of DSoundManager and reads the decoded
// bytes back from the source buffer. LoadSound ties the readers together: it tries one file after
// another under the same name, with .au after .wav and .ogg, and moves on when one fails. What an
// .ogg or .au decodes to is kept as a plain WAV in the app data folder, so a second load can skip
// the decoding. This holds for relative names only, so the cache tests run from inside the
// temporary folder.
const std::string kFixtures = std::string(TOLVANE_FIXTURES) + "/audio/";

class SoundFilesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        sound::AudioSystem::Get().SetSinkKind(sound::SinkKind::Recording);
        SetAppDataFolder(mDir.Path() + "/appdata/");
        mManager = std::make_unique<DSoundManager>(&mWindow);
    }

    std::string Write(const std::string& name, const Bytes& bytes)
    {
        fixtures::WriteFile(mDir / name, bytes);
        return mDir / name;
    }

    // The whole decoded data of an id, read back through a lock of its source buffer.
    Bytes Data(int id)
    {
        auto buffer = mManager->GetSourceBuffer(id);
        if (!buffer)
            return {};
        void* data = nullptr;
        uint32_t bytes = 0;
        if (buffer->Lock(0, mManager->GetDataSize(id), &data, &bytes) != sound::SoundResult::Ok)
            return {};
        // The pointer is valid only until Unlock, so the bytes are copied first. No buffer or a
        // failed lock gives an empty result.
        Bytes out(static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + bytes);
        buffer->Unlock(data, bytes);
        return out;
    }

    sound::WaveFormat Format(int id)
    {
        sound::WaveFormat format;
        auto buffer = mManager->GetSourceBuffer(id);
        if (buffer)
            buffer->GetFormat(&format, sizeof(format), nullptr);
        return format;
    }

    std::string CacheFile(const std::string& name) { return DSoundManager::GetCachePath(name); }

    int mWindow = 0;
    fixtures::TempDir mDir;
    std::unique_ptr<DSoundManager> mManager;
};

Bytes Fmt(int channels, int rate, int bits) { return fixtures::Chunk("fmt ", fixtures::FmtBody(channels, rate, bits)); }

TEST_F(SoundFilesTest, MalformedWavFilesAreRefused)
{
    const Bytes data = fixtures::Chunk("data", Bytes(8, 1));
    struct Case {
        const char* what;
        Bytes file;
    };
    Bytes notRiff = fixtures::Riff({Fmt(1, 8000, 8), data});
    notRiff[0] = 'X';
    Bytes notWave = fixtures::Riff({Fmt(1, 8000, 8), data});
    notWave[8] = 'X';
    Bytes shortFmt = fixtures::FmtBody(1, 8000, 8);
    // Two bytes short, which cuts off the bits-per-sample field at the end.
    shortFmt.resize(14);
    // Sizes are checked against the file: 1000 declared bytes with 8 present are refused, not
    // shortened, and 0xFFFFFFF0 would wrap around in a 32-bit sum of position and size and appear
    // to fit.
    const Case cases[] = {
        {"not RIFF", notRiff},
        {"not WAVE", notWave},
        {"header only", fixtures::Riff({})},
        {"fmt shorter than 16 bytes", fixtures::Riff({fixtures::Chunk("fmt ", shortFmt), data})},
        {"not PCM", fixtures::Riff({fixtures::Chunk("fmt ", fixtures::FmtBody(1, 8000, 16, 3)), data})},
        {"three channels", fixtures::Riff({Fmt(3, 8000, 8), data})},
        {"24 bits", fixtures::Riff({Fmt(1, 8000, 24), data})},
        {"rate 0", fixtures::Riff({Fmt(1, 0, 8), data})},
        {"data past the end", fixtures::Riff({Fmt(1, 8000, 8), fixtures::Chunk("data", Bytes(8, 1), 1000)})},
        {"chunk past the end", fixtures::Riff({fixtures::Chunk("junk", Bytes(4, 0), 0xFFFFFFF0u), data})},
        {"no data chunk", fixtures::Riff({Fmt(1, 8000, 8), fixtures::Chunk("junk", Bytes(4, 0))})},
        {"empty data", fixtures::Riff({Fmt(1, 8000, 8), fixtures::Chunk("data", Bytes())})},
        {"dep name longer than its chunk", fixtures::Riff({fixtures::Chunk("dep ", Bytes{0xFF, 0xFF, 'a'}), data})},
        {"truncated chunk header", [] {
             Bytes b = fixtures::Riff({Fmt(1, 8000, 8)});
             // Two bytes where a chunk header needs eight.
             b.insert(b.end(), {'d', 'a'});
             return b;
         }()},
    };
    // The cases share id 0 and one path, so a buffer left by any of them would show in the count.
    for (const Case& c : cases) {
        const std::string path = Write("bad.wav", c.file);
        EXPECT_FALSE(mManager->LoadWavFile(0, path)) << c.what;
        EXPECT_EQ(mManager->GetNumSounds(), 0) << c.what;
    }
}

// The data chunk alone is enough; 22050 samples x 2 bytes give the 44100 bytes per second.
TEST_F(SoundFilesTest, WavWithoutFmtIsSixteenBitMonoAt22050)
{
    const std::string path = Write("raw.wav", fixtures::Riff({fixtures::Chunk("data", fixtures::Samples16({1, 2, 3}))}));
    ASSERT_TRUE(mManager->LoadWavFile(2, path));
    const sound::WaveFormat format = Format(2);
    EXPECT_EQ(format.channels, 1);
    EXPECT_EQ(format.bitsPerSample, 16);
    EXPECT_EQ(format.samplesPerSec, 22050u);
    EXPECT_EQ(format.blockAlign, 2);
    EXPECT_EQ(format.avgBytesPerSec, 44100u);
    EXPECT_EQ(Data(2), fixtures::Samples16({1, 2, 3}));
}

// A reader that took every fmt body to be 16 bytes would look for the next chunk inside the extra
// ones.
TEST_F(SoundFilesTest, LongFmtChunksAndUnknownChunksAreSkipped)
{
    const Bytes samples = fixtures::Samples16({100, -100, 200, -200});
    const std::string path = Write("long.wav", fixtures::Riff({fixtures::Chunk("LIST", Bytes(6, 'x')),
                                                              fixtures::Chunk("fmt ", fixtures::FmtBody(2, 11025, 16, 1, 6)),
                                                              fixtures::Chunk("data", samples)}));
    ASSERT_TRUE(mManager->LoadWavFile(0, path));
    EXPECT_EQ(Format(0).channels, 2);
    EXPECT_EQ(Format(0).samplesPerSec, 11025u);
    EXPECT_EQ(Data(0), samples);
}

// XOR undoes itself: 10 is stored as 10 ^ 0x5C = 0x56 and comes back as 10. The key chunk stands
// before the data it applies to.
TEST_F(SoundFilesTest, XorChunkUnmasksTheData)
{
    const Bytes plain = {10, 20, 30, 40, 50, 60};
    Bytes masked = plain;
    for (uint8_t& b : masked)
        b ^= 0x5C;
    const std::string path =
        Write("mask.wav", fixtures::Riff({Fmt(1, 8000, 8), fixtures::Chunk("xor ", Bytes{0x5C}), fixtures::Chunk("data", masked)}));
    ASSERT_TRUE(mManager->LoadWavFile(0, path));
    EXPECT_EQ(Data(0), plain);
}

// Body layout: a 16-bit name length, the name without a terminator, then the 64-bit time as two
// 32-bit halves, low half first.
Bytes DepChunk(const std::string& name, uint64_t time)
{
    Bytes body;
    fixtures::Put16(body, static_cast<uint32_t>(name.size()));
    body.insert(body.end(), name.begin(), name.end());
    fixtures::Put32(body, static_cast<uint32_t>(time));
    fixtures::Put32(body, static_cast<uint32_t>(time >> 32));
    return fixtures::Chunk("dep ", body);
}

TEST_F(SoundFilesTest, DepChunkComparesTheNamedFilesTime)
{
    const std::string source = Write("source.ogg", Bytes(10, 0));
    uint64_t time = 0;
    ASSERT_TRUE(DSoundManager::GetFileTime(source, &time));
    EXPECT_NE(time, 0u);
    const Bytes data = fixtures::Chunk("data", Bytes(4, 0x80));
    EXPECT_TRUE(mManager->LoadWavFile(0, Write("fresh.wav", fixtures::Riff({Fmt(1, 8000, 8), DepChunk(source, time), data}))));
    // The times must be equal; a recorded time that is newer than the file's is refused too.
    EXPECT_FALSE(mManager->LoadWavFile(1, Write("stale.wav", fixtures::Riff({Fmt(1, 8000, 8), DepChunk(source, time + 1), data}))));
    // A file that cannot be opened has time 0.
    const std::string gone = mDir / "gone.ogg";
    // 0 recorded equals 0 found, so a missing file passes here and fails against 5.
    EXPECT_TRUE(mManager->LoadWavFile(2, Write("zero.wav", fixtures::Riff({Fmt(1, 8000, 8), DepChunk(gone, 0), data}))));
    EXPECT_FALSE(mManager->LoadWavFile(3, Write("nonzero.wav", fixtures::Riff({Fmt(1, 8000, 8), DepChunk(gone, 5), data}))));
}

TEST_F(SoundFilesTest, DepNameLengthIsBoundedTo255)
{
    // The length field says 300; 255 name bytes are read, then the time (0: no such file).
    Bytes body;
    fixtures::Put16(body, 300);
    body.insert(body.end(), 255, 'n');
    body.insert(body.end(), 8, 0);
    // After the length field come 308 bytes, enough for 300 of name and 8 of time, so the chunk is
    // not too short for its claim. Reading all 300 would take the time from the 0xAA bytes, which
    // is not 0, and the load would fail.
    body.insert(body.end(), 45, 0xAA);
    const std::string path =
        Write("bounded.wav", fixtures::Riff({Fmt(1, 8000, 8), fixtures::Chunk("dep ", body), fixtures::Chunk("data", Bytes(2, 0x80))}));
    EXPECT_TRUE(mManager->LoadWavFile(0, path));
    // Without a source the callback answers -1, which is how the Vorbis library learns that a
    // stream cannot seek.
    EXPECT_EQ(DSoundManager::OggSeek(nullptr, 0, SEEK_SET), -1);
}

TEST_F(SoundFilesTest, StaleCacheFallsThroughToTheNextFile)
{
    // The name is absolute and so is never cached, which leaves only the two files written here.
    const std::string name = mDir / "fall";
    const std::string source = Write("dep-source.txt", Bytes(1, 0));
    // A ".wav" whose dependency is stale fails; the search goes on to the ".au" file.
    Write("fall.wav", fixtures::Riff({Fmt(1, 8000, 8), DepChunk(source, 1), fixtures::Chunk("data", Bytes(4, 0x80))}));
    Write("fall.au", fixtures::Au(2, 8000, 1, Bytes{0x00, 0x7F, 0x80}));
    ASSERT_TRUE(mManager->LoadSound(9, name));
    EXPECT_EQ(Format(9).bitsPerSample, 8);
    // These values can only come from the .au file; the .wav holds 0x80 throughout.
    EXPECT_EQ(Data(9), (Bytes{0x80, 0xFF, 0x00}));
}

// The top bit is the sign, set for positive, so 0x80 and 0x00 have the same size with opposite
// signs. Within a sign the lower code is louder: 0x80 gives 31616, 0x81 gives 30592, and 0xFF is
// zero.
TEST_F(SoundFilesTest, AuMuLawDecodesEveryCodeRange)
{
    struct Case {
        uint8_t code;
        int16_t sample;
    };
    // 0x80 and 0x00, the loudest codes, follow the last segment's formula (7904 x 4).
    const Case cases[] = {{0xFF, 0},     {0x7F, 0},      {0x80, 31616},  {0x00, -31616}, {0x81, 30592},
                          {0x01, -30592}, {0xF0, 2 * 15 * 4}, {0xE0, 92 * 4}, {0x90, 3936 * 4}, {0xA0, 1952 * 4}};
    Bytes codes;
    for (const Case& c : cases)
        codes.push_back(c.code);
    const std::string path = Write("mulaw.au", fixtures::Au(1, 8000, 1, codes));
    ASSERT_TRUE(mManager->LoadAuFile(0, path));
    EXPECT_EQ(Format(0).bitsPerSample, 16);
    const Bytes data = Data(0);
    ASSERT_EQ(data.size(), codes.size() * 2);
    for (size_t i = 0; i < codes.size(); ++i) {
        int16_t sample;
        std::memcpy(&sample, data.data() + i * 2, 2);
        EXPECT_EQ(sample, cases[i].sample) << std::hex << int(cases[i].code);
    }
}

// Signed bytes become unsigned by adding 128, so 0x7F turns into 0xFF and 0x80 wraps to 0x00.
TEST_F(SoundFilesTest, AuLinearEightBitBecomesUnsigned)
{
    const std::string path = Write("linear.au", fixtures::Au(2, 22050, 2, Bytes{0x00, 0x7F, 0x80, 0xFF}));
    ASSERT_TRUE(mManager->LoadAuFile(0, path));
    EXPECT_EQ(Format(0).channels, 2);
    EXPECT_EQ(Format(0).samplesPerSec, 22050u);
    EXPECT_EQ(Data(0), (Bytes{0x80, 0xFF, 0x00, 0x7F}));
}

TEST_F(SoundFilesTest, AuSizeIsClampedToTheFile)
{
    // "Unknown size" (all ones) and an overstated size both take what the file holds.
    ASSERT_TRUE(mManager->LoadAuFile(0, Write("unknown.au", fixtures::Au(2, 8000, 1, Bytes{1, 2, 3}, 0xFFFFFFFFu))));
    EXPECT_EQ(mManager->GetDataSize(0), 3u);
    // The size is what follows the data offset, here 32, so 34 bytes of file leave 2.
    ASSERT_TRUE(mManager->LoadAuFile(1, Write("over.au", fixtures::Au(2, 8000, 1, Bytes{1, 2}, 5000, 32))));
    EXPECT_EQ(mManager->GetDataSize(1), 2u);
}

TEST_F(SoundFilesTest, MalformedAuFilesAreRefused)
{
    Bytes badMagic = fixtures::Au(1, 8000, 1, Bytes{1});
    badMagic[1] = 'x';
    Bytes truncated = fixtures::Au(1, 8000, 1, Bytes{});
    // Four bytes short of the 24-byte header.
    truncated.resize(20);
    struct Case {
        const char* what;
        Bytes file;
    };
    const Case cases[] = {
        {"magic", badMagic},
        {"truncated header", truncated},
        {"encoding 3", fixtures::Au(3, 8000, 1, Bytes{1, 2})},
        {"offset past the end", fixtures::Au(1, 8000, 1, Bytes{1, 2}, -1, 24) /* patched below */},
        {"three channels", fixtures::Au(2, 8000, 3, Bytes{1, 2, 3})},
        {"rate 0", fixtures::Au(2, 0, 1, Bytes{1})},
        {"no data", fixtures::Au(2, 8000, 1, Bytes{})},
    };
    for (const Case& c : cases) {
        Bytes file = c.file;
        // Bytes 4 to 7 hold the data offset, high byte first, so this makes it 240 in a file of 26
        // bytes.
        if (std::string(c.what) == "offset past the end")
            file[7] = 0xF0;
        EXPECT_FALSE(mManager->LoadAuFile(0, Write("bad.au", file))) << c.what;
        EXPECT_EQ(mManager->GetNumSounds(), 0) << c.what;
    }
}

TEST_F(SoundFilesTest, OggDecodesWholeIntoSixteenBitData)
{
    ASSERT_TRUE(mManager->LoadOggFile(0, kFixtures + "tone-mono-22050.ogg"));
    EXPECT_EQ(Format(0).channels, 1);
    EXPECT_EQ(Format(0).samplesPerSec, 22050u);
    EXPECT_EQ(Format(0).bitsPerSample, 16);
    // A quarter second: 5512 samples of 2 bytes, 11024 in all.
    EXPECT_EQ(mManager->GetDataSize(0), 22050u / 4 * 2);
    ASSERT_TRUE(mManager->LoadOggFile(1, kFixtures + "tone-stereo-44100.ogg"));
    EXPECT_EQ(Format(1).channels, 2);
    EXPECT_EQ(mManager->GetDataSize(1), 4410u * 4);
}

TEST_F(SoundFilesTest, OggShorterThanItsReportedLengthFailsAndTheAuIsTried)
{
    // A decoder that ends before the promised length is a failure, not a shorter sound.
    EXPECT_FALSE(mManager->LoadOggFile(0, kFixtures + "overstated-length.ogg"));
    const std::string name = mDir / "short";
    std::filesystem::copy_file(kFixtures + "overstated-length.ogg", name + ".ogg");
    Write("short.au", fixtures::Au(2, 8000, 1, Bytes{5}));
    ASSERT_TRUE(mManager->LoadSound(0, name));
    // Eight bits shows that the .au file was used; an .ogg decodes to 16.
    EXPECT_EQ(Format(0).bitsPerSample, 8);
    EXPECT_FALSE(mManager->LoadOggFile(1, Write("junk.ogg", Bytes(200, 'O'))));
}

// An injected fault is used up by the call it breaks, so the last load succeeds with no reset. The
// lock fails after the buffer exists, and that buffer must not stay behind under the id.
TEST_F(SoundFilesTest, FailedReaderLeavesNoBufferBehind)
{
    const std::string path = Write("ok.wav", fixtures::Wav16(1, 8000, {1, 2}));
    sound::AudioSystem::Get().InjectFault(sound::AudioSystem::Fault::LockBuffer);
    EXPECT_FALSE(mManager->LoadWavFile(0, path));
    EXPECT_EQ(mManager->GetNumSounds(), 0);
    sound::AudioSystem::Get().InjectFault(sound::AudioSystem::Fault::CreateBuffer);
    EXPECT_FALSE(mManager->LoadWavFile(0, path));
    EXPECT_TRUE(mManager->LoadWavFile(0, path));
}

TEST(SoundCachePath, OnlyPlainRelativeNamesAreCached)
{
    SetAppDataFolder("/data/Tolvane/");
    EXPECT_EQ(DSoundManager::GetCachePath("sounds\\click"), "/data/Tolvane/cached/sounds/click.wav");
    EXPECT_EQ(DSoundManager::GetCachePath("abc"), "/data/Tolvane/cached/abc.wav");
    // These names get no cache path: one under three characters, absolute ones, ones with a drive
    // letter, and ones with .. at the start or further in, which could lead out of the cache
    // folder.
    for (const char* name : {"ab", "/abs/path", "\\abs\\path", "c:sound", "C:\\sound", "../up", "a/../../b"})
        EXPECT_EQ(DSoundManager::GetCachePath(name), "") << name;
}

// Only relative names are cached, so these tests work inside mDir. The old directory is restored
// in TearDown, before the members and with them mDir are destroyed.
class SoundCacheTest : public SoundFilesTest {
protected:
    void SetUp() override
    {
        SoundFilesTest::SetUp();
        mOldDir = std::filesystem::current_path();
        std::filesystem::current_path(mDir.Path());
    }
    void TearDown() override { std::filesystem::current_path(mOldDir); }
    std::filesystem::path mOldDir;
};

TEST_F(SoundCacheTest, DecodedOggIsCachedAsPlainWavByteForByte)
{
    std::filesystem::create_directories("sfx");
    std::filesystem::copy_file(kFixtures + "tone-stereo-44100.ogg", "sfx/tone.ogg");
    ASSERT_TRUE(mManager->LoadSound(0, "sfx/tone"));
    const Bytes decoded = Data(0);
    const Bytes cache = fixtures::ReadFile(CacheFile("sfx/tone"));
    // 44 bytes of header and no further chunks: neither xor nor dep is written to the cache.
    ASSERT_EQ(cache.size(), 44 + decoded.size());
    Bytes header;
    fixtures::PutTag(header, "RIFF");
    // The RIFF size leaves out its own tag and size field: 44 - 8 = 36 plus the data.
    fixtures::Put32(header, static_cast<uint32_t>(decoded.size() + 36));
    fixtures::PutTag(header, "WAVE");
    fixtures::PutTag(header, "fmt ");
    fixtures::Put32(header, 16);
    fixtures::Put16(header, 1);
    fixtures::Put16(header, 2);
    fixtures::Put32(header, 44100);
    fixtures::Put32(header, 176400);
    fixtures::Put16(header, 4);
    fixtures::Put16(header, 16);
    fixtures::PutTag(header, "data");
    fixtures::Put32(header, static_cast<uint32_t>(decoded.size()));
    EXPECT_EQ(Bytes(cache.begin(), cache.begin() + 44), header);
    EXPECT_EQ(Bytes(cache.begin() + 44, cache.end()), decoded);

    // A later run loads the cache: the .ogg is never opened (here it is gone).
    std::filesystem::remove("sfx/tone.ogg");
    // A new manager has no sounds in memory, so the data must come from disk.
    DSoundManager again(&mWindow);
    ASSERT_TRUE(again.LoadSound(5, "sfx/tone"));
    EXPECT_EQ(again.GetDataSize(5), decoded.size());
}

// A .wav is read straight from its own file and needs no second copy, while mu-law data is cached
// in decoded form.
TEST_F(SoundCacheTest, AuIsCachedWavIsNot)
{
    Write("plain.wav", fixtures::Wav16(1, 8000, {1, 2, 3}));
    Write("mulaw.au", fixtures::Au(1, 8000, 1, Bytes{0x80}));
    ASSERT_TRUE(mManager->LoadSound(0, "plain"));
    ASSERT_TRUE(mManager->LoadSound(1, "mulaw"));
    EXPECT_FALSE(std::filesystem::exists(CacheFile("plain")));
    EXPECT_TRUE(std::filesystem::exists(CacheFile("mulaw")));
    // The folders of the cache path were made when the cache missed.
    EXPECT_TRUE(std::filesystem::is_directory(mDir.Path() + "/appdata/cached"));
}

// Two characters are too few for a cache path, as in the path test; the sound still loads, and not
// even the folder is made.
TEST_F(SoundCacheTest, UncachedNamesLeaveNoCacheFile)
{
    std::filesystem::copy_file(kFixtures + "tone-mono-22050.ogg", "ab.ogg");
    ASSERT_TRUE(mManager->LoadSound(0, "ab"));
    EXPECT_FALSE(std::filesystem::exists(mDir.Path() + "/appdata/cached"));
}

} // namespace
