// The whole game on the built main.pak, played like a player through the headless driver:
// the first fair won through its tutorial up to the map with the next fair open, and the
// second fair lost by leaving it alone, after the one hire that starts its clock, until
// the clock ran out.
#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "animation/LogoScreen.h"
#include "base/Log.h"
#include "base/StringUtils.h"
#include "game/screens/AchievementMenu.h"
#include "game/screens/GameDialogs.h"
#include "game/screens/LevelIntroMenu.h"
#include "game/screens/LevelSelectMenu.h"
#include "game/screens/MainMenus.h"
#include "game/screens/MyGameApp.h"
#include "game/screens/MyTitleScreen.h"
#include "game/screens/PlayLevelMenu.h"
#include "game/screens/ProfileManager.h"
#include "game/screens/ResultMenus.h"
#include "game/world/Grid.h"
#include "game/world/GridDefinition.h"
#include "game/world/Hud.h"
#include "game/world/LevelDefinition.h"
#include "game/world/Toolbar.h"
#include "game/world/Tutorial.h"
#include "resources/AssetIds.h"
#include "resources/Constants.h"
#include "support/MissRecordScope.h"
#include "support/ScreenSteps.h"
#include "support/TempFolder.h"

namespace fs = std::filesystem;
using namespace screensteps;

namespace {

// The statistics the level end folds into the lifetime achievements, as the grid counted them.
struct Tallies {
    // The order of these members matters: the level-complete step fills them by position from the
    // grid's counters.
    int miles = 0, teardowns = 0, totalMoney = 0, maxCustomers = 0, acres = 0, cleanups = 0, judgings = 0;
};

// Has to match the saved form of an unused profile slot character for character, because the tests
// compare the whole file.
std::wstring FreeSlot()
{
    return L"<profile name=\"\"><state last-level=\"0\" untimed=\"1\" chosen-mode=\"0\" started=\"0\" hours=\"0\" "
           L"minutes=\"0\" centiseconds=\"0\"></state></profile>";
}

// Writes the byte order mark FF FE and then two bytes per character, low byte first, so "A"
// becomes 41 00. Characters above U+FFFF would lose their high bits, and the texts here have none.
std::string Utf16File(const std::wstring& text)
{
    std::string bytes = "\xFF\xFE";
    for (wchar_t c : text) {
        bytes += char(c & 0xFF);
        bytes += char((c >> 8) & 0xFF);
    }
    return bytes;
}

// Medal level of a tally against its two thresholds.
int Medal(const wchar_t* name, int tally)
{
    const int silver = gIntConstantMap().Get(FormatString(L"%s_silver", name));
    const int gold = gIntConstantMap().Get(FormatString(L"%s_gold", name));
    // Counts the thresholds reached: 0 for none, 1 for silver, 2 for gold. With thresholds of 100
    // and 200, a tally of 150 gives 1. This relies on gold being no lower than silver.
    return (tally >= gold ? 1 : 0) + (tally >= silver ? 1 : 0);
}

// Holds one run of the game with its own home folder, program folder and profile file. The tests
// describe the run as a list of steps, each a condition to wait for and an action to take, and the
// steps share what they learn through this fixture and the test's locals.
class Playthrough : public ::testing::Test {
protected:
    Playthrough()
    {
        // Throws if the pack has not been built, which fails the test before the game is started.
        fs::copy_file(fs::path(TOLVANE_BINARY_DIR) / "main.pak", fs::path(driver.ProgramFolder()) / "main.pak");
        mProfiles = fs::path(driver.ProgramFolder()).parent_path().string() + "/data/Morvik/Tolvane/profiles.xml";
        // A profile file left in the data folder would skip the name entry that the first test
        // expects. Removing a file that does not exist is not an error.
        fs::remove(mProfiles);
        fs::create_directories(mHome.File("Desktop"));
    }
    // Kept apart from the constructor so that a test can put a profile file in place before the
    // game starts.
    void Start()
    {
        app = std::make_unique<MyGameApp>();
        driver.Init(*app);
        ASSERT_FALSE(app->mShutdown);
    }
    void Click(WidgetContainer* widget) { ClickOn(driver, *app, widget); }
    void ClickAtPoint(int x, int y) { ClickAt(driver, *app, x, y); }
    // Accepts a null menu, so the result of FindScreen can be passed straight in. The button must
    // exist and the app must have settled before a click is worth sending.
    bool MenuReady(Animator* menu, const wchar_t* button) { return menu && ScriptButtonOf(menu, button) && Settled(*app); }
    void ClickButton(Animator* menu, const wchar_t* button) { Click(ScriptButtonOf(menu, button)); }

