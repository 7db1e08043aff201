#pragma once
// PNG reading and writing for test fixtures (0xAARRGGBB rows, straight RGBA on disk), and
// exact comparison of pixels with a golden image under tests/fixtures/golden/.
//
// A missing golden fails the test and writes the actual image as the golden to be checked
// by a person; TOLVANE_UPDATE_GOLDEN=1 rewrites goldens. On a mismatch the actual image
// is written to the build folder (golden-actual/NAME.png) for inspection.

#include <cstdint>
#include <string>
#include <vector>

namespace testkit {

struct PngImage {
    int width = 0, height = 0;
    std::vector<uint32_t> pixels;
};

bool ReadPng(const std::string& path, PngImage& image);
bool WritePng(const std::string& path, const PngImage& image);

// Empty when equal; otherwise a description of the first difference.
std::string CompareWithGolden(const std::string& name, int width, int height, const std::vector<uint32_t>& pixels);

} // namespace testkit
