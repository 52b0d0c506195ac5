/*
 * Exercises the per-thread pool behind ScratchObject through vectors of int: reuse of a returned
 * buffer, nesting past the pool's size, separation by thread and type, and a borrow during thread
 * exit. The main thread's pool outlives each test, so a borrowed vector may hold numbers from an
 * earlier one; the tests fill it before they read it.
 */
#include "Runtime/Utilities/ScratchObject.h"

#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <vector>

namespace
{
    using ScratchInts = ScratchObject<std::vector<int>>;

    // Made before the thread's first borrow, so destroyed after the pool at the thread's exit.
    struct BorrowsIntsAtThreadExit
    {
        // These point at the test's locals, which outlive the thread because the test joins it.
        // Where they stay null, the destructor reports nothing.
        bool* pooled = nullptr;
        size_t* size = nullptr;
        ~BorrowsIntsAtThreadExit()
        {
            ScratchInts late;
            late.Get().assign(3, 7);
            if (pooled != nullptr)
                *pooled = late.IsPooled();
            if (size != nullptr)
                *size = late.Get().size();
        }
    };
    thread_local BorrowsIntsAtThreadExit t_BorrowsIntsAtExit;
} // namespace

TEST(ScratchObjectTest, ABorrowGetsTheObjectTheLastOneLeftWithItsCapacity)
{
    const int* buffer = nullptr;
    {
        ScratchInts numbers;
        ASSERT_TRUE(numbers.IsPooled());
        numbers.Get().assign(300, 1);
        // The pointer stays good after the block, since the buffer belongs to the pooled vector
        // and not to the borrow.
        buffer = numbers.Get().data();
    }
    ScratchInts again;
    EXPECT_EQ(again.Get().size(), 300u) << "the pool hands the object back as it was left; the borrower empties it";
    again.Get().clear();
    // 200 elements fit in the capacity left by 300, so the vector has no reason to reallocate.
    again.Get().resize(200, 2);
    EXPECT_EQ(again.Get().data(), buffer) << "what fits must land in the same buffer, without allocating";
}

TEST(ScratchObjectTest, NestedBorrowsGetDistinctObjectsAndThePoolOverflowsIntoOwnOnes)
{
    // Borrows can be neither copied nor moved, so the vector holds pointers to them.
    std::vector<std::unique_ptr<ScratchInts>> held;
    // With a pool of 8 this makes 10 borrows: 0 to 7 are pooled, 8 and 9 have their own object.
    for (int32_t i = 0; i < ScratchInts::kPoolSize + 2; ++i)
    {
        held.push_back(std::make_unique<ScratchInts>());
        held.back()->Get().assign(1, i);
    }
    for (int32_t i = 0; i < ScratchInts::kPoolSize + 2; ++i)
    {
        const ScratchInts& borrow = *held[static_cast<size_t>(i)];
        EXPECT_EQ(borrow.IsPooled(), i < ScratchInts::kPoolSize) << i;
        EXPECT_EQ(held[static_cast<size_t>(i)]->Get(), std::vector<int>{i}) << "borrow " << i << " was overwritten";
    }
    // An object given back in the middle is the next one borrowed; the others stay as they are.
    std::vector<int>* returned = &held[2]->Get();
    // This clears the one free bit in a full pool, so the next borrow has to take that slot.
    held[2].reset();
    ScratchInts next;
    EXPECT_TRUE(next.IsPooled());
    EXPECT_EQ(&next.Get(), returned);
    next.Get().assign(1, 100);
    EXPECT_EQ(held[1]->Get(), std::vector<int>{1});
    EXPECT_EQ(held[3]->Get(), std::vector<int>{3});
}

TEST(ScratchObjectTest, EachThreadAndEachTypeHasAPoolOfItsOwn)
{
    ScratchInts mine;
    mine.Get().assign(1, -1);
    ScratchObject<std::vector<char>> otherType;
    EXPECT_TRUE(otherType.IsPooled());
    bool otherPooled = false;
    std::thread other(
        [&otherPooled]
        {
            std::vector<std::unique_ptr<ScratchInts>> held;
            // Borrows a whole pool's worth while the main thread still holds one; the last is
            // pooled only if the two threads count separately.
            for (int32_t i = 0; i < ScratchInts::kPoolSize; ++i)
                held.push_back(std::make_unique<ScratchInts>());
            otherPooled = held.back()->IsPooled();
            held.back()->Get().assign(5, 5);
        });
    other.join();
    EXPECT_TRUE(otherPooled) << "another thread's borrows must not count against this thread's pool";
    EXPECT_EQ(mine.Get(), std::vector<int>{-1});
}

TEST(ScratchObjectTest, ABorrowAfterTheThreadsPoolWentGetsAnObjectOfItsOwn)
{
    // Both start at values the checks refuse, so a destructor that never ran would fail the test.
    bool pooled = true;
    size_t size = 0;
    std::thread exiting(
        [&pooled, &size]
        {
            // Touching the thread-local object has to come before the first borrow. The other way
            // round, the pool would outlive it and the late borrow would be pooled.
            t_BorrowsIntsAtExit.pooled = &pooled;
            t_BorrowsIntsAtExit.size = &size;
            ScratchInts first;
            first.Get().assign(1, 0);
        });
    exiting.join();
    EXPECT_FALSE(pooled) << "the pool was destroyed before the borrower";
    EXPECT_EQ(size, 3u);
}
