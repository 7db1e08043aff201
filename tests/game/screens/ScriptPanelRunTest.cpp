// The shipped panel script on the real application, with the shipped fonts and the
// built art: the pointer on a button plays its hover script (the marker follows it),
// a press runs a call button's subroutine, and the presented frame matches the golden
// image exactly (TOLVANE_UPDATE_GOLDENS=1 writes it).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "animation/Animation.h"
#include "game/screens/MyGameApp.h"
#include "support/HeadlessDriver.h"
#include "support/png/PngFiles.h"
#include "widgets/ButtonWidget.h"
#include "widgets/WidgetManager.h"

namespace {

namespace fs = std::filesystem;

void ToWindow(VeltoAppBase& app, int x, int y, int* wx, int* wy)
{
    const Rect& shown = app.mWidgetManager->mMouseSourceRect;
    const Rect& logical = app.mWidgetManager->mMouseDestRect;
    *wx = shown.mX + (x - logical.mX) * shown.mWidth / logical.mWidth;
    *wy = shown.mY + (y - logical.mY) * shown.mHeight / logical.mHeight;
}

// The shipped scripts, fonts and constants, and the art the panel uses from the built
// data folder, listed in an assets.xml of the run's own.
void InstallPanelData(const fs::path& program)
{
    const fs::path source = fs::path(TOLVANE_SOURCE_DIR) / "data" / "properties";
    const fs::path properties = program / "properties";
    fs::create_directories(properties / "scripts");
    for (const char* name : {"animations.xml", "fonts.xml", "constants.xml"})
        fs::copy_file(source / name, properties / name);
    for (const auto& entry : fs::directory_iterator(source / "scripts"))
        fs::copy_file(entry.path(), properties / "scripts" / entry.path().filename());
    std::string assets = "<assets><persistent>";
    const fs::path built = fs::path(TOLVANE_BINARY_DIR) / "data" / "images";
    auto add = [&](const std::string& folder, const std::string& name) {
        fs::create_directories(program / "images" / folder);
        fs::copy_file(built / folder / (name + ".png"), program / "images" / folder / (name + ".png"));
        assets += "<image name=\"" + name + "\" path=\"images/" + folder + "\"/>";
    };
    for (const char* piece : {"lt", "ct", "rt", "lc", "cc", "rc", "lb", "cb", "rb"})
        add("menus", std::string("panel_") + piece);
    for (const char* state : {"Up", "Over", "Down"})
        add("ui", std::string("button") + state);
    std::ofstream(properties / "assets.xml") << assets << "</persistent></assets>";
}

TEST(ScriptPanelRun, HoverPressAndTheDrawnPanel)
{
    HeadlessDriver driver;
    InstallPanelData(driver.ProgramFolder());
    auto app = std::make_unique<MyGameApp>();
    // The panel alone: no start screens under it.
    app->mShowLogoScreen = false;
    driver.Init(*app);
    // The start screens are not under test here.
    for (Widget* screen : std::vector<Widget*>(app->mDialogList.begin(), app->mDialogList.end()))
        app->KillDialog(screen);
    ASSERT_FALSE(app->mShutdown);

    AnimationWidget* panel = nullptr;
    float markerBefore = 0, markerOnStalls = 0;
    std::wstring hovered;
    bool built = false;
    int wx = 0, wy = 0;
    std::vector<uint32_t> frame;
    int width = 0, height = 0;
    // Steps 100 ms apart, started once loading is done (the scripts are read last).
    std::vector<std::function<void()>> steps = {
        [&] {
            app->mPlayerName = L"Kim";
            panel = new AnimationWidget(L"demo_panel", 0, 0, false);
            app->mWidgetManager->AddWidget(panel);
        },
        [] {},
        [&] {
            DynamicWidget* marker = panel->FindObjectByName(L"marker");
            built = marker != nullptr;
            if (built)
                markerBefore = marker->mY;
            ToWindow(*app, 640, 425, &wx, &wy);  // the "stalls" button
            driver.MoveMouse(wx, wy);
        },
        [] {},
        [&] {
            if (DynamicWidget* marker = panel->FindObjectByName(L"marker"))
                markerOnStalls = marker->mY;
            const std::wstring* id = panel->FindVariable(L"button-id");
            hovered = id ? *id : L"";
            ToWindow(*app, 640, 365, &wx, &wy);  // the "rides" button
            driver.MoveMouse(wx, wy);
        },
        [] {},
        [&] { driver.Click(wx, wy); },
        [] {},
        [] {},
        [] {},
        [&] {
            frame = driver.LastFrame(&width, &height);
            driver.CloseWindow();
        },
    };
    size_t next = 0;
    driver.At(0, [&] { driver.Focus(true); });
    // Loading runs in real time beside the manual clock: on a busy machine it may take any
    // number of game steps, so the first step waits for it however long it takes.
    std::function<void(uint64_t)> tick = [&](uint64_t at) {
        driver.At(at, [&, at] {
            if (next > 0 || app->mLoadingDone)
                steps[next++]();
            if (next < steps.size())
                tick(at + 100);
        });
    };
    tick(100);
    EXPECT_EQ(driver.Run(), 0);

    ASSERT_TRUE(built);
    EXPECT_EQ(hovered, L"stalls");
    EXPECT_EQ(markerBefore, 359);
    EXPECT_EQ(markerOnStalls, 419);
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(*panel->FindVariable(L"pressed"), L"1");
    EXPECT_NE(panel->FindObjectByName(L"pressed-mark"), nullptr);

    ASSERT_EQ(frame.size(), static_cast<size_t>(width) * static_cast<size_t>(height));
    testkit::PngImage shown{width, height, frame};
    const std::string golden = std::string(TOLVANE_FIXTURES) + "/animation/panel.png";
    if (std::getenv("TOLVANE_UPDATE_GOLDENS")) {
        ASSERT_TRUE(testkit::WritePng(golden, shown));
    } else {
        testkit::PngImage expected;
        ASSERT_TRUE(testkit::ReadPng(golden, expected)) << golden;
        ASSERT_EQ(expected.width, width);
        ASSERT_EQ(expected.height, height);
        size_t differing = 0;
        for (size_t i = 0; i < frame.size(); ++i)
            differing += expected.pixels[i] != frame[i] ? 1 : 0;
        if (differing) {
            const std::string actual = std::string(TOLVANE_BINARY_DIR) + "/panel.actual.png";
            testkit::WritePng(actual, shown);
            FAIL() << differing << " pixels differ; this run's image: " << actual;
        }
    }
    app.reset();
}

}  // namespace
