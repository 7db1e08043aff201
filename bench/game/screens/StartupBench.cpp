// The whole start-up of the game on its full data: from making the application object
// to the title screen with its play button open, that is shown and done loading (goal:
// under 3 s in Release), on the built main.pak, offscreen. The logo and the splash
// screens are clicked away as soon as each is up, as an impatient player would, so that
// their own running time is not measured. Also the time to the end of loading alone
// (loading_ms), and the size of the pack.

#include <benchmark/benchmark.h>

#include <SDL.h>

#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "animation/LogoScreen.h"
#include "game/screens/MyGameApp.h"
#include "platform/window/Window.h"
#include "widgets/WidgetManager.h"
#include "support/PrivateHome.h"

namespace {

// The start screen up now (logo or splash), or null.
Widget* ShownStartScreen(GameApp& app)
{
    if (!app.mWidgetManager)
        return nullptr;
    for (Widget* widget : app.mWidgetManager->mWidgets)
        if (dynamic_cast<StartScreen*>(widget))
            return widget;
    return nullptr;
}

// The window gains the focus, then one left click at its middle, as the system sends them.
void PushFocus(GameApp& app)
{
    SDL_Event event{};
    event.type = SDL_WINDOWEVENT;
    event.window.windowID = app.GetWindow() ? app.GetWindow()->Id() : 0;
    event.window.event = SDL_WINDOWEVENT_FOCUS_GAINED;
    SDL_PushEvent(&event);
}

void PushClick(GameApp& app)
{
    const Rect& shown = app.mWidgetManager->mMouseSourceRect;
    for (bool down : {true, false}) {
        SDL_Event event{};
        event.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
        event.button.windowID = app.GetWindow() ? app.GetWindow()->Id() : 0;
        event.button.button = SDL_BUTTON_LEFT;
        event.button.state = down ? SDL_PRESSED : SDL_RELEASED;
        event.button.clicks = 1;
        event.button.x = shown.mX + shown.mWidth / 2;
        event.button.y = shown.mY + shown.mHeight / 2;
        SDL_PushEvent(&event);
    }
}

void BM_StartupToTitlePlay(benchmark::State& state)
{
    const std::string pak = std::string(TOLVANE_BINARY_DIR) + "/main.pak";
    std::error_code error;
    const auto pakBytes = std::filesystem::file_size(pak, error);
    if (error) {
        state.SkipWithError("main.pak is not built");
        return;
    }
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    setenv("TOLVANE_HEADLESS", "1", 1);
    const std::string home = PrivateHome();
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        auto app = std::make_unique<MyGameApp>();
        app->mSaveProfilesOnExit = false;
        app->SetCommandLine("-changedir=\"" + std::string(TOLVANE_BINARY_DIR) + "\"");
        std::chrono::steady_clock::time_point ready{}, loaded{};
        MyGameApp* running = app.get();
        Widget* clicked = nullptr;
        bool focused = false;
        app->SetIdleWait([running, &ready, &loaded, &clicked, &focused](int ms) {
            if (ms > 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(ms));
            else
                std::this_thread::yield();
            if (!focused && running->GetWindow()) {
                PushFocus(*running);
                focused = true;
            }
            if (Widget* screen = ShownStartScreen(*running); screen && screen != clicked) {
                PushClick(*running);
                clicked = screen;
            }
            const auto now = std::chrono::steady_clock::now();
            if (running->mLoadingDone && loaded == std::chrono::steady_clock::time_point{})
                loaded = now;
            if (running->mStartScreenStep >= 3 && running->mLoadingDone && ready == std::chrono::steady_clock::time_point{}) {
                ready = now;
                running->Shutdown();
            }
        });
        app->Init();
        if (app->mShutdown) {
            state.SkipWithError("the application did not start");
            break;
        }
        app->Start();
        if (ready == std::chrono::steady_clock::time_point{}) {
            state.SkipWithError("the title screen never opened its play button");
            break;
        }
        state.SetIterationTime(std::chrono::duration<double>(ready - start).count());
        state.counters["loading_ms"] = std::chrono::duration<double, std::milli>(loaded - start).count();
        app.reset();
    }
    state.counters["pack_bytes"] = static_cast<double>(pakBytes);
    std::filesystem::remove_all(home);
}

}  // namespace

BENCHMARK(BM_StartupToTitlePlay)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
