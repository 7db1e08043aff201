/*
 * Implements Window on plain fields that both sides share. The test sets fields or injects
 * messages, the program's calls change or return the same fields, and the getters let the test
 * read the outcome. Injected messages reach the program through PumpMessages and, apart from
 * moving the pointer, change no window state: an ActivateApp message does not alter IsActive, so a
 * test calls SetActive as well.
 */
#pragma once
// A scripted window for tests: records what the program asks of it and delivers
// the records a test injects at the next pump, with the timer on the given time.
// It never touches a display.

#include <atomic>
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "platform/window/Window.h"
#include "platform/window/WindowTimer.h"

// Only the pointer position and its inside flag are atomic; the other members need to stay on one
// thread.
class FakeWindow : public Window {
public:
    // Tells which kind of cursor was asked for last. The system cursor's value is kept after a
    // switch to another kind, so check this state before relying on it.
    enum class CursorState { Default, System, Image, Hidden };

    // What the test arranges.
    void Inject(const DeferredMessage& message) { mPending.push_back(message); }
    // Holds for each later Open until it is set back to false.
    void SetFailOpen(bool fail) { mFailOpen = fail; }
    void SetWorkArea(const WindowRect& area) { mWorkArea = area; }
    void SetDesktopBounds(const WindowRect& bounds) { mDesktop = bounds; }
    // GetClientRect adds only x and y of the borders: a window at (64, 64) with borders of x 8 and
    // y 31 has its client area at (72, 95).
    void SetFrameBorders(const WindowRect& borders) { mBorders = borders; }
    void SetRefreshRate(int hz) { mRefreshRate = hz; }
    void SetActive(bool active) { mActive = active; }
    void SetMinimized(bool minimized) { mMinimized = minimized; }
    void SetPointer(int x, int y, bool inside)
    {
        // Stored before the flag, so a thread that sees the new flag finds this position or a
        // later one.
        mPointer = WindowPosition{x, y};
        mPointerInside = inside;
    }
    void RequestRepaint() { mRepaint = true; }

    // What the program did.
    const WindowOptions& LastOptions() const { return mOptions; }
    int OpenCount() const { return mOpenCount; }
    bool Visible() const { return mVisible; }
    bool ActivatedOnShow() const { return mActivatedOnShow; }
    const std::wstring& Title() const { return mOptions.title; }
    CursorState Cursor() const { return mCursorState; }
    SystemCursor CurrentSystemCursor() const { return mSystemCursor; }
    CursorId CurrentImageCursor() const { return mImageCursor; }
    int LiveImageCursors() const { return static_cast<int>(mImageCursors.size()); }
    // Ids count up from 1 and are not reused, so this includes destroyed cursors: after three
    // creations mNextCursor is 4 and the result is 3.
    int CreatedImageCursors() const { return mNextCursor - 1; }
    // The hot spot an image cursor was made with ({-1, -1} for an unknown id).
    WindowPosition ImageCursorHotSpot(CursorId cursor) const
    {
        // Destroying a cursor keeps its entry here, so its hot spot can still be checked
        // afterwards.
        auto found = mCursorHotSpots.find(cursor);
        return found == mCursorHotSpots.end() ? WindowPosition{-1, -1} : found->second;
    }
    int FrontRequests() const { return mFrontRequests; }

