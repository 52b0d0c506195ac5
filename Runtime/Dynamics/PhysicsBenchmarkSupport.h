#pragma once
// What the benchmarks share: the count of heap allocations the benchmark program made so far, in all and on the
// calling thread (its operator new, bench/AllocationCounting.cpp, counts them), and the run of an engine world
// against a bare Bullet world in the same benchmark.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>

namespace PhysicsBenchmark
{
    uint64_t AllocationCount();
    /// The allocations of the calling thread only, for figures that other threads' work would blur.
    uint64_t ThreadAllocationCount();

    /// Steps both worlds (each with Step() and Lift(), which puts its bodies back where they started) once through
    /// the warm-up, then in turn for the benchmark's iterations, lifting both every `stepsPerLift` steps. Reports
    /// the engine's time per step, "engine_share" = (engine time - bare time) / bare time and
    /// "allocations_per_step" outside the lifts.
    template <class Engine, class Bare>
    void StepAgainstBare(benchmark::State& state, Engine& engine, Bare& bare, int stepsPerLift)
    {
        using Clock = std::chrono::steady_clock;
        // Pools, pair caches and contact records reach their steady sizes.
        for (int i = 0; i < stepsPerLift; ++i)
        {
            engine.Step();
            bare.Step();
        }
        engine.Lift();
        bare.Lift();
        double engineSeconds = 0.0;
        double bareSeconds = 0.0;
        int64_t steps = 0;
        const uint64_t allocationsBefore = AllocationCount();
        uint64_t liftAllocations = 0;
        for (auto _ : state)
        {
            if (steps > 0 && steps % stepsPerLift == 0)
            {
                const uint64_t before = AllocationCount();
                engine.Lift();
                bare.Lift();
                liftAllocations += AllocationCount() - before;
            }
            const Clock::time_point start = Clock::now();
            engine.Step();
            const Clock::time_point middle = Clock::now();
            bare.Step();
            const Clock::time_point end = Clock::now();
            const double engineTime = std::chrono::duration<double>(middle - start).count();
            engineSeconds += engineTime;
            bareSeconds += std::chrono::duration<double>(end - middle).count();
            state.SetIterationTime(engineTime);
            ++steps;
        }
        const uint64_t allocations = AllocationCount() - allocationsBefore - liftAllocations;
        if (bareSeconds > 0.0)
            state.counters["engine_share"] = (engineSeconds - bareSeconds) / bareSeconds;
        state.counters["allocations_per_step"] = steps > 0 ? double(allocations) / double(steps) : 0.0;
    }
} // namespace PhysicsBenchmark
