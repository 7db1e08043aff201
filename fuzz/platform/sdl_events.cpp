// Native events carry outside input (text from input methods, key codes, wheel
// amounts): any event record is translated without a fault.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "platform/window/sdl/SdlEventTranslator.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    SdlEventTranslator translator;
    DeferredMessageQueue queue;
    static const Uint32 kTypes[] = {SDL_KEYDOWN,         SDL_KEYUP,       SDL_TEXTINPUT, SDL_MOUSEMOTION,
                                    SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP, SDL_MOUSEWHEEL, SDL_WINDOWEVENT,
                                    SDL_DISPLAYEVENT,    SDL_QUIT};
    // One record: a byte choosing the event type, then the first fields after the type.
    const size_t body = sizeof(SDL_Event) / 2 - sizeof(Uint32);
    while (size >= 1 + body) {
        SDL_Event event;
        std::memset(&event, 0, sizeof(event));
        std::memcpy(reinterpret_cast<uint8_t*>(&event) + sizeof(Uint32), data + 1, body);
        event.type = kTypes[data[0] % (sizeof(kTypes) / sizeof(kTypes[0]))];
        if (event.type == SDL_KEYDOWN || event.type == SDL_KEYUP) {
            // SDL only reports scancodes of its own range.
            uint32_t raw = 0;
            std::memcpy(&raw, &event.key.keysym.scancode, sizeof(raw));
            const auto scancode = static_cast<SDL_Scancode>(raw % SDL_NUM_SCANCODES);
            std::memcpy(&event.key.keysym.scancode, &scancode, sizeof(scancode));
        }
        if (event.type == SDL_TEXTINPUT)
            event.text.text[sizeof(event.text.text) - 1] = '\0';
        if (event.type == SDL_MOUSEWHEEL && !(event.wheel.preciseY > -1e6f && event.wheel.preciseY < 1e6f))
            event.wheel.preciseY = 0.0f;  // SDL never reports wheel amounts outside this range
        translator.Translate(event, queue);
        if (queue.Size() > 64)
            queue.Clear();
        data += 1 + body;
        size -= 1 + body;
    }
    return 0;
}
