// The manager's ping thread: one echo at a time, queued pings started one per frame, references held and given
// back so that a script may drop its handle at any time.

#include "Runtime/Network/NetworkManager.h"
#include "Runtime/Network/NetworkPingQueue.h"

#include "Runtime/BaseClasses/ObjectTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

namespace
{
    using NetworkUtility::Ping;

    /// Echo channels that answer only when the test opens the gate; counts the echoes that began.
    struct GatedEchoes
    {
        std::atomic<bool> open{false};
        std::atomic<int> started{0};

        // Every step succeeds at once except Receive, which polls the gate each millisecond. A
        // ping therefore stays in its echo, and the queue stays busy, until the test sets open;
        // the wait has no limit of its own.
        struct Channel final : NetworkUtility::EchoChannel
        {
            GatedEchoes* gate = nullptr;
            bool Open() override
            {
                ++gate->started;
                return true;
            }
            bool SetReceiveTimeout(int) override { return true; }
            bool Connect(uint32_t) override { return true; }
            long Send(const uint8_t*, size_t size) override { return static_cast<long>(size); }
            long Receive(uint8_t*, size_t) override
            {
                while (!gate->open.load())
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                return 64;
            }
            bool Close() override { return true; }
            uint64_t NowMS() override { return 0; }
        };

        // The factory is a global hook that captures this, and the destructor takes it out again.
        // The object must outlive each worker that uses its channels, so the first test declares
        // it before the queue, whose destructor joins the thread.
        GatedEchoes()
        {
            NetworkUtility::SetEchoChannelFactoryForTests(
                [this]
                {
                    auto channel = std::make_unique<Channel>();
                    channel->gate = this;
                    return channel;
                });
        }
        ~GatedEchoes() { NetworkUtility::SetEchoChannelFactoryForTests(nullptr); }
    };

    // Gives up after 5000 sleeps of at least 1 ms, about five seconds or more, without reporting
    // it; a stuck worker then shows up in the expectations that follow.
    void WaitUntilIdle(const NetworkPingQueue& queue)
    {
        for (int i = 0; i < 5000 && queue.IsRunning(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }

    TEST(NetworkPingQueue, RunsOneEchoAtATimeAndStartsOneQueuedPingPerCall)
    {
        GatedEchoes echoes;
        // Live pings are compared with this starting count, so pings left by other tests do not
        // matter.
        const int before = Ping::LiveCountForTests();
        Ping* pings[3] = {new Ping("10.0.0.1"), new Ping("10.0.0.2"), new Ping("10.0.0.3")};
        {
            NetworkPingQueue queue;
            for (Ping* ping : pings)
                queue.Start(ping);
            // One reference is the test's own from new, the other was taken by Start.
            EXPECT_EQ(2, pings[1]->GetReferenceCountForTests());
            EXPECT_EQ(2u, queue.QueuedCount());
            queue.StartNextIfIdle(); // busy: nothing starts
            EXPECT_EQ(2u, queue.QueuedCount());

            echoes.open = true;
            WaitUntilIdle(queue);
            EXPECT_TRUE(pings[0]->GetIsDone());
            // The worker clears the running flag only after PingThreadMain returns, so once the
            // queue is idle the worker's reference is already gone and just the test's remains.
            EXPECT_EQ(1, pings[0]->GetReferenceCountForTests());
            queue.StartNextIfIdle();
            EXPECT_EQ(1u, queue.QueuedCount());
            WaitUntilIdle(queue);
            EXPECT_TRUE(pings[1]->GetIsDone());
            EXPECT_FALSE(pings[2]->GetIsDone());
            for (Ping* ping : pings)
                ping->Release(); // the scripts let go; the queue still holds the third
            // The first two pings have run and die with the test's release; the third lives on
            // through the queue's reference alone.
            EXPECT_EQ(before + 1, Ping::LiveCountForTests());
        }
        // The queue gave back the reference of the ping that never ran.
        EXPECT_EQ(before, Ping::LiveCountForTests());
        // The third ping was dropped from the queue without ever opening a channel.
        EXPECT_EQ(2, echoes.started.load());
    }

    TEST(NetworkPingQueue, TheManagersUpdateStartsOneQueuedPingPerFrame)
    {
        GatedEchoes echoes;
        ObjectTest::StartClassRegistry();
        NetworkManager* manager = ObjectTest::Create<NetworkManager>(NetworkManager::kClassID);
        Ping* first = new Ping("10.0.0.1");
        Ping* second = new Ping("10.0.0.2");
        Ping* third = new Ping("10.0.0.3");
        manager->StartPing(first);
        manager->StartPing(second);
        manager->StartPing(third);
        EXPECT_EQ(2u, manager->GetPingQueue().QueuedCount());
        echoes.open = true;
        // The wait must come before Update: with the echo still running, Update would start
        // nothing and the count would stay at 2.
        WaitUntilIdle(manager->GetPingQueue());
        manager->Update();
        EXPECT_EQ(1u, manager->GetPingQueue().QueuedCount());
        WaitUntilIdle(manager->GetPingQueue());
        manager->Update();
        EXPECT_EQ(0u, manager->GetPingQueue().QueuedCount());
        WaitUntilIdle(manager->GetPingQueue());
        EXPECT_TRUE(first->GetIsDone() && second->GetIsDone() && third->GetIsDone());
        // The test's own references are kept until here because GetIsDone still reads the pings
        // after the queue has let go of them.
        first->Release();
        second->Release();
        third->Release();
        DestroyObjectImmediate(manager);
    }
} // namespace
