#pragma once
// Where the main window goes, and the start-up rules that depend on the size of
// the desktop. Pure functions of the sizes, so the window code only applies them.

#include <optional>

#include "platform/window/Window.h"

// Outer top-left corner of a window of the given outer size in windowed mode.
// A remembered position is kept 4 pixels inside the work area: first the right
// and bottom edges are pulled in, then the left and top, so that the caption
// stays on screen even when the window is larger than the work area. Without
// one, the window is centred horizontally with its top at 38.2 % of the free
// height (never above or left of the work area).
WindowPosition PlaceMainWindow(const WindowRect& workArea, int windowWidth, int windowHeight,
                               const std::optional<WindowPosition>& remembered);

// The logical screen does not fit a window on this desktop (it is at least the
// full-screen client size less 10 pixels in either direction): run full screen only.
bool MustRunFullScreen(int logicalWidth, int logicalHeight, int fullScreenClientWidth, int fullScreenClientHeight);

// The program's own mouse speed when none is stored: the user's speed, raised when
// the picture is shown enlarged (more than 1.2 times the logical width), at most 20.
int ChooseProgramMouseSpeed(int systemSpeed, int shownWidth, int logicalWidth);
