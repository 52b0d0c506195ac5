// Headless script test host: starts the script host over a data folder, registers the real bindings, loads
// FenraEngine.dll and the managed test assembly, and runs the managed test runner, whose closing line is
// "N passed, N failed". The exit status is 0 only when no test failed.
//     fenra_script_test_host <data folder>

#include "Runtime/BaseClasses/ObjectTestSupport.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Runtime/Mono/NativeClassTables.h"
#include "Runtime/Scripting/InternalCallRegistry.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingObjects.h"
#include "Runtime/Scripting/ScriptingStrings.h"
#include "Runtime/Threads/CurrentThread.h"
#include "Runtime/Utilities/Log.h"

#include <cstdio>
#include <string>

namespace
{
    bool ConsoleAlwaysReady()
    {
        return true;
    }

    // Native ends of the test assembly's FenraEngineTests.NativeHooks: they exercise the binding conventions
    // through the real runtime.
    void NativeHooks_RaiseFenraException(MonoString* message)
    {
        RaiseFenraException("%s", MonoStringToStd(message).c_str());
    }

    void NativeHooks_RaiseNullReference()
    {
        RaiseNullReferenceException();
    }

    MonoString* NativeHooks_RoundTripString(MonoString* text)
    {
        return MonoStringNewFromStd(MonoStringToStd(text));
    }

    MonoString* NativeHooks_StringFromNullText()
    {
        return MonoStringNew(nullptr);
    }

    // An active game object made by the engine, as a level would hold it.
    MonoObject* NativeHooks_CreateGameObject(MonoString* name)
    {
        Fenra::GameObject* gameObject = ObjectTest::Create<Fenra::GameObject>(Fenra::GameObject::kClassID);
        gameObject->Reset();
        gameObject->SetName(MonoStringToStd(name).c_str());
        gameObject->Activate();
        return ObjectToManagedWrapper(gameObject);
    }

    MonoObject* NativeHooks_WrapperOf(int32_t instanceID)
    {
        return InstanceIDToManagedWrapper(instanceID);
    }

    int32_t NativeHooks_TagOf(MonoString* name)
    {
        return ScriptingStringToTag(name);
    }

    void RegisterTestHooks()
    {
        InternalCalls::Register("FenraEngineTests.NativeHooks::TagOf", NativeHooks_TagOf);
        InternalCalls::Register("FenraEngineTests.NativeHooks::CreateGameObject", NativeHooks_CreateGameObject);
        InternalCalls::Register("FenraEngineTests.NativeHooks::WrapperOf", NativeHooks_WrapperOf);
        InternalCalls::Register("FenraEngineTests.NativeHooks::RaiseFenraException", NativeHooks_RaiseFenraException);
        InternalCalls::Register("FenraEngineTests.NativeHooks::RaiseNullReference", NativeHooks_RaiseNullReference);
        InternalCalls::Register("FenraEngineTests.NativeHooks::RoundTripString", NativeHooks_RoundTripString);
        InternalCalls::Register("FenraEngineTests.NativeHooks::StringFromNullText", NativeHooks_StringFromNullText);
    }

    int RunManagedTests(MonoManager& manager)
    {
        MonoClass* runner = manager.FindClassInAssemblies("TestRunner", "FenraEngineTests");
        MonoMethod* run = runner != nullptr ? mono_class_get_method_from_name(runner, "Run", 0) : nullptr;
        if (run == nullptr)
        {
            PrintConsole("The test assembly has no FenraEngineTests.TestRunner.Run()\n");
            return 1;
        }
        MonoObject* failures = CallStaticMonoMethod(run, nullptr);
        if (failures == nullptr)
            return 1;
        return *static_cast<int32_t*>(mono_object_unbox(failures)) == 0 ? 0 : 1;
    }
}

// The Mono runtime keeps its metadata, JIT and thread tables until the process ends and frees none of them at
// exit; only allocations made inside the runtime library are exempt from leak checking.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libmonosgen-2.0.so\n";
}

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: %s <data folder>\n", argv[0]);
        return 2;
    }
    const std::string dataFolder = argv[1];
    CurrentThread::RecordAsMainThread();
    SetConsoleReadyQuery(ConsoleAlwaysReady);
    // The engine's classes and messages, as start-up registers them (with stand-ins for classes without code).
    ObjectTest::StartClassRegistry();
    NativeClassTables::FillFromEngine();

    // As the player does it: the one search folder is the data folder's "Managed".
    const std::string managedFolder = dataFolder + "/Managed";
    if (!MonoManager::InitializeDomain({managedFolder}, managedFolder))
    {
        PrintConsole("   mono intialization failed\n");
        return 1;
    }
    RegisterTestHooks();

    int status = 1;
    {
        MonoManager manager(dataFolder);
        manager.m_AssemblyNames = {"FenraEngine.dll", "", "FenraEngineTests.dll"};
        if (manager.LoadAssemblies(manager.GetAssembliesToLoad()) == AssemblyLoadResult::Success)
            status = RunManagedTests(manager);
        else
            PrintConsole("The test assemblies did not load\n");
    }
    MonoManager::CleanupRuntime();
    return status;
}
