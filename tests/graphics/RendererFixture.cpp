/*
 * Builds and takes down a renderer on a software device for each test, and compares drawn images
 * with stored ones. StartRenderer fills a device configuration and installs MakeAdapter as the
 * adapter factory before it creates the renderer; the factory takes no arguments from the test, so
 * it reads them through two file-level pointers. TearDown undoes these global settings, so a test
 * starts from a clean state only if it runs.
 */
#include "RendererFixture.h"

#include <cstdlib>
#include <filesystem>

#include "graphics/Graphics.h"
#include "graphics/ImageFiles.h"
#include "graphics/TextureData.h"

namespace {

gpu::soft::AdapterConfig* gConfig = nullptr;
// Points at the fixture's mLog rather than holding the log; an empty mLog means that the test
// records nothing.
std::shared_ptr<gpu::record::CallLog>* gLog = nullptr;

gpu::Adapter* MakeAdapter(void*)
{
    auto* soft = new gpu::soft::SoftAdapter(*gConfig);
    if (!gLog || !*gLog)
        return soft;
    auto* recording = new gpu::record::RecordingAdapter(soft, *gLog);
    // Gives up this function's own reference and leaves the recording adapter to keep the software
    // adapter alive.
    soft->Release();
    return recording;
}

} // namespace

void RendererTest::StartRenderer(int maxTexture, bool pow2, bool record,
                                 void (*configure)(gpu::soft::AdapterConfig&))
{
    mLog = record ? std::make_shared<gpu::record::CallLog>() : nullptr;
    gLog = &mLog;
    // Static because gConfig still points at it after this function returns. It is assigned afresh
    // on each call, so one test's limits do not reach the next.
    static gpu::soft::AdapterConfig config;
    config = gpu::soft::AdapterConfig::ForDesktop(1920, 1080);
    config.caps.maxTextureWidth = config.caps.maxTextureHeight = maxTexture;
    config.caps.textureCaps = pow2 ? gpu::TEXTURECAPS_POW2 : 0;
    // Runs after the defaults, so a test can override any of them, the texture limits included.
    if (configure)
        configure(config);
    gConfig = &config;
    gpu::SetAdapterFactory(MakeAdapter, nullptr);
    mWindow = std::make_unique<gpu::MemoryWindow>(mApp.mWidth, mApp.mHeight);
    mRenderer = std::make_unique<D3DInterface>(&mApp);
    // GetImageRenderer answers from this field, so it is set before the app becomes the image
    // host.
    mApp.mRenderer = mRenderer.get();
    SetImageHost(&mApp);
    InstallImageRendererHooks();   // other tests in this program may have put in their own
    // ASSERT macros return from the enclosing function on failure, which is why this function is
    // void.
    ASSERT_EQ(mRenderer->Init(mWindow.get(), true, false), RESULT_OK);
}

void RendererTest::TearDown()
{
    // Must come before the reset below, while the renderer still exists. The image host and the
    // factory are cleared after it.
    ClearScratchImages();
    mRenderer.reset();
    SetImageHost(nullptr);
    gpu::SetAdapterFactory(nullptr, nullptr);
}

std::unique_ptr<Image> RendererTest::MakeImage(int width, int height, const std::vector<uint32_t>& pixels)
{
    auto image = std::make_unique<Image>(mRenderer.get(), false);
    // SetBits reads width * height pixels from the pointer, so the vector must hold at least that
    // many.
    image->SetBits(pixels.data(), width, height, true);
    return image;
}

std::unique_ptr<Image> RendererTest::MakeCanvas(int width, int height, uint32_t fill)
{
    std::vector<uint32_t> pixels(size_t(width) * size_t(height), fill);
    return MakeImage(width, height, pixels);
}

std::vector<uint32_t> RendererTest::Pixels(Image& image)
{
    const uint32_t* bits = image.GetBits();
    // With no bits the result is empty, which the size check in ExpectGolden turns into a failure
    // instead of a bad read.
    if (!bits)
        return {};
    return std::vector<uint32_t>(bits, bits + size_t(image.mWidth) * size_t(image.mHeight));
}

void RendererTest::ExpectGolden(const std::string& name, Image& image)
{
    std::vector<uint32_t> pixels = Pixels(image);
    ASSERT_EQ(pixels.size(), size_t(image.mWidth) * size_t(image.mHeight));
    ImageData data;
    ASSERT_TRUE(data.Allocate(image.mWidth, image.mHeight));
    std::copy(pixels.begin(), pixels.end(), data.GetBits());
    std::string path = std::string(TOLVANE_FIXTURES) + "/graphics/" + name + ".png";
    // In update mode the image is written and nothing is compared, so such a run says nothing
    // about whether the drawing is right.
    if (std::getenv("TOLVANE_UPDATE_GOLDENS")) {
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        ASSERT_TRUE(WritePNGImage(path, &data));
        return;
    }
    std::unique_ptr<ImageData> golden(ReadPNGImage(path));
    if (!golden) {
        std::string actual = std::string(TOLVANE_BINARY_DIR) + "/" + name + ".actual.png";
        WritePNGImage(actual, &data);
        FAIL() << "no golden image " << path << " (this run's image: " << actual << ")";
    }
    ASSERT_EQ(golden->GetWidth(), image.mWidth);
    ASSERT_EQ(golden->GetHeight(), image.mHeight);
    size_t differing = 0, first = 0;
    // The count rises only for a pixel that differs, and its old value is 0 just once, so first
    // keeps the earliest difference.
    for (size_t i = 0; i < pixels.size(); ++i)
        if (golden->GetBits()[i] != pixels[i] && differing++ == 0)
            first = i;
    if (differing) {
        std::string actual = std::string(TOLVANE_BINARY_DIR) + "/" + name + ".actual.png";
        WritePNGImage(actual, &data);
        // The index becomes a position by remainder and division: index 130 in an image 128 wide
        // is (2, 1).
        ADD_FAILURE() << differing << " pixels differ from " << path << ", first at (" << first % image.mWidth
                      << ", " << first / image.mWidth << "): " << std::hex << pixels[first] << " instead of "
                      << golden->GetBits()[first] << "; this run's image: " << actual;
    }
}

std::vector<uint32_t> TestPattern(int width, int height, uint32_t seed)
{
    std::vector<uint32_t> pixels;
    pixels.reserve(size_t(width) * size_t(height));
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // The ramp runs from 0 to 255 across the width; the lower bound of 1 avoids dividing
            // by zero when the image is one pixel wide.
            uint32_t r = uint32_t(x * 255 / std::max(width - 1, 1));
            uint32_t g = uint32_t(y * 255 / std::max(height - 1, 1));
            // Squares of 4 by 4 pixels alternate in blue. Only the seed's parity counts: seeds 1
            // and 3 give the same picture, 1 and 2 swap the squares.
            uint32_t b = ((x / 4 + y / 4 + seed) % 2) ? 0xE0 : 0x20;
            uint32_t a = (x + y) % 7 == 0 ? 0x80 : 0xFF;
            // The border is opaque white whatever the pattern says, so a draw that loses or shifts
            // an edge row shows up.
            if (x == 0 || y == 0 || x == width - 1 || y == height - 1)
                r = g = b = 0xFF, a = 0xFF;
            pixels.push_back(a << 24 | r << 16 | g << 8 | b);
        }
    }
    return pixels;
}
