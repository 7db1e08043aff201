#pragma once
// Every screen and dialog: a scripted widget that covers the screen or sits centred on
// its background, is filed in the application's dialog list (a modal layer when modal),
// joins the application's open menus with one foreground menu, pauses its subtree and
// stops taking the mouse while another menu is in front, and passes the last eight
// typed characters to the application's typed codes. ShowMenu puts one on screen.

#include <string>

#include "animation/Animation.h"
#include "animation/NoticeHooks.h"
#include "shell/Dialog.h"

class ButtonWidget;
class Image;

class Menu : public AnimationWidget, public Dialog, public PauseWhenBehindOwner {
public:
    Menu(Image* background, bool onTop, bool centered);
    ~Menu() override;

    bool IsPaused() override;
    void GotFocus() override;
    void KeyChar(wchar_t ch) override;
    void MouseDown(int x, int y, int clickCount) override;
    void AddedToManager(WidgetManager* manager) override;
    void RemovedFromManager(WidgetManager* manager) override;
    void RemoveSelf() override;

    // What ShowMenu adds when mUseTransition is set: the application's wrapper.
    virtual Widget* WrapForShow();
    bool IsModal() override { return mIsModal; }
    void ShownAsDialog() override {}

    ButtonWidget* AddButton(int x, int y, const std::wstring& baseName, const std::wstring& label, bool localize);
    // A button of the application's standard look; null when the application makes none.
    ButtonWidget* AddAppButton(int x, int y, const std::wstring& label);
    void SetForeground(bool foreground);
    // Returns the previous value.
    bool SetPauseWhenBehind(bool pause) override;
    bool GetPauseWhenBehind() override { return mPauseWhenBehind; }
    void UpdateInputBlock();
    // redraw: every visible top-level widget drawn anew; else a copy of the draw buffer.
    void CaptureScreen(bool redraw);

    bool mUseTransition = false;
    bool mIsModal = true;
    bool mIsForeground = false;
    int mBlockedFlags = 0;
    std::wstring mTypedKeys;
    Image* mScreenCapture = nullptr;
    bool mPauseWhenBehind = true;
};

// A menu that is nothing but the named script.
class InterpreterMenu : public Menu {
public:
    explicit InterpreterMenu(const std::wstring& scriptName);
};

void ShowMenu(Menu* menu);
