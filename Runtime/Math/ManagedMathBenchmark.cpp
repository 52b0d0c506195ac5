// The engine's managed math value types against the base library's System.Numerics types doing the same work in
// the same run: vector operators, Lerp, the quaternion product and the rotation of a vector. The managed loops are
// bench/managed/MathBenchmark.cs; each counter is the engine type's time over the System.Numerics time.

#include "bench/ManagedLoops.h"

#include <benchmark/benchmark.h>

#if !defined(FENRA_MATH_BENCH_ASSEMBLY) || !defined(FENRA_BENCH_ENGINE_ASSEMBLY)
// Built without the managed tools: the benchmarks report that they have nothing to run.
#define FENRA_MATH_BENCH_ASSEMBLY ""
#define FENRA_BENCH_ENGINE_ASSEMBLY ""
#endif

namespace
{
    constexpr int32_t kStepsPerRun = 100000;

    void CompareWithNumerics(benchmark::State& state, const char* loop, const char* numericsLoop)
    {
        static MonoClass* s_Loops =
            ManagedLoops::LoadClass(FENRA_BENCH_ENGINE_ASSEMBLY, FENRA_MATH_BENCH_ASSEMBLY, "MathLoops");
        ManagedLoops::Compare(state, s_Loops, loop, numericsLoop, "numerics", kStepsPerRun);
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
