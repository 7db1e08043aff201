/*
 * Builds sound files byte by byte in memory and moves them to and from disk. The Put helpers
 * append to a growing buffer; Chunk and Riff nest such buffers into a WAV, while Au and Mod lay
 * out their headers directly. Sizes and format fields come from the arguments and may be stated
 * falsely, so a test can produce damaged files as well as correct ones. WriteFile and ReadFile
 * carry the bytes to and from paths, for which TempDir can supply the folder.
 */
#pragma once
// Small sound files made by the tests themselves: RIFF/WAVE with any chunks,
// Sun AU, and a one-pattern ProTracker module; plus a unique temporary folder.

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

namespace fixtures {

using Bytes = std::vector<uint8_t>;

// Low byte first, as RIFF wants; bits above the 16th are dropped.
inline void Put16(Bytes& b, uint32_t v)
{
    b.push_back(static_cast<uint8_t>(v));
    b.push_back(static_cast<uint8_t>(v >> 8));
}
inline void Put32(Bytes& b, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
// High byte first, the order of the AU header fields.
inline void PutBE32(Bytes& b, uint32_t v)
{
    for (int i = 3; i >= 0; --i)
        b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
// The tag must have at least four characters; exactly four are copied, without the terminating
// zero.
inline void PutTag(Bytes& b, const char* tag) { b.insert(b.end(), tag, tag + 4); }

// A statedSize of 0 or more is written in place of the real body size, to make chunks that lie
// about their length. Being 64 bits wide, it can hold every 32-bit value, 0xFFFFFFFF included, and
// still keep -1 for "use the real size".
inline Bytes Chunk(const char* tag, const Bytes& body, int64_t statedSize = -1)
{
    Bytes b;
    PutTag(b, tag);
    Put32(b, statedSize >= 0 ? static_cast<uint32_t>(statedSize) : static_cast<uint32_t>(body.size()));
    b.insert(b.end(), body.begin(), body.end());
    return b;
}

// Byte rate and block size are derived: 2 channels at 44100 Hz and 16 bits give 176400 bytes per
// second and 4 bytes per frame. The fixed fields take 16 bytes, and extra adds that many zero
// bytes after them.
inline Bytes FmtBody(int channels, int rate, int bits, int tag = 1, int extra = 0)
{
    Bytes b;
    Put16(b, static_cast<uint32_t>(tag));
    Put16(b, static_cast<uint32_t>(channels));
    Put32(b, static_cast<uint32_t>(rate));
    Put32(b, static_cast<uint32_t>(rate * channels * bits / 8));
    Put16(b, static_cast<uint32_t>(channels * bits / 8));
    Put16(b, static_cast<uint32_t>(bits));
    b.insert(b.end(), static_cast<size_t>(extra), 0);
    return b;
}

inline Bytes Samples16(const std::vector<int16_t>& samples)
{
    Bytes b;
    for (int16_t s : samples)
        Put16(b, static_cast<uint16_t>(s));
    return b;
}

inline Bytes Riff(const std::vector<Bytes>& chunks)
{
    Bytes body;
    PutTag(body, "WAVE");
    for (const Bytes& c : chunks)
        body.insert(body.end(), c.begin(), c.end());
    Bytes b;
    PutTag(b, "RIFF");
    // The size counts "WAVE" and the chunks but not the 8 bytes of tag and size before them. A
    // Wav16 file with two mono samples states 4 + 24 + 12 = 40 and is 48 bytes long.
    Put32(b, static_cast<uint32_t>(body.size()));
    b.insert(b.end(), body.begin(), body.end());
    return b;
}

// A plain 16-bit PCM WAV of the given interleaved samples.
inline Bytes Wav16(int channels, int rate, const std::vector<int16_t>& samples)
{
    return Riff({Chunk("fmt ", FmtBody(channels, rate, 16)), Chunk("data", Samples16(samples))});
}

inline std::vector<int16_t> Constant(size_t count, int16_t value) { return std::vector<int16_t>(count, value); }

inline Bytes Au(uint32_t encoding, uint32_t rate, uint32_t channels, const Bytes& data,
                int64_t statedSize = -1, uint32_t offset = 24)
{
    Bytes b = {'.', 's', 'n', 'd'};
    PutBE32(b, offset);
    PutBE32(b, statedSize >= 0 ? static_cast<uint32_t>(statedSize) : static_cast<uint32_t>(data.size()));
    PutBE32(b, encoding);
    PutBE32(b, rate);
    PutBE32(b, channels);
    // The magic and five fields fill 24 bytes. A larger offset pads with zeros up to the data; a
    // smaller one cuts the header off.
    b.resize(offset, 0);
    b.insert(b.end(), data.begin(), data.end());
    return b;
}

// A 4-channel ProTracker module: one square-wave sample played on row 0 of one pattern.
inline Bytes Mod()
{
    // The title field is 20 bytes, filled up with zeros. The whole module is 20 + 31 * 30 + 2 +
    // 128 + 4 + 1024 + 64 = 2172 bytes.
    Bytes b(20, 0);
    const char title[] = "tolvane test";
    std::copy(title, title + sizeof(title) - 1, b.begin());
    constexpr int kSampleWords = 32;
    for (int i = 0; i < 31; ++i) {
        Bytes header(30, 0);
        if (i == 0) {
            header[22] = 0;
            header[23] = kSampleWords; // length in words, big-endian
            header[25] = 64;           // volume
            header[26] = 0;            // loop start
            header[27] = 0;
            header[28] = 0;
            header[29] = kSampleWords; // loop length: the whole sample loops
        } else {
            // Unused samples have length 0 but a loop length of one word, the usual ProTracker
            // mark for no loop.
            header[29] = 1;
        }
        b.insert(b.end(), header.begin(), header.end());
    }
    b.push_back(2);   // song length: two orders
    b.push_back(127); // restart byte
    // All orders are 0, so the song of two orders plays the single pattern twice.
    Bytes orders(128, 0);
    b.insert(b.end(), orders.begin(), orders.end());
    PutTag(b, "M.K.");
    Bytes pattern(64 * 4 * 4, 0);
    // Row 0, channel 0: sample 1, period 428 (C-2).
    pattern[0] = 0x01;
    // Period 428 is 0x1AC: its top digit sits in the low half of byte 0, the rest here. The high
    // half of byte 2 holds the low digit of the sample number.
    pattern[1] = 0xAC;
    pattern[2] = 0x10;
    pattern[3] = 0x00;
    b.insert(b.end(), pattern.begin(), pattern.end());
    // Samples are signed bytes, so 156 reads as -100: 32 bytes high, then 32 bytes low, make one
    // period of the square wave.
    for (int i = 0; i < kSampleWords * 2; ++i)
        b.push_back(static_cast<uint8_t>(i < kSampleWords ? 100 : 156));
    return b;
}

// Creates the parent folders first. A file that cannot be opened is skipped silently, so the
// caller notices only when it reads the file.
inline void WriteFile(const std::string& path, const Bytes& bytes)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return;
    if (!bytes.empty())
        std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

// A file that cannot be opened gives the same empty result as an empty file.
inline Bytes ReadFile(const std::string& path)
{
    Bytes bytes;
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        return bytes;
    uint8_t buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof(buffer), f)) > 0)
        bytes.insert(bytes.end(), buffer, buffer + n);
    std::fclose(f);
    return bytes;
}

// A fresh folder below the system temp folder, removed with the object.
class TempDir {
public:
    TempDir()
    {
        // The process id separates programs running at once, the counter separates objects within
        // one program.
        static int counter = 0;
        mPath = (std::filesystem::temp_directory_path() /
                 ("tolvane-" + std::to_string(::getpid()) + "-" + std::to_string(counter++)))
                    .string();
        // Clears what an earlier process with the same id may have left behind.
        std::filesystem::remove_all(mPath);
        std::filesystem::create_directories(mPath);
    }
    ~TempDir() { std::filesystem::remove_all(mPath); }
    const std::string& Path() const { return mPath; }
    std::string operator/(const std::string& name) const { return mPath + "/" + name; }

private:
    std::string mPath;
};

} // namespace fixtures
