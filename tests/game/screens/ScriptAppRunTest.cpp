// The shipped scripts on the real application: read on the loading thread, then a
// prompt plays with injected input: signals, a click, a sound, a pause, and a press on
// a button that game code made.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "animation/Animation.h"
#include "audio/SoundManager.h"
#include "game/screens/MyGameApp.h"
#include "resources/AssetIds.h"
#include "support/HeadlessDriver.h"
#include "support/SoundFixtures.h"
#include "widgets/ButtonWidget.h"
#include "widgets/WidgetManager.h"

namespace {

// Keeps the prompt's signals in order, with completion noted as a message of its own. mOnSignal
// runs during the signal, for checks that would be too late after the run.
struct SignalLog : AnimationListener {
    void AnimationSignal(int, const std::wstring& message) override
    {
        mMessages.push_back(message);
        if (mOnSignal)
            mOnSignal(message);
    }
    void AnimationComplete(int) override { mMessages.push_back(L"complete"); }
    std::vector<std::wstring> mMessages;
    std::function<void(const std::wstring&)> mOnSignal;
};

// Turns a point of the game's logical screen into the window point that injected input needs.
// Multiplying before dividing keeps the integer precision: with both rectangles at 0, x 640 of
// 1280 becomes 683 in a width of 1366.
void ToWindow(VeltoAppBase& app, int x, int y, int* wx, int* wy)
{
    const Rect& shown = app.mWidgetManager->mMouseSourceRect;
    const Rect& logical = app.mWidgetManager->mMouseDestRect;
    *wx = shown.mX + (x - logical.mX) * shown.mWidth / logical.mWidth;
    *wy = shown.mY + (y - logical.mY) * shown.mHeight / logical.mHeight;
}

// Makes the two loading counters callable from the test.
struct CountingApp : MyGameApp {
    using VeltoAppBase::LoadingTasksDone;
    using VeltoAppBase::LoadingTaskTotal;
};

TEST(ScriptAppRun, PromptWithClickSoundPauseAndGameButton)
{
    // Init counts the scripts into the loading total; the loading thread reports each once.
    int withoutScripts = 0;
    {
        // The bare run ends with this block, before the second driver and application are made. It
        // measures the total without scripts, so that only the difference is checked below.
        HeadlessDriver bare;
        auto plain = std::make_unique<CountingApp>();
        bare.Init(*plain);
        withoutScripts = plain->LoadingTaskTotal();
    }
    HeadlessDriver driver;
    namespace fs = std::filesystem;
    const fs::path properties = fs::path(driver.ProgramFolder()) / "properties";
    fs::create_directories(properties / "scripts");
    const fs::path data = fs::path(TOLVANE_SOURCE_DIR) / "data" / "properties";
    // The files must be in place before Init, which counts them.
    fs::copy_file(data / "animations.xml", properties / "animations.xml");
    fs::copy_file(data / "scripts" / "common.xml", properties / "scripts" / "common.xml");
    const std::string tone = (fs::path(driver.ProgramFolder()) / "tone.wav").string();
    // Ten seconds of sound outlast the whole run, so the tone cannot end by itself before the
    // "paused" signal.
    fixtures::WriteFile(tone, fixtures::Wav16(1, 22050, std::vector<int16_t>(22050 * 10, 1000)));

    auto app = std::make_unique<CountingApp>();
    driver.Init(*app);
    // The start screens are not under test here.
    for (Widget* screen : std::vector<Widget*>(app->mDialogList.begin(), app->mDialogList.end()))
        app->KillDialog(screen);
    ASSERT_FALSE(app->mShutdown);
    EXPECT_EQ(app->LoadingTaskTotal(), withoutScripts + 5);
    // The sound is looked up without its extension, hence the four characters cut off.
    const int toneId = app->mSoundManager->FindOrLoadSound(tone.substr(0, tone.size() - 4));
    ASSERT_GE(toneId, 0);
    // The map is global and the id belongs to this application, so the entry is erased at the end
    // of the test.
    gSoundMap().Set(L"Button", toneId);

    SignalLog log;
    bool playingWhenPaused = false;
    // Looks at the sound in the moment of the signal, since its state after the run would say
    // nothing about the pause.
    log.mOnSignal = [&](const std::wstring& message) {
        if (message == L"paused")
            playingWhenPaused = app->mSoundManager->FindPlayingInstance(toneId) != nullptr;
    };
    AnimationWidget* prompt = nullptr;
    ButtonWidget* ok = nullptr;
    bool loaded = false;
    driver.At(0, [&] { driver.Focus(true); });
    // Runs inside driver.Run(), so results go into outer variables and are checked afterwards.
    driver.At(400, [&] {
        loaded = HasAnimationDefinition(L"common_prompt");
        prompt = new AnimationWidget(L"common_prompt", 0, 0, true);
        log.Listen(prompt);
        ok = new ButtonWidget(L"OK", 640, 360, nullptr, nullptr, nullptr, nullptr);
        ok->Resize(600, 340, 80, 40);
        ScriptButton button;
        button.mButton = ok;
        button.mId = L"ok";
        // The button is made known to the script and, separately, added as a child widget.
        prompt->AddScriptButton(button);
        prompt->AddWidget(ok);
        app->mWidgetManager->AddWidget(prompt);
    });
    int bx = 0, by = 0, ax = 0, ay = 0;
    driver.At(600, [&] {
        // Logical 100,100 lies outside the button, which covers 600 to 680 by 340 to 380; 640,360
        // is its centre.
        ToWindow(*app, 100, 100, &ax, &ay);
        ToWindow(*app, 640, 360, &bx, &by);
        driver.Click(ax, ay);
    });
    std::vector<std::wstring> beforePress;
    driver.At(2500, [&] {
        // A copy taken before the press separates the signals of the first click from those of the
        // button.
        beforePress = log.mMessages;
        driver.Click(bx, by);
    });
    driver.At(3000, [&] { driver.CloseWindow(); });
    EXPECT_EQ(driver.Run(), 0);

    EXPECT_TRUE(loaded);
    EXPECT_EQ(app->LoadingTasksDone(), app->LoadingTaskTotal());
    EXPECT_EQ(beforePress, (std::vector<std::wstring>{L"shown", L"clicked", L"paused"}));
    EXPECT_TRUE(playingWhenPaused);
    // "complete" by the script; the prompt then removes itself and reports it once more.
    EXPECT_EQ(log.mMessages, (std::vector<std::wstring>{L"shown", L"clicked", L"paused", L"complete", L"complete"}));
    gSoundMap().Erase(L"Button");
}

}  // namespace
