// Script-facing device calls against the base library, in the same run: FenraEngine.Random.value and the int
// Random.Range (an internal call per draw) against System.Random's NextDouble and Next, and the bytes one read of
// Input.touches allocates against the bytes of one touch array. The managed loops are
// bench/managed/DeviceBenchmark.cs.

#include "Runtime/Input/TouchInput.h"
#include "bench/ManagedLoops.h"

#include <benchmark/benchmark.h>

#if !defined(FENRA_DEVICE_BENCH_ASSEMBLY) || !defined(FENRA_DEVICE_BENCH_ENGINE_ASSEMBLY)
// Built without the managed tools: the benchmarks report that they have nothing to run.
#define FENRA_DEVICE_BENCH_ASSEMBLY ""
#define FENRA_DEVICE_BENCH_ENGINE_ASSEMBLY ""
#endif

namespace
{
    constexpr int32_t kDeviceStepsPerRun = 100000;
    constexpr int32_t kTouchReadsPerRun = 1000;

    MonoClass* DeviceLoopsClass()
    {
        static MonoClass* s_Loops =
            ManagedLoops::LoadClass(FENRA_DEVICE_BENCH_ENGINE_ASSEMBLY, FENRA_DEVICE_BENCH_ASSEMBLY, "DeviceLoops");
        return s_Loops;
    }

    MonoMethod* Loop(const char* name)
    {
        MonoClass* loops = DeviceLoopsClass();
        return loops != nullptr ? mono_class_get_method_from_name(loops, name, 1) : nullptr;
    }

    // The loop's float result.
    float Run(MonoMethod* method, int32_t count)
    {
        void* args[] = {&count};
        MonoObject* exception = nullptr;
        MonoObject* result = mono_runtime_invoke(method, nullptr, args, &exception);
        return exception == nullptr && result != nullptr ? *static_cast<float*>(mono_object_unbox(result)) : -1.0f;
    }

    void CompareWithSystemRandom(benchmark::State& state, const char* loop, const char* systemLoop)
    {
        ManagedLoops::Compare(state, DeviceLoopsClass(), loop, systemLoop, "system", kDeviceStepsPerRun);
    }

    void BM_ScriptRandomValue(benchmark::State& state)
    {
        CompareWithSystemRandom(state, "EngineValue", "SystemValue");
    }
    BENCHMARK(BM_ScriptRandomValue)->Unit(benchmark::kMicrosecond);

    void BM_ScriptRandomIntRange(benchmark::State& state)
    {
        CompareWithSystemRandom(state, "EngineIntRange", "SystemIntRange");
    }
    BENCHMARK(BM_ScriptRandomIntRange)->Unit(benchmark::kMicrosecond);

    // Two fingers down in the touch table, visible in the frame that follows.
    void PutTwoTouchesDown()
    {
        InitializeTouchInput();
        PlatformTouch touches[2];
        touches[0].identity = 1;
        touches[0].location = Vector2f(10.0f, 20.0f);
        touches[1].identity = 2;
        touches[1].location = Vector2f(30.0f, 40.0f);
        const uint64_t identities[] = {1, 2};
        UpdateTouches(touches, identities);
        AdvanceTouchFrame();
    }

    // One array per read and nothing else: bytes_per_read equals array_bytes, a ratio of 1.
    void BM_ScriptTouchesAllocation(benchmark::State& state)
    {
        MonoMethod* reads = Loop("TouchesBytesPerRead");
        MonoMethod* array = Loop("TouchArrayBytes");
        if (reads == nullptr || array == nullptr)
        {
            state.SkipWithError("the device benchmark assembly did not load");
            return;
        }
        PutTwoTouchesDown();
        float perRead = 0.0f;
        for (auto _ : state)
            perRead = Run(reads, kTouchReadsPerRun);
        const float arrayBytes = Run(array, GetTouchCount());
        state.counters["bytes_per_read"] = perRead;
        state.counters["array_bytes"] = arrayBytes;
        state.counters["read_vs_array"] = arrayBytes > 0.0f ? perRead / arrayBytes : 0.0f;
        ResetTouchTable();
    }
    BENCHMARK(BM_ScriptTouchesAllocation)->Unit(benchmark::kMicrosecond);
} // namespace
