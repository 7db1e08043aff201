#pragma once
// A read-only memory map of a whole file, in place of a Win32 file mapping with
// a read-only view. Honours: open an existing file, map all of it, unmap on
// destruction. Leaves out: writable views, partial views, sharing flags.

#include <cstddef>
#include <cstdint>
#include <string>

class MappedFile {
public:
    MappedFile() = default;
    ~MappedFile();
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;

    // False when the file is missing, unreadable, not a regular file or cannot be mapped;
    // Error() then says which. A named pipe or a device is refused without waiting on it.
    bool Open(const std::string& path);
    const std::string& Error() const { return mError; }
    void Close();

    const uint8_t* Data() const { return mData; }
    uint64_t Size() const { return mSize; }
    bool IsOpen() const { return mOpen; }

private:
    const uint8_t* mData = nullptr;
    uint64_t mSize = 0;
    bool mOpen = false;
    std::string mError;
};
