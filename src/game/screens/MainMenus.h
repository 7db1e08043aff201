#pragma once
// The menus between the title screen and the level select: the name entry of the
// first start, the main menu, and the player select with its eight profile rows.

#include <string>

#include "animation/Menu.h"
#include "widgets/ButtonWidget.h"
#include "widgets/EditListener.h"

class EditWidget;
class TitleScreen;

// Creates the first profile over the title screen, then finishes the title screen.
class EnterNameMenu : public Menu, public EditListener {
public:
    explicit EnterNameMenu(TitleScreen* title);

    void Draw(Graphics* g) override;
    void AddedToManager(WidgetManager* manager) override;
    void ButtonClicked(int id) override;
    bool AllowKey(int id, int key) override;
    bool AllowChar(int id, wchar_t ch) override;
    // A paste or another whole-text change: only a name that could have been typed.
    bool AllowText(int id, const std::wstring& text) override;

    EditWidget* mEdit = nullptr;
    ButtonWidget* mOkButton = nullptr;
    TitleScreen* mTitleScreen = nullptr;
};

class MainMenu : public InterpreterMenu {
public:
    MainMenu();
    void HandleAction(const std::wstring& action, const std::wstring& parameter, int object) override;

private:
    void SetModeVariables();
};

class PlayerSelectMenu;

// One profile slot of the player select: its name, or a prompt while it has none.
class ProfileNameWidget : public ButtonWidget {
public:
    ProfileNameWidget(int x, int y, int slot, PlayerSelectMenu* owner);

    void KeyChar(wchar_t ch) override;
    bool WantsFocus() override { return true; }
    void BeginEdit();
    void EndEdit();
    void SetEmpty();

    bool mEmpty = true;
    bool mEditing = false;
    PlayerSelectMenu* mOwner = nullptr;
};

class PlayerSelectMenu : public InterpreterMenu, public EditListener {
public:
    static constexpr int kRows = 8;

    PlayerSelectMenu();

    void ButtonClicked(int id) override;
    void OnScriptFinished() override;
    // A missing script still gets the rows, or the screen would be a dead end.
    void OnEmptyScript() override { OnScriptFinished(); }

    void CommitSelection();
    void ConfirmRow(int row);
    // Called by the confirmed delete dialog.
    void DeleteSelected();
    // Shows the delete confirmation for the selected row.
    virtual void ConfirmDelete();

    ProfileNameWidget* mNameWidgets[kRows] = {};
    ButtonWidget* mOkButtons[kRows] = {};
    int mSelectedRow = -1;
    ButtonWidget* mCancelButton = nullptr;
    ButtonWidget* mDeleteButton = nullptr;
};
