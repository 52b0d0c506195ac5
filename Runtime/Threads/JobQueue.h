#pragma once
// JobQueue: a ring of fixed-size records shared by producers and consumers on different threads.
//
// Producers are serialised by the push mutex, consumers by the pop mutex. One slot always stays empty, so read ==
// write means empty. A queue made with capacity 0 starts with 33 slots and doubles whenever a push finds it full;
// a queue with a fixed capacity makes a blocking push wait for space and a non-blocking one fail. Growing takes
// the pop mutex inside the push mutex, the only nesting there is.

#include "Runtime/Threads/Mutex.h"
#include "Runtime/Threads/Semaphore.h"

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>

class JobQueue
{
public:
    /// Holds capacity records of recordSize bytes each; capacity 0 means growable.
    JobQueue(int32_t recordSize, int32_t capacity);
    ~JobQueue();
    JobQueue(const JobQueue&) = delete;
    JobQueue& operator=(const JobQueue&) = delete;

    /// Copies one record in. False when the queue is full and may not wait, or could not grow.
    bool Push(const void* record, bool blocking);
    /// Copies the oldest record out. False when the queue is empty and may not wait.
    bool Pop(void* record, bool blocking);
    int32_t Count();

    int32_t GetSlotCount() const { return m_SlotCount; }
    bool IsGrowable() const { return m_Growable; }

private:
    /// Called with the push mutex held and the queue full.
    bool Grow();
    /// Returns when a record is there or the deadline has passed, without locking or sleeping.
    void WatchForRecordUntil(std::chrono::steady_clock::time_point deadline) const;
    bool IsEmpty() const
    {
        return m_ReadIndex.load(std::memory_order_acquire) == m_WriteIndex.load(std::memory_order_acquire);
    }
    int32_t Next(int32_t index) const { return index + 1 == m_SlotCount ? 0 : index + 1; }
    uint8_t* Slot(int32_t index) const { return m_Data + static_cast<size_t>(index) * m_RecordSize; }

    // Each group of fields on a cache line of its own, by who writes it and how often, so that pushing on one
    // core and popping on others do not keep stealing each other's lines: the producer's mutex, the write index
    // that every consumer watches, the consumers' mutex with the read index, and the rarely changed sleep counts.
    alignas(64) Mutex m_PushMutex;
    // The read index as the producer last read it; guarded by the push mutex.
    int32_t m_KnownReadIndex = 0;
    Semaphore m_Space;

    // Read without a lock by the other side's full or empty test.
    alignas(64) std::atomic<int32_t> m_WriteIndex{0};

    alignas(64) Mutex m_PopMutex;
    std::atomic<int32_t> m_ReadIndex{0};
    Semaphore m_Items;

    alignas(64) std::atomic<int32_t> m_WaitingPoppers{0};
    std::atomic<int32_t> m_WaitingPushers{0};

    // Changed only by Grow, under both mutexes.
    alignas(64) int32_t m_SlotCount;
    int32_t m_RecordSize;
    bool m_Growable;
    uint8_t* m_Data = nullptr;
};
