#pragma once
// Test-only: while in scope, the system refuses every new thread as it does when it is out of threads. Included
// by tests only.

#include "Runtime/Threads/ThreadInternal.h"

#include <cerrno>

class ScopedRefusedThreadCreation
{
public:
    ScopedRefusedThreadCreation()
    {
        m_Calls = ThreadInternal::PosixCalls();
        m_Calls.create = [](pthread_t*, const pthread_attr_t*, void* (*)(void*), void*) { return EAGAIN; };
        ThreadInternal::SetSystemCalls(&m_Calls);
    }
    ~ScopedRefusedThreadCreation() { ThreadInternal::SetSystemCalls(nullptr); }
    ScopedRefusedThreadCreation(const ScopedRefusedThreadCreation&) = delete;
    ScopedRefusedThreadCreation& operator=(const ScopedRefusedThreadCreation&) = delete;

private:
    ThreadInternal::SystemCalls m_Calls{};
};
