#pragma once
// The byte layout of a pack file ("main.pak"), shared by the reader and the
// writer: magic, version, a directory of named records ended by an end record,
// then the stored files back to back; every byte XORed with kPakXorKey.

#include <cstdint>
#include <string>
#include <vector>

constexpr uint32_t kPakMagic = 0xBAC04AC0u;
constexpr uint32_t kPakVersion = 0;
// Obfuscation only, not protection: it keeps casual tools from showing the data.
constexpr uint8_t kPakXorKey = 0xF7;
constexpr uint8_t kPakEndRecordFlag = 0x80;
constexpr size_t kPakMaxNameLength = 255;

struct PakDirectoryRecord {
    std::string mName;      // as stored, case kept
    uint32_t mSize = 0;
    uint64_t mFileTime = 0; // Windows FILETIME
    uint64_t mStart = 0;    // offset of the first data byte from the start of the file
};

// Reads the directory of a whole pack file (still XORed). False, with a reason in
// error when given, for a wrong magic or version, a truncated directory, a missing
// end record or a record whose data would run past the end of the file.
bool ParsePakDirectory(const uint8_t* data, uint64_t size, std::vector<PakDirectoryRecord>& records,
                       uint64_t& dataStart, std::string* error = nullptr);
