#pragma once
// What the physics benchmarks share: the count of heap allocations the benchmark program made so far (its
// operator new counts them).

#include <cstdint>

namespace PhysicsBenchmark
{
    uint64_t AllocationCount();
} // namespace PhysicsBenchmark
