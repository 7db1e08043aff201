#pragma once
// Helpers of the widget tests: a widget that records what the manager tells it,
// and an application stand-in with its own safe-delete list and pause counter.

#include <functional>
#include <string>
#include <vector>

#include "widgets/Widget.h"
#include "widgets/WidgetApp.h"
#include "widgets/WidgetManager.h"

using EventLog = std::vector<std::string>;

class RecordingWidget : public Widget {
public:
    // Writes the geometry straight into the fields instead of calling Move or Resize, so building
    // a widget has no side effects. A null log makes the widget silent.
    RecordingWidget(std::string name, EventLog* log, float x = 0, float y = 0, int width = 0, int height = 0)
        : mName(std::move(name)), mLog(log) {
        mX = x;
        mY = y;
        mWidth = width;
        mHeight = height;
    }
    // The flag belongs to the test and must outlive the widget. It tells a real deletion from a
    // mere removal from the tree.
    ~RecordingWidget() override {
        if (mDestroyed != nullptr) *mDestroyed = true;
    }

    // Logs before running the hook, so the entry comes ahead of anything the hook causes, even
    // when the hook removes this widget or starts another update pass.
    void OnUpdate() override {
        Record("update");
        if (mOnUpdate) mOnUpdate(this);
    }
    void OnUpdateFrame(float steps) override { Record("frame " + Number(steps)); }
    void GotFocus() override {
        Widget::GotFocus();
        Record("got-focus");
    }
    void LostFocus() override {
        Widget::LostFocus();
        Record("lost-focus");
    }
    // Logs before the base class handles the key, so events that the base class causes come after
    // the key-down.
    void KeyDown(int key) override {
        Record("key-down " + std::to_string(key));
        Widget::KeyDown(key);
    }
    void KeyUp(int key) override { Record("key-up " + std::to_string(key)); }
    void KeyChar(wchar_t ch) override { Record("char " + std::to_string(static_cast<int>(ch))); }
    void MouseEnter() override { Record("enter"); }
    void MouseLeave() override {
        Record("leave");
        if (mOnLeave) mOnLeave(this);
    }
    void MouseMove(int x, int y) override { Record("move " + Point(x, y)); }
    void MouseDownButton(int x, int y, int button, int count) override {
        Record("down " + Point(x, y) + " b" + std::to_string(button) + " c" + std::to_string(count));
    }
    // The suffix shows mIsOver at the moment of the release, as in "up 110,5 b0 c1 off" after the
    // pointer was dragged away.
    void MouseUpButton(int x, int y, int button, int count) override {
        Record("up " + Point(x, y) + " b" + std::to_string(button) + " c" + std::to_string(count) +
               (mIsOver ? " over" : " off"));
    }
    void MouseDrag(int x, int y) override { Record("drag " + Point(x, y)); }
    void MouseWheel(int delta) override { Record("wheel " + std::to_string(delta)); }
    void OrderChanged() override { Record("order"); }

    std::string mName;
    EventLog* mLog;
    bool* mDestroyed = nullptr;
    std::function<void(RecordingWidget*)> mOnUpdate;
    std::function<void(RecordingWidget*)> mOnLeave;

private:
    void Record(const std::string& event) {
        if (mLog != nullptr) mLog->push_back(mName + " " + event);
    }
    static std::string Point(int x, int y) { return std::to_string(x) + "," + std::to_string(y); }
    // Keeps two decimals as a whole number to avoid float formatting: 0.5 becomes 50 and 1 becomes
    // 100. Further digits are cut off, not rounded.
    static std::string Number(float value) { return std::to_string(static_cast<int>(value * 100)); }
};

// Installed for its lifetime; deletes queued widgets at EndStep and at the end.
class FakeWidgetApp : public WidgetApp {
public:
    FakeWidgetApp() { SetWidgetApp(this); }
    // Empties the queue while this object is still installed, so widget destructors that call the
    // application still find it.
    ~FakeWidgetApp() override {
        EndStep();
        SetWidgetApp(nullptr);
    }
    // Only queues the pointer. The widget stays usable until EndStep, which lets it remove itself
    // from inside its own callbacks.
    void SafeDeleteWidget(Widget* widget) override { mPending.push_back(widget); }
    int GetPauseCount() const override { return mPauseCount; }
    // Keeps the current value apart from the list of calls. A test can assign mCursor directly to
    // imitate other code without adding a call.
    void SetCursor(int cursor) override {
        mCursor = cursor;
        mCursorCalls.push_back(cursor);
    }
    int GetCursor() const override { return mCursor; }
    void PlaySampleDirect(int id) override { mSounds.push_back("direct " + std::to_string(id)); }
    // Notes the gap but doesn't enforce it: repeated calls are all listed, such as "sample 3 gap
    // 10".
    void PlaySample(int id, int minGap) override {
        mSounds.push_back("sample " + std::to_string(id) + " gap " + std::to_string(minGap));
    }
    void CopyToClipboard(const std::string& text) override { mClipboard = text; }
    std::string GetClipboardText() override { return mClipboard; }
    int GetAppWidth() const override { return mWidth; }
    int GetAppHeight() const override { return mHeight; }
    bool IsTabletPC() const override { return mIsTabletPC; }
    void CreateCaret(int width, int height) override {
        mCaretCalls.push_back("create " + std::to_string(width) + "," + std::to_string(height));
    }
    void SetCaretPos(int x, int y) override {
        mCaretCalls.push_back("pos " + std::to_string(x) + "," + std::to_string(y));
    }
    void ShowCaret() override { mCaretCalls.push_back("show"); }
    void HideCaret() override { mCaretCalls.push_back("hide"); }
    void DestroyCaret() override { mCaretCalls.push_back("destroy"); }

    // Deleting a widget may queue more widgets. Swapping the queue out keeps the loop from walking
    // a vector that grows under it, and the outer loop goes on until nothing new has been added.
    void EndStep() {
        while (!mPending.empty()) {
            std::vector<Widget*> batch;
            batch.swap(mPending);
            for (Widget* widget : batch) delete widget;
        }
    }
    // Compares addresses only and never looks inside the widget.
    bool IsPending(const Widget* widget) const {
        for (const Widget* pending : mPending) {
            if (pending == widget) return true;
        }
        return false;
    }

    std::vector<Widget*> mPending;
    int mPauseCount = 0;
    int mCursor = 0;
    std::vector<int> mCursorCalls;
    std::vector<std::string> mSounds;
    std::string mClipboard;
    int mWidth = 640;
    int mHeight = 480;
    bool mIsTabletPC = false;
    std::vector<std::string> mCaretCalls;
};
