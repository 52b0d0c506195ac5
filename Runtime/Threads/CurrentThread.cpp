#include "Runtime/Threads/CurrentThread.h"

#include <atomic>

namespace
{
    // Until engine initialisation records it, the thread that ran static initialisation counts as main.
    std::atomic<ThreadID> s_MainThread{pthread_self()};
} // namespace

ThreadID CurrentThread::GetID()
{
    return pthread_self();
}

bool CurrentThread::EqualsID(ThreadID id)
{
    return pthread_equal(id, pthread_self()) != 0;
}

void CurrentThread::RecordAsMainThread()
{
    s_MainThread.store(pthread_self());
}

bool CurrentThread::IsMainThread()
{
    return EqualsID(s_MainThread.load());
}

ThreadID CurrentThread::GetMainThreadID()
{
    return s_MainThread.load();
}
