/*
 * Loads and saves PNG files with libpng's simplified API and holds a test's pixels against a
 * stored image. CompareWithGolden returns text instead of asserting, so the calling test decides
 * what to do with it; it checks the size before any pixel. Reading and writing use the same packed
 * BGRA layout, so an image written here reads back word for word.
 */
#include "support/png/PngFiles.h"

#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>

namespace testkit {

bool ReadPng(const std::string& path, PngImage& image)
{
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&png, path.c_str()))
        return false;
    // Set after the header is read, so libpng converts whatever the file holds to this layout and
    // the buffer needs one 32-bit word per pixel.
    png.format = PNG_FORMAT_BGRA; // little-endian words 0xAARRGGBB
    image.width = int(png.width);
    image.height = int(png.height);
    image.pixels.assign(size_t(png.width) * png.height, 0);
    // Width and height are already overwritten when the pixel data fails, so image counts only
    // after a true return.
    if (!png_image_finish_read(&png, nullptr, image.pixels.data(), 0, nullptr)) {
        png_image_free(&png);
        return false;
    }
    return true;
}

bool WritePng(const std::string& path, const PngImage& image)
{
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    png.width = png_uint_32(image.width);
    png.height = png_uint_32(image.height);
    png.format = PNG_FORMAT_BGRA;
    return png_image_write_to_file(&png, path.c_str(), 0, image.pixels.data(), 0, nullptr) != 0;
}

std::string CompareWithGolden(const std::string& name, int width, int height, const std::vector<uint32_t>& pixels)
{
    namespace fs = std::filesystem;
    fs::path golden = fs::path(TOLVANE_FIXTURES) / "golden" / (name + ".png");
    PngImage actual{width, height, pixels};
    const char* update = std::getenv("TOLVANE_UPDATE_GOLDEN");
    // Only the exact value 1 rewrites the golden and passes; other values compare as usual.
    if (update && std::string(update) == "1") {
        fs::create_directories(golden.parent_path());
        WritePng(golden.string(), actual);
        return std::string();
    }
    PngImage expected;
    if (!ReadPng(golden.string(), expected)) {
        fs::create_directories(golden.parent_path());
        WritePng(golden.string(), actual);
        return "no golden image " + golden.string() + " (written from this run: check it by eye)";
    }
    std::string problem;
    if (expected.width != width || expected.height != height) {
        problem = "size " + std::to_string(width) + "x" + std::to_string(height) + ", golden " +
                  std::to_string(expected.width) + "x" + std::to_string(expected.height);
    } else {
        for (size_t i = 0; i < pixels.size(); ++i) {
            if (pixels[i] != expected.pixels[i]) {
                char text[128];
                // Rows are packed, so the index gives the place: at width 40, index 85 is pixel
                // (5, 2).
                std::snprintf(text, sizeof(text), "pixel (%d, %d) is %08x, golden %08x", int(i % width),
                              int(i / width), pixels[i], expected.pixels[i]);
                problem = text;
                break;
            }
        }
    }
    if (!problem.empty()) {
        fs::path out = fs::path(TOLVANE_BINARY_DIR) / "golden-actual" / (name + ".png");
        fs::create_directories(out.parent_path());
        WritePng(out.string(), actual);
    }
    return problem;
}

} // namespace testkit
