/*
 * Handles opening and placing the scripted window, delivering its messages and tracking its image
 * cursors. Injected messages wait in mPending until PumpMessages moves them in order into the
 * caller's queue, followed by a timer message if one is due. SetImageCursor and DestroyImageCursor
 * ignore ids that are not live.
 */
#include "platform/window/FakeWindow.h"

#include <algorithm>

bool FakeWindow::Open(const WindowOptions& options)
{
    // Counts failed attempts too. A failed open leaves the options and position from before.
    ++mOpenCount;
    if (mFailOpen)
        return false;
    mOptions = options;
    mOpen = true;
    mVisible = false;
    // Fullscreen wins over a requested position.
    if (options.fullscreen)
        mPosition = {mDesktop.x, mDesktop.y};
    else if (options.position)
        mPosition = *options.position;
    else
        mPosition = {mWorkArea.x + 64, mWorkArea.y + 64};
    return true;
}

void FakeWindow::Show(bool activate)
{
    mVisible = true;
    mActivatedOnShow = activate;
    if (activate)
        mActive = true;
}

WindowRect FakeWindow::GetClientRect() const
{
    return {mPosition.x + mBorders.x, mPosition.y + mBorders.y, mOptions.clientWidth, mOptions.clientHeight};
}

void FakeWindow::PumpMessages(DeferredMessageQueue& queue, uint64_t now)
{
    while (!mPending.empty()) {
        DeferredMessage message = mPending.front();
        mPending.pop_front();
        // Zero stands for no window given; Id() is 1 while the window is open.
        if (message.window == 0)
            message.window = Id();
        // IsMouse ends at MiddleButtonUp, so the wheel needs its own test to move the pointer as
        // well.
        if (message.IsMouse() || message.kind == MessageKind::MouseWheel) {
            mPointer = WindowPosition{message.x, message.y};
            mPointerInside = true;
        }
        queue.Post(message);
    }
    // Comes after the injected messages, so Post drops it when the last one queued is a Timer or a
    // Close.
    if (mTimer.Poll(now)) {
        DeferredMessage timer;
        timer.kind = MessageKind::Timer;
        timer.window = Id();
        queue.Post(timer);
    }
}

void FakeWindow::SetSystemCursor(SystemCursor cursor)
{
    mCursorState = CursorState::System;
    mSystemCursor = cursor;
}

CursorId FakeWindow::CreateImageCursor(const uint32_t* pixels, int width, int height, int hotX, int hotY, bool)
{
    if (!pixels || width <= 0 || height <= 0)
        return 0;
    const CursorId id = mNextCursor++;
    mImageCursors.push_back(id);
    mCursorHotSpots[id] = WindowPosition{hotX, hotY};
    return id;
}

void FakeWindow::SetImageCursor(CursorId cursor)
{
    if (std::find(mImageCursors.begin(), mImageCursors.end(), cursor) == mImageCursors.end())
        return;
    mCursorState = CursorState::Image;
    mImageCursor = cursor;
}

void FakeWindow::DestroyImageCursor(CursorId cursor)
{
    auto found = std::find(mImageCursors.begin(), mImageCursors.end(), cursor);
    if (found == mImageCursors.end())
        return;
    mImageCursors.erase(found);
    // Only destroying the cursor in use changes what is shown.
    if (mCursorState == CursorState::Image && mImageCursor == cursor) {
        mCursorState = CursorState::Default;
        mImageCursor = 0;
    }
}
