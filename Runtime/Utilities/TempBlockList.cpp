/*
 * Serves short-lived allocations by moving a fill pointer through a chain of heap blocks. Allocate
 * tries only the last block and appends another when the request does not fit; nothing is freed
 * singly. ReleaseBlocks ends the lifetime of everything handed out at once, either keeping the
 * first block for reuse or returning the whole chain to the heap. In each block fill stays between
 * begin and begin + size.
 */
#include "Runtime/Utilities/TempBlockList.h"

#include "Runtime/Utilities/Log.h"

#include <algorithm>
#include <new>

namespace
{
    constexpr size_t kFrameScratchBlockSize = 131072;

    // Bytes from p up to the next multiple of alignment (a power of two).
    inline size_t AlignmentGap(const uint8_t* p, size_t alignment)
    {
        // For alignment 16, an address ending in hex 4 gives 16 - 4 = 12; an aligned address gives
        // 0.
        const uintptr_t address = reinterpret_cast<uintptr_t>(p);
        return ((address + alignment - 1) & ~(alignment - 1)) - address;
    }
} // namespace

// Constant initialisation makes the list usable from the dynamic initialisers of other globals.
constinit TempBlockList gFrameScratch(kFrameScratchBlockSize);

void* TempBlockList::Allocate(size_t size, size_t alignment)
{
    if (alignment == 0 || (alignment & (alignment - 1)) != 0)
    {
        FENRA_ASSERT_MESSAGE("TempBlockList::Allocate: alignment must be a power of two");
        alignment = kMinimumAlignment;
    }
    alignment = std::max(alignment, kMinimumAlignment);

    TempBlock* block = m_Last;
    if (block != nullptr)
    {
        const size_t gap = AlignmentGap(block->fill, alignment);
        const size_t room = block->size - static_cast<size_t>(block->fill - block->begin);
        // gap is tested first because room - gap would wrap around if gap were larger. A size of 0
        // fits and may share its address with the next allocation.
        if (gap <= room && size <= room - gap)
        {
            uint8_t* result = block->fill + gap;
            block->fill = result + size;
            return result;
        }
    }

    // Room left in earlier blocks is never reused. A fresh block starts at the heap's fundamental alignment, so
    // only a stricter alignment needs slack beyond the request itself.
    const size_t slack =
        alignment > __STDCPP_DEFAULT_NEW_ALIGNMENT__ ? alignment - __STDCPP_DEFAULT_NEW_ALIGNMENT__ : 0;
    if (size > SIZE_MAX - slack)
        throw std::bad_array_new_length();
    // With a default alignment of 16 and a request for 64, slack is 48, the largest gap the
    // block's start can need.
    block = AppendBlock(std::max(size + slack, m_BlockSize));
    uint8_t* result = block->begin + AlignmentGap(block->begin, alignment);
    block->fill = result + size;
    return result;
}

void TempBlockList::ReleaseBlocks(bool freeAll)
{
    if (m_First == nullptr)
        return;

    TempBlock* block = freeAll ? m_First : m_First->next;
    while (block != nullptr)
    {
        TempBlock* next = block->next;
        FreeBlock(block);
        block = next;
    }

    if (freeAll)
    {
        m_First = nullptr;
        m_Last = nullptr;
    }
    else
    {
        // Pointers into the kept block expire as well: the next Allocate hands out its bytes from
        // the start again.
        m_First->next = nullptr;
        m_First->fill = m_First->begin;
        m_Last = m_First;
    }
}

std::vector<TempBlockList::BlockInfo> TempBlockList::DescribeBlocks() const
{
    std::vector<BlockInfo> blocks;
    // The used count includes alignment gaps, not just the requested bytes.
    for (const TempBlock* block = m_First; block != nullptr; block = block->next)
        blocks.push_back({block->begin, static_cast<size_t>(block->fill - block->begin), block->size});
    return blocks;
}

TempBlockList::TempBlock* TempBlockList::AppendBlock(size_t size)
{
    uint8_t* memory = new uint8_t[size];
    // The nothrow form returns null instead of throwing, which leaves the chance to free memory
    // before the failure is reported; the chain is still unchanged at that point.
    TempBlock* block = new (std::nothrow) TempBlock{nullptr, memory, memory, size};
    if (block == nullptr)
    {
        delete[] memory;
        throw std::bad_alloc();
    }
    if (m_Last != nullptr)
        m_Last->next = block;
    else
        m_First = block;
    m_Last = block;
    return block;
}

void TempBlockList::FreeBlock(TempBlock* block)
{
    delete[] block->begin;
    delete block;
}
