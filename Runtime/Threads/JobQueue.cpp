#include "Runtime/Threads/JobQueue.h"

#include <sched.h>

#include <chrono>
#include <cstdlib>
#include <cstring>

namespace
{
    constexpr int32_t kGrowableInitialSlots = 33;

    // The waiting counters hold the threads that announced they will sleep and that nobody has woken yet. A
    // thread announces itself before its last look at the other side's index, and the other side claims one
    // sleeper after moving its index, so one of the two always sees the other and no wake is lost. Claiming
    // before signalling wakes each sleeper once per burst instead of once per record: waking is a system call.
    bool ClaimSleeper(std::atomic<int32_t>& sleepers)
    {
        int32_t count = sleepers.load(std::memory_order_seq_cst);
        while (count > 0)
        {
            if (sleepers.compare_exchange_weak(count, count - 1, std::memory_order_seq_cst))
                return true;
        }
        return false;
    }

    // How long a blocking pop watches for a record before it sleeps. Bursts of jobs come a few microseconds
    // apart; catching the next one awake saves a sleep and the system call that wakes the thread again.
    constexpr auto kIdleSpin = std::chrono::microseconds(50);
} // namespace

JobQueue::JobQueue(int32_t recordSize, int32_t capacity)
    : m_SlotCount(capacity > 0 ? capacity + 1 : kGrowableInitialSlots), m_RecordSize(recordSize),
      m_Growable(capacity <= 0)
{
    m_Data = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(m_SlotCount) * m_RecordSize));
    // Without memory the queue holds nothing: it stays empty and a push can only try to grow.
    if (m_Data == nullptr)
        m_SlotCount = 1;
}

JobQueue::~JobQueue()
{
    std::free(m_Data);
}

bool JobQueue::Push(const void* record, bool blocking)
{
    SpinningMutexAutoLock lock(m_PushMutex);
    for (;;)
    {
        const int32_t write = m_WriteIndex.load(std::memory_order_relaxed);
        const int32_t next = Next(write);
        // The read index only moves towards the write index, so a ring that was not full by an older reading is
        // not full now: the consumers' line is read again only when the older reading says full.
        if (next == m_KnownReadIndex)
            m_KnownReadIndex = m_ReadIndex.load(std::memory_order_seq_cst);
        if (next != m_KnownReadIndex)
        {
            std::memcpy(Slot(write), record, m_RecordSize);
            // The record must be in place before the index that exposes it moves.
            std::atomic_thread_fence(std::memory_order_seq_cst);
            m_WriteIndex.store(next, std::memory_order_seq_cst);
            if (ClaimSleeper(m_WaitingPoppers))
                m_Items.Signal();
            if (ClaimSleeper(m_WaitingPushers))
                m_Space.Signal();
            return true;
        }

        if (m_Growable)
        {
            if (!Grow())
                return false;
            continue;
        }
        if (!blocking)
            return false;

        m_WaitingPushers.fetch_add(1, std::memory_order_seq_cst);
        // Space that appeared since the test above: withdraw, unless a popper has already spent a wake on us.
        if (next != m_ReadIndex.load(std::memory_order_seq_cst) && ClaimSleeper(m_WaitingPushers))
            continue;
        m_PushMutex.Unlock();
        m_Space.WaitForSignal();
        m_PushMutex.LockSpinning();
    }
}

bool JobQueue::Grow()
{
    MutexAutoLock lock(m_PopMutex);
    const int32_t oldSlots = m_SlotCount;
    if (oldSlots > INT32_MAX / 2)
        return false;
    const int32_t newSlots = oldSlots * 2;
    uint8_t* grown = static_cast<uint8_t*>(std::realloc(m_Data, static_cast<size_t>(newSlots) * m_RecordSize));
    if (grown == nullptr)
        return false;
    m_Data = grown;

    // A wrapped ring continues in the new half, so the records stay in order from the read index on.
    const int32_t read = m_ReadIndex.load(std::memory_order_relaxed);
    const int32_t write = m_WriteIndex.load(std::memory_order_relaxed);
    if (write < read)
    {
        std::memcpy(Slot(oldSlots), Slot(0), static_cast<size_t>(write) * m_RecordSize);
        m_WriteIndex.store(write + oldSlots, std::memory_order_release);
    }
    m_SlotCount = newSlots;
    m_KnownReadIndex = read;
    return true;
}

bool JobQueue::Pop(void* record, bool blocking)
{
    if (!blocking && IsEmpty())
        return false;

    // A worker that goes idle watches for the next record until this deadline. Losing the race for a record to
    // another worker is no reason to sleep: it goes back to watching while its time lasts.
    const auto idleDeadline = std::chrono::steady_clock::now() + kIdleSpin;
    for (;;)
    {
        if (blocking)
            WatchForRecordUntil(idleDeadline);

        SpinningMutexAutoLock lock(m_PopMutex);
        int32_t read = m_ReadIndex.load(std::memory_order_relaxed);
        if (read == m_WriteIndex.load(std::memory_order_seq_cst))
        {
            if (!blocking)
                return false;
            if (std::chrono::steady_clock::now() < idleDeadline)
                continue;
        }
        while (read == m_WriteIndex.load(std::memory_order_seq_cst))
        {
            m_WaitingPoppers.fetch_add(1, std::memory_order_seq_cst);
            // A record pushed since the test above: withdraw, unless a pusher has already spent a wake on us.
            if (read != m_WriteIndex.load(std::memory_order_seq_cst) && ClaimSleeper(m_WaitingPoppers))
                break;
            m_PopMutex.Unlock();
            m_Items.WaitForSignal();
            m_PopMutex.LockSpinning();
            read = m_ReadIndex.load(std::memory_order_relaxed);
        }

        const int32_t next = Next(read);
        std::memcpy(record, Slot(read), m_RecordSize);
        // The slot must be copied out before a producer may see it free.
        std::atomic_thread_fence(std::memory_order_seq_cst);
        m_ReadIndex.store(next, std::memory_order_seq_cst);
        if (ClaimSleeper(m_WaitingPushers))
            m_Space.Signal();
        // Hand on to another sleeping popper while records remain.
        if (next != m_WriteIndex.load(std::memory_order_seq_cst) && ClaimSleeper(m_WaitingPoppers))
            m_Items.Signal();
        return true;
    }
}

void JobQueue::WatchForRecordUntil(std::chrono::steady_clock::time_point deadline) const
{
    while (IsEmpty() && std::chrono::steady_clock::now() < deadline)
    {
        for (int i = 0; i < 16 && IsEmpty(); ++i)
            SpinPause();
        // A thread that is ready to run on this processor gets it: often the very thread that is about to push,
        // whose wake-up of this worker put the worker here.
        sched_yield();
    }
}

int32_t JobQueue::Count()
{
    MutexAutoLock lock(m_PushMutex);
    const int32_t read = m_ReadIndex.load(std::memory_order_acquire);
    const int32_t write = m_WriteIndex.load(std::memory_order_acquire);
    return (write < read ? write + m_SlotCount : write) - read;
}
