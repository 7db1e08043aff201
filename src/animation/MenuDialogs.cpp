/*
 * Opens and closes dialogs in steps that span several updates. A popup plays an intro overlay once
 * it is in the manager, and its first RemoveSelf may start an outro instead of removing it; the
 * end of the outro calls RemoveSelf again, which then goes through. A dialog with a widget below
 * it skips both and fades between two pictures, while OnUpdate watches for the end of each fade.
 * Confirm and notice dialogs set their script variables before they play their script.
 */
#include "animation/MenuDialogs.h"

#include "animation/AnimationDefinition.h"
#include "animation/OverlayAnimation.h"
#include "graphics/Image.h"
#include "resources/AssetIds.h"
#include "resources/Constants.h"
#include "resources/Localization.h"
#include "shell/GameApp.h"
#include "widgets/ButtonWidget.h"
#include "widgets/WidgetManager.h"

namespace {

// Names the widget in the overlay's script without moving it into the overlay.
void RegisterInOverlay(OverlayAnimation* overlay, Widget* menu)
{
    auto* widget = dynamic_cast<DynamicWidget*>(menu);
    if (!widget)
        return;
    // A widget has one removal listener: whoever watched the popup (the script that
    // opened a notice) keeps watching it; the overlay drops the name when it goes.
    RemovalListener* watcher = widget->mRemovalListener;
    overlay->SetLayer(nullptr);
    overlay->RegisterObject(L"menu", widget);
    overlay->SetLayer(overlay);
    if (watcher)
        watcher->Watch(widget);
}

// A script without commands never ends: an overlay running it would stay over the screen
// and whoever waits for its end would wait for ever. Such an intro or outro is skipped.
bool HasCommands(const wchar_t* script)
{
    return !GetAnimationDefinition(script).mCommands.empty();
}

float DialogFadeSpeed()
{
    return static_cast<float>(gRealConstantMap().Get(L"dialog_fade_speed"));
}

class MenuNoticeFactory : public NoticeFactory {
public:
    DynamicWidget* CreateNotice(const std::wstring& prefix) override { return new NoticeMenu(prefix, nullptr, L"menu"); }
    void ShowNotice(DynamicWidget* notice) override
    {
        if (auto* menu = dynamic_cast<Menu*>(notice))
            ShowMenu(menu);
    }
};

MenuNoticeFactory gMenuNoticeFactory;

} // namespace

void InstallNoticeMenus()
{
    // The factory is a static object, so the pointer handed over needs no owner.
    SetNoticeFactory(&gMenuNoticeFactory);
}

// ---- popup ----

PopupMenu::PopupMenu(Image* background) : Menu(background, true, true) {}

void PopupMenu::AddedToManager(WidgetManager* manager)
{
    Menu::AddedToManager(manager);
    // The base call can already have led to the popup's removal; an intro would then be added to a
    // popup that is leaving.
    if (!mAnimated || mRemovePending || !HasCommands(L"popup_intro"))
        return;
    auto* intro = new OverlayAnimation(L"popup_intro");
    mIntroId = intro->mId;
    RegisterInOverlay(intro, this);
    AddWidget(intro);
}

void PopupMenu::RemoveSelf()
{
    const bool drawn = (mFlagsMod.mRemoveFlags & WidgetFlags::Draw) == 0;
    // An outro is played only for a popup that can be seen. A set mOutro also marks the second
    // pass: the call from AnimationComplete skips this block and reaches the real removal.
    if (mAnimated && !mOutro && mVisible && drawn && mWidgetManager && HasCommands(L"popup_outro")) {
        // The overlay is a child and pauses with the popup. Behind another menu the outro would
        // stand still and the popup would never go, so the switch is turned off first.
        SetPauseWhenBehind(false);
        mOutro = new OverlayAnimation(L"popup_outro");
        mOutroId = mOutro->mId;
        RegisterInOverlay(mOutro, this);
        Listen(mOutro);
        AddWidget(mOutro);
        return;
    }
    Menu::RemoveSelf();
}

