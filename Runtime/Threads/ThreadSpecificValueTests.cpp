/*
 * Shows that a value holds a separate pointer for each thread, and what happens once the system's
 * keys run out. The first test reads and sets one value from two threads, the second creates
 * values until creation fails. Log entries are recorded so that failed creation and quiet
 * destruction can both be checked.
 */
#include "Runtime/Threads/ThreadSpecificValue.h"

#include "tests/LogRecorder.h"

#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <vector>

TEST(ThreadSpecificValue, EachThreadSeesItsOwnPointer)
{
    ThreadSpecificValue value;
    ThreadSpecificValue other;
    int mine = 1;
    int theirs = 2;

    EXPECT_EQ(value.GetValue(), nullptr);
    value.SetValue(&mine);
    other.SetValue(&theirs);

    // Starts non-null, so the null expected below can only come from the worker's own read.
    void* seenBeforeSet = &mine;
    void* seenAfterSet = nullptr;
    std::thread worker(
        [&]
        {
            seenBeforeSet = value.GetValue();
            value.SetValue(&theirs);
            seenAfterSet = value.GetValue();
        });
    worker.join();

    EXPECT_EQ(seenBeforeSet, nullptr) << "a thread starts with null";
    EXPECT_EQ(seenAfterSet, &theirs);
    EXPECT_EQ(value.GetValue(), &mine) << "the worker's value is its own";
    EXPECT_EQ(other.GetValue(), &theirs) << "two values are independent";
}

TEST(ThreadSpecificValue, RunningOutOfKeysIsLoggedAndTheValueStaysNull)
{
    ScopedLogRecorder log;
    int marker = 7;
    // More values than the system has keys.
    constexpr size_t kMoreThanTheSystemHas = PTHREAD_KEYS_MAX + 16;
    std::vector<std::unique_ptr<ThreadSpecificValue>> values;
    for (size_t i = 0; i < kMoreThanTheSystemHas; ++i)
        values.push_back(std::make_unique<ThreadSpecificValue>());

    // Copied now because the log is cleared before destruction, which keeps creation entries apart
    // from any that destruction adds.
    std::vector<RecordedLogEntry> created = log.Entries();
    ThreadSpecificValue& last = *values.back();
    last.SetValue(&marker);
    // Results go into locals first; the expectations run only after every key has been given back.
    void* const lastValue = last.GetValue();
    ThreadSpecificValue& first = *values.front();
    // The first value was created while keys were still free, so it has to keep its pointer.
    first.SetValue(&marker);
    void* const firstValue = first.GetValue();

    // Give the keys back before anything else in the process needs one; the key-less values go first.
    log.Clear();
    while (!values.empty())
        values.pop_back();
    const std::vector<RecordedLogEntry> destroyed = log.Entries();

    ASSERT_FALSE(created.empty());
    EXPECT_EQ(created.front().message, "rc != 0");
    EXPECT_EQ(created.front().file, "Runtime/Threads/ThreadSpecificValue");
    EXPECT_EQ(created.front().line, 15);
    EXPECT_NE(created.front().errorNumber, 0);
    EXPECT_EQ(lastValue, nullptr) << "a value without a key reads null even after it was set";
    EXPECT_EQ(firstValue, &marker) << "values that got a key work as usual";
    EXPECT_TRUE(destroyed.empty()) << "values without a key delete nothing when they go";
}
