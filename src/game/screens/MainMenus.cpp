/*
 * Holds the menus around the player's profile: entering a first name, the main menu, and the list
 * where profiles are chosen, named and deleted. In the list, each row keeps its label and its
 * empty flag, while the menu keeps the selected row. Clicks and keys change the row first, and
 * CommitSelection then writes it to the profiles and selects it. That call works on mSelectedRow,
 * so the row must be changed after committing the old one and before committing the new one.
 */
#include "game/screens/MainMenus.h"

#include "animation/TitleScreen.h"
#include "game/screens/AchievementMenu.h"
#include "game/screens/LevelSelectMenu.h"
#include "game/screens/NameRule.h"
#include "game/screens/GameDialogs.h"
#include "game/screens/ProfileManager.h"
#include "graphics/Fonts.h"
#include "graphics/Graphics.h"
#include "graphics/Image.h"
#include "resources/AssetIds.h"
#include "resources/Constants.h"
#include "resources/Localization.h"
#include "game/screens/Board.h"
#include "shell/GameApp.h"
#include "widgets/EditWidget.h"
#include "widgets/WidgetManager.h"

namespace {

// Used both as a key code in AllowKey and as a character in KeyChar.
constexpr int kEnterKey = 13;
constexpr wchar_t kBackspace = 8;

}  // namespace

EnterNameMenu::EnterNameMenu(TitleScreen* title)
    : Menu(gImageMap().Get(L"EnterName"), true, true), mTitleScreen(title)
{
    mEdit = new EditWidget(this);
    mEdit->SetFont(gFontMap()[L"bold4"]);
    // Transparent colours let the dialog's own image show behind the white text.
    mEdit->SetColor(0, Color(0, 0, 0, 0));
    mEdit->SetColor(1, Color(0, 0, 0, 0));
    mEdit->SetColor(2, Color(255, 255, 255, 255));
    mEdit->SetColor(3, Constants::GetColor(L"enter_name_cursor"));
    mEdit->Resize(35, 68, 224, 30);
    mEdit->SetVisible(true);
    AddWidget(mEdit);
    mOkButton = AddButton(278, 50, L"EnterNameOk", L"", false);
}

void EnterNameMenu::AddedToManager(WidgetManager* manager)
{
    Menu::AddedToManager(manager);
    // The focus can be set only after the base class has run, when the menu has its manager.
    if (mWidgetManager)
        mWidgetManager->SetFocus(mEdit);
}

void EnterNameMenu::Draw(Graphics* g)
{
    Menu::Draw(g);
    g->SetFont(gFontMap()[L"bold5"]);
    g->SetColor(Color(255, 255, 255, 255));
    g->WriteString(Localization::GetText(L"enter_name_menu"), mWidth / 2, 36, -1, 0);
}

bool EnterNameMenu::AllowChar(int id, wchar_t ch)
{
    if (id != mEdit->mId)
        return true;
    // A typed character is judged together with the text already there, while AllowText judges a
    // whole text. Other widgets' input passes unchecked.
    return IsProfileNameCharAllowed(mEdit->mText, ch);
}

bool EnterNameMenu::AllowText(int id, const std::wstring& text)
{
    return id != mEdit->mId || IsProfileNameTextAllowed(text);
}

bool EnterNameMenu::AllowKey(int id, int key)
{
    // Enter acts as the OK button and is kept from the edit field. With an empty field it passes
    // on as a normal key.
    if (id == mEdit->mId && key == kEnterKey && !mEdit->mText.empty()) {
        ButtonClicked(mOkButton->mId);
        return false;
    }
    return true;
}

void EnterNameMenu::ButtonClicked(int id)
{
    if (id != mOkButton->mId || mEdit->mText.empty())
        return;
    // The profile is created before the title screen finishes, so what follows finds a player. The
    // title screen may be null.
    ProfileManager::Create(mEdit->mText);
    RemoveSelf();
    if (mTitleScreen)
        mTitleScreen->Finish();
}

MainMenu::MainMenu() : InterpreterMenu(L"main_menu")
{
    mUseTransition = true;
    SetPauseWhenBehind(false);
    SetModeVariables();
}

// "untimed" for the scripts, and "relaxed" once the player has chosen that mode: a mode not
// yet chosen is not named.
void MainMenu::SetModeVariables()
{
    const bool untimed = gPlayerState && gPlayerState->mUntimed;
    SetVariable(L"untimed", untimed ? L"1" : L"0");
    // The test of untimed also guards the pointer, since it is true only with a player. Switching
    // the mode in the menu before choosing one gives untimed 1 but relaxed 0.
    SetVariable(L"relaxed", untimed && gPlayerState->mModeChosen ? L"1" : L"0");
}

