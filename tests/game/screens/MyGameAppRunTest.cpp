#include <gtest/gtest.h>

#include <SDL.h>

#include <memory>
#include <string>
#include <vector>

#include "support/HeadlessDriver.h"
#include "game/screens/MyGameApp.h"
#include "graphics/Color.h"
#include "graphics/Graphics.h"
#include "platform/DebugOutput.h"
#include "shell/Dialog.h"
#include "base/SettingsAccess.h"
#include "widgets/Widget.h"
#include "widgets/WidgetManager.h"

namespace {

// What the probe saw when the application deleted it.
struct ShutdownView {
    bool deleted = false;
    bool appStillSet = false;
    bool rendererAlive = false;
    bool loadingHandled = false;
    uint32_t inProgress = 99;
};

// A red dialog that counts the input it gets and notes the state of the
// application when it is deleted.
class Probe : public Widget, public Dialog {
public:
    Probe(HeadlessDriver& driver, ShutdownView& view) : mDriver(driver), mView(view)
    {
        Resize(100, 100, 200, 100);
    }
    ~Probe() override
    {
        mView.deleted = true;
        mView.appStillSet = gAppBase != nullptr;
        mView.rendererAlive = gAppBase && gAppBase->mD3DInterface != nullptr;
        mView.loadingHandled = gAppBase && gAppBase->GetLoadingProgress() == 1.0;
        auto settings = mDriver.ReadSettings();
        if (settings.count("InProgress"))
            mView.inProgress = settings["InProgress"];
    }

    bool IsModal() override { return false; }
    void ShownAsDialog() override { ++shown; }
    void Draw(Graphics* g) override
    {
        g->SetColor(Color(255, 0, 0));
        g->FillRect(0, 0, mWidth, mHeight);
    }
    void MouseDown(int, int, int clickCount) override { clicks.push_back(clickCount); }
    void KeyChar(wchar_t ch) override { typed += ch; }
    bool WantsFocus() override { return true; }
    void Update() override
    {
        Widget::Update();
        ++updates;
    }

    int shown = 0;
    int updates = 0;
    std::vector<int> clicks;
    std::wstring typed;

private:
    HeadlessDriver& mDriver;
    ShutdownView& mView;
};

// Window pixels of a point of the logical screen (the picture may be letterboxed).
void ToWindow(VeltoAppBase& app, int x, int y, int* wx, int* wy)
{
    const Rect& shown = app.mWidgetManager->mMouseSourceRect;
    const Rect& logical = app.mWidgetManager->mMouseDestRect;
    *wx = shown.mX + (x - logical.mX) * shown.mWidth / logical.mWidth;
    *wy = shown.mY + (y - logical.mY) * shown.mHeight / logical.mHeight;
}

}  // namespace

TEST(MyGameAppRun, TwoSecondsWithInputThenCloseEndsCleanlyInOrder)
{
    HeadlessDriver driver;
    std::vector<std::string> debugLines;
    SetDebugOutputHook([&](const std::string& line) { debugLines.push_back(line); });

    auto app = std::make_unique<MyGameApp>();
    driver.Init(*app);
    // The start screens are not under test here.
    for (Widget* screen : std::vector<Widget*>(app->mDialogList.begin(), app->mDialogList.end()))
        app->KillDialog(screen);
    ASSERT_FALSE(app->mShutdown);
    EXPECT_EQ(app->mProdName, "Tolvane");
    EXPECT_EQ(app->mTitle, L"Tolvane");
    EXPECT_EQ(app->mProductVersion, "v1.0");
    EXPECT_EQ(app->RegistryKeyPath(), "SOFTWARE\\Morvik\\Tolvane");

    ShutdownView view;
    auto* probe = new Probe(driver, view);
    app->AddDialog(probe);
    EXPECT_EQ(app->GetDialog(probe->mId), probe);
    EXPECT_EQ(probe->shown, 1);

    int px = 0, py = 0;
    ToWindow(*app, 150, 150, &px, &py);
    std::map<std::string, uint32_t> during;
    int frameWidth = 0, frameHeight = 0;
    std::vector<uint32_t> frame;
    driver.At(0, [&] { driver.Focus(true); });
    driver.At(300, [&] { driver.MoveMouse(px, py); });
    driver.At(500, [&] { driver.Click(px, py); });
    driver.At(700, [&] { driver.Click(px, py, SDL_BUTTON_RIGHT); });  // the game takes the left button only
    driver.At(900, [&] {
        driver.PressKey(SDLK_a);
        driver.TypeText("a");
    });
    driver.At(1200, [&] {
        during = driver.ReadSettings();
        frame = driver.LastFrame(&frameWidth, &frameHeight);
    });
    driver.At(2000, [&] { driver.CloseWindow(); });

    EXPECT_EQ(driver.Run(), 0);
    SetDebugOutputHook(nullptr);

    // About two seconds of 10 ms updates ran, and the input arrived as the game takes it.
    EXPECT_GE(driver.Now(), 2000u);
    EXPECT_NEAR(probe->updates, 200, 10);
    EXPECT_EQ(probe->clicks, std::vector<int>{1});
    EXPECT_EQ(probe->typed, L"a");

    // The frame on screen shows the probe where the logical screen puts it.
    ASSERT_GT(frameWidth, 0);
    ASSERT_EQ(frame.size(), size_t(frameWidth) * size_t(frameHeight));
    ASSERT_LT(px, frameWidth);
    ASSERT_LT(py, frameHeight);
    EXPECT_EQ(frame[size_t(py) * frameWidth + px] & 0xFFFFFF, 0xFF0000u);
    int ox = 0, oy = 0;
    ToWindow(*app, 50, 50, &ox, &oy);
    EXPECT_EQ(frame[size_t(oy) * frameWidth + ox] & 0xFFFFFF, 0x000000u);

    // While running the run flag is up; at the end it is down and every value is stored.
    EXPECT_EQ(during["InProgress"], 1u);
    std::map<std::string, uint32_t> after = driver.ReadSettings();
    EXPECT_EQ(after["InProgress"], 0u);
    EXPECT_EQ(after["MusicVolume"], 85u);
    EXPECT_EQ(after["SfxVolume"], 85u);
    EXPECT_EQ(after["VoiceVolume"], 85u);
    EXPECT_EQ(after["Muted"], 0u);
    EXPECT_EQ(after["CustomCursors"], 1u);
    EXPECT_EQ(after.count("ScreenMode"), 1u);
    EXPECT_EQ(after.count("WaitForVSync"), 1u);

    // Start's statistics come after the loading thread reported its time.
    auto find = [&](const std::string& prefix) {
        for (size_t i = 0; i < debugLines.size(); ++i)
            if (debugLines[i].rfind(prefix, 0) == 0)
                return static_cast<int>(i);
        return -1;
    };
    ASSERT_GE(find("Resource Loading Time"), 0);
    EXPECT_LT(find("Resource Loading Time"), find("Seconds"));

    // Deleting the application deletes the widgets while it and its renderer still
    // exist, after the settings were written and loading was over; then it is gone.
    EXPECT_FALSE(view.deleted);
    app.reset();
    EXPECT_TRUE(view.deleted);
    EXPECT_TRUE(view.appStillSet);
    EXPECT_TRUE(view.rendererAlive);
    EXPECT_TRUE(view.loadingHandled);
    EXPECT_EQ(view.inProgress, 0u);
    EXPECT_EQ(gAppBase, nullptr);
    EXPECT_EQ(GetSettingsAccess(), nullptr);
}
