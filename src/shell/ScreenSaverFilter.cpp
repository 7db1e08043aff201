/*
 * Judges window records one at a time and remembers the pointer position, the number of moves and
 * whether the end was already given. Filter sorts the records by kind, and End has the last word
 * on those that would close the screen saver. After one End verdict everything passes, so the
 * closing is started once.
 */
#include "shell/ScreenSaverFilter.h"

namespace {

bool IsPressOfKeyOrButton(MessageKind kind)
{
    switch (kind) {
    case MessageKind::KeyDown:
    case MessageKind::SysKeyDown:
    case MessageKind::LeftButtonDown:
    case MessageKind::LeftButtonDoubleClick:
    case MessageKind::RightButtonDown:
    case MessageKind::RightButtonDoubleClick:
    case MessageKind::MiddleButtonDown:
        return true;
    default:
        return false;
    }
}

}  // namespace

ScreenSaverFilter::Verdict ScreenSaverFilter::End(const DeferredMessage& message, uint64_t now,
                                                  std::optional<uint64_t> lastMonitorPowerTick)
{
    // Key and button presses are not in this group, so they end the saver even just after a power
    // change. With the change at 4500, a mouse move at 5400 passes and one at 5500 ends it.
    const bool powerNoise = message.kind == MessageKind::ActivateApp || message.kind == MessageKind::Close ||
                            message.kind == MessageKind::MouseMove;
    // Powering the monitor down or up sends activation and pointer noise.
    if (powerNoise && lastMonitorPowerTick && now >= *lastMonitorPowerTick && now - *lastMonitorPowerTick < 1000)
        return Verdict::Pass;
    mClosing = true;
    return Verdict::End;
}

ScreenSaverFilter::Verdict ScreenSaverFilter::Filter(const DeferredMessage& message, uint64_t now,
                                                     std::optional<uint64_t> lastMonitorPowerTick)
{
    if (mClosing)
        return Verdict::Pass;
    if ((message.kind == MessageKind::ActivateApp && !message.active) || message.kind == MessageKind::Close)
        return End(message, now, lastMonitorPowerTick);
    if (IsPressOfKeyOrButton(message.kind))
        return mPreviewing ? Verdict::Swallow : End(message, now, lastMonitorPowerTick);
    if (message.kind == MessageKind::MouseMove) {
        if (mPreviewing)
            return Verdict::Swallow;
        // Records that repeat the last position are not counted as moves.
        if (message.x != mPointer.x || message.y != mPointer.y) {
            ++mMoves;
            mPointer = {message.x, message.y};
        }
        if (mMoves < 4)
            return Verdict::Swallow;
        return End(message, now, lastMonitorPowerTick);
    }
    return Verdict::Pass;
}
