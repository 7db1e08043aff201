/*
 * Turns a cursor number into either a custom image or a system cursor. The functions keep no
 * state; ChooseCursor falls back on SystemCursorForNumber when the image does not apply.
 */
#include "shell/CursorChoice.h"

CursorKind SystemCursorForNumber(int number)
{
    switch (number) {
    case 1: return CursorKind::Hand;
    case 2: return CursorKind::Dragging;
    case 3: return CursorKind::IBeam;
    case 4: return CursorKind::No;
    case 5: return CursorKind::SizeAll;
    case 6: return CursorKind::SizeNESW;
    case 7: return CursorKind::SizeNS;
    case 8: return CursorKind::SizeNWSE;
    case 9: return CursorKind::SizeWE;
    case kCursorNone: return CursorKind::None;
    // Numbers 0, 10 and 12 end up here too, so 12 without a custom image shows the arrow.
    default: return CursorKind::Arrow;
    }
}

CursorChoice ChooseCursor(bool crashed, bool pointerInside, int number, bool hasCustomImage,
                          bool customCursorsEnabled)
{
    CursorChoice choice;
    // The range is checked before the image, so 13 gives the arrow even with an image.
    if (crashed || !pointerInside || number < 0 || number >= kCursorCount)
        return choice;
    if (hasCustomImage && (customCursorsEnabled || number == kCursorAlwaysCustom)) {
        choice.showImage = true;
        return choice;
    }
    choice.system = SystemCursorForNumber(number);
    return choice;
}

int ScreenSaverCursorNumber(int requested, bool screenSaver, bool previewing)
{
    if (!screenSaver)
        return requested;
    return previewing ? 0 : kCursorNone;
}
