// The level screen: what it makes and in which order, the tutorial of a level with its
// script, the level music and looping sounds, the typed codes, the hand-off to the result
// screens over the frozen level and their buttons, and the toolbar's options button.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include "PlayLevelFixture.h"
#include "audio/SoundPlayer.h"
#include "game/screens/AchievementMenu.h"
#include "game/screens/GameDialogs.h"
#include "game/screens/LevelIntroMenu.h"
#include "game/screens/LevelSelectMenu.h"
#include "game/screens/ResultMenus.h"
#include "game/world/Hud.h"
#include "game/world/Toolbar.h"
#include "game/world/TutorialGrid.h"
#include "support/NullSoundManager.h"
#include "widgets/ButtonWidget.h"

namespace {

using PlayLevelMenuTest = leveltest::PlayLevelFixture;

TEST_F(PlayLevelMenuTest, TheScreenMakesToolbarHudAndGridAddsThemGridFirstAndTheTutorialLast)
{
    // A tutorial belongs to a level by its script name, which counts from 1: level 0 needs
    // "tutorial-1" and level 1 needs "tutorial-2". A script for another level, or one with an
    // unrelated name, gives the plain screen.
    const struct {
        const char* script;  // a tutorial script that exists
        int level;
        bool tutorial;
    } cases[] = {{"tutorial-1", 0, true}, {"tutorial-2", 0, false}, {"tutorial-2", 1, true}, {"other", 1, false}};
    for (const auto& c : cases) {
        // The menus of the previous row close before the definitions are cleared, since their
        // scripts come from that map.
        CloseAll();
        gAnimationDefinitionMap().Clear();
        // The long pause keeps the tutorial's script from ending while the row is checked.
        LoadScripts(std::string("<animation name=\"") + c.script + "\"><pause time=\"100000\"/></animation>");
        // A new log for each row, opened before Start, so the count below covers this start alone.
        worldtest::ScopedTestLog log;
        PlayLevelMenu* menu = Start(c.level);
        ASSERT_NE(menu, nullptr);
        const std::string label = std::string(c.script) + " on level " + std::to_string(c.level);
        EXPECT_EQ(menu->mLevel, c.level);
        const std::string started = "Started level " + std::to_string(c.level + 1);
        int startedLines = 0;
        // Counts the lines that end with the text, whatever stands before it. The length test
        // comes first because the unsigned subtraction would wrap on a shorter line.
        for (const std::string& line : log.Lines())
            startedLines += line.size() >= started.size() &&
                            line.compare(line.size() - started.size(), started.size(), started) == 0;
        EXPECT_EQ(startedLines, 1) << label;
        ASSERT_NE(menu->mToolbar, nullptr);
        ASSERT_NE(menu->mHud, nullptr);
        ASSERT_NE(menu->mGrid, nullptr);
        EXPECT_EQ(menu->mToolbar, gToolbar);
        // typeid compares the exact class, so the plain rows fail if a tutorial variant is made,
        // which a cast to the base class would not reveal.
        EXPECT_EQ(typeid(*menu->mToolbar) == typeid(TutorialToolbar), c.tutorial) << label;
        EXPECT_EQ(typeid(*menu->mHud) == typeid(TutorialHud), c.tutorial) << label;
        EXPECT_EQ(typeid(*menu->mGrid) == typeid(TutorialGrid), c.tutorial) << label;
        EXPECT_EQ(menu->mTutorial != nullptr, c.tutorial) << label;
        // The level's goal tracker is the HUD itself, seen through its GoalTracker base.
        EXPECT_EQ(menu->GetGoalTracker(), static_cast<GoalTracker*>(menu->mHud));
        // Made toolbar, HUD, grid: widget ids count up as widgets are made.
        EXPECT_LT(menu->mToolbar->mId, menu->mHud->mId) << label;
        EXPECT_LT(menu->mHud->mId, menu->mGrid->mId) << label;
        // Equal depths keep the order of adding.
        std::vector<Widget*> parts;
        // The menu may hold other children, so just the four parts are picked out, in the order in
        // which they stand in the list.
        for (Widget* child : menu->mWidgets)
            if (child == menu->mGrid || child == menu->mHud || child == menu->mToolbar ||
                (child == menu->mTutorial && menu->mTutorial))
                parts.push_back(child);
        // This differs from the order of making checked above: the grid is made last of the three
        // but added first.
        std::vector<Widget*> expected = {menu->mGrid, menu->mHud, menu->mToolbar};
        if (c.tutorial)
            expected.push_back(menu->mTutorial);
        EXPECT_EQ(parts, expected) << label;
        if (c.tutorial) {
            EXPECT_EQ(gTutorial, menu->mTutorial);
            // The pointer is checked with no step in between, so skipping has to clear it at once.
            menu->mTutorial->SkipTutorial();
            EXPECT_EQ(menu->mTutorial, nullptr) << "the removal forgets the tutorial";
        }
    }
}

TEST_F(PlayLevelMenuTest, TheLevelMusicIsATrackThatDoesNotPlayOrNoneAtAll)
{
    LoadScripts("");
    // With two entries in the map, the expected 7 shows that the menu's track is not taken for a
    // level. RecordingMusic reports that nothing plays, so Track1 is free to be chosen.
    gMusicMap().Set(L"Menu", 4);
    gMusicMap().Set(L"Track1", 7);
    Start(0);
    EXPECT_EQ(mMusic->mFades, std::vector<int>{7});
    gMusicMap().Clear();
    // Forgets the first fade, so the second expectation sees what the start without tracks asked
    // for and nothing else.
    mMusic->mFades.clear();
    Start(0);
    EXPECT_EQ(mMusic->mFades, std::vector<int>{-1}) << "no track: -1 passes unchanged";
}

// A loop that plays until it is released.
struct LoopInstance : SoundInstance {
    // The whole state of the fake: IsPlaying is its opposite, so the loop ends by Release and not
    // by Stop.
    bool released = false;
    void Release() override { released = true; }
    void SetBaseVolume(double) override {}
    void SetBasePan(int) override {}
    void AdjustPitch(double) override {}
    void SetVolume(double) override {}
    void SetPan(int) override {}
    bool Play(bool, bool) override { return true; }
    void Stop() override {}
    bool IsPlaying() override { return !released; }
    bool IsReleased() override { return released; }
    double GetVolume() override { return 1.0; }
};

// Owns the instances it hands out. Release just sets a flag, so the test can still read an
// instance after the player has let go of it, and the pointers stay valid when the vector grows.
struct LoopSounds : NullSoundManager {
    std::vector<std::unique_ptr<LoopInstance>> instances;
    SoundInstance* GetSoundInstance(int) override
    {
        instances.push_back(std::make_unique<LoopInstance>());
        return instances.back().get();
    }
};

TEST_F(PlayLevelMenuTest, ClosingTheLevelScreenStopsTheLoopingSounds)
{
    LoadScripts("");
    // The player goes before the manager it was built on, and the replacements are made in the
    // opposite order. The application then holds the new objects, while the local pointer gives
    // the test access to the instances.
    delete app->mSoundPlayer;
    delete app->mSoundManager;
    auto* sounds = new LoopSounds();
    app->mSoundManager = sounds;
    app->mSoundPlayer = new SoundPlayer(sounds);
    ASSERT_NE(Start(0), nullptr);
    app->StartLoopingSound(3);
    app->StartLoopingSound(4);
    // One instance per loop started; stopping if the count is wrong protects the indexing below.
    ASSERT_EQ(sounds->instances.size(), 2u);
    Step(3);
    EXPECT_FALSE(sounds->instances[0]->released) << "a loop plays on while the level runs";
    // Closing the menus is the sole trigger: the test doesn't ask for the sounds to stop.
    CloseAll();
    EXPECT_TRUE(sounds->instances[0]->released);
    EXPECT_TRUE(sounds->instances[1]->released);
}

TEST_F(PlayLevelMenuTest, TypedCodesAddCashOrEndTheLevelAfterSkippingTheTutorial)
{
    // The tutorial must still be running when a code is typed, and the toolbar needs a button
    // whose replacement can be noticed.
    LoadScripts(R"(<animation name="tutorial-1"><pause time="100000"/></animation>
                   <animation name="toolbar"><toolbar button="b" image="x" x="5" y="5"/></animation>)");
    // The level starts with 500 cash, so the first code adds 1000. The third sets the timer to 0,
    // and the level is then completed without the expert result that the second gets with its time
    // untouched.
    const struct {
        const wchar_t* code;
        int cash;         // the player's cash after the code
        int timer;        // the HUD's remaining time after it (-1: as it was)
        const char* end;  // "": none, "complete", "expert" or "failed"
    } cases[] = {
        {L"pelkinyb", 1500, -1, ""},
        {L"pelkinyd", 500, -1, "expert"},  // with the whole time left
        {L"pelkinyf", 500, 0, "complete"},
        {L"pelkinyc", 500, -1, "failed"},
    };
    for (const auto& c : cases) {
        const std::string code = NarrowString(c.code);
        // The former row's screens are not closed here. The checks further down that a result
        // screen is absent therefore also need Start to have replaced them.
        PlayLevelMenu* menu = Start(0);
        ASSERT_NE(menu, nullptr);
        ASSERT_NE(menu->mTutorial, nullptr);
        Hud* hud = menu->mHud;
        const int timer = hud->mTimer;
        // Kept to compare addresses: after the cash code the toolbar must hold a different button
        // under the same name.
        ButtonWidget* button = gToolbar->mButtons.at(L"b");
        // Letters typed beforehand must not keep the code from being recognised.
        Type(menu, L"xx");
        Type(menu, c.code);
        EXPECT_EQ(mPlayer.mCash, c.cash) << code;
        EXPECT_EQ(hud->mTimer, c.timer < 0 ? timer : c.timer) << code;
        const bool ends = *c.end != 0;
        if (!ends) {
            EXPECT_NE(gToolbar->mButtons.at(L"b"), button) << code << ": the toolbar shows the new cash";
        }
        // The end of the level is noted as soon as the code is typed, while the result screen is
        // looked for after the steps below.
        EXPECT_EQ(hud->mLevelOver, ends) << code;
        EXPECT_EQ(menu->mTutorial == nullptr, ends) << code << ": an ending code skips the tutorial first";
        // The win passes through the "level_complete_grid" script, which pauses before it signals
        // "won", so the result screen needs updates to appear.
        Step(2);
        const auto* complete = Find<LevelCompleteMenu>();
        const auto* failed = Find<LevelFailMenu>();
        const std::string end = c.end;
        EXPECT_EQ(complete != nullptr, end == "complete" || end == "expert") << code;
        EXPECT_EQ(failed != nullptr, end == "failed") << code;
        if (complete) {
            EXPECT_EQ(complete->mExpert, end == "expert") << code;
            EXPECT_EQ(complete->mLevel, 0);
            EXPECT_EQ(complete->mGoals.size(), 2u);
        }
        if (failed) {
            EXPECT_EQ(failed->mLevel, 0);
            EXPECT_EQ(failed->mGoals.size(), 2u);
        }
        if (ends) {
            // The hand-off: the level stays beneath, frozen.
            EXPECT_EQ(Find<PlayLevelMenu>(), menu) << code;
            // The level is not held by the pause for menus in the background; it stands still
            // because its Update flag is removed, which the next check shows.
            EXPECT_FALSE(menu->GetPauseWhenBehind()) << code;
            EXPECT_TRUE(menu->mFlagsMod.mRemoveFlags & WidgetFlags::Update) << code;
        }
        // Resets the cash and the rest of the profile for the next row. Assigning in place keeps
        // gPlayerState and gPlayerCash pointing at the same object.
        mPlayer = ProfileState();
    }
}

TEST_F(PlayLevelMenuTest, AnEndingCodeOnceTheLevelIsOverDoesNothing)
{
    LoadScripts("");
    // The first code decides: the same ending twice gives one screen, and a different second
    // ending gives none of its own.
    const struct {
        const wchar_t* first;
        const wchar_t* second;
        int complete;
        int failed;
    } cases[] = {
        {L"pelkinyd", L"pelkinyd", 1, 0},
        {L"pelkinyd", L"pelkinyc", 1, 0},
        {L"pelkinyc", L"pelkinyf", 0, 1},
    };
    for (const auto& c : cases) {
        PlayLevelMenu* menu = Start(0);
        ASSERT_NE(menu, nullptr);
        // None of the first codes changes the time, so one expectation serves all rows. It matters
        // in the last, where "pelkinyf" would otherwise set the timer to 0.
        const int timer = menu->mHud->mTimer;
        Type(menu, c.first);
        Type(menu, c.second);
        EXPECT_EQ(menu->mHud->mTimer, timer) << "\"pelkinyf\" after the end keeps the time";
        Step(2);
        EXPECT_EQ(Count<LevelCompleteMenu>(), c.complete) << NarrowString(c.first) << NarrowString(c.second);
        EXPECT_EQ(Count<LevelFailMenu>(), c.failed) << NarrowString(c.first) << NarrowString(c.second);
        // Further steps would bring up a second result screen that had merely been delayed.
        Step(2);
        EXPECT_EQ(Count<LevelCompleteMenu>(), c.complete) << "and none later";
    }
}

TEST_F(PlayLevelMenuTest, TheResultScreensButtonsLeadOn)
{
    // Empty scripts are enough for the menus that are just looked up; the intro gets a long pause
    // so that it is still open when it is checked.
    LoadScripts(R"(<animation name="achievement_menu"/><animation name="levelselect"/>
                   <animation name="level_intro"><pause time="100000"/></animation>)");
    using Pick = ButtonWidget* (*)(Menu*);
    // Finds the main button by the screen's real type. What is neither a complete nor a failed
    // screen is taken to be the final one without a check, so a new kind of screen needs its own
    // branch.
    const auto ok = [](Menu* m) -> ButtonWidget* {
        if (auto* complete = dynamic_cast<LevelCompleteMenu*>(m))
            return complete->mOkButton;
        if (auto* failed = dynamic_cast<LevelFailMenu*>(m))
            return failed->mRetryButton;
        return static_cast<FinalMenu*>(m)->mOkButton;
    };
    // Each row opens one result screen over a running level, clicks one button and names what must
    // be open afterwards. The level survives a retry, where the intro opens over it, and the final
    // screen's button; on the other ways out it closes.
    const struct {
        const char* label;
        const char* screen;  // "complete", "new achievement", "failed" or "final"
        Pick button;
        const char* next;    // the menu shown: "select", "achievements", "intro" or "" (the board's main menu)
        bool levelStays;
    } cases[] = {
        {"complete ok", "complete", ok, "select", false},
        {"complete ok, new achievement", "new achievement", ok, "achievements", false},
        {"complete quit", "complete", [](Menu* m) { return static_cast<LevelCompleteMenu*>(m)->mQuitButton; }, "",
         false},
        {"complete continue", "complete",
         [](Menu* m) { return static_cast<LevelCompleteMenu*>(m)->mContinueButton; }, "final", false},
        {"failed retry", "failed", ok, "intro", true},
        // The frozen level goes with the failed screen: no level stays open under the main menu.
        {"failed quit", "failed", [](Menu* m) { return static_cast<LevelFailMenu*>(m)->mQuitButton; }, "", false},
        {"final ok", "final", ok, "achievements", true},
    };
    for (const auto& c : cases) {
        // Some rows leave the level and a menu open, which would spoil the counts of the next row.
        CloseAll();
        PlayLevelMenu* level = Start(0);
        ASSERT_NE(level, nullptr) << c.label;
        const std::string screen = c.screen;
        // The screens are made directly instead of through typed codes, so a row can choose the
        // new-achievement flag and reach the final screen without playing through.
        Menu* shown = screen == "failed"  ? static_cast<Menu*>(new LevelFailMenu(0, level->mHud->mGoalStatuses, 0))
                      : screen == "final" ? static_cast<Menu*>(new FinalMenu())
                                          : new LevelCompleteMenu(0, level->mHud->mGoalStatuses, 0, false,
                                                                  screen == "new achievement");
        ShowMenu(shown);
        // The screen's script makes the buttons, so it has to run before one can be picked.
        Step();
        ButtonWidget* button = c.button(shown);
        ASSERT_NE(button, nullptr) << c.label;
        // Calls the listener with the button's id in place of a mouse click, so the button's
        // position plays no part.
        static_cast<ButtonListener*>(shown)->ButtonClicked(button->mId);
        Step();
        const std::string next = c.next;
        EXPECT_EQ(Find<PlayLevelMenu>() != nullptr, c.levelStays) << c.label;
        EXPECT_EQ(gToolbar != nullptr, c.levelStays) << c.label << ": a toolbar only within a level";
        EXPECT_EQ(Count<LevelCompleteMenu>() + Count<LevelFailMenu>(), 0) << c.label;
        // The final screen is open just after "continue"; in the "final ok" row it must have
        // closed itself.
        EXPECT_EQ(Count<FinalMenu>(), next == "final" ? 1 : 0) << c.label;
        EXPECT_EQ(Count<LevelSelectMenu>(), next == "select" ? 1 : 0) << c.label;
        auto* achievements = Find<AchievementMenu>();
        EXPECT_EQ(achievements != nullptr, next == "achievements") << c.label;
        if (achievements) {
            // The achievements open from two rows, and the variable tells them apart: "1" after a
            // complete screen with a new achievement, "0" after the final screen.
            EXPECT_EQ(*achievements->FindVariable(L"new-achievement"), screen == "new achievement" ? L"1" : L"0")
                << c.label;
        }
        auto* intro = Find<LevelIntroMenu>();
        EXPECT_EQ(intro != nullptr, next == "intro") << c.label;
        if (intro) {
            EXPECT_EQ(intro->mLevel, 0);
            // Retrying after a failure opens the intro with "restart" at 0.
            EXPECT_EQ(*intro->FindVariable(L"restart"), L"0") << c.label;
        }
    }
    CloseAll();
}

TEST_F(PlayLevelMenuTest, TheOptionsButtonOpensTheGameOptionsOfTheLevel)
{
    // The options menu and the popup animations get empty scripts, enough for the menu to open.
    LoadScripts(R"(<animation name="options_menu"/><animation name="popup_intro"/><animation name="popup_outro"/>)");
    PlayLevelMenu* menu = Start(1);
    ASSERT_NE(menu, nullptr);
    // Passes the action straight to the toolbar, so no button has to exist in its script.
    gToolbar->HandleAction(L"options", L"", 0);
    Step();
    auto* options = Find<OptionsMenu>();
    ASSERT_NE(options, nullptr);
    // Level 1 is used because 0 could also be a default; the options must carry the number of the
    // level they were opened from.
    EXPECT_EQ(options->mLevel, 1);
    EXPECT_EQ(options->mOpenedFrom, L"game");
    // The variable is checked for null before it is read, so a missing one fails the test instead
    // of crashing it.
    ASSERT_NE(options->FindVariable(L"game"), nullptr);
    EXPECT_EQ(*options->FindVariable(L"game"), L"1");
    EXPECT_EQ(menu->mAction, nullptr) << "no action object";
}

}  // namespace
