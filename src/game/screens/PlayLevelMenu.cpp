/*
 * Builds a playable level out of a toolbar, a HUD and a grid, choosing the tutorial kinds when an
 * animation script for that level exists. The HUD holds the goal statuses, the timer and the
 * level-over flag; typed codes end the level through it, and the result screens are filled from
 * it. Before a result menu is shown, the level beneath stops updating.
 */
#include "game/screens/PlayLevelMenu.h"

#include "animation/AnimationDefinition.h"
#include "base/Log.h"
#include "base/StringUtils.h"
#include "game/screens/ResultMenus.h"
#include "game/world/Grid.h"
#include "game/world/Hud.h"
#include "game/world/Toolbar.h"
#include "game/world/Tutorial.h"
#include "game/world/TutorialGrid.h"
#include "shell/GameApp.h"

PlayLevelMenu::PlayLevelMenu(int level) : mLevel(level)
{
    Log(FormatString(L"Started level %d", level + 1));
    // Levels count from 0 in code and from 1 in script names: level 0 looks for "tutorial-1".
    const std::wstring tutorialScript = FormatString(L"tutorial-%d", level + 1);
    const bool tutorial = HasAnimationDefinition(tutorialScript);
    // Made toolbar first, then the HUD, then the grid, which reaches both as it stands up.
    TutorialToolbar* tutorialToolbar = tutorial ? new TutorialToolbar(this, level) : nullptr;
    Toolbar* toolbar = tutorialToolbar ? tutorialToolbar : new Toolbar(this, level);
    mToolbar = toolbar;
    mHud = tutorial ? new TutorialHud(this, level) : new Hud(this, level);
    mGrid = tutorial ? new TutorialGrid(this, level) : new Grid(this, level);
    AddWidget(mGrid);
    AddWidget(mHud);
    AddWidget(toolbar);
    if (tutorial) {
        mTutorial = new Tutorial(tutorialScript, tutorialToolbar, mHud, this);
        AddWidget(mTutorial);
    }
}

void PlayLevelMenu::RemoveWidget(Widget* child)
{
    // Forgets the tutorial once it leaves, so that EndByCode does not call SkipTutorial through a
    // stale pointer.
    if (child && child == mTutorial)
        mTutorial = nullptr;
    InteractiveMenu::RemoveWidget(child);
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
    // The base class handles the key first; the codes are compared with mTypedKeys as it stands
    // afterwards.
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
        // The timer is handed to the result screen, so it is left alone once the level is over.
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
    // A running tutorial is skipped before the level ends, not after.
    if (mTutorial)
        mTutorial->SkipTutorial();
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
