/*
 * Writes byte patterns through CacheWriter, reads them back through CacheReader or directly, and
 * checks block counts, range ends and the order in which memory is returned. A recording allocator
 * supplies the memory, so the tests can compare the exact pointers handed out and freed, or make
 * allocation fail. It is declared before the store in each test because the store's destructor
 * still gives blocks back to it.
 */
#include "Runtime/Misc/BlockMemoryCacher.h"

#include "Runtime/Serialize/CacheReader.h"
#include "Runtime/Serialize/CacheWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <numeric>
#include <ostream>
#include <string>
#include <vector>

namespace
{
    /// The heap, recording what it hands out and takes back; can be told to run dry.
    class RecordingAllocator : public BaseAllocator
    {
    public:
        void* Allocate(size_t size) override
        {
            // Zero means exhausted, while a negative value skips both this test and the countdown
            // below.
            if (remaining == 0)
                return nullptr;
            if (remaining > 0)
                --remaining;
            void* p = std::malloc(size);
            // Just block-sized requests are recorded, which keeps other requests, such as the
            // store's pointer list, out of the comparison.
            if (size == BlockMemoryCacher::kBlockSize)
                blocks.push_back(p);
            return p;
        }
        void Deallocate(void* p) override
        {
            freed.push_back(p);
            std::free(p);
        }

        /// Allocations left before it fails; -1 for no limit.
        int remaining = -1;
        std::vector<void*> blocks;
        std::vector<void*> freed;
    };

    // Neighbouring bytes differ by 7, starting 3, 10, 17 and wrapping at 256, so shifted data does
    // not compare equal.
    std::vector<uint8_t> Pattern(size_t size)
    {
        std::vector<uint8_t> bytes(size);
        for (size_t i = 0; i < size; ++i)
            bytes[i] = static_cast<uint8_t>(i * 7 + 3);
        return bytes;
    }

    // The result comes from CompleteWriting, so a failure during the writes shows up here.
    bool WriteAll(BlockMemoryCacher& store, const std::vector<uint8_t>& bytes)
    {
        CacheWriter writer;
        writer.InitWrite(store);
        writer.Write(bytes.data(), bytes.size());
        return writer.CompleteWriting();
    }

    // Sizes the buffer from the stored length, so a wrong length also makes the comparison with
    // the written bytes fail.
    std::vector<uint8_t> ReadAll(BlockMemoryCacher& store)
    {
        std::vector<uint8_t> bytes(static_cast<size_t>(store.GetFileLength()));
        CacheReader reader;
        reader.InitRead(store, 0, store.GetFileLength());
        reader.Read(bytes.data(), bytes.size());
        reader.End();
        return bytes;
    }
} // namespace

struct BlockCountCase
{
    size_t length;
    size_t blocks;
};
// GoogleTest finds this function by its name and uses it to print the parameter in failure
// messages.
void PrintTo(const BlockCountCase& lengthCase, std::ostream* stream)
{
    *stream << lengthCase.length << " bytes";
}

class BlockMemoryCacherLengthTest : public ::testing::TestWithParam<BlockCountCase>
{
};

TEST_P(BlockMemoryCacherLengthTest, WrittenBytesReadBackAndTheStoreKeepsLengthOver256PlusOneBlocks)
{
    RecordingAllocator allocator;
    BlockMemoryCacher store(allocator);
    const std::vector<uint8_t> bytes = Pattern(GetParam().length);

    ASSERT_TRUE(WriteAll(store, bytes));

    EXPECT_EQ(store.GetFileLength(), GetParam().length);
    EXPECT_EQ(store.GetBlockCount(), GetParam().blocks);
    EXPECT_EQ(ReadAll(store), bytes);
    EXPECT_EQ(store.GetLockCount(), 0) << "every lock was released";
}

// The lengths sit around block borders: 255 / 256 + 1 gives 1 block, while 256 / 256 + 1 gives 2,
// so an exact multiple keeps an empty block at the end.
INSTANTIATE_TEST_SUITE_P(Lengths, BlockMemoryCacherLengthTest,
                         ::testing::Values(BlockCountCase{0, 1}, BlockCountCase{255, 1}, BlockCountCase{256, 2},
                                           BlockCountCase{600, 3}, BlockCountCase{1024, 5}),
                         [](const ::testing::TestParamInfo<BlockCountCase>& info)
                         { return "Length" + std::to_string(info.param.length); });

