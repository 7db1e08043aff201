#pragma once
// Small helpers of the resource tests: a private temporary folder, whole-file
// reads and writes, and a pack built in memory from name/content pairs.

#include "resources/PakWriter.h"

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace restest {

// A fresh folder under the system temp folder, removed with everything in it.
class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    const std::filesystem::path& Path() const { return mPath; }
    std::string operator/(const std::string& rel) const { return (mPath / rel).string(); }

private:
    std::filesystem::path mPath;
};

// Changes the working folder for the lifetime of the object.
class ScopedCurrentFolder {
public:
    explicit ScopedCurrentFolder(const std::filesystem::path& folder);
    ~ScopedCurrentFolder();

private:
    std::filesystem::path mOld;
};

void WriteFile(const std::string& path, const std::string& bytes);
std::string ReadFile(const std::string& path);
std::vector<uint8_t> Bytes(const std::string& s);

using FileList = std::vector<std::pair<std::string, std::string>>;
std::vector<uint8_t> BuildPack(const FileList& files, uint64_t fileTime = 0);
void WritePack(const std::string& path, const FileList& files);

}  // namespace restest
