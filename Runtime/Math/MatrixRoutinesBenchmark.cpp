// The vector (SSE) forms of the 4x4 product and general inverse against their portable scalar twins. Each
// benchmark times both forms over the same batch in every iteration and reports the vector form's time, with
// "speedup" = portable time / vector time measured in the same run.

#include "Runtime/Math/MatrixRoutines.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <random>
#include <vector>

namespace
{
    // Both forms of a routine run over the same 256 matrices per benchmark iteration, so a single
    // clock reading spans many calls and its own cost stays small beside them.
    constexpr int kBatch = 256;

    // The seed is fixed, so both forms get the same matrices and a rerun repeats them. Both forms
    // also write to the same out array, each overwriting the other's results.
    struct Batch
    {
        std::vector<float> a, b, out;

        Batch() : a(16 * kBatch), b(16 * kBatch), out(16 * kBatch)
        {
            std::mt19937 generator(1);
            std::uniform_real_distribution<float> element(-10.0f, 10.0f);
            for (int i = 0; i < 16 * kBatch; ++i)
            {
                a[i] = element(generator);
                b[i] = element(generator);
            }
        }
    };

    using Clock = std::chrono::steady_clock;

    template <class Baseline, class Candidate>
    void CompareAgainstBaseline(benchmark::State& state, Baseline baseline, Candidate candidate)
    {
        Batch batch;
        double baselineSeconds = 0.0;
        double candidateSeconds = 0.0;
        for (auto _ : state)
        {
            const Clock::time_point start = Clock::now();
            for (int i = 0; i < kBatch; ++i)
                baseline(batch, i);
            // The clobber counts as a read and write of memory for the compiler, so the batch's
            // stores are not moved past the next clock reading.
            benchmark::ClobberMemory();
            const Clock::time_point middle = Clock::now();
            for (int i = 0; i < kBatch; ++i)
                candidate(batch, i);
            benchmark::ClobberMemory();
            const Clock::time_point end = Clock::now();

            const double candidateTime = std::chrono::duration<double>(end - middle).count();
            baselineSeconds += std::chrono::duration<double>(middle - start).count();
            candidateSeconds += candidateTime;
            // Google Benchmark reports this value only because the registrations below ask for
            // UseManualTime; otherwise the portable form's share would be counted too.
            state.SetIterationTime(candidateTime);
        }
        benchmark::DoNotOptimize(batch.out.data());
        state.SetItemsProcessed(state.iterations() * kBatch);
        // The guard avoids a division by zero when no time was measured. Totals of 6 ms portable
        // and 2 ms vector give a speedup of 3.
        if (candidateSeconds > 0.0)
            state.counters["speedup"] = baselineSeconds / candidateSeconds;
    }

    void BM_MultiplyMatrices4x4(benchmark::State& state)
    {
        CompareAgainstBaseline(
            state, [](Batch& b, int i) { MultiplyMatrices4x4_VFP(&b.a[16 * i], &b.b[16 * i], &b.out[16 * i]); },
            [](Batch& b, int i) { MultiplyMatrices4x4_NEON(&b.a[16 * i], &b.b[16 * i], &b.out[16 * i]); });
    }
    BENCHMARK(BM_MultiplyMatrices4x4)->UseManualTime();

#if FENRA_MATH_SSE
    // Only a is inverted here. The success flag is ignored, since a rejected matrix still gets its
    // output written.
    void BM_InvertMatrix4x4_Full(benchmark::State& state)
    {
        CompareAgainstBaseline(
            state, [](Batch& b, int i) { InvertMatrix4x4_FullScalar(&b.a[16 * i], &b.out[16 * i]); },
            [](Batch& b, int i) { InvertMatrix4x4_FullSSE(&b.a[16 * i], &b.out[16 * i]); });
    }
    BENCHMARK(BM_InvertMatrix4x4_Full)->UseManualTime();
#endif
} // namespace
