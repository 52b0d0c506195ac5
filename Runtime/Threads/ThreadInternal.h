#pragma once
// The system calls Thread makes, replaceable by tests (scheduling policies need privileges a test run lacks,
// and thread creation must be made to fail on demand). No engine code calls these.

#include <pthread.h>
#include <sched.h>

namespace ThreadInternal
{
    struct SystemCalls
    {
        int (*create)(pthread_t* thread, const pthread_attr_t* attributes, void* (*start)(void*), void* argument);
        int (*join)(pthread_t thread, void** result);
        int (*getSchedParam)(pthread_t thread, int* policy, sched_param* parameters);
        int (*setSchedParam)(pthread_t thread, int policy, const sched_param* parameters);
        int (*priorityMin)(int policy);
        int (*priorityMax)(int policy);
    };

    /// The real POSIX calls.
    const SystemCalls& PosixCalls();
    /// Replaces the calls Thread makes from now on; nullptr restores the POSIX ones.
    void SetSystemCalls(const SystemCalls* calls);
} // namespace ThreadInternal
