#pragma once
// FileCacherRead: a file on disk read in blocks, with a bounded number of blocks kept in memory.
//
// All file caches of the process share one table of five open files (OpenFileTable): a file is opened when one
// of its blocks must be read and may be closed again when another file needs the slot. Caches, the table and
// the files are used under the persistent manager's lock; they carry no lock of their own.

#include "Runtime/Serialize/CacheBase.h"

#include <cstdint>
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
    /// One system call of the plain kind, retried until `size` bytes or the end of the file.
    size_t ReadFromSystem(void* destination, uint64_t position, size_t size);

    int m_Descriptor = -1;
    // Read-ahead for sequential reads: a small read that continues where the last one ended fills the window
    // with what follows, so reading a file block by block costs one system call per window instead of one per
    // block. Kept only while the file is open (at most five files are), and dropped when it closes.
    std::unique_ptr<uint8_t[]> m_Window;
    uint64_t m_WindowStart = 0;
    size_t m_WindowLength = 0;
    uint64_t m_NextSequential = UINT64_MAX;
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

    using BlockMap = std::map<size_t, CachedBlock>;

    size_t BlockLength(size_t block) const;
    /// The cached block, or end; objects are read one after another, so most lookups ask for the last block.
    BlockMap::iterator FindBlock(size_t block);

    std::string m_Path;
    size_t m_BlockSize;
    size_t m_MaximumCachedBlocks;
    uint64_t m_FileSize;
    CacheFile m_File;
    uint64_t m_UseCounter;
    BlockMap m_Blocks;
    /// The block found last, or end.
    BlockMap::iterator m_LastFound;
    /// The buffer of the block freed last, for the next block to load: sequential reads allocate nothing.
    std::unique_ptr<uint8_t[]> m_SpareBuffer;
};