    // The start screens, each clicked away, and the title's play button. The miss record
    // starts with the play button, once the data has loaded: before that the start screens
    // may ask for constants that the loading thread has not read yet.
    std::vector<Step> StartScreens()
    {
        // The lambdas capture just the fixture pointer, as this function has no locals, so they
        // stay valid after the list is returned.
        return {
            {"logo", [&] { return FindScreen<LogoScreen>(*app) != nullptr; }, [&] { ClickAtPoint(640, 360); }},
            {"splash", [&] { return FindScreen<DistributorScreen>(*app) != nullptr; },
             [&] {
                 // Remembers which splash was clicked. Without the id, the next step could take
                 // the same screen, still on display, for the second one.
                 mSplash = FindScreen<DistributorScreen>(*app)->mId;
                 ClickAtPoint(640, 360);
             }},
            {"splash2", [&] {
                 auto* splash = FindScreen<DistributorScreen>(*app);
                 return splash && splash->mId != mSplash;
             },
             [&] { ClickAtPoint(640, 360); }},
            {"title", [&] {
                 // The title may already exist under a start screen, so its button counts as
                 // reachable once no StartScreen is left.
                 auto* title = FindScreen<MyTitleScreen>(*app);
                 return title && title->mPlayButton && !FindScreen<StartScreen>(*app);
             },
             [&] {
                 ASSERT_TRUE(app->mLoadingDone);
                 mMisses.emplace();
                 Click(FindScreen<MyTitleScreen>(*app)->mPlayButton);
             }},
        };
    }
    // Null while no level is open, which the steps use as a condition and as a check after
    // quitting.
    PlayLevelMenu* Level() { return FindScreen<PlayLevelMenu>(*app); }
    // Checks gTutorial first because there is no tutorial object outside a tutorial, for example
    // once it has run to its end.
    bool Waiting(int kind) { return gTutorial && gTutorial->IsWaitingFor(kind) && Settled(*app); }
    // A click on the tutorial's popup, which names no other place.
    void ClickPopup()
    {
        ASSERT_NE(gTutorial->mPopup, nullptr);
        // The offset from the popup's top left corner puts the click inside it instead of on its
        // edge.
        ClickAtPoint(int(gTutorial->mPopup->mX) + 20, int(gTutorial->mPopup->mY) + 10);
    }
    // The log's lines as written (UTF-16, ASCII here), date stamps kept.
    std::vector<std::string> LogLines()
    {
        // Takes the low byte of each two-byte unit, which is enough for ASCII. The bound i + 1
        // leaves out an odd last byte.
        const std::string bytes = ReadFileBytes(GetLogPath());
        std::vector<std::string> lines(1);
        for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
            if (bytes[i] == '\n')
                lines.emplace_back();
            else if (bytes[i] != '\r')
                lines.back() += bytes[i];
        }
        // Each newline opens another entry, so "a\nb\n" yields "a", "b" and an empty rest. That
        // rest is dropped, as would be a line without its newline.
        lines.pop_back();
        return lines;
    }

