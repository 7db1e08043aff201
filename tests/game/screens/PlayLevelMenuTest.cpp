// The level screen on an application that is not started, on the stalls' test level:
// what it makes and in which order, the tutorial of a level with its script, the level
// music, the typed codes, the hand-off to the result screens over the frozen level, the
// toolbar's options button, and the tutorial level's toolbar and HUD under the tutorial.
#include <gtest/gtest.h>

#include <string>
#include <typeinfo>
#include <vector>

#include "animation/AnimationDefinition.h"
#include "audio/MusicInterface.h"
#include "game/screens/AchievementMenu.h"
#include "game/screens/GameDialogs.h"
#include "game/screens/LevelIntroMenu.h"
#include "game/screens/LevelSelectMenu.h"
#include "game/screens/MyGameApp.h"
#include "game/screens/PlayLevelMenu.h"
#include "game/screens/Profile.h"
#include "game/screens/ProfileManager.h"
#include "game/screens/ResultMenus.h"
#include "game/world/Hud.h"
#include "game/world/Toolbar.h"
#include "game/world/Tutorial.h"
#include "game/world/TutorialGrid.h"
#include "game/world/WorldFixture.h"
#include "graphics/Image.h"
#include "resources/AssetIds.h"
#include "widgets/ButtonWidget.h"
#include "widgets/WidgetManager.h"

namespace {

// Records the tracks it is asked to fade in; none plays.
class RecordingMusic : public MusicInterface {
public:
    void FadeIn(int id, int, double, bool) override { mFades.push_back(id); }
    bool IsPlaying(int) override { return false; }
    std::vector<int> mFades;
};

class PlayLevelMenuTest : public testing::Test {
protected:
    PlayLevelMenuTest()
    {
        app->mSaveProfilesOnExit = false;
        app->mWidgetManager->GotAppFocus();
        delete app->mMusicInterface;
        app->mMusicInterface = mMusic = new RecordingMusic();
        worldtest::LoadWorldTables();
        LevelDefinition level;
        level.mWorkers = 2;
        level.mCash = 500;
        level.mTime = 30000;
        level.mExpert = 18000;
        GoalDefinition goal;
        goal.mType = L"own";
        goal.mItem = L"popcorn";
        goal.mKind = L"stall";
        goal.mQuantity = 1;
        level.mGoals = {goal, goal};
        level.mDisabledFeatures = {L"locked-thing"};
        gGridDefinitions() = {worldtest::StallsLayout(), worldtest::StallsLayout()};
        gLevelDefinitions() = {level, level};
        gPlayerState = &mPlayer;
        gWalkGraphName().clear();
    }
    ~PlayLevelMenuTest() override
    {
        app.reset();
        gPlayerState = nullptr;
        gAnimationDefinitionMap().Clear();
        gMusicMap().Clear();
        worldtest::DropWorldConstants();
        gGridDefinitions().clear();
        gLevelDefinitions().clear();
        gGameData().Clear();
    }
    // Scripts the screens run: the given ones, result screens that make their buttons and a
    // grid that signals the win.
    void LoadScripts(const std::string& xml)
    {
        const std::string complete = R"(<ok-button text="ok" x="0" y="0"/><quit-button text="q" x="0" y="100"/>
                                        <continue-button text="c" x="0" y="200"/></animation>)";
        WriteFileBytes(mFolder.File("scripts.xml"),
                       R"(<animations><animation name="level_complete_grid"><pause time="1"/><signal message="won"/>
                          </animation>
                          <animation name="level_complete">)" +
                           complete + R"(<animation name="level_complete_expert">)" + complete +
                           R"(<animation name="level_fail"><ok-button text="r" x="0" y="0"/>
                                <quit-button text="q" x="0" y="100"/></animation>
                              <animation name="final"><ok-button text="ok" x="0" y="0"/></animation>)" +
                           xml + "</animations>");
        AnimationStats stats(false, mFolder.Path() + "/", "scripts.xml");
    }
    void Step(int n = 1)
    {
        for (int i = 0; i < n; ++i) {
            app->mWidgetManager->UpdateWidgets();
            app->mWidgetManager->UpdateWidgetsFrame(1.0f);
            Flush();
        }
    }
    // The level screen as the intro's "play" shows it.
    PlayLevelMenu* Start(int level)
    {
        // Both levels share one layout: the graph is built once and kept.
        Grid::BuildWalkGraph(level, nullptr);
        app->StartLevel(level);
        Step();
        return Find<PlayLevelMenu>();
    }
    // Every open menu goes, so no script runs any more.
    void CloseAll()
    {
        app->CollectOpenMenus();
        app->KillCollectedMenus();
        Flush();
    }
    // A deleted widget queues its children for the next pass.
    void Flush()
    {
        for (int i = 0; i < 8; ++i)
            app->ProcessSafeDeleteList();
    }
    template <typename M>
    M* Find() const
    {
        for (Menu* menu : app->mOpenMenus)
            if (auto* found = dynamic_cast<M*>(menu))
                return found;
        return nullptr;
    }
    template <typename M>
    int Count() const
    {
        int count = 0;
        for (Menu* menu : app->mOpenMenus)
            count += dynamic_cast<M*>(menu) != nullptr;
        return count;
    }
    static void Type(PlayLevelMenu* menu, const std::wstring& text)
    {
        for (wchar_t c : text)
            menu->KeyChar(c);
    }

    static std::wstring Step(Tutorial* tutorial)
    {
        const std::wstring* step = tutorial->FindVariable(L"step");
        return step ? *step : L"<none>";
    }

    TempFolder mFolder;
    std::unique_ptr<MyGameApp> app = std::make_unique<MyGameApp>();
    RecordingMusic* mMusic = nullptr;
    ProfileState mPlayer;
};

