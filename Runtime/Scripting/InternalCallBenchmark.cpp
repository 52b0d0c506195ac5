// Cost of one call from managed code into the engine: an empty internal call registered through the engine's
// registry, against a plain P/Invoke of an empty exported C function (the baseline), in the same run.

#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Scripting/InternalCallRegistry.h"
#include "Runtime/Scripting/MonoIncludes.h"
#include "Runtime/Threads/CurrentThread.h"

#include <benchmark/benchmark.h>

#include <chrono>

#ifndef FENRA_BENCH_ASSEMBLY
// Built without the managed tools: the benchmark reports that it has nothing to run.
#define FENRA_BENCH_ASSEMBLY ""
#endif

extern "C" __attribute__((visibility("default"), used)) void FenraBenchEmptyPInvoke() {}

namespace
{
    void EmptyInternalCall() {}

    constexpr int32_t kCallsPerRun = 10000;

    struct ManagedLoops
    {
        MonoMethod* internalCalls = nullptr;
        MonoMethod* pInvokes = nullptr;
    };

    const ManagedLoops& Loops()
    {
        static ManagedLoops s_Loops = []
        {
            ManagedLoops loops;
            // One runtime per process, shared with the other managed benchmarks.
            if (!MonoManager::IsRuntimeRunning())
            {
                CurrentThread::RecordAsMainThread();
                if (!MonoManager::InitializeDomain({}))
                    return loops;
            }
            InternalCalls::Register("FenraBenchmarks.Calls::EmptyInternalCall", EmptyInternalCall);
            MonoAssembly* assembly = mono_domain_assembly_open(mono_domain_get(), FENRA_BENCH_ASSEMBLY);
            MonoClass* calls = assembly != nullptr
                                   ? mono_class_from_name(mono_assembly_get_image(assembly), "FenraBenchmarks", "Calls")
                                   : nullptr;
            if (calls != nullptr)
            {
                loops.internalCalls = mono_class_get_method_from_name(calls, "RunInternalCalls", 1);
                loops.pInvokes = mono_class_get_method_from_name(calls, "RunPInvokes", 1);
            }
            return loops;
        }();
        return s_Loops;
    }

    double RunSeconds(MonoMethod* method)
    {
        int32_t count = kCallsPerRun;
        void* args[] = {&count};
        MonoObject* exception = nullptr;
        const auto start = std::chrono::steady_clock::now();
        mono_runtime_invoke(method, nullptr, args, &exception);
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }

    // Both loops run in every iteration, so the ratio compares like with like on a busy machine.
    void BM_InternalCallAgainstPInvoke(benchmark::State& state)
    {
        const ManagedLoops& loops = Loops();
        if (loops.internalCalls == nullptr || loops.pInvokes == nullptr)
        {
            state.SkipWithError("the benchmark assembly did not load");
            return;
        }
        RunSeconds(loops.internalCalls);
        RunSeconds(loops.pInvokes);
        double internalSeconds = 0.0;
        double pInvokeSeconds = 0.0;
        for (auto _ : state)
        {
            internalSeconds += RunSeconds(loops.internalCalls);
            pInvokeSeconds += RunSeconds(loops.pInvokes);
        }
        const double calls = static_cast<double>(state.iterations()) * kCallsPerRun;
        state.counters["internal_call_ns"] = internalSeconds / calls * 1e9;
        state.counters["pinvoke_ns"] = pInvokeSeconds / calls * 1e9;
        state.counters["internal_call_vs_pinvoke"] = pInvokeSeconds > 0.0 ? internalSeconds / pInvokeSeconds : 0.0;
    }
    BENCHMARK(BM_InternalCallAgainstPInvoke)->Unit(benchmark::kMicrosecond);
} // namespace