void PopupMenu::AnimationComplete(int id)
{
    Menu::AnimationComplete(id);
    if (id != mIntroId && id != mOutroId)
        return;
    // The overlay goes now; its script objects go with it, and the popup is not one of them.
    if (auto* overlay = dynamic_cast<OverlayAnimation*>(FindLiveWidget(id)))
        overlay->OnObjectRemoved(mId);
    if (id == mIntroId) {
        mIntroId = 0;
        return;
    }
    if (mOutro)
        RemoveSelf();
}

// ---- dialog ----

DialogMenu::DialogMenu(Widget* under) : PopupMenu(gImageMap().Get(L"Dialog"))
{
    if (!under)
        return;
    // Fade states: 0 is no fade or a finished one, 1 fading in, 2 fully shown, 3 fading out.
    // Starting at 2 tells AddedToManager that there is a widget to fade from.
    mAnimated = false;
    mFadeState = 2;
    mUnderWidget = under;
    mUnderWidgetId = under->mId;
}

Widget* DialogMenu::LiveUnder() const
{
    // The stored pointer may outlive its widget, so it is only compared with what the id finds and
    // not followed.
    return mUnderWidget && FindLiveWidget(mUnderWidgetId) == mUnderWidget ? mUnderWidget : nullptr;
}

DynamicWidget* DialogMenu::MakeSnapshot(Widget* widget)
{
    WidgetManager* manager = mWidgetManager;
    Image* image = manager ? manager->RenderWidgetToImage(widget) : nullptr;
    const FPoint at = widget->MapToAbsolute(0, 0);
    const FPoint own = MapToAbsolute(0, 0);
    // The picture is placed relative to the dialog: a widget at 100, 50 under a dialog at 300, 200
    // gets -200, -150.
    auto* snapshot = new DynamicWidget(static_cast<int>(at.mX - own.mX), static_cast<int>(at.mY - own.mY), image, 1.0f);
    snapshot->mOwnsImage = image != nullptr;
    // The dialog hides itself by losing Draw, and its pictures are its children; adding the flag
    // here lets them show all the same.
    snapshot->mFlagsMod.mAddFlags |= WidgetFlags::Draw;
    // Drawing is turned off only after the picture has been rendered, because the picture must
    // show the widget as it was.
    widget->mFlagsMod.mRemoveFlags |= WidgetFlags::Draw;
    return snapshot;
}

void DialogMenu::AddedToManager(WidgetManager* manager)
{
    PopupMenu::AddedToManager(manager);
    Widget* under = LiveUnder();
    if (mFadeState == 0 || mRemovePending || !mWidgetManager)
        return;
    if (!under) {
        // Nothing to fade from any more: shown as it is.
        mFadeState = 2;
        return;
    }
    // The mouse stays blocked during the fade-in; OnUpdate gives it back when the fade ends.
    mFlagsMod.mRemoveFlags |= WidgetFlags::AllowMouse;
    mWidgetManager->RefreshMouseOver();
    // Highlights of the direct child buttons are cleared before the picture is made, so that none
    // is frozen into it.
    for (Widget* child : under->mWidgets)
        if (auto* button = dynamic_cast<ButtonWidget*>(child))
            button->mOverAlpha = 0;
    // Both pictures are made before either joins the dialog, so the dialog's own picture does not
    // contain them.
    mUnderSnapshot = MakeSnapshot(under);
    mDialogSnapshot = MakeSnapshot(this);
    // The dialog's picture sits at the under picture's origin: both share their place.
    mDialogSnapshot->Resize(0, 0, mDialogSnapshot->mWidth, mDialogSnapshot->mHeight);
    mUnderSnapshot->AddWidget(mDialogSnapshot);
    mUnderSnapshot->mFlagsMod.mAddFlags |= WidgetFlags::Crossfade;
    AddWidget(mUnderSnapshot);
    const float speed = DialogFadeSpeed();
    mUnderSnapshot->FadeTo(0, speed, false);
    mDialogSnapshot->FadeTo(0, 0, false);
    mDialogSnapshot->FadeTo(1, speed, false);
    mFadeState = 1;
}

