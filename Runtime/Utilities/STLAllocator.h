#pragma once
// A standard-container allocator over an engine BaseAllocator, so vectors and the like can live in per-frame
// scratch memory (or any other engine allocator) without their own heap traffic.
//
// Over a TemporaryAllocator, deallocation does nothing: a container that grows leaves its old buffers behind
// until the scratch list is released, so reserve what you expect to need.

#include "Runtime/Utilities/BaseAllocator.h"
#include "Runtime/Utilities/TempBlockList.h"

#include <cstddef>
#include <new>

template <class T> class STLAllocator
{
public:
    using value_type = T;

    explicit STLAllocator(BaseAllocator& allocator) : m_Allocator(&allocator) {}
    template <class U> STLAllocator(const STLAllocator<U>& other) : m_Allocator(other.GetAllocator()) {}

    T* allocate(size_t count)
    {
        if (count > static_cast<size_t>(-1) / sizeof(T))
            throw std::bad_array_new_length();
        void* memory = m_Allocator->Allocate(count * sizeof(T));
        if (memory == nullptr)
            throw std::bad_alloc();
        return static_cast<T*>(memory);
    }
    void deallocate(T* p, size_t) { m_Allocator->Deallocate(p); }

    BaseAllocator* GetAllocator() const { return m_Allocator; }

    template <class U> bool operator==(const STLAllocator<U>& other) const
    {
        return m_Allocator == other.GetAllocator();
    }

private:
    BaseAllocator* m_Allocator;
};

/// The main thread's per-frame scratch memory (gFrameScratch) as an engine allocator. Its memory lasts until the
/// end of the frame.
inline TemporaryAllocator& GetFrameScratchAllocator()
{
    static TemporaryAllocator s_Allocator(&gFrameScratch);
    return s_Allocator;
}
