/*
 * Turns a whole sound file held in memory into signed 16-bit interleaved frames that a caller
 * pulls with Read. The WAV path walks the chunks once and then copies or widens samples straight
 * from the caller's bytes; the Ogg path gives Tremor file callbacks over such bytes; the module
 * path hands them to libopenmpt, which renders at kMixRate. Each source counts the frames it has
 * handed out in its own mFrame, which a successful SeekFrame overwrites. The open functions return
 * null rather than a source that failed its checks.
 */
#include "platform/sound/StreamSource.h"

#include "platform/sound/Mixer.h"

#include <libopenmpt/libopenmpt.h>
#include <tremor/ivorbisfile.h>

#include <algorithm>
#include <cstring>

namespace sound {

namespace {

// The top byte is widened before its shift, since an int of 128 or more shifted by 24 would run
// into the sign bit. Bytes 44 AC 00 00 give 0xAC44, or 44100.
uint32_t U32(const uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t(p[3]) << 24); }
uint16_t U16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

// Reads from the caller's bytes without owning them. The constructor checks nothing: mData must
// hold mFrames whole frames of mChannels * mBits / 8 bytes, which OpenWavStream works out
// beforehand.
class WavStream : public StreamSource {
public:
    WavStream(const uint8_t* data, uint64_t frames, int channels, int bits, int rate)
        : mData(data), mFrames(frames), mChannels(channels), mBits(bits), mRate(rate)
    {
    }
    int Channels() const override { return mChannels; }
    int Rate() const override { return mRate; }
    int Read(int16_t* out, int frames) override
    {
        // Read clamps and SeekFrame refuses, so mFrame never passes mFrames and this unsigned
        // subtraction cannot wrap.
        const uint64_t left = mFrames - mFrame;
        const int n = static_cast<int>(std::min<uint64_t>(left, static_cast<uint64_t>(frames)));
        const size_t samples = size_t(n) * mChannels;
        if (mBits == 16) {
            std::memcpy(out, mData + mFrame * mChannels * 2, samples * 2);
        } else {
            const uint8_t* src = mData + mFrame * mChannels;
            // Unsigned 8-bit samples are centred on 128: 0 becomes -32768, 128 becomes 0 and 255
            // becomes 32512.
            for (size_t i = 0; i < samples; ++i)
                out[i] = static_cast<int16_t>((int(src[i]) - 128) * 256);
        }
        mFrame += static_cast<uint64_t>(n);
        return n;
    }
    bool SeekFrame(uint64_t frame) override
    {
        // The end itself is a valid position, from which Read returns 0.
        if (frame > mFrames)
            return false;
        mFrame = frame;
        return true;
    }
    uint64_t TellFrame() const override { return mFrame; }
    uint64_t LengthFrames() const override { return mFrames; }

private:
    const uint8_t* mData;
    uint64_t mFrames;
    int mChannels;
    int mBits;
    int mRate;
    uint64_t mFrame = 0;
};

// The state behind the Tremor callbacks. pos stays between 0 and size, which MemRead needs for its
// subtraction.
struct MemoryFile {
    const uint8_t* data;
    size_t size;
    size_t pos;
};

size_t MemRead(void* ptr, size_t size, size_t nmemb, void* source)
{
    auto* f = static_cast<MemoryFile*>(source);
    if (size == 0)
        return 0;
    // Whole items only, as with fread: with 10 bytes left and items of 4, two are copied and pos
    // moves by 8.
    const size_t items = std::min(nmemb, (f->size - f->pos) / size);
    std::memcpy(ptr, f->data + f->pos, items * size);
    f->pos += items * size;
    return items;
}

int MemSeek(void* source, ogg_int64_t offset, int whence)
{
    auto* f = static_cast<MemoryFile*>(source);
    ogg_int64_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? ogg_int64_t(f->pos) : ogg_int64_t(f->size);
    const ogg_int64_t target = base + offset;
    // Landing exactly on the end is allowed, because vorbisfile finds the length by seeking there
    // and asking MemTell.
    if (target < 0 || target > ogg_int64_t(f->size))
        return -1;
    f->pos = static_cast<size_t>(target);
    return 0;
}

long MemTell(void* source) { return static_cast<long>(static_cast<MemoryFile*>(source)->pos); }

// Tremor keeps the address of mFile as its data source, so the object must not move once Open has
// run. Open has to succeed before Read or SeekFrame is used.
class OggStream : public StreamSource {
public:
    OggStream(const uint8_t* data, size_t size) : mFile{data, size, 0} {}
    ~OggStream() override
    {
        if (mOpen)
            ov_clear(&mVorbis);
    }
    bool Open()
    {
        // With no close callback, ov_clear leaves the file's memory to its owner.
        ov_callbacks callbacks{MemRead, MemSeek, nullptr, MemTell};
        if (ov_open_callbacks(&mFile, &mVorbis, nullptr, 0, callbacks) < 0)
            return false;
        // Set before the format checks, so the destructor also clears a stream that opened but is
        // refused for its channels or rate.
        mOpen = true;
        vorbis_info* info = ov_info(&mVorbis, -1);
        if (!info || info->channels < 1 || info->channels > 2 || info->rate <= 0)
            return false;
        mChannels = info->channels;
        mRate = static_cast<int>(info->rate);
        const ogg_int64_t total = ov_pcm_total(&mVorbis, -1);
        // A failed total is negative and becomes 0, the unknown length; SeekFrame then leaves the
        // range check to ov_pcm_seek.
        mLength = total > 0 ? static_cast<uint64_t>(total) : 0;
        return true;
    }
    int Channels() const override { return mChannels; }
    int Rate() const override { return mRate; }
    int Read(int16_t* out, int frames) override
    {
        int done = 0;
        const int frameBytes = 2 * mChannels;
        // One ov_read may return less than asked, so the loop goes on until the request is met.
        // The end (0) and an error (negative) both stop it, and the frames decoded so far still
        // count. In stereo, 4096 bytes move done on by 1024.
        while (done < frames) {
            int bitstream = 0;
            const long got = ov_read(&mVorbis, reinterpret_cast<char*>(out + done * mChannels),
                                     (frames - done) * frameBytes, &bitstream);
            if (got <= 0)
                break;
            done += static_cast<int>(got / frameBytes);
        }
        mFrame += static_cast<uint64_t>(done);
        return done;
    }
    bool SeekFrame(uint64_t frame) override
    {
        if (mLength && frame > mLength)
            return false;
        if (ov_pcm_seek(&mVorbis, static_cast<ogg_int64_t>(frame)) != 0)
            return false;
        mFrame = frame;
        return true;
    }
    uint64_t TellFrame() const override { return mFrame; }
    uint64_t LengthFrames() const override { return mLength; }

private:
    MemoryFile mFile;
    OggVorbis_File mVorbis{};
    bool mOpen = false;
    int mChannels = 0;
    int mRate = 0;
    uint64_t mLength = 0;
    uint64_t mFrame = 0;
};

openmpt_module* Mod(void* m) { return static_cast<openmpt_module*>(m); }

} // namespace

