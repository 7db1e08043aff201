/*
 * Checks the rules behind the front-end screens: which profile names can be typed or pasted, how a
 * board counts and prints play time, and what typed codes do to the selected profile and the level
 * table. The code tests share process-wide state, gProfiles(), gPlayerState and
 * gLevelDefinitions(), which SetUpProfile rebuilds and each of those tests clears at its end.
 * Whether a code saved anything is judged by the profiles file appearing on disk, so SetUpProfile
 * also deletes that file.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "game/screens/Board.h"
#include "game/screens/LevelHolders.h"
#include "game/screens/MyGameApp.h"
#include "game/screens/NameRule.h"
#include "game/screens/ProfileManager.h"
#include "game/world/Grid.h"
#include "game/world/LevelDefinition.h"

namespace {

TEST(NameRule, CharactersTypedIntoANameTable)
{
    // A case is the text already entered, the next character and whether it may follow. Ten
    // characters is the limit: J after nine letters is taken, K after ten is refused. A space is
    // refused only as the first character. Of the control characters 0x1f is refused while 0x7f
    // passes, so a stricter filter would break this table.
    struct Case {
        const wchar_t* text;
        wchar_t c;
        bool allowed;
    } cases[] = {
        {L"", L' ', false},           {L"A", L' ', true},      {L"", L'!', true},
        {L"A", L'\x1f', false},       {L"", L'"', false},      {L"A", L'\\', false},
        {L"ABCDEFGHI", L'J', true},   {L"ABCDEFGHIJ", L'K', false},
        {L"A", L'\x7f', true},        {L"", L'\x20ac', true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsProfileNameCharAllowed(c.text, c.c), c.allowed) << int(c.c) << " after \"" << c.text << "\"";
}

TEST(NameRule, WholeTextsArePastedOnlyWhenTypingCouldHaveBuiltThem)
{
    // A pasted text passes only if each character would have been accepted in turn. " Lead" fails
    // on its first character, the eleven-letter text on its last, and the empty text passes
    // because nothing had to be typed.
    struct Case {
        const wchar_t* text;
        bool allowed;
    } cases[] = {
        {L"", true},           {L"Tester", true},   {L"Two words", true}, {L" Lead", false},
        {L"ABCDEFGHIJ", true}, {L"ABCDEFGHIJK", false}, {L"Tab\there", false}, {L"Say\"hi", false},
        {L"back\\", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsProfileNameTextAllowed(c.text), c.allowed) << "\"" << c.text << "\"";
}

class CountingBoard : public Board {
public:
    void ShowMainMenu() override { ++mMainMenus; }
    void ShowLevelSelect() override {}
    PlayTime* GetPlayTime() override { return mTime; }
    // Borrowed from the test, which must keep the record alive while the board updates; null
    // stands for having no record.
    PlayTime* mTime = nullptr;
    int mMainMenus = 0;
};

TEST(Board, PlayTimeCarriesIntoMinutesAndHours)
{
    // One update adds one centisecond, and a minute is 6000 of them, so the field runs from 0 to
    // 5999. In the third case 5999 wraps to 0, which takes 59 minutes to 60, which wraps in turn
    // and gives one hour, all in a single update.
    struct Case {
        PlayTime before, after;
    } cases[] = {
        {{false, 0, 0, 0}, {false, 0, 0, 1}},
        {{false, 0, 0, 5999}, {false, 0, 1, 0}},
        {{false, 0, 59, 5999}, {false, 1, 0, 0}},
        {{true, 7, 12, 300}, {true, 7, 12, 301}},
    };
    for (const Case& c : cases) {
        // The board counts through the pointer, so it gets a copy and the table entry stays as
        // written.
        PlayTime time = c.before;
        CountingBoard board;
        board.mTime = &time;
        board.OnUpdate();
        EXPECT_EQ(time.mHours, c.after.mHours);
        EXPECT_EQ(time.mMinutes, c.after.mMinutes);
        EXPECT_EQ(time.mCentiseconds, c.after.mCentiseconds);
        EXPECT_EQ(time.mStarted, c.after.mStarted) << "the board only counts";
    }
    CountingBoard none;
    none.OnUpdate();  // no record: nothing to count, nothing to fail
    EXPECT_EQ(none.GetPlayTime(), nullptr);
}

TEST(Board, PlayTimeLogLine)
{
    // 3456 centiseconds are 34.56 seconds and print as 34: the fraction is cut off, not rounded.
    // Minutes are padded to two digits, hours are not.
    PlayTime time;
    time.mHours = 2;
    time.mMinutes = 5;
    time.mCentiseconds = 3456;
    EXPECT_EQ(Board::FormatPlayTimeLog(time), L"Total play time: 2:05:34");
}

TEST(Board, PausedGoesToTheTopAndBackToTheBottom)
{
    Widget root;
    CountingBoard board;
    Widget menu;
    // Both widgets are locals, so removing them from the root must not delete them.
    board.mDeleteOnRemove = menu.mDeleteOnRemove = false;
    root.AddWidget(&board);
    root.AddWidget(&menu);
    // The menu was added after the board and so starts above it. Pausing has to reverse that order
    // as well as set the largest int as priority and depth; unpausing has to restore both.
    board.SetPaused(true);
    EXPECT_TRUE(board.mPaused);
    EXPECT_EQ(board.mPriority, 2147483647);
    EXPECT_EQ(board.mDepth, 2147483647);
    EXPECT_TRUE(root.IsBelow(&menu, &board));
    board.SetPaused(false);
    EXPECT_FALSE(board.mPaused);
    EXPECT_EQ(board.mPriority, 0);
    EXPECT_EQ(board.mDepth, 0);
    EXPECT_TRUE(root.IsBelow(&board, &menu));
    // Locals die in reverse order, the menu and board before the root, so they are taken out first
    // and the root is not left holding pointers to dead widgets.
    root.RemoveWidget(&menu);
    root.RemoveWidget(&board);
}

// One named, selected profile over `levels` empty levels; the saved file removed.
void SetUpProfile(int levels, std::map<int, int> states)
{
    ProfileManager::Clear();
    gProfiles().resize(kProfileSlots);
    gProfiles()[0].mName = L"Tester";
    gProfiles()[0].mState.mLevelStates = std::move(states);
    // The slot has to exist before it can be selected, hence the resize above. The tests read
    // gPlayerState straight after this without checking it for null.
    ProfileManager::Select(0);
    gLevelDefinitions().clear();
    gLevelDefinitions().resize(size_t(levels));
    // Comes last, so a file left by an earlier case cannot pass for one written by the code under
    // test.
    std::filesystem::remove(ProfileManager::GetFilePath());
}

TEST(MyGameApp, TypedCodesTable)
{
    // pelkinwu only raises states: level 0 to 2, the final level to 0, the others to 1. In the
    // second case level 2 keeps its 2 and level 4 its 1. With a single level, level 0 is also the
    // final one and still gets 2. pelkinwo sets every level in the table to 2. Both set the last
    // level to the count minus one, so -1 for an empty table, and save even then. pelkinwi saves
    // without touching the states; the unknown pelkinzz does not save.
    struct Case {
        const wchar_t* code;
        int levels;
        std::map<int, int> before;
        int lastLevel;
        std::map<int, int> after;
        bool saved;
    } cases[] = {
        {L"pelkinwu", 5, {}, 4, {{0, 2}, {1, 1}, {2, 1}, {3, 1}, {4, 0}}, true},
        {L"pelkinwu", 5, {{2, 2}, {4, 1}}, 4, {{0, 2}, {1, 1}, {2, 2}, {3, 1}, {4, 1}}, true},
        {L"pelkinwu", 1, {}, 0, {{0, 2}}, true},
        {L"pelkinwo", 3, {{1, 1}}, 2, {{0, 2}, {1, 2}, {2, 2}}, true},
        {L"pelkinwu", 0, {}, -1, {}, true},
        {L"pelkinwo", 0, {{3, 1}}, -1, {{3, 1}}, true},
        {L"pelkinwi", 2, {}, 0, {}, true},
        {L"pelkinzz", 2, {}, 0, {}, false},
    };
    MyGameApp app;
    app.mSaveProfilesOnExit = false;
    for (const Case& c : cases) {
        // Adding 8 relies on each code in the table having eight characters; a shorter one would
        // be read past its end.
        SCOPED_TRACE(testing::Message() << std::string(c.code, c.code + 8) << " over " << c.levels << " levels");
        SetUpProfile(c.levels, c.before);
        app.HandleTypedCode(c.code);
        EXPECT_EQ(gPlayerState->mLastLevel, c.lastLevel);
        EXPECT_EQ(gPlayerState->mLevelStates, c.after);
        EXPECT_EQ(std::filesystem::exists(ProfileManager::GetFilePath()), c.saved);
    }
    ProfileManager::Clear();
    gLevelDefinitions().clear();
}

TEST(MyGameApp, NoSelectedProfileMeansNoCodeRunsNotEvenTheFrameworksQuit)
{
    MyGameApp app;
    app.mSaveProfilesOnExit = false;
    SetUpProfile(3, {});
    // Deselecting leaves the slots filled, so the loop can still look into slot 0 for changes.
    ProfileManager::Select(-1);
    for (const wchar_t* code : {L"pelkinyg", L"pelkinwu", L"pelkinwo", L"pelkinwi", L"pelkinwa"}) {
        app.HandleTypedCode(code);
        EXPECT_FALSE(app.mShutdown);
        EXPECT_EQ(gLevelDefinitions().size(), 3u);
        EXPECT_TRUE(gProfiles()[0].mState.mLevelStates.empty());
        EXPECT_FALSE(std::filesystem::exists(ProfileManager::GetFilePath()));
    }
    // The same code shuts the app down once slot 0 is selected, which shows that the missing
    // selection was what held it back above.
    ProfileManager::Select(0);
    app.HandleTypedCode(L"pelkinyg");
    EXPECT_TRUE(app.mShutdown);
    ProfileManager::Clear();
    gLevelDefinitions().clear();
}

TEST(MyGameApp, LevelReloadWaitsWhileALevelScreenHoldsTheGoals)
{
    MyGameApp app;
    app.mSaveProfilesOnExit = false;
    SetUpProfile(3, {});
    // Opened and Closed are called on the class, not on an object, so they must stay paired or the
    // hold would carry over into later tests.
    LevelHolder::Opened();
    app.HandleTypedCode(L"pelkinwa");
    EXPECT_EQ(gLevelDefinitions().size(), 3u) << "the open screen's goals stay valid";
    LevelHolder::Closed();
    app.HandleTypedCode(L"pelkinwa");
    // Only a change from three is checked, because the result depends on what the reload finds to
    // read.
    EXPECT_NE(gLevelDefinitions().size(), 3u) << "read again (no levels.xml here)";
    ProfileManager::Clear();
    gLevelDefinitions().clear();
}

TEST(MyGameApp, LevelReloadWaitsWhileALevelIsOnItsGrid)
{
    MyGameApp app;
    app.mSaveProfilesOnExit = false;
    SetUpProfile(3, {});
    {
        // The level screen's grid, HUD and result screens point into the table.
        Grid grid(nullptr, 1);
        // The grid points at an element of the vector, so refilling the table during its life
        // would leave that pointer dangling. The enclosing block ends the grid's life, and with it
        // the hold, before the second attempt.
        ASSERT_EQ(grid.mLevelDefinition, &gLevelDefinitions()[1]);
        app.HandleTypedCode(L"pelkinwa");
        EXPECT_EQ(gLevelDefinitions().size(), 3u) << "the grid's level stays valid";
        EXPECT_EQ(grid.mLevelDefinition, &gLevelDefinitions()[1]);
    }
    app.HandleTypedCode(L"pelkinwa");
    EXPECT_NE(gLevelDefinitions().size(), 3u) << "read again once the level has gone";
    ProfileManager::Clear();
    gLevelDefinitions().clear();
}

TEST(MyGameApp, UntimedSysValue)
{
    MyGameApp app;
    app.mSaveProfilesOnExit = false;
    SetUpProfile(1, {});
    gPlayerState->mUntimed = true;
    EXPECT_EQ(app.GetSysValue(L"untimed"), L"1");
    gPlayerState->mUntimed = false;
    EXPECT_EQ(app.GetSysValue(L"untimed"), L"0");
    // With nobody selected the value is still "0", not an empty string.
    ProfileManager::Select(-1);
    EXPECT_EQ(app.GetSysValue(L"untimed"), L"0");
    ProfileManager::Clear();
    gLevelDefinitions().clear();
}

}  // namespace
