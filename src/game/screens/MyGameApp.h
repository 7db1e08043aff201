#pragma once
// The game's application class: the product "Tolvane", version "v1.0", a logical
// screen of 1280 x 720, the left mouse button only. Exactly one is made, by main.

#include "shell/GameApp.h"

class MyGameApp : public GameApp {
public:
    MyGameApp();
    ~MyGameApp() override;

    Widget* CreateTitleScreen() override;
};
