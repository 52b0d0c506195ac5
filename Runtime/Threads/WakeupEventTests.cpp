#include "Runtime/Threads/WakeupEvent.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

TEST(WakeupEvent, KeepsASignalGivenBeforeTheWaitAndCountsRepeatsAsOne)
{
    WakeupEvent event;
    event.Signal();
    event.Signal();
    EXPECT_TRUE(event.WaitFor(30.0)) << "a signal given before the wait ends it at once";
    EXPECT_FALSE(event.WaitFor(0.0)) << "the two signals were one, and the first wait consumed it";
}

TEST(WakeupEvent, UnsignalledWaitEndsWhenItsPeriodIsOver)
{
    WakeupEvent event;
    EXPECT_FALSE(event.WaitFor(0.001));
    EXPECT_FALSE(event.WaitFor(-1.0)) << "a negative period only looks";
}

TEST(WakeupEvent, SignalFromAnotherThreadEndsAWaitLongBeforeItsPeriod)
{
    WakeupEvent event;
    std::atomic<bool> woken{false};
    std::thread waiter([&] { woken = event.WaitFor(60.0); });
    event.Signal();
    waiter.join();
    // Had the signal been lost, the join above would have taken a minute; the flag says how it ended.
    EXPECT_TRUE(woken.load());
}
