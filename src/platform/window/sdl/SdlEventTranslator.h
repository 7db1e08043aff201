#pragma once
// Turns SDL2 events into the deferred message records of the main window, the
// way the Windows window procedure would have received them: key messages with
// virtual-key codes (Alt combinations as system keys), typed text as UTF-16
// units, Backspace/Tab/Enter/Escape and Ctrl+letter as control characters
// (Ctrl+C 3, Ctrl+V 22, Ctrl+X 24, Ctrl+Z 26), every second click of a run as a
// double click, wheel turns in units of 120 per notch, Alt+F4 as a close.
//
// Left out: characters typed with Alt (system characters, never queued) and the
// extra mouse buttons, which have no record.

#include <SDL.h>

#include "platform/window/DeferredMessageQueue.h"

// Decodes one UTF-8 code point and advances text; U+FFFD for a broken sequence.
char32_t NextUtf8CodePoint(const unsigned char*& text);

class SdlEventTranslator {
public:
    // Posts the records of one event; returns how many were queued.
    int Translate(const SDL_Event& event, DeferredMessageQueue& queue);

    int PointerX() const { return mPointerX; }
    int PointerY() const { return mPointerY; }
    bool PointerInside() const { return mPointerInside; }
    // The window was uncovered since the last call: the last frame should be shown again.
    bool TakeRepaintRequest()
    {
        const bool requested = mRepaintRequested;
        mRepaintRequested = false;
        return requested;
    }

private:
    int Post(DeferredMessageQueue& queue, DeferredMessage message);
    int TranslateKey(const SDL_KeyboardEvent& key, bool down, DeferredMessageQueue& queue);
    int TranslateText(const char* utf8, uint32_t window, DeferredMessageQueue& queue);
    int TranslateButton(const SDL_MouseButtonEvent& button, bool down, DeferredMessageQueue& queue);
    int TranslateWindowEvent(const SDL_WindowEvent& window, DeferredMessageQueue& queue);

    Uint16 mModifiers = 0;
    int mPointerX = 0;
    int mPointerY = 0;
    bool mPointerInside = false;
    bool mRepaintRequested = false;
};

// The control character that a key typed with these modifiers gives, 0 for none.
char16_t ControlCharacterFor(int virtualKey, bool ctrl, bool alt);
