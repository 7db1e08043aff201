#pragma once
// The main window's queue of deferred messages, oldest first, with the rules by
// which the window procedure drops records: nothing after a close that is still
// last, no timer behind a timer, one display/colour change at a time.

#include <deque>
#include <optional>

#include "platform/window/DeferredMessage.h"

class DeferredMessageQueue {
public:
    // Returns whether the record was queued.
    bool Post(const DeferredMessage& message);
    // The oldest record, removed; empty when none waits.
    std::optional<DeferredMessage> Take();
    bool Empty() const { return mMessages.empty(); }
    std::size_t Size() const { return mMessages.size(); }
    void Clear() { mMessages.clear(); }
    const std::deque<DeferredMessage>& Messages() const { return mMessages; }

private:
    std::deque<DeferredMessage> mMessages;
};
