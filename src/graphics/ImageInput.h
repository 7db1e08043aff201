#pragma once
// The byte source the image decoders read from: an opened data file (pack
// entry or loose file) or a block of memory (tests, fuzzing).

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

class ImageInput {
public:
    virtual ~ImageInput() = default;
    // Reads up to size bytes; returns how many were read (0 at the end).
    virtual size_t Read(void* buffer, size_t size) = 0;

    // Reads exactly size bytes; false on a short read.
    bool ReadExact(void* buffer, size_t size) { return Read(buffer, size) == size; }
    // Reads and drops count bytes; false when the data ends first.
    bool Skip(size_t count);
};

class MemoryImageInput : public ImageInput {
public:
    MemoryImageInput(const uint8_t* data, size_t size) : mData(data), mSize(size) {}
    size_t Read(void* buffer, size_t size) override;

private:
    const uint8_t* mData;
    size_t mSize;
    size_t mPos = 0;
};

// Opens a data file for reading ("rb") the way every data file is opened;
// null when it cannot be opened.
std::unique_ptr<ImageInput> OpenImageInput(const std::string& fileName);
