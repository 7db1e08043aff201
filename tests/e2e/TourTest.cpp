// A tour of the whole game on the built main.pak, driven like a player: every screen and
// dialog of the flow is reached once, every level through its intro and into play, and
// the run ends with nothing looked up that the data does not define.
// TOLVANE_DUMP_FRAMES=folder writes each screen reached there as a PNG.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <typeinfo>
#include <vector>

#include "animation/LogoScreen.h"
#include "animation/MenuDialogs.h"
#include "game/screens/AchievementMenu.h"
#include "game/screens/Board.h"
#include "game/screens/GameDialogs.h"
#include "game/screens/LevelIntroMenu.h"
#include "game/screens/LevelSelectMenu.h"
#include "game/screens/MainMenus.h"
#include "game/screens/MyGameApp.h"
#include "game/screens/MyTitleScreen.h"
#include "game/screens/PlayLevelMenu.h"
#include "game/screens/Profile.h"
#include "game/screens/ProfileManager.h"
#include "game/screens/ResultMenus.h"
#include "game/world/LevelDefinition.h"
#include "game/world/Toolbar.h"
#include "base/StringUtils.h"
#include "resources/Constants.h"
#include "support/HeadlessDriver.h"
#include "support/MissRecordScope.h"
#include "support/png/PngFiles.h"
#include "widgets/ButtonWidget.h"
#include "widgets/Checkbox.h"
#include "widgets/WidgetManager.h"

namespace fs = std::filesystem;

