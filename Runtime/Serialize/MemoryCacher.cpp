/*
 * Implements two block caches over memory, one on a growable byte vector and one on a list of
 * separate fixed-size blocks. Both turn a block number into a pointer pair through BlockLength,
 * which cuts the last block at the file length, and both clamp the length they are given to the
 * bytes they hold. Writing goes block by block through the vector cache, and SetFileLength then
 * sets the final size.
 */
#include "Runtime/Serialize/MemoryCacher.h"

#include <algorithm>
#include <cstring>

namespace
{
    /// Bytes of block `block` that lie below `length`.
    size_t BlockLength(size_t block, size_t blockSize, uint64_t length)
    {
        // With 256-byte blocks and a length of 300, block 1 begins at 256 and has 44 bytes; block
        // 2 begins at 512 and has none. The test for begin >= length also keeps the unsigned
        // subtraction from wrapping.
        const uint64_t begin = static_cast<uint64_t>(block) * blockSize;
        if (begin >= length)
            return 0;
        return static_cast<size_t>(std::min<uint64_t>(blockSize, length - begin));
    }
} // namespace

MemoryCacher::MemoryCacher(std::vector<uint8_t>& data, uint64_t length) : m_Data(data), m_Length(length), m_LockCount(0)
{
    // A caller may pass a length beyond the vector; reads never go past the bytes that exist.
    m_Length = std::min<uint64_t>(m_Length, m_Data.size());
}

void MemoryCacher::LockCacheBlock(size_t block, uint8_t** start, uint8_t** end)
{
    const size_t length = BlockLength(block, kBlockSize, m_Length);
    uint8_t* begin = length > 0 ? m_Data.data() + block * kBlockSize : nullptr;
    *start = begin;
    *end = begin != nullptr ? begin + length : nullptr;
    // Counted even when the block is empty, so each lock needs its unlock.
    m_LockCount++;
}

void MemoryCacher::LockCacheBlockForWriting(size_t block, uint8_t** start, uint8_t** end)
{
    // Writers get a whole block, zero-filled where the vector had to grow. Growing can move the
    // storage, which ends pointers from earlier locks. m_Length stays as it was until
    // SetFileLength is called.
    const size_t needed = (block + 1) * kBlockSize;
    if (m_Data.size() < needed)
        m_Data.resize(needed, 0);
    *start = m_Data.data() + block * kBlockSize;
    *end = *start + kBlockSize;
    m_LockCount++;
}

void MemoryCacher::UnlockCacheBlock(size_t)
{
    m_LockCount--;
}

bool MemoryCacher::SetFileLength(uint64_t length)
{
    m_Data.resize(static_cast<size_t>(length));
    m_Length = length;
    return true;
}

void MemoryCacher::DirectRead(void* destination, uint64_t position, size_t size)
{
    // Bytes past the end read as zero: 20 bytes at position 290 of 300 copy 10 and clear 10.
    const size_t available =
        position < m_Length ? static_cast<size_t>(std::min<uint64_t>(size, m_Length - position)) : 0;
    if (available > 0)
        std::memcpy(destination, m_Data.data() + position, available);
    if (available < size)
        std::memset(static_cast<uint8_t*>(destination) + available, 0, size - available);
}

MemoryCacherReadBlocks::MemoryCacherReadBlocks(std::vector<uint8_t*> blocks, uint64_t length)
    : m_Blocks(std::move(blocks)), m_Length(length)
{
    // Never claim more bytes than the blocks hold.
    m_Length = std::min<uint64_t>(m_Length, static_cast<uint64_t>(m_Blocks.size()) * kBlockSize);
}

void MemoryCacherReadBlocks::LockCacheBlock(size_t block, uint8_t** start, uint8_t** end)
{
    // The index is checked before m_Blocks is touched; a block outside the list gives a null pair.
    const size_t length = block < m_Blocks.size() ? BlockLength(block, kBlockSize, m_Length) : 0;
    uint8_t* begin = length > 0 ? m_Blocks[block] : nullptr;
    *start = begin;
    *end = begin != nullptr ? begin + length : nullptr;
}

void MemoryCacherReadBlocks::LockCacheBlockForWriting(size_t, uint8_t** start, uint8_t** end)
{
    *start = nullptr;
    *end = nullptr;
}

void MemoryCacherReadBlocks::DirectRead(void* destination, uint64_t position, size_t size)
{
    ReadFromCache(*this, destination, position, size);
}
