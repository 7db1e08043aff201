#pragma once
// Lets an object learn that a widget it keeps a pointer to has left the widget tree,
// so that it can drop the pointer before the widget is deleted. A widget has at most
// one listener; a listener watches many widgets. Either side's destructor clears the
// other side's link without telling it.

#include <set>

class RemovalListener;

class RemovalWidget {
public:
    RemovalWidget() = default;
    virtual ~RemovalWidget();
    RemovalWidget(const RemovalWidget&) = delete;
    RemovalWidget& operator=(const RemovalWidget&) = delete;

    RemovalListener* mRemovalListener = nullptr;
};

class RemovalListener {
public:
    RemovalListener() = default;
    virtual ~RemovalListener();
    RemovalListener(const RemovalListener&) = delete;
    RemovalListener& operator=(const RemovalListener&) = delete;

    virtual void WidgetRemoved(int id) { (void)id; }

    // Takes the widget from its previous listener, if any.
    void Watch(RemovalWidget* widget);
    // The widget leaves the set and has no listener any more.
    void Unwatch(RemovalWidget* widget);

    std::set<RemovalWidget*> mWatched;
};
