#include "Runtime/Utilities/BaseAllocator.h"

#include "Runtime/Utilities/TempBlockList.h"

#include <cstdlib>

namespace
{
    // Constant-initialised and never destroyed, so objects created or destroyed during static initialisation or
    // at exit can still reach it.
    union DefaultAllocatorStorage
    {
        constexpr DefaultAllocatorStorage() : allocator() {}
        ~DefaultAllocatorStorage() {}
        FenraDefaultAllocator allocator;
    };
    constinit DefaultAllocatorStorage s_DefaultAllocator;
} // namespace

void* FenraDefaultAllocator::Allocate(size_t size)
{
    return std::malloc(size);
}

void FenraDefaultAllocator::Deallocate(void* p)
{
    std::free(p);
}

FenraDefaultAllocator& GetDefaultAllocator()
{
    return s_DefaultAllocator.allocator;
}

void* TemporaryAllocator::Allocate(size_t size)
{
    return m_List->Allocate(size, TempBlockList::kMinimumAlignment);
}
