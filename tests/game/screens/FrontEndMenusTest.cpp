// The game's menus on an application that is not started, stepped the way the loop
// steps it, with scripts from XML text.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <latch>

#include "animation/AnimationDefinition.h"
#include "game/screens/AchievementMenu.h"
#include "game/screens/Board.h"
#include "game/screens/GameDialogs.h"
#include "game/screens/LevelSelectMenu.h"
#include "game/screens/LevelIntroMenu.h"
#include "game/screens/MainMenus.h"
#include "game/screens/MyGameApp.h"
#include "game/screens/PlayLevelMenu.h"
#include "game/screens/ProfileManager.h"
#include "game/world/Grid.h"
#include "game/world/GridDefinition.h"
#include "game/world/LevelDefinition.h"
#include "resources/Constants.h"
#include "support/TempFolder.h"
#include "widgets/Checkbox.h"
#include "widgets/EditWidget.h"
#include "widgets/Slider.h"
#include "widgets/WidgetManager.h"

namespace {

// Drives real menus on a real widget manager, with no window and no running loop. A test usually
// fills the shared tables, loads scripts, shows a menu, calls Step and then reads the menu's
// fields and script variables. Profiles, levels, grids and animation definitions are process-wide,
// so the fixture empties them around each test; a test that sets localized text or integer
// constants clears those itself. Removed menus are freed from the delete list, which is why a
// RemoveSelf is followed by a Step.
class FrontEndMenus : public testing::Test {
protected:
    FrontEndMenus()
    {
        app->mSaveProfilesOnExit = false;
        app->mWidgetManager->GotAppFocus();
        ProfileManager::Clear();
        // Tests write to slots by index, so the blank slots have to exist before any test body
        // runs.
        gProfiles().resize(kProfileSlots);
    }
    ~FrontEndMenus() override
    {
        // The app goes first, while the tables its menus may look into are still filled. Some
        // tests, such as OptionsFromTheMainMenu, end with menus open.
        app.reset();
        gAnimationDefinitionMap().Clear();
        ProfileManager::Clear();
        gLevelDefinitions().clear();
        gGridDefinitions().clear();
    }
    // Wraps the given elements in one root and hands them over as a file, because the loader takes
    // a folder and a file name. The loader object is gone when this returns, and a second call in
    // the same test overwrites the same file.
    void LoadScripts(const std::string& xml)
    {
        WriteFileBytes(mFolder.File("scripts.xml"), "<animations>" + xml + "</animations>");
        AnimationStats stats(false, mFolder.Path() + "/", "scripts.xml");
    }
    // Advances the menus by n ticks: one logic update, one frame update of length 1, then the
    // deletion of whatever was queued. A menu pointer may dangle after this if the menu has
    // closed, so later checks on it only compare addresses.
    void Step(int n = 1)
    {
        for (int i = 0; i < n; ++i) {
            app->mWidgetManager->UpdateWidgets();
            app->mWidgetManager->UpdateWidgetsFrame(1.0f);
            app->ProcessSafeDeleteList();
        }
    }
    TempFolder mFolder;
    // Made by its initializer, so the app is already there when the constructor body uses it.
    // Being declared after the folder, it is also destroyed before it.
    std::unique_ptr<MyGameApp> app = std::make_unique<MyGameApp>();
};

TEST_F(FrontEndMenus, IntroVariablesGoalsAndTheWaitForLoading)
{
    gGridDefinitions().resize(1);
    gGridDefinitions()[0].mBackground = L"meadow";
    gLevelDefinitions().resize(1);
    GoalDefinition free, bound;
    free.mType = L"cash";
    free.mAmount = 100;
    bound.mRequires = {0};
    // The third goal requires goal 0, so it is left out of the count the script sees: three goals
    // are defined, and "goals" is expected to be 2.
    gLevelDefinitions()[0].mGoals = {free, free, bound};
    gLevelDefinitions()[0].mIntroIcon = L"intro_popcorn";
    // The order matters here. The first get-goal fills "goal-text", and define copies it into
    // "first" before the second get-goal, whose index 7 lies outside the three goals, empties it.
    // "after" can only be set once finish-loading lets the script go on.
    LoadScripts(R"(<animation name="level_intro"><get-goal goal="1"/><define first="goal-text"/>
                   <get-goal goal="7"/><load-assets/><finish-loading/><define after="1"/></animation>)");

    // The first loading step reports that it has begun and then spins until released. That holds
    // the loader thread in a known place, so the checks on the waiting script don't depend on
    // timing.
    std::latch started(1);
    std::atomic<bool> release{false};
    std::atomic<int> assetCalls{0};
    LevelLoader::Steps steps{[&](const std::atomic<bool>*) {
                                 started.count_down();
                                 while (!release)
                                     std::this_thread::yield();
                             },
                             [&](const std::atomic<bool>&) { ++assetCalls; }};
    auto* intro = new LevelIntroMenu(0, true, std::move(steps));
    ShowMenu(intro);
    // Without this wait the thread might not have entered its first step yet when the menu is
    // stepped.
    started.wait();
    Step(3);
    EXPECT_EQ(*intro->FindVariable(L"restart"), L"1");
    EXPECT_EQ(*intro->FindVariable(L"level_text"), L"level0_intro");
    EXPECT_EQ(*intro->FindVariable(L"intro_icon"), L"intro_popcorn");
    EXPECT_EQ(*intro->FindVariable(L"goals"), L"2");
    EXPECT_EQ(*intro->FindVariable(L"first"), free.GetText(false));
    EXPECT_EQ(*intro->FindVariable(L"goal-text"), L"") << "an index outside the goals";
    EXPECT_EQ(intro->mWaitState, kWaitCustom);
    EXPECT_EQ(intro->FindVariable(L"after"), nullptr);
    EXPECT_EQ(intro->mAssetFilter, L"meadow");

    release = true;
    // The flag only lets the thread go on. The test has to see the load finished before it steps,
    // or the single update might come too early to wake the script.
    while (!intro->IsLoadDone())
        std::this_thread::yield();
    Step();
    EXPECT_EQ(*intro->FindVariable(L"after"), L"1") << "woken by the update";
    EXPECT_EQ(assetCalls.load(), 1);
    intro->RemoveSelf();
    Step();
}

TEST_F(FrontEndMenus, AnIntroWhoseScriptNeverAsksStillClosesAndALateFinishDoesNotWait)
{
    gLevelDefinitions().resize(1);
    // The long pause comes before any load-assets, so this script never asks for the assets, and
    // the load stays unfinished although its first step returns at once.
    LoadScripts(R"(<animation name="level_intro"><pause time="100000"/></animation>
                   <animation name="late"><finish-loading/><define after="1"/></animation>)");
    std::atomic<bool> cancelled{false};
    // The asset step records the cancel flag it is given. It runs on the loader thread, hence the
    // atomic.
    auto* intro = new LevelIntroMenu(0, false, {[](const std::atomic<bool>*) {},
                                                [&](const std::atomic<bool>& cancel) { cancelled = cancel.load(); }});
    ShowMenu(intro);
    Step(2);
    EXPECT_FALSE(intro->IsLoadDone());
    // Removal has to end the thread by itself: it sets the cancel flag, lets the asset step run
    // and returns only when the load is done. The captured local would otherwise be used after the
    // test had left.
    intro->RemoveSelf();
    EXPECT_TRUE(intro->IsLoadDone()) << "removal waited for the thread";
    EXPECT_TRUE(cancelled);
    Step();

    auto* again = new LevelIntroMenu(0, false, {[](const std::atomic<bool>*) {}, [](const std::atomic<bool>&) {}});
    // Asks for the assets directly, in place of a script, and waits for the end. By the time
    // "late" reaches finish-loading there is nothing to wait for, so one step is enough to define
    // "after".
    again->mLoader->RequestAssets();
    while (!again->IsLoadDone())
        std::this_thread::yield();
    again->PlayByName(L"late");
    ShowMenu(again);
    Step();
    EXPECT_EQ(*again->FindVariable(L"after"), L"1");
    again->RemoveSelf();
    Step();
}

TEST_F(FrontEndMenus, PlayEndsTheIntrosLoadingBeforeTheLevelIsMade)
{
    gGridDefinitions().resize(1);
    gLevelDefinitions().resize(1);
    gProfiles()[0].mName = L"Ada";
    ProfileManager::Select(0);
    // The pause keeps the script from asking for the assets, so "play" itself has to bring the
    // loading to its end.
    LoadScripts(R"(<animation name="level_intro"><pause time="100000"/></animation>)");
    std::atomic<bool> levelUpWhileLoading{false};
    // Samples gGrid from the loader thread at the moment the assets are loaded. It must still be
    // null there, since a level made earlier would share its data with a thread that is still
    // loading.
    auto* intro = new LevelIntroMenu(0, false, {[](const std::atomic<bool>*) {},
                                                [&](const std::atomic<bool>&) { levelUpWhileLoading = gGrid != nullptr; }});
    ShowMenu(intro);
    Step();
    intro->HandleAction(L"play", L"", 0);
    EXPECT_FALSE(levelUpWhileLoading) << "the loader thread still ran beside the new level";
    PlayLevelMenu* level = nullptr;
    // Looks the level up by type, because HandleAction returns no pointer to the menu it opens.
    for (Menu* open : app->mOpenMenus)
        if (auto* found = dynamic_cast<PlayLevelMenu*>(open))
            level = found;
    ASSERT_NE(level, nullptr);
    EXPECT_EQ(level->mLevel, 0);
    EXPECT_EQ(app->mOpenMenus.size(), 1u) << "the intro went";
    level->RemoveSelf();
    Step();
}

TEST_F(FrontEndMenus, NameEntryLayoutEnterAndPastes)
{
    auto* menu = new EnterNameMenu(nullptr);
    ShowMenu(menu);
    EXPECT_EQ(menu->mEdit->mX, 35);
    EXPECT_EQ(menu->mEdit->mY, 68);
    EXPECT_EQ(menu->mEdit->mWidth, 224);
    EXPECT_EQ(menu->mEdit->mHeight, 30);
    EXPECT_EQ(menu->mOkButton->mY, 50);
    // The button is placed by its centre, so the check adds half its width to the left edge and
    // doesn't depend on how wide the button is.
    EXPECT_EQ(menu->mOkButton->mX + menu->mOkButton->mWidth / 2, 278);
    EXPECT_EQ(app->mWidgetManager->mFocusWidget, menu->mEdit);

    // True passes the key on to the edit field, and false means the menu has used it up. With no
    // name typed, Enter selects no profile.
    EXPECT_TRUE(menu->AllowKey(menu->mEdit->mId, 13)) << "an empty name: Enter does nothing";
    EXPECT_EQ(gSelectedProfile, -1);
    // Eleven characters are one over the limit of ten, and a leading space is refused at any
    // length. A space inside the name is accepted.
    EXPECT_FALSE(menu->AllowText(menu->mEdit->mId, L"ABCDEFGHIJK"));
    EXPECT_FALSE(menu->AllowText(menu->mEdit->mId, L" Lead"));
    EXPECT_TRUE(menu->AllowText(menu->mEdit->mId, L"Ada Lo"));
    // Set directly, which skips the AllowText check, so the text has to be a valid name already.
    menu->mEdit->mText = L"Ada";
    EXPECT_FALSE(menu->AllowKey(menu->mEdit->mId, 13)) << "Enter is taken as the click";
    EXPECT_EQ(gSelectedProfile, 0);
    EXPECT_EQ(gProfiles()[0].mName, L"Ada");
    // The menu is looked for by address only, and before the Step that may free it.
    EXPECT_EQ(std::count(app->mOpenMenus.begin(), app->mOpenMenus.end(), menu), 0) << "the menu closed";
    Step();
}

TEST_F(FrontEndMenus, NameEntryWithEverySlotUsedOverwritesTheLast)
{
    // Fills the slots with P0, P1 and so on, leaving no free one for the new name. It then lands
    // in the last slot, index 7, and replaces the name there.
    for (int i = 0; i < kProfileSlots; ++i)
        gProfiles()[size_t(i)].mName = L"P" + std::to_wstring(i);
    auto* menu = new EnterNameMenu(nullptr);
    ShowMenu(menu);
    menu->mEdit->mText = L"New";
    menu->ButtonClicked(menu->mOkButton->mId);
    EXPECT_EQ(gSelectedProfile, 7);
    EXPECT_EQ(gProfiles()[7].mName, L"New");
    Step();
}

// Opens the player selection over a fixed set of profiles: Ada in row 0, nothing in row 1 and Bo
// in row 2. The tests can so move between a used row, an empty one and another used one.
class PlayerSelect : public FrontEndMenus {
protected:
    // Fills the profiles before the menu is made, because the rows show their names. The caller
    // gets a plain pointer and must not delete it; the menu belongs to the app's open menus.
    PlayerSelectMenu* Open(int selected)
    {
        LoadScripts(R"(<animation name="player_select"><define shown="1"/></animation>)");
        gProfiles()[0].mName = L"Ada";
        // A progress value other than the default 0 shows whether a slot was kept or started
        // afresh. It stays 2 after reopening and falls to 0 after deletion.
        gProfiles()[0].mState.mLastLevel = 2;
        gProfiles()[2].mName = L"Bo";
        ProfileManager::Select(selected);
        auto* menu = new PlayerSelectMenu();
        ShowMenu(menu);
        Step(2);
        return menu;
    }
    // Cancel and Delete are meant to switch together. A mismatch is reported as a failure here,
    // and the state of Cancel is what the caller gets.
    bool ButtonsDisabled(PlayerSelectMenu* menu)
    {
        EXPECT_EQ(menu->mCancelButton->mDisabled, menu->mDeleteButton->mDisabled);
        return menu->mCancelButton->mDisabled;
    }
};

TEST_F(PlayerSelect, RowsAndButtonsWhereTheyBelong)
{
    PlayerSelectMenu* menu = Open(0);
    ASSERT_NE(menu->mCancelButton, nullptr);
    // Horizontal positions are measured from the menu's own width, so the checks hold for any
    // size.
    const int w = menu->mWidth;
    EXPECT_EQ(menu->mCancelButton->mX + menu->mCancelButton->mWidth / 2, w / 2 - 100);
    EXPECT_EQ(menu->mDeleteButton->mX + menu->mDeleteButton->mWidth / 2, w / 2 + 100);
    EXPECT_EQ(menu->mCancelButton->mY, 555);
    for (int i = 0; i < PlayerSelectMenu::kRows; ++i) {
        // Rows are 42 apart from 170 down, so row 3 sits at 170 + 126 = 296.
        EXPECT_EQ(menu->mNameWidgets[i]->mY, 170 + 42 * i);
        EXPECT_EQ(menu->mNameWidgets[i]->mX + menu->mNameWidgets[i]->mWidth / 2, w / 2);
        EXPECT_EQ(menu->mOkButtons[i]->mX, w / 2 + 134);
        EXPECT_FALSE(menu->mOkButtons[i]->mVisible);
    }
    EXPECT_EQ(menu->mNameWidgets[0]->mLabel, L"Ada");
    EXPECT_TRUE(menu->mNameWidgets[1]->mEmpty);
    EXPECT_FALSE(ButtonsDisabled(menu));
    EXPECT_EQ(gProfiles()[0].mState.mLastLevel, 2) << "confirming the same name keeps progress";
}

TEST_F(PlayerSelect, AnEmptyRowLeavesNoneSelectedUntilItIsNamed)
{
    PlayerSelectMenu* menu = Open(0);
    // Row and profile part ways here: the row is selected at once, but no profile is until the row
    // has a name. Cancel and Delete stay disabled for as long as that lasts.
    menu->ButtonClicked(menu->mNameWidgets[1]->mId);
    EXPECT_EQ(menu->mSelectedRow, 1);
    EXPECT_EQ(gSelectedProfile, -1);
    EXPECT_TRUE(ButtonsDisabled(menu));
    EXPECT_TRUE(menu->mOkButtons[1]->mVisible);
    for (wchar_t c : std::wstring(L"Cy"))
        menu->mNameWidgets[1]->KeyChar(c);
    // Confirming stores the typed name in the slot of the same index, selects it and passes the
    // name on to the app.
    menu->ButtonClicked(menu->mOkButtons[1]->mId);
    EXPECT_EQ(gSelectedProfile, 1);
    EXPECT_EQ(gProfiles()[1].mName, L"Cy");
    EXPECT_FALSE(ButtonsDisabled(menu));
    EXPECT_EQ(app->mPlayerName, L"Cy");

    menu->ButtonClicked(menu->mNameWidgets[2]->mId);
    EXPECT_EQ(gSelectedProfile, 2);
    EXPECT_EQ(app->mPlayerName, L"Bo");
    menu->ButtonClicked(menu->mNameWidgets[2]->mId);  // the selected row again: nothing
    EXPECT_EQ(menu->mSelectedRow, 2);
    // Calls the deletion directly, without the question that the Delete button puts first. Both
    // the row and the profile end at -1, so no other player is picked in place of the deleted one.
    menu->DeleteSelected();
    EXPECT_EQ(gSelectedProfile, -1);
    EXPECT_EQ(menu->mSelectedRow, -1);
    EXPECT_TRUE(gProfiles()[2].mName.empty());
    EXPECT_TRUE(ButtonsDisabled(menu));
}

TEST_F(PlayerSelect, TypingIntoAnEmptyRow)
{
    // Both texts have to be set before the menu opens, as the row takes its "Free" label then.
    gLocalizedTextMap().Set(L"enter_name", L"Type");
    gLocalizedTextMap().Set(L"no_profile", L"Free");
    PlayerSelectMenu* menu = Open(0);
    ProfileNameWidget* row = menu->mNameWidgets[1];
    EXPECT_EQ(row->mLabel, L"Free");
    menu->ButtonClicked(row->mId);
    EXPECT_EQ(row->mLabel, L"Type") << "editing an empty row prompts";
    // The cases build on each other: each starts from the text the one before left in the row. "C
    // y" ignores the quotation mark, loses its y to one backspace, and after two more is empty and
    // shows the prompt again. Reordering the cases changes their results.
    struct Case {
        std::wstring keys;
        std::wstring label;
        // Follows the typed text and not the label, so it is true while the row shows the prompt.
        bool empty;
    } cases[] = {
        {L" ", L"Type", true},  // no leading space
        {L"C y", L"C y", false},
        {L"\"", L"C y", false},
        {L"\b", L"C ", false},
        {L"\b\b", L"Type", true},
        {L"\b", L"Type", true},  // nothing left to take back
        {L"ABCDEFGHIJK", L"ABCDEFGHIJ", false},  // ten at most
    };
    for (const Case& c : cases) {
        for (wchar_t key : c.keys)
            row->KeyChar(key);
        EXPECT_EQ(row->mLabel, c.label) << WideToUtf8(c.keys);
        EXPECT_EQ(row->mEmpty, c.empty) << WideToUtf8(c.keys);
    }
    EXPECT_EQ(gSelectedProfile, -1) << "nothing is selected while the row is typed";
    // Character 13 is Enter and does the same as the row's OK button. The name it confirms is what
    // the last case left, ten letters with the K dropped.
    row->KeyChar(wchar_t(13));
    EXPECT_EQ(gSelectedProfile, 1) << "Enter confirms the row";
    EXPECT_EQ(gProfiles()[1].mName, L"ABCDEFGHIJ");
    EXPECT_EQ(app->mPlayerName, L"ABCDEFGHIJ");
    EXPECT_FALSE(menu->mOkButtons[1]->mVisible);
    EXPECT_FALSE(ButtonsDisabled(menu));
    gLocalizedTextMap().Clear();
}

TEST_F(PlayerSelect, TheConfirmedDeletionLeavesNoProfileSelected)
{
    gLocalizedTextMap().Set(L"delete_title", L"Delete?");
    gLocalizedTextMap().Set(L"delete_text", L"Forget %s for good?");
    PlayerSelectMenu* menu = Open(0);
    // Loaded after the player menu is up, because only the dialog that opens next needs these
    // scripts.
    LoadScripts(R"(<animation name="confirm_menu"/><animation name="popup_intro"/>
                   <animation name="popup_outro"/>)");
    menu->ButtonClicked(menu->mDeleteButton->mId);
    ConfirmDeleteMenu* confirm = nullptr;
    for (Menu* open : app->mOpenMenus)
        if (auto* found = dynamic_cast<ConfirmDeleteMenu*>(open))
            confirm = found;
    ASSERT_NE(confirm, nullptr);
    EXPECT_EQ(*confirm->FindVariable(L"title"), L"Delete?");
    EXPECT_EQ(*confirm->FindVariable(L"text"), L"Forget Ada for good?");
    // No text was set for this key, so the key itself comes back. The title and the question above
    // do have entries, and the question gets the player's name in place of %s.
    EXPECT_EQ(*confirm->FindVariable(L"ok-text"), L"delete_confirm");
    EXPECT_EQ(*confirm->FindVariable(L"cancel-text"), L"delete_cancel");
    EXPECT_EQ(gSelectedProfile, 0) << "not before the answer";
    // The answer is given straight to the dialog. The deletion takes effect within this call, so
    // the profile and the menu beneath are checked before any step.
    confirm->HandleAction(L"ok", L"", 0);
    EXPECT_EQ(gSelectedProfile, -1);
    EXPECT_EQ(gPlayerState, nullptr);
    EXPECT_TRUE(gProfiles()[0].mName.empty());
    EXPECT_EQ(gProfiles()[0].mState.mLastLevel, 0) << "the slot starts afresh";
    EXPECT_TRUE(menu->mNameWidgets[0]->mEmpty);
    EXPECT_EQ(menu->mSelectedRow, -1);
    EXPECT_TRUE(ButtonsDisabled(menu));
    Step(2);
    gLocalizedTextMap().Clear();
}

TEST_F(FrontEndMenus, OptionsFromTheMainMenu)
{
    LoadScripts(R"(<animation name="options_menu"/><animation name="popup_intro"/><animation name="popup_outro"/>
                   <animation name="notice_menu"/><animation name="confirm_menu"/>)");
    app->mIsWindowed = false;
    // There is no level behind the main menu, so -1 is passed and only the "main-menu" variable is
    // defined.
    auto* options = new OptionsMenu(L"main-menu", -1);
    ShowMenu(options);
    Step();
    EXPECT_EQ(*options->FindVariable(L"main-menu"), L"1");
    EXPECT_EQ(options->FindVariable(L"game"), nullptr);
    EXPECT_EQ(options->mMusicSlider->mY, 110);
    EXPECT_EQ(options->mSoundSlider->mY, 138);
    EXPECT_EQ(options->mMouseSpeedSlider->mY, 166);
    EXPECT_EQ(options->mCustomCursorsCheckbox->mX, options->mMusicSlider->mX - 60);
    EXPECT_EQ(options->mStretchCheckbox->mY, 272);

    // Speeds are whole numbers and speed s stands at (s - 1) / 19 on the slider. Halfway gives 0.5
    // * 19 + 1 = 10.5, which becomes 11.
    options->SliderValueChanged(options->mMouseSpeedSlider->mId, 0.5);
    EXPECT_EQ(app->GetMouseSpeed(), 11);
    // Letting go moves the slider to the exact place of the speed chosen, (11 - 1) / 19 or about
    // 0.526. While it is dragged it may stand between two speeds.
    options->SliderReleased(options->mMouseSpeedSlider->mId, 0.5);
    EXPECT_DOUBLE_EQ(options->mMouseSpeedSlider->mValue, 10.0 / 19.0);

    // The second argument makes the box tell its listener, as a click would. The mouse speed and
    // stretch controls depend on full screen and are hidden with it at once, while the app's
    // setting waits.
    options->mFullScreenCheckbox->SetChecked(false, true);
    EXPECT_FALSE(options->mMouseSpeedSlider->mVisible);
    EXPECT_FALSE(options->mStretchCheckbox->mVisible);
    EXPECT_FALSE(app->mIsWindowed) << "applied only when the dialog closes";

    // With full screen forced, the same change is undone: the box is checked again, the hidden
    // controls return and a notice explains it.
    app->mForceFullscreen = true;
    options->mFullScreenCheckbox->SetChecked(false, true);
    EXPECT_TRUE(options->mFullScreenCheckbox->IsChecked()) << "checked again";
    EXPECT_TRUE(options->mMouseSpeedSlider->mVisible);
    bool notice = false;
    // Searches the manager's widgets, so the notice is found whether or not it counts as an open
    // menu.
    for (Widget* widget : app->mWidgetManager->mWidgets)
        notice = notice || dynamic_cast<NoticeMenu*>(widget) != nullptr;
    EXPECT_TRUE(notice);

    // The number is taken after the notice has opened, so only a menu opened by "restart" could
    // change it.
    const size_t menus = app->mOpenMenus.size();
    options->HandleAction(L"restart", L"", 0);
    EXPECT_EQ(app->mOpenMenus.size(), menus) << "no level to restart from the main menu";
}

TEST_F(FrontEndMenus, TheOptionsCheckBoxesApplyWhenTheDialogCloses)
{
    // The pause in the outro keeps the dialog on screen for a while after "close". The settings
    // must be applied by the action itself and not by the end of the outro.
    LoadScripts(R"(<animation name="options_menu"/><animation name="popup_intro"/>
                   <animation name="popup_outro"><pause time="1"/></animation>)");
    app->mIsWindowed = false;
    // Both settings start opposite to what the boxes are set to below, so a change that is missed
    // or comes too early shows.
    app->mCustomCursorsEnabled = true;
    app->mStretchFullscreen = false;
    auto* options = new OptionsMenu(L"main-menu", -1);
    ShowMenu(options);
    Step();
    options->mCustomCursorsCheckbox->SetChecked(false, true);
    options->mStretchCheckbox->SetChecked(true, true);
    EXPECT_TRUE(app->mCustomCursorsEnabled) << "not before the dialog closes";
    EXPECT_FALSE(app->mStretchFullscreen);
    // Checked without a step in between. The full-screen box was left alone, so the windowed
    // setting has to stay as it was.
    options->HandleAction(L"close", L"", 0);
    EXPECT_FALSE(app->mCustomCursorsEnabled);
    EXPECT_TRUE(app->mStretchFullscreen);
    EXPECT_FALSE(app->mIsWindowed);
    // Enough ticks for the outro to play out and the dialog to be removed.
    Step(100);
    EXPECT_TRUE(std::find(app->mOpenMenus.begin(), app->mOpenMenus.end(), options) == app->mOpenMenus.end());
}

TEST_F(FrontEndMenus, OptionsInALevelRestartItBehindAConfirmation)
{
    LoadScripts(R"(<animation name="options_menu"/><animation name="popup_intro"/><animation name="popup_outro"/>
                   <animation name="confirm_menu"/><animation name="level_intro"><pause time="100000"/></animation>)");
    // Level 2 is restarted below, so both tables need at least three entries.
    gLevelDefinitions().resize(3);
    gGridDefinitions().resize(3);
    gLocalizedTextMap().Set(L"restart_title", L"Restart?");
    gLocalizedTextMap().Set(L"restart_text", L"Start the fair again?");
    auto* options = new OptionsMenu(L"game", 2);
    ShowMenu(options);
    Step();
    EXPECT_EQ(*options->FindVariable(L"game"), L"1");
    EXPECT_EQ(options->FindVariable(L"main-menu"), nullptr);

    options->HandleAction(L"restart", L"", 0);
    // Finds an open menu of the wanted kind. The null pointer argument only carries the type,
    // because a lambda's template parameter can't be named plainly at the call.
    auto find = [&]<typename Kind>(Kind*) {
        Kind* found = nullptr;
        for (Menu* open : app->mOpenMenus)
            if (auto* kind = dynamic_cast<Kind*>(open))
                found = kind;
        return found;
    };
    ConfirmRestartMenu* confirm = find(static_cast<ConfirmRestartMenu*>(nullptr));
    ASSERT_NE(confirm, nullptr);
    EXPECT_EQ(confirm->mLevel, 2);
    EXPECT_EQ(*confirm->FindVariable(L"title"), L"Restart?");
    EXPECT_EQ(*confirm->FindVariable(L"text"), L"Start the fair again?");
    EXPECT_EQ(*confirm->FindVariable(L"ok-text"), L"restart_confirm");
    EXPECT_EQ(*confirm->FindVariable(L"cancel-text"), L"restart_cancel");
    confirm->HandleAction(L"ok", L"", 0);
    // One step takes the confirmation away. The intro it opened has a long pause in its script and
    // is still there to be looked at.
    Step();
    EXPECT_EQ(find(static_cast<ConfirmRestartMenu*>(nullptr)), nullptr);
    LevelIntroMenu* intro = find(static_cast<LevelIntroMenu*>(nullptr));
    ASSERT_NE(intro, nullptr);
    EXPECT_EQ(intro->mLevel, 2);
    EXPECT_EQ(*intro->FindVariable(L"restart"), L"1");
    EXPECT_EQ(find(static_cast<OptionsMenu*>(nullptr)), options) << "the options stay beneath";
    intro->RemoveSelf();
    Step();
    gLocalizedTextMap().Clear();
}

TEST_F(FrontEndMenus, MapPressSelectsThenOpensAndTheMarkerFollows)
{
    gLevelDefinitions().resize(3);
    gGridDefinitions().resize(3);
    gGridDefinitions()[1].mBackground = L"harbour";
    gLocalizedTextMap().Set(L"level_select_levelnum", L"Fair %d");
    gLocalizedTextMap().Set(L"harbour", L"The Harbour");
    gLocalizedTextMap().Set(L"level_progress1", L"Finished");
    // The script offers three points, but the profile's last level is 1, so only levels 0 and 1
    // get buttons.
    LoadScripts(R"(<animation name="levelselect"><point x="100" y="200"/><point x="300" y="200"/>
                   <point x="500" y="200"/><level-info x="640" y="70" font="large"/><show-points/></animation>
                   <animation name="level_select_marker"><pause time="100000"/></animation>
                   <animation name="level_intro"><pause time="100000"/></animation>)");
    gProfiles()[0].mName = L"Ada";
    gProfiles()[0].mState.mLastLevel = 1;
    // Each pair is a level and its progress. Level 1 has progress 1, which picks the text
    // "level_progress1", shown as "Finished".
    gProfiles()[0].mState.mLevelStates = {{0, 2}, {1, 1}};
    ProfileManager::Select(0);
    auto* map = new LevelSelectMenu();
    ShowMenu(map);
    Step(2);
    ASSERT_EQ(map->mLevelButtons.size(), 2u);
    EXPECT_EQ(map->mSelectedLevel, 1);
    // Levels count from 0 and are shown from 1, so level 1 reads "Fair 2". The country comes from
    // the background name of the same level's grid, looked up as a text key.
    EXPECT_EQ(map->mLevelText, L"Fair 2");
    EXPECT_EQ(map->mCountryText, L"The Harbour");
    EXPECT_EQ(map->mCompleteText, L"Finished");
    EXPECT_EQ(map->mLevelLine.mX, 640);
    EXPECT_EQ(map->mLevelLine.mFont, L"large");
    ButtonWidget* first = map->mLevelButtons[0];
    ASSERT_NE(map->mMarker, nullptr);
    EXPECT_FLOAT_EQ(map->mMarker->mX, map->mLevelButtons[1]->mX + map->mLevelButtons[1]->mWidth * 0.5f);

    // Level 1 is selected at this point, so a press on the first button only moves the selection
    // and the marker. The same press again finds level 0 already selected and opens its intro
    // above the map.
    map->ButtonPressed(first->mId);
    EXPECT_EQ(map->mSelectedLevel, 0);
    EXPECT_EQ(map->mLevelText, L"Fair 1");
    EXPECT_FLOAT_EQ(map->mMarker->mX, first->mX + first->mWidth * 0.5f);
    EXPECT_EQ(app->mOpenMenus.size(), 1u);
    map->ButtonPressed(first->mId);
    EXPECT_EQ(app->mOpenMenus.size(), 2u) << "the second press opens the intro";

    // The marker can go away while the map stays open. The map has to drop its pointer then, or
    // the next SelectLevel would move a deleted object.
    map->mMarker->RemoveSelf();
    Step();
    EXPECT_EQ(map->mMarker, nullptr) << "a removed marker is forgotten";
    map->SelectLevel(1);
    EXPECT_EQ(map->mSelectedLevel, 1);
    map->SelectLevel(2);
    EXPECT_EQ(map->mSelectedLevel, 1) << "no button for level 2";
    gLocalizedTextMap().Clear();
}

TEST_F(FrontEndMenus, AnyAnswerOfTheModeDialogChoosesAndOpensTheMap)
{
    LoadScripts(R"(<animation name="choose_timed_mode"/><animation name="popup_intro"/>
                   <animation name="levelselect"/><animation name="popup_outro"/>)");
    gProfiles()[0].mName = L"Ada";
    ProfileManager::Select(0);
    // Only "untimed" chooses the untimed mode; "timed" and an answer the dialog doesn't know both
    // choose the timed one.
    for (const wchar_t* answer : {L"untimed", L"timed", L"anything"}) {
        // Cleared for each answer, or the choice of the pass before would satisfy the check below.
        gPlayerState->mModeChosen = false;
        auto* dialog = new ChooseModeMenu();
        ShowMenu(dialog);
        dialog->HandleAction(answer, L"", 0);
        EXPECT_EQ(gPlayerState->mUntimed, std::wstring(answer) == L"untimed") << answer;
        EXPECT_TRUE(gPlayerState->mModeChosen);
        Step();
        ASSERT_EQ(app->mOpenMenus.size(), 1u) << answer;
        EXPECT_NE(dynamic_cast<LevelSelectMenu*>(app->mOpenMenus.front()), nullptr);
        // The map is closed so that the next pass starts without open menus and can expect exactly
        // one again.
        app->mOpenMenus.front()->RemoveSelf();
        Step();
    }
}

TEST_F(FrontEndMenus, MainMenuActionsReplaceItOrOpenAbove)
{
    LoadScripts(R"(<animation name="main_menu"><pause time="100000"/></animation><animation name="transition"/>
                   <animation name="levelselect"/><animation name="player_select"/><animation name="achievement_menu"/>
                   <animation name="choose_timed_mode"/><animation name="options_menu"/><animation name="confirm_menu"/>
                   <animation name="popup_intro"/>)");
    gProfiles()[0].mName = L"Ada";
    ProfileManager::Select(0);
    // Makes a test for one kind of menu. The null pointer passed in only names the type, and
    // dynamic_cast to that pointer type does the check.
    auto isA = [](auto* kind) {
        return [](Menu* menu) { return dynamic_cast<decltype(kind)>(menu) != nullptr; };
    };
    struct Case {
        const wchar_t* action;
        bool modeChosen;
        std::function<bool(Menu*)> opened;  // null: nothing opens
        bool mainMenuStays;
    } cases[] = {
        {L"play", true, isA(static_cast<LevelSelectMenu*>(nullptr)), false},
        {L"play", false, isA(static_cast<ChooseModeMenu*>(nullptr)), true},
        {L"player-select-link", true, isA(static_cast<PlayerSelectMenu*>(nullptr)), false},
        {L"achievements", true, isA(static_cast<AchievementMenu*>(nullptr)), false},
        {L"options", true, isA(static_cast<OptionsMenu*>(nullptr)), true},
        {L"quit", true, isA(static_cast<ConfirmQuitMenu*>(nullptr)), true},
        {L"toggle-untimed", true, nullptr, true},
        {L"unknown", true, nullptr, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(WideToUtf8(c.action));
        // Set anew for every case, since "toggle-untimed" changes the shared player state. "play"
        // depends on the first value: it opens the map once a mode is chosen and the mode dialog
        // before that.
        gPlayerState->mModeChosen = c.modeChosen;
        gPlayerState->mUntimed = true;
        auto* main = new MainMenu();
        EXPECT_EQ(*main->FindVariable(L"untimed"), L"1");
        ShowMenu(main);
        Step();
        main->HandleAction(c.action, L"", 0);
        Step();
        // The main menu may be deleted by now, so its address is only compared and never followed.
        const bool stays = std::count(app->mOpenMenus.begin(), app->mOpenMenus.end(), main) == 1;
        EXPECT_EQ(stays, c.mainMenuStays);
        std::vector<Menu*> others;
        for (Menu* open : app->mOpenMenus)
            if (open != main)
                others.push_back(open);
        if (c.opened) {
            ASSERT_EQ(others.size(), 1u);
            EXPECT_TRUE(c.opened(others.front()));
        } else {
            EXPECT_TRUE(others.empty());
        }
        // The mode starts as untimed, and only the toggle may turn it off.
        EXPECT_EQ(gPlayerState->mUntimed, std::wstring(c.action) != L"toggle-untimed");
        if (auto* achievements = others.empty() ? nullptr : dynamic_cast<AchievementMenu*>(others.front())) {
            EXPECT_EQ(*achievements->FindVariable(L"new-achievement"), L"0");
        }
        // Closes whatever the case left open, so that the next one counts only its own menus.
        app->CollectOpenMenus();
        app->KillCollectedMenus();
        Step();
    }
}

TEST_F(FrontEndMenus, SwitchingTheModeShowsTheNewModeAtOnce)
{
    // The two lines hang on different variables: the timed one is left out when "untimed" is 1,
    // and the relaxed one is added only when "relaxed" is set. With a single variable, one of them
    // would have to show before any mode is chosen.
    LoadScripts(R"(<animation name="main_menu"><add-rect width="4" height="4" id="timed-line" unless="untimed"/>
                   <add-rect width="4" height="4" id="relaxed-line" if="relaxed"/>
                   <pause time="100000"/></animation><animation name="transition"/>)");
    gProfiles()[0].mName = L"Ada";
    ProfileManager::Select(0);
    gPlayerState->mUntimed = true;
    {
        // A new player has chosen no mode yet: neither is named.
        auto* first = new MainMenu();
        ShowMenu(first);
        Step();
        EXPECT_EQ(first->FindObjectByName(L"timed-line"), nullptr);
        EXPECT_EQ(first->FindObjectByName(L"relaxed-line"), nullptr);
        app->CollectOpenMenus();
        app->KillCollectedMenus();
        Step();
    }
    // The player is untimed as before, but the mode now counts as chosen, so a new menu shows the
    // relaxed line.
    gPlayerState->mModeChosen = true;
    auto* main = new MainMenu();
    ShowMenu(main);
    Step();
    EXPECT_EQ(main->FindObjectByName(L"timed-line"), nullptr);
    EXPECT_NE(main->FindObjectByName(L"relaxed-line"), nullptr);
    // From untimed, the first toggle leads to timed and the second back again. After one step
    // each, the objects on screen must match, so the menu can't just change the variable and keep
    // its old lines.
    for (const bool untimed : {false, true}) {
        main->HandleAction(L"toggle-untimed", L"", 0);
        Step();
        EXPECT_EQ(gPlayerState->mUntimed, untimed);
        EXPECT_EQ(*main->FindVariable(L"untimed"), untimed ? L"1" : L"0");
        EXPECT_EQ(main->FindObjectByName(L"timed-line") == nullptr, untimed) << "the line for the timed mode";
        EXPECT_EQ(main->FindObjectByName(L"relaxed-line") != nullptr, untimed) << "the line for the relaxed mode";
    }
    app->CollectOpenMenus();
    app->KillCollectedMenus();
    Step();
}

TEST_F(FrontEndMenus, TheBoardShowsTheMainMenuAndItsClockStopsWhileTheFocusIsLost)
{
    LoadScripts(R"(<animation name="main_menu"><pause time="100000"/></animation>)");
    gProfiles()[0].mName = L"Ada";
    ProfileManager::Select(0);
    // Stands in for the end of the title screen, which makes the board and puts the main menu
    // above it.
    app->HandleTitleScreenDone();
    ASSERT_NE(app->mBoard, nullptr);
    ASSERT_EQ(app->mOpenMenus.size(), 1u);
    EXPECT_NE(dynamic_cast<MainMenu*>(app->mOpenMenus.front()), nullptr);
    // A reference into the selected player's state, so it follows the clock without being read
    // again.
    const PlayTime& time = gPlayerState->mPlayTime;
    Step(3);
    // One step counts as one centisecond, so the three steps give 3.
    EXPECT_EQ(time.mCentiseconds, 3);
    Menu* menu = app->mOpenMenus.front();
    WidgetManager* manager = app->mWidgetManager;
    EXPECT_TRUE(manager->IsBelow(app->mBoard, menu));
    // True means the focus is lost. The board pauses and moves above the menu, since its veil has
    // to cover it, and goes back beneath when the focus returns.
    app->UpdatePauseForFocus(true);
    EXPECT_TRUE(app->mBoard->mPaused);
    EXPECT_TRUE(manager->IsBelow(menu, app->mBoard)) << "the veil over the menu";
    Step(3);
    EXPECT_EQ(time.mCentiseconds, 3) << "no time counted without the focus";
    app->UpdatePauseForFocus(false);
    EXPECT_FALSE(app->mBoard->mPaused);
    EXPECT_TRUE(manager->IsBelow(app->mBoard, menu));
    Step();
    // The clock goes on from 3, so the three steps taken while paused are not made up for.
    EXPECT_EQ(time.mCentiseconds, 4);
}

TEST_F(FrontEndMenus, StandardAndTextButtons)
{
    // Standard buttons take their label offset from this constant. The text button below is
    // expected to keep 0 although the constant is set.
    gIntConstantMap().Set(L"button_text_offset", 3);
    ButtonWidget* button = app->CreateButton(400, 50, L"main_play");
    EXPECT_FALSE(button->mClip);
    EXPECT_EQ(button->mLabelWidth, -1);
    EXPECT_EQ(button->mLabelOffsetY, 3);
    EXPECT_EQ(button->mY, 50);
    // The button was never added to a widget manager, so the test owns it and deletes it.
    delete button;
    ButtonWidget* text = app->CreateTextButton(400, 50, L"");
    EXPECT_EQ(text->mNormalImage, nullptr);
    EXPECT_EQ(text->mOverImage, nullptr);
    EXPECT_EQ(text->mDownImage, nullptr);
    EXPECT_EQ(text->mLabelOffsetY, 0);
    // An empty label and no images leave nothing to measure. With a width of 0, the centre asked
    // for is also the left edge: 400 - 0 / 2 = 400.
    EXPECT_EQ(text->mWidth, 0);
    EXPECT_EQ(text->mX, 400);
    delete text;
    gIntConstantMap().Clear();
}

}  // namespace