void DialogMenu::OnUpdate()
{
    PopupMenu::OnUpdate();
    // From here the live dialog draws instead of its picture. The widget below keeps its Draw flag
    // removed until the dialog closes.
    if (mFadeState == 1 && mUnderSnapshot && !mUnderSnapshot->IsAnimating()) {
        mUnderSnapshot->SetVisible(false);
        mFlagsMod.mRemoveFlags &= ~WidgetFlags::Draw;
        mFadeState = 2;
        mFlagsMod.mRemoveFlags &= ~WidgetFlags::AllowMouse;
        MarkDirty();
    } else if (mFadeState == 3 && mDialogSnapshot && !mDialogSnapshot->IsAnimating()) {
        if (Widget* under = LiveUnder())
            under->mFlagsMod.mRemoveFlags &= ~WidgetFlags::Draw;
        mFadeState = 0;
        RemoveSelf();
    }
}

void DialogMenu::Close()
{
    // With nothing to fade the dialog goes at once, but the widget below must get its drawing back
    // first or it would stay hidden.
    if (mFadeState == 0 || !mUnderSnapshot || !mDialogSnapshot) {
        if (mFadeState != 0)
            if (Widget* under = LiveUnder())
                under->mFlagsMod.mRemoveFlags &= ~WidgetFlags::Draw;
        mFadeState = 0;
        RemoveSelf();
        return;
    }
    // Already fading out: a second close must not start the fade again.
    if (mFadeState == 3)
        return;
    // The pictures from the opening are used again with their targets swapped, so changes made to
    // the dialog since then do not appear in the fade.
    mUnderSnapshot->SetVisible(true);
    const float speed = DialogFadeSpeed();
    mUnderSnapshot->FadeTo(1, speed, false);
    mDialogSnapshot->FadeTo(0, speed, false);
    mFlagsMod.mRemoveFlags |= WidgetFlags::Draw;
    MarkDirty();
    mFadeState = 3;
}

void DialogMenu::HandleAction(const std::wstring& action, const std::wstring&, int)
{
    if (action == L"close")
        Close();
}

// ---- confirm and notices ----

ConfirmMenu::ConfirmMenu(const std::wstring& title, const std::wstring& text, const std::wstring& okText,
                         const std::wstring& cancelText, Widget* under)
    : DialogMenu(under)
{
    SetVariable(L"title", title);
    SetVariable(L"text", text);
    SetVariable(L"ok-text", okText);
    SetVariable(L"cancel-text", cancelText);
    PlayByName(L"confirm_menu");
}

void ConfirmMenu::HandleAction(const std::wstring& action, const std::wstring& parameter, int object)
{
    // Other actions go to the base, which acts on "close" and ignores the rest.
    if (action == L"ok")
        Confirm();
    else
        DialogMenu::HandleAction(action, parameter, object);
}

void ConfirmMenu::Confirm()
{
    Close();
}

NoticeMenu::NoticeMenu(const std::wstring& prefix, Widget* under, const std::wstring& textFont) : DialogMenu(under)
{
    SetVariable(L"title", gLocalizedTextMap().Get(prefix + L"_title"));
    SetVariable(L"text", gLocalizedTextMap().Get(prefix + L"_text"));
    SetVariable(L"text-font", textFont);
    PlayByName(L"notice_menu");
}

ConfirmQuitMenu::ConfirmQuitMenu()
    : ConfirmMenu(gLocalizedTextMap().Get(L"quit_title"), gLocalizedTextMap().Get(L"quit_text"), L"quit_confirm",
                  L"quit_cancel", nullptr)
{
}

void ConfirmQuitMenu::Confirm()
{
    // The base version is not called, so confirming does not close the dialog here; without a
    // GameApp it does nothing.
    if (gGameApp)
        gGameApp->Shutdown();
}
