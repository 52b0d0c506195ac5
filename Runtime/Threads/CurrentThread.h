#pragma once
// Identity of the calling thread and of the engine's main thread.
// The main thread is the one that initialised the engine; logging and object lookup compare against it.

#include <pthread.h>

using ThreadID = pthread_t;

namespace CurrentThread
{
    ThreadID GetID();
    bool EqualsID(ThreadID id);

    /// Records the calling thread as the main thread (engine initialisation does this once).
    void RecordAsMainThread();
    bool IsMainThread();
    ThreadID GetMainThreadID();
} // namespace CurrentThread
