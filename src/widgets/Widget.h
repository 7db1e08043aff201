#pragma once
// The base of every visible, clickable thing: identity, visibility, the mouse,
// disabled and focus switches, Tab navigation, the input operations the manager
// calls, and removal with deferred deletion. It draws nothing itself.
//
// All point arguments are in the widget's own coordinates. Buttons: 0 left,
// 1 right, 2 middle. MouseDown gets the click count 1 or 2 (left), -1 or -2
// (right), 0 (middle); MouseUp gets 1 (left), -1 (right), 3 (middle).

#include "widgets/WidgetContainer.h"

class WidgetApp;

extern int gWidgetIdCounter;

// The widget that holds an id while it lives; null once it is destroyed (ids are never
// reused), so a number kept elsewhere can never reach a deleted widget.
Widget* FindLiveWidget(int id);

class Widget : public WidgetContainer {
public:
    Widget();
    ~Widget() override;

    virtual void OrderChanged();
    virtual void SetVisible(bool visible);
    virtual void SetDisabled(bool disabled);
    virtual void ShowHandCursor(bool show);
    virtual bool WantsFocus();
    virtual void DrawOverlayPriority(Graphics* g, int priority);
    virtual void DrawOverlay(Graphics* g);
    virtual void GotFocus();
    virtual void LostFocus();
    virtual void KeyChar(wchar_t ch);
    virtual void KeyDown(int key);
    virtual void KeyUp(int key);
    virtual void MouseEnter();
    virtual void MouseLeave();
    virtual void MouseMove(int x, int y);
    virtual void MouseDownButton(int x, int y, int button, int clickCount);
    virtual void MouseDown(int x, int y, int clickCount);
    virtual void MouseUpButton(int x, int y, int button, int clickCount);
    virtual void MouseUp(int x, int y, int clickCount);
    virtual void MouseReleased(int x, int y);
    virtual void MouseDrag(int x, int y);
    virtual void MouseWheel(int delta);
    virtual bool HitTest(float x, float y);
    virtual Rect GetLocalRect();
    virtual void AddedToManager(WidgetManager* manager);
    virtual void RemovedFromManager(WidgetManager* manager);
    virtual void AddedToParent(WidgetContainer* parent);
    virtual void RemovedFromParent(WidgetContainer* parent);
    virtual void RemoveSelf();
    virtual void RemoveSelfNoDelete();
    virtual bool Contains(int x, int y);

    void Resize(float x, float y, int width, int height);
    void Move(float x, float y) { Resize(x, y, mWidth, mHeight); }
    void DetachFromManager();
    // The manager's application, else the installed one (never null).
    WidgetApp* GetApp() const;

    int mId;
    bool mVisible = true;
    bool mMouseVisible = true;
    bool mDisabled = false;
    bool mHasFocus = false;
    bool mIsDown = false;
    bool mIsOver = false;
    bool mHasHandCursor = false;
    bool mWantsFocus = false;
    bool mDeleteOnRemove = true;
    bool mRemovePending = false;
    Widget* mTabPrev = nullptr;
    Widget* mTabNext = nullptr;

private:
    friend class WidgetContainer;
    WidgetList::iterator mPositionInParent;  // valid while mParent is set
};
