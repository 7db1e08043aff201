/*
 * Turns window input into calls on widgets and keeps the pointers to the hovered, captured and
 * focused widget. Mouse presses and drags go to the capture widget if there is one, otherwise to
 * the result of a hit test; keys go to the focus widget. Handlers may re-enter the manager or
 * change the tree, so a pointer is cleared before its leave, release or focus loss goes out, and
 * is checked again after a handler has run. ForgetWidget is the counterpart for a widget that goes
 * away: it ends each of these roles.
 */
#include <algorithm>
#include <cstdint>
#include <vector>

#include "widgets/ClickListener.h"
#include "widgets/WidgetApp.h"
#include "widgets/WidgetManager.h"

namespace {

// Single bits, so that one mask holds several buttons: left and middle together are 5.
constexpr int kLeftButton = 1;
constexpr int kRightButton = 2;
constexpr int kMiddleButton = 4;

// Application click counts: above 0 left, 0 middle, below 0 right.
int ButtonBit(int clickCount) {
    if (clickCount < 0) return kRightButton;
    if (clickCount == 0) return kMiddleButton;
    return kLeftButton;
}

// The release click count in the widget convention.
int ReleaseCount(int bit) {
    // The count of the press is not kept: a right press of -2 is released as -1, and a middle
    // press of 0 as 3.
    if (bit == kRightButton) return -1;
    if (bit == kMiddleButton) return 3;
    return 1;
}

// Rounds toward zero, so a local coordinate of -0.5 becomes 0 and not -1.
int Truncate(float value) { return static_cast<int>(value); }

}  // namespace

WidgetManager::WidgetManager(WidgetApp* app) : mApp(app) {
    // The root is its own manager, which makes IsAttached true for it as well.
    mWidgetManager = this;
}

WidgetManager::~WidgetManager() {
    WidgetPassScope pass;
    mClickListeners.clear();
    // Emptied before the children leave, so that ForgetModalRecords finds no record and cannot
    // give the focus back to a widget during teardown.
    mModalStack.clear();
    mDeferredOverlays.clear();
    // Children leave while the manager is whole: their removal calls back into it.
    RemoveAllWidgets(false, false);
    mWidgetManager = nullptr;
}

WidgetApp* WidgetManager::GetApp() const { return mApp != nullptr ? mApp : GetWidgetApp(); }

bool WidgetManager::IsAttached(const Widget* widget) const {
    // Null gives false, so a hit test result or a focus argument can be passed without a check.
    return widget != nullptr && widget->mWidgetManager == this;
}

int WidgetManager::GetWidgetFlags() const {
    // The lost-focus modifier is applied on reading and mWidgetFlags stays as it is, so nothing
    // has to be restored when the application gets the focus back.
    return mHasAppFocus ? mWidgetFlags : mLostFocusFlagsMod.Apply(mWidgetFlags);
}

Widget* WidgetManager::GetAnyWidgetAt(float x, float y, float* localX, float* localY) {
    return FindWidgetAt(x, y, GetWidgetFlags(), localX, localY);
}

Widget* WidgetManager::GetWidgetAt(float x, float y, float* localX, float* localY) {
    // A disabled hit gives null without a second search, so nothing beneath it is returned in its
    // place.
    Widget* widget = GetAnyWidgetAt(x, y, localX, localY);
    return widget != nullptr && widget->mDisabled ? nullptr : widget;
}

void WidgetManager::SendMouseEnter(Widget* widget) {
    widget->mIsOver = true;
    if (widget->mHasHandCursor) widget->ShowHandCursor(true);
    widget->MouseEnter();
}

void WidgetManager::SendMouseLeave(Widget* widget) {
    widget->mIsOver = false;
    if (widget->mHasHandCursor && GetApp()->GetCursor() != 11) widget->ShowHandCursor(false);
    widget->MouseLeave();
}

void WidgetManager::SendButtonReleases(Widget* widget, int buttonMask) {
    // The releases go out in the order left, right, middle, at the last known mouse position: a
    // mask of 5 sends counts 1 and then 3.
    for (int bit : {kLeftButton, kRightButton, kMiddleButton}) {
        if (!(buttonMask & bit)) continue;
        widget->mIsDown = false;
        FPoint local = widget->MapFromAbsolute(static_cast<float>(mLastMouseX), static_cast<float>(mLastMouseY));
        widget->MouseUp(Truncate(local.mX), Truncate(local.mY), ReleaseCount(bit));
    }
}

