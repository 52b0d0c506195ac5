/*
 * Pairs a flag with a condition variable, so a signal either ends a current wait or is kept for
 * the next one.
 */
#include "Runtime/Threads/WakeupEvent.h"

#include <chrono>

void WakeupEvent::Signal()
{
    {
        // Setting the flag under the mutex keeps a signal from slipping between a waiter's check
        // and its sleep.
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Signalled = true;
    }
    m_Condition.notify_all();
}

bool WakeupEvent::WaitFor(double seconds)
{
    std::unique_lock<std::mutex> lock(m_Mutex);
    if (seconds > 0 && !m_Signalled)
    {
        const auto period = std::chrono::duration<double>(seconds);
        // The predicate sends spurious wakeups back to waiting.
        m_Condition.wait_for(lock, std::chrono::duration_cast<std::chrono::steady_clock::duration>(period),
                             [this] { return m_Signalled; });
    }
    const bool signalled = m_Signalled;
    m_Signalled = false;
    return signalled;
}
