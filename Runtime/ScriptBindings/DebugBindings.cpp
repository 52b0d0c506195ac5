// Bindings of FenraEngine.Debug (scripting-api/core/Debug.cs).

#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/ScriptBindings/RegisterAllInternalCalls.h"
#include "Runtime/Scripting/InternalCallRegistry.h"
#include "Runtime/Scripting/MonoIncludes.h"
#include "Runtime/Scripting/MonoLayouts.h"
#include "Runtime/Scripting/ScriptingStrings.h"
#include "Runtime/Utilities/Log.h"
#include "Runtime/Utilities/ScratchString.h"

namespace
{
    // Script log entries report this location; scripts and tools match on it.
    const char* const kDebugSourcePath = "Runtime/ExportGenerated/iPhonePlayer-armv7/FenraEngineDebug";
    constexpr int32_t kDebugSourceLine = 34;

    uint32_t ScriptLogLevelToMode(int32_t level)
    {
        switch (level)
        {
            case 0:
                return 0x4400;
            case 1:
                return 0x4200;
            default:
                return 0x4100;
        }
    }

    void Debug_Internal_Log(int32_t level, MonoString* message, MonoObject* context)
    {
        // The context lends its stored ID even when its object was destroyed: the entry still names it.
        const int32_t instanceID = MonoLayouts::GetInstanceIDOfManagedObject(context);
        // Scripts log from their frames: the text goes into a pooled string.
        ScratchString text;
        MonoStringToStd(message, text.Get());
        LogEntryToConsole(text.Get().c_str(), 0, kDebugSourcePath, kDebugSourceLine, ScriptLogLevelToMode(level),
                          instanceID, 0);
    }

    // Without build settings (no data read yet) the build counts as a release build.
    ScriptingBool Debug_get_isDebugBuild()
    {
        const BuildSettings* settings = GetBuildSettingsPtr();
        return settings != nullptr && settings->IsDebugBuild() ? 1 : 0;
    }

    // The player draws no debug lines and has no debugger to break into.
    void Debug_INTERNAL_CALL_DrawLine(const MonoLayouts::ScriptingVector3*, const MonoLayouts::ScriptingVector3*,
                                      const MonoLayouts::ScriptingColor*, float)
    {
    }
    void Debug_Break() {}
    void Debug_DebugBreak() {}
} // namespace

void RegisterDebugBindings()
{
    InternalCalls::Register("FenraEngine.Debug::Internal_Log", Debug_Internal_Log);
    InternalCalls::Register("FenraEngine.Debug::INTERNAL_CALL_DrawLine", Debug_INTERNAL_CALL_DrawLine);
    InternalCalls::Register("FenraEngine.Debug::get_isDebugBuild", Debug_get_isDebugBuild);
    InternalCalls::Register("FenraEngine.Debug::Break", Debug_Break);
    InternalCalls::Register("FenraEngine.Debug::DebugBreak", Debug_DebugBreak);
}
