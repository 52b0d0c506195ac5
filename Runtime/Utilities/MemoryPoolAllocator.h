#pragma once
// A standard allocator over a MemoryPool, for node containers (std::map, std::list) whose nodes are made and
// dropped in great numbers. Single nodes that fit the pool's element size come from the pool; anything else
// (a container's own bookkeeping, an oversized node) from the heap. Which one served a request follows from its
// size alone, so deallocation needs no record of it.
//
// The pool must outlive every container that uses it, and is used by one thread at a time (as MemoryPool is).

#include "Runtime/Utilities/MemoryPool.h"

#include <cstddef>
#include <new>

template <class T> class MemoryPoolAllocator
{
public:
    using value_type = T;

    explicit MemoryPoolAllocator(MemoryPool& pool) noexcept : m_Pool(&pool) {}
    template <class U> MemoryPoolAllocator(const MemoryPoolAllocator<U>& other) noexcept : m_Pool(other.GetPool()) {}

    T* allocate(size_t count)
    {
        if (UsesPool(count))
        {
            if (void* element = m_Pool->AllocateElement())
                return static_cast<T*>(element);
            throw std::bad_alloc();
        }
        return static_cast<T*>(::operator new(count * sizeof(T)));
    }

    void deallocate(T* pointer, size_t count) noexcept
    {
        if (UsesPool(count))
            m_Pool->Deallocate(pointer);
        else
            ::operator delete(pointer);
    }

    MemoryPool* GetPool() const noexcept { return m_Pool; }

    template <class U> bool operator==(const MemoryPoolAllocator<U>& other) const noexcept
    {
        return m_Pool == other.GetPool();
    }
    template <class U> bool operator!=(const MemoryPoolAllocator<U>& other) const noexcept
    {
        return m_Pool != other.GetPool();
    }

private:
    bool UsesPool(size_t count) const noexcept
    {
        // Elements sit at multiples of the element size from a heap-aligned block start.
        const size_t elementSize = m_Pool->GetElementSize();
        return count == 1 && sizeof(T) <= elementSize && elementSize % alignof(T) == 0 &&
               alignof(T) <= alignof(std::max_align_t);
    }

    MemoryPool* m_Pool;
};
