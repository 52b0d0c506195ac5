// Bindings of FenraEngine.Application (scripting-api/platform/Application.cs): the log hook.

#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Runtime/ScriptBindings/RegisterAllInternalCalls.h"
#include "Runtime/Scripting/InternalCallRegistry.h"
#include "Runtime/Scripting/ScriptingStrings.h"
#include "Runtime/Threads/CurrentThread.h"
#include "Runtime/Utilities/Log.h"

namespace
{
    // The log dispatcher's re-entry guard stays set while this runs, so whatever the managed handler logs
    // (its own Debug calls, the report of its exception) is dropped rather than sent round again.
    void ForwardLogToScripts(const std::string& message, const std::string& stackTrace, LogType type)
    {
        MonoManager* manager = GetMonoManagerPtr();
        if (manager == nullptr || !MonoManager::IsRuntimeRunning())
            return;
        MonoMethod* callback = manager->GetCommonClasses().callLogCallback;
        if (callback == nullptr)
            return;
        if (!CurrentThread::IsMainThread())
            mono_thread_attach(mono_get_root_domain());

        int32_t logType = static_cast<int32_t>(type);
        void* args[] = {MonoStringNewFromStd(message), MonoStringNewFromStd(stackTrace), &logType};
        CallStaticMonoMethod(callback, args);
    }

    void Application_SetLogCallbackDefined(ScriptingBool defined, ScriptingBool threaded)
    {
        SetLogCallback(defined != 0 ? ForwardLogToScripts : nullptr, threaded != 0);
    }
} // namespace

void RegisterApplicationBindings()
{
    InternalCalls::Register("FenraEngine.Application::SetLogCallbackDefined", Application_SetLogCallbackDefined);
}
