// Removal listeners: watching moves a widget between listeners, removal tells the
// watcher before the widget leaves its set, and either side's destructor unlinks the other.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "widgets/RemovalListener.h"

namespace {

struct Watcher : RemovalListener {
    void WidgetRemoved(int id) override
    {
        told.push_back(id);
        stillWatched.push_back(mWatched.size());
    }
    std::vector<int> told;
    std::vector<size_t> stillWatched;
};

TEST(RemovalListenerTest, WatchingAgainMovesTheWidgetToTheNewListener)
{
    Watcher first, second;
    RemovalWidget w;
    first.Watch(&w);
    first.Watch(&w);  // no change
    EXPECT_EQ(first.mWatched.size(), 1u);
    second.Watch(&w);
    EXPECT_TRUE(first.mWatched.empty());
    EXPECT_TRUE(second.IsWatching(&w));
    EXPECT_EQ(w.mRemovalListener, &second);
    w.NotifyRemoved(5);
    EXPECT_TRUE(first.told.empty());
    EXPECT_EQ(second.told, std::vector<int>{5});
    EXPECT_EQ(second.stillWatched, std::vector<size_t>{1});  // told before it left the set
    EXPECT_TRUE(second.mWatched.empty());
    EXPECT_EQ(w.mRemovalListener, nullptr);
    w.NotifyRemoved(5);  // nobody watches any more
    EXPECT_EQ(second.told.size(), 1u);
}

TEST(RemovalListenerTest, EitherDestructorUnlinksTheOtherWithoutTellingIt)
{
    RemovalWidget kept;
    {
        Watcher watcher;
        watcher.Watch(&kept);
        {
            RemovalWidget gone;
            watcher.Watch(&gone);
            EXPECT_EQ(watcher.mWatched.size(), 2u);
        }
        EXPECT_EQ(watcher.mWatched.size(), 1u);
        EXPECT_TRUE(watcher.told.empty());
    }
    EXPECT_EQ(kept.mRemovalListener, nullptr);
    kept.NotifyRemoved(1);  // tells nobody, touches nothing freed
}

TEST(RemovalListenerTest, AListenerThatHandsTheWidgetOnWhileToldKeepsItThere)
{
    Watcher next;
    struct Forwarder : Watcher {
        void WidgetRemoved(int id) override
        {
            Watcher::WidgetRemoved(id);
            target->Watch(widget);
        }
        Watcher* target = nullptr;
        RemovalWidget* widget = nullptr;
    } forwarder;
    RemovalWidget w;
    forwarder.target = &next;
    forwarder.widget = &w;
    forwarder.Watch(&w);
    w.NotifyRemoved(3);
    EXPECT_EQ(w.mRemovalListener, &next);
    EXPECT_TRUE(next.IsWatching(&w));
    EXPECT_TRUE(forwarder.mWatched.empty());
}

}  // namespace
