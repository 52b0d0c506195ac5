/*
 * Writes bytes through one locked cache block at a time. InitWrite locks block 0, Write copies and
 * moves from block to block through LockBlock, and CompleteWriting releases the last block and
 * sets the final length. A failed lock sets m_Failed, which stays set until the next InitWrite.
 */
#include "Runtime/Serialize/CacheWriter.h"

#include <algorithm>

CacheWriter::CacheWriter()
    : m_Current(nullptr), m_BlockStart(nullptr), m_End(nullptr), m_Block(-1), m_Cache(nullptr), m_Failed(false)
{
}

CacheWriter::~CacheWriter()
{
    if (m_Block >= 0 && m_Cache != nullptr)
        m_Cache->UnlockCacheBlock(static_cast<size_t>(m_Block));
}

void CacheWriter::InitWrite(CacheBase& cache)
{
    if (m_Block >= 0 && m_Cache != nullptr)
        m_Cache->UnlockCacheBlock(static_cast<size_t>(m_Block));
    m_Cache = &cache;
    m_Failed = false;
    m_Block = -1;
    LockBlock(0);
}

void CacheWriter::LockBlock(size_t block)
{
    if (m_Block >= 0)
        m_Cache->UnlockCacheBlock(static_cast<size_t>(m_Block));
    uint8_t* start = nullptr;
    uint8_t* end = nullptr;
    m_Cache->LockCacheBlockForWriting(block, &start, &end);
    m_Block = static_cast<int64_t>(block);
    m_BlockStart = m_Current = start;
    m_End = end;
    // With all three pointers null the room left is 0, so the inline Write also ends up in the
    // general one, which stops at m_Failed.
    if (start == nullptr || end == start)
    {
        m_BlockStart = m_Current = m_End = nullptr;
        m_Failed = true;
    }
}

void CacheWriter::Write(const void* data, size_t size)
{
    const uint8_t* in = static_cast<const uint8_t*>(data);
    while (size > 0 && !m_Failed)
    {
        const size_t chunk = std::min(size, static_cast<size_t>(m_End - m_Current));
        std::memcpy(m_Current, in, chunk);
        m_Current += chunk;
        in += chunk;
        size -= chunk;
        // Moving on as soon as the block is full keeps m_Current before m_End: four bytes written
        // at offset 252 of 256 lock the next block.
        if (m_Current == m_End)
            LockBlock(static_cast<size_t>(m_Block) + 1);
    }
}

uint64_t CacheWriter::GetPosition() const
{
    if (m_Block < 0 || m_Cache == nullptr)
        return 0;
    return static_cast<uint64_t>(m_Block) * m_Cache->GetCacheSize() + static_cast<uint64_t>(m_Current - m_BlockStart);
}

bool CacheWriter::CompleteWriting()
{
    if (m_Cache == nullptr)
        return false;
    // The position must be taken first, because GetPosition answers 0 once m_Block is -1.
    const uint64_t position = GetPosition();
    if (m_Block >= 0)
        m_Cache->UnlockCacheBlock(static_cast<size_t>(m_Block));
    m_Block = -1;
    m_BlockStart = m_Current = m_End = nullptr;
    const bool resized = m_Cache->SetFileLength(position);
    return resized && !m_Failed;
}
