// Bindings of FenraEngine.FenraLogWriter (scripting-api/core/FenraLogWriter.cs).

#include "Runtime/ScriptBindings/RegisterAllInternalCalls.h"
#include "Runtime/Scripting/InternalCallRegistry.h"
#include "Runtime/Scripting/MonoIncludes.h"
#include "Runtime/Utilities/Log.h"

namespace
{
    // Runs on whatever thread writes to the managed console.
    void FenraLogWriter_WriteStringToFenraLog(MonoString* text)
    {
        if (text == nullptr)
            return;
        // Mono allocates this UTF-8 copy and the caller owns it, hence the mono_free after
        // printing.
        char* utf8 = mono_string_to_utf8(text);
        if (utf8 == nullptr)
            return;
        // The text goes in as an argument, not as the format, so a script that writes "100%d" gets
        // those characters printed instead of having them read as a conversion.
        PrintConsole("%s", utf8);
        mono_free(utf8);
    }
} // namespace

void RegisterFenraLogWriterBindings()
{
    InternalCalls::Register("FenraEngine.FenraLogWriter::WriteStringToFenraLog", FenraLogWriter_WriteStringToFenraLog);
}
