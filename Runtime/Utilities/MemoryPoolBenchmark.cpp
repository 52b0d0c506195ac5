// MemoryPool against the heap on the same workload: a batch of 40-byte elements made, half of them dropped and made
// again, then all dropped, as delayed calls and render-queue entries are.
#include "Runtime/Utilities/MemoryPool.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace
{
    constexpr size_t kElementSize = 40;
    constexpr int kBatch = 4096;

    struct Element
    {
        char bytes[kElementSize];
    };

    void HeapBaseline(benchmark::State& state)
    {
        std::vector<Element*> live(kBatch);
        for (auto _ : state)
        {
            for (Element*& e : live)
                e = new Element;
            for (int i = 0; i < kBatch; i += 2)
            {
                delete live[i];
                live[i] = new Element;
            }
            for (Element* e : live)
                delete e;
            benchmark::ClobberMemory();
        }
        state.SetItemsProcessed(state.iterations() * kBatch * 3 / 2);
    }

    void Pool(benchmark::State& state)
    {
        MemoryPool pool(false, "benchmark", kElementSize, 32768);
        std::vector<void*> live(kBatch);
        for (auto _ : state)
        {
            for (void*& e : live)
                e = pool.AllocateElement();
            for (int i = 0; i < kBatch; i += 2)
            {
                pool.Deallocate(live[i]);
                live[i] = pool.AllocateElement();
            }
            for (void* e : live)
                pool.Deallocate(e);
            benchmark::ClobberMemory();
        }
        state.SetItemsProcessed(state.iterations() * kBatch * 3 / 2);
    }
} // namespace

BENCHMARK(HeapBaseline);
BENCHMARK(Pool);
