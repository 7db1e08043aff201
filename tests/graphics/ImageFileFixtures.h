#pragma once
// Builders of small image files for the image tests: GIF and TGA byte streams
// made here, PNG and JPEG files written straight through libpng and libjpeg.

#include <cstdint>
#include <string>
#include <vector>

namespace fixtures {

using Bytes = std::vector<uint8_t>;

// A fresh empty folder for the running test.
std::string TestFolder();
void WriteFile(const std::string& path, const Bytes& bytes);
Bytes ReadFile(const std::string& path);

struct GifOptions {
    int minCodeSize = 8;
    int transparentIndex = -1;   // a graphic control extension when >= 0
    bool interlaced = false;
    bool localTable = false;     // the palette as local table, a black global one
    bool gif89 = true;
};
// LZW-compresses indices (rows in file order) into a whole GIF file.
Bytes MakeGif(int width, int height, const std::vector<uint32_t>& palette, const std::vector<uint8_t>& indices,
              const GifOptions& options = {});
// Just the LZW code stream of indices, packed into data sub-blocks with the terminator.
Bytes GifImageData(int minCodeSize, const std::vector<int>& codes);
Bytes LzwCodes(int minCodeSize, const std::vector<uint8_t>& indices, std::vector<int>& codes);

struct TgaHeader {
    int idLength = 0, colorMapType = 0, imageType = 2, colorMapStart = 0, colorMapLength = 0, colorMapBits = 0;
    int width = 0, height = 0, bitsPerPixel = 32, descriptor = 0x28;
};
Bytes MakeTga(const TgaHeader& header, const std::vector<uint32_t>& pixels, size_t extraBeforePixels = 0);

// PNG through libpng: rows are raw sample bytes in the given layout.
struct PngLayout {
    int width = 1, height = 1, bitDepth = 8, colorType = 6, interlace = 0;
    std::vector<Bytes> rows;
    std::vector<uint32_t> palette;   // 0xRRGGBB for colour type 3
    Bytes transparency;              // tRNS alpha of palette entries
};
void WritePng(const std::string& path, const PngLayout& layout);
// Decodes a PNG into raw RGBA bytes (libpng's own transforms only).
Bytes ReadPngRgba(const std::string& path, int& width, int& height);

// JPEG through libjpeg: 1 (greyscale), 3 (RGB) or 4 (CMYK) components.
void WriteJpeg(const std::string& path, int width, int height, int components, const Bytes& samples, int quality);

} // namespace fixtures
