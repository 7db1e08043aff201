#include "graphics/ImageInput.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

bool ImageInput::Skip(size_t count)
{
    uint8_t scratch[512];
    while (count > 0) {
        size_t step = std::min(count, sizeof(scratch));
        if (Read(scratch, step) != step)
            return false;
        count -= step;
    }
    return true;
}

size_t MemoryImageInput::Read(void* buffer, size_t size)
{
    size_t n = std::min(size, mSize - mPos);
    if (n > 0)
        std::memcpy(buffer, mData + mPos, n);
    mPos += n;
    return n;
}

namespace {

class FileImageInput : public ImageInput {
public:
    explicit FileImageInput(std::FILE* file) : mFile(file) {}
    ~FileImageInput() override { std::fclose(mFile); }
    size_t Read(void* buffer, size_t size) override { return std::fread(buffer, 1, size, mFile); }

private:
    std::FILE* mFile;
};

} // namespace

std::unique_ptr<ImageInput> OpenImageInput(const std::string& fileName)
{
    std::FILE* file = std::fopen(fileName.c_str(), "rb");
    if (!file)
        return nullptr;
    return std::make_unique<FileImageInput>(file);
}
