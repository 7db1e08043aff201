// The front of the game on the shipped data, driven like a player: the logo clicked
// away, a name typed, the main menu, the map, a level opened, its intro left again.
// TOLVANE_DUMP_FRAMES=folder writes each screen reached there as a PNG.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>

#include "animation/LogoScreen.h"
#include "game/screens/AchievementMenu.h"
#include "game/screens/GameDialogs.h"
#include "game/screens/LevelIntroMenu.h"
#include "game/screens/LevelSelectMenu.h"
#include "game/screens/MainMenus.h"
#include "game/screens/MyGameApp.h"
#include "game/screens/MyTitleScreen.h"
#include "game/screens/ProfileManager.h"
#include "support/HeadlessDriver.h"
#include "support/ScreenSteps.h"
#include "support/png/PngFiles.h"
#include "widgets/WidgetManager.h"

namespace fs = std::filesystem;

namespace {

using namespace screensteps;

// Binary mode keeps the bytes exactly as stored for the comparison with the expected file. A file
// that cannot be opened gives an empty string, so the caller's comparison fails instead of this
// function.
std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

}  // namespace

// A step has a name, a condition that says its screen is ready, and an action that leads on to the
// next. After the last step the app is destroyed and the profile file it leaves is compared byte
// for byte with text built here, so a new attribute or a changed default in the saved format has
// to be reflected in this test.
TEST(FrontEndRun, FromTheLogoToALevelIntroAndBackOnTheShippedData)
{
    HeadlessDriver driver;
    // Overwriting is allowed because copying onto files already in the folder would otherwise be
    // an error.
    fs::copy(fs::path(TOLVANE_BINARY_DIR) / "data", driver.ProgramFolder(),
             fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    const std::string profiles =
        fs::path(driver.ProgramFolder()).parent_path().string() + "/data/Morvik/Tolvane/profiles.xml";
    // Has to happen before Init. The run expects to be asked for a name and to find it in slot 0,
    // which a profile left by an earlier run would upset.
    fs::remove(profiles);
    auto app = std::make_unique<MyGameApp>();
    driver.Init(*app);
    ASSERT_FALSE(app->mShutdown);

    // Positions in the steps are in the game's own coordinates; the driver wants window
    // coordinates, so each click is converted first.
    auto click = [&](int x, int y) {
        int wx = 0, wy = 0;
        ToWindow(*app, x, y, &wx, &wy);
        driver.Click(wx, wy);
    };

    // Counts the first press on the map. The map is pressed twice at the same spot, and the second
    // step becomes due as soon as this is 1, without waiting for a new screen.
    int introPresses = 0;
    std::vector<Step> steps = {
        {"logo", [&] { return FindScreen<LogoScreen>(*app) != nullptr; }, [&] { click(640, 360); }},
        {"title", [&] {
             // The title screen can exist before it is usable: the click waits until the play
             // button has been made and the distributor screen has gone.
             auto* title = FindScreen<MyTitleScreen>(*app);
             return title && title->mPlayButton && !FindScreen<DistributorScreen>(*app);
         },
         [&] { click(640, 509 + 40); }},
        {"name-entry", [&] { return FindScreen<EnterNameMenu>(*app) != nullptr; },
         [&] {
             driver.TypeText("Tester");
             driver.PressKey(SDLK_RETURN);
         }},
        {"main-menu", [&] { return FindScreen<MainMenu>(*app) && Settled(*app); }, [&] { click(640, 270 + 25); }},
        {"timed-or-untimed", [&] { return FindScreen<ChooseModeMenu>(*app) && FindScreen<ChooseModeMenu>(*app)->FindButton(L"timed"); },
         [&] { click(340 + 180, 170 + 260 + 25); }},
        {"level-select", [&] { return FindScreen<LevelSelectMenu>(*app) && Settled(*app); },
         [&] {
             click(300, 520);
             ++introPresses;
         }},
        {"level-select-again", [&] { return introPresses == 1; }, [&] { click(300, 520); }},
        {"level-intro", [&] {
             // Finding the menu is not enough: its loading must be done, its quit button made and
             // the screen settled before a click can leave it again.
             auto* intro = FindScreen<LevelIntroMenu>(*app);
             return intro && intro->IsLoadDone() && intro->FindButton(L"quit") && Settled(*app);
         },
         [&] { click(760, 488 + 25); }},
        {"main-menu-again", [&] { return FindScreen<MainMenu>(*app) && !FindScreen<LevelIntroMenu>(*app) && Settled(*app); },
         [&] { driver.CloseWindow(); }},
    };
    // RunSteps returns the index of the step it stopped at, which equals the number of steps when
    // the whole list has run.
    const size_t next = RunSteps(driver, steps);
    ASSERT_EQ(next, steps.size()) << "stopped before " << (next < steps.size() ? steps[next].name : "");
    ASSERT_EQ(gSelectedProfile, 0);
    // Copied by value, because the expected text is built after the app has gone. It must also be
    // the final count, since the saved file has to match it to the centisecond.
    const PlayTime counted = gPlayerState->mPlayTime;
    // Minutes are added because the centiseconds fall back to 0 at each full minute; a run of
    // exactly one minute would otherwise look like no time at all.
    EXPECT_GT(counted.mCentiseconds + counted.mMinutes, 0) << "the board counted the run";
    // The file is read only after the app has been destroyed, so that the save made on the way out
    // is included.
    app.reset();

    // The slot the name entry made, with the map's entry for level 0, and seven free slots.
    std::wstring expected = L"<profiles selected=\"0\"><profile name=\"Tester\"><state last-level=\"0\" untimed=\"0\" "
                            L"chosen-mode=\"1\" started=\"0\" hours=\"" + std::to_wstring(counted.mHours) +
                            L"\" minutes=\"" + std::to_wstring(counted.mMinutes) + L"\" centiseconds=\"" +
                            std::to_wstring(counted.mCentiseconds) +
                            L"\"><level number=\"0\" state=\"0\"/></state></profile>";
    // Slots 1 to 7 keep their defaults, untimed 1 and chosen mode 0, while slot 0 above has 0 and
    // 1 after the timed choice. Together they make eight, so a different number of slots would
    // change this loop.
    for (int i = 1; i < 8; ++i)
        expected += L"<profile name=\"\"><state last-level=\"0\" untimed=\"1\" chosen-mode=\"0\" started=\"0\" "
                    L"hours=\"0\" minutes=\"0\" centiseconds=\"0\"></state></profile>";
    expected += L"</profiles>";
    // The file is UTF-16 with the low byte first, opened by the byte order mark FF FE. Each
    // character becomes two bytes, for example '<' (0x3C) becomes 3C 00. Only the low 16 bits are
    // kept, which is enough for the plain ASCII text built here.
    std::string bytes = "\xFF\xFE";
    for (wchar_t c : expected) {
        bytes += char(c & 0xFF);
        bytes += char((c >> 8) & 0xFF);
    }
    EXPECT_EQ(ReadFile(profiles), bytes);
}

// Goes from the main menu into each side screen and back, with credits opened from within the
// achievements. The main menu has to be ready again after each trip, so a screen that fails to
// close stops the run at the following step.
TEST(FrontEndRun, PlayerSelectAchievementsCreditsOptionsAndQuitLeadBackToTheMainMenu)
{
    HeadlessDriver driver;
    fs::copy(fs::path(TOLVANE_BINARY_DIR) / "data", driver.ProgramFolder(),
             fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    fs::remove(fs::path(driver.ProgramFolder()).parent_path() / "data/Morvik/Tolvane/profiles.xml");
    auto app = std::make_unique<MyGameApp>();
    driver.Init(*app);
    ASSERT_FALSE(app->mShutdown);
    auto click = [&](int x, int y) {
        int wx = 0, wy = 0;
        ToWindow(*app, x, y, &wx, &wy);
        driver.Click(wx, wy);
    };
    // Asks for the main menu to be the only open menu, so a step is not due while another one is
    // still open with it. The five main-menu steps can share this condition because the steps run
    // in order, with another screen's step between them.
    auto mainMenu = [&] { return FindScreen<MainMenu>(*app) && app->mOpenMenus.size() == 1 && Settled(*app); };
    std::vector<Step> steps = {
        {"logo", [&] { return FindScreen<LogoScreen>(*app) != nullptr; }, [&] { click(640, 360); }},
        {"title", [&] {
             auto* title = FindScreen<MyTitleScreen>(*app);
             return title && title->mPlayButton && !FindScreen<DistributorScreen>(*app);
         },
         [&] { click(640, 549); }},
        {"name", [&] { return FindScreen<EnterNameMenu>(*app) != nullptr; },
         [&] {
             driver.TypeText("Kim");
             driver.PressKey(SDLK_RETURN);
         }},
        {"main", mainMenu, [&] { click(640, 355); }},
        {"player-select", [&] { return FindScreen<PlayerSelectMenu>(*app) && Settled(*app); }, [&] { click(540, 580); }},
        {"main-2", mainMenu, [&] { click(640, 415); }},
        {"achievements", [&] { return FindScreen<AchievementMenu>(*app) && Settled(*app); }, [&] { click(640, 580); }},
        {"credits", [&] { return FindScreen<CreditsMenu>(*app) && Settled(*app); }, [&] { click(640, 545); }},
        {"achievements-2", [&] { return FindScreen<AchievementMenu>(*app) && Settled(*app); }, [&] { click(640, 635); }},
        {"main-3", mainMenu, [&] { click(640, 475); }},
        {"options", [&] {
             // Waits for the close button itself, as the menu can be found before its buttons are
             // there.
             auto* options = FindScreen<OptionsMenu>(*app);
             return options && options->FindButton(L"close");
         },
         [&] { click(640, 507); }},
        {"main-4", mainMenu, [&] { click(640, 535); }},
        {"quit", [&] {
             // The quit question is answered with cancel, so the main menu must return; the run
             // ends only when the last step closes the window.
             auto* quit = FindScreen<ConfirmQuitMenu>(*app);
             return quit && quit->FindButton(L"cancel");
         },
         [&] { click(770, 475); }},
        {"main-5", mainMenu, [&] { driver.CloseWindow(); }},
    };
    // Not an ASSERT, so the profile checks below still report when the run stops early. They read
    // the global state while the app is still alive.
    const size_t next = RunSteps(driver, steps);
    EXPECT_EQ(next, steps.size()) << "stopped before " << (next < steps.size() ? steps[next].name : "");
    EXPECT_EQ(gProfiles()[0].mName, L"Kim");
    // Fatal on failure, because the next line goes through the pointer.
    ASSERT_NE(gPlayerState, nullptr);
    // The achievements screen is reached twice in this run, before and after the credits, yet the
    // count must stay at twelve, so coming back may not add entries.
    EXPECT_EQ(gPlayerState->mAchievements.size(), 12u) << "the menu looked up its twelve medals";
}
