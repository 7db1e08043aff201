#pragma once
// Small helpers of the resource tests: a scoped working folder, file writes that
// make their folders, and a pack built in memory from name/content pairs.

#include "resources/PakWriter.h"

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace restest {

// Changes the working folder for the lifetime of the object.
class ScopedCurrentFolder {
public:
    explicit ScopedCurrentFolder(const std::filesystem::path& folder);
    ~ScopedCurrentFolder();

private:
    std::filesystem::path mOld;
};

void WriteFile(const std::string& path, const std::string& bytes);
std::vector<uint8_t> Bytes(const std::string& s);

using FileList = std::vector<std::pair<std::string, std::string>>;
std::vector<uint8_t> BuildPack(const FileList& files, uint64_t fileTime = 0);
void WritePack(const std::string& path, const FileList& files);

}  // namespace restest