    // The log is written to the desktop folder: a home of the run's own holds it.
    TempFolder mHome;
    // Declared after the folder whose path it uses and before the driver and the app, so HOME
    // already points there when those are built. Destruction runs in reverse, so it outlasts them.
    ScopedEnv mHomeEnv{"HOME", mHome.Path().c_str()};
    HeadlessDriver driver;
    // Optional because recording begins partway through the run, at the title's play button. An
    // empty value at the end means that step was not reached.
    std::optional<MissRecordScope> mMisses;
    // Declared after the driver, so it is destroyed before it. The tests also reset it by hand to
    // look at the files once the game is gone.
    std::unique_ptr<MyGameApp> app;
    std::string mProfiles;
    int mSplash = 0;
};

TEST_F(Playthrough, TheFirstFairIsWonThroughItsTutorialAndTheNextOneOpens)
{
    Start();
    Tallies tallies;
    std::wstring background;
    // A copy of the result screen's variables, as the screen itself is gone by the time they are
    // checked.
    std::map<std::wstring, std::wstring> complete;
    std::vector<std::wstring> newOnes;
    // Filled in the order in which the player state lists its achievements, which is the order the
    // saved file is expected to have.
    std::vector<std::wstring> achievementNames;
    std::vector<Step> steps = StartScreens();
    const std::vector<Step> play = {
        {"name-entry", [&] { return FindScreen<EnterNameMenu>(*app) != nullptr; },
         [&] {
             // The name typed here reappears in the expected profile file, so the two must change
             // together.
             driver.TypeText("Tester");
             driver.PressKey(SDLK_RETURN);
         }},
        {"main-menu", [&] { return MenuReady(FindScreen<MainMenu>(*app), L"play"); },
         [&] { ClickButton(FindScreen<MainMenu>(*app), L"play"); }},
        {"timed", [&] { return MenuReady(FindScreen<ChooseModeMenu>(*app), L"timed"); },
         [&] { ClickButton(FindScreen<ChooseModeMenu>(*app), L"timed"); }},
        // The map opens on the furthest level, the first here: a press on its button
        // opens its intro at once.
        {"map", [&] {
             auto* map = FindScreen<LevelSelectMenu>(*app);
             return map && !map->mLevelButtons.empty() && Settled(*app);
         },
         [&] {
             auto* map = FindScreen<LevelSelectMenu>(*app);
             // A new profile has just the first fair open. After the win the same map must show
             // two buttons.
             EXPECT_EQ(map->mLevelButtons.size(), 1u);
             EXPECT_EQ(map->mSelectedLevel, 0);
             Click(map->mLevelButtons[0]);
         }},
        {"intro", [&] {
             auto* intro = FindScreen<LevelIntroMenu>(*app);
             return intro && intro->IsLoadDone() && MenuReady(intro, L"play");
         },
         [&] {
             auto* intro = FindScreen<LevelIntroMenu>(*app);
             EXPECT_EQ(intro->mLevel, 0);
             // Two goals are shown before the tutorial has run, against three on the
             // level-complete screen.
             EXPECT_EQ(intro->mVariables[L"goals"], L"2") << "the cash goal waits for the hand and the corn";
             ClickButton(intro, L"play");
         }},
        {"tutorial-welcome", [&] { return Level() && Waiting(kTutorialWaitPress); }, [&] { ClickPopup(); }},
        {"tutorial-hire", [&] { return Waiting(kTutorialWaitButtonClick) && gToolbar->mButtons.count(L"add-worker"); },
         [&] {
             // Looking up an absent name with the index operator would give an empty entry to
             // dereference, so the button's presence is asserted first.
             ASSERT_EQ(gToolbar->mButtons.count(L"options"), 1u);
             EXPECT_TRUE(gToolbar->mButtons[L"options"]->mDisabled) << "only the awaited button is usable";
             Click(gToolbar->mButtons[L"add-worker"]);
         }},
        {"tutorial-done", [&] { return Waiting(kTutorialWaitPress); },
         [&] {
             EXPECT_GE(gPlayerState->mCash, 60);
             ClickPopup();
         }},
        {"level-complete", [&] {
             auto* result = FindScreen<LevelCompleteMenu>(*app);
             return result && result->mOkButton && Settled(*app);
         },
         [&] {
             auto* result = FindScreen<LevelCompleteMenu>(*app);
             complete = {result->mVariables.begin(), result->mVariables.end()};
             const Grid* grid = Level()->mGrid;
             // The grid is read while the level still lies under the result screen. After the
             // click below it may be gone.
             tallies = {grid->mMiles,  grid->mTeardowns, grid->mTotalMoney, grid->mMaxCustomers,
                        grid->mAcres,  grid->mCleanups,  grid->mJudgings};
             background = gGridDefinitions()[0].mBackground;
             // The new marks have to be gathered before the achievement menu opens, because that
             // menu clears them, as the next step checks.
             for (const auto& [name, progress] : gPlayerState->mAchievements)
                 if (progress.mIsNew)
                     newOnes.push_back(name);
             EXPECT_EQ(gTutorial, nullptr) << "the tutorial ran to its end";
             Click(result->mOkButton);
         }},
        {"achievements", [&] { return MenuReady(FindScreen<AchievementMenu>(*app), L"play"); },
         [&] {
             auto* menu = FindScreen<AchievementMenu>(*app);
             // Reads 1 although two achievements are new in this run, so it is not their count.
             EXPECT_EQ(menu->mVariables[L"new-achievement"], L"1");
             for (const auto& [name, progress] : gPlayerState->mAchievements) {
                 // Collected once the menu is up, because the menu's lookups add entries of their
                 // own and the saved file lists those too.
                 achievementNames.push_back(name);
                 EXPECT_FALSE(progress.mIsNew) << NarrowString(name) << " is shown as new only once";
             }
             ClickButton(menu, L"play");
         }},
        {"map-next", [&] {
             // The map also waits for the achievement menu to go away, so that the check and the
             // click are not made while it still covers the map.
             auto* map = FindScreen<LevelSelectMenu>(*app);
             return map && !map->mLevelButtons.empty() && !FindScreen<AchievementMenu>(*app) && Settled(*app);
         },
         [&] {
             auto* map = FindScreen<LevelSelectMenu>(*app);
             EXPECT_EQ(map->mLevelButtons.size(), 2u) << "the second fair is open";
             EXPECT_EQ(map->mSelectedLevel, 1);
             driver.CloseWindow();
         }},
    };
    steps.insert(steps.end(), play.begin(), play.end());
    // Returns how many steps were completed, so a smaller number is also the index of the step
    // whose condition did not come true in time.
    const size_t done = RunSteps(driver, steps, 400000);
    // The size check in the message keeps steps[done] from reading past the end when the run has
    // completed.
    ASSERT_EQ(done, steps.size()) << "stopped before " << (done < steps.size() ? steps[done].name : "");

    // The level complete screen: the first fair, its texts, the till and the time left.
    EXPECT_EQ(complete[L"last_level"], L"0");
    // Levels count from 0 inside the game and from 1 on screen, so level 0 is shown as "Fair 1".
    EXPECT_EQ(complete[L"current_level"], L"Fair 1");
    EXPECT_EQ(complete[L"goals"], L"3");
    EXPECT_EQ(complete[L"level_text"], L"level0_expert") << "the scripted player wins within the expert time";
    EXPECT_EQ(complete[L"money"].substr(0, 1), L"$");
    // Skips the currency sign before converting: "$120" is read as 120.
    EXPECT_GE(ConvertToInt(complete[L"money"].substr(1)), 100);
    EXPECT_NE(complete[L"level_complete_time"].find(L':'), std::wstring::npos);

    // Winning the meadow earns the silver medal of the money taken, and the meadow itself.
    std::sort(newOnes.begin(), newOnes.end());
    EXPECT_EQ(newOnes, (std::vector<std::wstring>{background, L"totalmoney"}));
    EXPECT_EQ(Medal(L"totalmoney", tallies.totalMoney), 1);

    ASSERT_EQ(gSelectedProfile, 0);
    // Copied before the app is destroyed, since the expected file needs the final play time and
    // the player state may not outlast the app.
    const PlayTime counted = gPlayerState->mPlayTime;
    // The profile file is compared after this point, so whatever the game writes while shutting
    // down is included.
    app.reset();

    // The file as the profile rules give it for this run: the one slot with the level
    // entries of the map (0 won at expert pace, 1 open), every achievement by name with
    // the grid's tallies (those only looked up by the menu at 0; the meadow's own at 2,
    // its one level won at expert pace), and seven free slots.
    const std::map<std::wstring, std::pair<int, int>> recorded = {
        {L"judgings", {tallies.judgings, Medal(L"judgings", tallies.judgings)}},
        {L"cleanups", {tallies.cleanups, Medal(L"cleanups", tallies.cleanups)}},
        {L"acres", {tallies.acres, Medal(L"acres", tallies.acres)}},
        {L"maxcustomers", {tallies.maxCustomers, Medal(L"maxcustomers", tallies.maxCustomers)}},
        {L"totalmoney", {tallies.totalMoney, Medal(L"totalmoney", tallies.totalMoney)}},
        {L"teardowns", {tallies.teardowns, Medal(L"teardowns", tallies.teardowns)}},
        {L"miles", {tallies.miles, Medal(L"miles", tallies.miles)}},
        {background, {2, 2}},
    };
    // The play time varies from run to run, so it is taken from the player state. The other values
    // are fixed by the steps: timed mode chosen, fair 0 won and fair 1 open.
    std::wstring expected = L"<profiles selected=\"0\"><profile name=\"Tester\"><state last-level=\"1\" untimed=\"0\" "
                            L"chosen-mode=\"1\" started=\"0\" " +
                            FormatString(L"hours=\"%d\" minutes=\"%d\" centiseconds=\"%d\"", counted.mHours,
                                         counted.mMinutes, counted.mCentiseconds) +
                            L"><level number=\"0\" state=\"2\"/><level number=\"1\" state=\"0\"/>";
    for (const std::wstring& name : achievementNames) {
        const auto it = recorded.find(name);
        // An achievement that the level end did not record is expected as tally="0" level="0".
        const auto [tally, level] = it == recorded.end() ? std::pair<int, int>{0, 0} : it->second;
        expected += FormatString(L"<achievement name=\"%s\" tally=\"%d\" level=\"%d\"/>", name.c_str(), tally, level);
    }
    // The loop above goes by the menu's names and would pass over a recorded one that the player
    // state lacks, so the opposite direction is checked here.
    for (const auto& [name, value] : recorded)
        EXPECT_NE(std::find(achievementNames.begin(), achievementNames.end(), name), achievementNames.end())
            << NarrowString(name) << " is recorded by the level end";
    expected += L"</state></profile>";
    // Starts at 1 because slot 0 is the tester's: one used slot and seven free ones make eight.
    for (int i = 1; i < 8; ++i)
        expected += FreeSlot();
    expected += L"</profiles>";
    EXPECT_EQ(ReadFileBytes(mProfiles), Utf16File(expected));
    // Guards the dereference below, as the record exists only if the title step ran.
    ASSERT_TRUE(mMisses.has_value());
    mMisses->ExpectNone("the won run");
}

