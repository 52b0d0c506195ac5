#pragma once
// Internals of the instance-ID services that tests reach; no engine code calls these.

#include <cstddef>

namespace InstanceIDInternal
{
    /// Puts the run-time ID counter back to its start, as in a fresh process. Only valid while no run-time object
    /// is alive.
    void ResetRuntimeInstanceIDCounter();
    size_t GetMapBucketCount();
} // namespace InstanceIDInternal
