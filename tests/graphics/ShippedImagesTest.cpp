// Every drawing under data/ reaches main.pak as an image that our readers decode, at the
// size the drawing declares.
#include "graphics/ImageFiles.h"
#include "resources/PakInterface.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <sstream>

namespace fs = std::filesystem;

TEST(ShippedImages, EveryDrawingDecodesFromThePackAtItsSize)
{
    PakInterface pak;
    // The pack has to be open before the loop, as the images are asked for by name alone.
    ASSERT_TRUE(pak.AddPakFile(std::string(TOLVANE_BINARY_DIR) + "/main.pak"));
    const fs::path sources = fs::path(TOLVANE_SOURCE_DIR) / "data";
    // Sizes are looked up only inside the root tag, so the width of an inner shape cannot be taken
    // for that of the drawing.
    const std::regex tag(R"(<svg\s[^>]*>)");
    // The leading space keeps stroke-width from matching. Only whole numbers pass, with or without
    // px; a percentage fails the test.
    const std::regex width(R"re(\swidth="(\d+)(px)?")re"), height(R"re(\sheight="(\d+)(px)?")re");
    int drawings = 0;
    for (const auto& entry : fs::recursive_directory_iterator(sources)) {
        if (entry.path().extension() != ".svg")
            continue;
        ++drawings;
        std::stringstream text;
        text << std::ifstream(entry.path()).rdbuf();
        const std::string svg = text.str();
        std::smatch root, w, h;
        ASSERT_TRUE(std::regex_search(svg, root, tag)) << entry.path();
        // The matches point into the searched string, so it needs a name and must live until w and
        // h are read.
        const std::string attributes = root.str();
        ASSERT_TRUE(std::regex_search(attributes, w, width) && std::regex_search(attributes, h, height))
            << entry.path() << ": the drawing declares no pixel size";
        // The name is the path below data without its ending, with forward slashes: data/a/b.svg
        // becomes a/b.
        const std::string name = fs::relative(entry.path(), sources).replace_extension().generic_string();
        std::unique_ptr<ImageData> image(LoadImageData(name, false));
        ASSERT_NE(image, nullptr) << name;
        EXPECT_EQ(image->GetWidth(), std::stoi(w[1])) << name;
        EXPECT_EQ(image->GetHeight(), std::stoi(h[1])) << name;
    }
    // Without this check an empty data folder would pass.
    EXPECT_GT(drawings, 0);
}