void WidgetManager::LeaveOverWidget() {
    if (mOverWidget == nullptr) return;
    Widget* old = mOverWidget;
    // Cleared first, so that a leave handler that calls back in finds no hovered widget and cannot
    // cause a second leave.
    mOverWidget = nullptr;
    SendMouseLeave(old);
}

void WidgetManager::DropCapture() {
    if (mCaptureWidget == nullptr) return;
    // Cleared before the releases go out, so that a release handler sees no capture.
    Widget* capture = mCaptureWidget;
    const int buttons = mDownButtons;
    mCaptureWidget = nullptr;
    mDownButtons = 0;
    SendButtonReleases(capture, buttons);
}

// A newly hovered widget gets an enter and then a move. The same widget gets a move only if the
// position changed, so a refresh at the old position sends nothing to it.
void WidgetManager::TrackMouse(int x, int y) {
    const int oldX = mLastMouseX;
    const int oldY = mLastMouseY;
    mLastMouseX = x;
    mLastMouseY = y;
    float localX = 0, localY = 0;
    Widget* widget = GetWidgetAt(static_cast<float>(x), static_cast<float>(y), &localX, &localY);
    if (widget != mOverWidget) {
        LeaveOverWidget();
        // The leave may have taken the new widget out of the tree.
        if (!IsAttached(widget)) return;
        mOverWidget = widget;
        SendMouseEnter(widget);
        // The enter handler may have changed the hover; the move is then dropped.
        if (mOverWidget == widget) widget->MouseMove(Truncate(localX), Truncate(localY));
    } else if ((x != oldX || y != oldY) && widget != nullptr) {
        widget->MouseMove(Truncate(localX), Truncate(localY));
    }
}

void WidgetManager::RefreshMouseOver() {
    // During a capture a refresh can only end the hover. Entering the capture widget again is left
    // to MouseDrag.
    if (mCaptureWidget != nullptr) {
        if (mOverWidget == nullptr) return;
        Widget* under = GetWidgetAt(static_cast<float>(mLastMouseX), static_cast<float>(mLastMouseY), nullptr, nullptr);
        if (under != mCaptureWidget) LeaveOverWidget();
    } else if (mMouseIn) {
        TrackMouse(mLastMouseX, mLastMouseY);
    }
}

bool WidgetManager::MouseDown(int x, int y, int clickCount) {
    // Swallowed before any state changes, so the matching release must be swallowed by the same
    // test in MouseUp.
    if (clickCount < 1 && mLeftButtonOnly) return true;
    WidgetPassScope pass;
    mLastInputUpdateCount = mUpdateCount;
    const int bit = ButtonBit(clickCount);
    // Follows the real buttons, while mDownButtons holds the presses still owed a release.
    // DropCapture clears only the latter.
    mActualDownButtons |= bit;
    TrackMouse(x, y);

    NotifyClickListeners(clickCount, &ClickListener::PreMouseDown);

    float localX = 0, localY = 0;
    // Tested again after TrackMouse and the listeners, since either may have changed the tree or
    // the capture.
    Widget* under = GetWidgetAt(static_cast<float>(x), static_cast<float>(y), &localX, &localY);
    // A second button pressed during a capture goes to the capture widget, wherever the mouse is.
    Widget* target = mCaptureWidget != nullptr ? mCaptureWidget : under;
    mDownButtons |= bit;
    mLastDownButtonId = clickCount < 0 ? -1 : (clickCount == 0 ? 0 : 1);
    mCaptureWidget = target;
    if (target != nullptr) {
        if (target->WantsFocus()) SetFocus(target);
        target->mIsDown = true;
        // The local position belongs to the widget under the mouse and has to be worked out anew
        // for a capture widget elsewhere.
        if (target != under) {
            FPoint local = target->MapFromAbsolute(static_cast<float>(x), static_cast<float>(y));
            localX = local.mX;
            localY = local.mY;
        }
        target->MouseDown(Truncate(localX), Truncate(localY), clickCount);
    }

    NotifyClickListeners(clickCount, &ClickListener::PostMouseDown);
    return true;
}

