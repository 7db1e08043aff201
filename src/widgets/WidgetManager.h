#pragma once
// The root of the widget tree, one per application: pointer tracking, mouse
// capture, keyboard focus, the modal stack, input dispatch, and the fixed
// update, frame update and redraw of the whole tree.
//
// Sections: input and focus (WidgetManagerInput.cpp), modal stack
// (WidgetManagerModal.cpp), the update traversals (WidgetManagerUpdate.cpp), the
// redraw, overlays and rendering into images (WidgetDraw.cpp).

#include <climits>
#include <list>
#include <vector>

#include "widgets/Widget.h"

class ClickListener;
class Image;
class WidgetApp;

// Key codes 0..254 are recorded in the key table.
constexpr int kKeyCodeCount = 255;

struct ModalRecord {
    Widget* mModalWidget = nullptr;
    Widget* mSavedFocus = nullptr;  // the focus when the next record was pushed above this one
    FlagsMod mBelowModalFlagsMod;
};

struct DeferredOverlay {
    Widget* mWidget = nullptr;
    int mPriority = 0;
};

class WidgetManager : public WidgetContainer {
public:
    // app: the owning application; null reaches it through GetWidgetApp.
    explicit WidgetManager(WidgetApp* app = nullptr);
    ~WidgetManager() override;

    void SetFocus(Widget* widget) override;

    // Window input, in application coordinates; each returns true.
    bool MouseDown(int x, int y, int clickCount);
    bool MouseUp(int x, int y, int clickCount);
    bool MouseMove(int x, int y);
    bool MouseDrag(int x, int y);
    bool MouseExit();
    bool MouseWheel(int delta);
    bool KeyDown(int key);
    bool KeyUp(int key);
    bool KeyChar(wchar_t ch);

    void RemapMouse(int& x, int& y) const;
    void SetMouseRects(const Rect& dest, const Rect& source);

    void GotAppFocus();
    void LostAppFocus();
    void ReleaseMouseCapture();

    void AddBaseModal(Widget* widget);
    void AddBaseModalMod(Widget* widget, const FlagsMod& belowFlagsMod);
    void RemoveBaseModal(Widget* widget);

    int GetWidgetFlags() const;
    Widget* GetAnyWidgetAt(float x, float y, float* localX, float* localY);
    Widget* GetWidgetAt(float x, float y, float* localX, float* localY);
    void TrackMouse(int x, int y);
    void RefreshMouseOver();
    void ForgetWidget(Widget* widget);
    void AddClickListener(ClickListener* listener);
    void RemoveClickListener(ClickListener* listener);

    bool UpdateWidgets();
    bool UpdateWidgetsFrame(float steps);
    void MarkAllDirty() { mDirty = true; }
    bool DrawScreen();
    // Every visible top-level widget as on screen, without clearing, overlays or a change of mDirty.
    void DrawWidgetsTo(Graphics* g);
    // A new memory image (the caller owns it) of the widget's subtree at the image's origin,
    // visible or not.
    Image* RenderWidgetToImage(Widget* widget);
    void RenderWidgetInto(Image* image, Widget* widget);
    void DeferOverlay(Widget* widget, int priority);
    void FlushDeferredOverlays(int maxPriority);
    void InitModalFlags(ModalFlags& flags) const;

    // The application answering for cursor changes.
    WidgetApp* GetApp() const;
    // Detaching drops the widget's modal records and saved focus.
    void ForgetModalRecords(Widget* widget);
    bool IsAttached(const Widget* widget) const;

    Graphics* mCurrentGraphics = nullptr;
    bool mDirty = false;
    WidgetApp* mApp;
    Image* mImage = nullptr;
    std::vector<DeferredOverlay> mDeferredOverlays;
    int mMinDeferredOverlayPriority = INT_MAX;
    bool mHasAppFocus = true;
    Widget* mFocusWidget = nullptr;
    Widget* mCaptureWidget = nullptr;
    Widget* mOverWidget = nullptr;
    Widget* mBaseModalWidget = nullptr;
    FlagsMod mLostFocusFlagsMod;
    FlagsMod mBelowModalFlagsMod;
    FlagsMod mDefaultBelowModalFlagsMod{0, WidgetFlags::AllowMouse | WidgetFlags::AllowFocus};
    std::list<ModalRecord> mModalStack;
    Rect mMouseDestRect;
    Rect mMouseSourceRect;
    bool mMouseIn = false;
    int mLastMouseX = 0;
    int mLastMouseY = 0;
    int mDownButtons = 0;
    int mActualDownButtons = 0;
    int mLastInputUpdateCount = 0;
    bool mLeftButtonOnly = false;
    bool mRecheckMouse = false;
    bool mKeyDown[kKeyCodeCount] = {};
    int mLastDownButtonId = 0;
    int mWidgetFlags = WidgetFlags::Default;
    std::vector<ClickListener*> mClickListeners;

private:
    void SendMouseEnter(Widget* widget);
    void SendMouseLeave(Widget* widget);
    void SendButtonReleases(Widget* widget, int buttonMask);
    // Clears mOverWidget and sends it a leave; nothing without one.
    void LeaveOverWidget();
    // Ends the capture and sends the capture widget the releases of its held buttons.
    void DropCapture();
    void NotifyClickListeners(int clickCount, void (ClickListener::*call)(int));
    void SetBaseModal(Widget* widget, const FlagsMod& belowFlagsMod);
    // After the top record went away: the new top applies and gets its saved focus back.
    void ApplyTopModalRecord();
    // Each visible top-level widget in list order, on its own copy of the target moved to it.
    void DrawTopLevelWidgets(ModalFlags& flags, const Graphics& target);
};