TEST(BlockMemoryCacherTest, BlocksEndAtTheStoredLength)
{
    RecordingAllocator allocator;
    BlockMemoryCacher store(allocator);
    ASSERT_TRUE(WriteAll(store, Pattern(600)));

    uint8_t* start = nullptr;
    uint8_t* end = nullptr;
    // Block 1 begins at 256, which leaves 344 of the 600 bytes, more than a block, so the range is
    // capped at 256.
    store.LockCacheBlock(1, &start, &end);
    EXPECT_EQ(end - start, 256) << "a full block";
    store.UnlockCacheBlock(1);
    store.LockCacheBlock(2, &start, &end);
    EXPECT_EQ(end - start, 88) << "the last block holds the rest";
    store.UnlockCacheBlock(2);
    // The lock yields an empty range but is still counted, so it is unlocked like the others.
    store.LockCacheBlock(7, &start, &end);
    EXPECT_EQ(start, end) << "a block beyond the store is empty";
    store.UnlockCacheBlock(7);
    EXPECT_EQ(store.GetLockCount(), 0);
}

TEST(BlockMemoryCacherTest, DirectReadSpansBlocksAndGivesZerosBeyondTheLength)
{
    RecordingAllocator allocator;
    BlockMemoryCacher store(allocator);
    const std::vector<uint8_t> bytes = Pattern(300);
    ASSERT_TRUE(WriteAll(store, bytes));

    // The buffer starts out non-zero, so the zeros expected at its end must have been written by
    // the read. It asks for bytes 250 to 329, of which 50 lie within the length of 300.
    std::vector<uint8_t> read(80, 0xAA);
    store.DirectRead(read.data(), 250, read.size());

    EXPECT_TRUE(std::equal(read.begin(), read.begin() + 50, bytes.begin() + 250)) << "bytes 250..299 across blocks";
    EXPECT_EQ(std::accumulate(read.begin() + 50, read.end(), 0), 0) << "past the length";
}

TEST(BlockMemoryCacherTest, ReuseStartsAtZeroAndShrinkingFreesBlocksFromTheEnd)
{
    RecordingAllocator allocator;
    BlockMemoryCacher store(allocator);
    ASSERT_TRUE(WriteAll(store, Pattern(900)));
    // 900 / 256 + 1 gives 4 blocks.
    ASSERT_EQ(allocator.blocks.size(), 4u);

    const std::vector<uint8_t> shorter = Pattern(10);
    ASSERT_TRUE(WriteAll(store, shorter));

    EXPECT_EQ(store.GetFileLength(), 10u);
    EXPECT_EQ(ReadAll(store), shorter);
    // Ten bytes need one block, so blocks 3, 2 and 1 are freed.
    EXPECT_EQ(allocator.freed, (std::vector<void*>{allocator.blocks[3], allocator.blocks[2], allocator.blocks[1]}))
        << "surplus blocks go back last first; the first block is reused";
}

TEST(BlockMemoryCacherTest, DestructionReturnsEveryBlockLastFirst)
{
    RecordingAllocator allocator;
    std::vector<void*> blocks;
    {
        BlockMemoryCacher store(allocator);
        ASSERT_TRUE(WriteAll(store, Pattern(700)));
        blocks = allocator.blocks;
        // Drops whatever was freed during the write, so the list begins with what the destructor
        // returns.
        allocator.freed.clear();
    }
    ASSERT_EQ(blocks.size(), 3u);
    // More than three entries are allowed, as the pointer list's own storage may be returned after
    // the blocks.
    ASSERT_GE(allocator.freed.size(), 3u);
    EXPECT_EQ(std::vector<void*>(allocator.freed.begin(), allocator.freed.begin() + 3),
              (std::vector<void*>{blocks[2], blocks[1], blocks[0]}));
}

TEST(BlockMemoryCacherTest, AnExhaustedAllocatorFailsTheWriteInsteadOfWritingNowhere)
{
    RecordingAllocator allocator;
    BlockMemoryCacher store(allocator);
    // Two blocks, where the bytes need three.
    allocator.remaining = 2;

    EXPECT_FALSE(WriteAll(store, Pattern(700)));
    // The count is balanced even though one lock found no memory.
    EXPECT_EQ(store.GetLockCount(), 0);
}
