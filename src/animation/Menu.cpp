/*
 * Keeps a screen or dialog in step with the application's list of open menus. A menu is filed
 * there before it enters the widget tree, takes the focus if it is still the newest, and passes
 * the focus on so that the application can choose its foreground menu. Whether it counts as paused
 * depends on that foreground flag and on its own pause switch, and UpdateInputBlock turns the
 * result into a mouse block, so it must run after either changes. Removal goes through the dialog
 * list or, for a menu not filed there, through the plain widget path.
 */
#include "animation/Menu.h"

#include <algorithm>

#include "graphics/D3DInterface.h"
#include "graphics/Graphics.h"
#include "graphics/Image.h"
#include "shell/GameApp.h"
#include "widgets/ButtonWidget.h"
#include "widgets/WidgetManager.h"

Menu::Menu(Image* background, bool onTop, bool centered) : AnimationWidget(L"", 0, 0, false)
{
    // Everything added below the menu pauses with it.
    SetPauseOwner(this, true);
    mMouseVisible = true;
    if (background)
        SetImage(background);
    if (onTop) {
        mPriority = 2;
        mDepth = 2;
    }
    WidgetApp* app = GetApp();
    const int appWidth = app->GetAppWidth();
    const int appHeight = app->GetAppHeight();
    // The menu is as large as one cell of the background, not the whole image: 800 by 600 with 2
    // columns and 1 row gives 400 by 600, and centred on a screen 1024 wide its x is 512 - 200 =
    // 312. The max keeps a cell count of 0 from dividing by zero.
    if (background) {
        const int cellWidth = background->mWidth / std::max(background->mNumCols, 1);
        const int cellHeight = background->mHeight / std::max(background->mNumRows, 1);
        if (centered)
            Resize(static_cast<float>(appWidth / 2 - cellWidth / 2), static_cast<float>(appHeight / 2 - cellHeight / 2),
                   cellWidth, cellHeight);
        else
            Resize(0, 0, cellWidth, cellHeight);
    } else {
        Resize(0, 0, appWidth, appHeight);
    }
    app->SetCursor(0);
}

Menu::~Menu()
{
    delete mScreenCapture;
    mScreenCapture = nullptr;
}

Widget* Menu::WrapForShow()
{
    return gGameApp ? gGameApp->WrapInTransition(this) : this;
}

bool Menu::IsPaused()
{
    // A raised pause count pauses the menu whatever its own state. Without one, being behind
    // another menu counts only inside a widget manager, with the switch on and no preview parent
    // set.
    GameApp* app = gGameApp;
    if (app && app->mPauseCount > 0)
        return true;
    if (!app)
        return GetApp()->GetPauseCount() > 0;
    return mPauseWhenBehind && mWidgetManager != nullptr && !mIsForeground && app->mPreviewParent == 0;
}

void Menu::GotFocus()
{
    AnimationWidget::GotFocus();
    if (gGameApp)
        gGameApp->SetForegroundMenu(this);
    MarkDirty();
}

void Menu::KeyChar(wchar_t ch)
{
    // The window slides by one character, so from the eighth key on a code is tried after each
    // key: "abcdefghi" leaves "bcdefghi".
    mTypedKeys.push_back(ch);
    if (mTypedKeys.size() > 8)
        mTypedKeys.erase(0, mTypedKeys.size() - 8);
    if (mTypedKeys.size() == 8 && gGameApp)
        gGameApp->HandleTypedCode(mTypedKeys);
}

void Menu::MouseDown(int x, int y, int clickCount)
{
    AnimationWidget::MouseDown(x, y, clickCount);
    if (IsPaused() && mWidgetManager) {
        mWidgetManager->SetFocus(this);
        UpdateInputBlock();
    }
}

