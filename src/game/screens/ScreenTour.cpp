/*
 * Walks the running game through its screens and saves pictures of them. The tour is installed as
 * the app's idle wait and gets its turn there: it asks whether the expected screen is up, lets it
 * settle, writes the last presented frame and a capture of the X screen, then sends the input that
 * leads on. Input goes through SDL's event queue, apart from the options menu opened directly
 * during a level. A screen that stays away for more than 20 seconds, or the end of the list,
 * closes the window.
 */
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

#include "animation/LogoScreen.h"
#include "animation/MenuDialogs.h"
#include "animation/TitleScreen.h"
#include "game/screens/AchievementMenu.h"
#include "game/screens/Board.h"
#include "game/screens/GameDialogs.h"
#include "game/screens/LevelIntroMenu.h"
#include "game/screens/LevelSelectMenu.h"
#include "game/screens/MainMenus.h"
#include "game/screens/MyTitleScreen.h"
#include "game/screens/PlayLevelMenu.h"
#include "game/screens/ResultMenus.h"
#include "game/world/LevelDefinition.h"
#include "graphics/ImageData.h"
#include "graphics/ImageFiles.h"
#include "platform/gpu/sdl/SdlWindow.h"
#include "platform/window/Window.h"
#include "shell/GameApp.h"
#include "widgets/ButtonWidget.h"
#include "widgets/Checkbox.h"
#include "widgets/WidgetManager.h"

// POSIX leaves this declaration to the program; handing it to posix_spawnp lets import inherit the
// environment, DISPLAY included.
extern char** environ;

