#pragma once
// Internals of the instance-ID services that tests reach; no engine code calls these.

#include <cstddef>

namespace InstanceIDInternal
{
    /// Puts the run-time ID counter back to its start, as in a fresh process. Only valid while no run-time object
    /// is alive.
    void ResetRuntimeInstanceIDCounter();
    size_t GetMapBucketCount();
    /// The number of objects in the map: how a fuzzer tells, without walking every bucket, that it deleted all.
    size_t GetMapSize();
} // namespace InstanceIDInternal
