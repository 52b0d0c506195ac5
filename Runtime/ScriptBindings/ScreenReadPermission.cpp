/*
 * Keeps one atomic flag, accessed with relaxed order because no other data is published through
 * it.
 */
#include "Runtime/ScriptBindings/ScreenReadPermission.h"

#include <atomic>

namespace
{
    std::atomic<bool> s_ScreenReadAllowed{true};
}

bool IsScreenReadAllowed()
{
    return s_ScreenReadAllowed.load(std::memory_order_relaxed);
}

void DisallowScreenRead()
{
    s_ScreenReadAllowed.store(false, std::memory_order_relaxed);
}
