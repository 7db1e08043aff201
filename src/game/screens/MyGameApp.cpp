#include "game/screens/MyGameApp.h"

#include "animation/AnimationDefinition.h"
#include "game/screens/MyTitleScreen.h"
#include "game/screens/ProfileManager.h"
#include "game/world/GameData.h"
#include "game/world/Grid.h"
#include "game/world/GridDefinition.h"
#include "game/world/LevelDefinition.h"
#include "widgets/WidgetManager.h"

MyGameApp::MyGameApp() : GameApp("Tolvane", "v1.0", 1280, 720)
{
    mSaveProfilesOnExit = true;
    mWidgetManager->mLeftButtonOnly = true;
    InstallScriptLoader();
}

MyGameApp::~MyGameApp()
{
    Shutdown();
    // The slots are whole only once the loading thread is done with them.
    WaitForLoadingThread();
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

Widget* MyGameApp::CreateTitleScreen()
{
    return new MyTitleScreen();
}
