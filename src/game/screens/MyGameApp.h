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
    // The framework's part, then the board, which shows the main menu.
    void HandleTitleScreenDone() override;
    // The standard button: "Button" images, font "button", one-line label lowered by
    // the constant "button_text_offset"; not yet added anywhere.
    ButtonWidget* CreateButton(int x, int y, const std::wstring& label) override;
    // The label alone, sized to its text, centred on x.
    ButtonWidget* CreateTextButton(int x, int y, const std::wstring& label) override;
    Widget* WrapInTransition(Menu* menu) override;
    // Where the level intro's "play" leads: the level screen, with every open menu closed.
    virtual void StartLevel(int level);
    // The framework's files, then game.xml, grids.xml, levels.xml, profiles.xml and
    // localization.xml (not read by a screen saver), one progress step each; last the
    // grid's geometry from the constants.
    void LoadResources() override;
    int GetExtraLoadingSteps() override { return 5; }
    // "pelkinwu" opens every level, "pelkinwo" completes them all at expert level,
    // "pelkinwi" plays a sound, "pelkinwe" reads localization.xml again, "pelkinwa"
    // levels.xml; other codes go to the framework. Nothing runs while no profile is
    // selected.
    void HandleTypedCode(const std::wstring& code) override;
    // "untimed": the selected profile's switch, "0" when none is selected.
    std::wstring GetSysValue(const std::wstring& name) override;

    bool mSaveProfilesOnExit = true;
};
