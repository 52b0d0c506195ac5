#pragma once
// Where an engine object's memory comes from.
//
// The class factory is told which allocator to use, and every object records the one that made it so its memory
// goes back to the same place. FenraDefaultAllocator is the heap; TemporaryAllocator hands out per-frame scratch
// memory that is never freed piece by piece.

#include <cstddef>

class TempBlockList;

class BaseAllocator
{
public:
    virtual ~BaseAllocator() = default;
    /// Uninitialised memory of at least size bytes; null when none could be had.
    virtual void* Allocate(size_t size) = 0;
    /// Takes back memory this allocator handed out.
    virtual void Deallocate(void* p) = 0;
};

/// The heap: malloc and free.
class FenraDefaultAllocator : public BaseAllocator
{
public:
    constexpr FenraDefaultAllocator() = default;
    void* Allocate(size_t size) override;
    void Deallocate(void* p) override;
};

/// The process-wide default allocator. Usable from static initialisation until the process exits, including from
/// other objects' static destructors.
FenraDefaultAllocator& GetDefaultAllocator();

/// A BaseAllocator over a scratch block list it does not own. Deallocate does nothing: the memory returns when the
/// list is released. Made on the stack by code that needs a short-lived allocator, usually over gFrameScratch.
class TemporaryAllocator : public BaseAllocator
{
public:
    explicit TemporaryAllocator(TempBlockList* list) : m_List(list) {}
    void* Allocate(size_t size) override;
    void Deallocate(void* p) override {}

private:
    TempBlockList* m_List;
};
