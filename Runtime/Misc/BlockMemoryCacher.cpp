/*
 * Stores bytes in fixed-size blocks and hands out pointer ranges into them. Writers lock blocks,
 * which adds missing ones, and then set the length; readers see no further than that length. Each
 * lock call, even one that yields an empty range, raises the count and needs its own unlock.
 */
#include "Runtime/Misc/BlockMemoryCacher.h"

namespace
{
    constexpr size_t kReservedBlockPointers = 256;
}

BlockMemoryCacher::BlockMemoryCacher(BaseAllocator& allocator)
    : m_Allocator(allocator), m_Blocks(STLAllocator<uint8_t*>(allocator))
{
    // Room for 256 pointers covers 64 KiB of data before the pointer list has to be reallocated.
    m_Blocks.reserve(kReservedBlockPointers);
}

BlockMemoryCacher::~BlockMemoryCacher()
{
    while (!m_Blocks.empty())
    {
        m_Allocator.Deallocate(m_Blocks.back());
        m_Blocks.pop_back();
    }
}

bool BlockMemoryCacher::GrowTo(size_t count)
{
    while (m_Blocks.size() < count)
    {
        void* block = m_Allocator.Allocate(kBlockSize);
        // Blocks added before the failure stay in the list and are freed later like the others.
        if (block == nullptr)
            return false;
        m_Blocks.push_back(static_cast<uint8_t*>(block));
    }
    return true;
}

void BlockMemoryCacher::LockCacheBlock(size_t block, uint8_t** start, uint8_t** end)
{
    m_LockCount++;
    const uint64_t begin = static_cast<uint64_t>(block) * kBlockSize;
    if (block >= m_Blocks.size() || begin >= m_Length)
    {
        *start = *end = block < m_Blocks.size() ? m_Blocks[block] : nullptr;
        return;
    }
    // With a length of 600, block 2 begins at 512 and has 88 bytes left, so its range ends there.
    const uint64_t remaining = m_Length - begin;
    *start = m_Blocks[block];
    *end = *start + (remaining <= kBlockSize ? static_cast<size_t>(remaining) : kBlockSize);
}

void BlockMemoryCacher::LockCacheBlockForWriting(size_t block, uint8_t** start, uint8_t** end)
{
    m_LockCount++;
    // The stored length is left alone; it changes in SetFileLength.
    if (!GrowTo(block + 1))
    {
        *start = *end = nullptr;
        return;
    }
    *start = m_Blocks[block];
    *end = *start + kBlockSize;
}

void BlockMemoryCacher::UnlockCacheBlock(size_t)
{
    m_LockCount--;
}

bool BlockMemoryCacher::SetFileLength(uint64_t length)
{
    const size_t wanted = static_cast<size_t>(length / kBlockSize) + 1;
    while (m_Blocks.size() > wanted)
    {
        m_Allocator.Deallocate(m_Blocks.back());
        m_Blocks.pop_back();
    }
    // On failure the old length stays in force.
    if (!GrowTo(wanted))
        return false;
    m_Length = length;
    return true;
}

void BlockMemoryCacher::DirectRead(void* destination, uint64_t position, size_t size)
{
    ReadFromCache(*this, destination, position, size);
}