void Menu::AddedToManager(WidgetManager* manager)
{
    // Filed before the base call, so that a menu opened during that call lands behind this one in
    // the list and the test on back() notices it.
    if (gGameApp)
        gGameApp->AddOpenMenu(this);
    AnimationWidget::AddedToManager(manager);
    // A menu that the script opened as it started (a notice) keeps the focus it took.
    const bool newest = !gGameApp || (!gGameApp->mOpenMenus.empty() && gGameApp->mOpenMenus.back() == this);
    if (!mRemovePending && mWidgetManager && newest)
        mWidgetManager->SetFocus(this);
}

void Menu::RemovedFromManager(WidgetManager* manager)
{
    AnimationWidget::RemovedFromManager(manager);
    if (gGameApp)
        gGameApp->RemoveOpenMenu(this);
}

void Menu::RemoveSelf()
{
    // Set on both paths, since AddedToManager reads it to avoid giving the focus to a menu that is
    // already leaving.
    mRemovePending = true;
    if (gGameApp && gGameApp->GetDialog(mId) == this) {
        gGameApp->KillDialog(this);
        return;
    }
    // Not filed as a dialog (shown inside a wrapper, or added directly): removed as a widget.
    AnimationWidget::RemoveSelf();
}

ButtonWidget* Menu::AddButton(int x, int y, const std::wstring& baseName, const std::wstring& label, bool localize)
{
    auto* button = new ButtonWidget(x, y, baseName, label, localize);
    AddWidget(button);
    return button;
}

ButtonWidget* Menu::AddAppButton(int x, int y, const std::wstring& label)
{
    ButtonWidget* button = gGameApp ? gGameApp->CreateButton(x, y, label) : nullptr;
    if (button)
        AddWidget(button);
    return button;
}

void Menu::SetForeground(bool foreground)
{
    mIsForeground = foreground;
    UpdateInputBlock();
}

bool Menu::SetPauseWhenBehind(bool pause)
{
    const bool previous = mPauseWhenBehind;
    mPauseWhenBehind = pause;
    if (previous != pause)
        UpdateInputBlock();
    return previous;
}

void Menu::UpdateInputBlock()
{
    if (IsPaused()) {
        // mBlockedFlags remembers only a bit that this method removed itself. If AllowMouse was
        // already taken away elsewhere it stays 0, and unpausing leaves that other block in place.
        if (mBlockedFlags == 0) {
            mBlockedFlags = (mFlagsMod.mRemoveFlags & WidgetFlags::AllowMouse) ? 0 : WidgetFlags::AllowMouse;
            mFlagsMod.mRemoveFlags |= mBlockedFlags;
        }
    } else {
        mFlagsMod.mRemoveFlags &= ~mBlockedFlags;
        mBlockedFlags = 0;
    }
}

void Menu::CaptureScreen(bool redraw)
{
    delete mScreenCapture;
    mScreenCapture = nullptr;
    // Without any manager the redraw path leaves a new image of the menu's size with nothing drawn
    // into it; without a D3D interface the other path leaves the capture null.
    if (redraw) {
        auto* image = new Image(false);
        image->Create(std::max(mWidth, 0), std::max(mHeight, 0));
        if (mWidgetManager || (gGameApp && gGameApp->mWidgetManager)) {
            WidgetManager* manager = mWidgetManager ? mWidgetManager : gGameApp->mWidgetManager;
            Graphics g(image);
            manager->DrawWidgetsTo(&g);
        }
        mScreenCapture = image;
    } else if (gGameApp && gGameApp->mD3DInterface) {
        mScreenCapture = gGameApp->mD3DInterface->CaptureScreen();
    }
}

InterpreterMenu::InterpreterMenu(const std::wstring& scriptName) : Menu(nullptr, false, false)
{
    PlayByName(scriptName);
}

void ShowMenu(Menu* menu)
{
    if (!menu)
        return;
    Widget* shown = menu->mUseTransition ? menu->WrapForShow() : menu;
    if (!shown)
        shown = menu;
    if (gGameApp)
        gGameApp->AddScreen(shown);
}
