/*
 * Checks how MemoryPool cuts blocks into elements, when it takes another block, and in which order
 * freed elements return. The tests watch this from outside, through the returned addresses and the
 * block count, and fill elements with bytes to show that neighbours do not overlap. Cases that
 * make the pool log run inside CaptureConsole, which opens the console for one call and closes it
 * again.
 */
#include "Runtime/Utilities/MemoryPool.h"

#include "Runtime/Utilities/Log.h"
#include "Runtime/Utilities/LogInternal.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace
{
    bool ConsoleAlwaysReady()
    {
        return true;
    }

    // Logs the console output of one call, in the engine's format.
    template <typename F> std::string CaptureConsole(F&& f)
    {
        // The console prints nothing until a query answers true, and a remembered stream would
        // skip the query, so both are set before the capture starts. They are reset afterwards to
        // leave later tests with a silent console.
        SetConsoleReadyQuery(ConsoleAlwaysReady);
        LogInternal::ForgetConsoleStream();
        ::testing::internal::CaptureStdout();
        f();
        std::string out = ::testing::internal::GetCapturedStdout();
        SetConsoleReadyQuery(nullptr);
        LogInternal::ForgetConsoleStream();
        return out;
    }
} // namespace

TEST(MemoryPool, StoredSizesHoldTheFreeLink)
{
    struct Case
    {
        size_t elementSize;
        size_t blockSize;
        size_t storedElementSize;
        size_t perBlock;
    };
    // The count per block is rounded down and the rest of the block stays unused: 32768 / 20 gives
    // 1638 elements, which cover 32760 bytes and leave 8. The first row expects 8-byte pointers.
    const Case cases[] = {
        {2, 1024, 8, 128}, // raised to hold a pointer
        {8, 1024, 8, 128}, {20, 32768, 20, 1638}, {56, 32768, 56, 585}, {24, 16384, 24, 682}, {408, 65536, 408, 160},
    };
    for (const Case& c : cases)
    {
        MemoryPool pool(false, "test", c.elementSize, c.blockSize);
        EXPECT_EQ(pool.GetElementSize(), c.storedElementSize) << "element size " << c.elementSize;
        EXPECT_EQ(pool.GetBlockSize(), c.blockSize);
        EXPECT_EQ(pool.GetElementsPerBlock(), c.perBlock) << "element size " << c.elementSize;
        EXPECT_EQ(pool.GetBlockCount(), 1u) << "the first block is taken at construction";
    }
}

// With 2-byte elements stored as 8, a 1024-byte block holds 128. Taking all of them empties the
// free list, so the next request has to add a block.
TEST(MemoryPool, FullBlockGrowsByOneAndFreedElementsComeBackLastFirst)
{
    MemoryPool pool(false, "test", 2, 1024);
    const size_t perBlock = pool.GetElementsPerBlock();

    std::vector<uint8_t*> elements;
    for (size_t i = 0; i < perBlock; ++i)
        elements.push_back(static_cast<uint8_t*>(pool.AllocateElement()));
    EXPECT_EQ(pool.GetBlockCount(), 1u);
    for (size_t i = 1; i < perBlock; ++i)
        EXPECT_EQ(elements[i] - elements[i - 1], ptrdiff_t(pool.GetElementSize())) << "a block hands out in order";

    uint8_t* extra = static_cast<uint8_t*>(pool.AllocateElement());
    ASSERT_NE(extra, nullptr);
    EXPECT_EQ(pool.GetBlockCount(), 2u) << "one allocation past a full block adds a block";

    // Freed elements are pushed in front of what is left of the second block, so the list now
    // reads 9, 5, then the element after extra, and the next three allocations follow that order.
    pool.Deallocate(elements[5]);
    pool.Deallocate(elements[9]);
    EXPECT_EQ(pool.AllocateElement(), elements[9]) << "the last element freed is the first reused";
    EXPECT_EQ(pool.AllocateElement(), elements[5]);
    EXPECT_EQ(pool.AllocateElement(), extra + pool.GetElementSize()) << "then the new block continues";
    EXPECT_EQ(pool.GetBlockCount(), 2u);
}

TEST(MemoryPool, ElementsDoNotOverlapAtUnalignedSizes)
{
    // 20-byte elements put every other free link at a 4-byte boundary; two blocks' worth is written in full.
    MemoryPool pool(false, "test", 20, 200);
    std::vector<uint8_t*> elements;
    // A 200-byte block holds 10 elements, so 25 of them need three blocks, the last one half used.
    for (int i = 0; i < 25; ++i)
    {
        uint8_t* e = static_cast<uint8_t*>(pool.Allocate(20));
        ASSERT_NE(e, nullptr);
        std::memset(e, i, 20);
        elements.push_back(e);
    }
    EXPECT_EQ(pool.GetBlockCount(), 3u);
    // Checked only after every element has been filled, so a later write or free link that spilled
    // into an earlier element would show as a wrong byte.
    for (int i = 0; i < 25; ++i)
        for (int k = 0; k < 20; ++k)
            ASSERT_EQ(elements[i][k], uint8_t(i)) << "element " << i << " was overwritten";

    for (uint8_t* e : elements)
        pool.Deallocate(e);
    // The 25 freed elements lie ahead of the 5 never handed out, so 25 allocations must return
    // exactly the same addresses. A set drops duplicates, so an element handed out twice would
    // make it smaller than expected.
    std::set<void*> reused;
    for (int i = 0; i < 25; ++i)
        reused.insert(pool.Allocate(1));
    EXPECT_EQ(reused, std::set<void*>(elements.begin(), elements.end())) << "freeing and reallocating keeps every "
                                                                            "element exactly once";
    EXPECT_EQ(pool.GetBlockCount(), 3u);
}

