// The queue alone, and its hand-overs between threads. This file also builds into the ThreadSanitizer executable of
// the sanitize tree (tests/CMakeLists.txt), so it includes nothing of the engine beyond the threads.

#include "Runtime/Threads/JobQueue.h"
#include "Runtime/Threads/Thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <thread>

namespace
{
    // Records as wide as a job record, so growth moves whole multi-word records.
    struct Record
    {
        uint64_t sequence;
        uint64_t check;
        uint64_t padding[2];
    };

    Record MakeRecord(uint64_t sequence)
    {
        return Record{sequence, ~sequence, {sequence * 3, sequence * 5}};
    }

    void ExpectRecord(const Record& record, uint64_t sequence)
    {
        EXPECT_EQ(record.sequence, sequence);
        EXPECT_EQ(record.check, ~sequence) << "record " << sequence << " came out torn";
        EXPECT_EQ(record.padding[1], sequence * 5) << "record " << sequence << " came out torn";
    }
} // namespace

TEST(JobQueue, StartsWithThirtyThreeSlotsWhenGrowableOrCapacityPlusOne)
{
    JobQueue growable(sizeof(Record), 0);
    EXPECT_TRUE(growable.IsGrowable());
    EXPECT_EQ(growable.GetSlotCount(), 33);

    JobQueue fixed(sizeof(Record), 5);
    EXPECT_FALSE(fixed.IsGrowable());
    EXPECT_EQ(fixed.GetSlotCount(), 6);
}

TEST(JobQueue, FortyRecordsGrowTheQueueToSixtySixSlotsInOrder)
{
    // The offset moves the read index on first, so the forty records wrap the ring before it has to grow.
    for (int offset : {0, 20, 32})
    {
        SCOPED_TRACE(testing::Message() << "read index at " << offset << " when the forty are pushed");
        JobQueue queue(sizeof(Record), 0);
        Record out;
        for (int i = 0; i < offset; ++i)
        {
            const Record r = MakeRecord(1000 + i);
            ASSERT_TRUE(queue.Push(&r, false));
            ASSERT_TRUE(queue.Pop(&out, false));
        }
        ASSERT_EQ(queue.Count(), 0);

        for (uint64_t i = 0; i < 40; ++i)
        {
            const Record r = MakeRecord(i);
            ASSERT_TRUE(queue.Push(&r, false)) << "a growable queue takes record " << i;
        }
        EXPECT_EQ(queue.GetSlotCount(), 66);
        EXPECT_EQ(queue.Count(), 40);

        for (uint64_t i = 0; i < 40; ++i)
        {
            ASSERT_TRUE(queue.Pop(&out, false));
            ExpectRecord(out, i);
        }
        EXPECT_FALSE(queue.Pop(&out, false)) << "everything pushed was popped";
        EXPECT_EQ(queue.Count(), 0);
    }
}

TEST(JobQueue, CountFollowsTheRingAcrossTheWrap)
{
    JobQueue queue(sizeof(Record), 4);
    Record out;
    for (uint64_t i = 0; i < 3; ++i)
    {
        const Record r = MakeRecord(i);
        ASSERT_TRUE(queue.Push(&r, false));
    }
    ASSERT_TRUE(queue.Pop(&out, false));
    ASSERT_TRUE(queue.Pop(&out, false));
    for (uint64_t i = 3; i < 6; ++i)
    {
        const Record r = MakeRecord(i);
        ASSERT_TRUE(queue.Push(&r, false));
    }
    EXPECT_EQ(queue.Count(), 4) << "write index has wrapped below the read index";
    for (uint64_t i = 2; i < 6; ++i)
    {
        ASSERT_TRUE(queue.Pop(&out, false));
        ExpectRecord(out, i);
    }
}

