#pragma once
// BlockMemoryCacher: a growable in-memory byte store of 256-byte blocks taken from an engine allocator. Cloning
// writes each source object into it and reads the copy back from it; over a TemporaryAllocator the blocks come
// from the per-frame scratch memory and are reused from object to object.

#include "Runtime/Serialize/CacheBase.h"
#include "Runtime/Utilities/STLAllocator.h"

#include <vector>

class BlockMemoryCacher : public CacheBase
{
public:
    static constexpr size_t kBlockSize = 256;

    explicit BlockMemoryCacher(BaseAllocator& allocator);
    /// Returns every block to the allocator, the last first.
    ~BlockMemoryCacher() override;
    BlockMemoryCacher(const BlockMemoryCacher&) = delete;
    BlockMemoryCacher& operator=(const BlockMemoryCacher&) = delete;

    /// Block i up to the stored length (empty beyond it).
    void LockCacheBlock(size_t block, uint8_t** start, uint8_t** end) override;
    /// Grows the store to at least block + 1 blocks; the whole block is writable. Empty when memory ran out.
    void LockCacheBlockForWriting(size_t block, uint8_t** start, uint8_t** end) override;
    void UnlockCacheBlock(size_t block) override;
    /// Keeps exactly length / 256 + 1 blocks, freeing surplus ones from the end or adding missing ones.
    bool SetFileLength(uint64_t length) override;
    uint64_t GetFileLength() const override { return m_Length; }
    /// Bytes beyond the stored length read as zeros.
    void DirectRead(void* destination, uint64_t position, size_t size) override;
    size_t GetCacheSize() const override { return kBlockSize; }
    std::string GetPathName() const override { return "MemoryStream"; }

    size_t GetBlockCount() const { return m_Blocks.size(); }
    int GetLockCount() const { return m_LockCount; }

private:
    /// Adds blocks until there are `count`; false when the allocator gave out.
    bool GrowTo(size_t count);

    uint64_t m_Length = 0;
    int m_LockCount = 0;
    BaseAllocator& m_Allocator;
    std::vector<uint8_t*, STLAllocator<uint8_t*>> m_Blocks;
};