TEST_F(PlayLevelMenuTest, TheScreenMakesToolbarHudAndGridAddsThemGridFirstAndTheTutorialLast)
{
    const struct {
        const char* script;  // a tutorial script that exists
        int level;
        bool tutorial;
    } cases[] = {{"tutorial-1", 0, true}, {"tutorial-2", 0, false}, {"tutorial-2", 1, true}, {"other", 1, false}};
    for (const auto& c : cases) {
        CloseAll();
        gAnimationDefinitionMap().Clear();
        LoadScripts(std::string("<animation name=\"") + c.script + "\"><pause time=\"100000\"/></animation>");
        worldtest::ScopedTestLog log;
        PlayLevelMenu* menu = Start(c.level);
        ASSERT_NE(menu, nullptr);
        const std::string label = std::string(c.script) + " on level " + std::to_string(c.level);
        EXPECT_EQ(menu->mLevel, c.level);
        const std::string started = "Started level " + std::to_string(c.level + 1);
        int startedLines = 0;
        for (const std::string& line : log.Lines())
            startedLines += line.size() >= started.size() &&
                            line.compare(line.size() - started.size(), started.size(), started) == 0;
        EXPECT_EQ(startedLines, 1) << label;
        ASSERT_NE(menu->mToolbar, nullptr);
        ASSERT_NE(menu->mHud, nullptr);
        ASSERT_NE(menu->mGrid, nullptr);
        EXPECT_EQ(menu->mToolbar, gToolbar);
        EXPECT_EQ(typeid(*menu->mToolbar) == typeid(TutorialToolbar), c.tutorial) << label;
        EXPECT_EQ(typeid(*menu->mHud) == typeid(TutorialHud), c.tutorial) << label;
        EXPECT_EQ(typeid(*menu->mGrid) == typeid(TutorialGrid), c.tutorial) << label;
        EXPECT_EQ(menu->mTutorial != nullptr, c.tutorial) << label;
        EXPECT_EQ(menu->GetGoalTracker(), static_cast<GoalTracker*>(menu->mHud));
        // Made toolbar, HUD, grid: widget ids count up as widgets are made.
        EXPECT_LT(menu->mToolbar->mId, menu->mHud->mId) << label;
        EXPECT_LT(menu->mHud->mId, menu->mGrid->mId) << label;
        // Equal depths keep the order of adding.
        std::vector<Widget*> parts;
        for (Widget* child : menu->mWidgets)
            if (child == menu->mGrid || child == menu->mHud || child == menu->mToolbar ||
                (child == menu->mTutorial && menu->mTutorial))
                parts.push_back(child);
        std::vector<Widget*> expected = {menu->mGrid, menu->mHud, menu->mToolbar};
        if (c.tutorial)
            expected.push_back(menu->mTutorial);
        EXPECT_EQ(parts, expected) << label;
        if (c.tutorial) {
            EXPECT_EQ(gTutorial, menu->mTutorial);
            menu->mTutorial->SkipTutorial();
            EXPECT_EQ(menu->mTutorial, nullptr) << "the removal forgets the tutorial";
        }
    }
}

