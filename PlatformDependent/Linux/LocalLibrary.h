#pragma once
// A system library opened at run time instead of linked: a player that never needs it never loads it, and its
// symbols stay local to it, so they do not lengthen every later library load (the graphics driver's among them),
// which looks symbols up through every library in the global scope.

#include <atomic>
#include <cstddef>
#include <mutex>

struct LibrarySymbol
{
    const char* name;
    void* slot;
    void (*assign)(void* slot, void* address);
};

/// Names one entry point and the function pointer that receives it.
template <typename Function> LibrarySymbol Symbol(const char* name, Function& slot)
{
    return {name, &slot,
            [](void* into, void* address) { *static_cast<Function*>(into) = reinterpret_cast<Function>(address); }};
}

/// Opens the library and fills every symbol's slot; false, with one logged error naming the library and what is
/// missing, when it cannot be opened or lacks an entry point (the slots are then left as they were). The library
/// stays open for the rest of the process.
bool OpenLocalLibrary(const char* fileName, const LibrarySymbol* symbols, size_t count);

/// A library's table of entry points, opened by the first Get.
template <typename Table> class LazyLibrary
{
public:
    using Opener = const Table* (*)();
    constexpr explicit LazyLibrary(Opener open) : m_Open(open) {}

    /// The table, opening the library on the first call; null when it could not be opened.
    const Table* Get()
    {
        std::call_once(m_Tried, [this] { m_Opened.store(m_Open(), std::memory_order_release); });
        return m_Opened.load(std::memory_order_acquire);
    }
    /// The table when the library has already been opened, else null; never opens it.
    const Table* GetIfOpened() const { return m_Opened.load(std::memory_order_acquire); }

private:
    Opener m_Open;
    std::once_flag m_Tried;
    std::atomic<const Table*> m_Opened{nullptr};
};
