#pragma once
// What the benchmarks share: the count of heap allocations the benchmark program made so far, in all and on the
// calling thread (its operator new, bench/AllocationCounting.cpp, counts them).

#include <cstdint>

namespace PhysicsBenchmark
{
    uint64_t AllocationCount();
    /// The allocations of the calling thread only, for figures that other threads' work would blur.
    uint64_t ThreadAllocationCount();
} // namespace PhysicsBenchmark
