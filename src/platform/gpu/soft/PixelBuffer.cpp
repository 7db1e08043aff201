/*
 * Converts between stored pixel formats and 0xAARRGGBB, one pixel at a time or in runs within a
 * row. ReadArgb and WriteArgb copy A8R8G8B8 directly and send other formats through ToArgb and
 * FromArgb.
 */
#include "platform/gpu/soft/PixelBuffer.h"

#include <cstring>

namespace gpu::soft {

uint32_t ToArgb(Format format, uint32_t v)
{
    switch (format) {
    case Format::A8R8G8B8: return v;
    case Format::X8R8G8B8: return v | 0xFF000000u;
    case Format::R5G6B5: {
        uint32_t r = (v >> 11) & 31, g = (v >> 5) & 63, b = v & 31;
        // The top bits are repeated at the bottom so that the full range is reached: red 31
        // becomes 255 and red 16 becomes 132.
        return 0xFF000000u | ((r << 3 | r >> 2) << 16) | ((g << 2 | g >> 4) << 8) | (b << 3 | b >> 2);
    }
    case Format::A4R4G4B4: {
        uint32_t a = (v >> 12) & 15, r = (v >> 8) & 15, g = (v >> 4) & 15, b = v & 15;
        // Multiplying by 17 repeats the four bits: 8 becomes 136, 15 becomes 255.
        return (a * 17) << 24 | (r * 17) << 16 | (g * 17) << 8 | (b * 17);
    }
    default: return 0;
    }
}

uint32_t FromArgb(Format format, uint32_t c)
{
    switch (format) {
    case Format::A8R8G8B8: return c;
    case Format::X8R8G8B8: return c | 0xFF000000u;
    // Low bits are cut off without rounding, and alpha is lost.
    case Format::R5G6B5: return ((c >> 8) & 0xF800) | ((c >> 5) & 0x07E0) | ((c >> 3) & 0x001F);
    case Format::A4R4G4B4:
        return ((c >> 16) & 0xF000) | ((c >> 12) & 0x0F00) | ((c >> 8) & 0x00F0) | ((c >> 4) & 0x000F);
    default: return 0;
    }
}

// Nothing is clipped: x + count must stay within the width and y within the height.
void PixelBuffer::ReadArgb(int x, int y, int count, uint32_t* out) const
{
    if (format == Format::A8R8G8B8) {
        std::memcpy(out, Row32(y) + x, static_cast<size_t>(count) * 4);
    } else if (Is32()) {
        const uint32_t* row = Row32(y) + x;
        for (int i = 0; i < count; ++i)
            out[i] = ToArgb(format, row[i]);
    } else {
        const uint16_t* row = reinterpret_cast<const uint16_t*>(Row(y)) + x;
        for (int i = 0; i < count; ++i)
            out[i] = ToArgb(format, row[i]);
    }
}

// Same limits as ReadArgb; version is left unchanged.
void PixelBuffer::WriteArgb(int x, int y, int count, const uint32_t* in)
{
    if (format == Format::A8R8G8B8) {
        std::memcpy(Row32(y) + x, in, static_cast<size_t>(count) * 4);
    } else if (Is32()) {
        uint32_t* row = Row32(y) + x;
        for (int i = 0; i < count; ++i)
            row[i] = FromArgb(format, in[i]);
    } else {
        uint16_t* row = reinterpret_cast<uint16_t*>(Row(y)) + x;
        for (int i = 0; i < count; ++i)
            row[i] = static_cast<uint16_t>(FromArgb(format, in[i]));
    }
}

} // namespace gpu::soft
