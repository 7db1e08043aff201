// GIF reading, first image only, with our own LZW decoder.
#include <cstring>
#include <memory>
#include <vector>

#include "graphics/ImageFiles.h"

namespace {

constexpr int kMaxCodes = 4096;

bool ReadU8(ImageInput& input, int& value)
{
    uint8_t byte;
    if (!input.ReadExact(&byte, 1))
        return false;
    value = byte;
    return true;
}

// Little-endian: the bytes 0x40 0x01 give 0x0140, which is 320.
bool ReadU16(ImageInput& input, int& value)
{
    uint8_t bytes[2];
    if (!input.ReadExact(bytes, 2))
        return false;
    value = bytes[0] | bytes[1] << 8;
    return true;
}

// The low three bits of flags set the entry count: 0 gives 2 entries, 7 gives 256, the size of
// both rgb and the caller's palette. Entries are stored opaque, and those past count stay as they
// were.
bool ReadColorTable(ImageInput& input, int flags, uint32_t* palette)
{
    int count = 1 << ((flags & 7) + 1);
    uint8_t rgb[256 * 3];
    if (!input.ReadExact(rgb, size_t(count) * 3))
        return false;
    for (int i = 0; i < count; ++i)
        palette[i] = 0xFF000000u | uint32_t(rgb[i * 3]) << 16 | uint32_t(rgb[i * 3 + 1]) << 8 | rgb[i * 3 + 2];
    return true;
}

// Skips data sub-blocks up to and including the terminating empty one.
bool SkipSubBlocks(ImageInput& input)
{
    for (;;) {
        int length;
        if (!ReadU8(input, length))
            return false;
        if (length == 0)
            return true;
        if (!input.Skip(size_t(length)))
            return false;
    }
}

// Reads an extension after its introducer; a graphic control block may name
// the transparent index.
bool ReadExtension(ImageInput& input, int& transparent)
{
    int label;
    if (!ReadU8(input, label))
        return false;
    if (label == 0xF9) {
        int length;
        if (!ReadU8(input, length))
            return false;
        // A zero length is already the terminating empty block, so SkipSubBlocks must not run: it
        // would eat the data that follows.
        if (length == 0)
            return true;
        uint8_t block[255];
        if (!input.ReadExact(block, size_t(length)))
            return false;
        // Bit 0 says that the fourth byte is a transparent index. Without it, the value from an
        // earlier extension stays.
        if (length >= 4 && (block[0] & 1))
            transparent = block[3];
    }
    return SkipSubBlocks(input);
}

// LSB-first variable-width codes out of the image's data sub-blocks.
class CodeReader {
public:
    explicit CodeReader(ImageInput& input) : mInput(input) {}

    // -1 when the data ends (end of file or an empty sub-block).
    int Next(int width)
    {
        // Bytes are added above the bits still held. As width is at most 12, no more than 19 bits
        // are held at once, which fits mBits. With width 9 and the bytes 0x01 0x02, 0x201 is held;
        // the code is its low 9 bits, 1, and 7 bits stay for the next call.
        while (mBitCount < width) {
            if (mBlockPos == mBlockLength && !NextBlock())
                return -1;
            mBits |= uint32_t(mBlock[mBlockPos++]) << mBitCount;
            mBitCount += 8;
        }
        int code = int(mBits & ((1u << width) - 1));
        mBits >>= width;
        mBitCount -= width;
        return code;
    }

private:
    bool NextBlock()
    {
        if (mEnded)
            return false;
        int length;
        if (!ReadU8(mInput, length) || length == 0 || !mInput.ReadExact(mBlock, size_t(length))) {
            mEnded = true;
            return false;
        }
        mBlockLength = length;
        mBlockPos = 0;
        return true;
    }

    ImageInput& mInput;
    uint8_t mBlock[255] = {};
    int mBlockLength = 0;
    int mBlockPos = 0;
    uint32_t mBits = 0;
    int mBitCount = 0;
    bool mEnded = false;
};

// Places decoded indices row by row, in the four passes when interlaced, and
// stops at width x height.
class PixelSink {
public:
    PixelSink(ImageData& image, const uint32_t* palette, int transparent, bool interlaced)
        : mBits(image.GetBits()), mWidth(image.GetWidth()), mHeight(image.GetHeight()), mPalette(palette),
          mTransparent(transparent), mInterlaced(interlaced)
    {
    }

    bool Full() const { return mY >= mHeight; }

