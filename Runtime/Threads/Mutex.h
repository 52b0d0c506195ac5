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
    /// Lock for critical sections far shorter than putting a thread to sleep and waking it again: keeps trying
    /// for a few microseconds before it blocks.
    void LockSpinning();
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

/// MutexAutoLock that takes the mutex with LockSpinning.
class SpinningMutexAutoLock
{
public:
    explicit SpinningMutexAutoLock(Mutex& mutex) : m_Mutex(mutex) { m_Mutex.LockSpinning(); }
    ~SpinningMutexAutoLock() { m_Mutex.Unlock(); }
    SpinningMutexAutoLock(const SpinningMutexAutoLock&) = delete;
    SpinningMutexAutoLock& operator=(const SpinningMutexAutoLock&) = delete;

private:
    Mutex& m_Mutex;
};

/// Tells the processor that this thread is busy-waiting, so it yields the core's shared resources meanwhile.
inline void SpinPause()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}
