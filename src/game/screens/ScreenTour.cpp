#include "game/screens/ScreenTour.h"

#include <SDL.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "graphics/ImageData.h"
#include "graphics/ImageFiles.h"
#include "platform/gpu/sdl/SdlWindow.h"
#include "platform/window/Window.h"
#include "shell/GameApp.h"
#include "widgets/WidgetManager.h"

extern char** environ;

namespace {

struct TourStep {
    const char* name;
    std::function<bool(GameApp&)> shown;  // the screen is up
    int settleMs;                         // wall-clock time it is left to play before the picture
    std::function<void(GameApp&)> leave;  // the input that leads on; none for the last
};

uint32_t WindowId(GameApp& app)
{
    return app.GetWindow() ? app.GetWindow()->Id() : 0;
}

// A left click at a point of the logical screen, as the system would send it.
void ClickAt(GameApp& app, int x, int y)
{
    const Rect& shown = app.mWidgetManager->mMouseSourceRect;
    const Rect& logical = app.mWidgetManager->mMouseDestRect;
    const int wx = logical.mWidth ? shown.mX + (x - logical.mX) * shown.mWidth / logical.mWidth : x;
    const int wy = logical.mHeight ? shown.mY + (y - logical.mY) * shown.mHeight / logical.mHeight : y;
    for (bool down : {true, false}) {
        SDL_Event event{};
        event.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
        event.button.windowID = WindowId(app);
        event.button.button = SDL_BUTTON_LEFT;
        event.button.state = down ? SDL_PRESSED : SDL_RELEASED;
        event.button.clicks = 1;
        event.button.x = wx;
        event.button.y = wy;
        SDL_PushEvent(&event);
    }
}

// The screens of the flow as far as they exist; each new screen adds its step here.
const std::vector<TourStep>& Steps()
{
    auto startScreen = [](int step) { return [step](GameApp& app) { return app.mStartScreenStep == step; }; };
    auto click = [](GameApp& app) { ClickAt(app, 640, 360); };
    static const std::vector<TourStep> steps = {
        {"logo", startScreen(0), 2500, click},
        {"splash", startScreen(1), 1000, click},
        {"splash2", startScreen(2), 1000, click},
        {"title", [](GameApp& app) { return app.mStartScreenStep >= 3 && app.mLoadingDone; }, 1500, nullptr},
    };
    return steps;
}

class Tour {
public:
    Tour(GameApp& app, std::string folder) : mApp(app), mFolder(std::move(folder)) {}

    void Wait(int ms)
    {
        if (ms <= 0)
            std::this_thread::yield();
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(ms));
        RunDue();
    }

private:
    void RunDue()
    {
        const std::vector<TourStep>& steps = Steps();
        if (mNext >= steps.size())
            return;
        const TourStep& step = steps[mNext];
        const auto now = std::chrono::steady_clock::now();
        if (!step.shown(mApp)) {
            mSince = now;
            if (now - mStepStart > std::chrono::seconds(20)) {
                std::fprintf(stderr, "tour: the %s screen did not come up; the tour ends\n", step.name);
                mNext = steps.size();
                CloseWindow();
            }
            return;
        }
        if (now - mSince < std::chrono::milliseconds(step.settleMs))
            return;
        char prefix[16];
        std::snprintf(prefix, sizeof prefix, "%02zu-", mNext + 1);
        const std::string base = mFolder + "/" + prefix + step.name;
        WriteFrame(base + ".png");
        CaptureScreen(base + "-x.png");
        ++mNext;
        mStepStart = std::chrono::steady_clock::now();
        if (step.leave)
            step.leave(mApp);
        if (mNext == steps.size())
            CloseWindow();
    }

    void CloseWindow()
    {
        SDL_Event event{};
        event.type = SDL_WINDOWEVENT;
        event.window.windowID = WindowId(mApp);
        event.window.event = SDL_WINDOWEVENT_CLOSE;
        SDL_PushEvent(&event);
    }

    void WriteFrame(const std::string& file)
    {
        auto* window = dynamic_cast<gpu::SdlWindow*>(mApp.GetPresentWindow());
        if (!window || window->LastFrame().FrameWidth() <= 0) {
            std::fprintf(stderr, "tour: no frame presented for %s\n", file.c_str());
            return;
        }
        const gpu::MemoryWindow& frame = window->LastFrame();
        const std::vector<uint32_t> pixels = frame.Frame();
        ImageData image;
        if (!image.Allocate(frame.FrameWidth(), frame.FrameHeight()))
            return;
        std::memcpy(image.GetBits(), pixels.data(), pixels.size() * sizeof(uint32_t));
        if (!WritePNGImage(file, &image))
            std::fprintf(stderr, "tour: could not write %s\n", file.c_str());
    }

    // ImageMagick's import takes the whole X screen; run directly, not through a shell.
    static void CaptureScreen(const std::string& file)
    {
        std::string program = "import", window = "-window", root = "root", target = file;
        char* argv[] = {program.data(), window.data(), root.data(), target.data(), nullptr};
        pid_t pid = 0;
        if (posix_spawnp(&pid, "import", nullptr, nullptr, argv, environ) != 0) {
            std::fprintf(stderr, "tour: import (imagemagick) not found; no X capture\n");
            return;
        }
        int status = 0;
        waitpid(pid, &status, 0);
    }

    GameApp& mApp;
    std::string mFolder;
    size_t mNext = 0;
    std::chrono::steady_clock::time_point mSince = std::chrono::steady_clock::now();
    std::chrono::steady_clock::time_point mStepStart = mSince;
};

}  // namespace

void InstallScreenTour(GameApp& app, const std::string& folder)
{
    auto tour = std::make_shared<Tour>(app, folder);
    app.SetIdleWait([tour](int ms) { tour->Wait(ms); });
}
