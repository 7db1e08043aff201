/*
 * Keeps typed, named values in one text file per key, with the key path turned into folders below
 * a root. A read parses the whole file; a write reads it again, merges the changes and replaces it
 * through a temporary file and a rename. One lock covers these steps and the batch state. A thread
 * that opens a batch gathers its writes in memory, and its outermost CommitBatch puts them on
 * disk, while other threads go straight to the files. A file that exists but cannot be used is
 * moved aside before a new one takes its name, unless it is of the wrong kind, which makes the
 * write fail.
 */
#include "platform/SettingsStore.h"

#include "platform/AtomicFile.h"
#include "platform/Paths.h"

#include "platform/RegularFile.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr const char* kHeader = "TOLVANE SETTINGS 1";
constexpr const char* kFileName = "settings.reg";
// Temporary files are "settings.reg.tmp-<pid>-XXXXXX": a later start can tell a dead writer's.
constexpr const char* kTempMark = ".tmp-";
// Older writers named them "settings.reg.XXXXXX"; one that old is no save in progress.
constexpr time_t kUnnamedTempAge = 60;

// Shared by all stores in the process, since two of them may name the same file and their read,
// merge and replace steps must not mix. It is not recursive: OwnBatch, BatchEntry, ReadKeyFile and
// Store run with it already held, and must not call a public method that takes it.
std::mutex gStoreLock;

// Only `a` is folded, so `b` must be given in upper case. The folding covers ASCII letters and
// does not depend on the locale.
bool SameIgnoringCase(const std::string& a, const char* b)
{
    if (a.size() != std::strlen(b))
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char c = a[i];
        if (c >= 'a' && c <= 'z')
            c = char(c - 'a' + 'A');
        if (c != b[i])
            return false;
    }
    return true;
}

// The key path as folder components; false when a component cannot be a folder name.
bool KeyComponents(const std::string& keyPath, std::vector<std::string>& components)
{
    components.clear();
    size_t start = 0;
    // Empty parts are skipped, so doubled, leading and trailing separators do not matter:
    // "Software\A\\B" gives Software, A, B, and the step after the loop leaves A, B.
    while (start <= keyPath.size()) {
        size_t end = keyPath.find('\\', start);
        if (end == std::string::npos)
            end = keyPath.size();
        const std::string part = keyPath.substr(start, end - start);
        start = end + 1;
        if (part.empty())
            continue;
        // A ".." would climb out of the root, a '/' would add a folder level that the split did
        // not see, and a zero byte would cut the path short in the system calls.
        if (part == "." || part == ".." || part.find('/') != std::string::npos ||
            part.find('\0') != std::string::npos)
            return false;
        components.push_back(part);
    }
    // "SOFTWARE\A" and "A" therefore name the same key, and "SOFTWARE" alone names none.
    if (!components.empty() && SameIgnoringCase(components.front(), "SOFTWARE"))
        components.erase(components.begin());
    return !components.empty();
}

// Control bytes are written as \xNN, so a quoted text never holds a raw line break and Parse can
// split the file into lines before it looks at quotes. A line feed, 0x0A, becomes \x0a. Bytes from
// 0x80 up pass unchanged, which keeps UTF-8 readable.
void AppendQuoted(std::string& out, const std::string& text)
{
    static const char kHex[] = "0123456789abcdef";
    out += '"';
    // The unsigned type matters: as a negative char, a byte from 0x80 up would pass the test for
    // control bytes.
    for (unsigned char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += char(c);
        } else if (c < 0x20 || c == 0x7F) {
            out += "\\x";
            out += kHex[c >> 4];
            out += kHex[c & 15];
        } else {
            out += char(c);
        }
    }
    out += '"';
}

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Reads a quoted text at `pos`; on success `pos` stands after the closing quote.
bool ParseQuoted(std::string_view line, size_t& pos, std::string& text)
{
    if (pos >= line.size() || line[pos] != '"')
        return false;
    // On failure `text` may hold the part read so far and `pos` is unchanged, so callers use
    // neither.
    text.clear();
    for (size_t i = pos + 1; i < line.size(); ++i) {
        const char c = line[i];
        if (c == '"') {
            pos = i + 1;
            return true;
        }
        if (c != '\\') {
            text += c;
            continue;
        }
        if (++i >= line.size())
            return false;
        // Takes just the escapes that AppendQuoted writes; \x41 gives 4 * 16 + 1 = 65, the letter
        // A. Another letter after the backslash makes the whole line invalid rather than being
        // guessed at.
        if (line[i] == '"' || line[i] == '\\') {
            text += line[i];
        } else if (line[i] == 'x' && i + 2 < line.size() && HexDigit(line[i + 1]) >= 0 &&
                   HexDigit(line[i + 2]) >= 0) {
            text += char(HexDigit(line[i + 1]) * 16 + HexDigit(line[i + 2]));
            i += 2;
        } else {
            return false;
        }
    }
    return false;
}

