#pragma once
// What the widget toolkit needs of the application object: deferred deletion of
// removed widgets, the application-wide pause counter, the cursor, sounds, the
// clipboard, the application's size and the system caret. The application
// implements it and installs itself with SetWidgetApp.
//
// While no application is installed, a built-in stand-in answers: it reports no
// pause, keeps the cursor number, plays nothing but records the sounds asked for,
// keeps its own clipboard, has no caret, and deletes queued widgets when the
// outermost widget-manager entry point (an update, a draw, an input event)
// returns, or at exit for widgets queued outside any such call.

#include <string>
#include <utility>
#include <vector>

class Widget;

class WidgetApp {
public:
    virtual ~WidgetApp() = default;
    // Queues a removed widget; it must be deleted only after the loop step that
    // queued it has ended, and every pending widget at shutdown.
    virtual void SafeDeleteWidget(Widget* widget) = 0;
    // The application's pause counter; above 0 the whole tree counts as paused.
    virtual int GetPauseCount() const = 0;
    // Cursor numbers: 0 arrow, 1 hand, 2 dragging, 3 text beam, 11 none.
    virtual void SetCursor(int cursor) = 0;
    virtual int GetCursor() const = 0;

    // Plays a sound effect at once through the sound manager; id 0 plays nothing.
    virtual void PlaySampleDirect(int id) = 0;
    // Plays a sound once unless it started no more than minGap updates ago.
    virtual void PlaySample(int id, int minGap) = 0;
    // Narrow text is single-byte (Latin-1).
    virtual void CopyToClipboard(const std::string& text) = 0;
    virtual std::string GetClipboardText() = 0;

    // The logical screen size.
    virtual int GetAppWidth() const = 0;
    virtual int GetAppHeight() const = 0;
    // Only then does the text field drive the system caret.
    virtual bool IsTabletPC() const = 0;
    // The system caret on the main window, in client pixels.
    virtual void CreateCaret(int width, int height) = 0;
    virtual void SetCaretPos(int x, int y) = 0;
    virtual void ShowCaret() = 0;
    virtual void HideCaret() = 0;
    virtual void DestroyCaret() = 0;
};

// What the stand-in has been asked for, for tests that run without an application.
struct StandaloneAppRecord {
    std::vector<int> mDirectSamples;             // PlaySampleDirect ids
    std::vector<std::pair<int, int>> mSamples;   // PlaySample (id, minGap)
    std::string mClipboard;
    int mWidth = 640;
    int mHeight = 480;
};
StandaloneAppRecord& GetStandaloneAppRecord();

// Never null: the installed application, else the built-in stand-in.
WidgetApp* GetWidgetApp();
// Installs the application (null goes back to the stand-in).
void SetWidgetApp(WidgetApp* app);

// Marks one widget-manager entry point; the stand-in deletes its queue when the
// outermost one ends. Does nothing while an application is installed.
class WidgetPassScope {
public:
    WidgetPassScope();
    ~WidgetPassScope();
    WidgetPassScope(const WidgetPassScope&) = delete;
    WidgetPassScope& operator=(const WidgetPassScope&) = delete;

private:
    bool mCounted;
};