    void Put(int index)
    {
        if (Full())
            return;
        mBits[size_t(mY) * size_t(mWidth) + size_t(mX)] = index == mTransparent ? 0 : mPalette[index];
        if (++mX < mWidth)
            return;
        mX = 0;
        if (!mInterlaced) {
            ++mY;
            return;
        }
        static const int kStart[4] = {0, 4, 2, 1};
        static const int kStep[4] = {8, 8, 4, 2};
        // When a pass runs off the bottom, later passes are tried until one starts inside the
        // image. With a height of 3 the rows come as 0, 2, 1: pass 1 would start at 4 and is
        // skipped, pass 2 starts at 2 and pass 3 at 1.
        mY += kStep[mPass];
        while (mY >= mHeight && ++mPass < 4)
            mY = kStart[mPass];
        if (mPass >= 4)
            mY = mHeight;
    }

private:
    uint32_t* mBits;
    int mWidth;
    int mHeight;
    const uint32_t* mPalette;
    int mTransparent;
    bool mInterlaced;
    int mX = 0;
    int mY = 0;
    int mPass = 0;
};

// A table entry is the string of an earlier code (prefix) plus one index (suffix), so a string is
// read from its end to its start. Codes below clear stand for themselves. Bad data ends the
// decoding without a report and leaves the pixels put so far.
void DecodeLzw(ImageInput& input, int minCodeSize, PixelSink& sink)
{
    const int clear = 1 << minCodeSize;
    const int end = clear + 1;
    std::vector<uint16_t> prefix(kMaxCodes);
    std::vector<uint8_t> suffix(kMaxCodes);
    std::vector<uint8_t> stack(kMaxCodes + 1);
    for (int i = 0; i < clear; ++i)
        suffix[size_t(i)] = uint8_t(i);

    CodeReader reader(input);
    int width = minCodeSize + 1;
    int next = clear + 2;
    int previous = -1;
    uint8_t firstChar = 0;
    while (!sink.Full()) {
        int code = reader.Next(width);
        if (code < 0 || code == end)
            return;
        if (code == clear) {
            width = minCodeSize + 1;
            next = clear + 2;
            previous = -1;
            continue;
        }
        if (previous < 0) {
            // Right after a clear only a literal can stand.
            if (code >= clear)
                return;
            sink.Put(code);
            previous = code;
            firstChar = uint8_t(code);
            continue;
        }
        // A code may name at most the entry about to be made; a higher one has no string yet.
        if (code > next)
            return;
        int top = 0;
        int walk = code;
        // The code names the entry that this very step adds: the previous string plus its own
        // first index. With minCodeSize 2, the codes 4, 1, 6 put 1 and then 1 1, as 6 becomes the
        // string 1 followed by 1.
        if (code == next) {
            stack[size_t(top++)] = firstChar;
            walk = previous;
        }
        while (walk >= clear) {
            stack[size_t(top++)] = suffix[size_t(walk)];
            walk = prefix[size_t(walk)];
        }
        firstChar = uint8_t(walk);
        stack[size_t(top++)] = firstChar;
        while (top > 0)
            sink.Put(stack[size_t(--top)]);

        if (next >= kMaxCodes)
            return;
        prefix[size_t(next)] = uint16_t(previous);
        suffix[size_t(next)] = firstChar;
        ++next;
        // The width grows once the next entry needs another bit: at width 3, making entry 7 brings
        // next to 8, and codes are then read with 4 bits.
        if (next == (1 << width) && width < 12)
            ++width;
        previous = code;
    }
}

} // namespace

ImageData* DecodeGIFImage(ImageInput& input)
{
    uint8_t signature[6];
    if (!input.ReadExact(signature, 6))
        return nullptr;
    if (std::memcmp(signature, "GIF87", 5) != 0 && std::memcmp(signature, "GIF89", 5) != 0)
        return nullptr;
    int screenWidth, screenHeight, flags, background, aspect;
    if (!ReadU16(input, screenWidth) || !ReadU16(input, screenHeight) || !ReadU8(input, flags) ||
        !ReadU8(input, background) || !ReadU8(input, aspect))
        return nullptr;
    // Indices past the colour table read as transparent black.
    uint32_t palette[256] = {};
    if ((flags & 0x80) && !ReadColorTable(input, flags, palette))
        return nullptr;

    int transparent = -1;
    for (;;) {
        int introducer;
        // The trailer before an image means there is nothing to decode. Bytes that start no known
        // block are passed over one at a time.
        if (!ReadU8(input, introducer) || introducer == ';')
            return nullptr;
        if (introducer == '!') {
            if (!ReadExtension(input, transparent))
                return nullptr;
        } else if (introducer == ',') {
            break;
        }
    }

    int left, top, width, height, imageFlags;
    if (!ReadU16(input, left) || !ReadU16(input, top) || !ReadU16(input, width) || !ReadU16(input, height) ||
        !ReadU8(input, imageFlags))
        return nullptr;
    if (imageFlags & 0x80) {
        // The local table replaces the global one entirely; without the clearing, a shorter one
        // would leave global colours in the upper entries.
        std::memset(palette, 0, sizeof(palette));
        if (!ReadColorTable(input, imageFlags, palette))
            return nullptr;
    }
    if (width == 0 || height == 0)
        return nullptr;
    int minCodeSize;
    // The limit of 8 keeps every index within a byte and within the 256 palette entries.
    if (!ReadU8(input, minCodeSize) || minCodeSize < 2 || minCodeSize > 8)
        return nullptr;

    auto image = std::make_unique<ImageData>();
    if (!image->Allocate(width, height))
        return nullptr;
    PixelSink sink(*image, palette, transparent, (imageFlags & 0x40) != 0);
    DecodeLzw(input, minCodeSize, sink);
    // Data that breaks off early still yields the image, since DecodeLzw returns no result. The
    // caller takes ownership.
    return image.release();
}
