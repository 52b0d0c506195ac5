#pragma once
// FileCacherRead: a file on disk read in blocks, with a bounded number of blocks kept in memory.
//
// All file caches of the process share one table of five open files (OpenFileTable): a file is opened when one
// of its blocks must be read and may be closed again when another file needs the slot. Caches, the table and
// the files are used under the persistent manager's lock; they carry no lock of their own.

#include "Runtime/Serialize/CacheBase.h"

#include <map>
#include <memory>

/// One file as the open-file table sees it.
class CacheFile
{
public:
    CacheFile() = default;
    ~CacheFile() { Close(); }
    CacheFile(const CacheFile&) = delete;
    CacheFile& operator=(const CacheFile&) = delete;

    bool Open(const std::string& path);
    void Close();
    bool IsOpen() const { return m_Descriptor >= 0; }
    /// Reads up to `size` bytes at `position`; returns the number read.
    size_t ReadAt(void* destination, uint64_t position, size_t size);

private:
    int m_Descriptor = -1;
};

/// The process-wide table of five open files; the least recently used one is closed when a sixth is opened.
class OpenFileTable
{
public:
    static constexpr int kSlotCount = 5;

    /// Makes sure `file` is open (opening `path` when it is not in the table) and marks it most recently used.
    /// Logs "Could not open file %s for read" when opening fails.
    static bool Open(CacheFile& file, const std::string& path);
    /// Closes `file` when it is in the table and empties its slot.
    static void Close(CacheFile& file);
};

class FileCacherRead : public CacheBase
{
public:
    FileCacherRead(const std::string& path, size_t blockSize, size_t maximumCachedBlocks);
    ~FileCacherRead() override;

    void LockCacheBlock(size_t block, uint8_t** start, uint8_t** end) override;
    void LockCacheBlockForWriting(size_t block, uint8_t** start, uint8_t** end) override;
    void UnlockCacheBlock(size_t block) override;
    bool SetFileLength(uint64_t) override { return false; }
    uint64_t GetFileLength() const override { return m_FileSize; }
    void DirectRead(void* destination, uint64_t position, size_t size) override;
    size_t GetCacheSize() const override { return m_BlockSize; }
    std::string GetPathName() const override { return m_Path; }

    /// Frees the least recently used unlocked block; false when every cached block is locked.
    bool FreeLeastRecentlyUsedBlock();

    size_t GetCachedBlockCount() const { return m_Blocks.size(); }
    bool IsBlockCached(size_t block) const { return m_Blocks.count(block) != 0; }
    bool IsFileOpen() const { return m_File.IsOpen(); }

private:
    struct CachedBlock
    {
        std::unique_ptr<uint8_t[]> buffer;
        int lockCount = 0;
        uint64_t lastUse = 0;
    };

    size_t BlockLength(size_t block) const;

    std::string m_Path;
    size_t m_BlockSize;
    size_t m_MaximumCachedBlocks;
    uint64_t m_FileSize;
    CacheFile m_File;
    uint64_t m_UseCounter;
    std::map<size_t, CachedBlock> m_Blocks;
    /// The buffer of the block freed last, for the next block to load: sequential reads allocate nothing.
    std::unique_ptr<uint8_t[]> m_SpareBuffer;
};
