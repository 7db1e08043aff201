// The file search of sound effects, the WAV, Ogg Vorbis and AU readers and the
// cache of decoded sounds (plain WAV files under "<user data>/cached/").

#include "audio/DSoundManager.h"
#include "resources/PakInterface.h"
#include "base/StringUtils.h"

#include <tremor/ivorbisfile.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

constexpr uint32_t kSourceBufferFlags = sound::BufferFlag::Static | sound::BufferFlag::LocSoftware |
                                        sound::BufferFlag::CtrlFrequency | sound::BufferFlag::CtrlPan |
                                        sound::BufferFlag::CtrlVolume | sound::BufferFlag::GlobalFocus;
static_assert(kSourceBufferFlags == 0x80EA);

// Largest decoded size a source buffer can take.
constexpr uint64_t kMaxBufferBytes = 0x0FFFFFFF;

// The top byte is widened before its shift: promoted to int, a value of 128 or more would be
// shifted into the sign bit. The bytes 44 AC 00 00 (hex) give 0xAC44, which is 44100.
uint32_t LE32(const uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t(p[3]) << 24); }
uint16_t LE16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t BE32(const uint8_t* p) { return (uint32_t(p[0]) << 24) | (p[1] << 16) | (p[2] << 8) | p[3]; }

// Owns an open pack stream for one scope, so that the many early returns of the readers need no
// close of their own. Close clears the pointer, which makes a second call, or the destructor after
// it, do nothing.
class FileCloser {
public:
    explicit FileCloser(PakStream* file) : mFile(file) {}
    ~FileCloser() { Close(); }
    void Close()
    {
        if (mFile)
            PakFClose(mFile);
        mFile = nullptr;
    }
    PakStream* Get() const { return mFile; }
    // Gives the stream up without closing it; from then on the caller, or whatever it hands the
    // stream to, must close it.
    PakStream* Take()
    {
        PakStream* file = mFile;
        mFile = nullptr;
        return file;
    }

private:
    PakStream* mFile;
};

// The size of an open file; -1 when it cannot be told.
long SoundFSize(PakStream* file)
{
    if (PakFSeek(file, 0, SEEK_END) != 0)
        return -1;
    const long size = PakFTell(file);
    if (PakFSeek(file, 0, SEEK_SET) != 0)
        return -1;
    return size;
}

bool ReadExact(void* buffer, int bytes, PakStream* file)
{
    // With an element size of 1 the returned count is in bytes, so a short read at the end of the
    // file shows up as a mismatch.
    return PakFRead(buffer, 1, bytes, file) == bytes;
}

// The mu-law code of one byte as a 16-bit sample. The loudest code (c = 128) takes
// the last segment's formula, as the others do.
int16_t DecodeMuLaw(uint8_t b)
{
    // The top bit carries the sign, set for positive, and the other seven bits the loudness,
    // falling as the code rises. Forcing the bit on lets both signs share one table of ranges:
    // 0xFF and 0x7F both become c = 255 and decode to 0.
    const int sign = b >= 0x80 ? 1 : -1;
    const int c = b | 0x80;
    int m;
    // Each branch covers sixteen codes, and the step between neighbours doubles from one branch to
    // the next, from 2 up to 256. The ranges join without a jump: c = 240 gives 30 and c = 239
    // gives 32.
    if (c > 239)
        m = (255 - c) * 2;
    else if (c > 223)
        m = (247 - c) * 4;
    else if (c > 207)
        m = (235 - c) * 8;
    else if (c > 191)
        m = (221 - c) * 16;
    else if (c > 175)
        m = (206 - c) * 32;
    else if (c > 159)
        m = 12192 - 64 * c;
    else if (c > 143)
        m = 22368 - 128 * c;
    else
        m = 40672 - 256 * c;
    // The factor 4 brings the magnitude up to 16-bit scale. The extreme is c = 128: 40672 - 32768
    // = 7904, times 4 is 31616, which still fits an int16_t with either sign.
    return static_cast<int16_t>(sign * m * 4);
}

