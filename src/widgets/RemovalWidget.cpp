/*
 * Keeps both ends of the link between widget and listener in step, so that whichever is destroyed
 * first can clear the other's.
 */
#include "widgets/RemovalWidget.h"

RemovalWidget::~RemovalWidget() {
    if (mRemovalListener != nullptr) mRemovalListener->mWatched.erase(this);
}

RemovalListener::~RemovalListener() {
    for (RemovalWidget* widget : mWatched) widget->mRemovalListener = nullptr;
}

void RemovalListener::Watch(RemovalWidget* widget) {
    if (widget == nullptr || widget->mRemovalListener == this) return;
    // Leaving the old set first keeps a widget in one set at a time.
    if (widget->mRemovalListener != nullptr) widget->mRemovalListener->mWatched.erase(widget);
    widget->mRemovalListener = this;
    mWatched.insert(widget);
}

void RemovalListener::Unwatch(RemovalWidget* widget) {
    if (widget == nullptr || widget->mRemovalListener != this) return;
    mWatched.erase(widget);
    widget->mRemovalListener = nullptr;
}
