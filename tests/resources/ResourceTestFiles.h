#pragma once
// Small helpers of the resource tests: a scoped working folder, file writes that
// make their folders, and a pack built in memory from name/content pairs.

#include "resources/PakWriter.h"
#include "support/TempFolder.h"

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace restest {

using ::ScopedCurrentFolder;

void WriteFile(const std::string& path, const std::string& bytes);
std::vector<uint8_t> Bytes(const std::string& s);

using FileList = std::vector<std::pair<std::string, std::string>>;
std::vector<uint8_t> BuildPack(const FileList& files, uint64_t fileTime = 0);
void WritePack(const std::string& path, const FileList& files);

}  // namespace restest
