#pragma once
// The network manager's one ping thread: a ping starts at once when the thread is idle, else it waits in the queue
// that the manager's update drains, one ping per frame. The queue holds a reference on every ping it was given;
// the worker gives it back when the echo ends.

#include "Runtime/Network/NetworkUtility.h"

#include <atomic>
#include <cstddef>
#include <deque>
#include <thread>

class NetworkPingQueue
{
public:
    NetworkPingQueue() = default;
    NetworkPingQueue(const NetworkPingQueue&) = delete;
    NetworkPingQueue& operator=(const NetworkPingQueue&) = delete;
    /// Waits for the running echo and gives back the references of the pings still queued.
    ~NetworkPingQueue();

    /// Takes a reference on the ping, then runs it now or queues it.
    void Start(NetworkUtility::Ping* ping);
    /// Starts the first queued ping when the thread is idle; at most one per call.
    void StartNextIfIdle();
    void WaitForThread();

    bool IsRunning() const { return m_Running.load(); }
    size_t QueuedCount() const { return m_Queue.size(); }

private:
    void Launch(NetworkUtility::Ping* ping);

    std::thread m_Thread;
    std::atomic<bool> m_Running{false};
    std::deque<NetworkUtility::Ping*> m_Queue;
};
