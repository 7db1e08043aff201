#pragma once
// Loose files on a case-sensitive disk, found the way the program's data names
// expect from a Windows file system. Honours: '\' and '/' as separators, a name
// whose exact spelling is missing found component by component without regard to
// ASCII case, file times as Windows FILETIME values, and a directory search with
// '*' and '?' wildcards (FindFirstFileA/FindNextFileA/FindClose). Leaves out:
// drive letters, short names, the "." and ".." entries of a search, attributes
// other than folder and normal.

#include <cstdint>
#include <memory>
#include <string>

// '\' becomes '/'; when the exact path does not exist, each missing component is
// matched case-insensitively against its folder. What cannot be matched is kept.
std::string ResolveLoosePath(const std::string& name);

// 100-nanosecond intervals since 1601-01-01 UTC.
uint64_t UnixTimeToFileTime(int64_t seconds, int64_t nanoseconds);
// Seconds since 1970 (rounded down) of a FILETIME value.
int64_t FileTimeToUnixSeconds(uint64_t fileTime);
// The last write time of a file as FILETIME; false when it cannot be read.
bool GetLooseFileTime(const std::string& path, uint64_t& fileTime);

constexpr uint32_t kFileAttributeDirectory = 0x10;
constexpr uint32_t kFileAttributeNormal = 0x80;

struct FileFindData {
    std::string mFileName;
    uint64_t mCreationTime = 0;
    uint64_t mLastAccessTime = 0;
    uint64_t mLastWriteTime = 0;
    uint64_t mFileSize = 0;
    uint32_t mAttributes = 0;
};

// True when name matches a Windows-style wildcard pattern ('*', '?', "*.*" = all),
// compared without regard to ASCII case.
bool MatchWildcard(const std::string& pattern, const std::string& name);

class FileFind;
// Null when nothing matches (INVALID_HANDLE_VALUE); else the first match in out.
FileFind* FileFindFirst(const std::string& pattern, FileFindData& out);
bool FileFindNext(FileFind* find, FileFindData& out);
void FileFindClose(FileFind* find);
