/*
 * Builds the dialogs that open above the menus or the running level and carries out their answers.
 * A dialog that leads to a whole new screen first collects the open menus, then shows the new one
 * and then kills the collected ones, so the new menu survives. Slider changes in the options reach
 * the application at once, while the checkboxes are read when the dialog closes. The confirmations
 * get their texts through the base class and differ in what they do before or instead of its
 * Confirm.
 */
#include "game/screens/GameDialogs.h"

#include "base/TemplateFormat.h"
#include "game/screens/Board.h"
#include "game/screens/LevelIntroMenu.h"
#include "game/screens/LevelSelectMenu.h"
#include "game/screens/MainMenus.h"
#include "game/screens/OptionsLayout.h"
#include "game/screens/Profile.h"
#include "graphics/D3DInterface.h"
#include "graphics/Fonts.h"
#include "graphics/Graphics.h"
#include "graphics/Image.h"
#include "resources/AssetIds.h"
#include "resources/Localization.h"
#include "shell/GameApp.h"
#include "widgets/Checkbox.h"
#include "widgets/Slider.h"

ChooseModeMenu::ChooseModeMenu() : PopupMenu(gImageMap().Get(L"Dialog"))
{
    PlayByName(L"choose_timed_mode");
}

void ChooseModeMenu::HandleAction(const std::wstring& action, const std::wstring& parameter, int object)
{
    (void)parameter;
    (void)object;
    // Without a player there is nowhere to keep the answer, yet the level select still opens.
    // mModeChosen stops MainMenu from asking again on the next "play".
    if (gPlayerState) {
        gPlayerState->mUntimed = action == L"untimed";
        gPlayerState->mModeChosen = true;
    }
    if (!gGameApp)
        return;
    // Collecting must come before ShowMenu: a level select already shown would be collected and
    // killed with the rest.
    gGameApp->CollectOpenMenus();
    ShowMenu(new LevelSelectMenu());
    gGameApp->KillCollectedMenus();
}

namespace {

// The box takes its size from the unchecked image, so the other three images should match it.
// Without that image it keeps the size its constructor gave it.
Checkbox* MakeCheckbox(CheckboxListener* listener)
{
    auto* box = new Checkbox(gImageMap().Get(L"Checkbox"), gImageMap().Get(L"Checkbox_hover"),
                             gImageMap().Get(L"Checkbox_checked"), gImageMap().Get(L"Checkbox_Checked_hover"), listener);
    if (Image* image = gImageMap().Get(L"Checkbox"))
        box->Resize(0, 0, image->mWidth, image->mHeight);
    return box;
}

}  // namespace

// The name of the opening place becomes a script variable set to "1", before the script starts, so
// that the script can tell the main menu from a running level. Sliders and checkboxes are laid out
// from one OptionsLayout, and a missing slider image counts as size 0.
OptionsMenu::OptionsMenu(const std::wstring& openedFrom, int level)
    : DialogMenu(nullptr), mOpenedFrom(openedFrom), mLevel(level)
{
    SetVariable(mOpenedFrom, L"1");
    PlayByName(L"options_menu");
    GameApp* app = gGameApp;
    if (app)
        app->StopAllLoopingSounds();
    Image* track = gImageMap().Get(L"Slider");
    Image* thumb = gImageMap().Get(L"Slider_Thumb");
    const OptionsLayout layout = MakeOptionsLayout(mWidth, track ? track->mWidth : 0);
    Slider** sliders[3] = {&mMusicSlider, &mSoundSlider, &mMouseSpeedSlider};
    for (int i = 0; i < 3; ++i) {
        *sliders[i] = new Slider(track, thumb, this);
        (*sliders[i])->Resize(static_cast<float>(layout.mSliderX), static_cast<float>(layout.mSliderY[i]),
                              track ? track->mWidth : 0, thumb ? thumb->mHeight : 0);
        AddWidget(*sliders[i]);
    }
    if (app) {
        mMusicSlider->SetValue(app->GetMusicVolume());
        mSoundSlider->SetValue(app->GetSfxVolume());
        mMouseSpeedSlider->SetValue(SliderFromMouseSpeed(app->GetMouseSpeed()));
        // The mouse speed applies to full screen only, so the slider is hidden in a window.
        // CheckboxChecked keeps it in step with the full screen box afterwards.
        mMouseSpeedSlider->SetVisible(!app->mIsWindowed);
    }
    Checkbox** boxes[3] = {&mCustomCursorsCheckbox, &mFullScreenCheckbox, &mStretchCheckbox};
    for (int i = 0; i < 3; ++i) {
        *boxes[i] = MakeCheckbox(this);
        (*boxes[i])->Move(static_cast<float>(layout.mCheckboxX), static_cast<float>(layout.mCheckboxY[i]));
        AddWidget(*boxes[i]);
    }
    if (app) {
        mCustomCursorsCheckbox->SetChecked(app->mCustomCursorsEnabled, false);
        mFullScreenCheckbox->SetChecked(!app->mIsWindowed, false);
        mStretchCheckbox->SetChecked(app->mStretchFullscreen, false);
        // Stretching changes nothing when the desktop has the game's own shape.
        if (app->mD3DInterface)
            mStretchEnabled = !(MakeRatio(app->mWidth, app->mHeight) == app->mD3DInterface->mDesktopRatio);
    }
    mStretchCheckbox->SetDisabled(!mStretchEnabled);
    mStretchCheckbox->SetVisible(mStretchEnabled && mFullScreenCheckbox->IsChecked());
}

