/*
 * Runs an application object without a display by replacing its surroundings: folders and SDL
 * drivers through environment variables, time through a manual clock, and the user through pushed
 * SDL events. The application's idle wait is routed to Wait, which advances the clock and then
 * runs the scheduled actions that have come due. Those actions usually push input, which stays in
 * the SDL queue until the application pumps it. The constructor sets up environment and clock, so
 * the driver has to exist before the application.
 */
#include "HeadlessDriver.h"

#include <SDL.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "platform/SettingsStore.h"
#include "platform/gpu/sdl/SdlWindow.h"
#include "shell/GameApp.h"
#include "shell/VeltoAppBase.h"

HeadlessDriver::HeadlessDriver()
{
    for (const char* folder : {"config", "data", "runtime", "program"})
        std::filesystem::create_directories(mFolder.File(folder));
    mProgram = mFolder.File("program");
    mEnv.push_back(std::make_unique<ScopedEnv>("XDG_CONFIG_HOME", mFolder.File("config").c_str()));
    mEnv.push_back(std::make_unique<ScopedEnv>("XDG_DATA_HOME", mFolder.File("data").c_str()));
    mEnv.push_back(std::make_unique<ScopedEnv>("XDG_RUNTIME_DIR", mFolder.File("runtime").c_str()));
    mEnv.push_back(std::make_unique<ScopedEnv>("SDL_VIDEODRIVER", "offscreen"));
    mEnv.push_back(std::make_unique<ScopedEnv>("SDL_AUDIODRIVER", "dummy"));
    mEnv.push_back(std::make_unique<ScopedEnv>("TOLVANE_HEADLESS", "1"));
    mClock.SetMilliseconds(1000);
    // The global clock now points at a member, so the destructor has to detach it before mClock is
    // destroyed.
    SetClock(&mClock);
}

HeadlessDriver::~HeadlessDriver()
{
    SetClock(nullptr);
}

std::string HeadlessDriver::SettingsFile() const
{
    return SettingsStore(mFolder.File("config")).KeyFile("SOFTWARE\\Morvik\\Tolvane");
}

void HeadlessDriver::StoreSetting(const std::string& name, uint32_t value)
{
    SettingsStore(mFolder.File("config")).WriteDword("SOFTWARE\\Morvik\\Tolvane", name, value);
}

std::map<std::string, uint32_t> HeadlessDriver::ReadSettings() const
{
    static const char* const kNames[] = {"DataVersion", "MusicVolume", "SfxVolume",  "Muted",
                                         "MouseSpeed",  "ScreenMode",  "StretchFullscreen",
                                         "PreferredX",  "PreferredY",  "CustomCursors",
                                         "InProgress",  "WaitForVSync", "VoiceVolume"};
    // A store opened for this call reads the same folder that XDG_CONFIG_HOME names. Only the
    // names listed above are looked up, so a new setting has to be added there to show up in the
    // result.
    SettingsStore store(mFolder.File("config"));
    std::map<std::string, uint32_t> values;
    for (const char* name : kNames) {
        uint32_t value = 0;
        if (store.ReadDword("SOFTWARE\\Morvik\\Tolvane", name, &value))
            values[name] = value;
    }
    return values;
}

void HeadlessDriver::Init(VeltoAppBase& app, const std::string& commandLine)
{
    mApp = &app;
    // The wait hook and the command line have to be in place before app.Init. The start time is
    // also taken before it, so waits inside Init already count as game time.
    app.SetIdleWait([this](int ms) { Wait(ms); });
    std::string line = "-changedir=\"" + mProgram + "\"";
    if (!commandLine.empty())
        line += " " + commandLine;
    app.SetCommandLine(line);
    mStart = mClock.GetMilliseconds();
    app.Init();
}

// Call this after Init. Before it mStart is still 0, so At(500) would mean clock time 500, which
// is already past on a clock that starts at 1000.
void HeadlessDriver::At(uint64_t ms, std::function<void()> action)
{
    mActions.emplace(mStart + ms, std::move(action));
}

void HeadlessDriver::WhenLoaded(GameApp& app, uint64_t ms, std::function<void()> action)
{
    // A failed check schedules the next one 50 ms later. With ms = 200 and loading done at 320,
    // the checks at 200, 250 and 300 fail and the action runs at 350. The application is held by
    // reference and must outlive the pending checks.
    At(ms, [this, &app, ms, action] {
        if (app.mLoadingDone)
            action();
        else
            WhenLoaded(app, ms + 50, action);
    });
}

int HeadlessDriver::Run()
{
    // Actions that are already due, such as those scheduled for 0, run before the loop starts.
    RunDue();
    mApp->Start();
    return mApp->GetExitCode();
}

void HeadlessDriver::Wait(int ms)
{
    // The loop's sleep is where game time passes; a yield passes a millisecond, so
    // that a loop waiting for another thread still moves on. While the loading thread
    // works, real time passes too: otherwise game time would race ahead of it on a busy
    // machine, and a run scheduled in game time could end before loading did.
    const uint64_t step = ms > 0 ? static_cast<uint64_t>(ms) : 1;
    if (mApp && static_cast<FrameHost*>(mApp)->IsLoadingThreadRunning())
        std::this_thread::sleep_for(std::chrono::milliseconds(step));
    // The clock moves first, so an action due at the end of this wait runs now and not one wait
    // later.
    mClock.AdvanceMilliseconds(step);
    RunDue();
}