bool WidgetManager::MouseUp(int x, int y, int clickCount) {
    if (clickCount < 1 && mLeftButtonOnly) return true;
    WidgetPassScope pass;
    mLastInputUpdateCount = mUpdateCount;
    const int bit = ButtonBit(clickCount);
    mActualDownButtons &= ~bit;
    // A release is passed on only while its press is still recorded. After DropCapture has sent
    // the releases itself, the real one reaches no widget a second time.
    if (mCaptureWidget != nullptr && (mDownButtons & bit)) {
        mDownButtons &= ~bit;
        Widget* widget = mCaptureWidget;
        // The capture lasts until the last button is up: with left and right held the mask is 3,
        // and releasing right leaves 1 and the capture in place.
        if (mDownButtons == 0) mCaptureWidget = nullptr;
        widget->mIsDown = false;
        FPoint local = widget->MapFromAbsolute(static_cast<float>(x), static_cast<float>(y));
        widget->MouseUp(Truncate(local.mX), Truncate(local.mY), ReleaseCount(bit));
    } else {
        mDownButtons &= ~bit;
    }
    TrackMouse(x, y);
    return true;
}

bool WidgetManager::MouseMove(int x, int y) {
    WidgetPassScope pass;
    mLastInputUpdateCount = mUpdateCount;
    // The mask decides, not the capture, so a press over no widget also turns moves into drags.
    if (mDownButtons != 0) return MouseDrag(x, y);
    mMouseIn = true;
    TrackMouse(x, y);
    return true;
}

bool WidgetManager::MouseDrag(int x, int y) {
    WidgetPassScope pass;
    mLastInputUpdateCount = mUpdateCount;
    mMouseIn = true;
    // Stored here because a drag bypasses TrackMouse, which would let widgets other than the
    // capture widget be entered.
    mLastMouseX = x;
    mLastMouseY = y;
    if (mOverWidget != mCaptureWidget) LeaveOverWidget();
    if (mCaptureWidget == nullptr) return true;
    Widget* capture = mCaptureWidget;
    FPoint local = capture->MapFromAbsolute(static_cast<float>(x), static_cast<float>(y));
    capture->MouseDrag(Truncate(local.mX), Truncate(local.mY));
    // The drag handler may have ended the capture.
    if (mCaptureWidget != capture) return true;
    Widget* under = GetWidgetAt(static_cast<float>(x), static_cast<float>(y), nullptr, nullptr);
    if (under == capture) {
        if (mOverWidget == nullptr) {
            mOverWidget = capture;
            SendMouseEnter(capture);
        }
    } else {
        LeaveOverWidget();
    }
    return true;
}

bool WidgetManager::MouseExit() {
    WidgetPassScope pass;
    mLastInputUpdateCount = mUpdateCount;
    // Keeps RefreshMouseOver from entering a widget at the old position once the mouse is outside.
    // A capture is not ended.
    mMouseIn = false;
    LeaveOverWidget();
    return true;
}

bool WidgetManager::MouseWheel(int delta) {
    WidgetPassScope pass;
    mLastInputUpdateCount = mUpdateCount;
    if (mOverWidget != nullptr) mOverWidget->MouseWheel(delta);
    return true;
}

bool WidgetManager::KeyDown(int key) {
    WidgetPassScope pass;
    mLastInputUpdateCount = mUpdateCount;
    // A code outside the table, such as 255, is not recorded but still reaches the focus widget.
    if (key >= 0 && key < kKeyCodeCount) mKeyDown[key] = true;
    if (mFocusWidget != nullptr) mFocusWidget->KeyDown(key);
    return true;
}

bool WidgetManager::KeyUp(int key) {
    WidgetPassScope pass;
    mLastInputUpdateCount = mUpdateCount;
    if (key >= 0 && key < kKeyCodeCount) mKeyDown[key] = false;
    if (mFocusWidget != nullptr) mFocusWidget->KeyUp(key);
    return true;
}

bool WidgetManager::KeyChar(wchar_t ch) {
    WidgetPassScope pass;
    mLastInputUpdateCount = mUpdateCount;
    if (mFocusWidget != nullptr) mFocusWidget->KeyChar(ch);
    return true;
}

