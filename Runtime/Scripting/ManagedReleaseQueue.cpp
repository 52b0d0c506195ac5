#include "Runtime/Scripting/ManagedReleaseQueue.h"

#include "Runtime/Threads/CurrentThread.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Utilities/Log.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace
{
    struct PendingRelease
    {
        ManagedReleaseQueue::ReleaseFunction release;
        void* record;
        bool plainMemory;
    };

    // The lock and the queue are built on first use and never destroyed: the runtime's finalizer thread keeps
    // running while the process exits, and a finalizer that queues a release after the static destructors had run
    // would write into freed memory.
    Mutex& QueueMutex()
    {
        static Mutex* const s_Mutex = new Mutex();
        return *s_Mutex;
    }

    std::vector<PendingRelease>& Queue()
    {
        static std::vector<PendingRelease>* const s_Queue = new std::vector<PendingRelease>();
        return *s_Queue;
    }
} // namespace

namespace
{
    void ReleaseOrQueue(ManagedReleaseQueue::ReleaseFunction release, void* record, bool plainMemory)
    {
        if (release == nullptr)
            return;
        if (CurrentThread::IsMainThread())
        {
            release(record);
            return;
        }
        MutexAutoLock lock(QueueMutex());
        Queue().push_back({release, record, plainMemory});
    }
} // namespace

void ManagedReleaseQueue::Release(ReleaseFunction release, void* record)
{
    ReleaseOrQueue(release, record, false);
}

void ManagedReleaseQueue::ReleasePlainMemory(ReleaseFunction release, void* record)
{
    ReleaseOrQueue(release, record, true);
}

size_t ManagedReleaseQueue::Drain()
{
    if (!CurrentThread::IsMainThread())
    {
        FENRA_ERROR("Queued managed releases can only be run on the main thread");
        return 0;
    }
    // The releases run outside the lock: the finalizer thread must never wait for engine work.
    std::vector<PendingRelease> pending;
    {
        MutexAutoLock lock(QueueMutex());
        pending.swap(Queue());
    }
    for (const PendingRelease& entry : pending)
        entry.release(entry.record);
    return pending.size();
}

size_t ManagedReleaseQueue::DrainPlainMemory()
{
    if (!CurrentThread::IsMainThread())
    {
        FENRA_ERROR("Queued managed releases can only be run on the main thread");
        return 0;
    }
    std::vector<PendingRelease> plain;
    {
        MutexAutoLock lock(QueueMutex());
        std::vector<PendingRelease>& queue = Queue();
        const auto kept = std::stable_partition(queue.begin(), queue.end(),
                                                [](const PendingRelease& entry) { return !entry.plainMemory; });
        plain.assign(kept, queue.end());
        queue.erase(kept, queue.end());
    }
    for (const PendingRelease& entry : plain)
        entry.release(entry.record);
    return plain.size();
}

size_t ManagedReleaseQueue::GetPendingCount()
{
    MutexAutoLock lock(QueueMutex());
    return Queue().size();
}
