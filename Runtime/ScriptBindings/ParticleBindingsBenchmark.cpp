// A script that reads every particle of a full emitter (ParticleEmitter.particles through its binding: 16250
// particles converted to the scripts' 60-byte form in a new array), against copying 16250 x 60 bytes into a new
// buffer with memcpy, in the same iteration. The managed loop is bench/managed/ParticleBenchmark.cs.

#include "Runtime/Filters/Particles/ParticleEmitter.h"
#include "Runtime/Scripting/MonoIncludes.h"
#include "bench/ManagedLoops.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <vector>

#if !defined(FENRA_PARTICLE_BENCH_ASSEMBLY) || !defined(FENRA_BENCH_DATA_FOLDER)
// Built without the managed tools: the benchmark reports that it has nothing to run.
#define FENRA_PARTICLE_BENCH_ASSEMBLY ""
#define FENRA_BENCH_DATA_FOLDER ""
#endif

namespace
{
    constexpr int32_t kParticleReadsPerRun = 20;

    // The engine as the player starts it (sharing the script manager another managed benchmark may have made) and
    // the loop; both live as long as the process.
    MonoMethod* GetParticlesLoop()
    {
        static MonoMethod* s_Loop = []() -> MonoMethod*
        {
            MonoAssembly* assembly =
                ManagedLoops::OpenWithEngineScripts(FENRA_BENCH_DATA_FOLDER, FENRA_PARTICLE_BENCH_ASSEMBLY);
            MonoClass* loops = assembly != nullptr ? mono_class_from_name(mono_assembly_get_image(assembly),
                                                                          "FenraBenchmarks", "ParticleLoops")
                                                   : nullptr;
            return loops != nullptr ? mono_class_get_method_from_name(loops, "GetParticles", 1) : nullptr;
        }();
        return s_Loop;
    }

    // Seconds of the managed loop, or -1 when it raised or did not read the whole emitter back.
    double RunParticleReads(MonoMethod* loop, int32_t steps)
    {
        void* args[] = {&steps};
        MonoObject* exception = nullptr;
        const auto start = std::chrono::steady_clock::now();
        MonoObject* value = mono_runtime_invoke(loop, nullptr, args, &exception);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (exception != nullptr || value == nullptr)
            return -1.0;
        return *static_cast<float*>(mono_object_unbox(value)) >= 0.0f ? seconds : -1.0;
    }

    // What the binding cannot avoid: the particles' bytes copied out into a new buffer.
    double RunParticleCopies(const std::vector<ManagedParticle>& source, int32_t steps)
    {
        const auto start = std::chrono::steady_clock::now();
        for (int32_t i = 0; i < steps; ++i)
        {
            std::vector<ManagedParticle> read(source.size());
            std::memcpy(read.data(), source.data(), source.size() * sizeof(ManagedParticle));
            benchmark::DoNotOptimize(read.data());
        }
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }

    // Counters: script_ns and memcpy_ns per read of the 16250 particles, and script_vs_memcpy.
    void BM_ScriptGetParticlesAgainstMemcpy(benchmark::State& state)
    {
        MonoMethod* loop = GetParticlesLoop();
        if (loop == nullptr || RunParticleReads(loop, kParticleReadsPerRun) < 0.0)
        {
            state.SkipWithError("the particle benchmark assembly did not load or its loop failed");
            return;
        }
        const std::vector<ManagedParticle> source(kMaxParticleCount, ManagedParticle{});
        double managedSeconds = 0.0;
        double copySeconds = 0.0;
        for (auto _ : state)
        {
            managedSeconds += RunParticleReads(loop, kParticleReadsPerRun);
            copySeconds += RunParticleCopies(source, kParticleReadsPerRun);
        }
        const double steps = static_cast<double>(state.iterations()) * kParticleReadsPerRun;
        state.counters["script_ns"] = managedSeconds / steps * 1e9;
        state.counters["memcpy_ns"] = copySeconds / steps * 1e9;
        state.counters["script_vs_memcpy"] = copySeconds > 0.0 ? managedSeconds / copySeconds : 0.0;
    }
    BENCHMARK(BM_ScriptGetParticlesAgainstMemcpy)->Unit(benchmark::kMicrosecond)->Iterations(20);
} // namespace