// The sliders share this one listener and are told apart by widget id. The mouse slider's position
// is converted to a speed here and back by SliderFromMouseSpeed.
void OptionsMenu::SliderValueChanged(int id, double value)
{
    GameApp* app = gGameApp;
    if (!app)
        return;
    if (id == mMusicSlider->mId)
        app->SetMusicVolume(value);
    else if (id == mSoundSlider->mId)
        app->SetSfxVolume(value);
    else if (id == mMouseSpeedSlider->mId)
        app->SetMouseSpeed(MouseSpeedFromSlider(value));
}

void OptionsMenu::SliderReleased(int id, double value)
{
    (void)value;
    GameApp* app = gGameApp;
    if (!app)
        return;
    // The sound slider answers with a sample at the volume just set. The mouse slider is put back
    // on the speed the application reports, which need not be exactly the position where it was
    // let go.
    if (id == mSoundSlider->mId)
        app->PlayNamedSound(L"ding");
    else if (id == mMouseSpeedSlider->mId)
        mMouseSpeedSlider->SetValue(SliderFromMouseSpeed(app->GetMouseSpeed()));
}

void OptionsMenu::CheckboxChecked(int id, bool checked)
{
    // The other two boxes need no reaction while the dialog is open, as Close reads their state.
    if (id != mFullScreenCheckbox->mId)
        return;
    mMouseSpeedSlider->SetVisible(checked);
    mStretchCheckbox->SetVisible(mStretchEnabled && checked);
    // When full screen is forced, the player gets a notice and the box is checked again, so that
    // Close does not ask for a window.
    if (!checked && gGameApp && gGameApp->mForceFullscreen) {
        ShowMenu(new NoticeMenu(L"no_windowed_mode", nullptr, L"menu"));
        mFullScreenCheckbox->SetChecked(true, true);
    }
}

// The screen settings are applied here in one go, so trying the boxes does not switch the screen
// each time. SetScreenMode takes the windowed state, hence the negation of the full screen box.
void OptionsMenu::Close()
{
    if (GameApp* app = gGameApp) {
        app->SetScreenMode(!mFullScreenCheckbox->IsChecked(), false);
        app->SetStretchFullscreen(mStretchCheckbox->IsChecked());
        app->EnableCustomCursors(mCustomCursorsCheckbox->IsChecked());
    }
    DialogMenu::Close();
}

void OptionsMenu::HandleAction(const std::wstring& action, const std::wstring& parameter, int object)
{
    // The base class sees the action first; the two actions below then open a confirmation that
    // gets this dialog as the widget under it.
    DialogMenu::HandleAction(action, parameter, object);
    if (action == L"main-menu") {
        ShowMenu(new ConfirmMainMenu(this, L"quit_to_mainmenu"));
    } else if (action == L"restart") {
        // From the main menu there is no level to restart.
        if (mLevel >= 0)
            ShowMenu(new ConfirmRestartMenu(this, mLevel));
    }
}