TEST_F(PlayLevelMenuTest, TheLevelMusicIsATrackThatDoesNotPlayOrNoneAtAll)
{
    LoadScripts("");
    gMusicMap().Set(L"Menu", 4);
    gMusicMap().Set(L"Track1", 7);
    Start(0);
    EXPECT_EQ(mMusic->mFades, std::vector<int>{7});
    gMusicMap().Clear();
    mMusic->mFades.clear();
    Start(0);
    EXPECT_EQ(mMusic->mFades, std::vector<int>{-1}) << "no track: -1 passes unchanged";
}

TEST_F(PlayLevelMenuTest, TypedCodesAddCashOrEndTheLevelAfterSkippingTheTutorial)
{
    LoadScripts(R"(<animation name="tutorial-1"><pause time="100000"/></animation>
                   <animation name="toolbar"><toolbar button="b" image="x" x="5" y="5"/></animation>)");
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
        PlayLevelMenu* menu = Start(0);
        ASSERT_NE(menu, nullptr);
        ASSERT_NE(menu->mTutorial, nullptr);
        Hud* hud = menu->mHud;
        const int timer = hud->mTimer;
        ButtonWidget* button = gToolbar->mButtons.at(L"b");
        Type(menu, L"xx");
        Type(menu, c.code);
        EXPECT_EQ(mPlayer.mCash, c.cash) << code;
        EXPECT_EQ(hud->mTimer, c.timer < 0 ? timer : c.timer) << code;
        const bool ends = *c.end != 0;
        if (!ends) {
            EXPECT_NE(gToolbar->mButtons.at(L"b"), button) << code << ": the toolbar shows the new cash";
        }
        EXPECT_EQ(hud->mLevelOver, ends) << code;
        EXPECT_EQ(menu->mTutorial == nullptr, ends) << code << ": an ending code skips the tutorial first";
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
            EXPECT_FALSE(menu->GetPauseWhenBehind()) << code;
            EXPECT_TRUE(menu->mFlagsMod.mRemoveFlags & WidgetFlags::Update) << code;
        }
        mPlayer = ProfileState();
    }
}

TEST_F(PlayLevelMenuTest, AnEndingCodeOnceTheLevelIsOverDoesNothing)
{
    LoadScripts("");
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
        const int timer = menu->mHud->mTimer;
        Type(menu, c.first);
        Type(menu, c.second);
        EXPECT_EQ(menu->mHud->mTimer, timer) << "\"pelkinyf\" after the end keeps the time";
        Step(2);
        EXPECT_EQ(Count<LevelCompleteMenu>(), c.complete) << NarrowString(c.first) << NarrowString(c.second);
        EXPECT_EQ(Count<LevelFailMenu>(), c.failed) << NarrowString(c.first) << NarrowString(c.second);
        Step(2);
        EXPECT_EQ(Count<LevelCompleteMenu>(), c.complete) << "and none later";
    }
}

TEST_F(PlayLevelMenuTest, TheResultScreensButtonsLeadOn)
{
    LoadScripts(R"(<animation name="achievement_menu"/><animation name="levelselect"/>
                   <animation name="level_intro"><pause time="100000"/></animation>)");
    using Pick = ButtonWidget* (*)(Menu*);
    const auto ok = [](Menu* m) -> ButtonWidget* {
        if (auto* complete = dynamic_cast<LevelCompleteMenu*>(m))
            return complete->mOkButton;
        if (auto* failed = dynamic_cast<LevelFailMenu*>(m))
            return failed->mRetryButton;
        return static_cast<FinalMenu*>(m)->mOkButton;
    };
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
        CloseAll();
        PlayLevelMenu* level = Start(0);
        ASSERT_NE(level, nullptr) << c.label;
        const std::string screen = c.screen;
        Menu* shown = screen == "failed"  ? static_cast<Menu*>(new LevelFailMenu(0, level->mHud->mGoalStatuses, 0))
                      : screen == "final" ? static_cast<Menu*>(new FinalMenu())
                                          : new LevelCompleteMenu(0, level->mHud->mGoalStatuses, 0, false,
                                                                  screen == "new achievement");
        ShowMenu(shown);
        Step();
        ButtonWidget* button = c.button(shown);
        ASSERT_NE(button, nullptr) << c.label;
        static_cast<ButtonListener*>(shown)->ButtonClicked(button->mId);
        Step();
        const std::string next = c.next;
        EXPECT_EQ(Find<PlayLevelMenu>() != nullptr, c.levelStays) << c.label;
        EXPECT_EQ(gToolbar != nullptr, c.levelStays) << c.label << ": a toolbar only within a level";
        EXPECT_EQ(Count<LevelCompleteMenu>() + Count<LevelFailMenu>(), 0) << c.label;
        EXPECT_EQ(Count<FinalMenu>(), next == "final" ? 1 : 0) << c.label;
        EXPECT_EQ(Count<LevelSelectMenu>(), next == "select" ? 1 : 0) << c.label;
        auto* achievements = Find<AchievementMenu>();
        EXPECT_EQ(achievements != nullptr, next == "achievements") << c.label;
        if (achievements) {
            EXPECT_EQ(*achievements->FindVariable(L"new-achievement"), screen == "new achievement" ? L"1" : L"0")
                << c.label;
        }
        auto* intro = Find<LevelIntroMenu>();
        EXPECT_EQ(intro != nullptr, next == "intro") << c.label;
        if (intro) {
            EXPECT_EQ(intro->mLevel, 0);
            EXPECT_EQ(*intro->FindVariable(L"restart"), L"0") << c.label;
        }
    }
    CloseAll();
}

