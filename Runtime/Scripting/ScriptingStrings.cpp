/*
 * Converts text both ways between managed UTF-16 strings and the engine's UTF-8. Reading narrows
 * ASCII unit by unit and hands the whole string to the runtime at the first other unit. Creation
 * ends in MonoStringNew, which falls back to the domain's empty string. CanMakeManagedString
 * answers in advance whether that fallback would be needed for a given text.
 */
#include "Runtime/Scripting/ScriptingStrings.h"

#include "Runtime/Scripting/MonoIncludes.h"
#include "Runtime/Utilities/UTF8.h"

#include <cstring>
#include <vector>

namespace
{
    // What is not ASCII goes through the runtime's conversion; text it refuses reads as empty.
    void ConvertThroughRuntime(MonoString* string, std::string& text)
    {
        MonoError error;
        char* utf8 = mono_string_to_utf8_checked(string, &error);
        if (!mono_error_ok(&error))
        {
            mono_error_cleanup(&error);
            text.clear();
            return;
        }
        // The runtime allocated this buffer, so it is copied into the string and then released
        // with mono_free.
        text = utf8 != nullptr ? utf8 : "";
        mono_free(utf8);
    }
} // namespace

std::string MonoStringToStd(MonoString* string)
{
    std::string text;
    MonoStringToStd(string, text);
    return text;
}

void MonoStringToStd(MonoString* string, std::string& text)
{
    text.clear();
    if (string == nullptr)
        return;
    // ASCII is narrowed here, without the runtime's conversion and its allocation.
    const int length = mono_string_length(string);
    const mono_unichar2* chars = mono_string_chars(string);
    // One byte per unit is exact as long as the text is ASCII, so the loop can write by index.
    text.resize(static_cast<size_t>(length));
    for (int i = 0; i < length; ++i)
    {
        if (chars[i] >= 128)
        {
            // The conversion replaces the text as a whole, so the units narrowed so far do not
            // matter.
            ConvertThroughRuntime(string, text);
            return;
        }
        text[static_cast<size_t>(i)] = static_cast<char>(chars[i]);
    }
}

MonoString* MonoStringNew(const char* text)
{
    MonoDomain* domain = mono_domain_get();
    MonoString* result = text != nullptr ? mono_string_new(domain, text) : nullptr;
    return result != nullptr ? result : mono_string_empty(domain);
}

bool CanMakeManagedString(const char* text)
{
    if (text == nullptr)
        return false;
    // The trial string is dropped at once and left to the garbage collector.
    if (MonoDomain* domain = mono_domain_get())
        return mono_string_new(domain, text) != nullptr;
    const size_t length = std::strlen(text);
    // UTF-16 never needs more units than UTF-8 has bytes: sequences of one to three bytes give one
    // unit, four bytes give two. The byte count is therefore enough room.
    std::vector<uint16_t> units(length);
    const uint8_t* source = reinterpret_cast<const uint8_t*>(text);
    uint16_t* target = units.data();
    return DecodeUTF8ToUTF16(&source, source + length, &target, target + length, false) ==
           UTF8ConversionResult::Converted;
}

MonoString* MonoStringNewFromStd(const std::string& text)
{
    return MonoStringNew(text.c_str());
}

MonoString* MonoStringNewFromBytes(const char* bytes, size_t length)
{
    if (bytes == nullptr)
        return MonoStringNew(nullptr);
    // The std::string supplies the terminator that the bytes may lack.
    return MonoStringNewFromStd(std::string(bytes, length));
}