// Locked memory of a new source buffer, unlocked when it goes.
class BufferLock {
public:
    BufferLock(sound::SoundBuffer* buffer, uint32_t bytes) : mBuffer(buffer)
    {
        // A failed lock is remembered as a null pointer, so callers test Data() before touching
        // the memory, and the destructor then leaves the buffer alone.
        if (buffer->Lock(0, bytes, &mData, &mBytes) != sound::SoundResult::Ok)
            mData = nullptr;
    }
    ~BufferLock() { Unlock(); }
    // Returns true only when memory was locked and the buffer took it back. The pointer is cleared
    // either way, so the destructor does not unlock twice. A reader must unlock before it resets
    // the buffer, since the destructor would otherwise reach a buffer that is gone.
    bool Unlock()
    {
        if (!mData)
            return false;
        const bool ok = mBuffer->Unlock(mData, mBytes) == sound::SoundResult::Ok;
        mData = nullptr;
        return ok;
    }
    uint8_t* Data() const { return static_cast<uint8_t*>(mData); }
    uint32_t Bytes() const { return mBytes; }

private:
    sound::SoundBuffer* mBuffer;
    void* mData = nullptr;
    uint32_t mBytes = 0;
};

// Read callback for the Vorbis decoder. It returns the number of elements read, and a negative
// result from the pack file becomes 0 because the return type is unsigned.
size_t OggRead(void* ptr, size_t size, size_t count, void* file)
{
    if (size == 0 || count == 0)
        return 0;
    // PakFRead takes ints, so the request is cut until size times count is at most 2^30 bytes.
    // With size 4 the count is limited to 2^28; a normal request passes unchanged, and a shortened
    // one is just a short read.
    const size_t limit = 1u << 30;
    const int n = PakFRead(ptr, static_cast<int>(std::min(size, limit)),
                             static_cast<int>(std::min(count, limit / size)), static_cast<PakStream*>(file));
    return n > 0 ? static_cast<size_t>(n) : 0;
}

// Reached through ov_clear once the decoder owns the stream; before that, FileCloser closes it.
int OggClose(void* file)
{
    return PakFClose(static_cast<PakStream*>(file));
}

long OggTell(void* file)
{
    return PakFTell(static_cast<PakStream*>(file));
}

} // namespace

int DSoundManager::OggSeek(void* file, int64_t offset, int whence)
{
    // A nonzero result tells vorbisfile that the stream cannot seek. ReadOgg depends on seeking,
    // because the total length of the sound is known only for a seekable stream.
    if (!file)
        return -1;
    return PakFSeek(static_cast<PakStream*>(file), static_cast<long>(offset), whence);
}

// Maps a sound name to its cache file, or to an empty string when the sound is not to be cached.
// With the data folder "/data", the name "sounds\tap" becomes "/data/cached/sounds/tap.wav".
std::string DSoundManager::GetCachePath(const std::string& name)
{
    // Rooted paths and drive letters are refused because the name is appended to the cache folder.
    // The length test comes first so that name[0] and name[1] exist.
    if (name.size() <= 2 || name[0] == '\\' || name[0] == '/' || name[1] == ':')
        return std::string();
    // A name climbing out of the cache folder is never cached.
    if (name.find("..") != std::string::npos)
        return std::string();
    std::string folder = GetAppDataFolder();
    if (folder.empty())
        return std::string();
    if (folder.back() != '/' && folder.back() != '\\')
        folder += '/';
    std::string path = folder + "cached/" + name + ".wav";
    std::replace(path.begin(), path.end(), '\\', '/');
    return path;
}

