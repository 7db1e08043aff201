#include "game/screens/PlayLevelMenu.h"

#include "base/Log.h"
#include "base/StringUtils.h"
#include "game/screens/ResultMenus.h"
#include "game/world/Grid.h"
#include "game/world/Hud.h"
#include "game/world/Toolbar.h"
#include "shell/GameApp.h"

PlayLevelMenu::PlayLevelMenu(int level) : mLevel(level)
{
    Log(FormatString(L"Started level %d", level + 1));
    // The order of making matters: the grid reads the HUD and the toolbar as it stands up.
    auto* toolbar = new Toolbar(this, level);
    mToolbar = toolbar;
    mHud = new Hud(this, level);
    mGrid = new Grid(this, level);
    AddWidget(mGrid);
    AddWidget(mHud);
    AddWidget(toolbar);
}

void PlayLevelMenu::RemovedFromManager(WidgetManager* manager)
{
    if (gGameApp)
        gGameApp->StopAllLoopingSounds();
    InteractiveMenu::RemovedFromManager(manager);
}

GoalTracker* PlayLevelMenu::GetGoalTracker()
{
    return mHud;
}

void PlayLevelMenu::KeyChar(wchar_t ch)
{
    InteractiveMenu::KeyChar(ch);
    const std::wstring& code = mTypedKeys;
    if (code == L"pelkinyb") {
        if (mHud)
            mHud->AddCash(1000);
        if (gToolbar)
            gToolbar->Restart();
    } else if (code == L"pelkinyd") {
        EndByCode(true);
    } else if (code == L"pelkinyf") {
        if (mHud && !mHud->mLevelOver)
            mHud->mTimer = 0;
        EndByCode(true);
    } else if (code == L"pelkinyc") {
        EndByCode(false);
    }
}

void PlayLevelMenu::EndByCode(bool won)
{
    // A second code before the result screen would count the level twice.
    if (!mHud || mHud->mLevelOver)
        return;
    mHud->EndLevel(won);
}

void PlayLevelMenu::FreezeForResult()
{
    SetPauseWhenBehind(false);
    mFlagsMod.mRemoveFlags |= WidgetFlags::Update;
}

void PlayLevelMenu::ShowLevelComplete()
{
    FreezeForResult();
    ShowMenu(new LevelCompleteMenu(mLevel, mHud->mGoalStatuses, mHud->mTimer, mHud->mExpertFinish,
                                   mHud->mNewAchievement));
}

void PlayLevelMenu::ShowLevelFailed()
{
    FreezeForResult();
    ShowMenu(new LevelFailMenu(mLevel, mHud->mGoalStatuses, mHud->mTimer));
}
