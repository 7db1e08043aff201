#pragma once
// What the widget toolkit needs of the application object: deferred deletion of
// removed widgets, the application-wide pause counter and the cursor. The
// application implements it and installs itself with SetWidgetApp.
//
// While no application is installed, a built-in stand-in answers: it reports no
// pause, keeps the cursor number, and deletes queued widgets when the outermost
// widget-manager entry point (an update, a draw, an input event) returns, or at
// exit for widgets queued outside any such call.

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
};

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
