/*
 * Checks that the count starts at 0, that signals given ahead of a wait are kept, and that a
 * destroyed semaphore logs and returns instead of blocking. The waits have no timeout, so a lost
 * signal shows as a hang rather than a failed expectation.
 */
#include "Runtime/Threads/Semaphore.h"

#include "Runtime/Threads/Thread.h"
#include "tests/LogRecorder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <thread>

TEST(Semaphore, StartsAtZeroSoAWaitBlocksUntilSignalled)
{
    Semaphore semaphore;
    std::atomic<bool> passed{false};
    std::thread waiter(
        [&]
        {
            semaphore.WaitForSignal();
            passed = true;
        });
    // Give the waiter ample time to get past a wait that would not block.
    Thread::Sleep(0.05);
    EXPECT_FALSE(passed.load()) << "a new semaphore has nothing to hand out";
    semaphore.Signal();
    waiter.join();
    EXPECT_TRUE(passed.load());
}

TEST(Semaphore, CountsSignals)
{
    Semaphore semaphore;
    semaphore.Signal();
    semaphore.Signal();
    // Two signals let two waits through without blocking (a lost count would hang this test).
    semaphore.WaitForSignal();
    semaphore.WaitForSignal();

    constexpr int kHandOvers = 1000;
    std::atomic<int> received{0};
    std::thread consumer(
        [&]
        {
            for (int i = 0; i < kHandOvers; ++i)
            {
                semaphore.WaitForSignal();
                ++received;
            }
        });
    // The signals may run ahead of the consumer; the count stores the surplus until its 1000 waits
    // have used it up.
    for (int i = 0; i < kHandOvers; ++i)
        semaphore.Signal();
    consumer.join();
    EXPECT_EQ(received.load(), kHandOvers);
}

TEST(Semaphore, UseAfterDestroyIsLoggedAndDoesNotBlock)
{
    ScopedLogRecorder log;
    Semaphore semaphore;
    semaphore.Destroy();
    semaphore.Signal();
    semaphore.WaitForSignal();
    semaphore.Destroy();

    const std::vector<RecordedLogEntry> entries = log.Entries();
    // Only the Signal and the wait log, in call order: the second Destroy finds nothing created
    // and returns silently. Errno 22 is EINVAL, which the semaphore passes itself without making a
    // system call.
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].message, "Failed to post to a semaphore (errno:22)\n");
    EXPECT_EQ(entries[0].line, 128);
    EXPECT_EQ(entries[1].message, "Failed to wait on a semaphore (errno:22)\n");
    EXPECT_EQ(entries[1].line, 118);
    for (const RecordedLogEntry& entry : entries)
    {
        EXPECT_EQ(entry.file, "Runtime/Threads/Semaphore");
        EXPECT_EQ(entry.mode, LogMode::Error);
    }

    semaphore.Create();
    semaphore.Signal();
    semaphore.WaitForSignal();
    EXPECT_EQ(log.Entries().size(), 2u) << "a semaphore created again works quietly";
}
