/*
 * Keeps the decoded bytes in fixed-size blocks and lists the files that are already complete. The
 * announced total is checked against a process-wide limit, the first write allocates the block
 * array, and blocks follow as the data reaches them. RefreshDirectory parses the first block again
 * to list the files finished since. The blocks keep their addresses until the store is destroyed,
 * so entries can point into the array.
 */
#include "Runtime/WebStream/CompressedFileStreamMemory.h"

#include "Runtime/Utilities/Log.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace
{
    std::atomic<uint64_t> s_MemoryLimit{CompressedFileStreamMemory::kDefaultMemoryLimit};
}

void CompressedFileStreamMemory::SetMemoryLimit(uint64_t bytes)
{
    // Relaxed order is enough, since no other data is published along with the number.
    s_MemoryLimit.store(bytes, std::memory_order_relaxed);
}

uint64_t CompressedFileStreamMemory::GetMemoryLimit()
{
    return s_MemoryLimit.load(std::memory_order_relaxed);
}

CompressedFileStreamMemory::~CompressedFileStreamMemory()
{
    for (size_t i = 0; m_Blocks && i < m_BlockCount; ++i)
        delete[] m_Blocks[i];
}

const char* CompressedFileStreamMemory::CheckTotal(uint64_t total)
{
    return total > GetMemoryLimit() ? CompressedFileStreamErrors::kTooLargeForMemory : nullptr;
}

bool CompressedFileStreamMemory::AllocateBlockArray()
{
    const uint64_t total = GetTotal();
    // The extra slot holds a partial last block: 2.5 blocks of data give 3 slots. An exact 2 also
    // gives 3, and the last one stays null.
    const size_t count = size_t(total / kBlockSize + 1);
    // The trailing parentheses set the pointers to null, which both the lazy allocation and the
    // destructor rely on.
    m_Blocks.reset(new (std::nothrow) uint8_t*[count]());
    if (!m_Blocks)
    {
        PrintConsole("Could not allocate decompress buffer blocks array (size %d)\n", int(total));
        return false;
    }
    m_BlockCount = count;
    return true;
}

void CompressedFileStreamMemory::WriteDecompressed(const uint8_t* data, size_t count)
{
    if (!m_Blocks && !AllocateBlockArray())
    {
        SetError(CompressedFileStreamErrors::kOutOfMemory);
        return;
    }
    uint64_t position = GetProduced();
    while (count > 0)
    {
        const size_t index = size_t(position / kBlockSize);
        const size_t offset = size_t(position % kBlockSize);
        if (index >= m_BlockCount)
        {
            // The decoder never passes the announced size; this would be our own mistake.
            SetError(CompressedFileStreamErrors::kDecompressionFailure);
            return;
        }
        if (m_Blocks[index] == nullptr)
        {
            m_Blocks[index] = new (std::nothrow) uint8_t[kBlockSize];
            if (m_Blocks[index] == nullptr)
            {
                PrintConsole("Could not allocate small decompress buffer block (size %d)\n", int(kBlockSize));
                SetError(CompressedFileStreamErrors::kOutOfMemory);
                return;
            }
        }
        // Stops at the block's end, so a chunk that crosses the boundary continues at offset 0 of
        // the next block.
        const size_t piece = std::min(count, kBlockSize - offset);
        std::memcpy(m_Blocks[index] + offset, data, piece);
        data += piece;
        count -= piece;
        position += piece;
    }
}

void CompressedFileStreamMemory::AddFile(const std::string& pathName, uint64_t start, uint64_t end)
{
    // Only files whose bytes are all decoded are listed: readers on other threads never see bytes still written.
    if (GetProduced() >= end)
        m_Directory.push_back({pathName, end, m_Blocks.get(), start});
}

bool CompressedFileStreamMemory::RefreshDirectory()
{
    const uint64_t produced = GetProduced();
    // Having nothing decoded yet is no failure, so no error is set.
    if (produced == 0 || !m_Blocks)
        return true;
    return ParseDirectory(m_Blocks[0], size_t(std::min<uint64_t>(produced, kBlockSize)));
}
