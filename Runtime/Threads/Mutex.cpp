#include "Runtime/Threads/Mutex.h"

Mutex::Mutex()
{
    pthread_mutexattr_t attr;
    pthread_mutexattr_init(&attr);
    pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE);
    pthread_mutex_init(&m_Mutex, &attr);
    pthread_mutexattr_destroy(&attr);
}

Mutex::~Mutex()
{
    pthread_mutex_destroy(&m_Mutex);
}

void Mutex::Lock()
{
    pthread_mutex_lock(&m_Mutex);
}

void Mutex::Unlock()
{
    pthread_mutex_unlock(&m_Mutex);
}

namespace
{
    // Each failed try waits longer than the one before, up to a few hundred cycles: a crowd of threads does not
    // keep taking the mutex's line from the one that holds it just to find it still held, nor leaves it free for
    // long once it is released.
    constexpr int kSpinningTries = 64;
    constexpr int kMaxPausesPerTry = 128;
} // namespace

void Mutex::LockSpinning()
{
    int pauses = 1;
    for (int i = 0; i < kSpinningTries; ++i)
    {
        if (TryLock())
            return;
        for (int p = 0; p < pauses; ++p)
            SpinPause();
        if (pauses < kMaxPausesPerTry)
            pauses *= 2;
    }
    Lock();
}

bool Mutex::TryLock()
{
    return pthread_mutex_trylock(&m_Mutex) == 0;
}

bool Mutex::IsLocked()
{
    if (pthread_mutex_trylock(&m_Mutex) == 0)
    {
        pthread_mutex_unlock(&m_Mutex);
        return false;
    }
    return true;
}