TEST(JobQueue, FullFixedQueueRefusesANonBlockingPushAndHoldsABlockingOneUntilAPop)
{
    JobQueue queue(sizeof(Record), 2);
    const Record a = MakeRecord(1);
    const Record b = MakeRecord(2);
    const Record c = MakeRecord(3);
    ASSERT_TRUE(queue.Push(&a, false));
    ASSERT_TRUE(queue.Push(&b, false));
    EXPECT_FALSE(queue.Push(&c, false)) << "a full fixed-size queue does not grow";
    EXPECT_EQ(queue.GetSlotCount(), 3);

    struct Context
    {
        JobQueue* queue;
        const Record* record;
        std::atomic<bool> pushed{false};
    } context{&queue, &c};
    Thread pusher;
    ASSERT_TRUE(pusher.Run(
        [](void* data) -> void*
        {
            Context* ctx = static_cast<Context*>(data);
            const bool ok = ctx->queue->Push(ctx->record, true);
            ctx->pushed.store(ok, std::memory_order_release);
            return nullptr;
        },
        &context));
    Thread::Sleep(0.05);
    EXPECT_FALSE(context.pushed.load()) << "the blocking push waits while the queue is full";

    Record out;
    ASSERT_TRUE(queue.Pop(&out, false));
    ExpectRecord(out, 1);
    pusher.WaitForExit(false);
    EXPECT_TRUE(context.pushed.load());
    ASSERT_TRUE(queue.Pop(&out, false));
    ExpectRecord(out, 2);
    ASSERT_TRUE(queue.Pop(&out, false));
    ExpectRecord(out, 3);
}

TEST(JobQueue, BlockingPopWaitsForAPush)
{
    JobQueue queue(sizeof(Record), 0);
    struct Context
    {
        JobQueue* queue;
        Record out{};
        std::atomic<bool> popped{false};
    } context{&queue};
    Thread popper;
    ASSERT_TRUE(popper.Run(
        [](void* data) -> void*
        {
            Context* ctx = static_cast<Context*>(data);
            ctx->popped.store(ctx->queue->Pop(&ctx->out, true), std::memory_order_release);
            return nullptr;
        },
        &context));
    Thread::Sleep(0.05);
    EXPECT_FALSE(context.popped.load()) << "nothing to pop yet";

    const Record r = MakeRecord(7);
    ASSERT_TRUE(queue.Push(&r, false));
    popper.WaitForExit(false);
    ASSERT_TRUE(context.popped.load());
    ExpectRecord(context.out, 7);
}

TEST(JobQueue, ProducersAndConsumersOnASmallRingLoseAndReorderNothing)
{
    // Blocking on both sides with a ring of four: every push and pop keeps waking the other side, which is where
    // a lost wake would leave a thread asleep for good.
    constexpr uint64_t kPerProducer = 20000;
    constexpr int kProducers = 2;
    constexpr int kConsumers = 2;
    JobQueue queue(sizeof(Record), 4);

    struct Shared
    {
        JobQueue* queue;
        std::atomic<uint64_t> consumed{0};
        std::atomic<uint64_t> sum{0};
        std::atomic<bool> outOfOrder{false};
        std::atomic<bool> torn{false};
    } shared{&queue};
    struct Producer
    {
        Shared* shared;
        uint64_t id;
    } producers[kProducers] = {{&shared, 0}, {&shared, 1}};

    Thread producerThreads[kProducers];
    Thread consumerThreads[kConsumers];
    for (int i = 0; i < kConsumers; ++i)
    {
        ASSERT_TRUE(consumerThreads[i].Run(
            [](void* data) -> void*
            {
                Shared* s = static_cast<Shared*>(data);
                uint64_t last[kProducers] = {0, 0};
                Record r;
                while (s->queue->Pop(&r, true) && r.sequence != 0)
                {
                    const uint64_t producer = r.sequence >> 32;
                    const uint64_t n = r.sequence & 0xFFFFFFFFu;
                    if (r.check != ~r.sequence)
                        s->torn = true;
                    // Each consumer sees any one producer's records in rising order.
                    if (n <= last[producer])
                        s->outOfOrder = true;
                    last[producer] = n;
                    s->sum += n;
                    ++s->consumed;
                }
                return nullptr;
            },
            &shared));
    }
    for (int i = 0; i < kProducers; ++i)
    {
        ASSERT_TRUE(producerThreads[i].Run(
            [](void* data) -> void*
            {
                Producer* p = static_cast<Producer*>(data);
                for (uint64_t n = 1; n <= kPerProducer; ++n)
                {
                    const uint64_t sequence = (p->id << 32) | n;
                    const Record r{sequence, ~sequence, {0, 0}};
                    p->shared->queue->Push(&r, true);
                }
                return nullptr;
            },
            &producers[i]));
    }
    for (Thread& t : producerThreads)
        t.WaitForExit(false);
    const Record stop{0, ~uint64_t(0), {0, 0}};
    for (int i = 0; i < kConsumers; ++i)
        ASSERT_TRUE(queue.Push(&stop, true));
    for (Thread& t : consumerThreads)
        t.WaitForExit(false);

    EXPECT_EQ(shared.consumed.load(), kPerProducer * kProducers);
    EXPECT_EQ(shared.sum.load(), kProducers * kPerProducer * (kPerProducer + 1) / 2);
    EXPECT_FALSE(shared.outOfOrder.load());
    EXPECT_FALSE(shared.torn.load());
    EXPECT_EQ(queue.Count(), 0);
}

