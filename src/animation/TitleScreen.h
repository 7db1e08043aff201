#pragma once
// The last start screen, shown while the loading thread works: a menu that never
// pauses and is told when loading is complete. And Transition: a menu that freezes the
// current screen into a picture and plays a script over it while the next screen is
// already in place beneath it, then removes itself.

#include "animation/Menu.h"

class TitleScreen : public Menu {
public:
    explicit TitleScreen(Image* background);

    bool IsPaused() override { return false; }
    // Called once by the application when loading has finished.
    virtual void LoadingComplete();
    // The application's title-screen-done step, then the screen removes itself.
    void Finish();
};

class Transition : public Menu {
public:
    // next (may be null) is filed below the transition before the transition is shown.
    Transition(const std::wstring& scriptName, Menu* next, bool redraw);

    void OnScriptFinished() override;
    // A missing or empty script never finishes: the transition goes at once instead of
    // covering the screen for good.
    void OnEmptyScript() override;
};
