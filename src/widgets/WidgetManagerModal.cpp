/*
 * Keeps a stack of modal layers of which the top record is the one applied. A push saves the focus
 * in the record beneath, then SetBaseModal takes mouse and focus from widgets below the new layer
 * where the modifier removes those flags. When the top record goes, ApplyTopModalRecord applies
 * the next one.
 */
#include <iterator>

#include "widgets/WidgetApp.h"
#include "widgets/WidgetManager.h"

void WidgetManager::SetBaseModal(Widget* widget, const FlagsMod& belowFlagsMod) {
    mBaseModalWidget = widget;
    mBelowModalFlagsMod = belowFlagsMod;
    if (belowFlagsMod.mRemoveFlags & WidgetFlags::AllowMouse) {
        if (mOverWidget != nullptr && IsBelow(mOverWidget, widget)) LeaveOverWidget();
        if (mCaptureWidget != nullptr && IsBelow(mCaptureWidget, widget)) DropCapture();
    }
    if ((belowFlagsMod.mRemoveFlags & WidgetFlags::AllowFocus) && mFocusWidget != nullptr &&
        IsBelow(mFocusWidget, widget)) {
        Widget* old = mFocusWidget;
        mFocusWidget = nullptr;
        old->LostFocus();
    }
    RefreshMouseOver();
}

void WidgetManager::AddBaseModal(Widget* widget) { AddBaseModalMod(widget, mDefaultBelowModalFlagsMod); }

void WidgetManager::AddBaseModalMod(Widget* widget, const FlagsMod& belowFlagsMod) {
    WidgetPassScope pass;
    // Must come before SetBaseModal, which may clear the focus.
    if (!mModalStack.empty()) mModalStack.back().mSavedFocus = mFocusWidget;
    ModalRecord record;
    record.mModalWidget = widget;
    record.mBelowModalFlagsMod = belowFlagsMod;
    mModalStack.push_back(record);
    SetBaseModal(widget, belowFlagsMod);
}

void WidgetManager::ApplyTopModalRecord() {
    // A copy, because the handlers that SetBaseModal runs may change the stack.
    const ModalRecord top = mModalStack.back();
    SetBaseModal(top.mModalWidget, top.mBelowModalFlagsMod);
    // A focus that survived the change wins over the saved one.
    if (mFocusWidget == nullptr && top.mSavedFocus != nullptr) SetFocus(top.mSavedFocus);
}

void WidgetManager::RemoveBaseModal(Widget* widget) {
    if (mModalStack.empty()) return;
    WidgetPassScope pass;
    if (mModalStack.back().mModalWidget == widget) {
        mModalStack.pop_back();
        if (!mModalStack.empty()) ApplyTopModalRecord();
        return;
    }
    for (auto it = mModalStack.begin(); it != mModalStack.end(); ++it) {
        if (it->mModalWidget == widget) {
            // A record below the top was not in effect, so nothing has to be applied again.
            mModalStack.erase(it);
            return;
        }
    }
}

void WidgetManager::ForgetModalRecords(Widget* widget) {
    bool topErased = false;
    for (auto it = mModalStack.begin(); it != mModalStack.end();) {
        if (it->mModalWidget == widget) {
            // Decided before the erase, which invalidates the iterator.
            topErased = topErased || std::next(it) == mModalStack.end();
            it = mModalStack.erase(it);
            continue;
        }
        if (it->mSavedFocus == widget) it->mSavedFocus = nullptr;
        ++it;
    }
    // A modal widget taken out of the tree hands the modal layer back to the one below it.
    if (topErased && !mModalStack.empty()) ApplyTopModalRecord();
}