bool DSoundManager::GetFileTime(const std::string& fileName, uint64_t* fileTime)
{
    *fileTime = 0;
    std::string path = fileName;
    std::replace(path.begin(), path.end(), '\\', '/');
    struct stat info;
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return false;
    // The result counts steps of 100 ns from 1601, the form of a Windows file time. Unix second 0
    // therefore becomes 11644473600 x 10000000 = 116444736000000000. When the file is missing or
    // not a regular file, the caller is left with 0.
    constexpr uint64_t kEpochDifference = 11644473600ull; // seconds from 1601 to 1970
    *fileTime = (static_cast<uint64_t>(info.st_mtim.tv_sec) + kEpochDifference) * 10000000ull +
                static_cast<uint64_t>(info.st_mtim.tv_nsec) / 100;
    return true;
}

// Tries the cached WAV first, then name.wav, name.ogg and name.au. The first file that decodes
// ends the search, even if Install then refuses it. Only Ogg and AU sounds are written to the
// cache, as a plain WAV file gains nothing from a second copy.
bool DSoundManager::LoadFromFiles(int id, const std::string& name, uint32_t ticket)
{
    Decoded decoded;
    const std::string cachePath = GetCachePath(name);
    if (!cachePath.empty()) {
        if (ReadWav(cachePath, &decoded))
            return Install(id, ticket, decoded);
        // The folder must exist before WriteWavCache runs, since that opens its temporary file
        // beside the target and creates no folders.
        CreateDirectories(GetFileDirectory(cachePath));
    }
    if (ReadWav(name + ".wav", &decoded))
        return Install(id, ticket, decoded);
    bool loaded = ReadOgg(name + ".ogg", &decoded);
    if (!loaded)
        loaded = ReadAu(name + ".au", &decoded);
    // Install has to succeed before the cache is written: WriteWavCache takes the samples from the
    // source buffer held under the id, not from decoded.
    if (!loaded || !Install(id, ticket, decoded))
        return false;
    // A failed write leaves the load as it is.
    if (!cachePath.empty())
        WriteWavCache(id, cachePath);
    return true;
}

// Creates an empty PCM buffer that the caller then locks and fills. out->buffer is set only on
// success. The sample width is not checked here; the readers pass 8 or 16.
bool DSoundManager::CreateSourceBuffer(int channels, int samplesPerSec, int bits, uint32_t dataSize, Decoded* out)
{
    if (!mDevice || channels <= 0 || channels > 2 || samplesPerSec <= 0)
        return false;
    sound::WaveFormat format;
    format.formatTag = 1;
    format.channels = static_cast<uint16_t>(channels);
    format.samplesPerSec = static_cast<uint32_t>(samplesPerSec);
    format.bitsPerSample = static_cast<uint16_t>(bits);
    // Bytes per frame, from which the byte rate follows: 16-bit stereo gives 2 * 16 / 8 = 4, and
    // at 44100 Hz 176400 bytes per second.
    format.blockAlign = static_cast<uint16_t>(channels * bits / 8);
    format.avgBytesPerSec = format.blockAlign * format.samplesPerSec;
    format.extraSize = 0;
    sound::BufferDesc desc;
    desc.flags = kSourceBufferFlags;
    desc.bufferBytes = dataSize;
    desc.format = &format;
    std::unique_ptr<sound::SoundBuffer> buffer;
    out->dataSize = dataSize;
    if (mDevice->CreateSoundBuffer(desc, &buffer) != sound::SoundResult::Ok || !buffer)
        return false;
    out->buffer = std::move(buffer);
    return true;
}

bool DSoundManager::LoadWavFile(int id, const std::string& fileName)
{
    Decoded decoded;
    // The chain stops at the first failure, so an invalid id opens no file. The ticket is fetched
    // after decoding, just before Install. Unlike LoadFromFiles, this reads exactly the named file
    // and leaves the cache alone. The Ogg and AU versions below work the same way.
    return ValidId(id) && ReadWav(fileName, &decoded) && Install(id, CurrentTicket(id), decoded);
}

