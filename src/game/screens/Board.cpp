/*
 * Counts play time one centisecond per update, logs the total when the board leaves its manager,
 * and draws a dimmed "paused" screen while it is paused.
 */
#include "game/screens/Board.h"

#include <climits>

#include "base/Log.h"
#include "base/StringUtils.h"
#include "graphics/Fonts.h"
#include "graphics/Graphics.h"
#include "resources/Localization.h"
#include "shell/GameApp.h"
#include "game/screens/Profile.h"

Board::Board()
{
    Resize(0, 0, gGameApp ? gGameApp->mWidth : 0, gGameApp ? gGameApp->mHeight : 0);
}

void Board::AddCentisecond(PlayTime& time)
{
    // mCentiseconds runs through a whole minute, 0 to 5999, with the seconds inside it: from 5999
    // the next step gives 0 and one more minute.
    if (++time.mCentiseconds >= 6000) {
        time.mCentiseconds -= 6000;
        if (++time.mMinutes >= 60) {
            time.mMinutes -= 60;
            ++time.mHours;
        }
    }
}

std::wstring Board::FormatPlayTimeLog(const PlayTime& time)
{
    // 1 hour, 2 minutes and 4250 centiseconds end the line with "1:02:42".
    return FormatString(L"Total play time: %d:%02d:%02d", time.mHours, time.mMinutes, time.mCentiseconds / 100);
}

void Board::OnUpdate()
{
    Widget::OnUpdate();
    if (PlayTime* time = GetPlayTime())
        AddCentisecond(*time);
}

void Board::Draw(Graphics* g)
{
    if (!mPaused)
        return;
    g->SetColor(Color(0, 0, 0, 128));
    g->FillRect(0, 0, mWidth, mHeight);
    g->SetFont(gFontMap()[L"large"]);
    g->SetColor(Color(255, 255, 255, 255));
    if (g->GetFont())
        g->WriteString(Localization::GetText(L"paused"), mWidth / 2, mHeight / 2, -1, 0);
}

void Board::AddedToManager(WidgetManager* manager)
{
    Widget::AddedToManager(manager);
    Start();
}

void Board::RemovedFromManager(WidgetManager* manager)
{
    if (PlayTime* time = GetPlayTime())
        Log(FormatPlayTimeLog(*time));
    Widget::RemovedFromManager(manager);
}

void Board::SetPaused(bool paused)
{
    mPaused = paused;
    // Priority, depth and the place in the parent change together, so unpausing returns both
    // values to 0 and sends the board to the back. Without a parent only the fields change.
    mPriority = paused ? INT_MAX : 0;
    mDepth = paused ? INT_MAX : 0;
    if (mParent) {
        if (paused)
            mParent->BringToFront(this);
        else
            mParent->SendToBack(this);
    }
    MarkDirty();
}
