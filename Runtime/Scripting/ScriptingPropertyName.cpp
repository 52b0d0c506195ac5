/*
 * Interns a managed string as a property name by handing Init a zero-terminated narrow copy, built
 * on the stack when the name is short ASCII and by MonoStringToStd otherwise.
 */
#include "Runtime/Scripting/ScriptingPropertyName.h"

#include "Runtime/Scripting/MonoIncludes.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingStrings.h"

#include <cstddef>
#include <string>

namespace
{
    constexpr size_t kStackNameLength = 255;
} // namespace

FastPropertyName ScriptingStringToPropertyName(MonoString* name)
{
    FastPropertyName result;
    if (name == nullptr)
    {
        RaiseNullReferenceException();
        return result;
    }
    // Most names are short ASCII: no allocation for them.
    const size_t length = static_cast<size_t>(mono_string_length(name));
    const mono_unichar2* chars = mono_string_chars(name);
    // 255 units plus the terminator just fill the buffer. A name of 256 units starts out false, so
    // it skips the scan and takes the UTF-8 path.
    bool ascii = length <= kStackNameLength;
    for (size_t i = 0; ascii && i < length; ++i)
        ascii = chars[i] < 128;
    if (ascii)
    {
        char buffer[kStackNameLength + 1];
        for (size_t i = 0; i < length; ++i)
            buffer[i] = static_cast<char>(chars[i]);
        buffer[length] = '\0';
        result.Init(buffer);
        return result;
    }
    const std::string utf8 = MonoStringToStd(name);
    result.Init(utf8.c_str());
    return result;
}
