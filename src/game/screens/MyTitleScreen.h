#pragma once
// The game's title screen: the title background and the game logo, a loading bar that
// fills while the loading thread reads the data and, once loading is done, the play
// button in its place.

#include "animation/TitleScreen.h"

class ButtonWidget;

class MyTitleScreen : public TitleScreen {
public:
    MyTitleScreen();

    void Draw(Graphics* g) override;
    void LoadingComplete() override;
    // Play: the name entry when no player name is set, else the board.
    void ButtonClicked(int id) override;

    Image* mLogo = nullptr;
    Image* mLoadingBarBase = nullptr;
    Image* mLoadingBarTop = nullptr;
    ButtonWidget* mPlayButton = nullptr;
};

// The part of the bar's top image drawn at a loading progress of 0..1.
int LoadedBarWidth(double progress, int topWidth);
