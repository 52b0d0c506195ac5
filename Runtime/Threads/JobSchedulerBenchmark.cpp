// The cost of handing 100 tiny jobs to the scheduler and waiting for them, against running the same jobs in a loop
// on the calling thread: the ratio is the overhead a job must outweigh to be worth submitting. And 100 jobs of some
// 20 microseconds each, the size of a skinned mesh's share, timed on the calling thread alone and through the
// scheduler in the same iteration: "speedup" is how many threads' worth of work the scheduler delivers.
#include "Runtime/Threads/JobScheduler.h"
#include "Runtime/Threads/ProcessorCount.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

namespace
{
    constexpr int kJobCount = 100;

    struct TinyJob
    {
        uint32_t seed;

        static uint32_t Run(void* userData)
        {
            uint32_t h = static_cast<TinyJob*>(userData)->seed;
            for (int i = 0; i < 16; ++i)
                h = h * 2654435761u + 0x9E3779B9u;
            return h;
        }
    };

    std::vector<TinyJob> MakeJobs()
    {
        std::vector<TinyJob> jobs(kJobCount);
        for (int i = 0; i < kJobCount; ++i)
            jobs[i].seed = static_cast<uint32_t>(i);
        return jobs;
    }

    void SequentialLoop(benchmark::State& state)
    {
        std::vector<TinyJob> jobs = MakeJobs();
        std::vector<uint32_t> results(kJobCount);
        for (auto _ : state)
        {
            for (int i = 0; i < kJobCount; ++i)
                results[i] = TinyJob::Run(&jobs[i]);
            benchmark::DoNotOptimize(results.data());
            benchmark::ClobberMemory();
        }
        state.SetItemsProcessed(state.iterations() * kJobCount);
    }

    void SubmitAndWait(benchmark::State& state)
    {
        // Argument -1 stands for the engine's own choice, one worker per processor beyond the first.
        const int32_t workers = state.range(0) < 0 ? std::max(GetProcessorCount() - 1, 0) : int32_t(state.range(0));
        JobScheduler scheduler(workers);
        std::vector<TinyJob> jobs = MakeJobs();
        std::vector<uint32_t> results(kJobCount);
        for (auto _ : state)
        {
            const int32_t group = scheduler.BeginGroup();
            for (int i = 0; i < kJobCount; ++i)
                scheduler.SubmitJobOrRun(group, TinyJob::Run, &jobs[i], &results[i]);
            scheduler.WaitForGroup(group);
            benchmark::DoNotOptimize(results.data());
            benchmark::ClobberMemory();
        }
        state.counters["workers"] = scheduler.GetWorkerCount();
        state.SetItemsProcessed(state.iterations() * kJobCount);
    }

    struct MediumJob
    {
        uint32_t seed;

        static uint32_t Run(void* userData)
        {
            // A dependent chain the compiler cannot shorten: about 20 microseconds on a 2 GHz core.
            uint32_t h = static_cast<MediumJob*>(userData)->seed;
            for (int i = 0; i < 12000; ++i)
                h = (h ^ (h >> 13)) * 2654435761u + static_cast<uint32_t>(i);
            return h;
        }
    };

    void MediumJobsVsCallingThread(benchmark::State& state)
    {
        const int32_t workers = state.range(0) < 0 ? std::max(GetProcessorCount() - 1, 0) : int32_t(state.range(0));
        JobScheduler scheduler(workers);
        // The calling thread alone is a scheduler without workers: it calls each job through its function pointer
        // as the workers do. A plain loop over the inlined job would let the compiler interleave the jobs' chains
        // and time work no scheduler ever runs.
        JobScheduler alone(0);
        std::vector<MediumJob> jobs(kJobCount);
        for (int i = 0; i < kJobCount; ++i)
            jobs[i].seed = static_cast<uint32_t>(i);
        std::vector<uint32_t> results(kJobCount);
        using Clock = std::chrono::steady_clock;
        double aloneSeconds = 0;
        double scheduledSeconds = 0;
        for (auto _ : state)
        {
            const Clock::time_point start = Clock::now();
            const int32_t aloneGroup = alone.BeginGroup();
            for (int i = 0; i < kJobCount; ++i)
                alone.SubmitJobOrRun(aloneGroup, MediumJob::Run, &jobs[i], &results[i]);
            alone.WaitForGroup(aloneGroup);
            benchmark::DoNotOptimize(results.data());
            benchmark::ClobberMemory();
            const Clock::time_point middle = Clock::now();
            const int32_t group = scheduler.BeginGroup();
            for (int i = 0; i < kJobCount; ++i)
                scheduler.SubmitJobOrRun(group, MediumJob::Run, &jobs[i], &results[i]);
            scheduler.WaitForGroup(group);
            benchmark::DoNotOptimize(results.data());
            benchmark::ClobberMemory();
            const Clock::time_point end = Clock::now();
            const double scheduled = std::chrono::duration<double>(end - middle).count();
            aloneSeconds += std::chrono::duration<double>(middle - start).count();
            scheduledSeconds += scheduled;
            state.SetIterationTime(scheduled);
        }
        state.counters["workers"] = scheduler.GetWorkerCount();
        if (scheduledSeconds > 0)
            state.counters["speedup"] = aloneSeconds / scheduledSeconds;
        state.SetItemsProcessed(state.iterations() * kJobCount);
    }
} // namespace

BENCHMARK(SequentialLoop);
BENCHMARK(SubmitAndWait)->Arg(-1)->Arg(1)->Arg(3)->UseRealTime();
BENCHMARK(MediumJobsVsCallingThread)->Arg(-1)->Arg(1)->Arg(3)->UseManualTime()->Unit(benchmark::kMicrosecond);
