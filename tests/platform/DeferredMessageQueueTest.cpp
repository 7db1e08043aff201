/*
 * Checks which window messages the queue accepts, merges or refuses while others wait. Post
 * reports whether a record was added, and Take removes the oldest one or returns nothing when the
 * queue is empty. What is already waiting decides the answer, so the order of the Post and Take
 * calls is what each test is about.
 */
#include <gtest/gtest.h>

#include <vector>

#include "platform/window/DeferredMessageQueue.h"

namespace {

DeferredMessage Make(MessageKind kind, int key = 0)
{
    DeferredMessage message;
    message.kind = kind;
    message.key = key;
    return message;
}

std::vector<MessageKind> Kinds(const DeferredMessageQueue& queue)
{
    std::vector<MessageKind> kinds;
    for (const DeferredMessage& m : queue.Messages())
        kinds.push_back(m.kind);
    return kinds;
}

}  // namespace

TEST(DeferredMessageQueue, TwoTimersInARowMakeOneRecordButATimerAfterAKeyIsQueuedAgain)
{
    DeferredMessageQueue queue;
    EXPECT_TRUE(queue.Post(Make(MessageKind::Timer)));
    EXPECT_FALSE(queue.Post(Make(MessageKind::Timer)));
    EXPECT_TRUE(queue.Post(Make(MessageKind::KeyDown, 'A')));
    // Only a timer directly behind another timer is merged; the key in between makes this one a
    // new record.
    EXPECT_TRUE(queue.Post(Make(MessageKind::Timer)));
    EXPECT_EQ(Kinds(queue), (std::vector{MessageKind::Timer, MessageKind::KeyDown, MessageKind::Timer}));
}

TEST(DeferredMessageQueue, NothingIsQueuedBehindACloseUntilItIsTaken)
{
    DeferredMessageQueue queue;
    queue.Post(Make(MessageKind::MouseMove));
    ASSERT_TRUE(queue.Post(Make(MessageKind::Close)));
    for (MessageKind kind : {MessageKind::Timer, MessageKind::KeyDown, MessageKind::Close, MessageKind::MouseMove})
        EXPECT_FALSE(queue.Post(Make(kind)));
    EXPECT_EQ(queue.Size(), 2u);

    queue.Take();
    // The first Take removed the mouse move. Only taking the close itself opens the queue again.
    ASSERT_EQ(queue.Take()->kind, MessageKind::Close);
    EXPECT_TRUE(queue.Post(Make(MessageKind::Timer)));
}

TEST(DeferredMessageQueue, OneDisplayOrColourChangeWaitsAtATime)
{
    DeferredMessageQueue queue;
    EXPECT_TRUE(queue.Post(Make(MessageKind::DisplayChange)));
    queue.Post(Make(MessageKind::KeyDown, 'B'));
    // Display and colour changes share one slot, and unlike with timers a key posted in between
    // does not free it.
    EXPECT_FALSE(queue.Post(Make(MessageKind::SysColorChange)));
    EXPECT_FALSE(queue.Post(Make(MessageKind::DisplayChange)));
    queue.Take();
    EXPECT_TRUE(queue.Post(Make(MessageKind::SysColorChange)));
}

TEST(DeferredMessageQueue, RecordsComeOutOldestFirst)
{
    DeferredMessageQueue queue;
    EXPECT_FALSE(queue.Take().has_value());
    for (int key = 1; key <= 3; ++key)
        queue.Post(Make(MessageKind::KeyDown, key));
    for (int key = 1; key <= 3; ++key)
        EXPECT_EQ(queue.Take()->key, key);
    EXPECT_TRUE(queue.Empty());
}