    bool Open(const WindowOptions& options) override;
    // Pending messages, cursor records and the active and minimized flags survive, so a test that
    // opens the window again starts with them.
    void Destroy() override { mOpen = false; mVisible = false; mTimer.Stop(); }
    bool IsOpen() const override { return mOpen; }
    uint32_t Id() const override { return mOpen ? 1 : 0; }
    // The title is kept in the stored options, so LastOptions shows later changes by SetTitle and
    // SetFullscreen, not just what Open was given.
    void SetTitle(const std::wstring& title) override { mOptions.title = title; }
    void Show(bool activate) override;
    void Hide() override { mVisible = false; }
    void Minimize() override { mMinimized = true; }
    void Restore() override { mMinimized = false; }
    void BringToFront() override { ++mFrontRequests; }
    bool IsActive() const override { return mActive; }
    bool IsMinimized() const override { return mMinimized; }
    bool IsFullscreen() const override { return mOptions.fullscreen; }
    // The mode is recorded even while the window is closed, when the result is false. The position
    // stays put, whereas Open moves a fullscreen window to the desktop's corner.
    bool SetFullscreen(bool fullscreen) override { mOptions.fullscreen = fullscreen; return mOpen; }
    void SetScreenSaverAllowed(bool allowed) override { mScreenSaverAllowed = allowed; }
    bool ScreenSaverAllowed() const { return mScreenSaverAllowed; }
    void SetPosition(int x, int y) override { mPosition = {x, y}; }
    WindowPosition GetPosition() const override { return mPosition; }
    WindowRect GetFrameBorders() const override { return mBorders; }
    WindowRect GetClientRect() const override;
    WindowRect GetWorkArea() const override { return mWorkArea; }
    WindowRect GetDesktopBounds() const override { return mDesktop; }
    int GetRefreshRate() const override { return mRefreshRate; }
    void PumpMessages(DeferredMessageQueue& queue, uint64_t now) override;
    // Reading clears the request, so several RequestRepaint calls before one read are reported
    // once.
    bool TakeRepaintRequest() override
    {
        const bool requested = mRepaint;
        mRepaint = false;
        return requested;
    }
    // Returns at once whatever the timeout. Only injected messages count; a timer that is due does
    // not make it true.
    bool WaitForEvent(int) override { return !mPending.empty(); }
    void StartTimer(uint64_t now, int periodMs) override { mTimer.Start(now, periodMs); }
    void StopTimer() override { mTimer.Stop(); }
    WindowPosition GetPointerPosition() const override { return mPointer; }
    bool IsPointerInside() const override { return mPointerInside; }
    void SetSystemCursor(SystemCursor cursor) override;
    CursorId CreateImageCursor(const uint32_t* pixels, int width, int height, int hotX, int hotY,
                               bool premultiplied) override;
    void SetImageCursor(CursorId cursor) override;
    void DestroyImageCursor(CursorId cursor) override;
    void HideCursor() override { mCursorState = CursorState::Hidden; }
    bool SetClipboardText(const std::string& text) override { mClipboard = text; return true; }
    std::string GetClipboardText() override { return mClipboard; }
    // Calls become text in one list, so a test can compare their order as well as their values: a
    // width of 2 and a height of 16 add "create 2,16".
    void CreateCaret(int width, int height) override { RecordCaret("create " + Pair(width, height)); }
    void SetCaretPos(int x, int y) override { RecordCaret("pos " + Pair(x, y)); }
    void ShowCaret() override { RecordCaret("show"); }
    void HideCaret() override { RecordCaret("hide"); }
    void DestroyCaret() override { RecordCaret("destroy"); }
    void* NativeHandle() const override { return nullptr; }

    // The caret calls in order: "create W,H", "pos X,Y", "show", "hide", "destroy".
    const std::vector<std::string>& CaretCalls() const { return mCaretCalls; }

private:
    WindowOptions mOptions;
    bool mOpen = false;
    bool mFailOpen = false;
    int mOpenCount = 0;
    bool mVisible = false;
    bool mActivatedOnShow = false;
    bool mActive = false;
    bool mMinimized = false;
    int mFrontRequests = 0;
    WindowPosition mPosition;
    WindowRect mBorders;
    WindowRect mWorkArea{0, 0, 1920, 1040};
    WindowRect mDesktop{0, 0, 1920, 1080};
    int mRefreshRate = 60;
    // Filled by Inject and emptied by PumpMessages, even if the window was closed in between.
    std::deque<DeferredMessage> mPending;
    WindowTimer mTimer;
    // Read by the cursor thread while the test moves them.
    std::atomic<WindowPosition> mPointer{WindowPosition{}};
    std::atomic<bool> mPointerInside{false};
    bool mRepaint = false;
    bool mScreenSaverAllowed = false;
    CursorState mCursorState = CursorState::Default;
    SystemCursor mSystemCursor = SystemCursor::Arrow;
    CursorId mImageCursor = 0;
    // Starts at 1 because 0 is what CreateImageCursor returns for missing pixels or an empty size.
    CursorId mNextCursor = 1;
    // Holds live ids only, which is what SetImageCursor checks against.
    std::vector<CursorId> mImageCursors;
    std::map<CursorId, WindowPosition> mCursorHotSpots;
    std::string mClipboard;
    std::vector<std::string> mCaretCalls;

    void RecordCaret(const std::string& call) { mCaretCalls.push_back(call); }
    static std::string Pair(int a, int b) { return std::to_string(a) + "," + std::to_string(b); }
};
