// The start screens on the shipped data (the built main.pak), headless: the logo intro,
// "splash" and "splash2" each skipped by a left click, then the title screen whose bar
// fills while loading and whose play button appears when loading is done.
//
// With TOLVANE_SCREENSHOTS=FOLDER the frames looked at are also written there as PNGs.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "animation/LogoScreen.h"
#include "game/screens/MyGameApp.h"
#include "game/screens/MyTitleScreen.h"
#include "graphics/Image.h"
#include "resources/AssetIds.h"
#include "resources/ConfigStats.h"
#include "support/HeadlessDriver.h"
#include "support/png/PngFiles.h"
#include "widgets/ButtonWidget.h"
#include "widgets/WidgetManager.h"

namespace {

// Plays the start sequence from the logo to the loaded title in a headless driver and checks which
// screen is up at each point. Events at fixed times focus the window and click on the logo; after
// that a polling helper waits for the next mStartScreenStep before it looks and clicks again. A
// look adds one line to a list and may save the frame, and the last look closes the window so that
// Run returns. The list and the final state are then checked while the app still exists. TitleApp
// only makes the progress counts readable.
class TitleApp : public MyGameApp {
public:
    int Done() const { return LoadingTasksDone(); }
    int Total() const { return LoadingTaskTotal(); }
};

// The shown start screen of the kind, or null.
template <typename Screen> Screen* Shown(GameApp& app)
{
    // Takes the first match in list order, and the cast also accepts classes derived from Screen.
    for (Widget* widget : app.mDialogList)
        if (auto* screen = dynamic_cast<Screen*>(widget))
            return screen;
    return nullptr;
}

// Does nothing unless the environment variable is set, so a normal run writes no files.
void SaveFrame(HeadlessDriver& driver, const std::string& name)
{
    const char* folder = std::getenv("TOLVANE_SCREENSHOTS");
    if (!folder)
        return;
    testkit::PngImage image;
    image.pixels = driver.LastFrame(&image.width, &image.height);
    // Does not fail when the folder is already there, so it can run before every picture.
    std::filesystem::create_directories(folder);
    testkit::WritePng(std::string(folder) + "/" + name + ".png", image);
}

} // namespace

TEST(StartScreensRun, LogoSplashesAndTitleWithItsBarAndPlayButtonOnTheShippedData)
{
    HeadlessDriver driver;
    // Has to be in place before Init, which already loads the intro group from it.
    std::filesystem::copy_file(std::string(TOLVANE_BINARY_DIR) + "/main.pak", driver.ProgramFolder() + "/main.pak");
    auto app = std::make_unique<TitleApp>();
    // Events are scheduled relative to the start, so the clock value is kept to turn later
    // readings of Now into that scale.
    const uint64_t start = driver.Now();
    driver.Init(*app);
    ASSERT_FALSE(app->mShutdown);
    ASSERT_NE(Shown<LogoScreen>(*app), nullptr);
    EXPECT_NE(gImageMap().Get(L"Ball"), nullptr) << "the intro group is loaded in Init";
    // Also gives the last check its meaning: done equal to the total would prove nothing if both
    // were 0.
    EXPECT_GT(app->Total(), 0);
    EXPECT_EQ(app->mTitle, L"Tolvane");
    EXPECT_EQ(gCursorHotSpotMap().Get(L"custom_hand").mX, 11) << "hot spots from config.xml";
    EXPECT_EQ(gCursorHotSpotMap().Get(L"custom_hand").mY, 3);
    EXPECT_EQ(app->mDataVersion, 0);

    int cx = 0, cy = 0;
    // The click point is taken from this rectangle because its origin need not be 0. It lies in
    // the middle across and a quarter of the way down; a rectangle of 1280 by 720 at 0, 0 gives
    // 640, 180.
    const Rect& shown = app->mWidgetManager->mMouseSourceRect;
    cx = shown.mX + shown.mWidth / 2;
    cy = shown.mY + shown.mHeight / 4;
    std::vector<std::string> seen;
    auto note = [&](const std::string& name) {
        if (Shown<LogoScreen>(*app))
            seen.push_back(name + ": logo");
        else if (auto* splash = Shown<DistributorScreen>(*app))
            seen.push_back(name + ": splash " + std::to_string(splash->mImage ? splash->mImage->mWidth : 0));
        else if (Shown<MyTitleScreen>(*app))
            seen.push_back(name + ": title");
        else
            seen.push_back(name + ": none");
        SaveFrame(driver, name);
    };
    // Screens end on their update counts too, so each step waits for its screen.
    std::function<void(std::function<bool()>, std::function<void()>)> when;
    // Checks ready every 10 ticks by scheduling itself again: at 250 after the start the next look
    // is at 260. It is captured by reference because it calls itself, while ready and action are
    // copied, as the caller's temporaries are gone when the event fires.
    when = [&](std::function<bool()> ready, std::function<void()> action) {
        driver.At(driver.Now() - start + 10, [&when, ready, action] {
            if (ready())
                action();
            else
                when(ready, action);
        });
    };
    // Makes a condition for the helper above; step is copied, since the returned lambda outlives
    // this call.
    auto shownStep = [&](int step) { return [&app, step] { return app->mStartScreenStep == step; }; };
    MyTitleScreen* title = nullptr;
    bool buttonWhileLoading = false;
    int done = -1;
    driver.At(0, [&] { driver.Focus(true); });
    driver.At(100, [&] {
        note("logo");
        driver.Click(cx, cy, 3);  // a right press does not end it
    });
    // The screen noted here must still be the logo, which shows that the press at 100 had no
    // effect. The click that follows starts the chain of waits.
    driver.At(200, [&] {
        note("logo after right");
        driver.Click(cx, cy);
        when(shownStep(1), [&] {
            note("splash");
            driver.Click(cx, cy);
            when(shownStep(2), [&] {
                note("splash2");
                driver.Click(cx, cy);
                when(shownStep(3), [&] {
                    note("title");
                    title = Shown<MyTitleScreen>(*app);
                    // Stays false when loading has already finished by now, because a button is
                    // then allowed.
                    buttonWhileLoading = title && !app->mLoadingDone && title->mPlayButton != nullptr;
                    when([&] { return app->mLoadingDone; }, [&] {
                        done = app->Done();
                        note("title loaded");
                        driver.CloseWindow();
                    });
                });
            });
        });
    });
    // The events above run inside this call, so the locals they capture by reference are still
    // alive. It comes back after CloseWindow.
    EXPECT_EQ(driver.Run(), 0);

    EXPECT_EQ(seen, (std::vector<std::string>{"logo: logo", "logo after right: logo", "splash: splash 1280",
                                              "splash2: splash 1280", "title: title", "title loaded: title"}));
    ASSERT_NE(title, nullptr);
    EXPECT_FALSE(buttonWhileLoading);
    EXPECT_NE(title->mPlayButton, nullptr) << "the play button once loading is done";
    EXPECT_EQ(app->mStartScreen, title);
    EXPECT_EQ(done, app->Total()) << "the progress count ends equal to the total";
    EXPECT_EQ(app->mStartScreenStep, 3);
    // title points to a screen of this app, so the checks on it have to come before this line.
    app.reset();
}
