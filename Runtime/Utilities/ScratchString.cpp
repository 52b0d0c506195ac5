#include "Runtime/Utilities/ScratchString.h"

namespace
{
    struct Pool
    {
        std::string strings[ScratchString::kPoolSize];
        /// Bit i is set while strings[i] is borrowed.
        uint32_t borrowed = 0;
    };

    // The pool goes with the thread's other thread-local objects at its exit, and those destroyed after it (or a
    // static destructor on the main thread) may still log: the flag, which needs no destruction, sends them to
    // strings of their own.
    thread_local bool t_PoolDestroyed = false;
    struct PoolOwner
    {
        Pool pool;
        ~PoolOwner() { t_PoolDestroyed = true; }
    };
    thread_local PoolOwner t_Owner;
} // namespace

ScratchString::ScratchString() : m_String(&m_Own)
{
    if (t_PoolDestroyed)
        return;
    Pool& pool = t_Owner.pool;
    for (int32_t slot = 0; slot < kPoolSize; ++slot)
    {
        const uint32_t bit = 1u << slot;
        if ((pool.borrowed & bit) == 0)
        {
            pool.borrowed |= bit;
            m_Slot = slot;
            m_String = &pool.strings[slot];
            m_String->clear();
            return;
        }
    }
}

ScratchString::~ScratchString()
{
    if (m_Slot >= 0 && !t_PoolDestroyed)
        t_Owner.pool.borrowed &= ~(1u << m_Slot);
}
