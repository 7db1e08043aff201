#pragma once
// base/: the services every layer uses, on nothing but the platform layer and the standard library.
// A byte container with a bit length and read/write cursors; carries a file's bytes
// into the crash report upload.

#include <cstdint>
#include <vector>

class Buffer {
public:
    Buffer() = default;
    virtual ~Buffer() = default;

    void Clear();
    // Replaces the bytes with a copy of `count` bytes; the cursors stay as they are.
    void SetData(const uint8_t* data, int count);
    // Null when the buffer is empty.
    const uint8_t* GetData() const;
    int GetByteLength() const;

    std::vector<uint8_t> mBytes;
    int32_t mBitLength = 0;
    int32_t mReadCursor = 0;
    int32_t mWriteCursor = 0;
};
