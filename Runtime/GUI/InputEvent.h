#pragma once
// The event record of the immediate-mode GUI. The managed FenraEngine.Event (scripting-api/gui/Event.cs)
// carries a copy of this record right after its object header, so the field order and sizes are fixed.

#include "Runtime/Math/Vector2.h"

#include <cstddef>
#include <cstdint>

/// Values of InputEvent::type that the engine produces or tests for.
namespace InputEventType
{
    constexpr int32_t MouseDown = 0;
    constexpr int32_t MouseUp = 1;
    constexpr int32_t MouseMove = 2;
    constexpr int32_t MouseDrag = 3;
    constexpr int32_t KeyDown = 4;
    constexpr int32_t ScrollWheel = 6;
    constexpr int32_t Repaint = 7;
    constexpr int32_t Layout = 8;
    constexpr int32_t Ignore = 11;
    /// A GUI control consumed the event.
    constexpr int32_t Used = 12;
} // namespace InputEventType

/// Bits of InputEvent::modifiers.
namespace InputEventModifier
{
    constexpr uint32_t Shift = 1u << 0;
    constexpr uint32_t Control = 1u << 1;
    constexpr uint32_t Alt = 1u << 2;
    constexpr uint32_t Command = 1u << 3;
    constexpr uint32_t CapsLock = 1u << 5;
    /// Arrow, page, home, end, insert, delete, backspace and the F keys.
    constexpr uint32_t FunctionKey = 1u << 6;
} // namespace InputEventModifier

struct InputEvent
{
    int32_t type = InputEventType::Ignore;
    /// Screen pixels, y measured from the top edge.
    Vector2f mousePosition;
    Vector2f delta;
    int32_t button = 0;
    uint32_t modifiers = 0;
    float pressure = 0.0f;
    int32_t clickCount = 0;
    /// A UTF-16 code unit.
    uint16_t character = 0;
    uint16_t keyCode = 0;
    /// Owned, zero-terminated; null for none.
    char* commandName = nullptr;

    InputEvent() = default;
    ~InputEvent();
    InputEvent(const InputEvent& other);
    InputEvent& operator=(const InputEvent& other);
    InputEvent(InputEvent&& other) noexcept;
    InputEvent& operator=(InputEvent&& other) noexcept;

    /// Replaces the command name with a copy of name (null clears it).
    void SetCommandName(const char* name);

private:
    /// Every field but the command name.
    void CopyPlainFields(const InputEvent& other);
};

static_assert(offsetof(InputEvent, mousePosition) == 4 && offsetof(InputEvent, delta) == 12 &&
                  offsetof(InputEvent, button) == 20 && offsetof(InputEvent, modifiers) == 24 &&
                  offsetof(InputEvent, pressure) == 28 && offsetof(InputEvent, clickCount) == 32 &&
                  offsetof(InputEvent, character) == 36 && offsetof(InputEvent, keyCode) == 38 &&
                  offsetof(InputEvent, commandName) == 40 && sizeof(InputEvent) == 48,
              "the managed Event mirrors this layout");