bool DSoundManager::LoadOggFile(int id, const std::string& fileName)
{
    Decoded decoded;
    return ValidId(id) && ReadOgg(fileName, &decoded) && Install(id, CurrentTicket(id), decoded);
}

bool DSoundManager::LoadAuFile(int id, const std::string& fileName)
{
    Decoded decoded;
    return ValidId(id) && ReadAu(fileName, &decoded) && Install(id, CurrentTicket(id), decoded);
}

// Walks the RIFF chunks up to "data", then reads the samples straight into a new locked buffer.
// Besides "fmt " it understands "dep ", which ties the file to another file's time, and "xor ",
// which gives a byte mask for the samples. On failure out holds no buffer.
bool DSoundManager::ReadWav(const std::string& fileName, Decoded* out)
{
    *out = Decoded();
    FileCloser file(PakFOpen(fileName.c_str(), "rb"));
    if (!file.Get())
        return false;
    const long fileSizeLong = SoundFSize(file.Get());
    if (fileSizeLong < 0)
        return false;
    const uint64_t fileSize = static_cast<uint64_t>(fileSizeLong);
    uint8_t header[12];
    if (!ReadExact(header, 12, file.Get()) || std::memcmp(header, "RIFF", 4) != 0 ||
        std::memcmp(header + 8, "WAVE", 4) != 0 || fileSize <= 12)
        return false;

    // These values stand when "data" comes before a "fmt " chunk. The walk stops at "data", so a
    // "fmt " chunk behind it has no effect.
    int channels = 1, samplesPerSec = 22050, bits = 16;
    uint8_t mask = 0;
    uint64_t dataSize = 0;
    // Kept separately from the stream's own position, because a chunk may be read in part or not
    // at all; the seek at the loop's end starts from this value.
    uint64_t position = 12;
    for (;;) {
        uint8_t chunk[8];
        if (!ReadExact(chunk, 8, file.Get()))
            return false;
        // Held in 64 bits so that position + size cannot wrap for a stated size near 4 GiB and
        // slip past the bounds test.
        const uint64_t size = LE32(chunk + 4);
        position += 8;
        // Every chunk lies inside the file; a size past its end is a broken or hostile file.
        if (position + size > fileSize)
            return false;
        if (std::memcmp(chunk, "fmt ", 4) == 0) {
            uint8_t fmt[16];
            if (size < 16 || !ReadExact(fmt, 16, file.Get()))
                return false;
            // Tag 1 is uncompressed PCM, the one encoding that can be copied into the buffer
            // without decoding.
            if (LE16(fmt) != 1)
                return false;
            channels = LE16(fmt + 2);
            // Limited before the cast, as a larger rate would turn negative in an int.
            samplesPerSec = static_cast<int>(std::min<uint32_t>(LE32(fmt + 4), 0x7FFFFFFF));
            bits = LE16(fmt + 14);
            if ((channels != 1 && channels != 2) || (bits != 8 && bits != 16) || samplesPerSec <= 0)
                return false;
        } else if (std::memcmp(chunk, "dep ", 4) == 0) {
            // The chunk holds a 16-bit name length, the name, and the 64-bit time that file had.
            // If the time differs now, this WAV is out of date and is refused, which lets
            // LoadFromFiles go on to the next candidate.
            uint8_t lengthBytes[2];
            if (size < 2 || !ReadExact(lengthBytes, 2, file.Get()))
                return false;
            // At most 255 characters, so the name fits its 256-byte array. The next test counts
            // the length field, name and time together: a 10-character name needs a chunk of at
            // least 2 + 10 + 8 = 20 bytes.
            uint64_t length = std::min<uint16_t>(LE16(lengthBytes), 255);
            if (2 + length + 8 > size)
                return false;
            char name[256] = {};
            uint8_t stored[8];
            if (!ReadExact(name, static_cast<int>(length), file.Get()) || !ReadExact(stored, 8, file.Get()))
                return false;
            // Stays 0 when the named file cannot be found, so a nonzero stored time then fails the
            // comparison.
            uint64_t actual = 0;
            GetFileTime(std::string(name, length), &actual);
            if (static_cast<uint32_t>(actual) != LE32(stored) || static_cast<uint32_t>(actual >> 32) != LE32(stored + 4))
                return false;
        } else if (std::memcmp(chunk, "xor ", 4) == 0) {
            if (size < 1 || !ReadExact(&mask, 1, file.Get()))
                return false;
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            dataSize = size;
            break;
        }
        position += size;
        // Reaching the end of the file here means that it has no "data" chunk.
        if (position >= fileSize || PakFSeek(file.Get(), static_cast<long>(position), SEEK_SET) != 0)
            return false;
    }
    if (dataSize > kMaxBufferBytes)
        return false;
    if (!CreateSourceBuffer(channels, samplesPerSec, bits, static_cast<uint32_t>(dataSize), out))
        return false;
    BufferLock lock(out->buffer.get(), static_cast<uint32_t>(dataSize));
    if (!lock.Data()) {
        out->buffer.reset();
        return false;
    }
    const int read = PakFRead(lock.Data(), 1, static_cast<int>(dataSize), file.Get());
    file.Close();
    // The mask is undone while the memory is still locked, and only over the bytes that were
    // really read. A mask of 0 would change nothing, so the pass is skipped.
    if (mask != 0) {
        for (int i = 0; i < read; ++i)
            lock.Data()[i] ^= mask;
    }
    // Unlock stands first so that it runs whatever the read gave; only then may the buffer be
    // reset. A short read discards the whole sound.
    if (!lock.Unlock() || read != static_cast<int>(dataSize)) {
        out->buffer.reset();
        return false;
    }
    return true;
}