void WidgetManager::RemapMouse(int& x, int& y) const {
    const Rect& source = mMouseSourceRect;
    const Rect& dest = mMouseDestRect;
    // A minimised window has no area to map from or to.
    if (source.mWidth == 0 || source.mHeight == 0 || dest.mWidth == 0 || dest.mHeight == 0) return;
    // Multiplies before dividing to keep the fraction: from a source width of 640 to a dest width
    // of 800, with both origins 0, x = 100 gives 80000 / 640 = 125. 64 bits hold the product, and
    // the clamp below keeps the narrowing in range.
    const int64_t mappedX = (int64_t{x} - source.mX) * dest.mWidth / source.mWidth + dest.mX;
    const int64_t mappedY = (int64_t{y} - source.mY) * dest.mHeight / source.mHeight + dest.mY;
    x = static_cast<int>(std::clamp<int64_t>(mappedX, INT_MIN, INT_MAX));
    y = static_cast<int>(std::clamp<int64_t>(mappedY, INT_MIN, INT_MAX));
}

void WidgetManager::SetMouseRects(const Rect& dest, const Rect& source) {
    mMouseDestRect = dest;
    mMouseSourceRect = source;
    // Counts the margin on both sides: a dest at x = 10 with width 780 gives 800.
    mWidth = dest.mWidth + 2 * dest.mX;
    mHeight = dest.mHeight + 2 * dest.mY;
}

void WidgetManager::SetFocus(Widget* widget) {
    if (widget == mFocusWidget) return;
    Widget* old = mFocusWidget;
    mFocusWidget = nullptr;
    if (old != nullptr) old->LostFocus();
    // Checked after LostFocus, whose handler may have detached the new widget. An unattached or
    // null widget leaves the focus empty.
    if (IsAttached(widget)) {
        mFocusWidget = widget;
        // Without application focus the widget is only remembered; GotAppFocus tells it later.
        if (mHasAppFocus) widget->GotFocus();
    }
}

void WidgetManager::GotAppFocus() {
    if (mHasAppFocus) return;
    WidgetPassScope pass;
    mHasAppFocus = true;
    if (mFocusWidget != nullptr) mFocusWidget->GotFocus();
}

void WidgetManager::LostAppFocus() {
    if (!mHasAppFocus) return;
    WidgetPassScope pass;
    mActualDownButtons = 0;
    // Held keys are released while the focus widget still has the focus, so none stays down in the
    // table. mFocusWidget is kept for GotAppFocus.
    for (int key = 0; key < kKeyCodeCount; ++key) {
        if (mKeyDown[key]) KeyUp(key);
    }
    mHasAppFocus = false;
    if (mFocusWidget != nullptr) mFocusWidget->LostFocus();
}

void WidgetManager::ReleaseMouseCapture() {
    // A press over no widget still holds its button bit; without this every later move would be a drag.
    if (mCaptureWidget == nullptr) mDownButtons = 0;
    if (mCaptureWidget == nullptr || mDownButtons == 0) return;
    WidgetPassScope pass;
    DropCapture();
}

// The tests are independent because one widget can hold several roles at once. The widget must
// still be alive, since its leave, release and focus handlers run from here.
void WidgetManager::ForgetWidget(Widget* widget) {
    if (widget == nullptr) return;
    if (widget == mOverWidget) LeaveOverWidget();
    if (widget == mCaptureWidget) DropCapture();
    if (widget == mFocusWidget) {
        mFocusWidget = nullptr;
        widget->LostFocus();
    }
    // InitModalFlags then treats the whole tree as above the modal layer.
    if (widget == mBaseModalWidget) mBaseModalWidget = nullptr;
    for (DeferredOverlay& overlay : mDeferredOverlays) {
        // Nulled and not erased, so the size and the indices of the list stay the same.
        if (overlay.mWidget == widget) overlay.mWidget = nullptr;
    }
}

void WidgetManager::NotifyClickListeners(int clickCount, void (ClickListener::*call)(int)) {
    // Over a copy: listeners may add or remove listeners; a removed one is not called.
    const std::vector<ClickListener*> listeners = mClickListeners;
    for (ClickListener* listener : listeners) {
        if (std::find(mClickListeners.begin(), mClickListeners.end(), listener) == mClickListeners.end()) continue;
        (listener->*call)(clickCount);
    }
}

void WidgetManager::AddClickListener(ClickListener* listener) {
    if (listener == nullptr) return;
    // A listener added twice is still notified once per event.
    if (std::find(mClickListeners.begin(), mClickListeners.end(), listener) == mClickListeners.end()) {
        mClickListeners.push_back(listener);
    }
}

void WidgetManager::RemoveClickListener(ClickListener* listener) {
    auto it = std::find(mClickListeners.begin(), mClickListeners.end(), listener);
    if (it != mClickListeners.end()) mClickListeners.erase(it);
}
