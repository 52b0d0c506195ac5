#pragma once
// The engine's key code (Runtime/Input/KeyNames.h) of an SDL key.

#include <SDL2/SDL_keycode.h>

#include <cstdint>

/// 0 for a key the engine has no code for.
int32_t SDLKeyToKeyCode(SDL_Keycode key);
