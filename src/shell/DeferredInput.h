#pragma once
// What the main loop does with one deferred message record: the widget manager
// call it becomes (with the click counts 1, 2, -1, -2 and 0, and wheel notches),
// or the window matter the application handles. Also the bookkeeping of window
// timer records (resumption after a gap, the wait for a browser to come up).

#include <cstdint>

#include "platform/window/DeferredMessage.h"

struct DeferredInput {
    enum class Action {
        None,
        KeyDown,
        KeyUp,
        Char,
        MouseDown,  // after a MouseMove to the same place
        MouseUp,    // after a MouseMove to the same place
        MouseMove,
        MouseWheel,
        Timer,
        Move,
        Size,
        DisplayChange,  // display or colour settings changed: redraw everything
        Activate,
        Close,
    };

    Action action = Action::None;
    bool system = false;  // key with Alt (or F10): Alt+Enter, Alt+C, Alt+F4
    int key = 0;
    wchar_t character = 0;
    int x = 0;
    int y = 0;
    int clickCount = 0;  // down: 1 left, 2 left double, -1 right, -2 right double, 0 middle; up: 1, -1, 0
    int wheelDelta = 0;  // whole notches, toward zero
    bool active = false;
    SizeKind size = SizeKind::Restored;

    bool IsMouse() const
    {
        return action == Action::MouseDown || action == Action::MouseUp || action == Action::MouseMove;
    }
};

// Widget text is 32-bit wide characters: a surrogate pair of character records
// becomes one character, a lone half none.
class DeferredMessageTranslator {
public:
    DeferredInput Translate(const DeferredMessage& message);

private:
    char16_t mHighSurrogate = 0;
};

// Timer records: the tick of the last one and of the first after a gap of more
// than 500 ms (a stall, a modal box), from which the browser wait counts again.
class WindowTimerTicks {
public:
    enum class UrlOutcome { Waiting, Succeeded, Failed };

    void Tick(uint64_t now);
    uint64_t LastTimerTick() const { return mLastTimerTick; }
    uint64_t TimerResumeTick() const { return mTimerResumeTick; }
    // While a URL is being opened: the program losing the activation for more than
    // 8 s means the browser came up; 12 s while still active means it did not.
    // No decision within 5 s of a resumption.
    UrlOutcome CheckUrlOpen(uint64_t now, uint64_t urlOpenTime, bool active) const;

private:
    uint64_t mLastTimerTick = 0;
    uint64_t mTimerResumeTick = 0;
};
