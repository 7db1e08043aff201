/*
 * Supplies bytes to the decoders from memory or from a pack stream behind one Read call. Skip is
 * built on Read alone, so it works for either source. OpenImageInput wraps an opened stream in an
 * object that closes it when destroyed.
 */
#include "graphics/ImageInput.h"

#include "resources/PakInterface.h"

#include <algorithm>
#include <cstring>

bool ImageInput::Skip(size_t count)
{
    uint8_t scratch[512];
    while (count > 0) {
        // Skipping 1000 bytes reads 512 and then 488 into the scratch buffer.
        size_t step = std::min(count, sizeof(scratch));
        if (Read(scratch, step) != step)
            return false;
        count -= step;
    }
    return true;
}

size_t MemoryImageInput::Read(void* buffer, size_t size)
{
    // mPos never passes mSize, so the subtraction cannot wrap; at the end it gives 0.
    size_t n = std::min(size, mSize - mPos);
    if (n > 0)
        std::memcpy(buffer, mData + mPos, n);
    mPos += n;
    return n;
}

namespace {

// A data file through the pack-file calls: an entry of "main.pak" or the loose file.
class PakImageInput : public ImageInput {
public:
    explicit PakImageInput(PakStream* stream) : mStream(stream) {}
    ~PakImageInput() override { PakFClose(mStream); }
    size_t Read(void* buffer, size_t size) override
    {
        size_t total = 0;
        auto* out = static_cast<uint8_t*>(buffer);
        while (total < size) {
            // PakFRead takes its count as an int, so larger requests are split into steps of at
            // most 1 << 30 bytes.
            int step = int(std::min<size_t>(size - total, 1 << 30));
            int got = PakFRead(out + total, 1, step, mStream);
            if (got <= 0)
                break;
            total += size_t(got);
        }
        return total;
    }

private:
    PakStream* mStream;
};

} // namespace

std::unique_ptr<ImageInput> OpenImageInput(const std::string& fileName)
{
    PakStream* stream = PakFOpen(fileName.c_str(), "rb");
    if (!stream)
        return nullptr;
    return std::make_unique<PakImageInput>(stream);
}
