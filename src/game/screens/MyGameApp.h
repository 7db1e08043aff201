#pragma once
// The game's application class: the product "Tolvane", version "v1.0", a logical
// screen of 1280 x 720, the left mouse button only; it reads the game's own data
// files after the framework's and saves the profiles when it is destroyed. Exactly
// one is made, by main.

#include "shell/GameApp.h"

class MyGameApp : public GameApp {
public:
    MyGameApp();
    ~MyGameApp() override;

    Widget* CreateTitleScreen() override;
    // The framework's files, then game.xml, grids.xml, levels.xml, profiles.xml and
    // localization.xml (not read by a screen saver), one progress step each; last the
    // grid's geometry from the constants.
    void LoadResources() override;
    int GetExtraLoadingSteps() override { return 5; }

    bool mSaveProfilesOnExit = true;
};