bool ParseHexBytes(std::string_view text, std::vector<uint8_t>& bytes)
{
    bytes.clear();
    // A value of no bytes is valid and is written as nothing after the colon.
    if (text.empty())
        return true;
    size_t i = 0;
    for (;;) {
        // Each round needs two digits, so "0a,ff" gives 10 and 255, while "0a," fails: after the
        // comma nothing is left to read.
        if (i + 2 > text.size() || HexDigit(text[i]) < 0 || HexDigit(text[i + 1]) < 0)
            return false;
        bytes.push_back(uint8_t(HexDigit(text[i]) * 16 + HexDigit(text[i + 1])));
        i += 2;
        if (i == text.size())
            return true;
        if (text[i] != ',')
            return false;
        ++i;
    }
}

std::string HexBytes(const std::vector<uint8_t>& bytes)
{
    std::string out;
    // Room for a comma, two digits and the terminator.
    char item[4];
    for (size_t i = 0; i < bytes.size(); ++i) {
        std::snprintf(item, sizeof item, i == 0 ? "%02x" : ",%02x", bytes[i]);
        out += item;
    }
    return out;
}

bool MakeFolders(const std::string& folder)
{
    // Starts at 1 so that the leading '/' does not yield an empty prefix; "/a/b" makes "/a" and
    // then "/a/b".
    for (size_t i = 1; i <= folder.size(); ++i) {
        if (i == folder.size() || folder[i] == '/') {
            const std::string prefix = folder.substr(0, i);
            if (::mkdir(prefix.c_str(), 0755) != 0 && errno != EEXIST)
                return false;
        }
    }
    // EEXIST also comes back when a plain file has the name, so the last component is checked to
    // be a folder.
    struct stat info;
    return ::stat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// The rename is only lasting once the folder's entry is on disk too.
void SyncFolder(const std::string& folder)
{
    // A failure is not reported: the rename has already happened, and the new file is in place
    // either way.
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

std::string FolderOf(const std::string& file)
{
    // Expects a path with a '/', as KeyFile builds it; without one the whole text would come back.
    return file.substr(0, file.rfind('/'));
}

// Lowest byte first, whatever the machine: 78 56 34 12 gives 0x12345678. The caller must make sure
// that there are four bytes.
uint32_t DwordOf(const std::vector<uint8_t>& b)
{
    return uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
}

// Parses one value line; false when any part of it is not in the file's form.
bool ParseLine(std::string_view line, SettingsStore::Value& value)
{
    size_t pos = 0;
    if (!ParseQuoted(line, pos, value.mName) || pos >= line.size() || line[pos] != '=')
        return false;
    ++pos;
    const std::string_view data = line.substr(pos);
    // Compared through substr because `data` may be empty, when data[0] would be out of range.
    if (data.substr(0, 1) == "\"") {
        std::string text;
        value.mType = uint32_t(SettingsValueType::String);
        // Nothing may follow the closing quote, so trailing text makes the line invalid instead of
        // being lost at the next write.
        if (!ParseQuoted(line, pos, text) || pos != line.size())
            return false;
        value.mBytes.assign(text.begin(), text.end());
        return true;
    }
    if (data.substr(0, 6) == "dword:") {
        const std::string_view digits = data.substr(6);
        // Exactly the eight digits that Format writes, which also keeps `number` within 32 bits.
        if (digits.size() != 8)
            return false;
        uint32_t number = 0;
        for (char c : digits) {
            const int d = HexDigit(c);
            if (d < 0)
                return false;
            number = number * 16 + uint32_t(d);
        }
        value.mType = uint32_t(SettingsValueType::Dword);
        value.mBytes = {uint8_t(number), uint8_t(number >> 8), uint8_t(number >> 16), uint8_t(number >> 24)};
        return true;
    }
    if (data.substr(0, 4) == "hex:") {
        value.mType = uint32_t(SettingsValueType::Binary);
        return ParseHexBytes(data.substr(4), value.mBytes);
    }
    if (data.substr(0, 4) == "hex(") {
        const size_t close = data.find("):");
        // Asks for one to ten digits in the brackets, few enough that the 64-bit sum cannot
        // overflow. In "hex(7):01,02" `close` is 5, the type is the one character at 4, and the
        // bytes start at 7.
        if (close == std::string_view::npos || close <= 4 || close - 4 > 10)
            return false;
        uint64_t type = 0;
        for (char c : data.substr(4, close - 4)) {
            if (c < '0' || c > '9')
                return false;
            type = type * 10 + uint64_t(c - '0');
        }
        // Ten digits can still exceed 32 bits, and the cast below would quietly turn such a type
        // into another one.
        if (type > 0xFFFFFFFFull)
            return false;
        value.mType = uint32_t(type);
        return ParseHexBytes(data.substr(close + 2), value.mBytes);
    }
    return false;
}

std::string UtcStamp()
{
    const time_t now = ::time(nullptr);
    struct tm parts {};
    ::gmtime_r(&now, &parts);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &parts);
    return text;
}

// Moves a file the store could not take out of the way, keeping every byte of it,
// under a name no other file has: an older moved-aside file is never replaced.
bool MoveAside(const std::string& file, std::string& movedTo)
{
    const std::string base = file + ".bad-" + UtcStamp();
    // Tries the plain name first, then the endings -2 to -999, for files moved within the same
    // second.
    for (int n = 1; n < 1000; ++n) {
        movedTo = n == 1 ? base : base + "-" + std::to_string(n);
        if (::renameat2(AT_FDCWD, file.c_str(), AT_FDCWD, movedTo.c_str(), RENAME_NOREPLACE) == 0)
            return true;
        if (errno == EEXIST)
            continue;
        // These two errors mean that the flag is not supported here. Another one, such as a
        // missing permission, would come back for each name, so the search ends and errno is left
        // for the caller's message.
        if (errno != EINVAL && errno != ENOSYS)
            return false;
        // A file system without the no-replace rename: a link cannot replace either.
        if (::link(file.c_str(), movedTo.c_str()) == 0)
            return ::unlink(file.c_str()) == 0;
        if (errno != EEXIST)
            return false;
    }
    return false;
}

bool IsUnnamedTemporary(const std::string& suffix)
{
    // Six letters or digits are what mkostemp puts in place of XXXXXX. A moved-aside file has
    // "bad-" here and never matches, so the cleanup leaves it alone.
    if (suffix.size() != 6)
        return false;
    for (char c : suffix)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')))
            return false;
    return true;
}

// The writer's process id of "tmp-<pid>-XXXXXX"; 0 when the name is not of that form.
pid_t TemporaryOwner(const std::string& suffix)
{
    // Skips the dot, which the caller has already taken off with the prefix. In "tmp-123-aB3xYz"
    // the second dash is at 7, six characters follow it, and the result is 123.
    const std::string mark = kTempMark + 1; // "tmp-"
    if (suffix.compare(0, mark.size(), mark) != 0)
        return 0;
    const size_t dash = suffix.find('-', mark.size());
    if (dash == std::string::npos || dash == mark.size() || suffix.size() - dash - 1 != 6)
        return 0;
    long pid = 0;
    for (size_t i = mark.size(); i < dash; ++i) {
        // With the check before each step, the number stays at or below 1000000009, which fits a
        // 32-bit pid_t.
        if (suffix[i] < '0' || suffix[i] > '9' || pid > 100000000)
            return 0;
        pid = pid * 10 + (suffix[i] - '0');
    }
    return pid_t(pid);
}

} // namespace

