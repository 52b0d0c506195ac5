#pragma once
// Semaphore: a counting semaphore for hand-over between threads. It starts at 0.

#include <semaphore.h>

class Semaphore
{
public:
    Semaphore() { Create(); }
    ~Semaphore() { Destroy(); }
    Semaphore(const Semaphore&) = delete;
    Semaphore& operator=(const Semaphore&) = delete;

    /// (Re)creates the semaphore with a count of 0.
    void Create();
    void Destroy();
    /// Blocks until the count is positive, then decrements it.
    void WaitForSignal();
    /// Increments the count, waking one waiter.
    void Signal();

private:
    sem_t m_Semaphore;
    bool m_Created = false;
};
