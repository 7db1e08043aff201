/*
 * Collects named files in memory and lays them out as one image: header, directory records, end
 * flag, then the file data back to back. AddFile is the gate: it refuses a name that CheckName
 * rejects, a size beyond 32 bits and a duplicate key, so Build can write names and sizes as stored
 * and has just the total left to check. Build leaves the writer unchanged, so more files may be
 * added and the image built again.
 */
#include "resources/PakWriter.h"

#include "resources/PakFormat.h"
#include "resources/PakInterface.h"

#include <algorithm>

namespace {

// Must fold letters as NormalizeName does, because CheckName compares the two results for
// equality.
std::string UpperAscii(std::string s)
{
    for (char& c : s)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return s;
}

void PutU32(std::vector<uint8_t>& out, uint32_t v)
{
    // Low byte first: 0x01020304 is written as 04 03 02 01.
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

}  // namespace

std::string PakWriter::CheckName(const std::string& name)
{
    if (name.empty())
        return "empty name";
    if (name.size() > kPakMaxNameLength)
        return "name longer than 255 bytes";
    if (name.front() == '\\')
        return "name is not relative";
    size_t start = 0;
    // The <= lets a trailing '\' show up as an empty part: for "a\" start becomes 2, equal to the
    // size, and one more pass runs.
    while (start <= name.size()) {
        size_t sep = name.find('\\', start);
        if (sep == std::string::npos)
            sep = name.size();
        std::string part = name.substr(start, sep - start);
        if (part.empty())
            return "name has an empty folder part";
        if (part == "." || part == "..")
            return "name has a '.' or '..' part";
        start = sep + 1;
    }
    // Unsigned, since a byte of 0x80 or more may be negative as plain char and would then count as
    // a control character.
    for (unsigned char c : name) {
        if (c < 0x20 || c == 0x7F)
            return "name holds a control character";
        if (c == '/' || c == ':')
            return "name holds '/' or ':'";
    }
    // The reader finds a name by its normalised form, in which a part that begins
    // with ".." ("a\\..b") removes the part before it.
    std::string key;
    if (!NormalizeName(name, key) || key != UpperAscii(name))
        return "name has a part beginning with \"..\"";
    return {};
}

bool PakWriter::AddFile(const std::string& name, std::vector<uint8_t> data, uint64_t fileTime, std::string* error)
{
    std::string stored = name;
    std::replace(stored.begin(), stored.end(), '/', '\\');
    std::string why = CheckName(stored);
    if (why.empty() && data.size() > UINT32_MAX)
        why = "file larger than 4 GiB";
    std::string key = UpperAscii(stored);
    if (why.empty()) {
        for (const File& f : mFiles)
            if (f.mKey == key)
                why = "a file of the same name (ignoring case) is stored already";
    }
    if (!why.empty()) {
        if (error)
            *error = stored + ": " + why;
        return false;
    }
    mFiles.push_back(File{stored, key, std::move(data), fileTime});
    return true;
}

std::vector<uint8_t> PakWriter::Build() const
{
    std::vector<uint8_t> out;
    uint64_t total = 0;
    for (const File& f : mFiles)
        total += f.mData.size();
    PutU32(out, kPakMagic);
    PutU32(out, kPakVersion);
    for (const File& f : mFiles) {
        out.push_back(0);
        out.push_back(static_cast<uint8_t>(f.mName.size()));
        out.insert(out.end(), f.mName.begin(), f.mName.end());
        PutU32(out, static_cast<uint32_t>(f.mData.size()));
        PutU32(out, static_cast<uint32_t>(f.mFileTime));
        PutU32(out, static_cast<uint32_t>(f.mFileTime >> 32));
    }
    out.push_back(kPakEndRecordFlag);
    // Offsets are 32-bit in the reader's entries: the whole file must stay below 4 GiB.
    if (out.size() + total > UINT32_MAX)
        return {};
    out.reserve(out.size() + total);
    // No offset is stored, so the data must follow in record order: with sizes 10 and 20, the
    // second file begins 10 bytes into the data.
    for (const File& f : mFiles)
        out.insert(out.end(), f.mData.begin(), f.mData.end());
    for (uint8_t& b : out)
        b ^= kPakXorKey;
    return out;
}
