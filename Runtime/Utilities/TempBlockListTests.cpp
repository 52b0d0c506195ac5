/*
 * Checks the bump allocator from outside: requests are made, then the returned addresses are
 * compared with the block sizes and fill levels that DescribeBlocks reports. Each list is local to
 * its test except gFrameScratch, which is emptied before and after use because it outlives the
 * test. The last two tests go through BaseAllocator, once over a list and once over the
 * process-wide heap.
 */
#include "Runtime/Utilities/BaseAllocator.h"
#include "Runtime/Utilities/TempBlockList.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

namespace
{
    uintptr_t Address(const void* p)
    {
        return reinterpret_cast<uintptr_t>(p);
    }

    // True when [p, p + size) lies inside the block.
    bool Inside(const TempBlockList::BlockInfo& block, const void* p, size_t size)
    {
        // The range is half-open, so a request that fills its block to the last byte still counts
        // as inside.
        return Address(p) >= Address(block.begin) && Address(p) + size <= Address(block.begin) + block.size;
    }
} // namespace

TEST(TempBlockList, FirstRequestMakesOneBlockOfTheBlockSize)
{
    TempBlockList list(131072);
    EXPECT_TRUE(list.DescribeBlocks().empty()) << "no block exists before the first request";

    void* p = list.Allocate(10, 4);
    const auto blocks = list.DescribeBlocks();
    ASSERT_EQ(blocks.size(), 1u);
    EXPECT_EQ(blocks[0].size, 131072u);
    EXPECT_EQ(p, blocks[0].begin);
    EXPECT_EQ(blocks[0].used, 10u);
}

TEST(TempBlockList, OversizedFirstRequestGetsItsOwnSizeAndStaysFirst)
{
    TempBlockList list(131072);
    void* big = list.Allocate(200000, 4);
    std::memset(big, 0xAB, 200000);
    // The first block is exactly full, so even 16 bytes open a second one, of the normal size.
    // Those 16 bytes then keep the next 131072 from fitting there, which makes the third.
    list.Allocate(16, 4);
    list.Allocate(131072, 4);

    auto blocks = list.DescribeBlocks();
    ASSERT_EQ(blocks.size(), 3u);
    EXPECT_EQ(blocks[0].size, 200000u) << "a request larger than the block size gets a block of exactly its size";
    EXPECT_EQ(blocks[1].size, 131072u);
    EXPECT_EQ(blocks[2].size, 131072u);

    list.ReleaseBlocks(false);
    blocks = list.DescribeBlocks();
    ASSERT_EQ(blocks.size(), 1u) << "the frame-end release keeps only the first block";
    EXPECT_EQ(blocks[0].size, 200000u);
    EXPECT_EQ(blocks[0].used, 0u);
    EXPECT_EQ(list.Allocate(8, 4), big) << "the next request starts at the first block's begin";
}

TEST(TempBlockList, SmallRequestsAreMinimumAlignmentApart)
{
    TempBlockList list(1024);
    void* a = list.Allocate(1, 4);
    void* b = list.Allocate(4, 4);
    void* c = list.Allocate(sizeof(long double), alignof(long double));
    // Where the minimum alignment is 16, the three requests land at offsets 0, 16 and 32, although
    // the first two ask for alignment 4 only.
    EXPECT_EQ(Address(b) - Address(a), TempBlockList::kMinimumAlignment);
    EXPECT_EQ(Address(c) - Address(b), TempBlockList::kMinimumAlignment);
    for (void* p : {a, b, c})
        EXPECT_EQ(Address(p) % alignof(std::max_align_t), 0u) << "even at alignment 4 the result suits any type";
}

TEST(TempBlockList, StricterAlignmentFitsInsideTheBlock)
{
    struct Case
    {
        size_t blockSize;
        size_t size;
        size_t alignment;
    };
    // The 3 bytes taken first leave 1021 of a 1024-byte block, so the first two rows need a second
    // block, while the third fits behind them. In the last row the place depends on the address
    // where the block begins.
    const Case cases[] = {
        {1024, 1024, 64},   // a request of exactly the block size, on a fresh block
        {1024, 4000, 4096}, // larger than the block size
        {1024, 100, 32},
        {256, 1, 256},
    };
    for (const Case& c : cases)
    {
        TempBlockList list(c.blockSize);
        list.Allocate(3, 4); // leave the fill unaligned for what follows
        void* p = list.Allocate(c.size, c.alignment);
        std::memset(p, 0x5A, c.size);
        EXPECT_EQ(Address(p) % c.alignment, 0u) << "alignment " << c.alignment;
        const auto blocks = list.DescribeBlocks();
        // Room comes from the last block only, so the request just made must lie in blocks.back(),
        // whether or not it opened that block.
        EXPECT_TRUE(Inside(blocks.back(), p, c.size))
            << "a " << c.size << "-byte request at alignment " << c.alignment << " runs past its block";
    }
}

