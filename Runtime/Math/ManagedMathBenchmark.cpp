// The engine's managed math value types against the base library's System.Numerics types doing the same work in
// the same run: vector operators, Lerp, the quaternion product and the rotation of a vector. The managed loops are
// bench/managed/MathBenchmark.cs; each counter is the engine type's time over the System.Numerics time.

#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Threads/CurrentThread.h"

#include <benchmark/benchmark.h>

#include <chrono>

#if !defined(FENRA_MATH_BENCH_ASSEMBLY) || !defined(FENRA_BENCH_ENGINE_ASSEMBLY)
// Built without the managed tools: the benchmarks report that they have nothing to run.
#define FENRA_MATH_BENCH_ASSEMBLY ""
#define FENRA_BENCH_ENGINE_ASSEMBLY ""
#endif

namespace
{
    constexpr int32_t kStepsPerRun = 100000;

    MonoClass* Loops()
    {
        static MonoClass* s_Loops = []() -> MonoClass*
        {
            // One runtime per process, shared with the other managed benchmarks.
            if (!MonoManager::IsRuntimeRunning())
            {
                CurrentThread::RecordAsMainThread();
                if (!MonoManager::InitializeDomain({}, ""))
                    return nullptr;
            }
            if (mono_domain_assembly_open(mono_domain_get(), FENRA_BENCH_ENGINE_ASSEMBLY) == nullptr)
                return nullptr;
            MonoAssembly* assembly = mono_domain_assembly_open(mono_domain_get(), FENRA_MATH_BENCH_ASSEMBLY);
            return assembly != nullptr
                       ? mono_class_from_name(mono_assembly_get_image(assembly), "FenraBenchmarks", "MathLoops")
                       : nullptr;
        }();
        return s_Loops;
    }

    double RunSeconds(MonoMethod* method)
    {
        int32_t count = kStepsPerRun;
        void* args[] = {&count};
        MonoObject* exception = nullptr;
        const auto start = std::chrono::steady_clock::now();
        mono_runtime_invoke(method, nullptr, args, &exception);
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }

    // Both loops run in every iteration, so the ratio compares like with like on a busy machine.
    void CompareWithNumerics(benchmark::State& state, const char* loop, const char* numericsLoop)
    {
        MonoClass* loops = Loops();
        MonoMethod* ours = loops != nullptr ? mono_class_get_method_from_name(loops, loop, 1) : nullptr;
        MonoMethod* theirs = loops != nullptr ? mono_class_get_method_from_name(loops, numericsLoop, 1) : nullptr;
        if (ours == nullptr || theirs == nullptr)
        {
            state.SkipWithError("the math benchmark assembly did not load");
            return;
        }
        RunSeconds(ours);
        RunSeconds(theirs);
        double oursSeconds = 0.0;
        double theirsSeconds = 0.0;
        for (auto _ : state)
        {
            oursSeconds += RunSeconds(ours);
            theirsSeconds += RunSeconds(theirs);
        }
        const double steps = static_cast<double>(state.iterations()) * kStepsPerRun;
        state.counters["engine_ns"] = oursSeconds / steps * 1e9;
        state.counters["numerics_ns"] = theirsSeconds / steps * 1e9;
        state.counters["engine_vs_numerics"] = theirsSeconds > 0.0 ? oursSeconds / theirsSeconds : 0.0;
    }

    void BM_ManagedVector3Operators(benchmark::State& state)
    {
        CompareWithNumerics(state, "Vector3Operators", "NumericsVector3Operators");
    }
    BENCHMARK(BM_ManagedVector3Operators)->Unit(benchmark::kMicrosecond);

    void BM_ManagedVector3Lerp(benchmark::State& state)
    {
        CompareWithNumerics(state, "Vector3Lerp", "NumericsVector3Lerp");
    }
    BENCHMARK(BM_ManagedVector3Lerp)->Unit(benchmark::kMicrosecond);

    void BM_ManagedQuaternionProduct(benchmark::State& state)
    {
        CompareWithNumerics(state, "QuaternionProduct", "NumericsQuaternionProduct");
    }
    BENCHMARK(BM_ManagedQuaternionProduct)->Unit(benchmark::kMicrosecond);

    void BM_ManagedQuaternionRotation(benchmark::State& state)
    {
        CompareWithNumerics(state, "QuaternionRotation", "NumericsQuaternionRotation");
    }
    BENCHMARK(BM_ManagedQuaternionRotation)->Unit(benchmark::kMicrosecond);
} // namespace
