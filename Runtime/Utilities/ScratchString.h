#pragma once
// Strings borrowed from a per-thread pool for the length of a call. Text a frame builds again and again (a log
// entry with its stack trace, say) lands in the capacity the last one left, so once the pool's strings have grown
// it allocates nothing. A borrow made while the thread holds every pooled string (calls nested deeper than the
// pool, a log entry logging) gets a string of its own, so a nested borrow never sees an outer one's text; so does
// one made after the pool went with the thread's other thread-local objects (a destructor logging at exit). The
// pool is the scratch objects' pool of strings; unlike a scratch object, a borrowed string starts empty.

#include "Runtime/Utilities/ScratchObject.h"

#include <cstdint>
#include <string>

class ScratchString
{
public:
    /// Strings in each thread's pool.
    static constexpr int32_t kPoolSize = ScratchObject<std::string>::kPoolSize;

    /// A free pooled string, emptied, or one of its own when none is free.
    ScratchString() { m_Borrow.Get().clear(); }
    ScratchString(const ScratchString&) = delete;
    ScratchString& operator=(const ScratchString&) = delete;

    std::string& Get() { return m_Borrow.Get(); }
    bool IsPooled() const { return m_Borrow.IsPooled(); }

private:
    ScratchObject<std::string> m_Borrow;
};
