#pragma once
// The dialogs: PopupMenu (centred, on top, an intro overlay when shown and an outro
// before it goes), DialogMenu (on the "Dialog" image; it may instead cross-fade from the
// widget below it; a script closes it with the action "close"), ConfirmMenu (title,
// text and two answers; "ok" confirms) and the concrete notice and quit confirmation.
// Their look and buttons come from the scripts "popup_intro", "popup_outro",
// "confirm_menu" and "notice_menu".

#include <string>

#include "animation/Menu.h"

class OverlayAnimation;

class PopupMenu : public Menu {
public:
    explicit PopupMenu(Image* background);

    void AddedToManager(WidgetManager* manager) override;
    void RemoveSelf() override;
    void AnimationComplete(int id) override;

    bool mAnimated = true;
    OverlayAnimation* mOutro = nullptr;

private:
    int mIntroId = 0;
    int mOutroId = 0;
};

class DialogMenu : public PopupMenu {
public:
    // With a widget below: no intro or outro, a cross-fade from it and back instead.
    explicit DialogMenu(Widget* under);

    void OnUpdate() override;
    void AddedToManager(WidgetManager* manager) override;
    void HandleAction(const std::wstring& action, const std::wstring& parameter, int object) override;
    virtual void Close();
    // A picture of the widget as it draws now, placed over it inside the dialog; the
    // widget itself stops drawing while its picture stands in for it.
    DynamicWidget* MakeSnapshot(Widget* widget);

    int mFadeState = 0;
    Widget* mUnderWidget = nullptr;
    DynamicWidget* mUnderSnapshot = nullptr;
    DynamicWidget* mDialogSnapshot = nullptr;

private:
    // The widget below, or null once it has gone (it is not ours).
    Widget* LiveUnder() const;
    int mUnderWidgetId = 0;
};

class ConfirmMenu : public DialogMenu {
public:
    ConfirmMenu(const std::wstring& title, const std::wstring& text, const std::wstring& okText,
                const std::wstring& cancelText, Widget* under);

    void HandleAction(const std::wstring& action, const std::wstring& parameter, int object) override;
    virtual void Confirm();
};

class NoticeMenu : public DialogMenu {
public:
    NoticeMenu(const std::wstring& prefix, Widget* under, const std::wstring& textFont);
};

class ConfirmQuitMenu : public ConfirmMenu {
public:
    ConfirmQuitMenu();

    void Confirm() override;
};

// Lets the script command "notice-menu" make and show notices.
void InstallNoticeMenus();
