#include "Runtime/Utilities/ScratchString.h"

namespace
{
    struct Pool
    {
        std::string strings[ScratchString::kPoolSize];
        /// Bit i is set while strings[i] is borrowed.
        uint32_t borrowed = 0;
    };
    thread_local Pool t_Pool;
} // namespace

ScratchString::ScratchString() : m_String(&m_Own)
{
    Pool& pool = t_Pool;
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
    if (m_Slot >= 0)
        t_Pool.borrowed &= ~(1u << m_Slot);
}
