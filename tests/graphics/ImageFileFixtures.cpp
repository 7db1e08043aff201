/*
 * Produces image files with known contents and gives the running test a folder to keep them in.
 * GIF and TGA files come back as byte vectors, which lets a test patch single bytes before
 * decoding or saving them, while PNG and JPEG files go straight to a path. For a GIF, MakeGif lays
 * out the headers and colour tables, LzwCodes turns the indices into codes, and GifImageData packs
 * the codes into bits and sub-blocks. The packing step can also be called alone with a code
 * sequence that no encoder would produce. The builders keep no state between calls.
 */
#include "ImageFileFixtures.h"

#include <cstdio>
// jpeglib.h needs FILE declared first.
#include <jpeglib.h>
#include <png.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <stdexcept>

#include <gtest/gtest.h>
#include <unistd.h>

namespace fixtures {

// Must be called while a test is running, because the folder is named after the current test. A
// second call in the same test empties the folder again.
std::string TestFolder()
{
    const auto* info = testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "." + info->name();
    // Parameterized tests have a '/' in their names, which would otherwise create nested folders.
    for (char& c : name)
        if (c == '/')
            c = '_';
    // The process id keeps test processes that run at the same time out of each other's folders.
    std::filesystem::path dir =
        std::filesystem::path(TOLVANE_BINARY_DIR) / "test-tmp" / (name + "-" + std::to_string(getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    // The trailing slash lets callers append a file name directly.
    return dir.string() + "/";
}

void WriteFile(const std::string& path, const Bytes& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

Bytes ReadFile(const std::string& path)
{
    // Binary mode and the stream buffer iterator pass on bytes unchanged, whitespace included. A
    // file that cannot be opened gives an empty vector.
    std::ifstream in(path, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

namespace {

// Appends the low 16 bits with the low byte first, as GIF and TGA store them: 300 becomes 2C 01.
void Put16(Bytes& out, int value)
{
    out.push_back(uint8_t(value));
    out.push_back(uint8_t(value >> 8));
}

} // namespace

// Greedy LZW: extends the current string while the table knows it, otherwise emits its code and
// enters the longer string. The indices must be below 1 << minCodeSize. With size 2, the indices
// 1, 1, 1 give the codes 4 (clear), 1, 6 (the new string 1, 1) and 5 (end). The plain codes are
// appended to codes, and the packed bytes are returned.
Bytes LzwCodes(int minCodeSize, const std::vector<uint8_t>& indices, std::vector<int>& codes)
{
    const int clear = 1 << minCodeSize;
    std::map<std::pair<int, int>, int> table;
    int next = clear + 2;
    int width = minCodeSize + 1;
    codes.push_back(clear);
    // -1 means that no string is open yet, which is so until the first index arrives.
    int current = -1;
    for (uint8_t index : indices) {
        if (current < 0) {
            current = index;
            continue;
        }
        auto found = table.find({current, index});
        if (found != table.end()) {
            current = found->second;
            continue;
        }
        codes.push_back(current);
        // GIF codes have at most 12 bits, so 4096 entries fill the table. A clear code then makes
        // both sides start over; it follows the code just emitted, which still refers to the old
        // table.
        if (next < 4096) {
            table[{current, index}] = next++;
            if (next > (1 << width) && width < 12)
                ++width;
        } else {
            codes.push_back(clear);
            table.clear();
            next = clear + 2;
            width = minCodeSize + 1;
        }
        current = index;
    }
    // Emits the string still open at the end. Empty input has none and gives just the clear and
    // end codes.
    if (current >= 0)
        codes.push_back(current);
    codes.push_back(clear + 1);
    return GifImageData(minCodeSize, codes);
}

// Packs codes with the lowest bits first and splits the bytes into sub-blocks. With minCodeSize 2,
// the codes 4, 1, 6, 5 take three bits each and become 8C 0B, so the result is 02 8C 0B 00.
Bytes GifImageData(int minCodeSize, const std::vector<int>& codes)
{
    // Replays the decoder's width rule: it grows one code later than the encoder's table.
    const int clear = 1 << minCodeSize;
    Bytes packed;
    uint32_t bits = 0;
    int count = 0;
    int width = minCodeSize + 1;
    int next = clear + 2;
    bool first = true;
    for (int code : codes) {
        // The code is written at the current width before that width is updated, so a clear code
        // still has the old width. At most 7 leftover bits plus 12 new ones fit easily into 32.
        bits |= uint32_t(code) << count;
        count += width;
        while (count >= 8) {
            packed.push_back(uint8_t(bits));
            bits >>= 8;
            count -= 8;
        }
        if (code == clear) {
            width = minCodeSize + 1;
            next = clear + 2;
            first = true;
        } else if (code != clear + 1) {
            // The first code after a clear adds no table entry, because the decoder has no
            // previous string to extend. With three-bit codes next starts at 6 and reaches 8 at
            // the third code, so the fourth is written with four bits.
            if (!first && next < 4096) {
                ++next;
                if (next == (1 << width) && width < 12)
                    ++width;
            }
            first = false;
        }
    }
    if (count > 0)
        packed.push_back(uint8_t(bits));
    Bytes out;
    // A sub-block's length is a single byte, so 300 bytes become blocks of 255 and 45. The zero
    // length after the loop ends the chain.
    for (size_t at = 0; at < packed.size(); at += 255) {
        size_t n = std::min<size_t>(255, packed.size() - at);
        out.push_back(uint8_t(n));
        out.insert(out.end(), packed.begin() + long(at), packed.begin() + long(at + n));
    }
    out.push_back(0);
    return out;
}

// The palette holds 0xRRGGBB colours, at most 256, and indices must already be in file order, also
// for interlaced images.
Bytes MakeGif(int width, int height, const std::vector<uint32_t>& palette, const std::vector<uint8_t>& indices,
              const GifOptions& options)
{
    Bytes out;
    const char* signature = options.gif89 ? "GIF89a" : "GIF87a";
    out.insert(out.end(), signature, signature + 6);
    Put16(out, width);
    Put16(out, height);
    int tableBits = 0;
    // The format stores table sizes as powers of two, 2 << tableBits. A palette of 11 colours gets
    // tableBits 3, thus 16 entries, and putTable fills the last five with black.
    while ((2 << tableBits) < int(palette.size()))
        ++tableBits;
    auto putTable = [&](bool real) {
        for (int i = 0; i < (2 << tableBits); ++i) {
            uint32_t c = real && i < int(palette.size()) ? palette[size_t(i)] : 0;
            out.push_back(uint8_t(c >> 16));
            out.push_back(uint8_t(c >> 8));
            out.push_back(uint8_t(c));
        }
    };
    out.push_back(uint8_t(0x80 | tableBits));
    out.push_back(0);
    out.push_back(0);
    // With a local table the global one is black, so a decoder that picks the wrong table shows
    // black pixels.
    putTable(!options.localTable);
    if (options.transparentIndex >= 0) {
        // Four data bytes: the flag that a transparent index is given, a delay of zero, and the
        // index. The last zero ends the block.
        const uint8_t block[] = {'!', 0xF9, 4, 1, 0, 0, uint8_t(options.transparentIndex), 0};
        out.insert(out.end(), block, block + sizeof(block));
    }
    out.push_back(',');
    Put16(out, 0);
    Put16(out, 0);
    Put16(out, width);
    Put16(out, height);
    out.push_back(uint8_t((options.localTable ? 0x80 | tableBits : 0) | (options.interlaced ? 0x40 : 0)));
    if (options.localTable)
        putTable(true);
    out.push_back(uint8_t(options.minCodeSize));
    std::vector<int> codes;
    Bytes data = LzwCodes(options.minCodeSize, indices, codes);
    out.insert(out.end(), data.begin(), data.end());
    out.push_back(';');
    return out;
}

// Writes the 18-byte header as given, without checking it against the pixels, so tests can
// describe files that contradict their contents.
Bytes MakeTga(const TgaHeader& h, const std::vector<uint32_t>& pixels, size_t extraBeforePixels)
{
    Bytes out;
    out.push_back(uint8_t(h.idLength));
    out.push_back(uint8_t(h.colorMapType));
    out.push_back(uint8_t(h.imageType));
    Put16(out, h.colorMapStart);
    Put16(out, h.colorMapLength);
    out.push_back(uint8_t(h.colorMapBits));
    Put16(out, 0);
    Put16(out, 0);
    Put16(out, h.width);
    Put16(out, h.height);
    out.push_back(uint8_t(h.bitsPerPixel));
    out.push_back(uint8_t(h.descriptor));
    // Takes the place of the ID field and colour map. The caller works out the size, and the
    // nonzero filler shows up in the pixels if a reader fails to skip it.
    for (size_t i = 0; i < extraBeforePixels; ++i)
        out.push_back(uint8_t(0xA5));
    // Low byte first puts 0x80102030 into the file as 30 20 10 80, that is blue, green, red,
    // alpha. Four bytes are written per pixel whatever bitsPerPixel says.
    for (uint32_t p : pixels)
        for (int b = 0; b < 4; ++b)
            out.push_back(uint8_t(p >> (8 * b)));
    return out;
}

void WritePng(const std::string& path, const PngLayout& layout)
{
    std::FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_init_io(png, file);
    png_set_IHDR(png, info, png_uint_32(layout.width), png_uint_32(layout.height), layout.bitDepth, layout.colorType,
                 layout.interlace, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    std::vector<png_color> palette;
    for (uint32_t c : layout.palette)
        palette.push_back(png_color{png_byte(c >> 16), png_byte(c >> 8), png_byte(c)});
    if (!palette.empty())
        png_set_PLTE(png, info, palette.data(), int(palette.size()));
    // The palette and its alpha values must be set before png_write_info, which writes them ahead
    // of the image data. Palette entries beyond the transparency list are opaque.
    if (!layout.transparency.empty())
        png_set_tRNS(png, info, layout.transparency.data(), int(layout.transparency.size()), nullptr);
    png_write_info(png, info);
    std::vector<png_bytep> rows;
    for (const Bytes& row : layout.rows)
        rows.push_back(const_cast<png_bytep>(row.data()));
    // Takes whole rows and runs the interlace passes itself, so layout.rows must hold one full row
    // per image line.
    png_write_image(png, rows.data());
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    std::fclose(file);
}

// No conversion is requested and the buffer has four bytes per pixel, so the file must already be
// 8-bit RGBA. A file that cannot be opened gives an empty vector and leaves width and height
// alone.
Bytes ReadPngRgba(const std::string& path, int& width, int& height)
{
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return {};
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_init_io(png, file);
    png_read_info(png, info);
    width = int(png_get_image_width(png, info));
    height = int(png_get_image_height(png, info));
    Bytes out(size_t(width) * size_t(height) * 4);
    std::vector<png_bytep> rows;
    for (int y = 0; y < height; ++y)
        rows.push_back(out.data() + size_t(y) * size_t(width) * 4);
    png_read_image(png, rows.data());
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(file);
    return out;
}

void WriteJpeg(const std::string& path, int width, int height, int components, const Bytes& samples, int quality)
{
    std::FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    jpeg_compress_struct cinfo;
    jpeg_error_mgr error;
    // The error handler has to be in place before jpeg_create_compress, which may already report
    // through it.
    cinfo.err = jpeg_std_error(&error);
    jpeg_create_compress(&cinfo);
    jpeg_stdio_dest(&cinfo, file);
    cinfo.image_width = JDIMENSION(width);
    cinfo.image_height = JDIMENSION(height);
    cinfo.input_components = components;
    cinfo.in_color_space = components == 1 ? JCS_GRAYSCALE : components == 3 ? JCS_RGB : JCS_CMYK;
    // The defaults depend on the input colour space, so that is set before; the quality comes
    // after, as the defaults would overwrite it.
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, quality, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    // jpeg_write_scanlines advances next_scanline, which both ends the loop and selects the next
    // row of the tightly packed samples.
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(samples.data() + size_t(cinfo.next_scanline) * size_t(width * components));
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    std::fclose(file);
}

} // namespace fixtures