void MainMenu::HandleAction(const std::wstring& action, const std::wstring& parameter, int object)
{
    (void)parameter;
    (void)object;
    if (action == L"play") {
        // The main menu stays under the question; ChooseModeMenu clears it away with the other
        // menus after the answer. Without a player the level select opens straight away.
        if (gPlayerState && !gPlayerState->mModeChosen) {
            ShowMenu(new ChooseModeMenu());
            return;
        }
        ShowMenu(new LevelSelectMenu());
        RemoveSelf();
    } else if (action == L"player-select-link") {
        ShowMenu(new PlayerSelectMenu());
        RemoveSelf();
    } else if (action == L"achievements") {
        ShowMenu(new AchievementMenu(false));
        RemoveSelf();
    } else if (action == L"options") {
        // The options and the quit question open above this menu, so it is not removed as it is
        // for the full screens.
        ShowMenu(new OptionsMenu(L"main-menu", -1));
    } else if (action == L"quit") {
        ShowMenu(new ConfirmQuitMenu());
    } else if (action == L"toggle-untimed") {
        if (gPlayerState) {
            gPlayerState->mUntimed = !gPlayerState->mUntimed;
            // The menu's script shows the mode: it is built anew for the new one.
            SetModeVariables();
            Restart();
        }
    }
}

// The slot must be a valid index into the profiles. For an empty row mLabel holds a prompt, not a
// name, so callers must test mEmpty before they use it.
ProfileNameWidget::ProfileNameWidget(int x, int y, int slot, PlayerSelectMenu* owner)
    : ButtonWidget(x, y, L"ProfileButton", L"", false), mOwner(owner)
{
    const std::wstring& name = gProfiles()[size_t(slot)].mName;
    mEmpty = name.empty();
    mLabel = mEmpty ? Localization::GetText(L"no_profile") : name;
    mPressedLabelOffsetX = 0;
    mPressedLabelOffsetY = 0;
}

void ProfileNameWidget::BeginEdit()
{
    mEditing = true;
    // With the pressed image in all states, the row stays highlighted while selected. EndEdit
    // fetches the two replaced images again by name.
    mNormalImage = mDownImage;
    mOverImage = mDownImage;
    if (mEmpty)
        mLabel = Localization::GetText(L"enter_name");
    MarkDirty();
}

void ProfileNameWidget::EndEdit()
{
    mEditing = false;
    mNormalImage = gImageMap().Get(L"ProfileButtonUp");
    mOverImage = gImageMap().Get(L"ProfileButtonOver");
    if (mEmpty)
        mLabel = Localization::GetText(L"no_profile");
    MarkDirty();
}

void ProfileNameWidget::SetEmpty()
{
    // Set before EndEdit, which picks the label by this flag.
    mEmpty = true;
    EndEdit();
}

// The prompt is cleared before the key is handled, so it does not become part of the name. Typing
// "A" in an empty row gives "A"; backspace then empties the label, and the prompt returns at the
// end. A refused character in an empty row ends the same way.
void ProfileNameWidget::KeyChar(wchar_t ch)
{
    if (mEmpty)
        mLabel.clear();
    if (ch == kBackspace) {
        if (!mLabel.empty())
            mLabel.pop_back();
        mEmpty = mLabel.empty();
    } else if (ch == wchar_t(kEnterKey)) {
        if (mOwner) {
            // The row does not know its number, so it looks itself up in its owner.
            for (int row = 0; row < PlayerSelectMenu::kRows; ++row)
                if (mOwner->mNameWidgets[row] == this)
                    mOwner->ConfirmRow(row);
        }
    } else if (IsProfileNameCharAllowed(mLabel, ch)) {
        mLabel += ch;
        mEmpty = false;
    }
    if (mLabel.empty()) {
        mEmpty = true;
        mLabel = Localization::GetText(L"enter_name");
    }
    MarkDirty();
}

PlayerSelectMenu::PlayerSelectMenu() : InterpreterMenu(L"player_select")
{
    mSelectedRow = gSelectedProfile;
}

