#pragma once
// The game's board: the main menu and the level select are the game's menus, and the
// time counted is the selected profile's.

#include "game/screens/Board.h"

class MyBoard : public Board {
public:
    void ShowMainMenu() override;
    void ShowLevelSelect() override;
    PlayTime* GetPlayTime() override;
};

// The application's pause call reaches the board through this.
void SetBoardPaused(Board* board, bool paused);
