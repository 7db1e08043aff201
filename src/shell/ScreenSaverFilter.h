#pragma once
// In screensaver mode, which window records end the screen saver, which are
// swallowed and which pass on. Running full screen, a key, a button press, the
// loss of the activation, a close or the fourth pointer move ends it; inside the
// preview window input is swallowed and only the loss of the activation or a
// close ends it. Records that arrive within a second of the monitor powering
// down or up do not end it.
// Left out: the password check of old systems (there is none on this platform).

#include <cstdint>
#include <optional>

#include "platform/window/DeferredMessage.h"
#include "platform/window/Window.h"

class ScreenSaverFilter {
public:
    enum class Verdict {
        Pass,     // handled as usual
        Swallow,  // dropped
        End,      // handled as usual, and the screen saver closes (once)
    };

    ScreenSaverFilter(bool previewing, WindowPosition pointerAtStart)
        : mPreviewing(previewing), mPointer(pointerAtStart) {}

    // lastMonitorPowerTick: when the monitor last changed power, if ever.
    Verdict Filter(const DeferredMessage& message, uint64_t now, std::optional<uint64_t> lastMonitorPowerTick);
    bool Closing() const { return mClosing; }
    int MoveCount() const { return mMoves; }

private:
    Verdict End(const DeferredMessage& message, uint64_t now, std::optional<uint64_t> lastMonitorPowerTick);

    bool mPreviewing;
    WindowPosition mPointer;
    int mMoves = 0;
    bool mClosing = false;
};
