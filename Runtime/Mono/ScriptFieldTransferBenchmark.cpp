// The read pass of script array fields: 100,000 floats and 100,000 Vector3 values read into a script's float[]
// and Vector3[] fields, in bytes per second, against memcpy of the same bytes (the baseline) in the same run.

#include "Runtime/Mono/ScriptFieldTransferFuzzSupport.h"

#include <benchmark/benchmark.h>

#include <cstring>

#ifndef FENRA_MANAGED_TEST_DATA
// Built without the managed tests: the benchmarks report that they have nothing to run.
#define FENRA_MANAGED_TEST_DATA ""
#endif

namespace
{
    // Gives 400,000 payload bytes for the floats and 1,200,000 for the Vector3 values, the same
    // two sizes the memcpy baseline is run with, so the rates compare like with like.
    constexpr size_t kElements = 100000;

    /// The stored bytes of a script component whose one array field holds kElements values of `elementBytes`.
    struct ArrayFieldFixture
    {
        MonoBehaviour* behaviour = nullptr;
        std::vector<uint8_t> bytes;
        size_t payload = 0;
    };

    // The array is put into the managed instance first and the component written afterwards, so
    // the bytes have exactly the layout the timed read expects. Without a runtime or script class
    // the fixture comes back with a null behaviour.
    ArrayFieldFixture MakeFixture(const char* className, const char* elementClass, size_t elementBytes)
    {
        ArrayFieldFixture fixture;
        MonoManager* manager = ScriptFieldFuzz::StartFieldScripts(FENRA_MANAGED_TEST_DATA);
        if (manager == nullptr)
            return fixture;
        fixture.behaviour = ScriptFieldFuzz::MakeFieldScript(*manager, className);
        MonoClass* element = mono_class_from_name(mono_get_corlib(), "System", elementClass);
        // Single is found in the base library, while Vector3 is looked up in the engine assembly.
        if (element == nullptr)
            element = mono_class_from_name(manager->GetEngineImage(), "FenraEngine", elementClass);
        if (fixture.behaviour == nullptr || element == nullptr)
            return fixture;
        MonoArray* values = mono_array_new(mono_domain_get(), element, kElements);
        // Addressed with an element size of 4 whatever the real element is, so a Vector3 array is
        // filled as a flat run of floats: 100,000 * 12 / 4 = 300,000 of them.
        auto* data = static_cast<float*>(static_cast<void*>(mono_array_addr_with_size(values, 4, 0)));
        for (size_t i = 0; i < kElements * elementBytes / 4; ++i)
            data[i] = static_cast<float>(i) * 0.5f;
        MonoObject* instance = fixture.behaviour->GetInstance();
        mono_field_set_value(instance, mono_class_get_field_from_name(mono_object_get_class(instance), "values"),
                             values);
        WriteObjectToMemory(*fixture.behaviour, fixture.bytes, 0);
        fixture.payload = kElements * elementBytes;
        return fixture;
    }

    void ReadArrayField(benchmark::State& state, const char* className, const char* elementClass, size_t elementBytes)
    {
        // Kept between calls, because the benchmark library calls the function again with other
        // iteration counts while it settles on one. The element size picks the slot: 4 bytes use
        // slot 0, anything else slot 1.
        static ArrayFieldFixture s_Fixtures[2];
        ArrayFieldFixture& fixture = s_Fixtures[elementBytes == 4 ? 0 : 1];
        if (fixture.behaviour == nullptr)
            fixture = MakeFixture(className, elementClass, elementBytes);
        if (fixture.behaviour == nullptr)
        {
            state.SkipWithError("the managed tests' data folder is not built");
            return;
        }
        for (auto _ : state)
        {
            // Each iteration reads into the same instance, and as a read makes a new managed
            // array, the allocation is part of the measured time.
            ReadFromMemory(fixture.bytes, 0,
                           [&](BinaryReadTransfer& transfer) { fixture.behaviour->TransferRead(transfer); });
            benchmark::ClobberMemory();
        }
        // Counts the array's values only, leaving out the engine fields and the stored count, as
        // the baseline has neither.
        state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * fixture.payload));
    }

    void BM_ScriptFieldReadMemcpyBaseline(benchmark::State& state)
    {
        const size_t bytes = static_cast<size_t>(state.range(0));
        std::vector<uint8_t> source(bytes, 1);
        std::vector<uint8_t> target(bytes);
        for (auto _ : state)
        {
            std::memcpy(target.data(), source.data(), bytes);
            // Together with the clobber this keeps the compiler from dropping a copy whose result
            // is not used.
            benchmark::DoNotOptimize(target.data());
            benchmark::ClobberMemory();
        }
        state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
    }
    BENCHMARK(BM_ScriptFieldReadMemcpyBaseline)->Arg(kElements * 4)->Arg(kElements * 12);

    void BM_ScriptFieldReadFloatArray(benchmark::State& state)
    {
        ReadArrayField(state, "OneFloatArray", "Single", 4);
    }
    BENCHMARK(BM_ScriptFieldReadFloatArray);

    void BM_ScriptFieldReadVector3Array(benchmark::State& state)
    {
        ReadArrayField(state, "OneVector3Array", "Vector3", 12);
    }
    BENCHMARK(BM_ScriptFieldReadVector3Array);
} // namespace
