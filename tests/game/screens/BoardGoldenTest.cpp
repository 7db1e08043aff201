// The pause veil of the board over the main menu's backdrop, drawn from the shipped art
// and fonts on the software device: black at alpha 128 and "paused" in "large",
// centred on the screen's middle with its baseline there.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "animation/PassiveWidget.h"
#include "game/screens/Board.h"
#include "graphics/D3DInterface.h"
#include "graphics/Fonts.h"
#include "graphics/Image.h"
#include "graphics/ImageHost.h"
#include "platform/gpu/MemoryWindow.h"
#include "platform/gpu/soft/SoftAdapter.h"
#include "resources/AssetIds.h"
#include "resources/Localization.h"
#include "shell/GameApp.h"
#include "support/png/PngFiles.h"
#include "widgets/WidgetManager.h"

namespace {

// Turns both menu-opening calls into no-ops, so the board can be added to a hand-built widget tree
// and paused with only the backdrop and the veil in the picture.
class QuietBoard : public Board {
public:
    void ShowMainMenu() override {}
    void ShowLevelSelect() override {}
};

TEST(BoardGolden, ThePauseVeilOverTheMainMenu)
{
    // Static because the factory lambda below captures nothing and can only reach a variable with
    // static storage.
    static gpu::soft::AdapterConfig config;
    config = gpu::soft::AdapterConfig::ForDesktop(1920, 1080);
    gpu::SetAdapterFactory([](void*) -> gpu::Adapter* { return new gpu::soft::SoftAdapter(config); }, nullptr);
    auto window = std::make_unique<gpu::MemoryWindow>(1280, 720);
    auto app = std::make_unique<GameApp>("Tolvane", "v1.0", 1280, 720);
    app->mD3DInterface = new D3DInterface(app.get());
    InstallImageRendererHooks();
    ASSERT_EQ(app->mD3DInterface->Init(window.get(), true, false), RESULT_OK);
    const auto old = std::filesystem::current_path();
    // The fonts are loaded with the data folder as the working directory, which is put back right
    // after. The loader object dies with its block, but gFontMap keeps the fonts until
    // Fonts::DeleteAll.
    std::filesystem::current_path(std::string(TOLVANE_BINARY_DIR) + "/data");
    {
        Fonts fonts(false);
    }
    std::filesystem::current_path(old);
    ASSERT_NE(gFontMap()[L"large"], nullptr);
    gLocalizedTextMap().Set(L"paused", L"Paused");

    testkit::PngImage png;
    ASSERT_TRUE(testkit::ReadPng(std::string(TOLVANE_BINARY_DIR) + "/data/images/menus/MenuBackground.png", png));
    auto* background = new Image(app->mD3DInterface, false);
    background->SetBits(png.pixels.data(), png.width, png.height, true);

    auto* screen = new PassiveWidget(0, 0, background, false);
    screen->Resize(0, 0, 1280, 720);
    auto* menu = new Widget();
    auto* board = new QuietBoard();
    // The board goes in before the menu and so starts beneath it. Pausing has to lift it above,
    // which the IsBelow check confirms before anything is drawn.
    screen->AddWidget(board);
    screen->AddWidget(menu);
    app->mWidgetManager->AddWidget(screen);
    board->SetPaused(true);
    ASSERT_TRUE(screen->IsBelow(menu, board));

    std::unique_ptr<Image> picture(app->mWidgetManager->RenderWidgetToImage(screen));
    ASSERT_NE(picture, nullptr);
    const uint32_t* bits = picture->GetBits();
    ASSERT_NE(bits, nullptr);
    // The pixels are copied out, so the comparison needs nothing from the picture. An empty string
    // from it means a match.
    std::vector<uint32_t> pixels(bits, bits + size_t(picture->mWidth) * size_t(picture->mHeight));
    EXPECT_EQ(testkit::CompareWithGolden("screens/board_paused", picture->mWidth, picture->mHeight, pixels), "");
    picture.reset();

    // The screen leaves the manager before its backdrop is deleted, and the app goes after the
    // image and fonts made for its device.
    app->mWidgetManager->RemoveWidget(screen);
    app->ProcessSafeDeleteList();
    delete background;
    gLocalizedTextMap().Clear();
    Fonts::DeleteAll();
    app.reset();
    gpu::SetAdapterFactory(nullptr, nullptr);
}

}  // namespace
