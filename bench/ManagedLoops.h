#pragma once
// Helpers of the managed benchmarks: the one runtime they share, a class of a benchmark assembly, and two managed
// loops of the same work timed against each other in one run. A loop is a static method taking the step count.

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/ObjectTestSupport.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/NativeClassTables.h"
#include "Runtime/Scripting/MonoIncludes.h"
#include "Runtime/Threads/CurrentThread.h"
#include "Runtime/Utilities/FileUtilities.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <string>

namespace ManagedLoops
{
    /// The class of the benchmark assembly (compiled against the engine assembly, loaded first); null when either
    /// does not load. The runtime is started once per process and shared by every managed benchmark.
    inline MonoClass* LoadClass(const char* engineAssembly, const char* assembly, const char* className)
    {
        if (!MonoManager::IsRuntimeRunning())
        {
            CurrentThread::RecordAsMainThread();
            if (!MonoManager::InitializeDomain({}))
                return nullptr;
        }
        if (mono_domain_assembly_open(mono_domain_get(), engineAssembly) == nullptr)
            return nullptr;
        MonoAssembly* loaded = mono_domain_assembly_open(mono_domain_get(), assembly);
        return loaded != nullptr ? mono_class_from_name(mono_assembly_get_image(loaded), "FenraBenchmarks", className)
                                 : nullptr;
    }

    /// The engine's scripts as the player starts them (the classes, message tables and native class table, the
    /// runtime and a script manager holding the engine assembly from the data folder), shared with any managed
    /// benchmark that started them first, then the benchmark assembly opened; null when any of it fails.
    inline MonoAssembly* OpenWithEngineScripts(const char* dataFolder, const char* assembly)
    {
        ObjectTest::StartClassRegistry();
        if (GetMonoManagerPtr() == nullptr)
        {
            Object::CallPostInitializeClasses();
            MessageHandler::BuildTables();
            NativeClassTables::FillFromEngine();
            if (!MonoManager::IsRuntimeRunning() && !MonoManager::InitializeDomain({}))
                return nullptr;
            SetBaseDirectory(dataFolder);
            auto* manager = static_cast<MonoManager*>(Object::CreateByClassID(MonoManager::kClassID));
            SetGameManager(ManagerSlot::kMonoManager, manager);
            manager->m_AssemblyNames = {"FenraEngine.dll"};
            if (manager->LoadAssemblies(manager->GetAssembliesToLoad()) != AssemblyLoadResult::Success)
                return nullptr;
        }
        return mono_domain_assembly_open(mono_domain_get(), assembly);
    }

    inline double RunSeconds(MonoMethod* loop, int32_t steps)
    {
        void* args[] = {&steps};
        MonoObject* exception = nullptr;
        const auto start = std::chrono::steady_clock::now();
        mono_runtime_invoke(loop, nullptr, args, &exception);
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }

    /// Both loops run in every iteration, so the ratio compares like with like on a busy machine. Counters:
    /// engine_ns, <baseline>_ns per step, and engine_vs_<baseline>.
    inline void Compare(benchmark::State& state, MonoClass* loops, const char* loop, const char* baselineLoop,
                        const std::string& baselineName, int32_t steps)
    {
        MonoMethod* ours = loops != nullptr ? mono_class_get_method_from_name(loops, loop, 1) : nullptr;
        MonoMethod* theirs = loops != nullptr ? mono_class_get_method_from_name(loops, baselineLoop, 1) : nullptr;
        if (ours == nullptr || theirs == nullptr)
        {
            state.SkipWithError("the benchmark assembly did not load");
            return;
        }
        RunSeconds(ours, steps);
        RunSeconds(theirs, steps);
        double oursSeconds = 0.0;
        double theirsSeconds = 0.0;
        for (auto _ : state)
        {
            oursSeconds += RunSeconds(ours, steps);
            theirsSeconds += RunSeconds(theirs, steps);
        }
        const double total = static_cast<double>(state.iterations()) * steps;
        state.counters["engine_ns"] = oursSeconds / total * 1e9;
        state.counters[baselineName + "_ns"] = theirsSeconds / total * 1e9;
        state.counters["engine_vs_" + baselineName] = theirsSeconds > 0.0 ? oursSeconds / theirsSeconds : 0.0;
    }
} // namespace ManagedLoops
