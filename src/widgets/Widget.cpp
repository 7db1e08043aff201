/*
 * Base behaviour of widgets: a table of live widgets by id, default event handlers, and the steps
 * for joining and leaving a manager or parent. The constructor enters the widget in the table and
 * the destructor takes it out, then leaves the parent. Joining a manager passes down the tree by
 * AddedToManager, leaving by DetachFromManager or RemovedFromManager. Changes to visibility, size
 * or the disabled state also update the manager's mouse tracking, as the pointer may be resting
 * while the widget changes beneath it.
 */
#include "widgets/Widget.h"

#include <mutex>
#include <unordered_map>
#include <vector>

#include "platform/window/VirtualKeys.h"
#include "widgets/WidgetApp.h"
#include "widgets/WidgetManager.h"

int gWidgetIdCounter = 0;

namespace {

struct LiveWidgetTable {
    std::mutex mLock;
    std::unordered_map<int, Widget*> mWidgets;
};

// Never destroyed: widgets owned by static objects may outlive any exit destructor.
LiveWidgetTable& LiveWidgets() {
    static LiveWidgetTable* table = new LiveWidgetTable;
    return *table;
}

}  // namespace

// The lock covers the lookup only and does not keep the widget alive, so the caller must know that
// it is not deleted meanwhile.
Widget* FindLiveWidget(int id) {
    LiveWidgetTable& table = LiveWidgets();
    std::lock_guard<std::mutex> lock(table.mLock);
    auto it = table.mWidgets.find(id);
    return it == table.mWidgets.end() ? nullptr : it->second;
}

// The counter is raised before use, so the first id is 1.
Widget::Widget() : mId(++gWidgetIdCounter) {
    LiveWidgetTable& table = LiveWidgets();
    std::lock_guard<std::mutex> lock(table.mLock);
    table.mWidgets[mId] = this;
}

Widget::~Widget() {
    {
        // The inner scope releases the lock before RemoveWidget runs further code: std::mutex is
        // not recursive, and a FindLiveWidget call from there would otherwise deadlock.
        LiveWidgetTable& table = LiveWidgets();
        std::lock_guard<std::mutex> lock(table.mLock);
        table.mWidgets.erase(mId);
    }
    // Deleted while still a child (by an owner that kept it): leave no dangling
    // entry in the parent's list or the manager.
    if (mParent != nullptr) {
        // Keeps RemovedFromParent from scheduling a second deletion of this widget.
        mDeleteOnRemove = false;
        mParent->RemoveWidget(this);
    }
}

void Widget::OrderChanged() {}

void Widget::SetVisible(bool visible) {
    if (visible == mVisible) return;
    mVisible = visible;
    MarkDirty();
    if (mWidgetManager != nullptr) mWidgetManager->RefreshMouseOver();
}

void Widget::SetDisabled(bool disabled) {
    if (disabled == mDisabled) return;
    mDisabled = disabled;
    WidgetManager* manager = mWidgetManager;
    if (manager == nullptr) return;
    if (disabled) {
        manager->ForgetWidget(this);
        MarkDirty();
        return;
    }
    MarkDirty();
    FPoint local = MapFromAbsolute(static_cast<float>(manager->mLastMouseX),
                                   static_cast<float>(manager->mLastMouseY));
    // Replays the last mouse position, so a widget enabled under a resting pointer need not wait
    // for a move.
    if (Contains(static_cast<int>(local.mX), static_cast<int>(local.mY))) {
        manager->TrackMouse(manager->mLastMouseX, manager->mLastMouseY);
    }
}

WidgetApp* Widget::GetApp() const { return mWidgetManager != nullptr ? mWidgetManager->GetApp() : GetWidgetApp(); }

void Widget::ShowHandCursor(bool show) {
    if (mWidgetManager != nullptr) mWidgetManager->GetApp()->SetCursor(show ? 1 : 0);
}

bool Widget::WantsFocus() { return mWantsFocus; }

void Widget::DrawOverlayPriority(Graphics* g, int) { DrawOverlay(g); }

void Widget::DrawOverlay(Graphics*) {}

void Widget::GotFocus() { mHasFocus = true; }

void Widget::LostFocus() { mHasFocus = false; }

void Widget::KeyChar(wchar_t) {}

void Widget::KeyDown(int key) {
    if (key != VirtualKey::Tab || mWidgetManager == nullptr) return;
    // A null neighbour leaves the focus where it is.
    Widget* target = mWidgetManager->mKeyDown[VirtualKey::Shift] ? mTabPrev : mTabNext;
    if (target != nullptr) mWidgetManager->SetFocus(target);
}

