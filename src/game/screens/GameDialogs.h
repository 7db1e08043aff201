#pragma once
// The game's dialogs: the timed or untimed choice, the options, and the confirmations
// of a profile's deletion, a level's restart and the way back to the main menu.

#include <string>

#include "animation/MenuDialogs.h"
#include "widgets/CheckboxListener.h"
#include "widgets/SliderListener.h"

class Checkbox;
class PlayerSelectMenu;
class Slider;

class ChooseModeMenu : public PopupMenu {
public:
    ChooseModeMenu();
    // Any answer: untimed exactly for "untimed"; then the level select replaces every menu.
    void HandleAction(const std::wstring& action, const std::wstring& parameter, int object) override;
};

class OptionsMenu : public DialogMenu, public SliderListener, public CheckboxListener {
public:
    // openedFrom: "main-menu" (level -1) or "game".
    OptionsMenu(const std::wstring& openedFrom, int level);

    void Draw(Graphics* g) override;
    void Close() override;
    void HandleAction(const std::wstring& action, const std::wstring& parameter, int object) override;
    void SliderValueChanged(int id, double value) override;
    void SliderReleased(int id, double value) override;
    void CheckboxChecked(int id, bool checked) override;

    Checkbox* mFullScreenCheckbox = nullptr;
    Checkbox* mStretchCheckbox = nullptr;
    Checkbox* mCustomCursorsCheckbox = nullptr;
    Slider* mMusicSlider = nullptr;
    Slider* mSoundSlider = nullptr;
    Slider* mMouseSpeedSlider = nullptr;
    std::wstring mOpenedFrom;
    int mLevel;
    bool mStretchEnabled = true;
};

class ConfirmMainMenu : public ConfirmMenu {
public:
    ConfirmMainMenu(Widget* under, const std::wstring& prefix);
    void Confirm() override;
};

class ConfirmDeleteMenu : public ConfirmMenu {
public:
    ConfirmDeleteMenu(const std::wstring& name, PlayerSelectMenu* owner);
    void Confirm() override;

    PlayerSelectMenu* mOwner;
};

class ConfirmRestartMenu : public ConfirmMenu {
public:
    ConfirmRestartMenu(Widget* under, int level);
    void Confirm() override;

    int mLevel;
};
