/*
 * Runs pings one after another on a worker thread, sharing only the atomic m_Running with it. The
 * queue itself has no lock, so Start and StartNextIfIdle must be called from one thread. A
 * finished worker stays joinable until the next Launch or the destructor joins it.
 */
#include "Runtime/Network/NetworkPingQueue.h"

NetworkPingQueue::~NetworkPingQueue()
{
    WaitForThread();
    for (NetworkUtility::Ping* ping : m_Queue)
        ping->Release();
    m_Queue.clear();
}

void NetworkPingQueue::Start(NetworkUtility::Ping* ping)
{
    if (ping == nullptr)
        return;
    ping->Retain();
    if (IsRunning())
        m_Queue.push_back(ping);
    else
        Launch(ping);
}

void NetworkPingQueue::StartNextIfIdle()
{
    if (m_Queue.empty() || IsRunning())
        return;
    NetworkUtility::Ping* ping = m_Queue.front();
    m_Queue.pop_front();
    Launch(ping);
}

void NetworkPingQueue::WaitForThread()
{
    if (m_Thread.joinable())
        m_Thread.join();
}

void NetworkPingQueue::Launch(NetworkUtility::Ping* ping)
{
    // The previous worker has ended (the thread is idle); collect it before the next one starts.
    WaitForThread();
    // Set before the thread exists, so a Start right after this one queues its ping.
    m_Running = true;
    m_Thread = std::thread(
        [this, ping]
        {
            NetworkUtility::PingThreadMain(ping);
            m_Running = false;
        });
}