// Decodes an Ogg Vorbis file in full into a 16-bit buffer. The buffer is sized from the stream's
// stated length, so a stream that decodes to less is refused rather than padded.
bool DSoundManager::ReadOgg(const std::string& fileName, Decoded* out)
{
    *out = Decoded();
    FileCloser file(PakFOpen(fileName.c_str(), "rb"));
    if (!file.Get())
        return false;
    const long fileSize = SoundFSize(file.Get());
    if (fileSize <= 0)
        return false;
    OggVorbis_File vorbis;
    std::memset(&vorbis, 0, sizeof(vorbis));
    ov_callbacks callbacks{OggRead, &DSoundManager::OggSeek, OggClose, OggTell};
    if (ov_open_callbacks(file.Get(), &vorbis, nullptr, 0, callbacks) < 0)
        return false; // the closer closes the file
    file.Take(); // ov_clear closes it from here on
    // Declared before the buffer lock, so on each return below the memory is unlocked first and
    // the decoder, with its file, is closed after it.
    struct Clear {
        OggVorbis_File* vf;
        ~Clear() { ov_clear(vf); }
    } clear{&vorbis};

    vorbis_info* info = ov_info(&vorbis, -1);
    if (!info)
        return false;
    const int channels = info->channels;
    const long rate = info->rate;
    if (channels < 1 || channels > 2 || rate <= 0 || rate > 100000)
        return false;
    // The -1 asks for the length of the whole file in frames, a frame being one sample for each
    // channel. The call returns a negative value when the stream cannot seek.
    const ogg_int64_t total = ov_pcm_total(&vorbis, -1);
    if (total < 0)
        return false;
    const uint64_t blockAlign = static_cast<uint64_t>(channels) * 2;
    // What the file can hold: no Vorbis packet yields more than ~1000 frames per byte of file.
    const uint64_t maxFrames = static_cast<uint64_t>(fileSize) * 1024;
    // Limits the allocation when a header states an absurd length. A 5000-byte file claiming
    // 10000000 frames is cut to 5120000 here, and the comparison of frames with total at the end
    // then refuses it.
    const uint64_t frames = std::min<uint64_t>(static_cast<uint64_t>(total), maxFrames);
    const uint64_t dataSize = frames * blockAlign;
    if (dataSize > kMaxBufferBytes)
        return false;
    if (!CreateSourceBuffer(channels, static_cast<int>(rate), 16, static_cast<uint32_t>(dataSize), out))
        return false;
    BufferLock lock(out->buffer.get(), static_cast<uint32_t>(dataSize));
    if (!lock.Data()) {
        out->buffer.reset();
        return false;
    }
    uint8_t* write = lock.Data();
    uint64_t remaining = dataSize;
    // ov_read usually returns less than was asked for, so the loop goes on until the buffer is
    // full. A result of 0 (end) or below (error) leaves remaining above 0, which fails the load.
    while (remaining > 0) {
        int bitstream = 0;
        const int chunk = static_cast<int>(std::min<uint64_t>(remaining, 1 << 16));
        const long got = ov_read(&vorbis, reinterpret_cast<char*>(write), chunk, &bitstream);
        if (got < 1)
            break;
        write += got;
        remaining -= static_cast<uint64_t>(got);
    }
    if (!lock.Unlock() || remaining != 0 || frames != static_cast<uint64_t>(total)) {
        out->buffer.reset();
        return false;
    }
    return true;
}

