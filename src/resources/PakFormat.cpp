/*
 * Walks the directory at the head of a pack held in memory and turns it into records with absolute
 * data offsets. XorReader decodes the bytes and checks each read against the size. Offsets are
 * counted from zero at first, because the start of the data is known only once the end record has
 * been read. The caller's vector is filled only after the last check has passed.
 */
#include "resources/PakFormat.h"

namespace {

class XorReader {
public:
    XorReader(const uint8_t* data, uint64_t size) : mData(data), mSize(size) {}

    bool Read(void* out, uint64_t count)
    {
        // mPos never exceeds mSize, so this subtraction cannot wrap, whereas mPos + count could.
        if (count > mSize - mPos)
            return false;
        auto* bytes = static_cast<uint8_t*>(out);
        for (uint64_t i = 0; i < count; ++i)
            bytes[i] = mData[mPos + i] ^ kPakXorKey;
        mPos += count;
        return true;
    }

    bool ReadU32(uint32_t& v)
    {
        uint8_t b[4];
        if (!Read(b, 4))
            return false;
        // Lowest byte first: C0 4A C0 BA gives 0xBAC04AC0.
        v = uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
        return true;
    }

    bool ReadU64(uint64_t& v)
    {
        uint32_t lo = 0, hi = 0;
        if (!ReadU32(lo) || !ReadU32(hi))
            return false;
        v = uint64_t(hi) << 32 | lo;
        return true;
    }

    uint64_t Position() const { return mPos; }

private:
    const uint8_t* mData;
    uint64_t mSize;
    uint64_t mPos = 0;
};

bool Fail(std::string* error, const char* text)
{
    if (error)
        *error = text;
    return false;
}

}  // namespace

bool ParsePakDirectory(const uint8_t* data, uint64_t size, std::vector<PakDirectoryRecord>& records,
                       uint64_t& dataStart, std::string* error)
{
    records.clear();
    dataStart = 0;
    XorReader in(data, data ? size : 0);
    uint32_t magic = 0, version = 0;
    if (!in.ReadU32(magic) || magic != kPakMagic)
        return Fail(error, "not a pack file (wrong magic)");
    if (!in.ReadU32(version) || version != kPakVersion)
        return Fail(error, "unsupported pack version");

    std::vector<PakDirectoryRecord> found;
    uint64_t offset = 0;  // 64 bits: the sizes of many records may add up past 4 GiB
    for (;;) {
        uint8_t flags = 0;
        if (!in.Read(&flags, 1))
            return Fail(error, "directory has no end record");
        // The end record is this single byte; no name, size or time follows it.
        if (flags & kPakEndRecordFlag)
            break;
        uint8_t nameLength = 0;
        PakDirectoryRecord r;
        if (!in.Read(&nameLength, 1))
            return Fail(error, "truncated directory");
        r.mName.resize(nameLength);
        if (!in.Read(r.mName.data(), nameLength) || !in.ReadU32(r.mSize) || !in.ReadU64(r.mFileTime))
            return Fail(error, "truncated directory");
        r.mStart = offset;
        offset += r.mSize;
        found.push_back(std::move(r));
    }
    dataStart = in.Position();
    if (offset > size - dataStart)
        return Fail(error, "stored data runs past the end of the file");
    // With data starting at 60, records of 100 and 50 bytes begin at 60 and 160, and the file must
    // hold at least 210 bytes.
    for (auto& r : found)
        r.mStart += dataStart;
    records = std::move(found);
    return true;
}