TEST_F(PlayLevelMenuTest, TheOptionsButtonOpensTheGameOptionsOfTheLevel)
{
    LoadScripts(R"(<animation name="options_menu"/><animation name="popup_intro"/><animation name="popup_outro"/>)");
    PlayLevelMenu* menu = Start(1);
    ASSERT_NE(menu, nullptr);
    gToolbar->HandleAction(L"options", L"", 0);
    Step();
    auto* options = Find<OptionsMenu>();
    ASSERT_NE(options, nullptr);
    EXPECT_EQ(options->mLevel, 1);
    EXPECT_EQ(options->mOpenedFrom, L"game");
    ASSERT_NE(options->FindVariable(L"game"), nullptr);
    EXPECT_EQ(*options->FindVariable(L"game"), L"1");
    EXPECT_EQ(menu->mAction, nullptr) << "no action object";
}

// The tutorial level's toolbar: buttons of the toolbar script "toolbar" (X, Y, and R, which
// needs a feature the level leaves off and has no disabled image of its own) and of "more" (Z, W).
class TutorialToolbarTest : public PlayLevelMenuTest {
protected:
    TutorialToolbarTest()
    {
        for (const wchar_t* name : {L"plainUp", L"plainDisabled", L"greyUp", L"DisabledItemButtonUp", L"locked"})
            AddImage(name);
    }
    // An image of the registry, which the application releases as it goes.
    static void AddImage(const wchar_t* name)
    {
        auto* image = new Image(nullptr, false);
        std::vector<uint32_t> pixels(40 * 20, 0xff808080);
        image->SetBits(pixels.data(), 40, 20, false);
        gImageMap().Set(name, image);
    }
    TutorialToolbar* StartWith(const std::string& tutorial)
    {
        LoadScripts("<animation name=\"tutorial-1\">" + tutorial +
                    "<define step=\"1\"/><pause time=\"100000\"/></animation>"
                    R"(<animation name="toolbar">
                         <toolbar type="plain" x="0" y="0" button="X" action="none"/>
                         <toolbar type="plain" x="0" y="50" button="Y" action="none"/>
                         <toolbar type="grey" x="0" y="100" button="R" action="none" requires="locked-thing"/>
                       </animation>
                       <animation name="more">
                         <toolbar type="plain" x="0" y="0" button="Z" action="none"/>
                         <toolbar type="plain" x="0" y="50" button="W" action="none"/>
                       </animation>)");
        mMenu = Start(0);
        return dynamic_cast<TutorialToolbar*>(gToolbar);
    }
    ButtonWidget* Button(const wchar_t* id) const
    {
        ScriptButton* button = gToolbar ? gToolbar->FindButton(id) : nullptr;
        return button ? button->mButton : nullptr;
    }
    // The "locked" mark on a button.
    static bool Locked(ButtonWidget* button)
    {
        for (Widget* child : button->mWidgets)
            if (auto* mark = dynamic_cast<PassiveWidget*>(child); mark && mark->mImage == gImageMap().Get(L"locked"))
                return true;
        return false;
    }

    PlayLevelMenu* mMenu = nullptr;
};