TEST_F(Playthrough, TheSecondFairLeftAloneIsLostRetriedAndLeftWithTheProfileUnchanged)
{
    // A player who won the first fair and chose the timed mode.
    const std::wstring saved =
        L"<profiles selected=\"0\"><profile name=\"Tester\"><state last-level=\"1\" untimed=\"0\" chosen-mode=\"1\" "
        L"started=\"0\" hours=\"0\" minutes=\"4\" centiseconds=\"1234\"><level number=\"0\" state=\"1\"/></state>"
        L"</profile>" +
        FreeSlot() + FreeSlot() + FreeSlot() + FreeSlot() + FreeSlot() + FreeSlot() + FreeSlot() + L"</profiles>";
    // The fixture removes an old profile file but does not create its folder, and the write below
    // needs one.
    fs::create_directories(fs::path(mProfiles).parent_path());
    // Has to happen before Start, so that the game finds the profile and goes to the main menu
    // without asking for a name.
    WriteFileBytes(mProfiles, Utf16File(saved));
    Start();
    std::map<std::wstring, std::wstring> failed;
    // The number of log lines present when the fail screen appears, used later to limit the search
    // for the report.
    size_t failedLog = 0;
    std::vector<Step> steps = StartScreens();
    // There is no name or mode step here, because the saved profile already has a name and
    // chosen-mode="1".
    const std::vector<Step> play = {
        {"main-menu", [&] { return MenuReady(FindScreen<MainMenu>(*app), L"play"); },
         [&] { ClickButton(FindScreen<MainMenu>(*app), L"play"); }},
        {"map", [&] {
             // Two buttons are expected although the file has an entry for fair 0 alone: winning
             // that one opens the next.
             auto* map = FindScreen<LevelSelectMenu>(*app);
             return map && map->mLevelButtons.size() == 2 && Settled(*app);
         },
         [&] {
             EXPECT_EQ(FindScreen<LevelSelectMenu>(*app)->mSelectedLevel, 1) << "the furthest fair is selected";
             Click(FindScreen<LevelSelectMenu>(*app)->mLevelButtons[1]);
         }},
        {"intro", [&] {
             auto* intro = FindScreen<LevelIntroMenu>(*app);
             return intro && intro->IsLoadDone() && MenuReady(intro, L"play");
         },
         [&] { ClickButton(FindScreen<LevelIntroMenu>(*app), L"play"); }},
        // The clock starts with the first worker on the grid: one hire, then nothing.
        {"hire", [&] {
             // Waits until the hire button is enabled as well as present, because a click on a
             // disabled button would not start the clock.
             return Level() && gToolbar && gToolbar->mButtons.count(L"add-worker") &&
                    !gToolbar->mButtons[L"add-worker"]->mDisabled && Settled(*app);
         },
         [&] { Click(gToolbar->mButtons[L"add-worker"]); }},
        {"level-fail", [&] {
             auto* result = FindScreen<LevelFailMenu>(*app);
             return result && result->mRetryButton && Settled(*app);
         },
         [&] {
             auto* result = FindScreen<LevelFailMenu>(*app);
             // Copied before the retry click closes the screen. The till text in it is compared
             // with the log afterwards.
             failed = {result->mVariables.begin(), result->mVariables.end()};
             EXPECT_EQ(Level()->mHud->mTimer, 0);
             // Counted before the click, so that lines logged by the retry or the shutdown fall
             // outside the searched part.
             failedLog = LogLines().size();
             Click(result->mRetryButton);
         }},
        {"intro-again", [&] {
             auto* intro = FindScreen<LevelIntroMenu>(*app);
             return intro && intro->IsLoadDone() && MenuReady(intro, L"quit");
         },
         [&] {
             auto* intro = FindScreen<LevelIntroMenu>(*app);
             EXPECT_EQ(intro->mLevel, 1);
             // The intro was reached through retry, yet it must not present itself as a restart.
             EXPECT_EQ(intro->mVariables[L"restart"], L"0");
             ASSERT_NE(Level(), nullptr) << "the frozen level stays under the intro";
             EXPECT_TRUE(Level()->mHud->mLevelOver);
             EXPECT_EQ(FindScreen<LevelFailMenu>(*app), nullptr);
             ClickButton(intro, L"quit");
         }},
        {"main-menu-again", [&] {
             // The main menu must be the one open menu, which shows that quitting closed the level
             // and its intro as well.
             return FindScreen<MainMenu>(*app) && app->mOpenMenus.size() == 1 && Settled(*app);
         },
         [&] {
             EXPECT_EQ(Level(), nullptr);
             EXPECT_EQ(FindScreen<LevelIntroMenu>(*app), nullptr);
             driver.CloseWindow();
         }},
    };
    steps.insert(steps.end(), play.begin(), play.end());
    // Has its own, lower limit than the won run. The count returned is used in the same way to
    // name the step that was not reached.
    const size_t done = RunSteps(driver, steps, 300000);
    ASSERT_EQ(done, steps.size()) << "stopped before " << (done < steps.size() ? steps[done].name : "");
    const PlayTime counted = gPlayerState->mPlayTime;
    app.reset();

    EXPECT_EQ(failed[L"current_level"], L"Fair 2");
    EXPECT_EQ(failed[L"level_text"], L"level1_fail");
    EXPECT_EQ(failed[L"level_complete_time"], L"0:00");
    // The fail screen must show the number of goals the level defines, so the value follows the
    // level data instead of being fixed here.
    EXPECT_EQ(failed[L"goals"], std::to_wstring(gLevelDefinitions()[1].mGoals.size()));

    // The report of the loss: the stamped level line, then the till, the time, the mode and
    // one line per goal, none of them met.
    const std::vector<std::string> lines = LogLines();
    // The search below ends at begin() + failedLog, which must not lie past the end if the log has
    // become shorter.
    ASSERT_LE(failedLog, lines.size());
    const std::string failedLine = "] Failed level 2";
    const auto at = std::find_if(lines.begin(), lines.begin() + long(failedLog), [&](const std::string& line) {
        // The length is tested first, so the subtraction below cannot wrap around on a short line.
        // The stamp varies, so just its opening bracket and the text after it are compared.
        return line.size() > failedLine.size() && line[0] == '[' &&
               line.compare(line.size() - failedLine.size(), failedLine.size(), failedLine) == 0;
    });
    // Compared with the end of the searched part, which is what find_if returns when nothing
    // matches, not with the end of the log.
    ASSERT_NE(at, lines.begin() + long(failedLog)) << "no report of the loss";
    const size_t goals = gLevelDefinitions()[1].mGoals.size();
    // The report takes four lines, headed by the level line, plus one per goal, so two goals need
    // six. This makes the indexing from at below valid.
    ASSERT_GE(size_t(lines.end() - at), 4 + goals);
    EXPECT_EQ(at[1], "Cash: " + NarrowString(failed[L"money"]));
    EXPECT_EQ(at[2], "Time: 0:00");
    EXPECT_EQ(at[3], "Timed");
    // Four characters are enough to see that the box is empty. The goal's own text follows them
    // and is shown if the check fails.
    for (size_t goal = 0; goal < goals; ++goal)
        EXPECT_EQ(at[long(4 + goal)].substr(0, 4), "[ ] ") << at[long(4 + goal)];

    // Only the play time moved on, and the map's look at the second fair's state left its
    // entry of 0: the loss itself saved nothing.
    std::wstring expected = saved;
    const std::wstring firstLevel = L"<level number=\"0\" state=\"1\"/>";
    // The new entry goes right behind that of fair 0, the order in which the game writes the
    // levels. Fair 0 keeps its state of 1.
    expected.insert(expected.find(firstLevel) + firstLevel.size(), L"<level number=\"1\" state=\"0\"/>");
    const std::wstring before = L"hours=\"0\" minutes=\"4\" centiseconds=\"1234\"";
    // The searched text occurs once, since the free slots have zero minutes, so the tester's play
    // time is the one replaced.
    expected.replace(expected.find(before), before.size(),
                     FormatString(L"hours=\"%d\" minutes=\"%d\" centiseconds=\"%d\"", counted.mHours,
                                  counted.mMinutes, counted.mCentiseconds));
    // Comparing the whole file also shows that neither the loss nor the retry changed the last
    // level, the mode or the other slots.
    EXPECT_EQ(ReadFileBytes(mProfiles), Utf16File(expected));
    ASSERT_TRUE(mMisses.has_value());
    mMisses->ExpectNone("the losing run");
}

}  // namespace
