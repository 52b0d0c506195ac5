#include "Runtime/Utilities/MemoryPool.h"

#include "Runtime/Utilities/Log.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace
{
    // Elements need not be pointer-aligned (a 20-byte element sits at 20 * i), so links are copied, not cast.
    inline void* ReadLink(const void* element)
    {
        void* next;
        std::memcpy(&next, element, sizeof(next));
        return next;
    }

    inline void WriteLink(void* element, void* next)
    {
        std::memcpy(element, &next, sizeof(next));
    }

    const char* const kSourcePath = "Runtime/Utilities/MemoryPool";
    constexpr int kOutOfMemoryLine = 102;
    constexpr int kTooLargeLine = 121;
} // namespace

MemoryPool::MemoryPool(bool /*threadSafe*/, const char* /*name*/, size_t elementSize, size_t blockSize)
    : m_ElementSize(std::max(elementSize, sizeof(void*)))
{
    // A block smaller than one element would hand out memory shorter than the element.
    if (blockSize < m_ElementSize)
    {
        FENRA_ASSERT_MESSAGE("MemoryPool: block size is smaller than the element size");
        blockSize = m_ElementSize;
    }
    m_BlockSize = blockSize;
    m_ElementsPerBlock = m_BlockSize / m_ElementSize;
    AddBlock();
}

MemoryPool::~MemoryPool()
{
    DeallocateAll();
}

void* MemoryPool::Allocate(size_t size)
{
    if (size > m_ElementSize)
    {
        FENRA_LOG_AT(LogMode::Error, kSourcePath, kTooLargeLine, "requested larger amount than block size!", 0);
        return nullptr;
    }
    if (m_FreeList == nullptr)
    {
        AddBlock();
        if (m_FreeList == nullptr)
            return nullptr;
    }
    void* element = m_FreeList;
    m_FreeList = ReadLink(element);
    return element;
}

void MemoryPool::Deallocate(void* p)
{
    if (p == nullptr)
        return;
    WriteLink(p, m_FreeList);
    m_FreeList = p;
}

void MemoryPool::DeallocateAll()
{
    for (void* block : m_Blocks)
        std::free(block);
    m_Blocks.clear();
    m_FreeList = nullptr;
}

void MemoryPool::AddBlock()
{
    // The slot first: should the vector fail to grow, no block is lost.
    m_Blocks.push_back(nullptr);
    uint8_t* block = static_cast<uint8_t*>(std::malloc(m_BlockSize));
    if (block == nullptr)
    {
        m_Blocks.pop_back();
        FENRA_LOG_AT(LogMode::Error, kSourcePath, kOutOfMemoryLine, "out of memory!", 0);
        return;
    }
    m_Blocks.back() = block;

    // Linked in address order, so a fresh block hands out its elements front to back.
    uint8_t* element = block;
    for (size_t i = 1; i < m_ElementsPerBlock; ++i, element += m_ElementSize)
        WriteLink(element, element + m_ElementSize);
    WriteLink(element, m_FreeList);
    m_FreeList = block;
}