TEST(TempBlockList, RequestThatDoesNotFitOpensANewBlockEvenWhenAnEarlierOneHasRoom)
{
    TempBlockList list(1024);
    void* a = list.Allocate(100, 4);
    // After 100 bytes at most 924 of 1024 are left, so 1000 opens a second block; that one keeps
    // at most 24, so the next 100 open a third.
    void* b = list.Allocate(1000, 4);
    void* c = list.Allocate(100, 4);

    auto blocks = list.DescribeBlocks();
    ASSERT_EQ(blocks.size(), 3u);
    EXPECT_TRUE(Inside(blocks[0], a, 100));
    EXPECT_TRUE(Inside(blocks[1], b, 1000));
    EXPECT_TRUE(Inside(blocks[2], c, 100)) << "room left in the first block is not reused";

    list.ReleaseBlocks(false);
    blocks = list.DescribeBlocks();
    ASSERT_EQ(blocks.size(), 1u);
    EXPECT_EQ(blocks[0].used, 0u);
    EXPECT_EQ(list.Allocate(8, 4), a);
}

TEST(TempBlockList, ReleasingAnEmptyListOrEverythingLeavesItEmpty)
{
    TempBlockList list(512);
    list.ReleaseBlocks(false);
    list.ReleaseBlocks(true);
    EXPECT_TRUE(list.DescribeBlocks().empty());

    // 600 exceeds the block size of 512, so each request gets a block of its own and the full
    // release has two to free.
    list.Allocate(600, 4);
    list.Allocate(600, 4);
    list.ReleaseBlocks(true);
    EXPECT_TRUE(list.DescribeBlocks().empty());

    list.Allocate(8, 4);
    const auto blocks = list.DescribeBlocks();
    ASSERT_EQ(blocks.size(), 1u) << "a request after a full release starts the list again";
    EXPECT_EQ(blocks[0].size, 512u) << "the new first block follows the new first request";
}

TEST(TempBlockList, FrameScratchUsesLargeBlocksAndShrinksAtFrameEnd)
{
    ASSERT_EQ(gFrameScratch.GetBlockSize(), 131072u);
    gFrameScratch.ReleaseBlocks(true);

    void* first = gFrameScratch.Allocate(64, 4);
    // Each full-size request needs an empty block, so these three add one block apiece to the
    // first: 1 + 3 = 4.
    for (int i = 0; i < 3; ++i)
        gFrameScratch.Allocate(131072, 4);
    EXPECT_EQ(gFrameScratch.DescribeBlocks().size(), 4u);

    gFrameScratch.ReleaseBlocks(false);
    EXPECT_EQ(gFrameScratch.DescribeBlocks().size(), 1u);
    EXPECT_EQ(gFrameScratch.Allocate(64, 4), first) << "a steady frame reuses the first block";
    gFrameScratch.ReleaseBlocks(true);
}

TEST(TemporaryAllocator, TakesFromTheListAndNeverGivesBack)
{
    TempBlockList list(1024);
    TemporaryAllocator allocator(&list);
    BaseAllocator& base = allocator;

    void* a = base.Allocate(24);
    void* b = base.Allocate(8);
    EXPECT_EQ(Address(a) % alignof(std::max_align_t), 0u);
    // The literals here assume a minimum alignment of 16: a ends at 24, so b starts at 32 and
    // brings the fill to 40. The last 1-byte request then starts at 48, 16 beyond b.
    EXPECT_EQ(Address(b) - Address(a), 32u);

    base.Deallocate(a);
    const auto blocks = list.DescribeBlocks();
    ASSERT_EQ(blocks.size(), 1u);
    EXPECT_EQ(blocks[0].used, 40u) << "Deallocate leaves the list unchanged";
    EXPECT_EQ(Address(base.Allocate(1)) - Address(b), 16u);
}

TEST(FenraDefaultAllocator, IsTheHeap)
{
    BaseAllocator& heap = GetDefaultAllocator();
    EXPECT_EQ(&heap, &GetDefaultAllocator()) << "one process-wide instance";
    void* p = heap.Allocate(4096);
    ASSERT_NE(p, nullptr);
    std::memset(p, 0, 4096);
    heap.Deallocate(p);
    heap.Deallocate(nullptr);
}
