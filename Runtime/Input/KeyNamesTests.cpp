/*
 * Checks the key name tables in both directions: fixed pairs, codes and names that must find
 * nothing, and a sweep over the whole code range.
 */
#include "Runtime/Input/KeyNames.h"

#include <gtest/gtest.h>

TEST(KeyNames, CodesAndTheirNames)
{
    struct Case
    {
        int32_t code;
        const char* name;
    };
    // Many pairs sit at the ends of a run of codes, such as 282 "f1" and 296 "f15", where a
    // missing or extra list entry would show up as a shift.
    const Case cases[] = {
        {8, "backspace"},
        {9, "tab"},
        {12, "clear"},
        {13, "return"},
        {19, "pause"},
        {27, "escape"},
        {32, "space"},
        {33, "!"},
        {34, "\""},
        {36, "$"},
        {38, "&"},
        {44, ","},
        {48, "0"},
        {57, "9"},
        {64, "@"},
        {91, "["},
        {92, "\\"},
        {96, "`"},
        {97, "a"},
        {122, "z"},
        {127, "delete"},
        {160, "world 0"},
        {255, "world 95"},
        {256, "[0]"},
        {265, "[9]"},
        {266, "[.]"},
        {270, "[+]"},
        {271, "enter"},
        {272, "equals"},
        {273, "up"},
        {276, "left"},
        {281, "page down"},
        {282, "f1"},
        {296, "f15"},
        {300, "numlock"},
        {304, "left shift"},
        {306, "left ctrl"},
        {310, "left cmd"},
        {313, "alt gr"},
        {322, "undo"},
        {323, "mouse 0"},
        {329, "mouse 6"},
        {330, "joystick button 0"},
        {349, "joystick button 19"},
        {350, "joystick 1 button 0"},
        {529, "joystick 9 button 19"},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(KeyToString(c.code), c.name) << c.code;
        EXPECT_EQ(StringToKey(c.name), c.code) << c.name;
    }
}

TEST(KeyNames, CodesWithoutNamesAndUnknownNames)
{
    // 37 is '%', 65 and 90 are 'A' and 'Z', and 297 and 299 fall between "f15" and "numlock"; the
    // last three lie outside the table.
    for (int32_t code : {0, 1, 37, 65, 90, 128, 159, 297, 299, -1, 530, 100000})
        EXPECT_EQ(KeyToString(code), "") << code;
    for (const char* name : {"", "Space", "SPACE", "mouse 7", "joystick 0 button 0", "joystick 10 button 0", "%", "A"})
        EXPECT_EQ(StringToKey(name), 0) << '"' << name << '"';
}

TEST(KeyNames, EveryNameLeadsBackToItsCode)
{
    InitializeKeyNames();
    InitializeKeyNames();
    int32_t named = 0;
    for (int32_t code = 0; code < KeyCode::Count; ++code)
    {
        const std::string name = KeyToString(code);
        if (name.empty())
            continue;
        ++named;
        // Would fail if two codes shared a name, since the map returns the lower code for both.
        EXPECT_EQ(StringToKey(name), code) << name;
    }
    // 71 names up to "delete", 96 "world", 26 keypad and cursor, 15 function keys, 23 from
    // "numlock" to "undo", 7 mouse and 200 joystick buttons. Adding a key changes this number.
    EXPECT_EQ(named, 438);
}
