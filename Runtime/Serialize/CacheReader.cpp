#include "Runtime/Serialize/CacheReader.h"

#include "Runtime/Utilities/Log.h"

#include <algorithm>
#include <limits>

namespace
{
    const char* const kSourcePath = "Runtime/Serialize/CacheWrap";

    bool RangeEndsAfter(uint64_t position, uint64_t size, uint64_t limit)
    {
        return size > std::numeric_limits<uint64_t>::max() - position || position + size > limit;
    }
} // namespace

CacheReader::CacheReader()
    : m_Current(nullptr), m_BlockStart(nullptr), m_End(nullptr), m_Cache(nullptr), m_Block(-1), m_BlockSize(0),
      m_RangeStart(0), m_RangeEnd(0), m_AlignOrigin(0), m_DetachedPosition(0), m_Failed(false),
      m_ActiveResourceImage(nullptr)
{
}

CacheReader::~CacheReader()
{
    ReleaseBlock();
}

void CacheReader::InitRead(CacheBase& cache, uint64_t position, uint64_t size)
{
    ReleaseBlock();
    m_Cache = &cache;
    m_BlockSize = cache.GetCacheSize();
    m_RangeStart = position;
    m_RangeEnd =
        size > std::numeric_limits<uint64_t>::max() - position ? std::numeric_limits<uint64_t>::max() : position + size;
    m_Failed = false;
    m_ActiveResourceImage = nullptr;
    LockBlockAt(position);
}

void CacheReader::ReleaseBlock()
{
    if (m_Block >= 0)
    {
        m_DetachedPosition = GetPosition();
        m_Cache->UnlockCacheBlock(static_cast<size_t>(m_Block));
    }
    m_Block = -1;
    m_Current = m_BlockStart = m_End = nullptr;
}

void CacheReader::LockBlockAt(uint64_t position)
{
    const uint64_t block = position / m_BlockSize;
    const size_t offset = static_cast<size_t>(position % m_BlockSize);
    if (m_Block != static_cast<int64_t>(block))
    {
        ReleaseBlock();
        uint8_t* start = nullptr;
        uint8_t* end = nullptr;
        m_Cache->LockCacheBlock(static_cast<size_t>(block), &start, &end);
        m_Block = static_cast<int64_t>(block);
        m_BlockStart = start;
        // The readable part ends at the range end, so the fast path never leaves the object.
        const uint64_t blockPosition = block * m_BlockSize;
        size_t readable = start != nullptr ? static_cast<size_t>(end - start) : 0;
        if (m_RangeEnd < blockPosition + readable)
            readable = m_RangeEnd > blockPosition ? static_cast<size_t>(m_RangeEnd - blockPosition) : 0;
        m_End = start + readable;
        // Unsigned arithmetic: the origin may lie before the block, and only its low bits matter.
        m_AlignOrigin = reinterpret_cast<uintptr_t>(start) - static_cast<uintptr_t>(blockPosition - m_RangeStart);
    }
    const size_t readable = static_cast<size_t>(m_End - m_BlockStart);
    if (offset > readable)
    {
        // The position lies past what the block holds (past the range or the file end): hold no block, so the
        // next read takes the slow path and its range check reports the position.
        ReleaseBlock();
        m_DetachedPosition = position;
        return;
    }
    m_Current = m_BlockStart + offset;
}

uint64_t CacheReader::GetPosition() const
{
    if (m_Block < 0)
        return m_DetachedPosition;
    return static_cast<uint64_t>(m_Block) * m_BlockSize + static_cast<uint64_t>(m_Current - m_BlockStart);
}

uint64_t CacheReader::GetRemainingBytes() const
{
    if (m_Failed || m_Cache == nullptr)
        return 0;
    const uint64_t position = GetPosition();
    const uint64_t end = std::min(m_RangeEnd, m_Cache->GetFileLength());
    return position < end ? end - position : 0;
}

void CacheReader::Fail()
{
    m_Failed = true;
    // Every later read takes the slow path, which yields zeros once the flag is set.
    m_End = m_Current;
}

bool CacheReader::CheckRange(uint64_t position, uint64_t size)
{
    if (m_Failed)
        return false;
    if (m_Cache == nullptr)
    {
        Fail();
        return false;
    }
    int line = 0;
    if (RangeEndsAfter(position, size, m_Cache->GetFileLength()))
        line = 263;
    else if (RangeEndsAfter(position, size, m_RangeEnd))
        line = 269;
    else if (position < m_RangeStart)
        line = 275;
    if (line == 0)
        return true;

    const std::string message = "The file '" + m_Cache->GetPathName() +
                                "' is corrupted! Remove it and launch fenra again!\n[Position out of bounds!]";
    FENRA_LOG_AT(LogMode::Error, kSourcePath, line, message, 0);
    Fail();
    return false;
}

void CacheReader::UpdateReadCache(uint64_t position)
{
    if (!CheckRange(position, 0))
        return;
    LockBlockAt(position);
}

void CacheReader::ReadAcrossBlocks(void* destination, size_t size)
{
    Read(destination, size);
}

void CacheReader::Read(void* destination, size_t size)
{
    uint8_t* out = static_cast<uint8_t*>(destination);
    size_t inBlock = static_cast<size_t>(m_End - m_Current);
    if (inBlock >= size)
    {
        if (size > 0)
            std::memcpy(out, m_Current, size);
        m_Current += size;
        return;
    }

    uint64_t position = GetPosition();
    if (!CheckRange(position, size))
    {
        std::memset(out, 0, size);
        return;
    }

    while (size > 0)
    {
        if (inBlock > 0)
        {
            const size_t chunk = std::min(size, inBlock);
            std::memcpy(out, m_Current, chunk);
            m_Current += chunk;
            out += chunk;
            position += chunk;
            size -= chunk;
            if (size == 0)
                break;
        }

        // The rest starts on a block boundary: whole blocks bypass the block cache.
        const uint64_t wholeEnd = (position + size) / m_BlockSize * m_BlockSize;
        if (position % m_BlockSize == 0 && wholeEnd > position)
        {
            const size_t whole = static_cast<size_t>(wholeEnd - position);
            m_Cache->DirectRead(out, position, whole);
            out += whole;
            position += whole;
            size -= whole;
        }
        LockBlockAt(position);
        inBlock = static_cast<size_t>(m_End - m_Current);
        if (inBlock == 0 && size > 0)
        {
            // The range check passed, so this means the cache could not provide the block.
            std::memset(out, 0, size);
            Fail();
            return;
        }
    }
}

void CacheReader::Skip(uint64_t size)
{
    if (static_cast<uint64_t>(m_End - m_Current) >= size)
    {
        m_Current += size;
        return;
    }
    const uint64_t position = GetPosition();
    if (!CheckRange(position, size))
        return;
    LockBlockAt(position + size);
}

void CacheReader::AlignAcrossBlocks()
{
    if (m_Failed || m_Block < 0)
        return;
    // Relative to the start of the range, which lies on a multiple of 4 of its file: a file read from memory may
    // begin anywhere in its blocks, so the cache's own positions say nothing about the file's alignment.
    const uint64_t position = GetPosition();
    const uint64_t target = m_RangeStart + ((position - m_RangeStart + 3) & ~uint64_t(3));
    if (target - position <= static_cast<uint64_t>(m_End - m_Current))
    {
        m_Current += target - position;
        return;
    }
    UpdateReadCache(target);
}

uint64_t CacheReader::End()
{
    CheckRange(GetPosition(), 0);
    const uint64_t position = GetPosition();
    ReleaseBlock();
    return position;
}
