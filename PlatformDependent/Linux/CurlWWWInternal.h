#pragma once
// Internals of CurlWWW that tests reach; no engine code calls these.

#include <cstddef>

namespace CurlWWWInternal
{
    using Reallocate = void* (*)(void* block, size_t size);
    /// How the receive buffer grows; nullptr restores realloc.
    void SetReallocate(Reallocate reallocate);
} // namespace CurlWWWInternal
