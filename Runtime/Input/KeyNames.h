#pragma once
// Key codes 0..529 and their names. Every key, mouse button and joystick button is one code; 0 is no key.
// "mouse 0".."mouse 6" are 323..329, and joystick j's button b is 330 + 20 j + b ("joystick button b" for the
// first joystick, "joystick j button b" for the others).

#include <cstdint>
#include <string>

namespace KeyCode
{
    constexpr int32_t None = 0;
    constexpr int32_t Mouse0 = 323;
    constexpr int32_t FirstJoystickButton = 330;
    constexpr int32_t JoystickCount = 10;
    constexpr int32_t ButtonsPerJoystick = 20;
    /// One past the last code.
    constexpr int32_t Count = 530;
} // namespace KeyCode

/// Builds the two name tables; later calls do nothing.
void InitializeKeyNames();
/// The code of a name (exact, case-sensitive); 0 for a name the table does not hold, the empty one included.
int32_t StringToKey(const std::string& name);
/// The name of a code; empty when the code has none or lies outside 0..529.
std::string KeyToString(int32_t code);
