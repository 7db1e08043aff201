// Exact pictures of the start screens drawn from the shipped art on the software
// device, stepped update by update: the logo's last frame, a splash screen, and the
// title screen halfway through loading (the bar's width follows the progress) and
// after it (the play button instead of the bar).
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "animation/LogoScreen.h"
#include "game/screens/MyTitleScreen.h"
#include "graphics/D3DInterface.h"
#include "graphics/Image.h"
#include "graphics/ImageHost.h"
#include "platform/gpu/MemoryWindow.h"
#include "platform/gpu/soft/SoftAdapter.h"
#include "resources/AssetIds.h"
#include "shell/GameApp.h"
#include "support/png/PngFiles.h"
#include "widgets/ButtonWidget.h"
#include "widgets/WidgetManager.h"

namespace {

// Draws start screens on the software adapter and compares the resulting pixels with stored
// pictures. The fixture installs the adapter factory before it builds the app and initialises the
// device, and the tests that need loose art register it through Load before they construct a
// screen. ExpectGolden then renders one widget to an image and hands its pixels to the comparison.
// PictureApp replaces real loading and real time: progress is set by counting steps, and updates
// are run a given number of times, so a picture depends on counts and not on the clock.
class PictureApp : public GameApp {
public:
    PictureApp() : GameApp("Tolvane", "v1.0", 1280, 720) {}
    // Loading that has started and counted done of total steps.
    void LoadResources() override {}
    // LoadResources is empty, so the thread ends at once; waiting for it means nothing else
    // changes the counters while they are set here. The count only goes up: a done below the
    // current count leaves it as it is. With done 1 and total 2 the progress is 0.5.
    void SetProgress(int done, int total)
    {
        StartLoadingThread();
        WaitForLoadingThread();
        SetLoadingTaskTotal(total);
        while (LoadingTasksDone() < done)
            AdvanceLoadingProgress();
    }
    void Step(int n)
    {
        for (int i = 0; i < n; ++i) {
            mWidgetManager->UpdateWidgets();
            mWidgetManager->UpdateWidgetsFrame(1.0f);
            // Comes after both update passes, so a screen put on the delete list during an update
            // is not freed while the passes still walk the widgets.
            ProcessSafeDeleteList();
        }
    }
};

class StartScreensGolden : public testing::Test {
protected:
    void SetUp() override
    {
        // Static because the factory is a lambda without captures and can reach only objects with
        // static storage. The assignment below gives every test a fresh configuration.
        static gpu::soft::AdapterConfig config;
        config = gpu::soft::AdapterConfig::ForDesktop(1920, 1080);
        gpu::SetAdapterFactory([](void*) -> gpu::Adapter* { return new gpu::soft::SoftAdapter(config); }, nullptr);
        window = std::make_unique<gpu::MemoryWindow>(1280, 720);
        app = std::make_unique<PictureApp>();
        app->mD3DInterface = new D3DInterface(app.get());
        InstallImageRendererHooks();
        // A fatal failure in SetUp makes the test framework skip the test body, but TearDown still
        // runs and must cope with a half-built app.
        ASSERT_EQ(app->mD3DInterface->Init(window.get(), true, false), RESULT_OK);
        app->mWidgetManager->GotAppFocus();
    }
    void TearDown() override
    {
        // The app goes first, while the images its screens point to are still registered and the
        // window is still there.
        app.reset();
        for (const std::wstring& name : names)
            gImageMap().Set(name, nullptr);
        gpu::SetAdapterFactory(nullptr, nullptr);
    }
    // The built art (build/data) under its registry names.
    void Load(const std::string& folder, const std::vector<std::wstring>& list)
    {
        for (const std::wstring& name : list) {
            testkit::PngImage png;
            // The wide name is narrowed character by character, which holds for plain ASCII asset
            // names such as these.
            const std::string path =
                std::string(TOLVANE_BINARY_DIR) + "/data/" + folder + "/" + std::string(name.begin(), name.end()) + ".png";
            ASSERT_TRUE(testkit::ReadPng(path, png)) << path;
            auto* image = new Image(app->mD3DInterface, false);
            image->SetBits(png.pixels.data(), png.width, png.height, true);
            image->mName = name;
            gImageMap().Set(name, image);
            // Remembered so that TearDown can empty this registry entry; the registry is shared
            // with the tests that run later.
            names.push_back(name);
        }
    }
    void ExpectGolden(const std::string& name, Widget* screen)
    {
        // The rendered image belongs to the caller, so it is held here until its pixels have been
        // copied.
        std::unique_ptr<Image> picture(app->mWidgetManager->RenderWidgetToImage(screen));
        ASSERT_NE(picture, nullptr);
        const uint32_t* bits = picture->GetBits();
        ASSERT_NE(bits, nullptr);
        std::vector<uint32_t> pixels(bits, bits + size_t(picture->mWidth) * size_t(picture->mHeight));
        EXPECT_EQ(testkit::CompareWithGolden("screens/" + name, picture->mWidth, picture->mHeight, pixels), "");
    }

