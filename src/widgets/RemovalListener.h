#pragma once
// Lets an object learn that a widget it keeps a pointer to has left the widget tree,
// so that it drops the pointer before the widget is deleted. A watched widget
// derives from RemovalWidget (as its second base) and tells its listener from its
// RemovedFromParent; either side's destructor unlinks the other without telling it.

#include <set>

class RemovalListener;

class RemovalWidget {
public:
    RemovalWidget() = default;
    RemovalWidget(const RemovalWidget&) = delete;
    RemovalWidget& operator=(const RemovalWidget&) = delete;
    virtual ~RemovalWidget();

    // Tells the watching listener (if any) that the widget with this id left its
    // parent, then leaves the listener's set.
    void NotifyRemoved(int id);

    RemovalListener* mRemovalListener = nullptr;
};

class RemovalListener {
public:
    RemovalListener() = default;
    RemovalListener(const RemovalListener&) = delete;
    RemovalListener& operator=(const RemovalListener&) = delete;
    virtual void WidgetRemoved(int id) { (void)id; }
    virtual ~RemovalListener();

    // Watches w from now on; a previous listener of w stops watching it.
    void Watch(RemovalWidget* w);
    // Stops watching w without telling anybody; nothing when w is not watched here.
    void Unwatch(RemovalWidget* w);
    bool IsWatching(const RemovalWidget* w) const { return mWatched.count(const_cast<RemovalWidget*>(w)) != 0; }

    std::set<RemovalWidget*> mWatched;
};
