// The middle application layer's own services: grey images, system values, typed
// codes, the save-data folder, the blend shaders after a display start, fonts.xml
// and assets.xml in the loading order.

#include "graphics/Font.h"
#include "graphics/D3DInterface.h"
#include "graphics/Fonts.h"
#include "graphics/Image.h"
#include "graphics/ShaderProgram.h"
#include "platform/gpu/soft/SoftAdapter.h"
#include "platform/window/FakeWindow.h"
#include "resources/AssetIds.h"
#include "resources/Constants.h"
#include "shell/Assets.h"
#include "shell/GameApp.h"
#include "support/HeadlessDriver.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <cmath>
#include <fstream>

namespace {

// The two forwarding methods make the loading step counters readable from a test, which compares
// the steps counted at Init with the steps made by the loading thread.
class TestApp : public GameApp {
public:
    TestApp() : GameApp("Tolvane", "v1.0", 1280, 720) {}
    int Total() const { return LoadingTaskTotal(); }
    int Done() const { return LoadingTasksDone(); }
};

// The parent folder is created first because an output stream does not create directories. The
// stream is a temporary, so it is flushed and closed when the statement ends and the application
// can read the text straight after the call.
void WriteText(const std::string& path, const std::string& text)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

gpu::Adapter* MakeSoftAdapter(void*)
{
    return new gpu::soft::SoftAdapter(gpu::soft::AdapterConfig::ForDesktop(1366, 768));
}

} // namespace

TEST(GameAppServices, GreyIsTheWeightedSumOfTheChannelsWithAlphaKept)
{
    Image image;
    image.Create(4, 1);
    uint32_t* bits = image.GetBits();
    ASSERT_NE(bits, nullptr);
    // Pixels are laid out as 0xAARRGGBB. The weights add up to 256, so the shift by 8 divides by
    // their sum and white comes back as exactly 255. The green input has alpha 0x80 and the blue
    // one alpha 0, which shows that the alpha byte is carried over and that a fully transparent
    // pixel is converted too.
    const uint32_t in[] = {0xFFFF0000u, 0xFFFFFFFFu, 0x8000FF00u, 0x000000FFu};
    // (77 r + 151 g + 28 b) >> 8: full red gives 76, full green 150, full blue 27, white 255.
    const uint32_t out[] = {0xFF4C4C4Cu, 0xFFFFFFFFu, 0x80969696u, 0x001B1B1Bu};
    std::copy(std::begin(in), std::end(in), bits);
    // The counter is read after the test has put its own pixels in, so an increase can come only
    // from the conversion.
    const int changes = image.mBitsChangedCount;
    GameApp::ConvertToGrayscale(&image);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(image.GetBits()[i], out[i]) << i;
    EXPECT_GT(image.mBitsChangedCount, changes);
    // A null image has to be accepted; this call passes by returning.
    GameApp::ConvertToGrayscale(nullptr);
}

TEST(GameAppServices, SystemValuesAndTheTwoTypedCodes)
{
    TestApp app;
    EXPECT_EQ(app.GetSysValue(L"debug"), L"0");
    EXPECT_EQ(app.GetSysValue(L"mac"), L"0");
    EXPECT_EQ(app.GetSysValue(L"unknown"), L"");
    // Shader support depends on the machine and the adapter, so the expected text is taken from
    // the same global instead of being fixed.
    EXPECT_EQ(app.GetSysValue(L"support-shader"), gShadersUsable ? L"1" : L"0");

    // The registry starts at 1 while the file on disk says 2, so the value itself tells whether a
    // typed code caused a reload.
    gIntConstantMap().Set(L"services.reloaded", 1);
    TempFolder folder;
    WriteText(folder.File("properties/constants.xml"), "<constants><int tag=\"services.reloaded\" value=\"2\"/></constants>");
    // The reload finds properties/constants.xml through the working directory. That directory
    // belongs to the whole process, so it is moved only around the two codes and put back before
    // the temporary folder goes away.
    const auto old = std::filesystem::current_path();
    std::filesystem::current_path(folder.Path());
    app.HandleTypedCode(L"pelkinyx");
    EXPECT_EQ(Constants::GetInt(L"services.reloaded"), 1) << "an unknown code does nothing";
    app.HandleTypedCode(L"pelkinyh");
    EXPECT_EQ(Constants::GetInt(L"services.reloaded"), 2);
    std::filesystem::current_path(old);
    // Checked just before the last code, so the shutdown flag is known to come from that code and
    // not from the earlier ones.
    EXPECT_FALSE(app.mShutdown);
    app.HandleTypedCode(L"pelkinyg");
    EXPECT_TRUE(app.mShutdown);
}