TEST(JobQueue, EveryBurstIsTakenWithoutALaterPushToWakeTheConsumers)
{
    // Bursts of records with pauses shorter and longer than a consumer's idle watch, so each burst finds the
    // consumers in every mix of watching and asleep. A push wakes one sleeper at most, and a consumer that takes
    // a record wakes another while records remain: a wake lost between those hand-overs would leave records in
    // the queue until the next push, and the last burst or a stop record would never be taken.
    constexpr int kConsumers = 3;
    constexpr int kBurstSizes[] = {1, 2, 3, 7, 40};
    constexpr double kPauses[] = {0.0, 0.00002, 0.0001, 0.0004};
    JobQueue queue(sizeof(Record), 0);

    struct Shared
    {
        JobQueue* queue;
        std::atomic<uint64_t> taken{0};
        std::atomic<uint32_t> checksum{0};
    } shared{&queue};

    Thread consumers[kConsumers];
    for (Thread& consumer : consumers)
    {
        ASSERT_TRUE(consumer.Run(
            [](void* data) -> void*
            {
                Shared* s = static_cast<Shared*>(data);
                Record r;
                while (s->queue->Pop(&r, true) && r.sequence != 0)
                {
                    // Work long enough for the other consumers to run out of records and watch or sleep.
                    uint32_t h = static_cast<uint32_t>(r.sequence);
                    for (int i = 0; i < 2000; ++i)
                        h = (h ^ (h >> 13)) * 2654435761u + static_cast<uint32_t>(i);
                    s->checksum.fetch_add(h, std::memory_order_relaxed);
                    s->taken.fetch_add(1, std::memory_order_release);
                }
                return nullptr;
            },
            &shared));
    }

    uint64_t pushed = 0;
    const auto pushBurst = [&](int size)
    {
        for (int i = 0; i < size; ++i)
        {
            const Record r = MakeRecord(++pushed);
            EXPECT_TRUE(queue.Push(&r, false));
        }
        // Polled without sleeping, so the next burst can come while a consumer still watches.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (shared.taken.load(std::memory_order_acquire) != pushed && std::chrono::steady_clock::now() < deadline)
            std::this_thread::yield();
        return shared.taken.load() == pushed;
    };
    for (int round = 0; round < 6; ++round)
    {
        for (const double pause : kPauses)
        {
            for (const int size : kBurstSizes)
            {
                Thread::Sleep(pause);
                ASSERT_TRUE(pushBurst(size))
                    << "a burst of " << size << " after a pause of " << pause << " s stayed in the queue";
            }
        }
    }

    // One record after a long pause wakes one consumer; the stop records then come while it watches and the
    // others sleep.
    Thread::Sleep(0.002);
    ASSERT_TRUE(pushBurst(1));
    // Time to go back to watching, well inside the watch: a sleep could overshoot it.
    const auto watching = std::chrono::steady_clock::now() + std::chrono::microseconds(10);
    while (std::chrono::steady_clock::now() < watching)
        std::this_thread::yield();
    // The first consumer to take a stop record leaves; the others must still be woken for theirs.
    const Record stop{0, ~uint64_t(0), {0, 0}};
    for (int i = 0; i < kConsumers; ++i)
        ASSERT_TRUE(queue.Push(&stop, false));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (queue.Count() != 0 && std::chrono::steady_clock::now() < deadline)
        Thread::Sleep(0.0005);
    EXPECT_EQ(queue.Count(), 0) << "stop records stayed in the queue while consumers slept";
    // Each further push wakes a sleeper, so the join below ends even after that failure.
    for (int i = 0; i < kConsumers && queue.Count() != 0; ++i)
        ASSERT_TRUE(queue.Push(&stop, false));
    for (Thread& consumer : consumers)
        consumer.WaitForExit(false);
}