namespace {

// Every widget below the manager's top level, depth first.
template <typename T>
T* FindWidget(WidgetContainer* parent)
{
    // Widgets are tested in list order and each before its own children, so the first match in
    // that order wins: with two widgets of type T open, the earlier one is returned. The
    // dynamic_cast also accepts classes derived from T.
    for (Widget* widget : parent->mWidgets) {
        if (auto* found = dynamic_cast<T*>(widget))
            return found;
        // A widget is itself a container, so the same search goes down into it. A branch without a
        // match gives null and the loop moves on to the next sibling.
        if (T* inner = FindWidget<T>(widget))
            return inner;
    }
    return nullptr;
}

// No transition is still playing over the screens.
bool Settled(GameApp& app)
{
    // Unlike FindWidget this looks only at the manager's direct children; a Transition nested
    // inside another widget would not hold the tour back.
    for (Widget* widget : app.mWidgetManager->mWidgets)
        if (dynamic_cast<Transition*>(widget))
            return false;
    return true;
}

// The levels of the built data (the game reads them only once it is loading).
int LevelCount()
{
    // A file that cannot be opened leaves the text empty and the count at 0, which the test's
    // check for at least two levels then turns into a failure.
    std::ifstream in(fs::path(TOLVANE_BINARY_DIR) / "data/properties/levels.xml", std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    const std::string text = bytes.str();
    int count = 0;
    // The space inside the pattern matters: an opening tag with attributes matches, while
    // "<levels>" or "</level>" does not. The search resumes one character past each hit, so no tag
    // is counted twice.
    for (size_t at = text.find("<level "); at != std::string::npos; at = text.find("<level ", at + 1))
        ++count;
    return count;
}

// One screen of the tour: the run waits until it is ready, lets it be drawn, then acts.
struct Step {
    // Used in the failure message and as part of the PNG's file name, so it has to be valid in
    // one.
    std::string name;
    // Asked again at every poll until it holds, so it must only look and change nothing.
    std::function<bool()> ready;
    // Called once, at a poll after the one that first found the step ready.
    std::function<void()> act;
};

// Owns what one run needs: the miss record, the headless driver and the application, which are
// built in that order. The tests hand it a list of steps, and Run plays them through the driver's
// clock while Find and the click helpers reach into the live widget tree.
class Tour {
public:
    Tour()
    {
        // The pack is put beside the program before the application is constructed and
        // initialised. If the build has no main.pak, copy_file throws and the test ends here.
        fs::copy_file(fs::path(TOLVANE_BINARY_DIR) / "main.pak", fs::path(mDriver.ProgramFolder()) / "main.pak");
        mApp = std::make_unique<MyGameApp>();
        mDriver.Init(*mApp);
    }
    // The application goes first, while the driver and the miss record it ran under still exist.
    ~Tour() { mApp.reset(); }

    // Gives null when no such widget is up. The pointer belongs to the widget tree, so steps look
    // it up afresh instead of keeping it from one poll to the next.
    template <typename T>
    T* Find()
    {
        return FindWidget<T>(mApp->mWidgetManager);
    }

    // A left click at the centre of a widget, through the window's pixels.
    void Click(Widget* widget)
    {
        // A fatal assertion returns from this function only. The calling step carries on, the
        // failure is recorded, and the run usually ends by waiting for a screen that never comes.
        ASSERT_NE(widget, nullptr);
        const FPoint at = widget->MapToAbsolute(widget->mWidth / 2.0f, widget->mHeight / 2.0f);
        // The widget's centre is in the game's logical units, but the driver takes window pixels,
        // so the point is scaled from one rectangle to the other. With a window 400 wide showing a
        // logical width of 800, both starting at 0, logical x 200 becomes 200 * 400 / 800 = 100.
        const Rect& shown = mApp->mWidgetManager->mMouseSourceRect;
        const Rect& logical = mApp->mWidgetManager->mMouseDestRect;
        // Multiplying before dividing keeps the integer arithmetic exact enough: 200 / 800 * 400
        // would give 0.
        const int x = shown.mX + (int(at.mX) - logical.mX) * shown.mWidth / logical.mWidth;
        const int y = shown.mY + (int(at.mY) - logical.mY) * shown.mHeight / logical.mHeight;
        // The pointer travels there first, so the press arrives with the pointer already over the
        // widget.
        mDriver.MoveMouse(x, y);
        mDriver.Click(x, y);
    }

    template <typename M>
    void ClickScript(M* menu, const wchar_t* button)
    {
        ASSERT_NE(menu, nullptr);
        // MenuWith only waits for the script's entry of this name, so the widget behind it is
        // checked here before it is pressed.
        ScriptButton* found = menu->FindButton(button);
        ASSERT_TRUE(found && found->mButton) << "no button " << NarrowString(button);
        Click(found->mButton);
    }

    // A script menu of the type with the button, with no transition left over it.
    template <typename T>
    std::function<bool()> MenuWith(const wchar_t* button)
    {
        // The function keeps the tour's address and the pointer to the name, not a copy of the
        // text. The tour and the name must outlive it, which string literals do.
        return [this, button] {
            T* menu = Find<T>();
            return menu && menu->FindButton(button) && Settled(*mApp);
        };
    }

    // Polls the steps every 100 ms of game time and runs the application; the steps done.
    size_t Run(const std::vector<Step>& steps, uint64_t limitMs)
    {
        // Without the variable this is null and no frame is written.
        const char* dump = std::getenv("TOLVANE_DUMP_FRAMES");
        // Both the index of the step waited for and the number of steps done, which is what the
        // caller compares with the size of the list.
        size_t next = 0;
        bool seen = false;  // ready one poll ago: it has been drawn since
        // The window has focus from the start, because losing it is what the tour later uses to
        // pause a level.
        mDriver.At(0, [&] { mDriver.Focus(true); });
        // Every poll is booked before the run starts: a limit of 400000 ms books 4000 of them. The
        // callbacks share next and seen by reference, which is sound because mDriver.Run() returns
        // within this function; ms is copied, since the loop changes it.
        for (uint64_t ms = 100; ms <= limitMs; ms += 100)
            mDriver.At(ms, [&, ms] {
                // Polls left over after the last step do nothing, so the last step of a list has
                // to close the window itself.
                if (next >= steps.size()) {
                    return;
                }
                if (!steps[next].ready()) {
                    // Time is up and the step is still not ready, so the window is closed to let
                    // the run return and the test report where it stopped. The comparison needs a
                    // limit that is a multiple of 100.
                    if (ms == limitMs)
                        mDriver.CloseWindow();
                    return;
                }
                // A screen first found ready at 500 ms is only marked here, and acted on at 600
                // ms, after the application had a chance to draw it.
                if (!seen) {
                    seen = true;
                    return;
                }
                // The next step starts unmarked and so gets its own poll of waiting.
                seen = false;
                if (dump) {
                    // The frame is taken before the step acts, so the picture shows the screen as
                    // it was reached.
                    int width = 0, height = 0;
                    std::vector<uint32_t> frame = mDriver.LastFrame(&width, &height);
                    // The number counts from 1 and is padded to two digits: the third step, index
                    // 2, gets "03-". Eight bytes leave room for six digits, the dash and the
                    // terminator.
                    char prefix[8];
                    std::snprintf(prefix, sizeof prefix, "%02zu-", next + 1);
                    testkit::WritePng(std::string(dump) + "/" + prefix + steps[next].name + ".png",
                                      testkit::PngImage{width, height, frame});
                }
                // next moves on before the action runs, so a step whose action fails an assertion
                // still counts as done.
                steps[next++].act();
            });
        // Blocks until a step or the time limit closes the window; the application must then leave
        // with exit code 0.
        EXPECT_EQ(mDriver.Run(), 0);
        return next;
    }

    // The screens up at the end, for a run that stopped short.
    std::string Screens()
    {
        // typeid of the dereferenced pointer gives the real class of each screen and not Widget.
        // The spelling of the name depends on the toolchain.
        std::string names;
        for (Widget* widget : mApp->mWidgetManager->mWidgets)
            names += std::string(" ") + typeid(*widget).name();
        return names + " (" + std::to_string(mApp->mOpenMenus.size()) + " open menus)";
    }

    MissRecordScope mRecord;  // from before the application: its loading is recorded too
    HeadlessDriver mDriver;
    // Declared last, so it is built after the record and the driver.
    std::unique_ptr<MyGameApp> mApp;
};

// Builds one list of steps, a fixed part up to the choice of mode, then a block for each level,
// then the ending, and plays it in a single run. With two levels that is 19 + 6 + 11 + 3 = 39
// steps. The closures hold references to this function's locals, so the list must be run before it
// returns.
TEST(Tour, EveryScreenAndDialogOfTheFlowOnceAndNoNameMissing)
{
    Tour tour;
    MyGameApp& app = *tour.mApp;
    // Stops here if initialising has already asked the application to shut down.
    ASSERT_FALSE(app.mShutdown);
    HeadlessDriver& driver = tour.mDriver;
    // Counted from the file because the list is built before the game has loaded its levels; the
    // loaded number is compared with it at the end.
    const int levels = LevelCount();

    // The main menu can still be found while a dialog lies over it, so exactly one open menu is
    // asked for as well.
    auto mainMenu = [&] { return tour.MenuWith<MainMenu>(L"play")() && app.mOpenMenus.size() == 1; };

    std::vector<Step> steps = {
        // A press hit-tests with "opacity_threshold": the logo is pressed once constants.xml is read
        // (a loaded machine may see the logo end on its own before that).
        {"logo",
         [&] {
             // Any of the later screens also counts as ready, and the action then does nothing, so
             // a logo that is already gone does not stall the tour.
             return (tour.Find<LogoScreen>() && gIntConstantMap().Contains(L"opacity_threshold")) ||
                    tour.Find<DistributorScreen>() || tour.Find<MyTitleScreen>();
         },
         [&] {
             if (auto* logo = tour.Find<LogoScreen>())
                 tour.Click(logo);
         }},
        {"title", [&] {
             // The title can be up before it has its play button, and the distributor's screen may
             // still be there too.
             auto* title = tour.Find<MyTitleScreen>();
             return title && title->mPlayButton && !tour.Find<DistributorScreen>();
         },
         [&] { tour.Click(tour.Find<MyTitleScreen>()->mPlayButton); }},
        {"name-entry", [&] { return tour.Find<EnterNameMenu>() != nullptr; },
         [&] {
             // Typed as a player would, with Return confirming the dialog.
             driver.TypeText("Tester");
             driver.PressKey(SDLK_RETURN);
         }},
        {"main-menu", mainMenu, [&] { tour.ClickScript(tour.Find<MainMenu>(), L"players"); }},
        {"player-select", [&] {
             auto* select = tour.Find<PlayerSelectMenu>();
             return select && select->mDeleteButton && Settled(app);
         },
         [&] { tour.Click(tour.Find<PlayerSelectMenu>()->mDeleteButton); }},
        {"delete-confirmation", tour.MenuWith<ConfirmDeleteMenu>(L"cancel"),
         [&] {
             tour.ClickScript(tour.Find<ConfirmDeleteMenu>(), L"cancel");
         }},
        {"player-select-again", [&] {
             // Finding the player list alone does not show that the question above it has closed,
             // so its absence is checked too.
             auto* select = tour.Find<PlayerSelectMenu>();
             return select && !tour.Find<ConfirmDeleteMenu>() && Settled(app);
         },
         [&] { tour.Click(tour.Find<PlayerSelectMenu>()->mCancelButton); }},
        {"main-menu-2", mainMenu, [&] { tour.ClickScript(tour.Find<MainMenu>(), L"options"); }},
        {"options", tour.MenuWith<OptionsMenu>(L"close"),
         [&] {
             // The headless screen is smaller than the game: full screen only, and
             // unticking it says so.
             ASSERT_TRUE(app.mForceFullscreen);
             // With full screen forced, this press brings up the notice that the next step waits
             // for; the other test clears the flag to get a real switch.
             tour.Click(tour.Find<OptionsMenu>()->mFullScreenCheckbox);
         }},
        {"notice", tour.MenuWith<NoticeMenu>(L"ok"), [&] { tour.ClickScript(tour.Find<NoticeMenu>(), L"ok"); }},
        {"options-again", [&] { return !tour.Find<NoticeMenu>() && tour.MenuWith<OptionsMenu>(L"close")(); },
         [&] {
             auto* options = tour.Find<OptionsMenu>();
             EXPECT_TRUE(options->mFullScreenCheckbox->IsChecked()) << "the notice put full screen back";
             tour.ClickScript(options, L"close");
         }},
        {"main-menu-3", [&] { return mainMenu() && !tour.Find<OptionsMenu>(); },
         [&] { tour.ClickScript(tour.Find<MainMenu>(), L"achievements"); }},
        {"achievements", tour.MenuWith<AchievementMenu>(L"credits"),
         [&] { tour.ClickScript(tour.Find<AchievementMenu>(), L"credits"); }},
        {"credits", tour.MenuWith<CreditsMenu>(L"back"),
         [&] {
             tour.ClickScript(tour.Find<CreditsMenu>(), L"back");
         }},
        {"achievements-2", tour.MenuWith<AchievementMenu>(L"main-menu"),
         [&] { tour.ClickScript(tour.Find<AchievementMenu>(), L"main-menu"); }},
        {"main-menu-4", mainMenu, [&] { tour.ClickScript(tour.Find<MainMenu>(), L"quit"); }},
        {"quit-confirmation", tour.MenuWith<ConfirmQuitMenu>(L"cancel"),
         [&] {
             tour.ClickScript(tour.Find<ConfirmQuitMenu>(), L"cancel");
         }},
        {"main-menu-5", [&] { return mainMenu() && !tour.Find<ConfirmQuitMenu>(); },
         [&] {
             // Every level open, the first one completed at expert level.
             driver.TypeText("pelkinwu");
             tour.ClickScript(tour.Find<MainMenu>(), L"play");
         }},
        {"choose-mode", tour.MenuWith<ChooseModeMenu>(L"timed"),
         [&] { tour.ClickScript(tour.Find<ChooseModeMenu>(), L"timed"); }},
    };

    // Every level adds five steps, all but the last one more, and level 1 another six. The level
    // number is copied into the closures, because they run long after this loop variable has
    // changed.
    for (int level = 0; level < levels; ++level) {
        const std::string n = std::to_string(level);
        const bool last = level == levels - 1;
        steps.push_back({"level-select-" + n, [&, level] {
                             auto* map = tour.Find<LevelSelectMenu>();
                             // The size check comes before the indexing: once there are as many
                             // buttons as levels, every level number in this loop is a valid
                             // index.
                             return map && int(map->mLevelButtons.size()) == levels && Settled(app) &&
                                    map->mLevelButtons[size_t(level)]->mVisible;
                         },
                         [&, level] {
                             auto* map = tour.Find<LevelSelectMenu>();
                             // The map may already have this level picked. Pressing it again would
                             // open it at once, and the next step, which waits for the map with
                             // the level picked, could miss it.
                             if (map->mSelectedLevel != level)
                                 tour.Click(map->mLevelButtons[size_t(level)]);
                         }});
        // A press on the level picked opens it.
        steps.push_back({"level-select-" + n + "-picked", [&, level] {
                             auto* map = tour.Find<LevelSelectMenu>();
                             return map && map->mSelectedLevel == level;
                         },
                         [&, level] { tour.Click(tour.Find<LevelSelectMenu>()->mLevelButtons[size_t(level)]); }});
        steps.push_back({"level-intro-" + n, [&] {
                             auto* intro = tour.Find<LevelIntroMenu>();
                             return intro && intro->IsLoadDone() && intro->FindButton(L"play") && Settled(app);
                         },
                         [&] { tour.ClickScript(tour.Find<LevelIntroMenu>(), L"play"); }});
        // A level counts as in play once its HUD and the global toolbar exist and the intro is
        // gone. This closure lives only for one turn of the loop, so steps that use it inside
        // their own closure copy it.
        auto playing = [&] {
            auto* play = tour.Find<PlayLevelMenu>();
            return play && play->mHud && !tour.Find<LevelIntroMenu>() && gToolbar && Settled(app);
        };
        // This block needs a second level, which is why the test insists on at least two before it
        // runs.
        if (level == 1) {
            // The options over a level (the first one's tutorial holds the buttons), the
            // restart question, and the veil of a paused game.
            // The dialog the toolbar's "options" action shows.
            steps.push_back({"level-" + n, playing,
                             [&, level] { ShowMenu(new OptionsMenu(L"game", level)); }});
            steps.push_back({"level-options", tour.MenuWith<OptionsMenu>(L"restart"),
                             [&] { tour.ClickScript(tour.Find<OptionsMenu>(), L"restart"); }});
            // The question is cancelled, so the level goes on and the same options dialog is
            // expected again.
            steps.push_back({"restart-confirmation", tour.MenuWith<ConfirmRestartMenu>(L"cancel"),
                             [&] {
                                 tour.ClickScript(tour.Find<ConfirmRestartMenu>(), L"cancel");
                             }});
            steps.push_back({"level-options-again",
                             [&] { return !tour.Find<ConfirmRestartMenu>() && tour.MenuWith<OptionsMenu>(L"close")(); },
                             [&] { tour.ClickScript(tour.Find<OptionsMenu>(), L"close"); }});
            // Taking the focus away is what pauses the board; the next step waits for that and
            // gives it back.
            steps.push_back({"level-" + n + "-again", [&, playing] { return playing() && !tour.Find<OptionsMenu>(); },
                             [&] { driver.Focus(false); }});
            steps.push_back({"pause-veil", [&] { return app.mBoard && app.mBoard->mPaused; },
                             [&] { driver.Focus(true); }});
        }
        // The pause must have been lifted before the win is typed.
        steps.push_back({"level-" + n + "-playing", [&, playing] { return playing() && !app.mBoard->mPaused; },
                         [&, level] {
                             // The first level is won with no time left, the others at once:
                             // a plain win and expert wins.
                             driver.TypeText(level == 0 ? "pelkinyf" : "pelkinyd");
                         }});
        steps.push_back({"level-complete-" + n, [&] {
                             auto* complete = tour.Find<LevelCompleteMenu>();
                             return complete && complete->mOkButton && Settled(app);
                         },
                         [&, last, level] {
                             auto* complete = tour.Find<LevelCompleteMenu>();
                             // Matches the text typed in the step before: level 0 is a plain win,
                             // every other level an expert one.
                             EXPECT_EQ(complete->mExpert, level != 0) << "level " << level;
                             if (last) {
                                 ASSERT_NE(complete->mContinueButton, nullptr) << "the last level leads on";
                                 tour.Click(complete->mContinueButton);
                             } else {
                                 // Only the last level goes on by the continue button, towards the
                                 // final screen; the others return by way of ok.
                                 tour.Click(complete->mOkButton);
                             }
                         }});
        if (!last)
            // After a new medal the achievements come first.
            steps.push_back({"after-level-" + n, [&] {
                                 // Either screen may follow, depending on whether a medal was won.
                                 // Pressing play on the achievements leads to the map; if the map
                                 // is already up, the action does nothing.
                                 return (tour.MenuWith<AchievementMenu>(L"play")() || tour.Find<LevelSelectMenu>()) &&
                                        Settled(app) && !tour.Find<LevelCompleteMenu>();
                             },
                             [&] {
                                 if (auto* medals = tour.Find<AchievementMenu>())
                                     tour.ClickScript(medals, L"play");
                             }});
    }
    steps.push_back({"final", [&] {
                         auto* final = tour.Find<FinalMenu>();
                         return final && final->mOkButton && Settled(app);
                     },
                     [&] {
                         tour.Click(tour.Find<FinalMenu>()->mOkButton);
                     }});
    steps.push_back({"achievements-last", tour.MenuWith<AchievementMenu>(L"main-menu"),
                     [&] { tour.ClickScript(tour.Find<AchievementMenu>(), L"main-menu"); }});
    // Closing the window here is what ends a complete run.
    steps.push_back({"main-menu-last", mainMenu, [&] { driver.CloseWindow(); }});

    ASSERT_GE(levels, 2) << "the demo has levels to tour";
    const size_t done = tour.Run(steps, 400000);
    // Counting tags in the file and loading the definitions must agree, or the list above was
    // built for the wrong number of levels.
    EXPECT_EQ(int(gLevelDefinitions().size()), levels);
    // steps[done] exists only when the run stopped short, hence the test before the name is read.
    EXPECT_EQ(done, steps.size()) << "stopped before " << (done < steps.size() ? steps[done].name : "")
                                  << " with the screens " << tour.Screens();
    // Checked after the run, so it covers lookups from loading through to the last screen.
    tour.mRecord.ExpectNone("The tour");
}

// Takes the same way to the options, then unticks full screen where a window is allowed. It passes
// only if the dialog still answers its close button after the switch and the main menu comes back
// windowed.
TEST(Tour, TheOptionsCloseAfterSwitchingFromFullScreenToAWindow)
{
    Tour tour;
    MyGameApp& app = *tour.mApp;
    HeadlessDriver& driver = tour.mDriver;
    auto mainMenu = [&] { return tour.MenuWith<MainMenu>(L"play")() && app.mOpenMenus.size() == 1; };
    const std::vector<Step> steps = {
        {"logo", [&] { return tour.Find<LogoScreen>() != nullptr; }, [&] { tour.Click(tour.Find<LogoScreen>()); }},
        {"title", [&] {
             auto* title = tour.Find<MyTitleScreen>();
             return title && title->mPlayButton && !tour.Find<DistributorScreen>();
         },
         [&] { tour.Click(tour.Find<MyTitleScreen>()->mPlayButton); }},
        {"name-entry", [&] { return tour.Find<EnterNameMenu>() != nullptr; },
         [&] {
             driver.TypeText("Tester");
             driver.PressKey(SDLK_RETURN);
         }},
        {"main-menu", mainMenu, [&] { tour.ClickScript(tour.Find<MainMenu>(), L"options"); }},
        {"options", tour.MenuWith<OptionsMenu>(L"close"),
         [&] {
             // As on a screen that holds the game's window.
             app.mForceFullscreen = false;
             // The game must start in full screen, or unticking the box would switch nothing.
             ASSERT_FALSE(app.mIsWindowed);
             tour.Click(tour.Find<OptionsMenu>()->mFullScreenCheckbox);
         }},
        {"options-unticked",
         [&] {
             // Here the box must stay unticked, while under forced full screen the notice puts the
             // tick back.
             auto* options = tour.Find<OptionsMenu>();
             return options && !options->mFullScreenCheckbox->IsChecked();
         },
         [&] { tour.ClickScript(tour.Find<OptionsMenu>(), L"close"); }},
        {"windowed-main-menu", [&] { return mainMenu() && !tour.Find<OptionsMenu>(); },
         [&] {
             EXPECT_TRUE(app.mIsWindowed);
             driver.CloseWindow();
         }},
    };
    const size_t done = tour.Run(steps, 60000);
    EXPECT_EQ(done, steps.size()) << "stopped before " << (done < steps.size() ? steps[done].name : "")
                                  << " with the screens " << tour.Screens();
}

}  // namespace
