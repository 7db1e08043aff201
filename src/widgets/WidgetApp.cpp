/*
 * Routes the toolkit's application requests to the installed object or, while none is installed,
 * to one built-in object created on first use. The built-in object queues removed widgets and
 * deletes them when its pass depth falls back to zero or when it is itself destroyed. Pass scopes
 * raise and lower that depth around the work that may queue widgets.
 */
#include "widgets/WidgetApp.h"

#include <vector>

#include "widgets/Widget.h"

namespace {

class StandaloneWidgetApp final : public WidgetApp {
public:
    ~StandaloneWidgetApp() override { DeletePending(); }

    void SafeDeleteWidget(Widget* widget) override {
        if (widget) mPending.push_back(widget);
    }
    int GetPauseCount() const override { return 0; }
    void SetCursor(int cursor) override { mCursor = cursor; }
    int GetCursor() const override { return mCursor; }
    void PlaySampleDirect(int id) override { mRecord.mDirectSamples.push_back(id); }
    void PlaySample(int id, int minGap) override { mRecord.mSamples.emplace_back(id, minGap); }
    void CopyToClipboard(const std::string& text) override { mRecord.mClipboard = text; }
    std::string GetClipboardText() override { return mRecord.mClipboard; }
    int GetAppWidth() const override { return mRecord.mWidth; }
    int GetAppHeight() const override { return mRecord.mHeight; }
    bool IsTabletPC() const override { return false; }
    void CreateCaret(int, int) override {}
    void SetCaretPos(int, int) override {}
    void ShowCaret() override {}
    void HideCaret() override {}
    void DestroyCaret() override {}

    StandaloneAppRecord mRecord;

    void BeginPass() { ++mPassDepth; }
    void EndPass() {
        // An entry point called inside another takes the depth 1, 2, 1, 0, and the queue is
        // emptied at the final 0.
        if (--mPassDepth == 0) DeletePending();
    }

private:
    void DeletePending() {
        // A deleted widget removes its own children, which may queue more.
        while (!mPending.empty()) {
            std::vector<Widget*> batch;
            // The swap keeps the iterated batch stable: a widget queued by a destructor lands in
            // mPending, and the outer loop takes it in the next round.
            batch.swap(mPending);
            for (Widget* widget : batch) delete widget;
        }
    }

    std::vector<Widget*> mPending;
    int mPassDepth = 0;
    int mCursor = 0;
};

StandaloneWidgetApp& Standalone() {
    static StandaloneWidgetApp app;
    return app;
}

WidgetApp* gInstalledApp = nullptr;

}  // namespace

WidgetApp* GetWidgetApp() { return gInstalledApp ? gInstalledApp : &Standalone(); }

void SetWidgetApp(WidgetApp* app) { gInstalledApp = app; }

StandaloneAppRecord& GetStandaloneAppRecord() { return Standalone().mRecord; }

// The choice is stored so that the destructor matches this constructor even when SetWidgetApp is
// called in between.
WidgetPassScope::WidgetPassScope() : mCounted(gInstalledApp == nullptr) {
    if (mCounted) Standalone().BeginPass();
}

WidgetPassScope::~WidgetPassScope() {
    if (mCounted) Standalone().EndPass();
}