void PlayerSelectMenu::OnScriptFinished()
{
    InterpreterMenu::OnScriptFinished();
    // A script that finishes again must not create the widgets a second time.
    if (mCancelButton)
        return;
    const int width = mWidth;
    mCancelButton = AddAppButton(width / 2 - 100, 555, L"player_select_cancel");
    mDeleteButton = AddAppButton(width / 2 + 100, 555, L"player_select_delete");
    for (int row = 0; row < kRows && size_t(row) < gProfiles().size(); ++row) {
        const int y = 170 + 42 * row;
        mNameWidgets[row] = new ProfileNameWidget(width / 2, y, row, this);
        AddWidget(mNameWidgets[row]);
        mOkButtons[row] = AddButton(0, y, L"ProfileButtonOk", L"player_select_ok", true);
        mOkButtons[row]->Move(static_cast<float>(width / 2 + 134), static_cast<float>(y));
        mOkButtons[row]->SetVisible(false);
    }
    // The stored selection may lie outside the rows made here; it then counts as none.
    if (mSelectedRow >= kRows || (mSelectedRow >= 0 && !mNameWidgets[mSelectedRow]))
        mSelectedRow = -1;
    if (mSelectedRow >= 0)
        mNameWidgets[mSelectedRow]->BeginEdit();
    // Committing at once also sets the initial state of the two buttons.
    CommitSelection();
}

// A named row is stored and selected; an empty one clears its profile's name and selects -1. The
// buttons follow gSelectedProfile as read back after Select, and without a profile both are
// disabled, so the player cannot leave the list with none.
void PlayerSelectMenu::CommitSelection()
{
    int selected = -1;
    if (mSelectedRow >= 0) {
        ProfileNameWidget* row = mNameWidgets[mSelectedRow];
        if (!row->mEmpty) {
            ProfileManager::RenameChecked(mSelectedRow, row->mLabel);
            selected = mSelectedRow;
        } else {
            ProfileManager::RenameChecked(mSelectedRow, L"");
        }
    }
    ProfileManager::Select(selected);
    const bool none = gSelectedProfile < 0;
    if (mCancelButton)
        mCancelButton->SetDisabled(none);
    if (mDeleteButton)
        mDeleteButton->SetDisabled(none);
}

// The row should be the selected one, as the commit uses mSelectedRow. Taking the focus from the
// row ends the typing.
void PlayerSelectMenu::ConfirmRow(int row)
{
    if (row < 0 || row >= kRows || !mNameWidgets[row])
        return;
    mOkButtons[row]->SetVisible(false);
    if (mWidgetManager)
        mWidgetManager->SetFocus(this);
    CommitSelection();
    ProfileNameWidget* widget = mNameWidgets[row];
    if (!widget->mEmpty) {
        if (gGameApp)
            gGameApp->mPlayerName = widget->mLabel;
    } else {
        widget->EndEdit();
        // Cleared only after CommitSelection, which needs the row to empty its profile.
        mSelectedRow = -1;
    }
}

void PlayerSelectMenu::DeleteSelected()
{
    if (mSelectedRow < 0)
        return;
    // Emptying the row first makes the commit clear the profile's name and select none; only then
    // is the selection dropped.
    mNameWidgets[mSelectedRow]->SetEmpty();
    CommitSelection();
    mSelectedRow = -1;
}

void PlayerSelectMenu::ConfirmDelete()
{
    if (mSelectedRow >= 0)
        ShowMenu(new ConfirmDeleteMenu(mNameWidgets[mSelectedRow]->mLabel, this));
}

void PlayerSelectMenu::ButtonClicked(int id)
{
    if (mCancelButton && id == mCancelButton->mId) {
        if (gGameApp && gGameApp->mBoard)
            gGameApp->mBoard->ShowMainMenu();
        RemoveSelf();
        return;
    }
    if (mDeleteButton && id == mDeleteButton->mId) {
        ConfirmDelete();
        return;
    }
    for (int row = 0; row < kRows; ++row) {
        if (mOkButtons[row] && id == mOkButtons[row]->mId) {
            ConfirmRow(row);
            return;
        }
    }
    for (int row = 0; row < kRows; ++row) {
        ProfileNameWidget* widget = mNameWidgets[row];
        // A click on the row already selected is ignored, so it does not interrupt the typing.
        if (!widget || id != widget->mId || row == mSelectedRow)
            continue;
        // The old row is closed and committed while mSelectedRow still names it, which keeps a
        // name typed but not confirmed.
        if (mSelectedRow >= 0) {
            mNameWidgets[mSelectedRow]->EndEdit();
            mOkButtons[mSelectedRow]->SetVisible(false);
            ConfirmRow(mSelectedRow);
        }
        mSelectedRow = row;
        widget->BeginEdit();
        if (!widget->mEmpty) {
            if (gGameApp)
                gGameApp->mPlayerName = widget->mLabel;
            // A row with a name gives the focus to the menu, so its name cannot be edited. Only an
            // empty row receives keys and shows its OK button.
            if (mWidgetManager)
                mWidgetManager->SetFocus(this);
        } else {
            if (mWidgetManager)
                mWidgetManager->SetFocus(widget);
            mOkButtons[row]->SetVisible(true);
        }
        // For an empty row this selects none, so Cancel and Delete stay disabled until a name is
        // confirmed.
        CommitSelection();
        return;
    }
}
