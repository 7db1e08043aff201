/*
 * Puts test files and packs on disk. WritePack has BuildPack assemble the bytes through a
 * PakWriter and hands them to WriteFile, which creates folders as needed. A file the writer
 * refuses is thrown as an exception, so the test fails with the writer's reason.
 */
#include "ResourceTestFiles.h"

#include <fstream>
#include <iterator>
#include <stdexcept>

namespace fs = std::filesystem;

namespace restest {

void WriteFile(const std::string& path, const std::string& bytes)
{
    fs::path p(path);
    // A bare file name has an empty parent path.
    if (p.has_parent_path())
        fs::create_directories(p.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::vector<uint8_t> Bytes(const std::string& s)
{
    return std::vector<uint8_t>(s.begin(), s.end());
}

std::vector<uint8_t> BuildPack(const FileList& files, uint64_t fileTime)
{
    PakWriter writer;
    for (const auto& [name, data] : files) {
        std::string error;
        if (!writer.AddFile(name, Bytes(data), fileTime, &error))
            throw std::runtime_error(error);
    }
    return writer.Build();
}

void WritePack(const std::string& path, const FileList& files)
{
    std::vector<uint8_t> pack = BuildPack(files);
    WriteFile(path, std::string(pack.begin(), pack.end()));
}

}  // namespace restest
