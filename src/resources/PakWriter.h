#pragma once
// Builds a pack file in memory: the pack builder tool writes it to disk, tests
// feed it to PakInterface. Names are stored as the reader finds them: relative,
// '\' between folders, no empty, "." or ".." parts, at most 255 bytes.

#include <cstdint>
#include <string>
#include <vector>

class PakWriter {
public:
    // Adds one file; '/' in the name is turned into '\'. False, with the reason in
    // error, for a name that the reader could not find or a duplicate (ignoring case).
    bool AddFile(const std::string& name, std::vector<uint8_t> data, uint64_t fileTime, std::string* error = nullptr);

    // The whole pack file, XORed, in the order the files were added. Empty when
    // the stored files would not fit the format's 32-bit sizes.
    std::vector<uint8_t> Build() const;

    size_t GetFileCount() const { return mFiles.size(); }

    // Why a name cannot be stored, or empty when it can (after '/' became '\').
    static std::string CheckName(const std::string& name);

private:
    struct File {
        std::string mName;
        std::string mKey;
        std::vector<uint8_t> mData;
        uint64_t mFileTime;
    };
    std::vector<File> mFiles;
};
