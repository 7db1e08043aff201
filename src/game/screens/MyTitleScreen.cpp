/*
 * Draws the title picture in two phases told apart by mPlayButton alone: while it is null, a bar
 * follows the application's loading progress; once LoadingComplete has made the button, the bar is
 * no longer drawn. A click on that button leads to the name entry or straight to Finish.
 */
#include "game/screens/MyTitleScreen.h"

#include <cmath>

#include "game/screens/MainMenus.h"
#include "graphics/Graphics.h"
#include "graphics/Image.h"
#include "resources/AssetIds.h"
#include "shell/GameApp.h"
#include "widgets/ButtonWidget.h"

namespace {

constexpr int kLogoTop = 26;
constexpr int kLoadingBarTop = 531;
constexpr int kPlayButtonTop = 509;

} // namespace

int LoadedBarWidth(double progress, int topWidth)
{
    // Rounds down to whole pixels: progress 0.5 of a 301 pixel image gives 150.
    return static_cast<int>(std::trunc(progress * topWidth));
}

MyTitleScreen::MyTitleScreen() : TitleScreen(gImageMap().Get(L"TitleBackground"))
{
    mLogo = gImageMap().Get(L"GameLogo");
    mLoadingBarBase = gImageMap().Get(L"Loadingbar_base");
    mLoadingBarTop = gImageMap().Get(L"Loadingbar_Top");
}

void MyTitleScreen::Draw(Graphics* g)
{
    TitleScreen::Draw(g);
    const int width = GetApp()->GetAppWidth();
    if (mLogo)
        g->DrawImage(mLogo, (width - mLogo->mWidth) / 2, kLogoTop);
    if (mPlayButton)
        return;
    if (mLoadingBarBase)
        g->DrawImage(mLoadingBarBase, (width - mLoadingBarBase->mWidth) / 2, kLoadingBarTop);
    if (!mLoadingBarTop || !gGameApp)
        return;
    const int loaded = LoadedBarWidth(gGameApp->GetLoadingProgress(), mLoadingBarTop->mWidth);
    // The source rectangle cuts the image on its right, so the bar grows from a fixed left edge.
    if (loaded > 0)
        g->DrawImage(mLoadingBarTop, (width - mLoadingBarTop->mWidth) / 2, kLoadingBarTop,
                     Rect(0, 0, loaded, mLoadingBarTop->mHeight));
}

void MyTitleScreen::LoadingComplete()
{
    // A repeated call must not add a second button.
    if (mPlayButton)
        return;
    mPlayButton = AddButton(GetApp()->GetAppWidth() / 2, kPlayButtonTop, L"PlayGame", L"", false);
    MarkDirty();
}

void MyTitleScreen::ButtonClicked(int id)
{
    if (!mPlayButton || id != mPlayButton->mId)
        return;
    if (gGameApp && gGameApp->mPlayerName.empty())
        ShowMenu(new EnterNameMenu(this));
    else
        Finish();
}