// The index maps a name to its position in mValues, so the pointer lasts only until the contents
// change.
const SettingsStore::Value* SettingsStore::Contents::Find(const std::string& name) const
{
    const auto it = mIndex.find(name);
    return it == mIndex.end() ? nullptr : &mValues[it->second];
}

void SettingsStore::Contents::Set(Value value)
{
    // A new name is indexed at the position its value is about to take, and a known one is
    // replaced where it stands. The order in the file thus stays stable, and of two lines with the
    // same name the later one wins. The index must get the name before the value is moved from.
    const auto [it, added] = mIndex.try_emplace(value.mName, mValues.size());
    if (added)
        mValues.push_back(std::move(value));
    else
        mValues[it->second] = std::move(value);
}

// Writes what ParseLine reads; the two must change together, or files saved by one are refused by
// the other.
std::string SettingsStore::Format(const Contents& contents)
{
    std::string text = std::string(kHeader) + "\n";
    for (const Value& value : contents.mValues) {
        AppendQuoted(text, value.mName);
        text += '=';
        if (value.mType == uint32_t(SettingsValueType::String)) {
            // A string is stored without its terminator; ReadValue adds one again.
            AppendQuoted(text, std::string(value.mBytes.begin(), value.mBytes.end()));
        } else if (value.mType == uint32_t(SettingsValueType::Dword) && value.mBytes.size() == 4) {
            char digits[16];
            std::snprintf(digits, sizeof digits, "dword:%08x", DwordOf(value.mBytes));
            text += digits;
        } else if (value.mType == uint32_t(SettingsValueType::Binary)) {
            text += "hex:" + HexBytes(value.mBytes);
        } else {
            // Takes the other types, and also a Dword that does not have four bytes, so that
            // neither type nor bytes are lost.
            text += "hex(" + std::to_string(value.mType) + "):" + HexBytes(value.mBytes);
        }
        text += '\n';
    }
    return text;
}

