/*
 * Turns one SDL event at a time into zero or more records in the deferred message queue. Translate
 * picks a helper by event type, and the result is the number of records the queue accepted. Some
 * state outlives an event: the modifiers of the last key event decide whether later text is
 * dropped, and the last pointer position is attached to wheel records. Expose, enter and leave
 * events only set flags that the owner reads through the accessors. Events must therefore be
 * passed in the order SDL delivers them.
 */
#include "platform/window/sdl/SdlEventTranslator.h"

#include <cmath>

#include "platform/window/VirtualKeys.h"
#include "platform/window/sdl/SdlKeyMap.h"

namespace {

bool AltOnly(Uint16 modifiers)
{
    // Ctrl+Alt does not count, because that is how AltGr is treated here and its characters are
    // ordinary text.
    return (modifiers & KMOD_ALT) && !(modifiers & KMOD_CTRL);
}

}  // namespace

char32_t NextUtf8CodePoint(const unsigned char*& text)
{
    // The first byte is read unchecked, so the caller must have at least one left. The text
    // pointer moves past it even when it is invalid, which keeps a decoding loop from standing
    // still.
    const unsigned char lead = *text++;
    if (lead < 0x80)
        return lead;
    int extra = 0;
    char32_t value = 0;
    // The high bits of the lead byte give the sequence length, and the rest are the top bits of
    // the value. For E2 82 AC the value goes 0x2, 0x82, 0x20AC.
    if ((lead & 0xE0) == 0xC0) {
        extra = 1;
        value = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
        extra = 2;
        value = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
        extra = 3;
        value = lead & 0x07;
    } else {
        return 0xFFFD;
    }
    for (int i = 0; i < extra; ++i) {
        // The byte that does not fit is left unread, so decoding resumes with it. A terminating
        // zero also fails this test, so a sequence cut off at the end does not read past it.
        if ((*text & 0xC0) != 0x80)
            return 0xFFFD;
        value = (value << 6) | (*text++ & 0x3F);
    }
    // Surrogate values are not characters of their own, and nothing above 0x10FFFF fits into a
    // UTF-16 pair.
    if (value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
        return 0xFFFD;
    return value;
}

char16_t ControlCharacterFor(int virtualKey, bool ctrl, bool alt)
{
    // Tested before Ctrl, so Ctrl+Alt with a letter gives no control character either.
    if (alt)
        return 0;
    if (ctrl) {
        // The letters map to 1..26 in order, so Ctrl+A gives 1.
        if (virtualKey >= 'A' && virtualKey <= 'Z')
            return static_cast<char16_t>(virtualKey - 'A' + 1);
        if (virtualKey == VirtualKey::Back)
            return 0x7F;
        if (virtualKey == VirtualKey::Return)
            return 0x0A;
        return 0;
    }
    switch (virtualKey) {
    case VirtualKey::Back: return 0x08;
    case VirtualKey::Tab: return 0x09;
    case VirtualKey::Return: return 0x0D;
    case VirtualKey::Escape: return 0x1B;
    default: return 0;
    }
}

int SdlEventTranslator::Post(DeferredMessageQueue& queue, DeferredMessage message)
{
    // Turns the queue's answer into a count, so that callers can add up several posts; a record
    // the queue does not take counts as 0.
    return queue.Post(message) ? 1 : 0;
}

int SdlEventTranslator::Translate(const SDL_Event& event, DeferredMessageQueue& queue)
{
    switch (event.type) {
    case SDL_KEYDOWN: return TranslateKey(event.key, true, queue);
    case SDL_KEYUP: return TranslateKey(event.key, false, queue);
    case SDL_TEXTINPUT: return TranslateText(event.text.text, event.text.windowID, queue);
    case SDL_MOUSEMOTION: {
        // Remembered for wheel records, which take their position from here, and for the pointer
        // accessors.
        mPointerX = event.motion.x;
        mPointerY = event.motion.y;
        mPointerInside = true;
        DeferredMessage message;
        message.kind = MessageKind::MouseMove;
        message.window = event.motion.windowID;
        message.x = event.motion.x;
        message.y = event.motion.y;
        return Post(queue, message);
    }
    case SDL_MOUSEBUTTONDOWN: return TranslateButton(event.button, true, queue);
    case SDL_MOUSEBUTTONUP: return TranslateButton(event.button, false, queue);
    case SDL_MOUSEWHEEL: {
        float amount = event.wheel.preciseY;
        // When the precise amount is zero, the whole-notch count is used instead. A purely
        // horizontal turn has zero in both and ends at the check below.
        if (amount == 0.0f)
            amount = static_cast<float>(event.wheel.y);
        if (event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED)
            amount = -amount;
        // Half a notch gives 60. A turn that rounds to 0, such as 0.004 notches (0.48), is dropped
        // and not carried over to the next event.
        const int wheel = static_cast<int>(std::lround(amount * 120.0f));
        if (wheel == 0)
            return 0;
        DeferredMessage message;
        message.kind = MessageKind::MouseWheel;
        message.window = event.wheel.windowID;
        message.wheel = wheel;
        message.x = mPointerX;
        message.y = mPointerY;
        return Post(queue, message);
    }
    case SDL_WINDOWEVENT: return TranslateWindowEvent(event.window, queue);
    case SDL_DISPLAYEVENT: {
        DeferredMessage message;
        message.kind = MessageKind::DisplayChange;
        return Post(queue, message);
    }
    case SDL_QUIT: {
        DeferredMessage message;
        message.kind = MessageKind::Close;
        return Post(queue, message);
    }
    default: return 0;
    }
}

int SdlEventTranslator::TranslateKey(const SDL_KeyboardEvent& key, bool down, DeferredMessageQueue& queue)
{
    // Stored before the unknown-key return, so that TranslateText sees current modifiers even
    // after a key that has no virtual-key code.
    mModifiers = key.keysym.mod;
    const int virtualKey = VirtualKeyFromSdl(key.keysym.sym, key.keysym.scancode, key.keysym.mod);
    if (virtualKey == 0)
        return 0;
    const bool alt = (key.keysym.mod & KMOD_ALT) != 0;
    const bool ctrl = (key.keysym.mod & KMOD_CTRL) != 0;
    // Windows reports Alt itself, F10 and keys held with Alt (but not AltGr = Ctrl+Alt) as system keys.
    const bool system = virtualKey == VirtualKey::Menu || virtualKey == VirtualKey::F1 + 9 || (alt && !ctrl);
    DeferredMessage message;
    message.window = key.windowID;
    message.key = virtualKey;
    if (down)
        message.kind = system ? MessageKind::SysKeyDown : MessageKind::KeyDown;
    else
        message.kind = system ? MessageKind::SysKeyUp : MessageKind::KeyUp;
    // The key record goes in before the close or character record that the same press may cause.
    // Repeats of a held key are not told apart from first presses.
    int posted = Post(queue, message);
    // Alt+F4 closes the window, as the system's default handling of that key does.
    if (down && message.kind == MessageKind::SysKeyDown && virtualKey == VirtualKey::F1 + 3 && !ctrl) {
        DeferredMessage close;
        close.kind = MessageKind::Close;
        close.window = key.windowID;
        return posted + Post(queue, close);
    }
    if (down) {
        // These characters come from the key event; TranslateText skips control characters, so
        // each one is queued once.
        if (char16_t control = ControlCharacterFor(virtualKey, ctrl, alt)) {
            DeferredMessage character;
            character.kind = MessageKind::Char;
            character.window = key.windowID;
            character.character = control;
            posted += Post(queue, character);
        }
    }
    return posted;
}

int SdlEventTranslator::TranslateText(const char* utf8, uint32_t window, DeferredMessageQueue& queue)
{
    // A text event carries no modifiers, so those of the last key event decide for the whole
    // string.
    if (AltOnly(mModifiers))
        return 0;
    int posted = 0;
    const unsigned char* text = reinterpret_cast<const unsigned char*>(utf8);
    const unsigned char* end = text + SDL_strlen(utf8);
    while (text < end && *text) {
        const char32_t codePoint = NextUtf8CodePoint(text);
        // Control characters come from the key messages, as on Windows.
        if (codePoint < 0x20 || codePoint == 0x7F)
            continue;
        DeferredMessage message;
        message.kind = MessageKind::Char;
        message.window = window;
        // Above 0xFFFF a character needs two records, high half first. For U+1F600 the offset is
        // 0xF600, which gives 0xD83D and then 0xDE00.
        if (codePoint >= 0x10000) {
            const char32_t offset = codePoint - 0x10000;
            message.character = static_cast<char16_t>(0xD800 + (offset >> 10));
            posted += Post(queue, message);
            message.character = static_cast<char16_t>(0xDC00 + (offset & 0x3FF));
        } else {
            message.character = static_cast<char16_t>(codePoint);
        }
        posted += Post(queue, message);
    }
    return posted;
}

int SdlEventTranslator::TranslateButton(const SDL_MouseButtonEvent& button, bool down, DeferredMessageQueue& queue)
{
    // Updated before the button is looked at, so even a button without a record moves the stored
    // position.
    mPointerX = button.x;
    mPointerY = button.y;
    // A run of clicks alternates press and double click, as Windows reports it.
    const bool doubleClick = down && button.clicks >= 2 && button.clicks % 2 == 0;
    DeferredMessage message;
    message.window = button.windowID;
    message.x = button.x;
    message.y = button.y;
    switch (button.button) {
    case SDL_BUTTON_LEFT:
        message.kind = !down ? MessageKind::LeftButtonUp
                             : (doubleClick ? MessageKind::LeftButtonDoubleClick : MessageKind::LeftButtonDown);
        break;
    case SDL_BUTTON_RIGHT:
        message.kind = !down ? MessageKind::RightButtonUp
                             : (doubleClick ? MessageKind::RightButtonDoubleClick : MessageKind::RightButtonDown);
        break;
    case SDL_BUTTON_MIDDLE:
        // A middle double click is a plain press: its release must have a press to match.
        message.kind = down ? MessageKind::MiddleButtonDown : MessageKind::MiddleButtonUp;
        break;
    default: return 0;
    }
    return Post(queue, message);
}

int SdlEventTranslator::TranslateWindowEvent(const SDL_WindowEvent& window, DeferredMessageQueue& queue)
{
    DeferredMessage message;
    message.window = window.windowID;
    switch (window.event) {
    case SDL_WINDOWEVENT_FOCUS_GAINED:
        message.kind = MessageKind::ActivateApp;
        message.active = true;
        break;
    case SDL_WINDOWEVENT_FOCUS_LOST:
        message.kind = MessageKind::ActivateApp;
        message.active = false;
        break;
    case SDL_WINDOWEVENT_MINIMIZED:
        message.kind = MessageKind::Size;
        message.size = SizeKind::Minimized;
        break;
    case SDL_WINDOWEVENT_MAXIMIZED:
        message.kind = MessageKind::Size;
        message.size = SizeKind::Maximized;
        break;
    case SDL_WINDOWEVENT_RESTORED:
        message.kind = MessageKind::Size;
        message.size = SizeKind::Restored;
        break;
    case SDL_WINDOWEVENT_MOVED:
        // For this event SDL puts the new x and y into data1 and data2.
        message.kind = MessageKind::Move;
        message.x = window.data1;
        message.y = window.data2;
        break;
    case SDL_WINDOWEVENT_CLOSE:
        message.kind = MessageKind::Close;
        break;
    case SDL_WINDOWEVENT_DISPLAY_CHANGED:
        message.kind = MessageKind::DisplayChange;
        break;
    case SDL_WINDOWEVENT_EXPOSED:
        // Only a flag is set, so several exposures before the next TakeRepaintRequest become one
        // repaint.
        mRepaintRequested = true;
        return 0;
    case SDL_WINDOWEVENT_ENTER:
        mPointerInside = true;
        return 0;
    case SDL_WINDOWEVENT_LEAVE:
        mPointerInside = false;
        return 0;
    default: return 0;
    }
    return Post(queue, message);
}
