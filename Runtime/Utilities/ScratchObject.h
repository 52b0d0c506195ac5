#pragma once
// Objects of one type borrowed from a per-thread pool for the length of a call, as ScratchString does for strings:
// a container a call fills again and again (a stream it packs, the values it unpacks) keeps the capacity the last
// borrower grew, so once it has grown the call allocates nothing. A borrow comes as the last borrower left it: the
// borrower empties it. Calls that nest (a script's RPC sending another) take distinct objects; a borrow made while
// the thread holds every pooled one, or after the pool went with the thread's other thread-local objects, gets an
// object of its own.

#include <bit>
#include <cstdint>
#include <optional>

template <class T> class ScratchObject
{
public:
    /// Objects of each type in each thread's pool.
    static constexpr int32_t kPoolSize = 8;

    ScratchObject()
    {
        if (!t_PoolDestroyed)
        {
            Pool& pool = t_Owner.pool;
            const uint32_t free = ~pool.borrowed & ((1u << kPoolSize) - 1u);
            if (free != 0)
            {
                m_Slot = std::countr_zero(free);
                pool.borrowed |= 1u << m_Slot;
                m_Pool = &pool;
                m_Object = &pool.objects[m_Slot];
                return;
            }
        }
        m_Object = &m_Own.emplace();
    }
    /// Gives the pooled object back as it stands.
    ~ScratchObject()
    {
        if (m_Slot >= 0 && !t_PoolDestroyed)
            m_Pool->borrowed &= ~(1u << m_Slot);
    }
    ScratchObject(const ScratchObject&) = delete;
    ScratchObject& operator=(const ScratchObject&) = delete;

    T& Get() { return *m_Object; }
    bool IsPooled() const { return m_Slot >= 0; }

private:
    struct Pool
    {
        T objects[kPoolSize];
        /// Bit i is set while objects[i] is borrowed.
        uint32_t borrowed = 0;
    };
    // The flag needs no destruction, so a borrower destroyed after the pool at the thread's exit still reads it.
    struct PoolOwner
    {
        Pool pool;
        ~PoolOwner() { t_PoolDestroyed = true; }
    };
    static inline thread_local bool t_PoolDestroyed = false;
    static inline thread_local PoolOwner t_Owner;

    T* m_Object = nullptr;
    Pool* m_Pool = nullptr;
    std::optional<T> m_Own;
    int32_t m_Slot = -1;
};