void Widget::KeyUp(int) {}

void Widget::MouseEnter() {}

void Widget::MouseLeave() {}

void Widget::MouseMove(int, int) {}

void Widget::MouseDownButton(int, int, int, int) {}

// The sign of clickCount carries the button: 2 is a double click of button 0, -2 one of button 1,
// and 0 a single click of button 2.
void Widget::MouseDown(int x, int y, int clickCount) {
    if (clickCount > 0) {
        MouseDownButton(x, y, 0, clickCount);
    } else if (clickCount < 0) {
        MouseDownButton(x, y, 1, -clickCount);
    } else {
        MouseDownButton(x, y, 2, 1);
    }
}

void Widget::MouseUpButton(int, int, int, int) {}

void Widget::MouseUp(int x, int y, int clickCount) {
    MouseReleased(x, y);
    // Unlike in MouseDown, 3 stands for button 2 here, and 0 goes to button 0.
    if (clickCount == 3) {
        MouseUpButton(x, y, 2, 1);
    } else if (clickCount >= 0) {
        MouseUpButton(x, y, 0, clickCount);
    } else {
        MouseUpButton(x, y, 1, -clickCount);
    }
}

void Widget::MouseReleased(int, int) {}

void Widget::MouseDrag(int, int) {}

void Widget::MouseWheel(int) {}

bool Widget::HitTest(float x, float y) { return x >= 0 && x < mWidth && y >= 0 && y < mHeight; }

Rect Widget::GetLocalRect() { return Rect(0, 0, mWidth, mHeight); }

bool Widget::Contains(int x, int y) { return x >= 0 && x < mWidth && y >= 0 && y < mHeight; }

void Widget::AddedToManager(WidgetManager* manager) {
    // Iterates over a copy, because a notification may add or remove children.
    std::vector<Widget*> children(mWidgets.begin(), mWidgets.end());
    for (Widget* child : children) {
        // An earlier child's notification may have taken this one away.
        if (child->mParent != this) continue;
        // Set before the call, so the child can already use its manager when notified.
        child->mWidgetManager = manager;
        child->AddedToManager(manager);
    }
    MarkDirty();
    if (mMouseVisible) manager->mRecheckMouse = true;
}

void Widget::RemovedFromManager(WidgetManager* manager) {
    std::vector<Widget*> children(mWidgets.begin(), mWidgets.end());
    for (Widget* child : children) {
        if (child->mParent != this || child->mWidgetManager == nullptr) continue;
        manager->ForgetWidget(child);
        child->RemovedFromManager(manager);
        // Cleared last, so the child still has its manager during the notification.
        child->mWidgetManager = nullptr;
    }
}

void Widget::DetachFromManager() {
    WidgetManager* manager = mWidgetManager;
    if (manager == nullptr) return;
    std::vector<Widget*> children(mWidgets.begin(), mWidgets.end());
    // Children detach first; RemovedFromManager below then finds their manager null and does not
    // notify them again.
    for (Widget* child : children) {
        if (child->mParent == this) child->DetachFromManager();
    }
    manager->ForgetWidget(this);
    manager->ForgetModalRecords(this);
    RemovedFromManager(manager);
    manager->mDirty = true;
    mWidgetManager = nullptr;
}

void Widget::AddedToParent(WidgetContainer*) {}

void Widget::RemovedFromParent(WidgetContainer*) {
    if (mDeleteOnRemove) GetWidgetApp()->SafeDeleteWidget(this);
}

void Widget::RemoveSelf() {
    mRemovePending = true;
    if (mParent != nullptr) mParent->RemoveWidget(this);
}

void Widget::RemoveSelfNoDelete() {
    const bool deleteOnRemove = mDeleteOnRemove;
    // Switched off just for the removal, so RemovedFromParent does not schedule a deletion; the
    // earlier setting then returns for later removals.
    mDeleteOnRemove = false;
    RemoveSelf();
    mDeleteOnRemove = deleteOnRemove;
}

void Widget::Resize(float x, float y, int width, int height) {
    if (x == mX && y == mY && width == mWidth && height == mHeight) return;
    mX = x;
    mY = y;
    mWidth = width;
    mHeight = height;
    MarkDirty();
    if (mMouseVisible && mWidgetManager != nullptr) mWidgetManager->RefreshMouseOver();
}
