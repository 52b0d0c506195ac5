#pragma once
// A pool of fixed-size elements for objects made and dropped in great numbers.
//
// Blocks are taken from the heap and never returned before DeallocateAll. Free elements form a singly linked list
// threaded through their first pointer-sized word, so the stored element size is at least sizeof(void*);
// allocating pops that list and freeing pushes onto it (the last element freed is the first reused).
// Elements are not aligned beyond what the element size gives: an element of a type T sits at a multiple of
// sizeof(T) from a block start, which the heap aligns for any type.
//
// A pool is used by one thread at a time; the thread-safety flag given at construction changes nothing.

#include <cstddef>
#include <vector>

class MemoryPool
{
public:
    MemoryPool(bool threadSafe, const char* name, size_t elementSize, size_t blockSize);
    ~MemoryPool();
    MemoryPool(const MemoryPool&) = delete;
    MemoryPool& operator=(const MemoryPool&) = delete;

    /// One element; null (with an error) when size exceeds the element size, or when the heap is exhausted.
    void* Allocate(size_t size);
    void* AllocateElement() { return Allocate(m_ElementSize); }
    /// Returns an element to the pool; null is ignored. The pointer must come from this pool.
    void Deallocate(void* p);
    /// Frees every block; elements still in use become invalid.
    void DeallocateAll();

    size_t GetElementSize() const { return m_ElementSize; }
    size_t GetBlockSize() const { return m_BlockSize; }
    size_t GetElementsPerBlock() const { return m_ElementsPerBlock; }
    size_t GetBlockCount() const { return m_Blocks.size(); }

private:
    void AddBlock();

    size_t m_ElementSize;
    size_t m_BlockSize;
    size_t m_ElementsPerBlock;
    std::vector<void*> m_Blocks;
    void* m_FreeList = nullptr;
};