namespace {

// shown is asked again and again, also before the screen exists, so it has to test the pointers it
// finds. leave runs once, in the same turn in which shown answered true, so it may use what shown
// has just checked without testing again.
struct TourStep {
    std::string name;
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
    // The logical point is scaled into the window: with a logical width of 1280 shown from x 240
    // over 1440, x 640 becomes 240 + 640 * 1440 / 1280 = 960. Multiplying before dividing keeps
    // the precision in integers; a logical size of 0 passes the coordinate through and avoids a
    // division by zero.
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

// A left click at the middle of a widget.
void ClickWidget(GameApp& app, Widget* widget)
{
    if (!widget)
        return;
    // The middle is taken in the widget's own coordinates and then mapped to the screen, so a
    // widget nested in a moved parent is hit too.
    const FPoint at = widget->MapToAbsolute(widget->mWidth / 2.0f, widget->mHeight / 2.0f);
    ClickAt(app, int(at.mX), int(at.mY));
}

void PushWindowEvent(GameApp& app, uint8_t what)
{
    SDL_Event event{};
    event.type = SDL_WINDOWEVENT;
    event.window.windowID = WindowId(app);
    event.window.event = what;
    SDL_PushEvent(&event);
}

// Typed text, as the system's text input delivers it, and a key pressed and let go.
void TypeText(GameApp& app, const char* text)
{
    SDL_Event event{};
    event.type = SDL_TEXTINPUT;
    event.text.windowID = WindowId(app);
    // Text beyond the event's fixed buffer is cut; the copy keeps the terminating zero.
    SDL_strlcpy(event.text.text, text, sizeof(event.text.text));
    SDL_PushEvent(&event);
}

void PressKey(GameApp& app, SDL_Keycode key)
{
    for (bool down : {true, false}) {
        SDL_Event event{};
        event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        event.key.windowID = WindowId(app);
        event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
        event.key.keysym.sym = key;
        event.key.keysym.scancode = SDL_GetScancodeFromKey(key);
        SDL_PushEvent(&event);
    }
}

// The first widget of the type anywhere in the tree.
template <typename T>
T* Find(WidgetContainer* parent)
{
    // Depth first: a widget is tested before its own children, and a branch is finished before the
    // next sibling. dynamic_cast also accepts types derived from T.
    for (Widget* widget : parent->mWidgets) {
        if (auto* found = dynamic_cast<T*>(widget))
            return found;
        if (T* inner = Find<T>(widget))
            return inner;
    }
    return nullptr;
}

template <typename T>
T* Find(GameApp& app)
{
    return app.mWidgetManager ? Find<T>(app.mWidgetManager) : nullptr;
}

bool Settled(GameApp& app)
{
    return !Find<Transition>(app);
}

// A script menu of the type showing the button, with no transition over it.
template <typename T>
std::function<bool(GameApp&)> MenuWith(const wchar_t* button)
{
    // The lambda keeps the bare pointer, so button must be a string that outlives the step, as the
    // literals passed here do. The menu is looked up anew on each poll because it may have been
    // closed or replaced since.
    return [button](GameApp& app) {
        T* menu = Find<T>(app);
        return menu && menu->FindButton(button) && Settled(app);
    };
}

template <typename T>
std::function<void(GameApp&)> Press(const wchar_t* button)
{
    return [button](GameApp& app) {
        T* menu = Find<T>(app);
        ScriptButton* found = menu ? menu->FindButton(button) : nullptr;
        if (found)
            ClickWidget(app, found->mButton);
    };
}

// The count of open menus rules out a dialog that is still open along with the main menu.
bool OnlyMainMenu(GameApp& app)
{
    return MenuWith<MainMenu>(L"play")(app) && app.mOpenMenus.size() == 1;
}

// False during a pause, so a step that waits for play also waits for the pause to end.
bool Playing(GameApp& app)
{
    auto* play = Find<PlayLevelMenu>(app);
    return play && play->mHud && !Find<LevelIntroMenu>(app) && Settled(app) && !(app.mBoard && app.mBoard->mPaused);
}

// The screens of one level: picked and opened on the map, its intro, play (the second
// level also shows the options over it, the restart question and the pause veil), won
// by a developer code (the first one with no time left, the others at once, at expert
// level), and its result screen.
void AddLevelSteps(std::vector<TourStep>& steps, int level, bool last)
{
    // Names count from 1: level 0 gives map-1. The lambdas put into the steps copy level, since
    // they run long after this function has returned.
    const auto name = [level](const char* what) { return std::string(what) + "-" + std::to_string(level + 1); };
    steps.push_back({name("map"),
                     [level](GameApp& app) {
                         auto* map = Find<LevelSelectMenu>(app);
                         return map && size_t(level) < map->mLevelButtons.size() && Settled(app);
                     },
                     500, [level](GameApp& app) {
                         auto* map = Find<LevelSelectMenu>(app);
                         // A level already selected is not clicked here: the click on a selected
                         // level is what opens it, and that belongs to the next step.
                         if (map->mSelectedLevel != level)
                             ClickWidget(app, map->mLevelButtons[size_t(level)]);
                     }});
    steps.push_back({name("map-picked"),
                     [level](GameApp& app) {
                         auto* map = Find<LevelSelectMenu>(app);
                         return map && map->mSelectedLevel == level;
                     },
                     300, [level](GameApp& app) { ClickWidget(app, Find<LevelSelectMenu>(app)->mLevelButtons[size_t(level)]); }});
    steps.push_back({name("intro"),
                     [](GameApp& app) {
                         auto* intro = Find<LevelIntroMenu>(app);
                         return intro && intro->IsLoadDone() && intro->FindButton(L"play") && Settled(app);
                     },
                     800, Press<LevelIntroMenu>(L"play")});
    if (level == 1) {
        steps.push_back({name("level"), Playing, 1000,
                         [level](GameApp&) { ShowMenu(new OptionsMenu(L"game", level)); }});
        steps.push_back({"level-options", MenuWith<OptionsMenu>(L"restart"), 600, Press<OptionsMenu>(L"restart")});
        steps.push_back({"restart-question", MenuWith<ConfirmRestartMenu>(L"cancel"), 600,
                         Press<ConfirmRestartMenu>(L"cancel")});
        steps.push_back({"level-options-again",
                         [](GameApp& app) { return !Find<ConfirmRestartMenu>(app) && MenuWith<OptionsMenu>(L"close")(app); },
                         300, Press<OptionsMenu>(L"close")});
        // Losing the focus is meant to bring the pause and gaining it to end it; the play step
        // below waits for that, since Playing is false while paused.
        steps.push_back({name("level-again"), [](GameApp& app) { return Playing(app) && !Find<OptionsMenu>(app); }, 300,
                         [](GameApp& app) { PushWindowEvent(app, SDL_WINDOWEVENT_FOCUS_LOST); }});
        steps.push_back({"paused", [](GameApp& app) { return app.mBoard && app.mBoard->mPaused; }, 500,
                         [](GameApp& app) { PushWindowEvent(app, SDL_WINDOWEVENT_FOCUS_GAINED); }});
    }
    steps.push_back({name("play"), Playing, 1500,
                     [level](GameApp& app) { TypeText(app, level == 0 ? "pelkinyf" : "pelkinyd"); }});
    steps.push_back({name(level == 0 ? "complete" : "complete-expert"),
                     [](GameApp& app) {
                         // mOkButton is set when the menu's script runs its ok-button command, so
                         // the wait also covers the placing of that button.
                         auto* complete = Find<LevelCompleteMenu>(app);
                         return complete && complete->mOkButton && Settled(app);
                     },
                     1000, [last](GameApp& app) {
                         auto* complete = Find<LevelCompleteMenu>(app);
                         // On the last level the continue button leads to FinalMenu, which
                         // FinalSteps expects; the ok button leads to the achievements or the map.
                         ClickWidget(app, last && complete->mContinueButton ? complete->mContinueButton : complete->mOkButton);
                     }});
    if (last)
        return;
    // A new medal shows the achievements first.
    steps.push_back({name("after"),
                     [](GameApp& app) {
                         return (MenuWith<AchievementMenu>(L"play")(app) || Find<LevelSelectMenu>(app)) &&
                                !Find<LevelCompleteMenu>(app) && Settled(app);
                     },
                     800, [](GameApp& app) {
                         // When the map came up directly there is nothing to press, and the next
                         // level's map step takes over from there.
                         if (Find<AchievementMenu>(app))
                             Press<AchievementMenu>(L"play")(app);
                     }});
}

// The whole flow: the start screens, the menus and their dialogs, then every level once
// (added when the mode is chosen, since the levels are known only after loading) and
// the final screen.
std::vector<TourStep> FlowSteps()
{
    auto startScreen = [](int step) { return [step](GameApp& app) { return app.mStartScreenStep == step; }; };
    auto click = [](GameApp& app) { ClickAt(app, 640, 360); };
    return {
        {"logo", startScreen(0), 2500, click},
        {"splash", startScreen(1), 1000, click},
        {"splash2", startScreen(2), 1000, click},
        {"title", [](GameApp& app) { return app.mStartScreenStep >= 3 && app.mLoadingDone; }, 1500,
         [](GameApp& app) {
             if (auto* title = Find<MyTitleScreen>(app))
                 ClickWidget(app, title->mPlayButton);
         }},
        {"name-entry", [](GameApp& app) { return Find<EnterNameMenu>(app) != nullptr; }, 800,
         [](GameApp& app) {
             TypeText(app, "Tester");
             PressKey(app, SDLK_RETURN);
         }},
        {"main-menu", OnlyMainMenu, 800, Press<MainMenu>(L"players")},
        {"player-select", [](GameApp& app) {
             auto* select = Find<PlayerSelectMenu>(app);
             return select && select->mDeleteButton && Settled(app);
         },
         800, [](GameApp& app) { ClickWidget(app, Find<PlayerSelectMenu>(app)->mDeleteButton); }},
        {"delete-question", MenuWith<ConfirmDeleteMenu>(L"cancel"), 600, Press<ConfirmDeleteMenu>(L"cancel")},
        {"player-select-again", [](GameApp& app) {
             return Find<PlayerSelectMenu>(app) && !Find<ConfirmDeleteMenu>(app) && Settled(app);
         },
         300, [](GameApp& app) { ClickWidget(app, Find<PlayerSelectMenu>(app)->mCancelButton); }},
        {"main-menu-2", OnlyMainMenu, 300, Press<MainMenu>(L"options")},
        // On a screen the size of the game, the window is full screen only: unticking says so.
        {"options", MenuWith<OptionsMenu>(L"close"), 800,
         [](GameApp& app) {
             auto* options = Find<OptionsMenu>(app);
             // Without forced full screen nothing is clicked and the notice step is met without a
             // notice; it still takes its picture, so the numbers of the later files stay the same
             // either way.
             if (app.mForceFullscreen)
                 ClickWidget(app, options->mFullScreenCheckbox);
         }},
        {"notice", [](GameApp& app) { return !app.mForceFullscreen || MenuWith<NoticeMenu>(L"ok")(app); }, 600,
         [](GameApp& app) {
             if (Find<NoticeMenu>(app))
                 Press<NoticeMenu>(L"ok")(app);
         }},
        {"options-again", [](GameApp& app) { return !Find<NoticeMenu>(app) && MenuWith<OptionsMenu>(L"close")(app); }, 300,
         Press<OptionsMenu>(L"close")},
        {"main-menu-3", [](GameApp& app) { return OnlyMainMenu(app) && !Find<OptionsMenu>(app); }, 300,
         Press<MainMenu>(L"achievements")},
        {"achievements", MenuWith<AchievementMenu>(L"credits"), 800, Press<AchievementMenu>(L"credits")},
        {"credits", MenuWith<CreditsMenu>(L"back"), 800, Press<CreditsMenu>(L"back")},
        {"achievements-again", MenuWith<AchievementMenu>(L"main-menu"), 300, Press<AchievementMenu>(L"main-menu")},
        {"main-menu-4", OnlyMainMenu, 300, Press<MainMenu>(L"quit")},
        {"quit-question", MenuWith<ConfirmQuitMenu>(L"cancel"), 600, Press<ConfirmQuitMenu>(L"cancel")},
        {"main-menu-5", [](GameApp& app) { return OnlyMainMenu(app) && !Find<ConfirmQuitMenu>(app); }, 300,
         [](GameApp& app) {
             // Every level open.
             TypeText(app, "pelkinwu");
             // Queued after the typed code, so the code comes first and the click that leaves this
             // menu second.
             Press<MainMenu>(L"play")(app);
         }},
        {"choose-mode", MenuWith<ChooseModeMenu>(L"timed"), 800, Press<ChooseModeMenu>(L"timed")},
    };
}

// The last step has no leave; after its picture the end of the list is reached and RunDue closes
// the window.
std::vector<TourStep> FinalSteps()
{
    return {
        {"final", [](GameApp& app) {
             auto* final = Find<FinalMenu>(app);
             return final && final->mOkButton && Settled(app);
         },
         1000, [](GameApp& app) { ClickWidget(app, Find<FinalMenu>(app)->mOkButton); }},
        {"achievements-last", MenuWith<AchievementMenu>(L"main-menu"), 800, Press<AchievementMenu>(L"main-menu")},
        {"main-menu-last", OnlyMainMenu, 500, nullptr},
    };
}

// Owns the list of steps and the place in it. It holds the app by reference, so the app has to
// outlive the tour's last turn.
class Tour {
public:
    Tour(GameApp& app, std::string folder) : mApp(app), mFolder(std::move(folder)), mSteps(FlowSteps()) {}

