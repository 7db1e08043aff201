#pragma once
// SDL2 keys to Windows virtual-key codes.
//
// Honoured: every key of a full-size keyboard with extras (function keys to F24,
// navigation, keypad with and without Num Lock, modifiers as the generic Shift,
// Control and Alt codes, browser and media keys). Letters, digits and punctuation
// follow the layout (the key's character) when it is Latin, else the key's place.
// Left out: keys that have no virtual-key code; they map to 0 and are not queued.

#include <SDL.h>

int VirtualKeyFromSdl(SDL_Keycode sym, SDL_Scancode scancode, Uint16 modifiers);
// By the key's place on a US keyboard only; 0 when none.
int VirtualKeyFromScancode(SDL_Scancode scancode);
