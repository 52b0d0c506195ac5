// The game's touch query from a script, Physics.Raycast(ray, out hit, 1000) through its overloads and the
// binding, against PhysicsManager::Raycast of the same rays in the same iteration, over a 20 x 20 board of boxes;
// and the bytes one scripted ray cast allocates (0 expected). The managed loops are bench/managed/PhysicsBenchmark.cs.

#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/ObjectTestSupport.h"
#include "Runtime/Dynamics/BoxCollider.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Scripting/MonoIncludes.h"
#include "Runtime/Scripting/ScriptingObjects.h"
#include "bench/ManagedLoops.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

#if !defined(FENRA_PHYSICS_BENCH_ASSEMBLY) || !defined(FENRA_BENCH_DATA_FOLDER)
// Built without the managed tools: the benchmarks report that they have nothing to run.
#define FENRA_PHYSICS_BENCH_ASSEMBLY ""
#define FENRA_BENCH_DATA_FOLDER ""
#endif

namespace
{
    constexpr int kSide = 20;
    constexpr int32_t kRaysPerRun = 4000;
    const Vector3f kCamera(9.5f, 25.0f, -12.0f);

    struct PhysicsLoops
    {
        MonoMethod* raycasts = nullptr;
        MonoMethod* bytesPerCall = nullptr;
        PhysicsManager* physics = nullptr;
        std::vector<Ray> rays;
    };

    // The engine as the player starts it (sharing the script manager another managed benchmark may have made),
    // a physics world holding the board, and the loops. They live as long as the process.
    const PhysicsLoops& LoadedPhysicsLoops()
    {
        static PhysicsLoops s_Loops = []
        {
            PhysicsLoops loops;
            MonoAssembly* assembly =
                ManagedLoops::OpenWithEngineScripts(FENRA_BENCH_DATA_FOLDER, FENRA_PHYSICS_BENCH_ASSEMBLY);
            MonoClass* klass = assembly != nullptr ? mono_class_from_name(mono_assembly_get_image(assembly),
                                                                          "FenraBenchmarks", "PhysicsLoops")
                                                   : nullptr;
            if (klass == nullptr)
                return loops;

            loops.physics = static_cast<PhysicsManager*>(Object::CreateByClassID(PhysicsManager::kClassID));
            loops.physics->Reset();
            SetGameManager(ManagerSlot::kPhysicsManager, loops.physics);
            loops.physics->AfterLoad(AfterLoadMode::Default);
            for (int x = 0; x < kSide; ++x)
                for (int z = 0; z < kSide; ++z)
                {
                    Fenra::GameObject& cell = CreateGameObject("Cell", {"Transform"});
                    cell.GetComponent<Transform>()->SetPosition(Vector3f(float(x), 0.0f, float(z)));
                    AddComponent(cell, BoxCollider::kClassID);
                    loops.rays.push_back(Ray(kCamera, Normalize(Vector3f(float(x), 0.5f, float(z)) - kCamera)));
                }
            loops.raycasts = mono_class_get_method_from_name(klass, "TouchRaycasts", 1);
            loops.bytesPerCall = mono_class_get_method_from_name(klass, "TouchRaycastBytesPerCall", 1);
            return loops;
        }();
        return s_Loops;
    }

    // Seconds of one managed loop, or -1 when it raised.
    double RunManaged(MonoMethod* loop, int32_t count, float* result = nullptr)
    {
        void* args[] = {&count};
        MonoObject* exception = nullptr;
        const auto start = std::chrono::steady_clock::now();
        MonoObject* value = mono_runtime_invoke(loop, nullptr, args, &exception);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (exception != nullptr || value == nullptr)
            return -1.0;
        if (result != nullptr)
            *result = *static_cast<float*>(mono_object_unbox(value));
        return seconds;
    }

    double RunNative(const PhysicsLoops& loops, int32_t count, float& sum)
    {
        RaycastHit hit;
        const auto start = std::chrono::steady_clock::now();
        for (int32_t i = 0; i < count; ++i)
            if (loops.physics->Raycast(loops.rays[static_cast<size_t>(i) % loops.rays.size()], 1000.0f, hit,
                                       static_cast<uint32_t>(-5)))
                sum += hit.distance;
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }

    bool Loaded(benchmark::State& state, const PhysicsLoops& loops)
    {
        if (loops.raycasts != nullptr && loops.bytesPerCall != nullptr)
            return true;
        state.SkipWithError("the physics benchmark assembly or its world did not load");
        return false;
    }

    // Counters: script_ns and native_ns per ray, script_vs_native, and bytes_per_call of the scripted cast.
    void BM_ScriptTouchRaycastAgainstNative(benchmark::State& state)
    {
        const PhysicsLoops& loops = LoadedPhysicsLoops();
        if (!Loaded(state, loops))
            return;
        float managedSum = 0.0f;
        float nativeSum = 0.0f;
        if (RunManaged(loops.raycasts, kRaysPerRun, &managedSum) < 0.0)
        {
            state.SkipWithError("the managed loop raised an exception");
            return;
        }
        RunNative(loops, kRaysPerRun, nativeSum);
        double managedSeconds = 0.0;
        double nativeSeconds = 0.0;
        for (auto _ : state)
        {
            managedSeconds += RunManaged(loops.raycasts, kRaysPerRun, &managedSum);
            nativeSeconds += RunNative(loops, kRaysPerRun, nativeSum);
        }
        benchmark::DoNotOptimize(nativeSum);
        float bytes = -1.0f;
        RunManaged(loops.bytesPerCall, kRaysPerRun, &bytes);
        const double rays = static_cast<double>(state.iterations()) * kRaysPerRun;
        state.counters["script_ns"] = managedSeconds / rays * 1e9;
        state.counters["native_ns"] = nativeSeconds / rays * 1e9;
        state.counters["script_vs_native"] = nativeSeconds > 0.0 ? managedSeconds / nativeSeconds : 0.0;
        state.counters["bytes_per_call"] = bytes;
    }
    BENCHMARK(BM_ScriptTouchRaycastAgainstNative)->Unit(benchmark::kMicrosecond);
} // namespace
