// What scripts pay for the two commonest things they do with engine objects: a transform's position read and
// written back, and the equality of two live handles (`==` between game objects). Each is timed against an empty
// internal call in the same iteration, so the ratios compare like with like on a busy machine. The managed loops
// are bench/managed/ObjectHandleBenchmark.cs.

#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/ObjectTestSupport.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/NativeClassTables.h"
#include "Runtime/Scripting/InternalCallRegistry.h"
#include "Runtime/Scripting/MonoIncludes.h"
#include "Runtime/Scripting/ScriptingObjects.h"
#include "Runtime/Utilities/FileUtilities.h"

#include <benchmark/benchmark.h>

#include <chrono>

#if !defined(FENRA_OBJECT_BENCH_ASSEMBLY) || !defined(FENRA_BENCH_DATA_FOLDER)
// Built without the managed tools: the benchmark reports that it has nothing to run.
#define FENRA_OBJECT_BENCH_ASSEMBLY ""
#define FENRA_BENCH_DATA_FOLDER ""
#endif

namespace
{
    constexpr int32_t kCallsPerRun = 10000;

    void EmptyInternalCall() {}

    struct ObjectLoops
    {
        MonoMethod* emptyCalls = nullptr;
        MonoMethod* positionGetSet = nullptr;
        MonoMethod* equality = nullptr;
        MonoObject* transform = nullptr;
        MonoObject* gameObject = nullptr;
        MonoObject* otherGameObject = nullptr;
    };

    // The engine as the player starts it, with the engine assembly loaded by a script manager so engine objects
    // get their managed handles. The objects live as long as the process.
    const ObjectLoops& LoadedObjectLoops()
    {
        static ObjectLoops s_Loops = []
        {
            ObjectLoops loops;
            ObjectTest::StartClassRegistry();
            Object::CallPostInitializeClasses();
            MessageHandler::BuildTables();
            NativeClassTables::FillFromEngine();
            // One runtime per process, shared with the other managed benchmarks.
            if (!MonoManager::IsRuntimeRunning() && !MonoManager::InitializeDomain({}))
                return loops;
            InternalCalls::Register("FenraBenchmarks.ObjectHandleLoops::EmptyInternalCall", EmptyInternalCall);

            SetBaseDirectory(FENRA_BENCH_DATA_FOLDER);
            auto* manager = static_cast<MonoManager*>(Object::CreateByClassID(MonoManager::kClassID));
            SetGameManager(ManagerSlot::kMonoManager, manager);
            manager->m_AssemblyNames = {"FenraEngine.dll"};
            if (manager->LoadAssemblies(manager->GetAssembliesToLoad()) != AssemblyLoadResult::Success)
                return loops;
            MonoAssembly* assembly = mono_domain_assembly_open(mono_domain_get(), FENRA_OBJECT_BENCH_ASSEMBLY);
            MonoClass* klass = assembly != nullptr ? mono_class_from_name(mono_assembly_get_image(assembly),
                                                                          "FenraBenchmarks", "ObjectHandleLoops")
                                                   : nullptr;
            if (klass == nullptr)
                return loops;

            Fenra::GameObject& gameObject = CreateGameObject("Walker", {"Transform"});
            Fenra::GameObject& other = CreateGameObject("Arrow", {"Transform"});
            Transform* transform = gameObject.GetComponent<Transform>();
            transform->SetPosition(Vector3f(1.0f, 2.0f, 3.0f));
            loops.transform = ObjectToManagedWrapper(transform);
            loops.gameObject = ObjectToManagedWrapper(&gameObject);
            loops.otherGameObject = ObjectToManagedWrapper(&other);
            if (loops.transform == nullptr || loops.gameObject == nullptr || loops.otherGameObject == nullptr)
                return loops;
            loops.emptyCalls = mono_class_get_method_from_name(klass, "RunEmptyInternalCalls", 1);
            loops.positionGetSet = mono_class_get_method_from_name(klass, "RunPositionGetSet", 2);
            loops.equality = mono_class_get_method_from_name(klass, "RunEquality", 3);
            return loops;
        }();
        return s_Loops;
    }

    double RunSeconds(MonoMethod* method, MonoObject* first = nullptr, MonoObject* second = nullptr)
    {
        int32_t count = kCallsPerRun;
        void* args[3] = {};
        int argCount = 0;
        if (first != nullptr)
            args[argCount++] = first;
        if (second != nullptr)
            args[argCount++] = second;
        args[argCount] = &count;
        MonoObject* exception = nullptr;
        const auto start = std::chrono::steady_clock::now();
        mono_runtime_invoke(method, nullptr, args, &exception);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        return exception == nullptr ? seconds : -1.0;
    }

    bool LoopsLoaded(benchmark::State& state, const ObjectLoops& loops, MonoMethod* measured)
    {
        if (loops.emptyCalls != nullptr && measured != nullptr)
            return true;
        state.SkipWithError("the object benchmark assembly or its engine objects did not load");
        return false;
    }

    // Times `measured` and the empty call in every iteration; `name` is the counter prefix.
    void CompareWithEmptyCall(benchmark::State& state, MonoMethod* measured, MonoObject* first, MonoObject* second,
                              const char* name)
    {
        const ObjectLoops& loops = LoadedObjectLoops();
        if (!LoopsLoaded(state, loops, measured))
            return;
        if (RunSeconds(measured, first, second) < 0.0 || RunSeconds(loops.emptyCalls) < 0.0)
        {
            state.SkipWithError("a managed loop raised an exception");
            return;
        }
        double measuredSeconds = 0.0;
        double emptySeconds = 0.0;
        for (auto _ : state)
        {
            measuredSeconds += RunSeconds(measured, first, second);
            emptySeconds += RunSeconds(loops.emptyCalls);
        }
        const double calls = static_cast<double>(state.iterations()) * kCallsPerRun;
        state.counters[std::string(name) + "_ns"] = measuredSeconds / calls * 1e9;
        state.counters["empty_internal_call_ns"] = emptySeconds / calls * 1e9;
        state.counters[std::string(name) + "_vs_empty_call"] =
            emptySeconds > 0.0 ? measuredSeconds / emptySeconds : 0.0;
    }

    void BM_TransformPositionGetSetAgainstEmptyCall(benchmark::State& state)
    {
        const ObjectLoops& loops = LoadedObjectLoops();
        CompareWithEmptyCall(state, loops.positionGetSet, loops.transform, nullptr, "position_get_set");
    }
    BENCHMARK(BM_TransformPositionGetSetAgainstEmptyCall)->Unit(benchmark::kMicrosecond);

    void BM_LiveHandleEqualityAgainstEmptyCall(benchmark::State& state)
    {
        const ObjectLoops& loops = LoadedObjectLoops();
        CompareWithEmptyCall(state, loops.equality, loops.gameObject, loops.otherGameObject, "equality");
    }
    BENCHMARK(BM_LiveHandleEqualityAgainstEmptyCall)->Unit(benchmark::kMicrosecond);
} // namespace
