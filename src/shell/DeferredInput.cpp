/*
 * Turns window message records into input for the main loop and judges from timer ticks whether a
 * URL was opened. Translate handles one record per call and carries only a pending high surrogate
 * over to the next. WindowTimerTicks is separate: Tick must see the timer times for CheckUrlOpen
 * to notice a gap.
 */
#include "shell/DeferredInput.h"

#include <algorithm>

DeferredInput DeferredMessageTranslator::Translate(const DeferredMessage& message)
{
    using Action = DeferredInput::Action;
    DeferredInput input;
    input.x = message.x;
    input.y = message.y;
    switch (message.kind) {
    case MessageKind::KeyDown:
    case MessageKind::SysKeyDown:
        input.action = Action::KeyDown;
        input.system = message.kind == MessageKind::SysKeyDown;
        input.key = message.key;
        break;
    case MessageKind::KeyUp:
    case MessageKind::SysKeyUp:
        input.action = Action::KeyUp;
        input.system = message.kind == MessageKind::SysKeyUp;
        input.key = message.key;
        break;
    case MessageKind::Char: {
        const char16_t unit = message.character;
        if (unit >= 0xD800 && unit <= 0xDBFF) {
            // Waits for its other half; the action stays None. A second high half replaces the
            // first.
            mHighSurrogate = unit;
            return input;
        }
        if (unit >= 0xDC00 && unit <= 0xDFFF) {
            if (mHighSurrogate == 0)
                return input;
            // Each half carries 10 bits: 0xD83D and 0xDE00 give 0x10000 + 0xF400 + 0x200 =
            // 0x1F600.
            input.character = static_cast<wchar_t>(0x10000 + ((mHighSurrogate - 0xD800) << 10) + (unit - 0xDC00));
        } else {
            input.character = static_cast<wchar_t>(unit);
        }
        // An ordinary character also drops a pending high half, so a later low half cannot pair
        // with it.
        mHighSurrogate = 0;
        input.action = Action::Char;
        break;
    }
    case MessageKind::MouseMove: input.action = Action::MouseMove; break;
    case MessageKind::LeftButtonDown: input.action = Action::MouseDown; input.clickCount = 1; break;
    case MessageKind::LeftButtonDoubleClick: input.action = Action::MouseDown; input.clickCount = 2; break;
    case MessageKind::RightButtonDown: input.action = Action::MouseDown; input.clickCount = -1; break;
    case MessageKind::RightButtonDoubleClick: input.action = Action::MouseDown; input.clickCount = -2; break;
    case MessageKind::MiddleButtonDown: input.action = Action::MouseDown; input.clickCount = 0; break;
    case MessageKind::LeftButtonUp: input.action = Action::MouseUp; input.clickCount = 1; break;
    case MessageKind::RightButtonUp: input.action = Action::MouseUp; input.clickCount = -1; break;
    case MessageKind::MiddleButtonUp: input.action = Action::MouseUp; input.clickCount = 0; break;
    case MessageKind::MouseWheel:
        input.action = Action::MouseWheel;
        // Whole notches toward zero; a partial turn gives 0. Kept within a signed byte.
        input.wheelDelta = std::clamp(message.wheel / 120, -128, 127);
        break;
    case MessageKind::Timer: input.action = Action::Timer; break;
    case MessageKind::Move: input.action = Action::Move; break;
    case MessageKind::Size:
        input.action = Action::Size;
        input.size = message.size;
        break;
    case MessageKind::SysColorChange:
    case MessageKind::DisplayChange: input.action = Action::DisplayChange; break;
    case MessageKind::ActivateApp:
        input.action = Action::Activate;
        input.active = message.active;
        break;
    case MessageKind::Close: input.action = Action::Close; break;
    }
    return input;
}

void WindowTimerTicks::Tick(uint64_t now)
{
    // With ticks at 1000, 1400 and 2000 the last gap is 600, so the resume tick becomes 2000.
    if (now - mLastTimerTick > 500)
        mTimerResumeTick = now;
    mLastTimerTick = now;
}

WindowTimerTicks::UrlOutcome WindowTimerTicks::CheckUrlOpen(uint64_t now, uint64_t urlOpenTime, bool active) const
{
    if (now - mTimerResumeTick <= 5000)
        return UrlOutcome::Waiting;
    // An open time later than now counts as 0 elapsed; the unsigned difference would wrap to a
    // huge value and decide at once.
    const uint64_t elapsed = now >= urlOpenTime ? now - urlOpenTime : 0;
    // At 9000 ms an inactive program gives Succeeded, while an active one still waits until past
    // 12000.
    if (elapsed > 8000 && !active)
        return UrlOutcome::Succeeded;
    if (elapsed > 12000 && active)
        return UrlOutcome::Failed;
    return UrlOutcome::Waiting;
}
