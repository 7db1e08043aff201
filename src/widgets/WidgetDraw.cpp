// The draw traversal, deferred overlays and rendering into images.
#include <algorithm>
#include <climits>

#include "graphics/Graphics.h"
#include "graphics/Image.h"
#include "widgets/WidgetApp.h"
#include "widgets/WidgetManager.h"

void WidgetContainer::DrawTree(ModalFlags* flags, Graphics* g) {
    WidgetManager* manager = mWidgetManager;
    // Overlays of lower priority must lie beneath this widget, so they are drawn first. With 1 and
    // 5 queued and mPriority 3, the 1 is drawn now and the 5 waits.
    if (manager != nullptr && mPriority > manager->mMinDeferredOverlayPriority) {
        manager->FlushDeferredOverlays(mPriority);
    }
    ModalFlagsScope scope(flags, mFlagsMod);
    if (mClip) g->ClipRect(0.0f, 0.0f, mWidth, mHeight);
    const int inForce = flags->GetFlags();
    const bool draw = (inForce & WidgetFlags::Draw) != 0;
    if (draw) {
        g->SetBatching((inForce & WidgetFlags::Batch) != 0, mBatchDepth);
        g->SetDrawToScratch((inForce & WidgetFlags::Crossfade) != 0);
    }
    if (mWidgets.empty()) {
        if (draw) Draw(g);
        return;
    }
    // Taken after clipping and the flag settings but before Draw, so children inherit those and
    // not whatever Draw changes in g.
    const GraphicsState saved = *g;
    if (draw) Draw(g);
    Widget* baseModal = manager != nullptr ? manager->mBaseModalWidget : nullptr;
    ChildWalk walk(this);
    while (Widget* child = walk.Current()) {
        if (child == baseModal) flags->mAboveModal = true;
        if (child->mVisible) {
            // Also undoes the previous sibling's translation; otherwise offsets would add up from
            // child to child.
            g->RestoreState(saved);
            g->Translate(child->mX, child->mY);
            child->DrawTree(flags, g);
        }
        walk.Advance();
    }
}

void WidgetManager::DeferOverlay(Widget* widget, int priority) {
    if (widget == nullptr) return;
    mDeferredOverlays.push_back(DeferredOverlay{widget, priority});
    if (priority < mMinDeferredOverlayPriority) mMinDeferredOverlayPriority = priority;
}

// Draws one priority per round, lowest first, while the lowest is below maxPriority. An overlay of
// exactly maxPriority stays queued.
void WidgetManager::FlushDeferredOverlays(int maxPriority) {
    while (mMinDeferredOverlayPriority < maxPriority && mCurrentGraphics != nullptr) {
        const int priority = mMinDeferredOverlayPriority;
        // By index: an overlay may queue further overlays while it draws.
        for (size_t i = 0; i < mDeferredOverlays.size(); ++i) {
            Widget* widget = mDeferredOverlays[i].mWidget;
            if (widget == nullptr || mDeferredOverlays[i].mPriority != priority) continue;
            // The entry is emptied before drawing so that a nested flush cannot draw it again. The
            // pointer was copied out first because queuing another overlay may reallocate the
            // vector.
            mDeferredOverlays[i].mWidget = nullptr;
            Graphics g(*mCurrentGraphics);
            g.Translate(static_cast<float>(-mMouseDestRect.mX), static_cast<float>(-mMouseDestRect.mY));
            // Overlays are drawn outside their parent's traversal, so the full offset is rebuilt
            // from the absolute position.
            const FPoint origin = widget->GetAbsolutePosition();
            g.Translate(origin.mX, origin.mY);
            widget->DrawOverlayPriority(&g, priority);
        }
        // Searched afresh because drawing may have queued a lower priority: if an overlay of 5
        // queues one of 2, the 2 is drawn in the next round. INT_MAX means that nothing is left.
        int lowest = INT_MAX;
        for (const DeferredOverlay& overlay : mDeferredOverlays) {
            if (overlay.mWidget != nullptr && overlay.mPriority < lowest) lowest = overlay.mPriority;
        }
        mMinDeferredOverlayPriority = lowest;
    }
    if (mMinDeferredOverlayPriority == INT_MAX) mDeferredOverlays.clear();
}

bool WidgetManager::DrawScreen() {
    // Without a draw buffer (the device is being re-created) nothing is drawn and
    // the screen stays dirty for the next chance.
    if (!mDirty || mImage == nullptr) return false;
    WidgetPassScope pass;
    ModalFlags flags;
    InitModalFlags(flags);
    mMinDeferredOverlayPriority = INT_MAX;
    mDeferredOverlays.clear();
    mImage->Clear();

    Graphics g(mImage);
    mCurrentGraphics = &g;
    DrawTopLevelWidgets(flags, g);
    // Draws what no widget's priority has flushed during the traversal, on top of the whole tree.
    FlushDeferredOverlays(INT_MAX);
    mCurrentGraphics = nullptr;
    mDirty = false;
    return true;
}

void WidgetManager::DrawWidgetsTo(Graphics* g) {
    if (g == nullptr) return;
    WidgetPassScope pass;
    // The previous target is put back at the end, so this can run in the middle of another draw.
    Graphics* outer = mCurrentGraphics;
    mCurrentGraphics = g;
    ModalFlags flags;
    InitModalFlags(flags);
    DrawTopLevelWidgets(flags, *g);
    mCurrentGraphics = outer;
}

void WidgetManager::DrawTopLevelWidgets(ModalFlags& flags, const Graphics& target) {
    Graphics screen(target);
    // Shifts manager coordinates to the target's origin: with mMouseDestRect.mX at 10, a child at
    // x 30 is drawn at 20.
    screen.Translate(static_cast<float>(-mMouseDestRect.mX), static_cast<float>(-mMouseDestRect.mY));
    ChildWalk walk(this);
    while (Widget* child = walk.Current()) {
        if (child == mBaseModalWidget) flags.mAboveModal = true;
        if (child->mVisible) {
            // Each child gets its own copy, so its changes to clip and translation do not reach
            // the next sibling.
            Graphics childGraphics(screen);
            childGraphics.Translate(child->mX, child->mY);
            child->DrawTree(&flags, &childGraphics);
        }
        walk.Advance();
    }
}

// The caller owns the returned image, as no pointer to it is kept here.
Image* WidgetManager::RenderWidgetToImage(Widget* widget) {
    if (widget == nullptr) return nullptr;
    Image* image = new Image(false);
    RenderWidgetInto(image, widget);
    return image;
}

void WidgetManager::RenderWidgetInto(Image* image, Widget* widget) {
    if (image == nullptr || widget == nullptr) return;
    WidgetPassScope pass;
    // A widget sized below zero (by a script) renders as an empty image, not one of negative size.
    image->Create(std::max(widget->mWidth, 0), std::max(widget->mHeight, 0));
    Graphics g(image);
    Graphics* outer = mCurrentGraphics;
    mCurrentGraphics = &g;
    ModalFlags flags;
    InitModalFlags(flags);
    // The parent's walk normally sets this flag, and that walk is bypassed when drawing starts at
    // the widget itself.
    if (widget == mBaseModalWidget) flags.mAboveModal = true;
    // DrawTree does not apply the widget's own position, so its top-left corner falls on the
    // image's origin.
    widget->DrawTree(&flags, &g);
    mCurrentGraphics = outer;
}
