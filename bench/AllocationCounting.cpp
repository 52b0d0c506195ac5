// The benchmark programs' operator new: every allocation passes here and is counted, in all and per thread, for the
// allocation figures the benchmarks report.

#include "Runtime/Dynamics/PhysicsBenchmarkSupport.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace
{
    std::atomic<uint64_t> s_Allocations{0};
    thread_local uint64_t t_Allocations = 0;
} // namespace

uint64_t PhysicsBenchmark::AllocationCount()
{
    return s_Allocations.load(std::memory_order_relaxed);
}

uint64_t PhysicsBenchmark::ThreadAllocationCount()
{
    return t_Allocations;
}

void* operator new(size_t size)
{
    s_Allocations.fetch_add(1, std::memory_order_relaxed);
    ++t_Allocations;
    if (void* block = std::malloc(size != 0 ? size : 1))
        return block;
    throw std::bad_alloc();
}

// gcc sees the malloc of the operator new above through inlining and takes these for mismatched frees.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpragmas"
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* block) noexcept
{
    std::free(block);
}

void operator delete(void* block, size_t) noexcept
{
    std::free(block);
}
#pragma GCC diagnostic pop