// The labels are painted here from the widgets' current positions, so they follow the layout, and
// a hidden widget loses its label too. One slider's height and one checkbox's width serve for all,
// because each group is made from the same images.
void OptionsMenu::Draw(Graphics* g)
{
    DialogMenu::Draw(g);
    g->SetFont(gFontMap()[L"menu"]);
    g->SetColor(Color(255, 255, 255, 255));
    const int sliderHeight = mMusicSlider->mHeight;
    const std::pair<Slider*, const wchar_t*> sliders[] = {
        {mMusicSlider, L"music_volume"}, {mSoundSlider, L"sound_volume"}, {mMouseSpeedSlider, L"mouse_speed"}};
    for (const auto& [slider, key] : sliders) {
        if (!slider->mVisible)
            continue;
        const LabelAnchor at = SliderLabelAnchor(int(slider->mX), int(slider->mY), sliderHeight);
        g->WriteString(Localization::GetText(key), at.mX, at.mY, -1, 1);
    }
    const int boxWidth = mFullScreenCheckbox->mWidth;
    const std::pair<Checkbox*, const wchar_t*> boxes[] = {
        {mCustomCursorsCheckbox, L"custom_cursors"}, {mFullScreenCheckbox, L"full_screen"},
        {mStretchCheckbox, L"stretch_screen"}};
    for (const auto& [box, key] : boxes) {
        if (!box->mVisible)
            continue;
        const LabelAnchor at = CheckboxLabelAnchor(int(box->mX), int(box->mY), boxWidth);
        g->DrawString(Localization::GetText(key), at.mX, at.mY);
    }
}

// One prefix yields four names: "quit_to_mainmenu" gives "quit_to_mainmenu_title" and "_text",
// which are looked up here, and "_confirm" and "_cancel", which go to the base class as names.
ConfirmMainMenu::ConfirmMainMenu(Widget* under, const std::wstring& prefix)
    : ConfirmMenu(Localization::GetText(prefix + L"_title"), Localization::GetText(prefix + L"_text"),
                  prefix + L"_confirm", prefix + L"_cancel", under)
{
}

void ConfirmMainMenu::Confirm()
{
    if (GameApp* app = gGameApp) {
        app->StopAllLoopingSounds();
        // The main menu is created between collecting and killing, so it is not among the menus
        // killed.
        app->CollectOpenMenus();
        if (app->mBoard)
            app->mBoard->ShowMainMenu();
        app->KillCollectedMenus();
    }
    ConfirmMenu::Confirm();
}

// The name is filled into the text's placeholder. The owner is kept as a plain pointer, so the
// player menu must outlive this dialog.
ConfirmDeleteMenu::ConfirmDeleteMenu(const std::wstring& name, PlayerSelectMenu* owner)
    : ConfirmMenu(Localization::GetText(L"delete_title"),
                  FormatTemplateOrLiteral(Localization::GetText(L"delete_text"), {name}), L"delete_confirm",
                  L"delete_cancel", nullptr),
      mOwner(owner)
{
}

void ConfirmDeleteMenu::Confirm()
{
    if (mOwner)
        mOwner->DeleteSelected();
    ConfirmMenu::Confirm();
}

ConfirmRestartMenu::ConfirmRestartMenu(Widget* under, int level)
    : ConfirmMenu(Localization::GetText(L"restart_title"), Localization::GetText(L"restart_text"),
                  L"restart_confirm", L"restart_cancel", under),
      mLevel(level)
{
}

// The base class's Confirm is not called: the dialog removes itself and the intro takes over. The
// true tells the intro's script that this is a restart.
void ConfirmRestartMenu::Confirm()
{
    if (gGameApp)
        gGameApp->StopAllLoopingSounds();
    RemoveSelf();
    ShowMenu(new LevelIntroMenu(mLevel, true));
}