    // Declared before app and so destroyed after it, since the device was initialised with a raw
    // pointer to this window.
    std::unique_ptr<gpu::MemoryWindow> window;
    std::unique_ptr<PictureApp> app;
    std::vector<std::wstring> names;
};

} // namespace

TEST(TitleScreenBar, TheLoadedPartFollowsTheProgress)
{
    struct Case {
        double progress;
        int width, loaded;
    };
    // The width is cut down, not rounded: 0.999 of 440 is 439.56 and gives 439, so the bar looks
    // full only when progress reaches 1.
    for (const Case& c : {Case{0.5, 400, 200}, Case{0, 440, 0}, Case{1, 440, 440}, Case{0.999, 440, 439}})
        EXPECT_EQ(LoadedBarWidth(c.progress, c.width), c.loaded) << c.progress;
}

TEST_F(StartScreensGolden, TheLogosLastFrame)
{
    Load("images/intro", {L"M", L"O", L"R", L"V", L"I", L"O_Tilt", L"V_Tilt", L"Ball", L"Trail", L"MorvikTM"});
    auto* logo = new LogoScreen();
    app->AddScreen(logo);
    app->Step(500);
    // Looks the logo up by its id to prove that it has not closed itself during the 500 updates;
    // otherwise the picture would be of a screen already gone.
    ASSERT_EQ(app->GetDialog(logo->mId), logo);
    ExpectGolden("logo_last_frame", logo);
}

TEST_F(StartScreensGolden, ASplashScreen)
{
    const auto old = std::filesystem::current_path();
    // Files named relative to the working directory are found in the built data during this one
    // call. The old directory is put back before the first assertion, so a failure cannot leave
    // later tests in the wrong folder.
    std::filesystem::current_path(std::string(TOLVANE_BINARY_DIR) + "/data");
    app->ShowNextStartScreen();
    std::filesystem::current_path(old);
    ASSERT_EQ(app->mStartScreenStep, 1);
    // The newest entry of the dialog list is the screen just shown; the cast gives null if the
    // step made another kind of screen.
    auto* splash = dynamic_cast<DistributorScreen*>(app->mDialogList.back());
    ASSERT_NE(splash, nullptr);
    ExpectGolden("splash", splash);
}

TEST_F(StartScreensGolden, TheTitleScreenWithItsBarHalfwayAndItsPlayButtonAfterLoading)
{
    Load("images/title", {L"TitleBackground", L"GameLogo", L"Loadingbar_base", L"Loadingbar_Top", L"PlayGameUp",
                          L"PlayGameOver", L"PlayGameDown", L"PlayGameDisabled"});
    // Set before the title screen is made, so its first picture already sees one step of two done.
    app->SetProgress(1, 2);
    auto* title = new MyTitleScreen();
    app->AddScreen(title);
    EXPECT_EQ(title->mPlayButton, nullptr) << "no play button while loading";
    ASSERT_DOUBLE_EQ(app->GetLoadingProgress(), 0.5);
    ExpectGolden("title_loading_half", title);

    title->LoadingComplete();
    ASSERT_NE(title->mPlayButton, nullptr);
    // 640 is half of the 1280 wide screen, so the button's left edge lies 130 pixels left of the
    // middle.
    EXPECT_EQ(title->mPlayButton->mX, 640 - 130);
    EXPECT_EQ(title->mPlayButton->mY, 509);
    // A repeated call must change nothing: the child count below stays at one.
    title->LoadingComplete();
    EXPECT_EQ(title->mWidgets.size(), 1u) << "one play button";
    ExpectGolden("title_loaded", title);
}
