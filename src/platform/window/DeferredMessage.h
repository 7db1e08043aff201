#pragma once
// One input, activation, size, move, close, display or timer event of the main
// window, as the window layer queues it for the main loop (one record per event).
//
// Honoured: the kinds the main loop acts on, with Windows virtual-key codes for
// keys, UTF-16 units for characters and raw wheel amounts of 120 per notch.
// Left out: the native time and pointer of a record (never read by the loop).

#include <cstdint>

enum class MessageKind : uint8_t {
    KeyDown,
    KeyUp,
    SysKeyDown,  // a key pressed with Alt held (or F10)
    SysKeyUp,
    Char,        // one UTF-16 unit of typed text, or a control character
    MouseMove,
    LeftButtonDown,
    LeftButtonDoubleClick,
    LeftButtonUp,
    RightButtonDown,
    RightButtonDoubleClick,
    RightButtonUp,
    MiddleButtonDown,
    MiddleButtonUp,
    MouseWheel,
    Timer,
    Move,
    Size,
    Close,
    ActivateApp,
    SysColorChange,
    DisplayChange,
};

enum class SizeKind : uint8_t { Restored, Minimized, Maximized };

struct DeferredMessage {
    MessageKind kind = MessageKind::Timer;
    uint32_t window = 0;     // native id of the window the event belongs to
    int key = 0;             // virtual-key code of key messages
    char16_t character = 0;  // Char
    int x = 0;               // pointer position in client pixels (mouse); client-area origin on screen (Move)
    int y = 0;
    int wheel = 0;           // MouseWheel: signed rotation, 120 per notch
    bool active = false;     // ActivateApp: the program became active
    SizeKind size = SizeKind::Restored;  // Size

    bool IsMouse() const { return kind >= MessageKind::MouseMove && kind <= MessageKind::MiddleButtonUp; }
    bool IsKey() const { return kind <= MessageKind::SysKeyUp; }
};
