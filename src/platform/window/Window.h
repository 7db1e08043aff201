#pragma once
// The main window of the program: creation in a window or full screen, caption,
// placement, showing, the message pump that fills the deferred message queue,
// the window timer, cursors and the clipboard.
//
// Sections: types; Window (the interface); CreateSdlWindow (the real one).
// Full screen is always the desktop's own mode: the display mode is never changed.
// Implementations: SdlWindow (SDL2, the offscreen driver when there is no
// display) and FakeWindow (scripted, for tests).
// Threads: everything runs on the main thread, except GetPointerPosition and
// IsPointerInside, which any thread may call (the cursor thread does).

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/window/DeferredMessageQueue.h"

struct WindowRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    bool operator==(const WindowRect&) const = default;
};

struct WindowPosition {
    int x = 0;
    int y = 0;
    bool operator==(const WindowPosition&) const = default;
};

// The system cursors the program shows when no image cursor applies.
enum class SystemCursor { Arrow, Hand, IBeam, No, SizeAll, SizeNESW, SizeNS, SizeNWSE, SizeWE, Wait };

using CursorId = int;  // 0 is no cursor

struct WindowOptions {
    std::wstring title;
    int clientWidth = 640;
    int clientHeight = 480;
    bool fullscreen = false;
    std::optional<WindowPosition> position;  // outer top-left; absent: the system places it
};

class Window {
public:
    virtual ~Window() = default;

    // Creates the window hidden (or re-creates it with new options); false on failure.
    virtual bool Open(const WindowOptions& options) = 0;
    virtual void Destroy() = 0;
    virtual bool IsOpen() const = 0;
    // Native id that the records of this window carry.
    virtual uint32_t Id() const = 0;

    virtual void SetTitle(const std::wstring& title) = 0;
    virtual void Show(bool activate) = 0;
    virtual void Hide() = 0;
    virtual void Minimize() = 0;
    virtual void Restore() = 0;  // from minimised
    virtual void BringToFront() = 0;
    virtual bool IsActive() const = 0;
    virtual bool IsMinimized() const = 0;
    virtual bool IsFullscreen() const = 0;
    // Desktop full screen on or off; the display mode stays as it is.
    virtual bool SetFullscreen(bool fullscreen) = 0;
    // Whether the system may start its screen saver or power the monitor down meanwhile.
    virtual void SetScreenSaverAllowed(bool allowed) = 0;

    virtual void SetPosition(int x, int y) = 0;
    virtual WindowPosition GetPosition() const = 0;
    // Size of the frame around the client area: left, top, right and bottom borders.
    virtual WindowRect GetFrameBorders() const = 0;
    virtual WindowRect GetClientRect() const = 0;  // in screen coordinates
    // The desktop minus panels of the display the window is on, and the whole desktop.
    virtual WindowRect GetWorkArea() const = 0;
    virtual WindowRect GetDesktopBounds() const = 0;
    virtual int GetRefreshRate() const = 0;  // Hz, 0 when unknown

    // Moves every pending native event into the queue, then a timer record when one is due.
    // now: the program clock (GetTickCountMs), which drives the timer.
    virtual void PumpMessages(DeferredMessageQueue& queue, uint64_t now) = 0;
    // The window was uncovered since the last call (painting is not deferred: the
    // loop shows its last frame again at once).
    virtual bool TakeRepaintRequest() = 0;
    // Waits at most timeoutMs for a native event (the loop's sleep); true when one came.
    virtual bool WaitForEvent(int timeoutMs) = 0;
    virtual void StartTimer(uint64_t now, int periodMs) = 0;
    virtual void StopTimer() = 0;

    // The last pointer position in client pixels; safe to read from any thread.
    virtual WindowPosition GetPointerPosition() const = 0;
    virtual bool IsPointerInside() const = 0;

    virtual void SetSystemCursor(SystemCursor cursor) = 0;
    // Pixels are 0xAARRGGBB rows from the top; 0 when the cursor cannot be made.
    virtual CursorId CreateImageCursor(const uint32_t* pixels, int width, int height, int hotX, int hotY,
                                       bool premultiplied) = 0;
    virtual void SetImageCursor(CursorId cursor) = 0;
    virtual void DestroyImageCursor(CursorId cursor) = 0;
    virtual void HideCursor() = 0;

    // Single-byte (Latin-1) text; the clipboard stays inside the program when the system has none.
    virtual bool SetClipboardText(const std::string& text) = 0;
    virtual std::string GetClipboardText() = 0;

    // The system caret, which an input method's window follows (client pixels).
    virtual void CreateCaret(int width, int height) = 0;
    virtual void SetCaretPos(int x, int y) = 0;
    virtual void ShowCaret() = 0;
    virtual void HideCaret() = 0;
    virtual void DestroyCaret() = 0;

    // The native window handle for the presenting device (SDL_Window* for SDL), null for fakes.
    virtual void* NativeHandle() const = 0;
};

// The SDL2 window; uses the offscreen video driver when no display exists.
std::unique_ptr<Window> CreateSdlWindow();