bool SettingsStore::Parse(std::string_view text, Contents& contents, std::string* error)
{
    // All or nothing: one bad line empties the contents again, so a caller cannot take half a file
    // for the whole and write it back.
    contents = Contents();
    auto fail = [&](size_t lineNumber, const char* what) {
        if (error)
            *error = "line " + std::to_string(lineNumber) + ": " + what;
        contents = Contents();
        return false;
    };
    // One value a line: room for all of them at once, so the index never rehashes.
    const size_t lines = size_t(std::count(text.begin(), text.end(), '\n')) + 1;
    contents.mValues.reserve(lines);
    contents.mIndex.reserve(lines);
    size_t lineNumber = 0;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string_view::npos)
            end = text.size();
        std::string_view line = text.substr(pos, end - pos);
        // After a last line without a line feed this lies past the end, which stops the loop.
        pos = end + 1;
        ++lineNumber;
        // Accepts files saved with Windows line ends.
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (lineNumber == 1) {
            // The number in the header is part of the match, so a file with a different one counts
            // as malformed.
            if (line != kHeader)
                return fail(1, "not a settings file (no header)");
            continue;
        }
        if (line.empty())
            continue; // a blank line, as an editor may leave at the end
        Value value;
        if (!ParseLine(line, value))
            return fail(lineNumber, "not a value");
        contents.Set(std::move(value));
    }
    if (lineNumber == 0)
        return fail(1, "empty");
    return true;
}

SettingsStore::SettingsStore(std::string rootFolder) : mRootFolder(std::move(rootFolder)) {}

SettingsStore::~SettingsStore() = default;

std::string SettingsStore::Root() const
{
    // Asked on each call, so with no fixed root a change of XDG_CONFIG_HOME takes effect at once.
    return mRootFolder.empty() ? GetConfigHome() : mRootFolder;
}

// With root "/r", the key "SOFTWARE\A\B" gives "/r/A/B/settings.reg". An empty result means an
// unusable key path or no known root; callers test for it before touching the disk.
std::string SettingsStore::KeyFile(const std::string& keyPath)
{
    std::vector<std::string> components;
    const std::string root = Root();
    if (root.empty() || !KeyComponents(keyPath, components))
        return std::string();
    std::string file = root;
    for (const std::string& part : components)
        file += "/" + part;
    return file + "/" + kFileName;
}

