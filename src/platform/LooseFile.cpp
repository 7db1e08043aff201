/*
 * Finds files by names written for a Windows disk and reports their data in Windows terms.
 * ResolveLoosePath repairs the spelling of a path against the real folder listings. A search
 * resolves its folder the same way, takes one sorted list of names, and then steps through that
 * list, matching each name against the pattern and reading the file's data only on a match.
 */
#include "platform/LooseFile.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <vector>

namespace {

constexpr int64_t kFileTimeUnixEpoch = 116444736000000000LL;  // 1970-01-01 in FILETIME units

char LowerAscii(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool EqualNoCase(const std::string& a, const std::string& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (LowerAscii(a[i]) != LowerAscii(b[i]))
            return false;
    return true;
}

bool Exists(const std::string& path)
{
    struct stat st {};
    // lstat does not follow links, so a link whose target is gone still counts as an existing
    // name.
    return ::lstat(path.c_str(), &st) == 0;
}

std::vector<std::string> ListFolder(const std::string& folder)
{
    std::vector<std::string> names;
    DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
    if (!dir)
        return names;
    while (dirent* e = ::readdir(dir)) {
        std::string n = e->d_name;
        if (n != "." && n != "..")
            names.push_back(std::move(n));
    }
    ::closedir(dir);
    // readdir gives no fixed order. Sorting makes searches repeatable and settles which of two
    // names differing only in case is chosen: uppercase sorts first, so "Data" wins over "data".
    std::sort(names.begin(), names.end());
    return names;
}

std::string JoinPath(const std::string& folder, const std::string& name)
{
    if (folder.empty())
        return name;
    if (folder.back() == '/')
        return folder + name;
    return folder + "/" + name;
}

bool FillFindData(const std::string& folder, const std::string& name, FileFindData& out)
{
    struct stat st {};
    // stat follows links, so a broken link fails here and the search passes over it. out is not
    // touched in that case.
    if (::stat(JoinPath(folder, name).c_str(), &st) != 0)
        return false;
    out.mFileName = name;
    out.mCreationTime = UnixTimeToFileTime(st.st_ctim.tv_sec, st.st_ctim.tv_nsec);
    out.mLastAccessTime = UnixTimeToFileTime(st.st_atim.tv_sec, st.st_atim.tv_nsec);
    out.mLastWriteTime = UnixTimeToFileTime(st.st_mtim.tv_sec, st.st_mtim.tv_nsec);
    out.mFileSize = S_ISDIR(st.st_mode) ? 0 : static_cast<uint64_t>(st.st_size);
    out.mAttributes = S_ISDIR(st.st_mode) ? kFileAttributeDirectory : kFileAttributeNormal;
    return true;
}

// Matches the pattern from pi against the name from ni, and succeeds only when both are used up
// together or the pattern ends in '*'.
bool MatchFrom(const std::string& p, size_t pi, const std::string& n, size_t ni)
{
    while (pi < p.size()) {
        if (p[pi] == '*') {
            while (pi < p.size() && p[pi] == '*')
                ++pi;
            if (pi == p.size())
                return true;
            // Tries each possible length for the star, including the whole rest of the name. With
            // "*.tx?" and "a.b.txt", the dot at index 1 fails on 'b' against 't', and the one at
            // index 3 matches.
            for (size_t k = ni; k <= n.size(); ++k)
                if (MatchFrom(p, pi, n, k))
                    return true;
            return false;
        }
        if (ni >= n.size())
            return false;
        if (p[pi] != '?' && LowerAscii(p[pi]) != LowerAscii(n[ni]))
            return false;
        ++pi;
        ++ni;
    }
    return ni == n.size();
}

}  // namespace

std::string ResolveLoosePath(const std::string& name)
{
    std::string path = name;
    std::replace(path.begin(), path.end(), '\\', '/');
    if (path.empty() || Exists(path))
        return path;

    // Empty components are dropped, so "a//b/" becomes "a" and "b" and the result has no trailing
    // slash.
    std::vector<std::string> parts;
    size_t start = 0;
    while (start <= path.size()) {
        size_t slash = path.find('/', start);
        if (slash == std::string::npos)
            slash = path.size();
        if (slash > start)
            parts.push_back(path.substr(start, slash - start));
        start = slash + 1;
    }
    std::string result = path[0] == '/' ? "/" : "";
    bool matching = true;
    // Rebuilds the path from the left. With "images/logo.png" on disk, "Images\Logo.PNG" first
    // becomes "images" and then "images/logo.png". Once a component has no match, it and the rest
    // are appended as given without further lookups.
    for (const std::string& part : parts) {
        std::string next = JoinPath(result, part);
        if (matching && !Exists(next)) {
            matching = false;
            if (part != "." && part != "..") {
                for (const std::string& candidate : ListFolder(result)) {
                    if (EqualNoCase(candidate, part)) {
                        next = JoinPath(result, candidate);
                        matching = true;
                        break;
                    }
                }
            }
        }
        result = next;
    }
    return result;
}

uint64_t UnixTimeToFileTime(int64_t seconds, int64_t nanoseconds)
{
    // A file time outside what FILETIME can hold (a stamp far in the future) saturates.
    int64_t t = 0;
    if (__builtin_mul_overflow(seconds, int64_t{10000000}, &t) ||
        __builtin_add_overflow(t, nanoseconds / 100 + kFileTimeUnixEpoch, &t))
        return seconds < 0 ? 0 : UINT64_MAX;
    // Times before 1601 would be negative and become 0. One second and 500 nanoseconds after 1970
    // gives 116444736010000005.
    return t < 0 ? 0 : static_cast<uint64_t>(t);
}

int64_t FileTimeToUnixSeconds(uint64_t fileTime)
{
    // Dividing before subtracting rounds down on both sides of 1970: one unit before the epoch
    // gives 11644473599 - 11644473600 = -1. It also brings any 64-bit input into the signed range.
    int64_t t = static_cast<int64_t>(fileTime / 10000000ULL) - kFileTimeUnixEpoch / 10000000LL;
    return t;
}

bool GetLooseFileTime(const std::string& path, uint64_t& fileTime)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return false;
    fileTime = UnixTimeToFileTime(st.st_mtim.tv_sec, st.st_mtim.tv_nsec);
    return true;
}