    // Stands in for the app's idle wait, so it has to spend the time asked for before looking at
    // the steps. At most one step is finished per call, which gives the app a turn to handle the
    // queued input before the next screen is checked.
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
        std::vector<TourStep>& steps = mSteps;
        if (mNext >= steps.size())
            return;
        // A copy: the levels' steps are added while the step that chose the mode leaves.
        const TourStep step = steps[mNext];
        const auto now = std::chrono::steady_clock::now();
        if (!step.shown(mApp)) {
            // Moved forward while the screen is not up, so settling counts from the last poll that
            // missed it, and a screen that vanishes meanwhile starts over. With 800 ms and the
            // last miss at 3.0 s, the picture is taken on the first poll from 3.8 s on.
            mSince = now;
            if (now - mStepStart > std::chrono::seconds(20)) {
                std::fprintf(stderr, "tour: the %s screen did not come up; the tour ends\n", step.name.c_str());
                // Moving past the end makes later calls return at the top, so the close event is
                // sent once.
                mNext = steps.size();
                CloseWindow();
            }
            return;
        }
        if (now - mSince < std::chrono::milliseconds(step.settleMs))
            return;
        char prefix[16];
        // Numbered from 1 so that the files sort in tour order: the first step gives 01-logo.png
        // and 01-logo-x.png.
        std::snprintf(prefix, sizeof prefix, "%02zu-", mNext + 1);
        const std::string base = mFolder + "/" + prefix + step.name;
        WriteFrame(base + ".png");
        CaptureScreen(base + "-x.png");
        ++mNext;
        mStepStart = std::chrono::steady_clock::now();
        if (step.leave)
            step.leave(mApp);
        // choose-mode is the last step of FlowSteps, so the levels have to be added before the end
        // test below; otherwise the tour would close here. With no levels, the final steps alone
        // are added.
        if (std::string(step.name) == "choose-mode") {
            const int levels = int(gLevelDefinitions().size());
            for (int level = 0; level < levels; ++level)
                AddLevelSteps(steps, level, level == levels - 1);
            for (TourStep& last : FinalSteps())
                steps.push_back(std::move(last));
        }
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
        // Another kind of window, or one that has presented nothing yet, costs this picture only;
        // the tour goes on.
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
        // Needs Frame() to hold exactly width times height pixels, the size just allocated: 640 by
        // 480 is 307200 pixels, 1228800 bytes.
        std::memcpy(image.GetBits(), pixels.data(), pixels.size() * sizeof(uint32_t));
        if (!WritePNGImage(file, &image))
            std::fprintf(stderr, "tour: could not write %s\n", file.c_str());
    }