void SettingsStore::SplitName(const std::string& keyPath, const std::string& name, std::string& fullKey,
                              std::string& valueName)
{
    // A name may carry a subkey: key "A" with name "Sub\Volume" becomes key "A\Sub" and value
    // "Volume". Reads and writes both come through here, so they reach the same file.
    const size_t slash = name.rfind('\\');
    if (slash == std::string::npos) {
        fullKey = keyPath;
        valueName = name;
        return;
    }
    fullKey = keyPath + "\\" + name.substr(0, slash);
    valueName = name.substr(slash + 1);
}

SettingsStore::Loaded SettingsStore::ReadKeyFile(const std::string& file) const
{
    Loaded loaded;
    struct stat info {};
    // lstat sees the name itself, so a link that leads nowhere is not taken for an absent file;
    // the open below fails and reports it as unreadable. Other errors also go on to the open,
    // which supplies the reason.
    if (::lstat(file.c_str(), &info) != 0 && (errno == ENOENT || errno == ENOTDIR))
        return loaded; // Absent (a file in place of a folder on the way makes the write fail)
    FileOpenError error;
    const int fd = OpenRegularFileForReading(file, &error);
    if (fd < 0) {
        loaded.mState = error.wrongKind ? SettingsFileState::NotAFile : SettingsFileState::Unreadable;
        loaded.mReason = error.reason;
        return loaded;
    }
    if (::fstat(fd, &info) != 0 || uint64_t(info.st_size) > mSizeLimit) {
        const bool large = uint64_t(info.st_size) > mSizeLimit;
        loaded.mState = large ? SettingsFileState::TooLarge : SettingsFileState::Unreadable;
        loaded.mReason = large ? "larger than " + std::to_string(mSizeLimit) + " bytes" : std::strerror(errno);
        ::close(fd);
        return loaded;
    }
    // Read to the end (the file may have grown since the size was taken), within the limit.
    std::string text;
    // One byte more than the size lets the read that finds the end run without growing the buffer
    // first.
    text.resize(size_t(info.st_size) + 1);
    size_t have = 0;
    for (;;) {
        if (have == text.size()) {
            if (text.size() > mSizeLimit)
                break;
            // One byte past the limit is enough to prove a file too large. With a limit of 1000
            // and a file of 900 bytes the buffer starts at 901 and can grow to 1001, no further.
            text.resize(std::min<uint64_t>(text.size() * 2, mSizeLimit + 1));
        }
        const ssize_t n = ::read(fd, text.data() + have, text.size() - have);
        // A signal came before any data did; this is no error of the file.
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            loaded.mState = SettingsFileState::Unreadable;
            loaded.mReason = std::strerror(errno);
            ::close(fd);
            return loaded;
        }
        if (n == 0)
            break;
        have += size_t(n);
    }
    ::close(fd);
    if (have > mSizeLimit) {
        loaded.mState = SettingsFileState::TooLarge;
        loaded.mReason = "larger than " + std::to_string(mSizeLimit) + " bytes";
        return loaded;
    }
    // Cuts off the unused tail, whose zero bytes would otherwise be parsed as text.
    text.resize(have);
    if (text.empty())
        return loaded; // an empty file holds nothing to keep: as if absent
    std::string why;
    if (!Parse(text, loaded.mContents, &why)) {
        loaded.mState = SettingsFileState::Malformed;
        loaded.mReason = why;
        return loaded;
    }
    loaded.mState = SettingsFileState::Good;
    return loaded;
}

bool SettingsStore::WriteKeyFile(const std::string& file, const Contents& contents) const
{
    const std::string text = Format(contents);
    // A file past the limit would not be read back.
    if (text.size() > mSizeLimit)
        return false;

    const std::string folder = FolderOf(file);
    if (!MakeFolders(folder))
        return false;
    // The temporary file lies in the target's own folder because rename cannot cross file systems.
    // The pid in its name lets RemoveStaleTemporaries see whether the writer still runs.
    std::string temp = file + kTempMark + std::to_string(::getpid()) + "-XXXXXX";
    // Writes the final name into `temp`, which the rename and the unlink below rely on.
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0)
        return false;
    // mkostemp creates the file with mode 0600, hence the fchmod. The fsync must come before the
    // rename, or a crash could leave the real name on a file whose data never reached the disk.
    bool ok = ::fchmod(fd, 0644) == 0 && WriteAllBytes(fd, text) && ::fsync(fd) == 0;
    // The close stands first so that it runs after a failure too; it can itself report a late
    // write error.
    ok = (::close(fd) == 0) && ok;
    // Readers see the old file or the new one, never a part. If anything failed, the old file is
    // untouched and only the temporary one is removed.
    if (ok && ::rename(temp.c_str(), file.c_str()) == 0) {
        SyncFolder(folder);
        return true;
    }
    ::unlink(temp.c_str());
    return false;
}

