#include "PlatformDependent/Linux/SDLKeyCodes.h"

#include "Runtime/Input/KeyNames.h"

#include <utility>
#include <vector>

namespace
{
    // Keys whose SDL code is not the character they type, by the engine's key name. The Super (logo) keys are the
    // engine's "left super" and "right super"; SDL has no key for "compose", "break" or "euro".
    const std::pair<SDL_Keycode, const char*> kNamedKeys[] = {
        {SDLK_CLEAR, "clear"},
        {SDLK_PAUSE, "pause"},
        {SDLK_KP_0, "[0]"},
        {SDLK_KP_1, "[1]"},
        {SDLK_KP_2, "[2]"},
        {SDLK_KP_3, "[3]"},
        {SDLK_KP_4, "[4]"},
        {SDLK_KP_5, "[5]"},
        {SDLK_KP_6, "[6]"},
        {SDLK_KP_7, "[7]"},
        {SDLK_KP_8, "[8]"},
        {SDLK_KP_9, "[9]"},
        {SDLK_KP_PERIOD, "[.]"},
        {SDLK_KP_DIVIDE, "[/]"},
        {SDLK_KP_MULTIPLY, "[*]"},
        {SDLK_KP_MINUS, "[-]"},
        {SDLK_KP_PLUS, "[+]"},
        {SDLK_KP_ENTER, "enter"},
        {SDLK_KP_EQUALS, "equals"},
        {SDLK_UP, "up"},
        {SDLK_DOWN, "down"},
        {SDLK_RIGHT, "right"},
        {SDLK_LEFT, "left"},
        {SDLK_INSERT, "insert"},
        {SDLK_HOME, "home"},
        {SDLK_END, "end"},
        {SDLK_PAGEUP, "page up"},
        {SDLK_PAGEDOWN, "page down"},
        {SDLK_F1, "f1"},
        {SDLK_F2, "f2"},
        {SDLK_F3, "f3"},
        {SDLK_F4, "f4"},
        {SDLK_F5, "f5"},
        {SDLK_F6, "f6"},
        {SDLK_F7, "f7"},
        {SDLK_F8, "f8"},
        {SDLK_F9, "f9"},
        {SDLK_F10, "f10"},
        {SDLK_F11, "f11"},
        {SDLK_F12, "f12"},
        {SDLK_F13, "f13"},
        {SDLK_F14, "f14"},
        {SDLK_F15, "f15"},
        {SDLK_NUMLOCKCLEAR, "numlock"},
        {SDLK_CAPSLOCK, "caps lock"},
        {SDLK_SCROLLLOCK, "scroll lock"},
        {SDLK_RSHIFT, "right shift"},
        {SDLK_LSHIFT, "left shift"},
        {SDLK_RCTRL, "right ctrl"},
        {SDLK_LCTRL, "left ctrl"},
        {SDLK_RALT, "right alt"},
        {SDLK_LALT, "left alt"},
        {SDLK_LGUI, "left super"},
        {SDLK_RGUI, "right super"},
        {SDLK_MODE, "alt gr"},
        {SDLK_HELP, "help"},
        {SDLK_PRINTSCREEN, "print screen"},
        {SDLK_SYSREQ, "sys req"},
        {SDLK_MENU, "menu"},
        {SDLK_APPLICATION, "menu"},
        {SDLK_POWER, "power"},
        {SDLK_UNDO, "undo"},
    };

    const std::vector<std::pair<SDL_Keycode, int32_t>>& NamedKeyCodes()
    {
        static const std::vector<std::pair<SDL_Keycode, int32_t>> s_Codes = []
        {
            InitializeKeyNames();
            std::vector<std::pair<SDL_Keycode, int32_t>> codes;
            for (const auto& [key, name] : kNamedKeys)
                codes.emplace_back(key, StringToKey(name));
            return codes;
        }();
        return s_Codes;
    }
} // namespace

int32_t SDLKeyToKeyCode(SDL_Keycode key)
{
    // Keys that type an ASCII character carry it as their code, as the engine's codes do; the table tells which
    // of them the engine names ("%" and the upper-case letters it does not).
    if (key > 0 && key < 128)
    {
        InitializeKeyNames();
        return KeyToString(key).empty() ? KeyCode::None : key;
    }
    for (const auto& [sdlKey, code] : NamedKeyCodes())
    {
        if (sdlKey == key)
            return code;
    }
    return KeyCode::None;
}
