// Camera.main read by a script every frame against a script that keeps the camera in a field, in the same run, over
// a scene of 64 tagged objects ahead of the main camera's (the lookup walks the active tagged objects each time).
// The managed loops are bench/managed/CameraBenchmark.cs.

#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/ObjectTestSupport.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Scripting/MonoIncludes.h"
#include "bench/ManagedLoops.h"

#include <benchmark/benchmark.h>

#if !defined(FENRA_CAMERA_BENCH_ASSEMBLY) || !defined(FENRA_BENCH_DATA_FOLDER)
// Built without the managed tools: the benchmark reports that it has nothing to run.
#define FENRA_CAMERA_BENCH_ASSEMBLY ""
#define FENRA_BENCH_DATA_FOLDER ""
#endif

namespace
{
    constexpr int kTaggedObjectsAhead = 64;
    constexpr uint32_t kOtherTag = 1;
    constexpr uint32_t kMainCameraTag = 5;
    constexpr int32_t kFramesPerRun = 20000;

    // The engine as the player starts it (sharing the script manager another managed benchmark may have made),
    // the scene and the loops' class. They live as long as the process.
    MonoClass* CameraLoopsClass()
    {
        static MonoClass* s_Loops = []() -> MonoClass*
        {
            MonoAssembly* assembly =
                ManagedLoops::OpenWithEngineScripts(FENRA_BENCH_DATA_FOLDER, FENRA_CAMERA_BENCH_ASSEMBLY);
            if (assembly == nullptr)
                return nullptr;
            for (int i = 0; i < kTaggedObjectsAhead; ++i)
                CreateGameObject("Tagged", {"Transform"}).SetTag(kOtherTag);
            Fenra::GameObject& eye = CreateGameObject("Main Camera", {"Transform"});
            AddComponent(eye, Camera::kClassID);
            eye.SetTag(kMainCameraTag);
            return mono_class_from_name(mono_assembly_get_image(assembly), "FenraBenchmarks", "CameraLoops");
        }();
        return s_Loops;
    }

    // Counters: engine_ns per frame with the lookup, cached_ns with the field, engine_vs_cached.
    void BM_ScriptCameraMainAgainstCachedField(benchmark::State& state)
    {
        ManagedLoops::Compare(state, CameraLoopsClass(), "MainEveryFrame", "CachedField", "cached", kFramesPerRun);
    }
    BENCHMARK(BM_ScriptCameraMainAgainstCachedField)->Unit(benchmark::kMicrosecond)->Iterations(1);
} // namespace