TEST(GameAppServices, TheSaveDataFolderIsTheUserDataFolderMadeOnFirstUse)
{
    TempFolder folder;
    ScopedEnv data("XDG_DATA_HOME", folder.Path().c_str());
    TestApp app;
    // The application data folder is a process-wide setting. Its value is kept here and restored
    // at the end so that later tests are not affected.
    const std::string saved = GetAppDataFolder();
    SetAppDataFolder("");
    const std::string path = app.GetSaveDataFolder();
    // The value of XDG_DATA_HOME comes first, then two folder levels and a closing slash, so a
    // file name can be appended directly.
    EXPECT_EQ(path, folder.Path() + "/Morvik/Tolvane/");
    EXPECT_TRUE(std::filesystem::is_directory(path));
    // Moving the global setting after the first call must not move the saves: the application goes
    // on returning the path it found first.
    SetAppDataFolder(folder.File("elsewhere/"));
    EXPECT_EQ(app.GetSaveDataFolder(), path) << "worked out once";
    SetAppDataFolder(saved);
}

// A run on a program folder with assets.xml, fonts.xml and constants.xml: the first pass
// at Init counts, the loading thread loads with one step each, an image font's layer
// comes from the image registry, and each display start loads the two blend shaders.
TEST(GameAppServices, InitCountsAndTheLoadingThreadLoadsAssetsFontsAndConstants)
{
    // The factory has to be in place before Init starts the display, which then gets the software
    // adapter.
    gpu::SetAdapterFactory(MakeSoftAdapter, nullptr);
    HeadlessDriver driver;
    const std::string program = driver.ProgramFolder();
    const std::string source = TOLVANE_SOURCE_DIR "/data/";
    std::filesystem::create_directories(program + "/properties");
    std::filesystem::copy(source + "properties/overlay.hlsl", program + "/properties/overlay.hlsl");
    std::filesystem::copy(source + "properties/softlight.hlsl", program + "/properties/softlight.hlsl");
    std::filesystem::create_directories(program + "/fonts");
    std::filesystem::copy(source + "fonts/hud.png", program + "/fonts/hud.png");
    std::filesystem::copy(source + "fonts/hud.txt", program + "/fonts/hud.txt");
    // An alias counts as a loading step of its own, so this file adds two steps to the total.
    WriteText(program + "/properties/fonts.xml",
              "<fonts><font name=\"hud\" path=\"hud.txt\"/><alias name=\"h2\" font=\"hud\"/></fonts>");
    WriteText(program + "/properties/assets.xml",
              "<assets><persistent><image name=\"custom_pointer\" path=\"none\"/></persistent>"
              "<game><image name=\"a\" path=\"none\"/><image name=\"b\" path=\"none\"/></game></assets>");
    WriteText(program + "/properties/constants.xml", "<constants><int tag=\"services.late\" value=\"5\"/></constants>");

    {
        // The inner block ends the application while the driver still exists, so the checks after
        // it see what the destructor left in the registries.
        TestApp app;
        app.SetWindow(std::make_unique<FakeWindow>());
        driver.Init(app);
        // The persistent image is not part of the total: 2 game images, 2 font entries and 1
        // constants step give 5.
        EXPECT_EQ(app.Total(), 2 + 2 + 1) << "two game images, a font and an alias, the constants step";
        ASSERT_EQ(app.mBlendShaders.size(), 2u);
        // count is used because indexing a standard map with a missing key would insert a null
        // entry and hide the absence. The keys 3 and 4 must exist even where shaders are unusable;
        // only then may their values be null.
        EXPECT_EQ(app.mBlendShaders.count(3), 1u);
        EXPECT_EQ(app.mBlendShaders.count(4), 1u);
        if (gShadersUsable) {
            EXPECT_NE(app.mBlendShaders[3], nullptr);
        }
        app.StartLoadingThread();
        // The counters and registries are filled on the loading thread, so they are read only once
        // it has ended.
        app.WaitForLoadingThread();
        EXPECT_EQ(app.Done(), app.Total()) << "every counted step was made";
        EXPECT_TRUE(gImageMap().Contains(L"a")) << "the game group loaded on the loading thread";
        EXPECT_EQ(Constants::GetInt(L"services.late"), 5);
        ASSERT_NE(gFontMap()[L"hud"], nullptr);
        EXPECT_GT(gFontMap()[L"hud"]->StringWidth(L"12"), 0);
        EXPECT_NE(gImageMap().Get(L"fonts/hud.png"), nullptr) << "the layer image is kept in the image registry";
    }
    EXPECT_EQ(gImageMap().Size(), 0u) << "the application's end empties the registries";
    EXPECT_TRUE(gFontMap().empty());
}
