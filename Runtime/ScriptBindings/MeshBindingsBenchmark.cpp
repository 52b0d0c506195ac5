// A script that sets a 10,000-vertex mesh's positions and reads them back (Mesh.vertices through its bindings),
// against copying the same bytes in and out with memcpy, in the same iteration. The managed loop is
// bench/managed/MeshBenchmark.cs.

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/ObjectTestSupport.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Scripting/MonoIncludes.h"
#include "bench/ManagedLoops.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <vector>

#if !defined(FENRA_MESH_BENCH_ASSEMBLY) || !defined(FENRA_BENCH_DATA_FOLDER)
// Built without the managed tools: the benchmark reports that it has nothing to run.
#define FENRA_MESH_BENCH_ASSEMBLY ""
#define FENRA_BENCH_DATA_FOLDER ""
#endif

namespace
{
    constexpr size_t kVertexCount = 10000;
    constexpr int32_t kMeshStepsPerRun = 1000;

    // The engine as the player starts it (sharing the script manager another managed benchmark may have made) and
    // the loop; both live as long as the process.
    MonoMethod* SetAndGetLoop()
    {
        static MonoMethod* s_Loop = []() -> MonoMethod*
        {
            MonoAssembly* assembly =
                ManagedLoops::OpenWithEngineScripts(FENRA_BENCH_DATA_FOLDER, FENRA_MESH_BENCH_ASSEMBLY);
            MonoClass* loops = assembly != nullptr ? mono_class_from_name(mono_assembly_get_image(assembly),
                                                                          "FenraBenchmarks", "MeshLoops")
                                                   : nullptr;
            return loops != nullptr ? mono_class_get_method_from_name(loops, "SetAndGetVertices", 1) : nullptr;
        }();
        return s_Loop;
    }

    // Seconds of the managed loop, or -1 when it raised.
    double RunManaged(MonoMethod* loop, int32_t steps)
    {
        void* args[] = {&steps};
        MonoObject* exception = nullptr;
        const auto start = std::chrono::steady_clock::now();
        MonoObject* value = mono_runtime_invoke(loop, nullptr, args, &exception);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        return exception == nullptr && value != nullptr ? seconds : -1.0;
    }

    // What the binding cannot avoid: the positions copied into the mesh and out into a new array.
    double RunCopies(const std::vector<Vector3f>& source, std::vector<Vector3f>& stored, int32_t steps)
    {
        const auto start = std::chrono::steady_clock::now();
        for (int32_t i = 0; i < steps; ++i)
        {
            std::memcpy(stored.data(), source.data(), source.size() * sizeof(Vector3f));
            std::vector<Vector3f> read(stored.size());
            std::memcpy(read.data(), stored.data(), stored.size() * sizeof(Vector3f));
            benchmark::DoNotOptimize(read.data());
        }
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }

    // Counters: script_ns and memcpy_ns per set-and-get of the 10,000 positions, and script_vs_memcpy.
    void BM_ScriptMeshVerticesAgainstMemcpy(benchmark::State& state)
    {
        MonoMethod* loop = SetAndGetLoop();
        if (loop == nullptr || RunManaged(loop, kMeshStepsPerRun) < 0.0)
        {
            state.SkipWithError("the mesh benchmark assembly did not load or its loop raised");
            return;
        }
        std::vector<Vector3f> source(kVertexCount, Vector3f(1.0f, 2.0f, 3.0f));
        std::vector<Vector3f> stored(kVertexCount);
        double managedSeconds = 0.0;
        double copySeconds = 0.0;
        for (auto _ : state)
        {
            managedSeconds += RunManaged(loop, kMeshStepsPerRun);
            copySeconds += RunCopies(source, stored, kMeshStepsPerRun);
        }
        const double steps = static_cast<double>(state.iterations()) * kMeshStepsPerRun;
        state.counters["script_ns"] = managedSeconds / steps * 1e9;
        state.counters["memcpy_ns"] = copySeconds / steps * 1e9;
        state.counters["script_vs_memcpy"] = copySeconds > 0.0 ? managedSeconds / copySeconds : 0.0;
    }
    BENCHMARK(BM_ScriptMeshVerticesAgainstMemcpy)->Unit(benchmark::kMicrosecond)->Iterations(1);
} // namespace
