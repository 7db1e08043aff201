/*
 * Answers the board's requests with this game's own menus and the selected profile's play time,
 * which is null while no profile is selected.
 */
#include "game/screens/MyBoard.h"

#include "game/screens/LevelSelectMenu.h"
#include "game/screens/MainMenus.h"
#include "game/screens/Profile.h"

void MyBoard::ShowMainMenu()
{
    ShowMenu(new MainMenu());
}

void MyBoard::ShowLevelSelect()
{
    ShowMenu(new LevelSelectMenu());
}

PlayTime* MyBoard::GetPlayTime()
{
    return gPlayerState ? &gPlayerState->mPlayTime : nullptr;
}

void SetBoardPaused(Board* board, bool paused)
{
    board->SetPaused(paused);
}