bool SettingsStore::Store(const std::string& file, const std::vector<Value>& changes)
{
    // Reads the file afresh, also at the end of a batch, so values that others saved in the
    // meantime are kept unless they are among the changes.
    Loaded loaded = ReadKeyFile(file);
    // A folder or a pipe under this name is not a damaged settings file, so it is left where it
    // is.
    if (loaded.mState == SettingsFileState::NotAFile)
        return false;
    if (loaded.mState != SettingsFileState::Absent && loaded.mState != SettingsFileState::Good) {
        // Replacing it would lose what it holds: it goes aside whole, the new file starts empty.
        std::string movedTo;
        if (!MoveAside(file, movedTo)) {
            std::fprintf(stderr, "Tolvane: %s (%s) cannot be moved aside: %s; not written\n", file.c_str(),
                         loaded.mReason.c_str(), std::strerror(errno));
            return false;
        }
        std::fprintf(stderr, "Tolvane: %s (%s) was moved aside to %s\n", file.c_str(), loaded.mReason.c_str(),
                     movedTo.c_str());
        loaded.mContents = Contents();
    }
    // Applied in order, so the last write to a name wins.
    for (const Value& value : changes)
        loaded.mContents.Set(value);
    return WriteKeyFile(file, loaded.mContents);
}

SettingsStore::Batch* SettingsStore::OwnBatch()
{
    // The caller holds the lock. For any thread but the owner the answer is null, so its reads see
    // the files and not the owner's uncommitted values.
    return mBatch && mBatch->mOwner == std::this_thread::get_id() ? mBatch.get() : nullptr;
}

SettingsStore::BatchFile& SettingsStore::BatchEntry(Batch& batch, const std::string& file)
{
    // Reads the file at its first use in the batch and not again. From then on mFound keeps the
    // state as it was found, while mView also takes the batch's own writes. The view starts empty
    // unless the file was good.
    auto it = batch.mFiles.find(file);
    if (it == batch.mFiles.end()) {
        BatchFile entry;
        entry.mFound = ReadKeyFile(file);
        if (entry.mFound.mState == SettingsFileState::Good)
            entry.mView = entry.mFound.mContents;
        it = batch.mFiles.emplace(file, std::move(entry)).first;
    }
    return it->second;
}

void SettingsStore::BeginBatch()
{
    std::lock_guard<std::mutex> lock(gStoreLock);
    // Nested calls on the owning thread only count up, and each needs its own CommitBatch.
    if (Batch* own = OwnBatch()) {
        ++own->mDepth;
        return;
    }
    // One batch per store at a time; a second thread's batch would have to wait for it,
    // and nothing here needs that: its writes simply go straight to disk.
    if (mBatch)
        return;
    mBatch = std::make_unique<Batch>();
    mBatch->mOwner = std::this_thread::get_id();
    mBatch->mDepth = 1;
}

bool SettingsStore::CommitBatch()
{
    std::lock_guard<std::mutex> lock(gStoreLock);
    Batch* own = OwnBatch();
    // Also the case of a thread whose BeginBatch found another thread's batch open: its writes are
    // already on disk.
    if (!own)
        return true;
    // An inner commit writes nothing, and its true says nothing about the disk; only the outermost
    // result does.
    if (--own->mDepth > 0)
        return true;
    bool ok = true;
    // Store comes before `ok`, so one failed file does not keep the others from being written.
    // Files that were only read have no changes and are not rewritten.
    for (auto& [file, entry] : own->mFiles)
        if (!entry.mChanges.empty())
            ok = Store(file, entry.mChanges) && ok;
    // The batch ends even after a failure, and the changes that failed are not kept for another
    // try.
    mBatch.reset();
    return ok;
}