TEST(MemoryPool, RequestLargerThanTheElementIsRefused)
{
    MemoryPool pool(false, "test", 16, 1024);
    // Starts as a non-null value, so the null check below can pass only if Allocate really
    // returned null.
    void* result = reinterpret_cast<void*>(1);
    const std::string out = CaptureConsole([&] { result = pool.Allocate(pool.GetElementSize() + 1); });
    EXPECT_EQ(result, nullptr);
    // The 121 is a constant that MemoryPool.cpp passes explicitly, so the expected text does not
    // move when that file is edited.
    EXPECT_EQ(out,
              "requested larger amount than block size!\n \n(Filename: Runtime/Utilities/MemoryPool Line: 121)\n\n");

    EXPECT_NE(pool.Allocate(pool.GetElementSize()), nullptr) << "a request of exactly the element size is served";
    // A request for zero bytes still takes a whole element, as the size is only compared with the
    // upper limit.
    EXPECT_NE(pool.Allocate(0), nullptr);
}

TEST(MemoryPool, DeallocateNullIsIgnored)
{
    MemoryPool pool(false, "test", 16, 64);
    void* a = pool.AllocateElement();
    pool.Deallocate(a);
    pool.Deallocate(nullptr);
    EXPECT_EQ(pool.AllocateElement(), a) << "the free list still starts at the element freed before";
}

TEST(MemoryPool, DeallocateAllStartsOverWithAFreshBlock)
{
    // Two elements fit in a block, so five allocations take three blocks.
    MemoryPool pool(false, "test", 32, 64);
    for (int i = 0; i < 5; ++i)
        pool.AllocateElement();
    EXPECT_EQ(pool.GetBlockCount(), 3u);

    pool.DeallocateAll();
    EXPECT_EQ(pool.GetBlockCount(), 0u);
    // DeallocateAll leaves no block behind, not even the one taken at construction, so this
    // allocation has to add one.
    void* p = pool.AllocateElement();
    ASSERT_NE(p, nullptr);
    std::memset(p, 0, 32);
    EXPECT_EQ(pool.GetBlockCount(), 1u);
}

TEST(MemoryPool, BlockSmallerThanAnElementHoldsOneWholeElement)
{
    const std::string captured = CaptureConsole(
        [&]
        {
            // The block size is raised from 16 to 64, giving one element per block. The
            // constructor's block serves the first allocation and the other two add one each,
            // hence three blocks. The pool is built inside the lambda so that the constructor's
            // message is captured.
            MemoryPool pool(false, "test", 64, 16);
            EXPECT_EQ(pool.GetBlockSize(), 64u);
            EXPECT_EQ(pool.GetElementsPerBlock(), 1u);
            for (int i = 0; i < 3; ++i)
            {
                void* p = pool.AllocateElement();
                // A failed ASSERT returns only from the lambda; the test body goes on.
                ASSERT_NE(p, nullptr);
                std::memset(p, 0xEE, 64);
            }
            EXPECT_EQ(pool.GetBlockCount(), 3u);
        });
    EXPECT_NE(captured.find("block size is smaller than the element size"), std::string::npos);
}

// AddressSanitizer reports an impossible request instead of letting malloc answer null.
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define FENRA_TEST_UNDER_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
// GCC announces AddressSanitizer through the macro tested here, Clang through __has_feature. Where
// both hold, the repeated definition is identical and therefore allowed.
#define FENRA_TEST_UNDER_ASAN 1
#endif

#if !defined(FENRA_TEST_UNDER_ASAN)
TEST(MemoryPool, ExhaustedHeapLogsAndLeavesThePoolEmpty)
{
    const size_t hugeBlock = size_t(1) << 62; // more than any heap will give
    std::string out = CaptureConsole(
        [&]
        {
            // When malloc fails, AddBlock removes the slot it had reserved, so the count stays 0
            // and the free list stays empty. AllocateElement therefore tries for a block again and
            // logs a second time before it returns null.
            MemoryPool pool(false, "test", 16, hugeBlock);
            EXPECT_EQ(pool.GetBlockCount(), 0u);
            EXPECT_EQ(pool.AllocateElement(), nullptr);
            EXPECT_EQ(pool.GetBlockCount(), 0u);
        });
    const std::string entry = "out of memory!\n \n(Filename: Runtime/Utilities/MemoryPool Line: 102)\n\n";
    EXPECT_EQ(out, entry + entry) << "once at construction, once for the allocation";
}
#endif
