/*
 * Runs one window over SDL for the whole life of the object. The constructor chooses a video
 * driver and installs an event watch, Open creates a hidden window, and Show makes it visible.
 * After that the caller alternates WaitForEvent, which leaves events in SDL's queue, with
 * PumpMessages, which translates them into the program's queue and adds the timer tick. The watch
 * and the pump both write the pointer position, kept in one atomic value for readers on other
 * threads. Most calls do nothing or return a neutral value when video failed to start or no window
 * is open.
 */
#include "platform/window/sdl/SdlWindow.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// Each wchar_t is taken as one whole code point and written as one to four bytes. For example 0xE9
// takes the second branch: 0xC0 | 3 gives 0xC3, and 0x80 | 0x29 gives 0xA9.
std::string Utf8FromWide(const std::wstring& text)
{
    std::string out;
    for (wchar_t wc : text) {
        auto c = static_cast<char32_t>(wc);
        // Surrogates and values past the Unicode range have no valid UTF-8 form, so they become
        // the replacement character. A negative wchar_t ends up here too, since the cast makes it
        // a huge number.
        if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
            c = 0xFFFD;
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

// A variable that is set but empty counts as absent.
bool HasDisplay()
{
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return (x11 && *x11) || (wayland && *wayland);
}

SDL_SystemCursor SdlCursorOf(SystemCursor cursor)
{
    switch (cursor) {
    case SystemCursor::Arrow: return SDL_SYSTEM_CURSOR_ARROW;
    case SystemCursor::Hand: return SDL_SYSTEM_CURSOR_HAND;
    case SystemCursor::IBeam: return SDL_SYSTEM_CURSOR_IBEAM;
    case SystemCursor::No: return SDL_SYSTEM_CURSOR_NO;
    case SystemCursor::SizeAll: return SDL_SYSTEM_CURSOR_SIZEALL;
    case SystemCursor::SizeNESW: return SDL_SYSTEM_CURSOR_SIZENESW;
    case SystemCursor::SizeNS: return SDL_SYSTEM_CURSOR_SIZENS;
    case SystemCursor::SizeNWSE: return SDL_SYSTEM_CURSOR_SIZENWSE;
    case SystemCursor::SizeWE: return SDL_SYSTEM_CURSOR_SIZEWE;
    case SystemCursor::Wait: return SDL_SYSTEM_CURSOR_WAIT;
    }
    // Reached only by a value outside the listed cursors. The switch has no default, so a compiler
    // can warn when a new one is not handled.
    return SDL_SYSTEM_CURSOR_ARROW;
}

}  // namespace

// Works on a copy and leaves the source pixels alone. Each colour channel is divided by alpha and
// rounded to nearest: with alpha 128 a stored 64 becomes (64 * 255 + 64) / 128 = 128.
std::vector<uint32_t> StraightAlphaPixels(const uint32_t* pixels, std::size_t count, bool premultiplied)
{
    std::vector<uint32_t> out(pixels, pixels + count);
    if (!premultiplied)
        return out;
    for (uint32_t& pixel : out) {
        // Alpha 0 would divide by zero and has no colour to recover; at 255 both forms are equal.
        const uint32_t alpha = pixel >> 24;
        if (alpha == 0 || alpha == 255)
            continue;
        auto channel = [&](int shift) {
            // A channel larger than its alpha gives more than 255, which without the cap below
            // would spill into the neighbouring channel's bits.
            const uint32_t value = (((pixel >> shift) & 0xFF) * 255 + alpha / 2) / alpha;
            return (value > 255 ? 255u : value) << shift;
        };
        pixel = (alpha << 24) | channel(16) | channel(8) | channel(0);
    }
    return out;
}

std::unique_ptr<Window> CreateSdlWindow()
{
    return std::make_unique<SdlWindow>();
}

SdlWindow::SdlWindow()
{
    // A driver named in the environment is obeyed strictly: neither the display check nor the
    // offscreen retry below overrides it.
    const char* requested = std::getenv("SDL_VIDEODRIVER");
    const bool explicitDriver = requested && *requested;
    if (!explicitDriver && !HasDisplay())
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
    // Until the program allows it (once loading is done) the system screen saver waits.
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "0");
    // The click that activates the window reaches the program, as on Windows.
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    // Frames come from the software device: the window surface takes them as they are,
    // without SDL starting an OpenGL renderer (offscreen, that is Mesa's, which leaks).
    SDL_SetHintWithPriority(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0", SDL_HINT_DEFAULT);
    // SDL picks its driver during this call, so the driver hint has to be set before it.
    mVideoReady = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
    if (!mVideoReady && !explicitDriver) {
        std::fprintf(stderr, "Window: no display (%s); running offscreen\n", SDL_GetError());
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
        mVideoReady = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
    }
    if (!mVideoReady)
        std::fprintf(stderr, "Window: SDL video failed: %s\n", SDL_GetError());
    const std::string driver = DriverName();
    // These two drivers have no window system behind them, which decides both how WaitForEvent
    // waits and where IsActive gets its answer. If video failed the name is empty and the flag
    // comes out true, so it means something only together with mVideoReady.
    mNativeWait = driver != "offscreen" && driver != "dummy";
    mSystemFocus = mNativeWait;
    if (mVideoReady)
        SDL_AddEventWatch(&SdlWindow::WatchEvent, this);
}

// SDL calls this while an event is being added, before the pump sees it and possibly on another
// thread. It therefore writes only atomics and leaves translation to PumpMessages. Events of other
// windows are told apart by id and ignored.
int SdlWindow::WatchEvent(void* self, SDL_Event* event)
{
    auto* window = static_cast<SdlWindow*>(self);
    if (event->type == SDL_MOUSEMOTION && window->mWindow && event->motion.windowID == SDL_GetWindowID(window->mWindow))
        window->StorePointer(event->motion.x, event->motion.y);
    if (event->type == SDL_WINDOWEVENT && window->mWindow && event->window.windowID == SDL_GetWindowID(window->mWindow)) {
        if (event->window.event == SDL_WINDOWEVENT_FOCUS_GAINED)
            window->mFocusFromEvents = true;
        else if (event->window.event == SDL_WINDOWEVENT_FOCUS_LOST)
            window->mFocusFromEvents = false;
    }
    return 1;
}

// The order matters: the window and cursors go while SDL video still runs, and the watch is
// removed because it holds a pointer to this object.
SdlWindow::~SdlWindow()
{
    Destroy();
    for (auto& [kind, cursor] : mSystemCursors)
        SDL_FreeCursor(cursor);
    if (mVideoReady) {
        SDL_DelEventWatch(&SdlWindow::WatchEvent, this);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
}

std::string SdlWindow::DriverName() const
{
    // SDL may return null here, which must not reach std::string.
    const char* name = mVideoReady ? SDL_GetCurrentVideoDriver() : nullptr;
    return name ? name : "";
}

// Replaces a window that is already open. The old one is gone even when creating the new one
// fails.
bool SdlWindow::Open(const WindowOptions& options)
{
    Destroy();
    if (!mVideoReady)
        return false;
    // Created hidden, so that it can be placed before Show makes it visible.
    Uint32 flags = SDL_WINDOW_HIDDEN;
    if (options.fullscreen)
        flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    int x = SDL_WINDOWPOS_UNDEFINED;
    int y = SDL_WINDOWPOS_UNDEFINED;
    if (options.position && !options.fullscreen) {
        x = options.position->x;
        y = options.position->y;
    }
    mWindow = SDL_CreateWindow(Utf8FromWide(options.title).c_str(), x, y, options.clientWidth,
                               options.clientHeight, flags);
    if (!mWindow) {
        std::fprintf(stderr, "Window: cannot create the window: %s\n", SDL_GetError());
        return false;
    }
    // SDL places the client area; the caller gave the outer corner.
    if (options.position && !options.fullscreen)
        SetPosition(options.position->x, options.position->y);
    return true;
}

// Image cursors end with the window, so their ids must be created again after a reopen; system
// cursors are kept until the destructor. The timer is stopped too and has to be started again for
// a new window.
void SdlWindow::Destroy()
{
    if (!mWindow)
        return;
    for (auto& [id, cursor] : mImageCursors)
        SDL_FreeCursor(cursor);
    mImageCursors.clear();
    SDL_DestroyWindow(mWindow);
    mWindow = nullptr;
    mTimer.Stop();
}

uint32_t SdlWindow::Id() const
{
    // SDL never gives a window the id 0, so it can stand for no window.
    return mWindow ? SDL_GetWindowID(mWindow) : 0;
}

void SdlWindow::SetTitle(const std::wstring& title)
{
    if (mWindow)
        SDL_SetWindowTitle(mWindow, Utf8FromWide(title).c_str());
}

void SdlWindow::Show(bool activate)
{
    if (!mWindow)
        return;
    // SDL reads the hint while showing the window, so it is set first, and both ways, because a
    // value from an earlier call would otherwise persist.
    SDL_SetHint(SDL_HINT_WINDOW_NO_ACTIVATION_WHEN_SHOWN, activate ? "0" : "1");
    SDL_ShowWindow(mWindow);
    if (activate)
        SDL_RaiseWindow(mWindow);
}

void SdlWindow::Hide()
{
    if (mWindow)
        SDL_HideWindow(mWindow);
}

void SdlWindow::Minimize()
{
    if (mWindow)
        SDL_MinimizeWindow(mWindow);
}

void SdlWindow::Restore()
{
    if (mWindow)
        SDL_RestoreWindow(mWindow);
}

void SdlWindow::BringToFront()
{
    if (mWindow)
        SDL_RaiseWindow(mWindow);
}

bool SdlWindow::IsActive() const
{
    if (!mWindow)
        return false;
    // Without a window system the focus events recorded by WatchEvent decide; otherwise SDL's
    // current window flag does.
    if (!mSystemFocus)
        return mFocusFromEvents;
    return (SDL_GetWindowFlags(mWindow) & SDL_WINDOW_INPUT_FOCUS) != 0;
}

bool SdlWindow::IsMinimized() const
{
    return mWindow && (SDL_GetWindowFlags(mWindow) & SDL_WINDOW_MINIMIZED);
}

bool SdlWindow::IsFullscreen() const
{
    // The desktop full-screen value consists of several bits, one shared with real full screen, so
    // the whole mask is compared rather than tested for non-zero.
    return mWindow && (SDL_GetWindowFlags(mWindow) & SDL_WINDOW_FULLSCREEN_DESKTOP) == SDL_WINDOW_FULLSCREEN_DESKTOP;
}

bool SdlWindow::SetFullscreen(bool fullscreen)
{
    return mWindow && SDL_SetWindowFullscreen(mWindow, fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) == 0;
}

void SdlWindow::SetScreenSaverAllowed(bool allowed)
{
    if (!mVideoReady)
        return;
    if (allowed)
        SDL_EnableScreenSaver();
    else
        SDL_DisableScreenSaver();
}

// Takes the outer corner, while SDL positions the client area. With a left border of 4 and a top
// border of 30, (100, 100) puts the client area at (104, 130); GetPosition subtracts the same
// borders.
void SdlWindow::SetPosition(int x, int y)
{
    if (!mWindow)
        return;
    const WindowRect borders = GetFrameBorders();
    SDL_SetWindowPosition(mWindow, x + borders.x, y + borders.y);
}

WindowPosition SdlWindow::GetPosition() const
{
    if (!mWindow)
        return {};
    int x = 0;
    int y = 0;
    SDL_GetWindowPosition(mWindow, &x, &y);
    const WindowRect borders = GetFrameBorders();
    return {x - borders.x, y - borders.y};
}

WindowRect SdlWindow::GetFrameBorders() const
{
    int top = 0, left = 0, bottom = 0, right = 0;
    if (!mWindow || SDL_GetWindowBordersSize(mWindow, &top, &left, &bottom, &right) != 0)
        return {};
    // x, y: left and top border; width, height: right and bottom border.
    return {left, top, right, bottom};
}

WindowRect SdlWindow::GetClientRect() const
{
    if (!mWindow)
        return {};
    WindowRect rect;
    SDL_GetWindowPosition(mWindow, &rect.x, &rect.y);
    SDL_GetWindowSize(mWindow, &rect.width, &rect.height);
    return rect;
}

// SDL reports failure as a negative index; display 0 is used then and when there is no window, so
// that the size queries still have a display to ask about.
int SdlWindow::DisplayIndex() const
{
    const int index = mWindow ? SDL_GetWindowDisplayIndex(mWindow) : 0;
    return index < 0 ? 0 : index;
}

// Falls back to the whole display when SDL cannot tell the usable part.
WindowRect SdlWindow::GetWorkArea() const
{
    SDL_Rect rect{0, 0, 0, 0};
    if (!mVideoReady || SDL_GetDisplayUsableBounds(DisplayIndex(), &rect) != 0)
        return GetDesktopBounds();
    return {rect.x, rect.y, rect.w, rect.h};
}

WindowRect SdlWindow::GetDesktopBounds() const
{
    SDL_Rect rect{0, 0, 0, 0};
    if (!mVideoReady || SDL_GetDisplayBounds(DisplayIndex(), &rect) != 0)
        return {};
    return {rect.x, rect.y, rect.w, rect.h};
}

// The rate of the desktop mode on the window's display. 0 means unknown, so callers must not
// divide by it unchecked.
int SdlWindow::GetRefreshRate() const
{
    SDL_DisplayMode mode;
    if (!mVideoReady || SDL_GetDesktopDisplayMode(DisplayIndex(), &mode) != 0)
        return 0;
    return mode.refresh_rate;
}

// Both coordinates go into one 64-bit value, so a reader never pairs the x of one move with the y
// of another. For (-1, 5) the value is 0xFFFFFFFF00000005.
void SdlWindow::StorePointer(int x, int y)
{
    // The casts to 32 bits come first: a negative y widened directly would set the upper half and
    // overwrite x.
    const uint64_t packed = (static_cast<uint64_t>(static_cast<uint32_t>(x)) << 32) | static_cast<uint32_t>(y);
    mPointer.store(packed, std::memory_order_release);
}

WindowPosition SdlWindow::GetPointerPosition() const
{
    const uint64_t packed = mPointer.load(std::memory_order_acquire);
    // Going through int32_t brings back the sign of positions left of or above the client area.
    return {static_cast<int32_t>(packed >> 32), static_cast<int32_t>(packed & 0xFFFFFFFFu)};
}

void SdlWindow::PumpMessages(DeferredMessageQueue& queue, uint64_t now)
{
    if (!mVideoReady)
        return;
    // A wait that has just timed out found the queue empty: asking the display again
    // at once finds nothing more (it costs a round of system calls per loop pass).
    SDL_Event event;
    if (!mQueueSeenEmpty) {
        while (SDL_PollEvent(&event))
            mTranslator.Translate(event, queue);
    }
    // The skip holds for a single pass; without this reset later input would stay in SDL's queue.
    mQueueSeenEmpty = false;
    StorePointer(mTranslator.PointerX(), mTranslator.PointerY());
    mPointerInside.store(mTranslator.PointerInside(), std::memory_order_release);
    // Like a system timer, the tick comes after the input that is already waiting.
    if (mTimer.Poll(now)) {
        DeferredMessage timer;
        timer.kind = MessageKind::Timer;
        timer.window = Id();
        queue.Post(timer);
    }
}

// Returns true when an event is waiting, and leaves it in the queue for PumpMessages. False means
// the time ran out.
bool SdlWindow::WaitForEvent(int timeoutMs)
{
    // Drivers without a native wait would make SDL poll every millisecond: plain sleep there.
    if (!mVideoReady || !mNativeWait) {
        // Only counts what is already queued and removes nothing.
        if (SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0)
            return true;
        if (timeoutMs > 0)
            SDL_Delay(static_cast<Uint32>(timeoutMs));
        return false;
    }
    // A negative timeout becomes 0, because SDL would take -1 as waiting without end.
    const bool event = SDL_WaitEventTimeout(nullptr, timeoutMs > 0 ? timeoutMs : 0) == 1;
    // Only a real wait that timed out lets the next pump skip polling; after a zero timeout it
    // still polls.
    mQueueSeenEmpty = !event && timeoutMs > 0;
    return event;
}

// Each shape is created on first use and then kept. A failed creation is not stored, so the next
// call tries again, and the previous shape stays meanwhile.
void SdlWindow::SetSystemCursor(SystemCursor cursor)
{
    if (!mVideoReady)
        return;
    auto found = mSystemCursors.find(cursor);
    SDL_Cursor* sdlCursor = nullptr;
    if (found != mSystemCursors.end()) {
        sdlCursor = found->second;
    } else {
        sdlCursor = SDL_CreateSystemCursor(SdlCursorOf(cursor));
        if (sdlCursor)
            mSystemCursors[cursor] = sdlCursor;
    }
    if (sdlCursor)
        SDL_SetCursor(sdlCursor);
    // Undoes an earlier HideCursor, even if the shape could not be changed.
    SDL_ShowCursor(SDL_ENABLE);
}

// Returns 0 for refused input or failure, otherwise an id for SetImageCursor that stays valid
// until DestroyImageCursor or Destroy.
CursorId SdlWindow::CreateImageCursor(const uint32_t* pixels, int width, int height, int hotX, int hotY,
                                      bool premultiplied)
{
    if (!mVideoReady || !pixels || width <= 0 || height <= 0 || width > 1024 || height > 1024)
        return 0;
    const std::vector<uint32_t> straight =
        StraightAlphaPixels(pixels, static_cast<std::size_t>(width) * height, premultiplied);
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!surface)
        return 0;
    // Copied row by row, since the surface's pitch may be larger than width * 4 bytes.
    for (int row = 0; row < height; ++row)
        std::memcpy(static_cast<uint8_t*>(surface->pixels) + row * surface->pitch,
                    straight.data() + static_cast<std::size_t>(row) * width, static_cast<std::size_t>(width) * 4);
    // SDL refuses a hot spot outside the image, so it is moved to the nearest edge. The cursor
    // keeps its own copy of the pixels, and the surface can be freed right after.
    SDL_Cursor* cursor = SDL_CreateColorCursor(surface, std::clamp(hotX, 0, width - 1), std::clamp(hotY, 0, height - 1));
    SDL_FreeSurface(surface);
    if (!cursor) {
        // The offscreen driver has no cursors; the renderer's software cursor still works.
        if (!mToldNoImageCursor)
            std::fprintf(stderr, "Window: no image cursor (%s)\n", SDL_GetError());
        mToldNoImageCursor = true;
        return 0;
    }
    // Ids start at 1 and are not reset by Destroy, so an old id does not come to mean a newer
    // cursor.
    const CursorId id = mNextCursorId++;
    mImageCursors[id] = cursor;
    return id;
}

// An unknown id, 0 included, changes nothing: a hidden cursor stays hidden.
void SdlWindow::SetImageCursor(CursorId cursor)
{
    auto found = mImageCursors.find(cursor);
    if (found == mImageCursors.end())
        return;
    SDL_SetCursor(found->second);
    SDL_ShowCursor(SDL_ENABLE);
}

void SdlWindow::DestroyImageCursor(CursorId cursor)
{
    auto found = mImageCursors.find(cursor);
    if (found == mImageCursors.end())
        return;
    // The cursor in use is swapped for the default first, so SDL is not left showing a freed one.
    if (SDL_GetCursor() == found->second)
        SDL_SetCursor(SDL_GetDefaultCursor());
    SDL_FreeCursor(found->second);
    mImageCursors.erase(found);
}

void SdlWindow::HideCursor()
{
    if (mVideoReady)
        SDL_ShowCursor(SDL_DISABLE);
}

std::string Utf8FromLatin1(const std::string& text)
{
    std::wstring wide(text.size(), L'\0');
    // The step through unsigned char is needed where char is signed: 0xE9 would otherwise widen to
    // a negative value and come out of Utf8FromWide as the replacement character.
    for (size_t i = 0; i < text.size(); ++i)
        wide[i] = static_cast<wchar_t>(static_cast<unsigned char>(text[i]));
    return Utf8FromWide(wide);
}

// Stops at the first zero byte or at the end. The bytes 0xC3 0xA9 become the single byte 0xE9,
// while the euro sign, U+20AC, is above 0xFF and becomes '?'.
std::string Latin1FromUtf8(const std::string& text)
{
    std::string out;
    const unsigned char* at = reinterpret_cast<const unsigned char*>(text.c_str());
    const unsigned char* end = at + text.size();
    while (at < end && *at) {
        const char32_t c = NextUtf8CodePoint(at);
        out += c <= 0xFF ? static_cast<char>(c) : '?';
    }
    return out;
}

bool SdlWindow::SetClipboardText(const std::string& text)
{
    if (!mVideoReady) {
        // GetClipboardText reads this same string, so copy and paste still work inside the program
        // without video.
        mLocalClipboard = text;
        return true;
    }
    // Drivers without a system clipboard (offscreen) keep the text inside SDL.
    return SDL_SetClipboardText(Utf8FromLatin1(text).c_str()) == 0;
}

std::string SdlWindow::GetClipboardText()
{
    if (!mVideoReady)
        return mLocalClipboard;
    char* text = SDL_GetClipboardText();
    std::string result = text ? Latin1FromUtf8(text) : "";
    // The text is SDL's allocation and must go back through SDL_free, which accepts null.
    SDL_free(text);
    return result;
}

// Only records the size, at least 1 by 1; SDL learns of it from ShowCaret or SetCaretPos.
void SdlWindow::CreateCaret(int width, int height)
{
    mCaret.w = std::max(width, 1);
    mCaret.h = std::max(height, 1);
}

void SdlWindow::SetCaretPos(int x, int y)
{
    mCaret.x = x;
    mCaret.y = y;
    // While hidden the position is just remembered, and ShowCaret passes it on.
    if (mVideoReady && mCaretShown)
        SDL_SetTextInputRect(&mCaret);
}

void SdlWindow::ShowCaret()
{
    if (!mVideoReady)
        return;
    mCaretShown = true;
    SDL_StartTextInput();
    SDL_SetTextInputRect(&mCaret);
}

void SdlWindow::HideCaret()
{
    // Hiding twice must not restart text input a second time.
    if (!mVideoReady || !mCaretShown)
        return;
    mCaretShown = false;
    SDL_StopTextInput();
    SDL_StartTextInput();
}

void SdlWindow::DestroyCaret()
{
    // Hidden first, while the caret still counts as shown; clearing the rectangle then means
    // CreateCaret has to give a size again.
    HideCaret();
    mCaret = SDL_Rect{0, 0, 0, 0};
}
