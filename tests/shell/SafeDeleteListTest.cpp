/*
 * Queues objects at different depths and reads from a shared log which of them were deleted, and
 * in what order. Process takes the entries at the given depth or deeper; the list's destructor
 * takes the rest.
 */
#include <gtest/gtest.h>

#include <string>

#include "shell/SafeDeleteList.h"

namespace {

// Writes its letter when destroyed and, if given a list, queues the next letter there. The
// successor gets no list, so the chain ends after one.
struct Tracked {
    Tracked(std::string& log, char name, SafeDeleteList<Tracked>* requeue = nullptr)
        : log(log), name(name), requeue(requeue) {}
    ~Tracked()
    {
        log += name;
        if (requeue)
            requeue->Add(1, new Tracked(log, static_cast<char>(name + 1)));
    }
    std::string& log;
    char name;
    SafeDeleteList<Tracked>* requeue;
};

}  // namespace

TEST(SafeDeleteList, DeletesOnlyWhatWasQueuedAtTheCurrentDepthOrDeeper)
{
    std::string log;
    SafeDeleteList<Tracked> list;
    list.Add(2, new Tracked(log, 'a'));
    list.Add(1, new Tracked(log, 'b'));
    list.Add(3, new Tracked(log, 'c'));
    list.Add(2, nullptr);
    EXPECT_EQ(list.Process(3), 1);  // a step at depth 3 leaves the depth-2 widget alone
    EXPECT_EQ(log, "c");
    // The null entry counts as processed, so the result is 2 although only 'a' is logged.
    EXPECT_EQ(list.Process(2), 2);
    EXPECT_EQ(log, "ca");
    EXPECT_EQ(list.Size(), 1u);
    EXPECT_EQ(list.Process(1), 1);
    EXPECT_EQ(log, "cab");
}

TEST(SafeDeleteList, ObjectsQueuedByADestructorWaitForTheNextPass)
{
    std::string log;
    SafeDeleteList<Tracked> list;
    list.Add(1, new Tracked(log, 'a', &list));
    EXPECT_EQ(list.Process(1), 1);
    EXPECT_EQ(log, "a");
    EXPECT_EQ(list.Size(), 1u);
    EXPECT_EQ(list.Process(0), 1);
    EXPECT_EQ(log, "ab");
}

TEST(SafeDeleteList, WhatIsLeftIsDeletedWithTheList)
{
    std::string log;
    {
        SafeDeleteList<Tracked> list;
        auto* kept = new Tracked(log, 'y', &list);  // its destructor queues 'z'
        list.Add(5, kept);
        list.Process(6);
        EXPECT_TRUE(list.Contains(kept));
    }
    // Even 'z', queued while the list is being destroyed, is deleted.
    EXPECT_EQ(log, "yz");
}
