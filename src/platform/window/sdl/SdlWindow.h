#pragma once
// The main window over SDL2.
//
// Honoured: windowed and desktop full screen, caption, placement by the outer
// top-left corner, show with or without activation, the message pump with the
// synthesised window timer, system, image and hidden cursors, the clipboard
// (Latin-1 in the program, UTF-8 at SDL; other characters from the system become
// '?'), the caret as SDL's text input (shown: SDL_StartTextInput and the input
// rectangle that an input method's window follows; hidden or destroyed:
// SDL_StopTextInput, after which text input starts again without a rectangle, so
// typing keeps arriving).
// Without a display (no DISPLAY or WAYLAND_DISPLAY and no SDL_VIDEODRIVER) it
// runs on SDL's offscreen driver, where nothing ever blocks. There no window system
// moves the input focus: the window is active as its focus events say, and the focus
// stays with the program when it re-creates its window (as a system gives it to the
// window a foreground program opens and raises in place of its own).
// Left out: the display mode is never changed; a window without a frame manager
// reports borders of 0.

#include <SDL.h>

#include <atomic>
#include <map>
#include <vector>

#include "platform/window/Window.h"
#include "platform/window/WindowTimer.h"
#include "platform/window/sdl/SdlEventTranslator.h"

// The program's single-byte clipboard text and SDL's UTF-8, both ways.
std::string Utf8FromLatin1(const std::string& text);
std::string Latin1FromUtf8(const std::string& text);

// 0xAARRGGBB pixels with the colour taken out of premultiplied form (cursors want straight alpha).
std::vector<uint32_t> StraightAlphaPixels(const uint32_t* pixels, std::size_t count, bool premultiplied);

class SdlWindow : public Window {
public:
    SdlWindow();
    ~SdlWindow() override;
    SdlWindow(const SdlWindow&) = delete;
    SdlWindow& operator=(const SdlWindow&) = delete;

    bool VideoAvailable() const { return mVideoReady; }
    // Name of the SDL video driver in use ("x11", "wayland", "offscreen"...), empty without one.
    std::string DriverName() const;

    bool Open(const WindowOptions& options) override;
    void Destroy() override;
    bool IsOpen() const override { return mWindow != nullptr; }
    uint32_t Id() const override;

    void SetTitle(const std::wstring& title) override;
    void Show(bool activate) override;
    void Hide() override;
    void Minimize() override;
    void Restore() override;
    void BringToFront() override;
    bool IsActive() const override;
    bool IsMinimized() const override;
    bool IsFullscreen() const override;
    bool SetFullscreen(bool fullscreen) override;
    void SetScreenSaverAllowed(bool allowed) override;

    void SetPosition(int x, int y) override;
    WindowPosition GetPosition() const override;
    WindowRect GetFrameBorders() const override;
    WindowRect GetClientRect() const override;
    WindowRect GetWorkArea() const override;
    WindowRect GetDesktopBounds() const override;
    int GetRefreshRate() const override;

    void PumpMessages(DeferredMessageQueue& queue, uint64_t now) override;
    bool TakeRepaintRequest() override { return mTranslator.TakeRepaintRequest(); }
    bool WaitForEvent(int timeoutMs) override;
    void StartTimer(uint64_t now, int periodMs) override { mTimer.Start(now, periodMs); }
    void StopTimer() override { mTimer.Stop(); }

    WindowPosition GetPointerPosition() const override;
    bool IsPointerInside() const override { return mPointerInside.load(std::memory_order_acquire); }

    void SetSystemCursor(SystemCursor cursor) override;
    CursorId CreateImageCursor(const uint32_t* pixels, int width, int height, int hotX, int hotY,
                               bool premultiplied) override;
    void SetImageCursor(CursorId cursor) override;
    void DestroyImageCursor(CursorId cursor) override;
    void HideCursor() override;

    bool SetClipboardText(const std::string& text) override;
    std::string GetClipboardText() override;
    void CreateCaret(int width, int height) override;
    void SetCaretPos(int x, int y) override;
    void ShowCaret() override;
    void HideCaret() override;
    void DestroyCaret() override;

    void* NativeHandle() const override { return mWindow; }
    SDL_Window* GetSdlWindow() const { return mWindow; }

private:
    int DisplayIndex() const;
    void StorePointer(int x, int y);
    // Sees pointer moves as SDL queues them, also while the main thread waits for events.
    static int WatchEvent(void* self, SDL_Event* event);

    bool mVideoReady = false;
    bool mNativeWait = false;
    // The last native wait ended without an event and nothing was pumped since.
    bool mQueueSeenEmpty = false;
    SDL_Window* mWindow = nullptr;
    WindowTimer mTimer;
    SdlEventTranslator mTranslator;
    std::atomic<uint64_t> mPointer{0};
    std::atomic<bool> mPointerInside{false};
    bool mSystemFocus = false;                 // the driver's window system tracks the input focus
    std::atomic<bool> mFocusFromEvents{false};  // without one: the last focus event of our window
    std::map<SystemCursor, SDL_Cursor*> mSystemCursors;
    std::map<CursorId, SDL_Cursor*> mImageCursors;
    CursorId mNextCursorId = 1;
    bool mToldNoImageCursor = false;  // said once: every cursor change would ask again
    std::string mLocalClipboard;
    SDL_Rect mCaret{0, 0, 0, 0};
    bool mCaretShown = false;
};
