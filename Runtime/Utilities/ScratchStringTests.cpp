/*
 * Puts ScratchString through the cases that matter to a caller: an empty start with the old
 * capacity, nested borrows beyond the pool, one pool per thread, and a borrow made while a thread
 * exits. Worker threads report through the test's locals, which are read only after the join.
 * Borrows end with their scope, so each test gives its strings back to the pool.
 */
#include "Runtime/Utilities/ScratchString.h"

#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <vector>

namespace
{
    // Made before the thread's first borrow, so destroyed after the pool at the thread's exit.
    struct BorrowsAtThreadExit
    {
        bool* pooled = nullptr;
        std::string* text = nullptr;
        ~BorrowsAtThreadExit()
        {
            ScratchString late;
            late.Get() = "borrowed after the pool went";
            if (pooled != nullptr)
                *pooled = late.IsPooled();
            // The text is copied out, because the late string dies with this destructor.
            if (text != nullptr)
                *text = late.Get();
        }
    };
    thread_local BorrowsAtThreadExit t_BorrowsAtExit;
} // namespace

TEST(ScratchStringTest, ABorrowStartsEmptyAndKeepsTheCapacityOfTheLastOne)
{
    const char* buffer = nullptr;
    size_t capacity = 0;
    {
        ScratchString text;
        ASSERT_TRUE(text.IsPooled());
        // 300 characters are too long for the buffer inside a string object, so the text lives on
        // the heap and its address can show reuse.
        text.Get().assign(300, 'x');
        buffer = text.Get().data();
        capacity = text.Get().capacity();
    }
    ScratchString again;
    EXPECT_TRUE(again.Get().empty()) << "a borrowed string must not show the last borrower's text";
    // Emptying a string leaves its capacity alone, so the two figures must match exactly.
    EXPECT_EQ(again.Get().capacity(), capacity) << "the pooled string keeps what it grew to";
    again.Get().assign(200, 'y');
    EXPECT_EQ(again.Get().data(), buffer) << "text that fits must land in the same buffer, without allocating";
}

TEST(ScratchStringTest, NestedBorrowsGetDistinctStringsAndThePoolOverflowsIntoOwnOnes)
{
    std::vector<std::unique_ptr<ScratchString>> held;
    for (int32_t i = 0; i < ScratchString::kPoolSize + 2; ++i)
    {
        held.push_back(std::make_unique<ScratchString>());
        held.back()->Get() = std::to_string(i);
    }
    // Reading starts only after the last borrow has written, so a string shared by two borrows
    // would show the later number.
    for (int32_t i = 0; i < ScratchString::kPoolSize + 2; ++i)
    {
        EXPECT_EQ(held[static_cast<size_t>(i)]->IsPooled(), i < ScratchString::kPoolSize) << i;
        EXPECT_EQ(held[static_cast<size_t>(i)]->Get(), std::to_string(i)) << "borrow " << i << " was overwritten";
    }
    // A string given back in the middle is the next one borrowed.
    held[2].reset();
    ScratchString next;
    EXPECT_TRUE(next.IsPooled());
    // The slot's last text was "2", so this also shows that the borrow cleared it.
    EXPECT_TRUE(next.Get().empty());
    next.Get() = "next";
    EXPECT_EQ(held[1]->Get(), "1");
    EXPECT_EQ(held[3]->Get(), "3");
}

TEST(ScratchStringTest, EachThreadHasAPoolOfItsOwn)
{
    ScratchString mine;
    mine.Get() = "main";
    bool otherPooled = false;
    std::thread other(
        [&otherPooled]
        {
            std::vector<std::unique_ptr<ScratchString>> held;
            for (int32_t i = 0; i < ScratchString::kPoolSize; ++i)
                held.push_back(std::make_unique<ScratchString>());
            // The last of the 8 would miss the pool if the main thread's string took up a slot
            // here.
            otherPooled = held.back()->IsPooled();
            held.back()->Get() = "other";
        });
    other.join();
    EXPECT_TRUE(otherPooled) << "another thread's borrows must not count against this thread's pool";
    EXPECT_EQ(mine.Get(), "main");
}

TEST(ScratchStringTest, ABorrowAfterTheThreadsPoolWentGetsAStringOfItsOwn)
{
    bool pooled = true;
    std::string text;
    std::thread exiting(
        [&pooled, &text]
        {
            // Setting the pointers first makes the thread-local object older than the pool, and
            // thread-local objects are destroyed in reverse order.
            t_BorrowsAtExit.pooled = &pooled;
            t_BorrowsAtExit.text = &text;
            // This borrow creates the pool, whose destruction then sets the flag that the late
            // borrow reads.
            ScratchString first;
            first.Get() = "makes the pool";
        });
    // The thread's thread-local destructors have finished when join returns, so both results are
    // ready.
    exiting.join();
    EXPECT_FALSE(pooled) << "the pool was destroyed before the borrower";
    EXPECT_EQ(text, "borrowed after the pool went");
}
