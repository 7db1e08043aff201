#include "game/screens/MyGameApp.h"

#include "animation/AnimationDefinition.h"
#include "game/screens/GameDialogs.h"
#include "game/screens/MyBoard.h"
#include "game/screens/MyTitleScreen.h"
#include "game/screens/PlayLevelMenu.h"
#include "game/screens/ScreenTransition.h"
#include "graphics/Font.h"
#include "graphics/Fonts.h"
#include "resources/Constants.h"
#include "widgets/ButtonWidget.h"
#include "game/screens/ProfileManager.h"
#include "game/world/GameData.h"
#include "game/world/Grid.h"
#include "game/world/Toolbar.h"
#include "game/world/GridDefinition.h"
#include "game/world/LevelDefinition.h"
#include "base/Log.h"
#include "game/screens/LevelHolders.h"
#include "platform/sound/SystemSound.h"
#include "resources/Localization.h"
#include "game/world/PlayerProgress.h"
#include "widgets/WidgetManager.h"

namespace {

// Every level reachable; each level's state raised to at least the given one
// (expert: 2 everywhere; otherwise 2 for the first, 0 for the last, 1 between).
void OpenAllLevels(ProfileState& state, bool expert)
{
    const int last = static_cast<int>(gLevelDefinitions().size()) - 1;
    state.mLastLevel = last;
    for (int level = 0; level <= last; ++level) {
        int floor = expert || level == 0 ? LEVEL_COMPLETED_EXPERT : level == last ? LEVEL_OPEN : LEVEL_COMPLETED;
        int& levelState = state.mLevelStates[level];
        if (levelState < floor)
            levelState = floor;
    }
    ProfileManager::SaveProfiles();
}

}  // namespace

MyGameApp::MyGameApp() : GameApp("Tolvane", "v1.0", 1280, 720)
{
    mSaveProfilesOnExit = true;
    mWidgetManager->mLeftButtonOnly = true;
    InstallScriptLoader();
    gBoardSetPausedHook = SetBoardPaused;
    // The world reads and saves the player's progress through these.
    gPlayerProgress = {[] { return gPlayerState; }, &ProfileManager::SaveProfiles};
    // The toolbar's "options" button opens the in-game options over the level.
    gShowGameOptions = [](int level) { ShowMenu(new OptionsMenu(L"game", level)); };
}

MyGameApp::~MyGameApp()
{
    gShowGameOptions = nullptr;
    Shutdown();
    // The slots are whole only once the loading thread is done with them.
    WaitForLoadingThread();
    // The widgets go first, so the board's last minutes are in the saved play time.
    mWidgetManager->RemoveAllWidgets(false, false);
    // Slots that were never read are not saved: that would replace the player's file
    // with free slots (a start refused early, a second copy).
    if (mSaveProfilesOnExit && !gProfiles().empty())
        ProfileManager::SaveProfiles();
    ProfileManager::Clear();
}

void MyGameApp::LoadResources()
{
    GameApp::LoadResources();
    {
        GameStats gameStats;
    }
    AdvanceLoadingProgress();
    {
        GridStats gridStats;
    }
    AdvanceLoadingProgress();
    {
        LevelStats levelStats;
    }
    AdvanceLoadingProgress();
    {
        ProfileManager profileManager;
    }
    AdvanceLoadingProgress();
    if (!mIsScreenSaver) {
        MyLocalization localization;
    }
    AdvanceLoadingProgress();
    Grid::LoadTransform();
}

void MyGameApp::HandleTypedCode(const std::wstring& code)
{
    if (!gPlayerState)
        return;
    if (code == L"pelkinwu") {
        OpenAllLevels(*gPlayerState, false);
    } else if (code == L"pelkinwo") {
        OpenAllLevels(*gPlayerState, true);
    } else if (code == L"pelkinwi") {
        PlaySystemSoundFile("c:\\windows\\media\\Windows XP Menu Command.wav");
        ProfileManager::SaveProfiles();
    } else if (code == L"pelkinwe") {
        gLocalizedTextMap().Clear();
        MyLocalization localization;
    } else if (code == L"pelkinwa") {
        // The open level screens point into the level table; the reload waits for them.
        // A level's grid (and the HUD and result screens beside it) points into it too.
        if (LevelHolder::OpenCount() > 0 || gGrid) {
            Log(L"levels.xml is not read again while a level screen is open");
            return;
        }
        gLevelDefinitions().clear();
        LevelStats levelStats;
    } else {
        GameApp::HandleTypedCode(code);
    }
}

std::wstring MyGameApp::GetSysValue(const std::wstring& name)
{
    if (name == L"untimed")
        return gPlayerState && gPlayerState->mUntimed ? L"1" : L"0";
    return GameApp::GetSysValue(name);
}

Widget* MyGameApp::CreateTitleScreen()
{
    return new MyTitleScreen();
}

void MyGameApp::HandleTitleScreenDone()
{
    GameApp::HandleTitleScreenDone();
    if (mBoard)
        return;
    mBoard = new MyBoard();
    mWidgetManager->AddWidget(mBoard);
}

ButtonWidget* MyGameApp::CreateButton(int x, int y, const std::wstring& label)
{
    auto* button = new ButtonWidget(x, y, L"Button", label, true);
    button->SetFont(gFontMap()[L"button"]);
    button->mClip = false;
    button->mLabelWidth = -1;
    button->mLabelOffsetY = Constants::GetInt(L"button_text_offset");
    return button;
}

ButtonWidget* MyGameApp::CreateTextButton(int x, int y, const std::wstring& label)
{
    ButtonWidget* button = CreateButton(x, y, label);
    button->mNormalImage = nullptr;
    button->mOverImage = nullptr;
    button->mDownImage = nullptr;
    button->mLabelOffsetY = 0;
    button->mLabelWidth = -1;
    const int width = button->mFont ? button->mFont->StringWidth(button->mLabel) : 0;
    const int height = button->mFont ? button->mFont->GetHeight() : 0;
    button->Resize(static_cast<float>(x - width / 2), static_cast<float>(y), width, height);
    return button;
}

Widget* MyGameApp::WrapInTransition(Menu* menu)
{
    return new ScreenTransition(menu);
}

void MyGameApp::StartLevel(int level)
{
    // The menus go first: the intro's removal waits for its loader thread, which must
    // be done with the walk graph and the registries before the level is made.
    CollectOpenMenus();
    KillCollectedMenus();
    ShowMenu(new PlayLevelMenu(level));
}