TEST_F(TutorialToolbarTest, WithAllDisabledOnlyTheAwaitedButtonIsUsableAndAClickEndsThat)
{
    TutorialToolbar* toolbar = StartWith(R"(<disable-buttons/><wait-for-button-click id="X"/>)");
    ASSERT_NE(toolbar, nullptr);
    ButtonWidget* x = Button(L"X");
    EXPECT_FALSE(x->mDisabled);
    EXPECT_TRUE(Button(L"Y")->mDisabled);
    EXPECT_EQ(Button(L"Y")->mDisabledImage, nullptr) << "it keeps the look of an enabled button";
    EXPECT_EQ(Step(mMenu->mTutorial), L"<none>");
    toolbar->OnButtonPress(x->mId);
    EXPECT_EQ(Step(mMenu->mTutorial), L"1");
    EXPECT_EQ(toolbar->mAwaitedClickIds.count(L"X"), 0u);
    EXPECT_NE(Button(L"X"), x) << "the click rebuilt the toolbar";
    EXPECT_TRUE(Button(L"X")->mDisabled) << "no longer awaited, the rebuilt X is off again";
    EXPECT_TRUE(Button(L"Y")->mDisabled);
}

TEST_F(TutorialToolbarTest, AnIdEnabledBeforeItsButtonExistsIsEnabledWhenTheButtonIsMade)
{
    TutorialToolbar* toolbar = StartWith(R"(<disable-buttons/><enable-button id="Z"/><toolbar load="more"/>)");
    ASSERT_NE(toolbar, nullptr);
    ASSERT_NE(Button(L"Z"), nullptr);
    EXPECT_FALSE(Button(L"Z")->mDisabled);
    EXPECT_TRUE(Button(L"W")->mDisabled);
    toolbar->Restart();
    EXPECT_FALSE(Button(L"Z")->mDisabled) << "enabled one by one, it stays enabled";
    EXPECT_TRUE(Button(L"W")->mDisabled);
}

TEST_F(TutorialToolbarTest, AButtonLockedByAFeatureIsUsableOnceEnabledButLooksLockedUntilTheNextRebuild)
{
    TutorialToolbar* toolbar = StartWith("");
    ASSERT_NE(toolbar, nullptr);
    ButtonWidget* locked = Button(L"R");
    EXPECT_TRUE(locked->mDisabled);
    EXPECT_TRUE(Locked(locked));
    const struct {
        const wchar_t* command;
    } cases[] = {{L"enable"}, {L"await"}};
    for (const auto& c : cases) {
        ButtonWidget* button = Button(L"R");
        if (std::wstring(c.command) == L"enable")
            toolbar->SetButtonDisabled(L"R", false);
        else
            toolbar->AwaitButtonClick(L"R");
        EXPECT_FALSE(button->mDisabled) << c.command;
        EXPECT_EQ(button->mNormalImage, gImageMap().Get(L"DisabledItemButtonUp")) << c.command << ": still grey";
        EXPECT_TRUE(Locked(button)) << c.command;
        toolbar->Restart();
        EXPECT_TRUE(Button(L"R")->mDisabled) << c.command << ": the rebuild locks it again";
        toolbar->SetButtonDisabled(L"R", true);
        toolbar->mAwaitedClickIds.clear();
    }
}

// Reads the HUD when the tutorial hears of an event.
class ProbeTutorial : public Tutorial {
public:
    ProbeTutorial(Hud* hud, const ProfileState& player)
        : Tutorial(L"probe", nullptr, hud, nullptr), mProbedHud(hud), mPlayer(player)
    {
    }
    void NotifyGoalEvent(const std::wstring&, const std::wstring&, const std::wstring&, int) override
    {
        mSeen.push_back(mProbedHud->mGoalStatuses.at(0).mComplete ? L"goal counted" : L"goal not counted");
    }
    void NotifyCashChanged() override { mSeen.push_back(L"cash " + std::to_wstring(mPlayer.mCash)); }

    Hud* mProbedHud;
    const ProfileState& mPlayer;
    std::vector<std::wstring> mSeen;
};

TEST_F(TutorialToolbarTest, TheTutorialHearsOfAGoalEventBeforeTheHudCountsItAndOfCashAfter)
{
    LoadScripts(R"(<animation name="tutorial-1"><pause time="100000"/></animation>)");
    PlayLevelMenu* menu = Start(0);
    ASSERT_NE(menu, nullptr);
    menu->mTutorial->SkipTutorial();
    ProbeTutorial probe(menu->mHud, mPlayer);
    ASSERT_EQ(gTutorial, &probe);
    menu->mHud->AddCash(25);
    menu->mHud->ReportGoalEvent(L"own", L"popcorn", L"stall", 1);
    EXPECT_EQ(probe.mSeen, (std::vector<std::wstring>{L"cash 525", L"goal not counted"}));
    EXPECT_TRUE(menu->mHud->mGoalStatuses.at(0).mComplete);
    gTutorial = nullptr;
}

}  // namespace
