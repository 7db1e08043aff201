/*
 * Shows a level's introduction while a second thread prepares the level. The constructor gives the
 * script its variables and starts the loader; script commands then request the assets and wait for
 * them, and OnUpdate wakes the waiting script. The thread works on this menu's own asset set, so
 * the menu must not go away before the thread has ended, which removal and destruction both
 * ensure.
 */
#include "game/screens/LevelIntroMenu.h"

#include "base/StringUtils.h"
#include "game/screens/Board.h"
#include "game/screens/LevelHolders.h"
#include "game/screens/LevelMap.h"
#include "game/screens/MyGameApp.h"
#include "game/world/Grid.h"
#include "game/world/LevelDefinition.h"
#include "shell/Assets.h"

LevelIntroMenu::LevelIntroMenu(int level, bool restart, LevelLoader::Steps steps)
    : InterpreterMenu(L"level_intro"), mLevel(level)
{
    SetVariable(L"restart", restart ? L"1" : L"0");
    SetVariable(L"current_level", FormatLevelTitle(level));
    // The name uses the index from 0, while the title counts from 1: level 2 gives "level2_intro"
    // under a title with the number 3.
    SetVariable(L"level_text", FormatString(L"level%d_intro", level));
    if (level >= 0 && size_t(level) < gLevelDefinitions().size())
        SetVariable(L"intro_icon", gLevelDefinitions()[size_t(level)].mIntroIcon);
    SetVariableInt(L"goals", CountLeadingFreeGoals(level));
    mAssetFilter = LevelBackgroundName(level);
    // The set is collected before the loader exists, so the thread does not yet share it.
    Assets::CollectAssetSet(mAssetFilter, mAssets);
    if (!steps.mBuildWalkGraph)
        steps.mBuildWalkGraph = [level](const std::atomic<bool>* cancel) { Grid::BuildWalkGraph(level, cancel); };
    if (!steps.mLoadAssets)
        steps.mLoadAssets = [this](const std::atomic<bool>& cancel) {
            // This step reads the menu's members from the loader thread, unlike the walk graph
            // step, which holds only a copy of the level number.
            Assets::LoadAssetSet(mAssetFilter, mAssets, cancel);
        };
    // This comes last because the loader's constructor starts the thread at once.
    mLoader = std::make_unique<LevelLoader>(std::move(steps));
}

LevelIntroMenu::~LevelIntroMenu()
{
    // An intro deleted without having been removed still must not free mAssets under
    // a running thread.
    mLoader.reset();
}

void LevelIntroMenu::OnUpdate()
{
    InterpreterMenu::OnUpdate();
    // This happens once. If loading ends before the script reaches "finish-loading", nothing is
    // resumed here and that command simply continues; a script waiting for something else is left
    // alone.
    if (mResumePending && IsLoadDone()) {
        mResumePending = false;
        if (mWaitState == kWaitCustom)
            RunScript(true);
    }
}

void LevelIntroMenu::AddedToManager(WidgetManager* manager)
{
    LevelHolder::Opened();
    InterpreterMenu::AddedToManager(manager);
}

void LevelIntroMenu::RemovedFromManager(WidgetManager* manager)
{
    // The thread is joined before the holder count drops, so level definitions are not reloaded
    // under a running walk graph build. After "play" this waits for that build to complete.
    if (mLoader)
        mLoader->CancelAndWait(mKeepWalkGraph);
    InterpreterMenu::RemovedFromManager(manager);
    LevelHolder::Closed();
}

int LevelIntroMenu::RunCustomCommand(const ScriptCommand& command)
{
    if (command.mName == L"get-goal") {
        SetVariable(L"goal-text", GoalLongText(mLevel, GetAttributeInt(L"goal")));
        return kCommandHandledContinue;
    }
    if (command.mName == L"load-assets") {
        if (mLoader)
            mLoader->RequestAssets();
        return kCommandHandledContinue;
    }
    // The script must have run "load-assets" before this: the thread waits for that request, so
    // otherwise the done flag stays unset and the script stays stopped.
    if (command.mName == L"finish-loading") {
        if (IsLoadDone())
            return kCommandHandledContinue;
        mWaitState = kWaitCustom;
        return kCommandHandledStop;
    }
    return InterpreterMenu::RunCustomCommand(command);
}

void LevelIntroMenu::HandleAction(const std::wstring& action, const std::wstring& parameter, int object)
{
    (void)parameter;
    (void)object;
    GameApp* app = gGameApp;
    if (action == L"play") {
        // Set before StartLevel, because RemovedFromManager reads it when the menu leaves the
        // tree.
        mKeepWalkGraph = true;
        if (auto* game = dynamic_cast<MyGameApp*>(app))
            game->StartLevel(mLevel);
    } else if (action == L"quit") {
        if (!app)
            return;
        app->CollectOpenMenus();
        if (app->mBoard)
            app->mBoard->ShowMainMenu();
        app->KillCollectedMenus();
    } else if (action == L"close") {
        RemoveSelf();
    }
}