bool SettingsStore::WriteValue(const std::string& keyPath, const std::string& name, uint32_t type,
                               const void* data, uint32_t length)
{
    if (length > 0 && !data)
        return false;
    // A Dword of another length is refused here, so ReadDword and the "dword:" form can rely on
    // four bytes.
    if (type == uint32_t(SettingsValueType::Dword) && length != 4)
        return false;
    std::string fullKey;
    std::string valueName;
    SplitName(keyPath, name, fullKey, valueName);
    const std::string file = KeyFile(fullKey);
    if (file.empty())
        return false;

    Value value;
    value.mName = valueName;
    value.mType = type;
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    value.mBytes.assign(bytes, bytes + length);
    if (type == uint32_t(SettingsValueType::String)) {
        // Kept up to the terminator: a string value is text.
        const auto nul = std::find(value.mBytes.begin(), value.mBytes.end(), uint8_t(0));
        value.mBytes.erase(nul, value.mBytes.end());
    }

    std::lock_guard<std::mutex> lock(gStoreLock);
    if (Batch* batch = OwnBatch()) {
        // Within a batch, true means that the value was accepted; an error from the disk shows up
        // in CommitBatch.
        BatchFile& entry = BatchEntry(*batch, file);
        if (entry.mFound.mState == SettingsFileState::NotAFile)
            return false;
        // The view serves later reads of this batch, and the list of changes is what Store merges
        // at the end. The copy goes first because the next line moves the value away.
        entry.mView.Set(value);
        entry.mChanges.push_back(std::move(value));
        return true;
    }
    return Store(file, {value});
}

bool SettingsStore::ReadValue(const std::string& keyPath, const std::string& name, uint32_t* type, void* data,
                              uint32_t* length)
{
    std::string fullKey;
    std::string valueName;
    SplitName(keyPath, name, fullKey, valueName);
    const std::string file = KeyFile(fullKey);
    if (file.empty())
        return false;
    Value found;
    {
        std::lock_guard<std::mutex> lock(gStoreLock);
        const Value* value = nullptr;
        Loaded loaded;
        if (Batch* batch = OwnBatch()) {
            value = BatchEntry(*batch, file).mView.Find(valueName);
        } else {
            loaded = ReadKeyFile(file);
            value = loaded.mContents.Find(valueName);
        }
        if (!value)
            return false;
        // Copied while the lock is held, because the pointer leads into the batch or into
        // `loaded`, which ends with this block.
        found = *value;
    }
    std::vector<uint8_t>& bytes = found.mBytes;
    // Strings are handed out with a terminator, so "abc" reports and needs 4 bytes.
    if (found.mType == uint32_t(SettingsValueType::String))
        bytes.push_back(0);
    if (type)
        *type = found.mType;
    // `length` is the buffer size on entry and the value's size on return, so it must be read
    // before it is overwritten. With no `data` the call only asks for the size; with too small a
    // buffer it fails, but type and size are already set.
    const uint32_t capacity = length ? *length : 0;
    if (length)
        *length = uint32_t(bytes.size());
    if (!data)
        return length != nullptr;
    if (capacity < bytes.size())
        return false;
    // An empty vector may have a null data pointer, which memcpy must not be given.
    if (!bytes.empty())
        std::memcpy(data, bytes.data(), bytes.size());
    return true;
}

bool SettingsStore::WriteDword(const std::string& keyPath, const std::string& name, uint32_t value)
{
    // Lowest byte first, the order that DwordOf and ReadDword put together again.
    const uint8_t bytes[4] = {uint8_t(value), uint8_t(value >> 8), uint8_t(value >> 16), uint8_t(value >> 24)};
    return WriteValue(keyPath, name, uint32_t(SettingsValueType::Dword), bytes, 4);
}

bool SettingsStore::WriteString(const std::string& keyPath, const std::string& name, const std::string& value)
{
    // The length includes the terminator. A zero byte inside the text ends the stored value there,
    // since WriteValue cuts at the first one.
    return WriteValue(keyPath, name, uint32_t(SettingsValueType::String), value.c_str(),
                      uint32_t(value.size() + 1));
}

