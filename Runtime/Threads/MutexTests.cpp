/*
 * Checks the mutex and its scope guards from two sides: what the holding thread sees, and what a
 * second thread sees through helpers that start a thread, ask once and join it. Since the helpers
 * join before returning, their plain bool results need no atomics, and the caller keeps its own
 * locks while the other thread asks. The last two tests make threads compete for the mutex, one to
 * prove exclusion and one to reach the blocking path behind the spin.
 */
#include "Runtime/Threads/Mutex.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace
{
    // Asks from another thread, since the holder's own TryLock always succeeds on a recursive mutex.
    bool OtherThreadCanLock(Mutex& mutex)
    {
        bool acquired = false;
        std::thread other(
            [&]
            {
                acquired = mutex.TryLock();
                // The unlock has to come from the thread that acquired, and only after a
                // successful try; otherwise the probe would end still owning the mutex.
                if (acquired)
                    mutex.Unlock();
            });
        other.join();
        return acquired;
    }

    bool OtherThreadSeesLocked(Mutex& mutex)
    {
        bool locked = false;
        std::thread other([&] { locked = mutex.IsLocked(); });
        other.join();
        return locked;
    }
} // namespace

TEST(Mutex, IsRecursiveAndNeedsAsManyUnlocksAsLocks)
{
    Mutex mutex;
    mutex.Lock();
    // A successful TryLock counts like a Lock: the count goes 1, 2, 3 here, the two unlocks bring
    // it back to 1, and only the third frees the mutex.
    EXPECT_TRUE(mutex.TryLock()) << "the holder may lock again";
    mutex.Lock();

    mutex.Unlock();
    mutex.Unlock();
    EXPECT_FALSE(OtherThreadCanLock(mutex)) << "one lock is still held";
    mutex.Unlock();
    EXPECT_TRUE(OtherThreadCanLock(mutex));
}

TEST(Mutex, IsLockedAnswersWhetherAnotherThreadHoldsIt)
{
    Mutex mutex;
    EXPECT_FALSE(mutex.IsLocked());
    EXPECT_FALSE(OtherThreadSeesLocked(mutex));

    mutex.Lock();
    EXPECT_FALSE(mutex.IsLocked()) << "the holder's own question succeeds in locking, so it answers false";
    EXPECT_TRUE(OtherThreadSeesLocked(mutex));
    EXPECT_FALSE(OtherThreadCanLock(mutex)) << "asking must not leave the holder's lock count changed";
    mutex.Unlock();

    EXPECT_FALSE(OtherThreadSeesLocked(mutex));
    EXPECT_TRUE(OtherThreadCanLock(mutex));
}

template <typename AutoLock> void ExpectHeldForItsScope()
{
    Mutex mutex;
    {
        AutoLock lock(mutex);
        EXPECT_FALSE(OtherThreadCanLock(mutex));
        {
            // Taking the mutex again would deadlock if it were not recursive. The end of this
            // scope lowers the count from 2 to 1, so others stay shut out.
            AutoLock nested(mutex);
            EXPECT_FALSE(OtherThreadCanLock(mutex));
        }
        EXPECT_FALSE(OtherThreadCanLock(mutex)) << "the outer scope still holds it";
    }
    EXPECT_TRUE(OtherThreadCanLock(mutex));
}

TEST(Mutex, AutoLocksHoldForTheirScope)
{
    {
        SCOPED_TRACE("MutexAutoLock");
        ExpectHeldForItsScope<MutexAutoLock>();
    }
    {
        SCOPED_TRACE("SpinningMutexAutoLock");
        ExpectHeldForItsScope<SpinningMutexAutoLock>();
    }
}

TEST(Mutex, GuardsSharedStateAcrossThreads)
{
    constexpr int kThreads = 4;
    constexpr int kIncrements = 20000;
    const struct
    {
        const char* name;
        void (Mutex::*lock)();
    } ways[] = {{"Lock", &Mutex::Lock}, {"LockSpinning", &Mutex::LockSpinning}};

    for (const auto& way : ways)
    {
        SCOPED_TRACE(way.name);
        Mutex mutex;
        long counter = 0;
        std::thread workers[kThreads];
        for (std::thread& worker : workers)
        {
            worker = std::thread(
                [&]
                {
                    for (int i = 0; i < kIncrements; ++i)
                    {
                        (mutex.*way.lock)();
                        // A separate read and write: updates get lost when the lock does not exclude.
                        const long seen = counter;
                        counter = seen + 1;
                        mutex.Unlock();
                    }
                });
        }
        for (std::thread& worker : workers)
            worker.join();
        // Reading the plain counter is sound only after the joins. 4 threads of 20000 increments
        // must give 80000; each lost update lowers the total.
        EXPECT_EQ(counter, static_cast<long>(kThreads) * kIncrements);
    }
}

TEST(Mutex, LockSpinningWaitsForAHolderThatOutlastsTheSpin)
{
    Mutex mutex;
    std::atomic<bool> held{false};
    // Needs no atomic: the holder writes it before its guard unlocks, and the test reads it while
    // holding the same mutex.
    int written = 0;
    std::thread holder(
        [&]
        {
            MutexAutoLock lock(mutex);
            held = true;
            // Far longer than the spinning lasts, so the waiter has to block.
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            written = 1;
        });
    // The flag is set under the lock. Without this wait the test could take the mutex before the
    // holder does and find written still 0.
    while (!held)
        std::this_thread::yield();

    mutex.LockSpinning();
    EXPECT_EQ(written, 1) << "the lock was taken while the holder still had it";
    mutex.Unlock();
    holder.join();
}
