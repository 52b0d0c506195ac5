// Bindings of FenraEngine.Profiler (scripting-api/core/Profiler.cs). This player has no profiler: it reads as off
// and switching it on is refused with an error.

#include "Runtime/ScriptBindings/RegisterAllInternalCalls.h"
#include "Runtime/Scripting/InternalCallRegistry.h"
#include "Runtime/Scripting/MonoIncludes.h"
#include "Runtime/Utilities/Log.h"

namespace
{
    // Shared by the two setters, so both refusals log the same text.
    constexpr const char* kNotSupported = "Profiler is not supported in this build";

    ScriptingBool Profiler_get_supported()
    {
        return 0;
    }

    ScriptingBool Profiler_get_enabled()
    {
        return 0;
    }

    // The argument is unnamed and unread: whichever value is passed, the message is logged and no
    // state changes, so get_enabled still answers 0 afterwards.
    void Profiler_set_enabled(ScriptingBool)
    {
        FENRA_ERROR(kNotSupported);
    }

    // Answers null, not an empty string; a path given to set_logFile is not kept.
    MonoString* Profiler_get_logFile()
    {
        return nullptr;
    }

    void Profiler_set_logFile(MonoString*)
    {
        FENRA_ERROR(kNotSupported);
    }

    // Sampling calls do nothing and log nothing, unlike the setters, so script code that brackets
    // its work with them runs without filling the log.
    void Profiler_BeginSample(MonoString*) {}

    void Profiler_EndSample() {}

    // A constant 0 that measures nothing.
    uint32_t Profiler_get_usedHeapSize()
    {
        return 0;
    }
} // namespace

// The calls are registered even though they have no profiler behind them, so that scripts naming
// these members still find an implementation.
void RegisterProfilerBindings()
{
    InternalCalls::Register("FenraEngine.Profiler::get_supported", Profiler_get_supported);
    InternalCalls::Register("FenraEngine.Profiler::get_enabled", Profiler_get_enabled);
    InternalCalls::Register("FenraEngine.Profiler::set_enabled", Profiler_set_enabled);
    InternalCalls::Register("FenraEngine.Profiler::get_logFile", Profiler_get_logFile);
    InternalCalls::Register("FenraEngine.Profiler::set_logFile", Profiler_set_logFile);
    InternalCalls::Register("FenraEngine.Profiler::BeginSample", Profiler_BeginSample);
    InternalCalls::Register("FenraEngine.Profiler::EndSample", Profiler_EndSample);
    InternalCalls::Register("FenraEngine.Profiler::get_usedHeapSize", Profiler_get_usedHeapSize);
}
