#pragma once
// CacheBase: block-wise storage of serialized bytes.
//
// Block i covers positions [i * block size, (i + 1) * block size); the last block ends at the file length.
// Readers and writers (CacheReader, CacheWriter) lock one block at a time and move through it with a pointer,
// so a value costs a pointer comparison and a copy; only block crossings call into the cache. Block sizes are
// multiples of 4, so aligning inside a block aligns the absolute position. A cache never throws; a block that
// cannot be provided comes back empty (start == end).

#include <cstddef>
#include <cstdint>
#include <string>

class CacheBase
{
public:
    virtual ~CacheBase() = default;

    /// Makes block `block` readable: [*start, *end).
    virtual void LockCacheBlock(size_t block, uint8_t** start, uint8_t** end) = 0;
    /// Makes block `block` writable; caches that cannot be written give an empty block.
    virtual void LockCacheBlockForWriting(size_t block, uint8_t** start, uint8_t** end) = 0;
    virtual void UnlockCacheBlock(size_t block) = 0;
    /// Sets the length of the stored data; false when the cache cannot be resized.
    virtual bool SetFileLength(uint64_t length) = 0;
    virtual uint64_t GetFileLength() const = 0;
    /// Copies without keeping blocks: for bulk reads of whole blocks.
    virtual void DirectRead(void* destination, uint64_t position, size_t size) = 0;
    /// The block size in bytes.
    virtual size_t GetCacheSize() const = 0;
    /// The name used in messages.
    virtual std::string GetPathName() const = 0;
};

/// Copies [position, position + size) from any cache by locking each block it touches. Bytes beyond the
/// cache's data are zeros.
void ReadFromCache(CacheBase& cache, void* destination, uint64_t position, size_t size);
