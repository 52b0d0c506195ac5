#pragma once
// Caches over memory: a growable byte vector (copies of objects in memory) and a list of fixed-size blocks
// (the decompressed contents of a streamed bundle).

#include "Runtime/Serialize/CacheBase.h"

#include <vector>

/// A byte vector seen through 256-byte blocks. Writing grows the vector; CompleteWriting trims it to the
/// bytes written. The vector is not owned.
class MemoryCacher : public CacheBase
{
public:
    static constexpr size_t kBlockSize = 256;

    /// `length` is 0 for writing, the vector's size for reading.
    MemoryCacher(std::vector<uint8_t>& data, uint64_t length);

    void LockCacheBlock(size_t block, uint8_t** start, uint8_t** end) override;
    void LockCacheBlockForWriting(size_t block, uint8_t** start, uint8_t** end) override;
    void UnlockCacheBlock(size_t block) override;
    bool SetFileLength(uint64_t length) override;
    uint64_t GetFileLength() const override { return m_Length; }
    void DirectRead(void* destination, uint64_t position, size_t size) override;
    size_t GetCacheSize() const override { return kBlockSize; }
    std::string GetPathName() const override { return "MemoryStream"; }

    int GetLockCount() const { return m_LockCount; }

private:
    std::vector<uint8_t>& m_Data;
    uint64_t m_Length;
    int m_LockCount;
};

/// Read-only blocks of 102400 bytes each (the last one shorter), neither owned.
class MemoryCacherReadBlocks : public CacheBase
{
public:
    static constexpr size_t kBlockSize = 102400;

    MemoryCacherReadBlocks(std::vector<uint8_t*> blocks, uint64_t length);

    void LockCacheBlock(size_t block, uint8_t** start, uint8_t** end) override;
    void LockCacheBlockForWriting(size_t block, uint8_t** start, uint8_t** end) override;
    void UnlockCacheBlock(size_t) override {}
    bool SetFileLength(uint64_t) override { return false; }
    uint64_t GetFileLength() const override { return m_Length; }
    void DirectRead(void* destination, uint64_t position, size_t size) override;
    size_t GetCacheSize() const override { return kBlockSize; }
    std::string GetPathName() const override { return "none"; }

private:
    std::vector<uint8_t*> m_Blocks;
    uint64_t m_Length;
};