void HeadlessDriver::RunDue()
{
    while (!mActions.empty() && mActions.begin()->first <= mClock.GetMilliseconds()) {
        // The action is moved out and erased before the call, because it may schedule further
        // actions or wait and so re-enter this method; it must not be found a second time. Actions
        // with equal times run in the order they were added, and one added for a time already
        // reached still runs in this loop.
        auto action = std::move(mActions.begin()->second);
        mActions.erase(mActions.begin());
        action();
    }
}

namespace {

uint32_t WindowId(VeltoAppBase* app)
{
    return app && app->GetWindow() ? app->GetWindow()->Id() : 0;
}

void Push(SDL_Event& event)
{
    // SDL copies the event into its queue, so callers can pass a local.
    SDL_PushEvent(&event);
}

}  // namespace

void HeadlessDriver::MoveMouse(int x, int y)
{
    SDL_Event event{};
    event.type = SDL_MOUSEMOTION;
    event.motion.windowID = WindowId(mApp);
    event.motion.x = x;
    event.motion.y = y;
    Push(event);
}

void HeadlessDriver::Click(int x, int y, int button, int clicks)
{
    // Both halves are queued at the same game time; use Press and Release in separate actions to
    // let time pass between them.
    Press(x, y, button, clicks);
    Release(x, y, button);
}

void HeadlessDriver::Press(int x, int y, int button, int clicks)
{
    SDL_Event event{};
    event.button.windowID = WindowId(mApp);
    event.button.button = static_cast<Uint8>(button);
    event.button.clicks = static_cast<Uint8>(clicks);
    event.button.x = x;
    event.button.y = y;
    event.type = SDL_MOUSEBUTTONDOWN;
    event.button.state = SDL_PRESSED;
    Push(event);
}

void HeadlessDriver::Release(int x, int y, int button)
{
    SDL_Event event{};
    event.button.windowID = WindowId(mApp);
    event.button.button = static_cast<Uint8>(button);
    event.button.clicks = 1;
    event.button.x = x;
    event.button.y = y;
    event.type = SDL_MOUSEBUTTONUP;
    event.button.state = SDL_RELEASED;
    Push(event);
}

void HeadlessDriver::PressKey(int sdlKey, uint16_t modifiers)
{
    auto key = [this](int sym, uint16_t mod, bool down) {
        SDL_Event event{};
        event.key.windowID = WindowId(mApp);
        event.key.keysym.sym = sym;
        event.key.keysym.scancode = SDL_GetScancodeFromKey(sym);
        event.key.keysym.mod = mod;
        event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
        Push(event);
    };
    // Each event carries the modifier state after its own change. For Ctrl+Shift+V with the
    // left-hand modifiers, Shift goes down with LSHIFT, Ctrl with LCTRL and LSHIFT, V goes down
    // and up with both, Ctrl goes up with LSHIFT left, and Shift goes up with 0.
    const bool shift = (modifiers & KMOD_SHIFT) != 0;
    const bool ctrl = (modifiers & KMOD_CTRL) != 0;
    if (shift)
        key(SDLK_LSHIFT, KMOD_LSHIFT, true);
    if (ctrl)
        key(SDLK_LCTRL, static_cast<uint16_t>(modifiers & (KMOD_LCTRL | KMOD_LSHIFT)), true);
    key(sdlKey, modifiers, true);
    key(sdlKey, modifiers, false);
    if (ctrl)
        key(SDLK_LCTRL, static_cast<uint16_t>(modifiers & KMOD_LSHIFT), false);
    if (shift)
        key(SDLK_LSHIFT, 0, false);
}

void HeadlessDriver::TypeText(const std::string& text)
{
    SDL_Event event{};
    event.type = SDL_TEXTINPUT;
    event.text.windowID = WindowId(mApp);
    // The event's text field is a fixed array of 32 bytes, so one call carries at most 31 bytes of
    // UTF-8.
    SDL_strlcpy(event.text.text, text.c_str(), sizeof(event.text.text));
    Push(event);
}

void HeadlessDriver::Focus(bool gained)
{
    SDL_Event event{};
    event.type = SDL_WINDOWEVENT;
    event.window.windowID = WindowId(mApp);
    event.window.event = gained ? SDL_WINDOWEVENT_FOCUS_GAINED : SDL_WINDOWEVENT_FOCUS_LOST;
    Push(event);
}

void HeadlessDriver::CloseWindow()
{
    SDL_Event event{};
    event.type = SDL_WINDOWEVENT;
    event.window.windowID = WindowId(mApp);
    event.window.event = SDL_WINDOWEVENT_CLOSE;
    Push(event);
}

std::vector<uint32_t> HeadlessDriver::LastFrame(int* width, int* height) const
{
    *width = 0;
    *height = 0;
    // The cast gives null for another kind of window as well as for none; the result is then empty
    // and the size stays 0 by 0.
    auto* window = mApp ? dynamic_cast<gpu::SdlWindow*>(mApp->GetPresentWindow()) : nullptr;
    if (!window)
        return {};
    const gpu::MemoryWindow& frame = window->LastFrame();
    *width = frame.FrameWidth();
    *height = frame.FrameHeight();
    return frame.Frame();
}
