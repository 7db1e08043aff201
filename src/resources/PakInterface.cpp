/*
 * Offers stdio-like calls that read from a mapped pack or from a loose file on disk. AddPakFile
 * maps a pack and enters its records under upper-case keys; FOpen normalises a name, tries those
 * entries for read modes and otherwise turns to the disk. A PakStream stands on either mFile or
 * mEntry, and the stream calls branch on mFile. Bytes of an entry are decoded as they are read.
 * The free Pak functions forward to the registered PakInterface and, without one, serve loose
 * files alone.
 */
#include "resources/PakInterface.h"

#include "platform/MappedFile.h"
#include "platform/RegularFile.h"
#include "resources/PakFormat.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>

// A search runs through the archive entries first and then the disk, and does not go back. It
// keeps the last key instead of an iterator, so MatchArchive finds its place again on each call.
struct PakFindHandle {
    FileFind* mFind = nullptr;   // the disk search, once it has started
    bool mSearchingDisk = false; // false while the archive entries are searched
    std::string mLastName;       // key of the last archive match
    bool mHasLastName = false;   // an archive name may be empty, so emptiness cannot tell
    std::string mPattern;        // normalised pattern
};

namespace {

// Stands in for the per-process named shared-memory cell that held the pointer.
std::atomic<PakInterface*> gPakInterface{nullptr};

constexpr size_t kNormalizedBufferSize = 256;  // names of at most 255 bytes

// Covers ASCII letters only and ignores the locale; other bytes pass unchanged, so keys come out
// the same everywhere.
char UpperAscii(char c)
{
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

char LowerAscii(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool IsSeparator(char c)
{
    return c == '\\' || c == '/';
}

// Modes that can write, such as "r+b" or "w", are refused here, which sends FOpen straight to the
// disk.
bool IsReadMode(const char* mode)
{
    if (!mode)
        return false;
    std::string m;
    for (const char* p = mode; *p; ++p)
        m += LowerAscii(*p);
    return m == "r" || m == "rb" || m == "rt";
}

// Drops the current directory from the front of an absolute name, comparing
// without regard to case or to the kind of separator.
std::string_view StripCurrentDirectory(std::string_view name)
{
    bool absolute = (!name.empty() && IsSeparator(name[0])) || (name.size() >= 2 && name[1] == ':');
    if (!absolute)
        return name;
    char cwd[4096];
    if (!::getcwd(cwd, sizeof cwd))
        return name;
    std::string prefix = cwd;
    if (prefix.size() > 255)
        return name;
    // The closing separator makes the match end at a whole directory: with /home/game current,
    // /home/game2/x is left alone, while /HOME/game/images/a.png becomes images/a.png.
    if (prefix.empty() || !IsSeparator(prefix.back()))
        prefix += '/';
    if (name.size() < prefix.size())
        return name;
    for (size_t i = 0; i < prefix.size(); ++i) {
        char a = name[i], b = prefix[i];
        if (IsSeparator(a) && IsSeparator(b))
            continue;
        if (LowerAscii(a) != LowerAscii(b))
            return name;
    }
    return name.substr(prefix.size());
}

// In text mode CR LF becomes a single LF. A CR before anything else is kept, and the byte read
// ahead is pushed back.
int LooseGetC(PakStream* s)
{
    int c = std::fgetc(s->mFile);
    if (c == '\r' && s->mTextMode) {
        int next = std::fgetc(s->mFile);
        if (next == '\n')
            return '\n';
        if (next != EOF)
            std::ungetc(next, s->mFile);
    }
    return c;
}

char* LooseGetS(char* buffer, int count, PakStream* s)
{
    if (!s->mTextMode)
        return std::fgets(buffer, count, s->mFile);
    // Text mode needs its own loop, since fgets would leave the CRs in. As with fgets, the newline
    // is stored and one place is kept for the terminator.
    if (!buffer || count <= 0)
        return nullptr;
    int n = 0;
    while (n < count - 1) {
        int c = LooseGetC(s);
        if (c == EOF)
            break;
        buffer[n++] = static_cast<char>(c);
        if (c == '\n')
            break;
    }
    // With a count of 1 nothing can be read, so that case yields an empty string and not the end
    // of the file.
    if (n == 0 && count > 1)
        return nullptr;
    buffer[n] = 0;
    return buffer;
}

int LooseRead(void* buffer, int elementSize, int count, PakStream* s)
{
    if (elementSize <= 0 || count <= 0 || !buffer)
        return 0;
    if (!s->mTextMode)
        return static_cast<int>(std::fread(buffer, static_cast<size_t>(elementSize), static_cast<size_t>(count), s->mFile));
    uint64_t want = uint64_t(elementSize) * uint64_t(count);
    auto* out = static_cast<uint8_t*>(buffer);
    uint64_t got = 0;
    while (got < want) {
        int c = LooseGetC(s);
        if (c == EOF)
            break;
        out[got++] = static_cast<uint8_t>(c);
    }
    // Counts whole elements after line ends are converted: 7 bytes at element size 4 return 1,
    // though all 7 are in the buffer and consumed.
    return static_cast<int>(got / uint64_t(elementSize));
}

int LooseClose(PakStream* s)
{
    int result = std::fclose(s->mFile);
    delete s;
    return result;
}

// The byte at the stream's position, through the pack's data transformation.
uint8_t EntryByte(const PakStream* s)
{
    const PakEntry* e = s->mEntry;
    // Callers test mPos against the entry's size first; there is no check here.
    return e->mArchive->mMap->Data()[e->mStart + uint64_t(s->mPos)] ^ kPakXorKey;
}

// Splits the pattern at its first star and compares the two ends. IMAGES\*.PNG matches
// IMAGES\A.PNG and also IMAGES\UI\B.PNG, because the star spans separators. A pattern without a
// star matches no entry, so such a search goes to the disk. Both arguments must already be upper
// case.
bool ArchiveMatches(const std::string& pattern, const std::string& key)
{
    size_t star = pattern.find('*');
    if (star == std::string::npos)
        return false;
    std::string prefix = pattern.substr(0, star);
    std::string suffix = pattern.substr(star + 1);
    if (key.compare(0, prefix.size(), prefix) != 0 || key.size() < prefix.size())
        return false;
    // A final ".*" also accepts names without a dot, so *.* means everything.
    if (suffix.empty() || suffix == ".*")
        return true;
    return key.size() >= suffix.size() && key.compare(key.size() - suffix.size(), suffix.size(), suffix) == 0;
}

}  // namespace

// Builds the key form of a name: upper case, runs of either separator reduced to one backslash,
// and ".." after a separator resolved. images//ui/../a.png becomes IMAGES\A.PNG. Returns false,
// with out empty, when the result would pass 255 bytes. A ".." at the very start has no separator
// before it and is copied as it is.
bool NormalizeName(std::string_view name, std::string& out)
{
    out.clear();
    std::string_view rest = StripCurrentDirectory(name);
    char buffer[kNormalizedBufferSize];
    size_t n = 0;
    bool lastWasSeparator = false;
    for (size_t i = 0; i < rest.size(); ++i) {
        char c = rest[i];
        if (IsSeparator(c)) {
            if (!lastWasSeparator) {
                if (n + 1 >= kNormalizedBufferSize)
                    return false;
                buffer[n++] = '\\';
            }
            lastWasSeparator = true;
        } else if (c == '.' && lastWasSeparator && i + 1 < rest.size() && rest[i + 1] == '.') {
            // Drops the separator before the dots, then the component before that, and keeps the
            // separator in front of it. lastWasSeparator stays true, so the separator after the
            // dots is swallowed instead of doubled.
            if (n > 0 && buffer[n - 1] == '\\')
                --n;
            while (n > 0 && buffer[n - 1] != '\\')
                --n;
            ++i;
        } else {
            if (n + 1 >= kNormalizedBufferSize)
                return false;
            buffer[n++] = UpperAscii(c);
            lastWasSeparator = false;
        }
    }
    out.assign(buffer, n);
    return true;
}

PakInterface* GetPakInterface()
{
    return gPakInterface.load(std::memory_order_acquire);
}

// The first instance registers itself; one made while another is registered leaves that one in
// place.
PakInterface::PakInterface()
{
    PakInterface* expected = nullptr;
    gPakInterface.compare_exchange_strong(expected, this, std::memory_order_acq_rel);
}

// Clears the pointer only if it names this instance, so destroying an unregistered one does not
// disconnect the other.
PakInterface::~PakInterface()
{
    PakInterface* expected = this;
    gPakInterface.compare_exchange_strong(expected, nullptr, std::memory_order_acq_rel);
}

bool PakInterface::AddPakFile(const std::string& fileName, PakAddError* error)
{
    if (error)
        *error = PakAddError{};
    auto map = std::make_unique<MappedFile>();
    const std::string path = ResolveLoosePath(fileName);
    if (!map->Open(path)) {
        if (error) {
            struct stat info {};
            // Tells a name that does not exist from one that exists but cannot be mapped. lstat
            // does not follow links, so a dangling link counts as present.
            error->missing = ::lstat(path.c_str(), &info) != 0 && errno == ENOENT;
            error->reason = map->Error();
        }
        return false;
    }
    std::vector<PakDirectoryRecord> records;
    uint64_t dataStart = 0;
    // The parser has checked that each record's data lies inside the file; the read calls rely on
    // this and test against the entry's size alone.
    if (!ParsePakDirectory(map->Data(), map->Size(), records, dataStart, error ? &error->reason : nullptr))
        return false;

    auto archive = std::make_unique<PakArchive>();
    archive->mMap = std::move(map);
    // Entries keep this raw pointer. The archive is owned through a unique_ptr, so its address
    // holds while mArchives grows.
    PakArchive* a = archive.get();
    mArchives.push_back(std::move(archive));

    std::string ownKey;
    for (char c : fileName)
        ownKey += UpperAscii(c);
    // The pack also gets an entry under its own name, from offset 0 over its whole size; reading
    // it passes through the same decoding.
    mEntries[ownKey] = PakEntry{a, fileName, 0, 0, a->mMap->Size()};
    for (PakDirectoryRecord& r : records) {
        std::string key;
        for (char c : r.mName)
            key += UpperAscii(c);
        // The key has to be built before mName is moved away. An equal key replaces the earlier
        // entry, so a pack added later wins, and names that differ only in ASCII case share one
        // entry.
        mEntries[key] = PakEntry{a, std::move(r.mName), r.mFileTime, r.mStart, r.mSize};
    }
    return true;
}

const PakEntry* PakInterface::FindEntry(const std::string& key) const
{
    auto it = mEntries.find(key);
    return it == mEntries.end() ? nullptr : &it->second;
}

PakStream* PakInterface::FOpenWide(const wchar_t*, const wchar_t*)
{
    return nullptr;
}

PakStream* PakInterface::FOpen(const char* name, const char* mode)
{
    if (!name)
        return nullptr;
    if (IsReadMode(mode)) {
        std::string key;
        // A name too long to normalise is not an error here; it is simply looked for on disk.
        if (NormalizeName(name, key)) {
            auto it = mEntries.find(key);
            if (it != mEntries.end()) {
                auto* s = new PakStream;
                // Points into mEntries without copying, so the stream must not outlive this
                // interface.
                s->mEntry = &it->second;
                return s;
            }
        }
    }
    return LooseFOpen(name, mode);
}

int PakInterface::FClose(PakStream* s)
{
    if (!s)
        return EOF;
    if (s->mFile)
        return LooseClose(s);
    delete s;
    return 0;
}

int PakInterface::FSeek(PakStream* s, long offset, int origin)
{
    if (s->mFile)
        return std::fseek(s->mFile, offset, origin);
    const int64_t size = static_cast<int64_t>(s->mEntry->mSize);
    int64_t pos = s->mPos;
    // Saturating arithmetic: a huge offset clamps instead of overflowing.
    auto add = [](int64_t a, int64_t b) {
        int64_t r;
        // Addition can only overflow when both signs agree, so the sign of b tells which limit was
        // passed.
        if (__builtin_add_overflow(a, b, &r))
            return b > 0 ? INT64_MAX : INT64_MIN;
        return r;
    };
    switch (origin) {
    case SEEK_SET: pos = offset; break;
    case SEEK_CUR: pos = add(pos, offset); break;
    case SEEK_END: pos = add(size, offset); break;
    default: break;
    }
    // Keeps mPos between 0 and size, which the read calls depend on. In a 100-byte entry, SEEK_END
    // with 20 lands on 100 and SEEK_SET with -5 on 0; both report success.
    s->mPos = std::clamp<int64_t>(pos, 0, size);
    return 0;
}

long PakInterface::FTell(PakStream* s)
{
    if (s->mFile)
        return std::ftell(s->mFile);
    return static_cast<long>(s->mPos);
}

int PakInterface::FRead(void* buffer, int elementSize, int count, PakStream* s)
{
    if (s->mFile)
        return LooseRead(buffer, elementSize, count, s);
    if (elementSize <= 0 || count <= 0 || !buffer)
        return 0;
    uint64_t n = uint64_t(elementSize) * uint64_t(count);
    // Cannot wrap, since mPos never exceeds the size.
    uint64_t left = s->mEntry->mSize - uint64_t(s->mPos);
    n = std::min(n, left);
    if (n > 0) {
        const uint8_t* src = s->mEntry->mArchive->mMap->Data() + s->mEntry->mStart + uint64_t(s->mPos);
        auto* dst = static_cast<uint8_t*>(buffer);
        for (uint64_t i = 0; i < n; ++i)
            dst[i] = src[i] ^ kPakXorKey;
        s->mPos += static_cast<int64_t>(n);
    }
    // With 10 bytes left, 4 elements of 4 bytes copy all 10 and return 2. CRs are delivered here,
    // unlike in FGetC and FGetS.
    return static_cast<int>(n / uint64_t(elementSize));
}

// Skips each CR whatever mode the stream was opened with, since an entry's stream records none. A
// loose file loses a CR only in text mode and only before LF.
int PakInterface::FGetC(PakStream* s)
{
    if (s->mFile)
        return LooseGetC(s);
    while (uint64_t(s->mPos) < s->mEntry->mSize) {
        uint8_t b = EntryByte(s);
        ++s->mPos;
        if (b != '\r')
            return b;
    }
    return EOF;
}

// For an entry this steps back one byte and does not store the character: the next read returns
// what the pack holds there.
int PakInterface::UnGetC(int character, PakStream* s)
{
    if (s->mFile)
        return std::ungetc(character, s->mFile);
    if (s->mPos > 0)
        --s->mPos;
    return character;
}

wchar_t* PakInterface::FGetSWide(wchar_t* buffer, int, PakStream*)
{
    return buffer;
}

char* PakInterface::FGetS(char* buffer, int count, PakStream* s)
{
    if (s->mFile)
        return LooseGetS(buffer, count, s);
    if (!buffer || count <= 0)
        return nullptr;
    // Taken before the loop, to tell a stream already at its end, which returns null, from one
    // where just CRs were left, which returns an empty string.
    bool atEnd = uint64_t(s->mPos) >= s->mEntry->mSize;
    int n = 0;
    while (n < count - 1 && uint64_t(s->mPos) < s->mEntry->mSize) {
        uint8_t b = EntryByte(s);
        ++s->mPos;
        if (b == '\r')
            continue;
        buffer[n++] = static_cast<char>(b);
        if (b == '\n')
            break;
    }
    if (n == 0 && atEnd)
        return nullptr;
    buffer[n] = 0;
    return buffer;
}

// An entry is at its end as soon as the position reaches its size; feof on a loose file turns true
// only after a read has failed.
int PakInterface::FEof(PakStream* s)
{
    if (s->mFile)
        return std::feof(s->mFile);
    return uint64_t(s->mPos) >= s->mEntry->mSize ? 1 : 0;
}

// Finds the next matching entry after the last one reported, or starts from the beginning on the
// first call. The place is saved only on a match.
bool PakInterface::MatchArchive(PakFindHandle* h, PakFindData* result)
{
    auto it = mEntries.begin();
    if (h->mHasLastName) {
        it = mEntries.find(h->mLastName);
        if (it == mEntries.end())
            return false;
        ++it;
    }
    for (; it != mEntries.end(); ++it) {
        if (!ArchiveMatches(h->mPattern, it->first))
            continue;
        const PakEntry& e = it->second;
        if (result) {
            size_t slash = e.mName.rfind('\\');
            // Reports the last component alone, in its stored case; the key is upper case.
            result->mFileName = slash == std::string::npos ? e.mName : e.mName.substr(slash + 1);
            // The pack holds one time for each file, which serves for all three.
            result->mCreationTime = result->mLastAccessTime = result->mLastWriteTime = e.mFileTime;
            result->mFileSize = e.mSize;
            result->mAttributes = kFileAttributeNormal;  // archive entries are files
        }
        h->mLastName = it->first;
        h->mHasLastName = true;
        return true;
    }
    return false;
}

// The disk is searched at once only if no archive entry matches; otherwise FindNextFile turns to
// it when the entries run out. The caller ends a non-null handle with FindClose.
PakFindHandle* PakInterface::FindFirstFile(const char* pattern, PakFindData* result)
{
    if (!pattern)
        return nullptr;
    auto* h = new PakFindHandle;
    // An empty pattern marks one that could not be normalised: the archive is skipped and the disk
    // search receives the caller's own text.
    if (!NormalizeName(pattern, h->mPattern))
        h->mPattern.clear();
    if (!h->mPattern.empty() && MatchArchive(h, result))
        return h;
    PakFindData scratch;
    h->mSearchingDisk = true;
    h->mFind = FileFindFirst(h->mPattern.empty() ? pattern : h->mPattern, result ? *result : scratch);
    if (!h->mFind) {
        delete h;
        return nullptr;
    }
    return h;
}

bool PakInterface::FindNextFile(PakFindHandle* h, PakFindData* result)
{
    if (!h)
        return false;
    PakFindData scratch;
    PakFindData& out = result ? *result : scratch;
    if (!h->mSearchingDisk) {
        if (MatchArchive(h, result))
            return true;
        h->mSearchingDisk = true;
        // The first disk match is the answer to this very call. Names are not compared between the
        // two stages, so a file present in both can be reported twice.
        h->mFind = FileFindFirst(h->mPattern, out);
        return h->mFind != nullptr;
    }
    return FileFindNext(h->mFind, out);
}

bool PakInterface::FindClose(PakFindHandle* h)
{
    if (h) {
        FileFindClose(h->mFind);
        delete h;
    }
    return true;
}

PakStream* LooseFOpen(const char* name, const char* mode)
{
    if (!name || !mode)
        return nullptr;
    std::string m;
    bool binary = false;
    for (const char* p = mode; *p; ++p) {
        // "t" is not a standard fopen mode letter, so it is left out and text becomes the default:
        // "rt" opens as "r" with mTextMode set, "RB" as "rb" without it.
        if (*p == 't' || *p == 'T')
            continue;
        if (*p == 'b' || *p == 'B')
            binary = true;
        m += LowerAscii(*p);
    }
    const std::string path = ResolveLoosePath(name);
    FileOpenError error;
    FILE* f = OpenRegularFileStream(path, m, &error);
    if (!f) {
        // A missing file is an everyday answer; something else in its place is worth a word.
        if (error.wrongKind)
            std::fprintf(stderr, "Tolvane: %s %s: not opened\n", path.c_str(), error.reason.c_str());
        return nullptr;
    }
    auto* s = new PakStream;
    s->mFile = f;
    s->mTextMode = !binary;
    return s;
}

// This and the wrappers below look the interface up on each call, so they follow its creation and
// destruction.
PakStream* PakFOpen(const char* name, const char* mode)
{
    if (PakInterface* p = GetPakInterface())
        return p->FOpen(name, mode);
    return LooseFOpen(name, mode);
}

int PakFClose(PakStream* s)
{
    if (!s)
        return EOF;
    if (PakInterface* p = GetPakInterface())
        return p->FClose(s);
    // Without an interface a stream on a pack entry can still be freed, while the calls below
    // answer it with their failure values.
    return s->mFile ? LooseClose(s) : (delete s, 0);
}

int PakFSeek(PakStream* s, long offset, int origin)
{
    if (PakInterface* p = GetPakInterface())
        return p->FSeek(s, offset, origin);
    return s->mFile ? std::fseek(s->mFile, offset, origin) : -1;
}

long PakFTell(PakStream* s)
{
    if (PakInterface* p = GetPakInterface())
        return p->FTell(s);
    return s->mFile ? std::ftell(s->mFile) : -1;
}

int PakFRead(void* buffer, int elementSize, int count, PakStream* s)
{
    if (PakInterface* p = GetPakInterface())
        return p->FRead(buffer, elementSize, count, s);
    return s->mFile ? LooseRead(buffer, elementSize, count, s) : 0;
}

int PakFGetC(PakStream* s)
{
    if (PakInterface* p = GetPakInterface())
        return p->FGetC(s);
    return s->mFile ? LooseGetC(s) : EOF;
}

int PakUnGetC(int character, PakStream* s)
{
    if (PakInterface* p = GetPakInterface())
        return p->UnGetC(character, s);
    return s->mFile ? std::ungetc(character, s->mFile) : EOF;
}

char* PakFGetS(char* buffer, int count, PakStream* s)
{
    if (PakInterface* p = GetPakInterface())
        return p->FGetS(buffer, count, s);
    return s->mFile ? LooseGetS(buffer, count, s) : nullptr;
}

int PakFEof(PakStream* s)
{
    if (PakInterface* p = GetPakInterface())
        return p->FEof(s);
    // Reports the end for a pack entry, so that a loop reading until the end stops.
    return s->mFile ? std::feof(s->mFile) : 1;
}

PakFindHandle* PakFindFirstFile(const char* pattern, PakFindData* result)
{
    if (PakInterface* p = GetPakInterface())
        return p->FindFirstFile(pattern, result);
    if (!pattern)
        return nullptr;
    PakFindData scratch;
    FileFind* f = FileFindFirst(pattern, result ? *result : scratch);
    if (!f)
        return nullptr;
    auto* h = new PakFindHandle;
    // Marks the archive stage as over, so that an interface created later continues this search
    // with mFind.
    h->mSearchingDisk = true;
    h->mFind = f;
    return h;
}

bool PakFindNextFile(PakFindHandle* h, PakFindData* result)
{
    if (PakInterface* p = GetPakInterface())
        return p->FindNextFile(h, result);
    PakFindData scratch;
    return h && FileFindNext(h->mFind, result ? *result : scratch);
}

bool PakFindClose(PakFindHandle* h)
{
    if (PakInterface* p = GetPakInterface())
        return p->FindClose(h);
    if (h) {
        FileFindClose(h->mFind);
        delete h;
    }
    return true;
}