bool DSoundManager::ReadAu(const std::string& fileName, Decoded* out)
{
    *out = Decoded();
    FileCloser file(PakFOpen(fileName.c_str(), "rb"));
    if (!file.Get())
        return false;
    const long fileSizeLong = SoundFSize(file.Get());
    if (fileSizeLong < 0)
        return false;
    const uint64_t fileSize = static_cast<uint64_t>(fileSizeLong);
    uint8_t header[24];
    if (!ReadExact(header, 24, file.Get()) || std::memcmp(header, ".snd", 4) != 0)
        return false;
    // AU header fields are big-endian. The offset is checked against the file size before it is
    // subtracted from it, as the unsigned difference would otherwise wrap to a huge value.
    const uint64_t offset = BE32(header + 4);
    const uint32_t encoding = BE32(header + 12);
    const uint32_t rate = BE32(header + 16);
    const uint32_t channels = BE32(header + 20);
    if (offset > fileSize || PakFSeek(file.Get(), static_cast<long>(offset), SEEK_SET) != 0)
        return false;
    // The stated size may be "unknown" (all ones) or too large: take what the file holds.
    const uint64_t dataSize = std::min<uint64_t>(BE32(header + 8), fileSize - offset);
    if (encoding != 1 && encoding != 2)
        return false;
    if (channels < 1 || channels > 2 || rate == 0 || rate > 100000)
        return false;
    // Encoding 1 is mu-law, whose single bytes expand to 16-bit samples: 8000 bytes of data need a
    // 16000-byte buffer. Encoding 2 is linear 8-bit and keeps its size.
    const uint64_t bufferSize = encoding == 1 ? dataSize * 2 : dataSize;
    if (bufferSize > kMaxBufferBytes)
        return false;
    if (!CreateSourceBuffer(static_cast<int>(channels), static_cast<int>(rate), encoding == 1 ? 16 : 8,
                            static_cast<uint32_t>(bufferSize), out))
        return false;
    BufferLock lock(out->buffer.get(), static_cast<uint32_t>(bufferSize));
    if (!lock.Data()) {
        out->buffer.reset();
        return false;
    }
    // Zero-filled, so the conversion loops may run over the full length even after a short read;
    // the test of read below then throws the result away.
    std::vector<uint8_t> bytes(dataSize);
    const int read = dataSize ? PakFRead(bytes.data(), 1, static_cast<int>(dataSize), file.Get()) : 0;
    file.Close();
    if (encoding == 2) {
        // AU linear 8-bit is signed; the buffer's 8-bit samples are unsigned.
        for (uint64_t i = 0; i < dataSize; ++i)
            lock.Data()[i] = bytes[i] ^ 0x80;
    } else {
        for (uint64_t i = 0; i < dataSize; ++i) {
            const int16_t sample = DecodeMuLaw(bytes[i]);
            std::memcpy(lock.Data() + i * 2, &sample, 2);
        }
    }
    if (!lock.Unlock() || read != static_cast<int>(dataSize)) {
        out->buffer.reset();
        return false;
    }
    return true;
}

