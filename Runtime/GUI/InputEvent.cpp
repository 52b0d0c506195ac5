/*
 * Copies, moves and frees an input event that owns its command name as a heap string. Copies
 * duplicate the string, moves swap the pointers, and the destructor uses delete[], so a name must
 * come from new[] or be null.
 */
#include "Runtime/GUI/InputEvent.h"

#include <cstring>
#include <utility>

namespace
{
    char* CopyString(const char* text)
    {
        if (text == nullptr)
            return nullptr;
        const size_t length = std::strlen(text);
        char* copy = new char[length + 1];
        std::memcpy(copy, text, length + 1);
        return copy;
    }
} // namespace

InputEvent::~InputEvent()
{
    delete[] commandName;
}

InputEvent::InputEvent(const InputEvent& other)
{
    CopyPlainFields(other);
    commandName = CopyString(other.commandName);
}

InputEvent& InputEvent::operator=(const InputEvent& other)
{
    if (this != &other)
    {
        CopyPlainFields(other);
        SetCommandName(other.commandName);
    }
    return *this;
}

InputEvent::InputEvent(InputEvent&& other) noexcept
{
    CopyPlainFields(other);
    std::swap(commandName, other.commandName);
}

InputEvent& InputEvent::operator=(InputEvent&& other) noexcept
{
    if (this != &other)
    {
        CopyPlainFields(other);
        // The old name passes to the other event, whose destructor frees it.
        std::swap(commandName, other.commandName);
    }
    return *this;
}

void InputEvent::SetCommandName(const char* name)
{
    if (name == commandName)
        return;
    // Copied before the old buffer is freed, since name may point into it and a throwing
    // allocation then leaves the event's name intact.
    char* copy = CopyString(name);
    delete[] commandName;
    commandName = copy;
}

void InputEvent::CopyPlainFields(const InputEvent& other)
{
    type = other.type;
    mousePosition = other.mousePosition;
    delta = other.delta;
    button = other.button;
    modifiers = other.modifiers;
    pressure = other.pressure;
    clickCount = other.clickCount;
    character = other.character;
    keyCode = other.keyCode;
}