bool SettingsStore::ReadDword(const std::string& keyPath, const std::string& name, uint32_t* value)
{
    uint32_t type = 0;
    uint8_t bytes[4];
    // A longer value does not fit and makes ReadValue fail; a shorter one is caught by the length
    // test. In both cases `*value` stays as it was.
    uint32_t length = sizeof bytes;
    if (!ReadValue(keyPath, name, &type, bytes, &length) || type != uint32_t(SettingsValueType::Dword) ||
        length != 4)
        return false;
    *value = uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24;
    return true;
}

bool SettingsStore::ReadString(const std::string& keyPath, const std::string& name, std::string* value)
{
    uint32_t type = 0;
    uint32_t length = 0;
    if (!ReadValue(keyPath, name, &type, nullptr, &length) || type != uint32_t(SettingsValueType::String))
        return false;
    // The lock is free between the two reads, so the value may change. If it grew, the second read
    // fails for lack of room; if it shrank, `length` now holds the new size. The last byte is the
    // added terminator and is left out of the result.
    std::vector<char> buffer(length);
    if (!ReadValue(keyPath, name, &type, buffer.data(), &length) || type != uint32_t(SettingsValueType::String))
        return false;
    *value = std::string(buffer.data(), length > 0 ? length - 1 : 0);
    return true;
}

bool SettingsStore::KeyExists(const std::string& keyPath)
{
    // Looks at folders on disk only, so a key written in an open batch may not exist until the
    // commit.
    const std::string file = KeyFile(keyPath);
    if (file.empty())
        return false;
    // Writing a subkey makes its parents too, as folders.
    struct stat info;
    return ::stat(FolderOf(file).c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

SettingsKeyStatus SettingsStore::CheckKey(const std::string& keyPath)
{
    SettingsKeyStatus status;
    status.file = KeyFile(keyPath);
    if (status.file.empty()) {
        // An unusable key path also reports Absent; the empty `file` tells it apart.
        status.state = SettingsFileState::Absent;
        return status;
    }
    std::lock_guard<std::mutex> lock(gStoreLock);
    const Loaded* loaded = nullptr;
    Loaded own;
    if (Batch* batch = OwnBatch()) {
        // Within a batch this is the state from the file's first use, not a new look at the disk.
        loaded = &BatchEntry(*batch, status.file).mFound;
    } else {
        own = ReadKeyFile(status.file);
        loaded = &own;
    }
    status.state = loaded->mState;
    status.reason = loaded->mReason;
    return status;
}

int SettingsStore::RemoveStaleTemporaries(const std::string& keyPath)
{
    const std::string file = KeyFile(keyPath);
    if (file.empty())
        return 0;
    const std::string folder = FolderOf(file);
    const std::string prefix = std::string(kFileName) + ".";
    std::lock_guard<std::mutex> lock(gStoreLock);
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return 0;
    // Names are gathered first and removed after the folder is closed, so the listing does not
    // change while it is being read.
    std::vector<std::string> stale;
    const time_t now = ::time(nullptr);
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name.compare(0, prefix.size(), prefix) != 0)
            continue;
        const std::string suffix = name.substr(prefix.size());
        const std::string path = folder + "/" + name;
        struct stat info {};
        if (::lstat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
            continue;
        // Signal 0 sends nothing and only asks whether the process exists. ESRCH alone proves it
        // gone; EPERM means that it lives under another user. An owner of 0 never reaches kill,
        // where it would mean our own process group.
        if (const pid_t owner = TemporaryOwner(suffix)) {
            // Our own pid is a writer of this process at work; another live pid is a running copy's.
            if (owner != ::getpid() && ::kill(owner, 0) != 0 && errno == ESRCH)
                stale.push_back(path);
        } else if (IsUnnamedTemporary(suffix) && now - info.st_mtime > kUnnamedTempAge) {
            stale.push_back(path);
        }
    }
    ::closedir(dir);
    // Counts only files that were really removed, so one that vanished meanwhile or could not be
    // deleted is left out.
    int removed = 0;
    for (const std::string& path : stale)
        removed += ::unlink(path.c_str()) == 0 ? 1 : 0;
    return removed;
}