// Walks the chunks from byte 12 and stops at the first data chunk, so the fmt chunk has to come
// before it. Other chunks are stepped over by their size.
std::unique_ptr<StreamSource> OpenWavStream(const uint8_t* data, size_t size)
{
    if (!data || size < 12 || std::memcmp(data, "RIFF", 4) != 0 || std::memcmp(data + 8, "WAVE", 4) != 0)
        return nullptr;
    int channels = 0, bits = 0;
    uint32_t rate = 0;
    bool haveFormat = false;
    uint64_t pos = 12;
    // pos is 64-bit, so adding a chunk size near 4 GiB cannot wrap it back to an earlier place.
    while (pos + 8 <= size) {
        const uint8_t* chunk = data + pos;
        const uint64_t chunkSize = U32(chunk + 4);
        const uint64_t body = pos + 8;
        if (std::memcmp(chunk, "fmt ", 4) == 0) {
            if (chunkSize < 16 || body + 16 > size || U16(data + body) != 1)
                return nullptr;
            channels = U16(data + body + 2);
            rate = U32(data + body + 4);
            bits = U16(data + body + 14);
            haveFormat = true;
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            if (!haveFormat || (channels != 1 && channels != 2) || (bits != 8 && bits != 16) || rate == 0 ||
                rate > 1000000)
                return nullptr;
            // A data chunk that claims more than the file holds is cut to what is there, and a
            // partial last frame is dropped: 1003 bytes of 16-bit stereo give 250 frames.
            const uint64_t bytes = std::min<uint64_t>(chunkSize, size - body);
            const uint64_t frames = bytes / (uint64_t(channels) * bits / 8);
            return std::make_unique<WavStream>(data + body, frames, channels, bits, static_cast<int>(rate));
        }
        // RIFF pads a chunk of odd size with one byte, so a size of 5 moves pos on by 8 + 5 + 1 =
        // 14.
        pos = body + chunkSize + (chunkSize & 1);
    }
    return nullptr;
}

std::unique_ptr<StreamSource> OpenOggStream(const uint8_t* data, size_t size)
{
    if (!data || size == 0)
        return nullptr;
    auto stream = std::make_unique<OggStream>(data, size);
    if (!stream->Open())
        return nullptr;
    return stream;
}

std::unique_ptr<ModuleSource> ModuleSource::Open(const uint8_t* data, size_t size)
{
    if (!data || size == 0)
        return nullptr;
    int error = 0;
    openmpt_module* module =
        openmpt_module_create_from_memory2(data, size, openmpt_log_func_silent, nullptr, openmpt_error_func_ignore,
                                           nullptr, &error, nullptr, nullptr);
    if (!module)
        return nullptr;
    openmpt_module_set_repeat_count(module, 0);
    return std::unique_ptr<ModuleSource>(new ModuleSource(module));
}

ModuleSource::~ModuleSource()
{
    openmpt_module_destroy(Mod(mModule));
}

int ModuleSource::Rate() const { return kMixRate; }

int ModuleSource::Read(int16_t* out, int frames)
{
    const size_t n = openmpt_module_read_interleaved_stereo(Mod(mModule), kMixRate, static_cast<size_t>(frames), out);
    mFrame += n;
    return static_cast<int>(n);
}

bool ModuleSource::SeekFrame(uint64_t frame)
{
    // libopenmpt seeks by time, so at 44100 Hz frame 88200 becomes 2.0 seconds.
    openmpt_module_set_position_seconds(Mod(mModule), static_cast<double>(frame) / kMixRate);
    mFrame = frame;
    return true;
}

void ModuleSource::SetLooping(bool looping)
{
    // In libopenmpt -1 repeats without end and 0 plays the song once, which is also what Open
    // sets.
    openmpt_module_set_repeat_count(Mod(mModule), looping ? -1 : 0);
}

void ModuleSource::SetOrderRow(int order, int row)
{
    // Jumps within the song without touching mFrame, so TellFrame carries on from its earlier
    // count.
    openmpt_module_set_position_order_row(Mod(mModule), order, row);
}

int ModuleSource::GetOrder() const { return openmpt_module_get_current_order(Mod(mModule)); }
int ModuleSource::GetRow() const { return openmpt_module_get_current_row(Mod(mModule)); }
int ModuleSource::GetNumOrders() const { return openmpt_module_get_num_orders(Mod(mModule)); }

} // namespace sound