bool MatchWildcard(const std::string& pattern, const std::string& name)
{
    // Taken literally, this pattern would demand a dot and miss names such as "README".
    if (pattern == "*.*")
        return true;
    return MatchFrom(pattern, 0, name, 0);
}

// The state of one search. The names are a snapshot from the start, so a file created later is not
// found, and one deleted meanwhile is skipped when its data cannot be read.
class FileFind {
public:
    std::string mFolder;
    std::string mPattern;
    std::vector<std::string> mNames;
    size_t mNext = 0;

    bool Advance(FileFindData& out)
    {
        while (mNext < mNames.size()) {
            // The position moves on before the test, so the next call resumes after this name
            // whether it matched or not.
            const std::string& n = mNames[mNext++];
            if (MatchWildcard(mPattern, n) && FillFindData(mFolder, n, out))
                return true;
        }
        return false;
    }
};

FileFind* FileFindFirst(const std::string& pattern, FileFindData& out)
{
    std::string p = pattern;
    std::replace(p.begin(), p.end(), '\\', '/');
    auto find = std::make_unique<FileFind>();
    size_t slash = p.rfind('/');
    if (slash == std::string::npos) {
        find->mPattern = p;
    } else {
        find->mFolder = slash == 0 ? "/" : ResolveLoosePath(p.substr(0, slash));
        find->mPattern = p.substr(slash + 1);
    }
    find->mNames = ListFolder(find->mFolder);
    // Without a match the search is freed here and there is nothing to close; otherwise the caller
    // owns it until FileFindClose.
    if (!find->Advance(out))
        return nullptr;
    return find.release();
}

bool FileFindNext(FileFind* find, FileFindData& out)
{
    return find && find->Advance(out);
}

void FileFindClose(FileFind* find)
{
    delete find;
}
