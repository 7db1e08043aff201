#pragma once
// How a script reaches the menus without knowing them: "notice-menu" asks the
// installed notice factory for a notice and shows it, and clears the pause-when-behind
// switch of its pause owner when that owner is a menu. The menus implement both.

#include <string>

class DynamicWidget;

class PauseWhenBehindOwner {
public:
    virtual ~PauseWhenBehindOwner() = default;
    virtual bool GetPauseWhenBehind() = 0;
    // Returns the previous value.
    virtual bool SetPauseWhenBehind(bool pause) = 0;
};

class NoticeFactory {
public:
    virtual ~NoticeFactory() = default;
    // A new notice whose title and text are the texts of prefix + "_title" and
    // prefix + "_text", in the "menu" font, with no widget below it; not shown yet.
    virtual DynamicWidget* CreateNotice(const std::wstring& prefix) = 0;
    // Shows it as every menu is shown.
    virtual void ShowNotice(DynamicWidget* notice) = 0;
};

// Null while no menus are built in: "notice-menu" then logs and goes on.
NoticeFactory* GetNoticeFactory();
void SetNoticeFactory(NoticeFactory* factory);
