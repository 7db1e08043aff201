/*
 * Runs the fixed update and the frame update over the widget tree with flags from InitModalFlags;
 * of the two, the fixed one advances mUpdateCount, the count that input handlers copy as their
 * time stamp.
 */
#include "widgets/WidgetApp.h"
#include "widgets/WidgetManager.h"

void WidgetManager::InitModalFlags(ModalFlags& flags) const {
    flags.mOverFlags = GetWidgetFlags();
    flags.mUnderFlags = mBelowModalFlagsMod.Apply(flags.mOverFlags);
    flags.mAboveModal = mBaseModalWidget == nullptr;
}

bool WidgetManager::UpdateWidgets() {
    WidgetPassScope pass;
    ModalFlags flags;
    InitModalFlags(flags);
    ++mUpdateCount;
    mLastUpdateCount = mUpdateCount;
    UpdateTree(&flags);
    return mDirty;
}

bool WidgetManager::UpdateWidgetsFrame(float steps) {
    WidgetPassScope pass;
    ModalFlags flags;
    InitModalFlags(flags);
    UpdateFrameTree(&flags, steps);
    return mDirty;
}