bool DSoundManager::WriteWavCache(int id, const std::string& cachePath)
{
    if (cachePath.empty() || !ValidId(id))
        return false;
    // The shared pointer keeps the buffer alive during the write. It is declared before the lock,
    // so the memory is unlocked before this reference is dropped.
    std::shared_ptr<sound::SoundBuffer> buffer = GetSourceBuffer(id);
    const uint32_t dataSize = GetDataSize(id);
    if (!buffer)
        return false;
    BufferLock lock(buffer.get(), dataSize);
    if (!lock.Data())
        return false;
    uint32_t formatSize = 0;
    // GetFormat is called twice: first for the size alone, then to fill a block of that size,
    // which may be longer than the plain WaveFormat.
    if (buffer->GetFormat(nullptr, 0, &formatSize) != sound::SoundResult::Ok || formatSize == 0)
        return false;
    std::vector<uint8_t> formatBlock(formatSize, 0);
    auto* format = reinterpret_cast<sound::WaveFormat*>(formatBlock.data());
    if (buffer->GetFormat(format, formatSize, nullptr) != sound::SoundResult::Ok)
        return false;
    const uint16_t channels = format->channels;
    const uint32_t rate = format->samplesPerSec;
    const uint16_t bits = format->bitsPerSample;
    const uint16_t blockAlign = static_cast<uint16_t>(channels * bits / 8);

    std::vector<uint8_t> header;
    // Writes the low byte first by shifting, so the file is little-endian whatever the machine's
    // own byte order.
    auto put32 = [&header](uint32_t v) {
        for (int i = 0; i < 4; ++i)
            header.push_back(static_cast<uint8_t>(v >> (8 * i)));
    };
    auto put16 = [&header](uint16_t v) {
        header.push_back(static_cast<uint8_t>(v));
        header.push_back(static_cast<uint8_t>(v >> 8));
    };
    auto putTag = [&header](const char* tag) { header.insert(header.end(), tag, tag + 4); };
    putTag("RIFF");
    // The RIFF size leaves out its own 8 bytes: 4 for "WAVE", 24 for the "fmt " chunk and 8 for
    // the "data" header make 36. With 1000 bytes of samples it is 1036, and the file is 1044 bytes
    // long.
    put32(dataSize + 36);
    putTag("WAVE");
    putTag("fmt ");
    put32(16);
    put16(1);
    put16(channels);
    put32(rate);
    put32(blockAlign * rate);
    put16(blockAlign);
    put16(bits);
    putTag("data");
    put32(dataSize);

    // Written beside the target and renamed over it, so a reader never sees half a file.
    const std::string temp = cachePath + ".tmp";
    std::FILE* f = std::fopen(temp.c_str(), "wb");
    if (!f)
        return false;
    bool ok = std::fwrite(header.data(), 1, header.size(), f) == header.size() &&
              std::fwrite(lock.Data(), 1, dataSize, f) == dataSize;
    // fclose comes before the && so that the file is closed even after a failed write. Its result
    // counts too, since buffered bytes may fail to reach the disk only then.
    ok = (std::fclose(f) == 0) && ok;
    ok = lock.Unlock() && ok;
    if (!ok || std::rename(temp.c_str(), cachePath.c_str()) != 0) {
        std::remove(temp.c_str());
        return false;
    }
    return true;
}
