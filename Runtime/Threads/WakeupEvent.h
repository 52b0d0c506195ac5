#pragma once
// WakeupEvent: a bounded wait that another thread can cut short.
//
// For the loops that poll a condition at a fixed period: the waiting thread still looks again at least once per
// period, but the thread that changes the condition signals, and the waiter looks at once. A signal with nobody
// waiting is kept for the next wait (which then returns at once); several signals before a wait count as one.

#include <condition_variable>
#include <mutex>

class WakeupEvent
{
public:
    WakeupEvent() = default;
    WakeupEvent(const WakeupEvent&) = delete;
    WakeupEvent& operator=(const WakeupEvent&) = delete;

    void Signal();
    /// Waits until signalled or until `seconds` have passed; true when signalled. Consumes the signal.
    bool WaitFor(double seconds);

private:
    std::mutex m_Mutex;
    std::condition_variable m_Condition;
    bool m_Signalled = false;
};
