/*
 * Queues window messages in order of arrival, with Post deciding at the back what is refused and
 * Take removing from the front. A refused message leaves the queue as it was.
 */
#include "platform/window/DeferredMessageQueue.h"

#include <algorithm>

namespace {
bool IsDisplayNotice(MessageKind kind)
{
    return kind == MessageKind::SysColorChange || kind == MessageKind::DisplayChange;
}
}  // namespace

bool DeferredMessageQueue::Post(const DeferredMessage& message)
{
    if (!mMessages.empty()) {
        const MessageKind last = mMessages.back().kind;
        // Only the last record counts, so posting works again once the Close has been taken.
        if (last == MessageKind::Close)
            return false;
        if (message.kind == MessageKind::Timer && last == MessageKind::Timer)
            return false;
    }
    // Either kind blocks the other, wherever it waits: a queued SysColorChange also keeps out a
    // DisplayChange.
    if (IsDisplayNotice(message.kind) &&
        std::any_of(mMessages.begin(), mMessages.end(),
                    [](const DeferredMessage& m) { return IsDisplayNotice(m.kind); }))
        return false;
    mMessages.push_back(message);
    return true;
}

std::optional<DeferredMessage> DeferredMessageQueue::Take()
{
    if (mMessages.empty())
        return std::nullopt;
    DeferredMessage message = mMessages.front();
    mMessages.pop_front();
    return message;
}