    // ImageMagick's import takes the whole X screen; run directly, not through a shell.
    static void CaptureScreen(const std::string& file)
    {
        // posix_spawnp wants writable char pointers, which literals do not give, hence the local
        // strings; they have to live until the call returns.
        std::string program = "import", window = "-window", root = "root", target = file;
        char* argv[] = {program.data(), window.data(), root.data(), target.data(), nullptr};
        pid_t pid = 0;
        if (posix_spawnp(&pid, "import", nullptr, nullptr, argv, environ) != 0) {
            std::fprintf(stderr, "tour: import (imagemagick) not found; no X capture\n");
            return;
        }
        int status = 0;
        // Waiting until import has exited holds back leave, which would change the screen during
        // the capture, and reaps the child.
        waitpid(pid, &status, 0);
    }

    GameApp& mApp;
    std::string mFolder;
    std::vector<TourStep> mSteps;
    size_t mNext = 0;
    // Declared before mStepStart, which is initialised from it; with the two swapped, mStepStart
    // would read it uninitialised.
    std::chrono::steady_clock::time_point mSince = std::chrono::steady_clock::now();
    std::chrono::steady_clock::time_point mStepStart = mSince;
};

}  // namespace

void InstallScreenTour(GameApp& app, const std::string& folder)
{
    // A shared pointer because a std::function can be copied, and its copies must share one
    // position in the steps; the tour lives as long as the callback is kept.
    auto tour = std::make_shared<Tour>(app, folder);
    app.SetIdleWait([tour](int ms) { tour->Wait(ms); });
}
