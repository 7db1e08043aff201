#include "widgets/RemovalListener.h"

RemovalWidget::~RemovalWidget()
{
    if (mRemovalListener != nullptr)
        mRemovalListener->mWatched.erase(this);
}

void RemovalWidget::NotifyRemoved(int id)
{
    RemovalListener* listener = mRemovalListener;
    if (listener == nullptr)
        return;
    // Told while still in the set, as the listener may look the widget up.
    listener->WidgetRemoved(id);
    // The listener may have dropped or handed over the widget while told.
    if (mRemovalListener == listener)
        listener->Unwatch(this);
}

RemovalListener::~RemovalListener()
{
    for (RemovalWidget* w : mWatched)
        w->mRemovalListener = nullptr;
}

void RemovalListener::Watch(RemovalWidget* w)
{
    if (w == nullptr || w->mRemovalListener == this)
        return;
    if (w->mRemovalListener != nullptr)
        w->mRemovalListener->mWatched.erase(w);
    w->mRemovalListener = this;
    mWatched.insert(w);
}

void RemovalListener::Unwatch(RemovalWidget* w)
{
    if (w == nullptr || w->mRemovalListener != this)
        return;
    mWatched.erase(w);
    w->mRemovalListener = nullptr;
}
