/*
 * Checks when and where a queued release runs, and how often. The fixture makes the test's own
 * thread the main one, and a short-lived second thread plays the runtime's finalizer thread. Most
 * tests pass Record as the release function, so s_Released shows which releases ran and in what
 * order. A separate death test uses a counter instead and takes its result from a child process's
 * exit code.
 */
#include "Runtime/Scripting/ManagedReleaseQueue.h"

#include "Runtime/Threads/CurrentThread.h"
#include "tests/LogRecorder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace
{
    // Has no lock: Record appends here, so it must run only on the main thread, or after a join.
    std::vector<std::string> s_Released;

    // The record is a pointer to a string owned by the test, so that string must outlive the drain
    // that runs its release.
    void Record(void* record)
    {
        s_Released.push_back(*static_cast<std::string*>(record));
    }

    class ManagedReleaseQueueTest : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            CurrentThread::RecordAsMainThread();
            // Empties what an earlier test left queued. It precedes the clear because a drained
            // Record would append to s_Released.
            ManagedReleaseQueue::Drain();
            s_Released.clear();
        }
    };

    TEST_F(ManagedReleaseQueueTest, AReleaseOnTheMainThreadRunsAtOnce)
    {
        std::string record = "main";
        ManagedReleaseQueue::Release(&Record, &record);
        EXPECT_EQ(s_Released, std::vector<std::string>{"main"});
        EXPECT_EQ(ManagedReleaseQueue::GetPendingCount(), 0u);
    }

    TEST_F(ManagedReleaseQueueTest, ReleasesFromOtherThreadsWaitForTheDrainAndRunInOrder)
    {
        std::string first = "first";
        std::string second = "second";
        std::thread finalizer(
            [&]
            {
                ManagedReleaseQueue::Release(&Record, &first);
                ManagedReleaseQueue::Release(&Record, &second);
            });
        // Joining first makes the pending count exact: both releases are queued by now and none
        // can still arrive.
        finalizer.join();
        EXPECT_TRUE(s_Released.empty()) << "nothing runs on the releasing thread";
        EXPECT_EQ(ManagedReleaseQueue::GetPendingCount(), 2u);

        EXPECT_EQ(ManagedReleaseQueue::Drain(), 2u);
        // The inner parentheses keep the comma in the braces from splitting the macro's arguments.
        EXPECT_EQ(s_Released, (std::vector<std::string>{"first", "second"}));
        EXPECT_EQ(ManagedReleaseQueue::Drain(), 0u) << "each release runs once";
    }

    // The release that needs the runtime is queued first, so the plain-memory drain has to pass
    // over it: of three queued, two run and one stays for the full drain.
    TEST_F(ManagedReleaseQueueTest, AfterTheRuntimeOnlyPlainMemoryReleasesRunAndTheOthersStayQueued)
    {
        std::string runtime = "runtime";
        std::string plain = "plain";
        std::string later = "plain later";
        std::thread finalizer(
            [&]
            {
                ManagedReleaseQueue::Release(&Record, &runtime);
                ManagedReleaseQueue::ReleasePlainMemory(&Record, &plain);
                ManagedReleaseQueue::ReleasePlainMemory(&Record, &later);
            });
        finalizer.join();
        EXPECT_TRUE(s_Released.empty()) << "plain-memory releases queue like the others";
        EXPECT_EQ(ManagedReleaseQueue::DrainPlainMemory(), 2u);
        EXPECT_EQ(s_Released, (std::vector<std::string>{"plain", "plain later"}));
        EXPECT_EQ(ManagedReleaseQueue::GetPendingCount(), 1u) << "the release that needs the runtime is kept";
        EXPECT_EQ(ManagedReleaseQueue::Drain(), 1u);
        EXPECT_EQ(s_Released.back(), "runtime");

        std::string now = "now";
        ManagedReleaseQueue::ReleasePlainMemory(&Record, &now);
        EXPECT_EQ(s_Released.back(), "now") << "on the main thread it runs at once";
    }

    TEST_F(ManagedReleaseQueueTest, OnlyTheMainThreadDrains)
    {
        std::string record = "kept";
        std::thread finalizer([&] { ManagedReleaseQueue::Release(&Record, &record); });
        finalizer.join();
        ScopedLogRecorder log;
        // Starts at a value Drain would not return here, so the 0 checked below must come from the
        // call on the other thread.
        size_t drained = 99;
        std::thread other([&] { drained = ManagedReleaseQueue::Drain(); });
        other.join();
        EXPECT_EQ(drained, 0u);
        EXPECT_TRUE(s_Released.empty());
        EXPECT_EQ(ManagedReleaseQueue::GetPendingCount(), 1u) << "the release waits for the main thread";
        // An assertion that ends the test, because the next line indexes the first entry.
        ASSERT_FALSE(log.Entries().empty());
        EXPECT_EQ(log.Entries()[0].message, "Queued managed releases can only be run on the main thread");
        ManagedReleaseQueue::Drain();
        EXPECT_EQ(s_Released, std::vector<std::string>{"kept"});
    }

    // Many finalizer-side releases racing the main thread's drains: each runs exactly once, on the main thread.
    TEST_F(ManagedReleaseQueueTest, ConcurrentReleasesAndDrainsLoseNothing)
    {
        // The strings are all built before the thread starts and the vector is not resized
        // afterwards, so the queued addresses stay valid.
        constexpr int kCount = 2000;
        std::vector<std::string> records(kCount);
        for (int i = 0; i < kCount; ++i)
            records[static_cast<size_t>(i)] = std::to_string(i);
        std::thread finalizer(
            [&]
            {
                for (std::string& record : records)
                    ManagedReleaseQueue::Release(&Record, &record);
            });
        size_t drained = 0;
        // Drains while releases still arrive, so one pass may return 0 and another several
        // hundred. The loop ends only once the returned counts add up to 2000.
        while (drained < kCount)
            drained += ManagedReleaseQueue::Drain();
        finalizer.join();
        ASSERT_EQ(s_Released.size(), static_cast<size_t>(kCount));
        for (int i = 0; i < kCount; ++i)
            EXPECT_EQ(s_Released[static_cast<size_t>(i)], std::to_string(i)) << "in the order they were queued";
    }

    // [SECTION] Releases while the process exits

    int s_ReleasesAtExit = 0;

    void CountRelease(void*)
    {
        ++s_ReleasesAtExit;
    }

    void QueueFromAnotherThread()
    {
        std::thread finalizer([] { ManagedReleaseQueue::ReleasePlainMemory(&CountRelease, nullptr); });
        finalizer.join();
    }

    // Registered before the queue was first used, so it runs after whatever the queue's first use left for exit.
    void QueueAndDrainAtExit()
    {
        QueueFromAnotherThread();
        const size_t drained = ManagedReleaseQueue::DrainPlainMemory();
        // Two releases are expected: one queued before exit began and one queued just above. _Exit
        // ends the process here with the verdict as its code, running no further exit handlers.
        std::_Exit(drained == 2 && s_ReleasesAtExit == 2 ? 0 : 1);
    }

    void ExitWhileAFinalizerStillReleases()
    {
        // Exit handlers run in reverse order of registration, so this must come before the queue's
        // first use on the next line.
        std::atexit(&QueueAndDrainAtExit);
        QueueFromAnotherThread();
        std::exit(0);
    }
} // namespace

// The runtime's finalizer thread is not stopped when a process ends without shutting the runtime down, and its
// finalizers may still give records back while the static destructors run.
TEST(ManagedReleaseQueueAtExit, AReleaseQueuedWhileTheProcessExitsIsKeptAndRuns)
{
    // A fresh process, so that the queue is first used after the exit handler is registered.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(ExitWhileAFinalizerStillReleases(), ::testing::ExitedWithCode(0), "");
}
