/*
 * Translates key codes to names and back through two tables built once, on the first lookup.
 * BuildNames fills an array indexed by code, one block of codes after another; InitializeKeyNames
 * then walks that array to build the map from name to code, so a new key is added in BuildNames
 * alone. Both lookups call InitializeKeyNames themselves, so callers need no set-up.
 */
#include "Runtime/Input/KeyNames.h"

#include "Runtime/Utilities/StringFormat.h"

#include <array>
#include <map>

namespace
{
    struct KeyNameTables
    {
        std::array<std::string, KeyCode::Count> names;
        std::map<std::string, int32_t> codes;
    };

    // Constructed on the first call, so globals of other files can look up names before main,
    // whatever order the files are initialised in.
    KeyNameTables& Tables()
    {
        static KeyNameTables s_Tables;
        return s_Tables;
    }

    // Has its value before any run-time initialisation, so an early lookup from another file's
    // global finds it false and nothing resets it afterwards.
    bool s_Initialized = false;

    // The code must lie in 0..529, as the index is not checked.
    void Name(int32_t code, const std::string& name)
    {
        Tables().names[static_cast<size_t>(code)] = name;
    }

    void BuildNames()
    {
        Name(8, "backspace");
        Name(9, "tab");
        Name(12, "clear");
        Name(13, "return");
        Name(19, "pause");
        Name(27, "escape");
        Name(32, "space");

        // Printable characters name themselves; '%' (37) and the upper-case letters have no code of their own.
        for (int32_t c = 33; c <= 64; ++c)
        {
            if (c != '%')
                Name(c, std::string(1, static_cast<char>(c)));
        }
        for (int32_t c = 91; c <= 122; ++c)
            Name(c, std::string(1, static_cast<char>(c)));
        Name(127, "delete");

        for (int32_t i = 0; i <= 95; ++i)
            Name(160 + i, FormatString("world %d", i));
        for (int32_t i = 0; i <= 9; ++i)
            Name(256 + i, FormatString("[%d]", i));

        const char* const keypadAndCursor[] = {"[.]",    "[/]", "[*]",     "[-]",      "[+]",  "enter",
                                               "equals", "up",  "down",    "right",    "left", "insert",
                                               "home",   "end", "page up", "page down"};
        // The position in the list is the numbering: "[.]" is 266, "enter" 271, "page down" 281. A
        // name inserted in the middle would shift the codes after it.
        int32_t code = 266;
        for (const char* name : keypadAndCursor)
            Name(code++, name);

        for (int32_t i = 1; i <= 15; ++i)
            Name(281 + i, FormatString("f%d", i));

        const char* const modifiers[] = {"numlock",    "caps lock",    "scroll lock", "right shift", "left shift",
                                         "right ctrl", "left ctrl",    "right alt",   "left alt",    "right cmd",
                                         "left cmd",   "left super",   "right super", "alt gr",      "compose",
                                         "help",       "print screen", "sys req",     "break",       "menu",
                                         "power",      "euro",         "undo"};
        // Counted the same way: "numlock" is 300 and "undo", the 23rd, is 322, just below Mouse0.
        code = 300;
        for (const char* name : modifiers)
            Name(code++, name);

        for (int32_t i = 0; i <= 6; ++i)
            Name(KeyCode::Mouse0 + i, FormatString("mouse %d", i));

        for (int32_t joystick = 0; joystick < KeyCode::JoystickCount; ++joystick)
        {
            for (int32_t button = 0; button < KeyCode::ButtonsPerJoystick; ++button)
            {
                const int32_t buttonCode =
                    KeyCode::FirstJoystickButton + KeyCode::ButtonsPerJoystick * joystick + button;
                Name(buttonCode, joystick == 0 ? FormatString("joystick button %d", button)
                                               : FormatString("joystick %d button %d", joystick, button));
            }
        }
    }
} // namespace

void InitializeKeyNames()
{
    if (s_Initialized)
        return;
    s_Initialized = true;
    BuildNames();
    KeyNameTables& tables = Tables();
    // Ascending code order: should two codes ever share a name, the lower one is found.
    for (int32_t code = 0; code < KeyCode::Count; ++code)
    {
        const std::string& name = tables.names[static_cast<size_t>(code)];
        // Codes without a name must stay out of the map, or the empty string would find one of
        // them. emplace leaves an entry that is already there alone.
        if (!name.empty())
            tables.codes.emplace(name, code);
    }
}

int32_t StringToKey(const std::string& name)
{
    InitializeKeyNames();
    const auto& codes = Tables().codes;
    const auto it = codes.find(name);
    return it == codes.end() ? KeyCode::None : it->second;
}

std::string KeyToString(int32_t code)
{
    InitializeKeyNames();
    // Tested before the cast, which would turn a negative code into a huge index.
    if (code < 0 || code >= KeyCode::Count)
        return std::string();
    return Tables().names[static_cast<size_t>(code)];
}
