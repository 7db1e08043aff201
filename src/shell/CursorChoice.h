#pragma once
// Which cursor the program shows: the custom image of the current cursor number
// (drawn by the renderer as a software cursor) or the system cursor of the number.
//
// Numbers: 0 arrow, 1 hand, 2 dragging hand, 3 text beam, 4 not allowed, 5 move,
// 6 size NE-SW, 7 size N-S, 8 size NW-SE, 9 size W-E, 10 arrow, 11 none, 12 arrow
// whose custom image shows even while custom cursors are off.

#include "platform/window/Window.h"

constexpr int kCursorCount = 13;
constexpr int kCursorNone = 11;
constexpr int kCursorAlwaysCustom = 12;

enum class CursorKind { Arrow, Hand, Dragging, IBeam, No, SizeAll, SizeNESW, SizeNS, SizeNWSE, SizeWE, None };

// The system cursor of a number; numbers outside 0..12 show the arrow.
CursorKind SystemCursorForNumber(int number);

struct CursorChoice {
    bool showImage = false;  // the custom image of the number, as a software cursor
    CursorKind system = CursorKind::Arrow;  // otherwise this system cursor
    bool operator==(const CursorChoice&) const = default;
};

// Crashed or with the pointer outside the window: the arrow and no image.
CursorChoice ChooseCursor(bool crashed, bool pointerInside, int number, bool hasCustomImage,
                          bool customCursorsEnabled);

// In screensaver mode the cursor is the arrow while previewing and none otherwise.
int ScreenSaverCursorNumber(int requested, bool screenSaver, bool previewing);
