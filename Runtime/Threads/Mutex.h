#pragma once
// Mutex: always recursive; the same thread may lock it again and must unlock it as often.

#include <pthread.h>

class Mutex
{
public:
    Mutex();
    ~Mutex();
    Mutex(const Mutex&) = delete;
    Mutex& operator=(const Mutex&) = delete;

    void Lock();
    void Unlock();
    /// True when acquired.
    bool TryLock();
    /// Whether another thread holds the mutex: tries to lock, and unlocks again when that succeeded.
    /// The holder itself gets false, since the mutex is recursive.
    bool IsLocked();

private:
    pthread_mutex_t m_Mutex;
};

/// Locks for the lifetime of the scope.
class MutexAutoLock
{
public:
    explicit MutexAutoLock(Mutex& mutex) : m_Mutex(mutex) { m_Mutex.Lock(); }
    ~MutexAutoLock() { m_Mutex.Unlock(); }
    MutexAutoLock(const MutexAutoLock&) = delete;
    MutexAutoLock& operator=(const MutexAutoLock&) = delete;

private:
    Mutex& m_Mutex;
};
