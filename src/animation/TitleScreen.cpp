/*
 * Implements two menus that end by removing themselves: one when Finish is called, after the
 * application's own step, the other when its script finishes or turns out to be empty.
 */
#include "animation/TitleScreen.h"

#include "shell/GameApp.h"

TitleScreen::TitleScreen(Image* background) : Menu(background, false, false) {}

void TitleScreen::LoadingComplete()
{
    MarkDirty();
}

void TitleScreen::Finish()
{
    if (gGameApp)
        gGameApp->HandleTitleScreenDone();
    RemoveSelf();
}

Transition::Transition(const std::wstring& scriptName, Menu* next, bool redraw) : Menu(nullptr, false, false)
{
    PlayByName(scriptName);
    mDepth = 1;
    CaptureScreen(redraw);
    // The picture belongs to the screenshot widget from here on.
    auto* screenshot = new DynamicWidget(0, 0, mScreenCapture, 1.0f);
    screenshot->mOwnsImage = mScreenCapture != nullptr;
    mScreenCapture = nullptr;
    RegisterObject(L"screenshot", screenshot);
    // Filed after the capture, so that a redraw made for the picture cannot show the next screen.
    if (next && gGameApp)
        gGameApp->AddScreen(next);
}

void Transition::OnScriptFinished()
{
    RemoveSelf();
}

void Transition::OnEmptyScript()
{
    RemoveSelf();
}
