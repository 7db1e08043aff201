#pragma once
// The storage of a software surface or texture level: rows of 16- or 32-bit pixels.

#include "platform/gpu/Device.h"

#include <cstdint>
#include <cstdlib>
#include <new>
#include <vector>

namespace gpu::soft {

// Rows start on cache lines, so that wide loads of a row do not straddle two lines.
template <typename T>
struct LineAlignedAllocator {
    using value_type = T;
    LineAlignedAllocator() = default;
    template <typename U>
    LineAlignedAllocator(const LineAlignedAllocator<U>&) {}
    T* allocate(size_t n)
    {
        size_t bytes = (n * sizeof(T) + 63) / 64 * 64;
        void* p = std::aligned_alloc(64, bytes ? bytes : 64);
        if (!p)
            throw std::bad_alloc();
        return static_cast<T*>(p);
    }
    void deallocate(T* p, size_t) { std::free(p); }
    template <typename U>
    bool operator==(const LineAlignedAllocator<U>&) const { return true; }
};

struct PixelBuffer {
    Format format = Format::Unknown;
    int width = 0, height = 0;
    int pitch = 0; // bytes per row
    // Counts the times the pixels were handed out for writing (every Buffer() and lock):
    // the same count means the same pixels.
    uint64_t version = 0;
    std::vector<uint8_t, LineAlignedAllocator<uint8_t>> bytes;

    PixelBuffer(Format f, int w, int h)
        : format(f), width(w), height(h), pitch(w * BytesPerPixel(f)),
          bytes(static_cast<size_t>(pitch) * static_cast<size_t>(h))
    {
    }
    uint8_t* Row(int y) { return bytes.data() + static_cast<size_t>(y) * static_cast<size_t>(pitch); }
    const uint8_t* Row(int y) const { return bytes.data() + static_cast<size_t>(y) * static_cast<size_t>(pitch); }
    uint32_t* Row32(int y) { return reinterpret_cast<uint32_t*>(Row(y)); }
    const uint32_t* Row32(int y) const { return reinterpret_cast<const uint32_t*>(Row(y)); }
    bool Is32() const { return BytesPerPixel(format) == 4; }

    // Reads and writes whole rows as 0xAARRGGBB, whatever the stored format.
    void ReadArgb(int x, int y, int count, uint32_t* out) const;
    void WriteArgb(int x, int y, int count, const uint32_t* in);
};

uint32_t ToArgb(Format format, uint32_t stored);
uint32_t FromArgb(Format format, uint32_t argb);

} // namespace gpu::soft
