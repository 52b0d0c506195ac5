/*
 * Copies a byte range out of a cache block by block, holding one lock at a time and filling with
 * zeros whatever a block does not provide.
 */
#include "Runtime/Serialize/CacheBase.h"

#include <algorithm>
#include <cstring>

void ReadFromCache(CacheBase& cache, void* destination, uint64_t position, size_t size)
{
    uint8_t* out = static_cast<uint8_t*>(destination);
    const size_t blockSize = cache.GetCacheSize();
    while (size > 0)
    {
        const size_t block = static_cast<size_t>(position / blockSize);
        const size_t offset = static_cast<size_t>(position % blockSize);
        uint8_t* start = nullptr;
        uint8_t* end = nullptr;
        cache.LockCacheBlock(block, &start, &end);
        // A block may be empty or end before the offset; both count as nothing available.
        const size_t available = start != nullptr && static_cast<size_t>(end - start) > offset
                                     ? static_cast<size_t>(end - start) - offset
                                     : 0;
        // With 16-byte blocks, 20 bytes from position 10 are split into 6 and 14.
        const size_t chunk = std::min(size, blockSize - offset);
        const size_t copied = std::min(chunk, available);
        if (copied > 0)
            std::memcpy(out, start + offset, copied);
        if (copied < chunk)
            std::memset(out + copied, 0, chunk - copied);
        cache.UnlockCacheBlock(block);
        // Advancing by the whole chunk, zeros included, keeps later bytes in place.
        out += chunk;
        position += chunk;
        size -= chunk;
    }
}
