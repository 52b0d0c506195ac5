#pragma once
// Bump allocation over a list of large blocks, released whole.
//
// Allocation takes room from the last block only; a request that does not fit opens a new block of
// max(size, block size) bytes. Nothing is freed individually: ReleaseBlocks(false) frees every block but the first
// and empties it, so a steady frame needs no heap traffic after its first one.
//
// Every allocation is aligned to at least alignof(std::max_align_t), whatever the caller asks for: callers store
// doubles, pointers and 64-bit counts in this memory.
// The block list is singly linked with a tail pointer: blocks are only appended and only released front to back.
//
// No lock is taken. gFrameScratch belongs to the main thread; other threads make a list of their own.

#include <cstddef>
#include <cstdint>
#include <vector>

class TempBlockList
{
public:
    static constexpr size_t kMinimumAlignment = alignof(std::max_align_t);

    explicit constexpr TempBlockList(size_t blockSize) : m_BlockSize(blockSize) {}
    ~TempBlockList() { ReleaseBlocks(true); }
    TempBlockList(const TempBlockList&) = delete;
    TempBlockList& operator=(const TempBlockList&) = delete;

    /// size bytes aligned to max(alignment, kMinimumAlignment); alignment must be a power of two. The memory is not
    /// cleared and stays valid until the list is next released.
    void* Allocate(size_t size, size_t alignment);
    /// Frees the blocks. With freeAll false the first block (the one made by the first request) survives, emptied.
    void ReleaseBlocks(bool freeAll);

    size_t GetBlockSize() const { return m_BlockSize; }

    struct BlockInfo
    {
        const uint8_t* begin;
        size_t used;
        size_t size;
    };
    /// The blocks in creation order, for tests and diagnostics.
    std::vector<BlockInfo> DescribeBlocks() const;

private:
    struct TempBlock
    {
        TempBlock* next;
        uint8_t* begin;
        uint8_t* fill;
        size_t size;
    };

    TempBlock* AppendBlock(size_t size);
    static void FreeBlock(TempBlock* block);

    TempBlock* m_First = nullptr;
    TempBlock* m_Last = nullptr;
    size_t m_BlockSize;
};

/// The per-frame scratch memory of the main thread: 131072-byte blocks, released at the end of every frame.
extern TempBlockList gFrameScratch;
