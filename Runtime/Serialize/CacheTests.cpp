/*
 * Checks the block caches and the reader and writer that run on them, mostly at the points where a
 * block, a range or a file ends. Tests build their input in memory or in a TemporaryFolder, drive
 * a cache directly or through CacheReader or CacheWriter, and then compare bytes, positions, lock
 * counts and logged messages. CountingBytes gives byte i the low eight bits of i, so an expected
 * value follows from its position: byte 257 is 1. Tests that expect a message create their
 * LogRecorder before the step that logs it.
 */
#include "Runtime/Serialize/CacheReader.h"
#include "Runtime/Serialize/CacheWriter.h"
#include "Runtime/Serialize/FileCache.h"
#include "Runtime/Serialize/MemoryCacher.h"
#include "Runtime/Serialize/ResourceImage.h"
#include "Runtime/Serialize/SerializeTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <tuple>
#include <vector>

using namespace SerializeTest;

// The range starts two bytes before the end of a 256-byte block, so the inline copy in Read does
// not fit and ReadAcrossBlocks has to join the halves. Bytes FE FF 00 01 read as a little-endian
// value give 0x0100FFFE.
TEST(CacheReader, ValueStraddlingTwoBlocksReadsCorrectly)
{
    std::vector<uint8_t> bytes = CountingBytes(600);
    MemoryCacher cache(bytes, bytes.size());
    CacheReader reader;
    reader.InitRead(cache, 254, 100);
    uint32_t value = 0;
    reader.Read(value);
    EXPECT_EQ(value, 0x0100FFFEu) << "bytes 254, 255 of block 0 and 256, 257 of block 1";
    EXPECT_EQ(reader.GetPosition(), 258u);
    uint8_t next = 0;
    // This one-byte read shows that the slow path left the reader inside block 1, at offset 2,
    // ready for inline copies again.
    reader.Read(next);
    EXPECT_EQ(next, 2);
    EXPECT_EQ(reader.End(), 259u);
    EXPECT_FALSE(reader.HasFailed());
    EXPECT_EQ(cache.GetLockCount(), 0) << "End releases the block";
}

// With 64-byte blocks the read of 4000 bytes from position 10 takes the last 54 bytes of block 0,
// the 61 whole blocks 1 to 61 and the first 42 bytes of block 62.
TEST(CacheReader, BulkReadAcrossManyBlocksMatchesTheData)
{
    TemporaryFolder folder;
    const std::vector<uint8_t> bytes = CountingBytes(5000);
    const std::string path = folder.Write("blocks.bin", bytes);
    FileCacherRead cache(path, 64, 2);
    CacheReader reader;
    reader.InitRead(cache, 10, 4900);
    std::vector<uint8_t> out(4000);
    reader.Read(out.data(), out.size());
    EXPECT_TRUE(std::equal(out.begin(), out.end(), bytes.begin() + 10));
    // The bulk read must leave the position at 10 + 4000 = 4010, in the middle of block 62, so
    // that a small value read next continues from there.
    uint16_t after = 0;
    reader.Read(after);
    EXPECT_EQ(after, static_cast<uint16_t>(bytes[4010] | bytes[4011] << 8));
    EXPECT_EQ(reader.End(), 4012u);
    EXPECT_LE(cache.GetCachedBlockCount(), 2u) << "whole blocks go straight from the file";
}

// The range is [8, 16). The first read moves to 12, the second would need bytes up to 20 and fails
// without moving, so the position stays at 12 to the end.
TEST(CacheReader, ReadPastTheRangeLogsOnceAndReadsZerosFromThenOn)
{
    LogRecorder log;
    std::vector<uint8_t> bytes = CountingBytes(64);
    MemoryCacher cache(bytes, bytes.size());
    CacheReader reader;
    reader.InitRead(cache, 8, 8);
    uint32_t first = 0;
    reader.Read(first);
    // The targets start with all bits set, so a zero afterwards proves that the failed read wrote
    // the whole value and did not just leave it alone.
    uint64_t second = ~0ull;
    reader.Read(second);
    EXPECT_EQ(second, 0u) << "only 4 of the 8 bytes lie in the range: all 8 read as zeros";
    uint32_t third = ~0u;
    reader.Read(third);
    EXPECT_EQ(third, 0u) << "the failure is sticky, although these bytes lie in the range";
    reader.Skip(1);
    reader.UpdateReadCache(8);
    EXPECT_EQ(reader.GetPosition(), 12u) << "moves are ignored after the failure";
    EXPECT_TRUE(reader.HasFailed());
    EXPECT_EQ(reader.End(), 12u);
    ASSERT_EQ(log.Count(), 1u);
    EXPECT_EQ(log.Messages()[0], std::string("The file 'MemoryStream") + kCorruptionTail);
}

TEST(CacheReader, RangeChecksReportEachWayOutOfBounds)
{
    struct Case
    {
        const char* what;
        uint64_t position;
        uint64_t size;
        bool inside;
    };
    // The range is [10, 20) in a cache of 64 bytes. In the last case 10 + (2^64 - 1) wraps to 9,
    // which a check on the plain sum would accept as lying before 20; the check has to compare
    // without that addition.
    const Case cases[] = {
        {"inside", 10, 6, true},
        {"ends at the range end", 10, 10, true},
        {"past the range end", 10, 11, false},
        {"before the range start", 9, 1, false},
        {"past the cache", 60, 8, false},
        {"size that wraps around", 10, ~0ull, false},
    };
    // Each case needs its own reader and recorder, because a failure sticks to the reader and its
    // message is logged once per reader.
    for (const Case& c : cases)
    {
        LogRecorder log;
        std::vector<uint8_t> bytes(64);
        MemoryCacher cache(bytes, bytes.size());
        CacheReader reader;
        reader.InitRead(cache, 10, 10);
        EXPECT_EQ(reader.CheckRange(c.position, c.size), c.inside) << c.what;
        EXPECT_EQ(log.Count(), c.inside ? 0u : 1u) << c.what;
        reader.End();
    }
}

// A missing file measures as length 0, so a range of 16 bytes can be set up on it but holds
// nothing to read. The reader must report this as a range failure and yield zero in place of the
// initial -1.
TEST(CacheReader, ReaderOverAMissingFileFailsItsFirstRead)
{
    LogRecorder log;
    TemporaryFolder folder;
    FileCacherRead cache(folder / "missing.bin", 256, 2);
    EXPECT_EQ(cache.GetFileLength(), 0u);
    CacheReader reader;
    reader.InitRead(cache, 0, 16);
    int32_t value = -1;
    reader.Read(value);
    EXPECT_EQ(value, 0);
    EXPECT_EQ(log.CountContaining("[Position out of bounds!]"), 1u);
    reader.End();
}

// After 252 bytes exactly four are left in the block. The inline Write demands more room than the
// value needs, so this value takes the general Write, which fills block 0 and locks block 1 at
// once; position 256 is therefore block 1, offset 0.
TEST(CacheWriter, WriteEndingAtABlockEndContinuesInTheNextBlock)
{
    std::vector<uint8_t> bytes;
    MemoryCacher cache(bytes, 0);
    CacheWriter writer;
    writer.InitWrite(cache);
    const std::vector<uint8_t> lead = CountingBytes(252);
    writer.Write(lead.data(), lead.size());
    writer.Write(uint32_t(0xDDCCBBAA));
    EXPECT_EQ(writer.GetPosition(), 256u);
    writer.Write(uint16_t(0x2211));
    // CompleteWriting sets the length to the position, which cuts the vector from whatever the
    // locked blocks needed down to 258 bytes.
    EXPECT_TRUE(writer.CompleteWriting());
    ASSERT_EQ(bytes.size(), 258u) << "the vector is exactly as long as the bytes written";
    EXPECT_EQ(bytes[252], 0xAA);
    EXPECT_EQ(bytes[255], 0xDD);
    EXPECT_EQ(bytes[256], 0x11);
    EXPECT_EQ(bytes[257], 0x22);
    EXPECT_EQ(cache.GetLockCount(), 0);
}

// The single byte first puts the payload out of step with the blocks: it is copied in pieces of
// 255, 256, 256 and 233 bytes, and the source pointer must advance with each of them.
TEST(CacheWriter, LargeWriteSpansBlocks)
{
    std::vector<uint8_t> bytes;
    MemoryCacher cache(bytes, 0);
    CacheWriter writer;
    writer.InitWrite(cache);
    writer.Write(uint8_t(7));
    const std::vector<uint8_t> payload = CountingBytes(1000);
    writer.WriteDirect(payload.data(), payload.size());
    EXPECT_TRUE(writer.CompleteWriting());
    ASSERT_EQ(bytes.size(), 1001u);
    EXPECT_TRUE(std::equal(payload.begin(), payload.end(), bytes.begin() + 1));
}

// CompleteWriting answers false when a writable block was refused or when the length could not be
// set. The write in between must drop its bytes without touching memory.
TEST(CacheWriter, ReadOnlyCacheMakesWritingFail)
{
    std::vector<uint8_t> block(16);
    MemoryCacherReadBlocks cache({block.data()}, block.size());
    CacheWriter writer;
    writer.InitWrite(cache);
    writer.Write(uint32_t(1));
    EXPECT_FALSE(writer.CompleteWriting());
}

// The second block holds only 10 bytes, so its end pointer must come from the total size and not
// from the block size. Locking hands out the caller's own pointers, without a copy.
TEST(MemoryCacherReadBlocks, BlocksAreTheGivenMemory)
{
    std::vector<uint8_t> first = CountingBytes(MemoryCacherReadBlocks::kBlockSize);
    std::vector<uint8_t> second(10, 0xEE);
    MemoryCacherReadBlocks cache({first.data(), second.data()}, first.size() + second.size());
    uint8_t* start = nullptr;
    uint8_t* end = nullptr;
    cache.LockCacheBlock(1, &start, &end);
    EXPECT_EQ(start, second.data());
    EXPECT_EQ(end - start, 10);
    cache.LockCacheBlock(2, &start, &end);
    EXPECT_EQ(start, end) << "a block beyond the data is empty";
    uint8_t straddle[4] = {};
    // Two bytes come from the end of the first block and two from the start of the second.
    ReadFromCache(cache, straddle, MemoryCacherReadBlocks::kBlockSize - 2, 4);
    EXPECT_EQ(straddle[0], first[first.size() - 2]);
    EXPECT_EQ(straddle[2], 0xEE);
}

// Locking block 2 finds two unlocked blocks at the limit of two and frees block 0, whose last use
// is the oldest. Each block is unlocked before the next is locked, since a locked one could not be
// freed.
TEST(FileCacherRead, KeepsAtMostItsBlocksAndFreesTheLeastRecentlyUsed)
{
    TemporaryFolder folder;
    const std::vector<uint8_t> bytes = CountingBytes(3 * 16);
    FileCacherRead cache(folder.Write("three.bin", bytes), 16, 2);
    for (size_t block = 0; block < 3; block++)
    {
        uint8_t* start = nullptr;
        uint8_t* end = nullptr;
        cache.LockCacheBlock(block, &start, &end);
        EXPECT_EQ(end - start, 16);
        EXPECT_EQ(start[0], bytes[block * 16]);
        cache.UnlockCacheBlock(block);
        EXPECT_LE(cache.GetCachedBlockCount(), 2u);
    }
    EXPECT_FALSE(cache.IsBlockCached(0)) << "block 0 was used least recently";
    EXPECT_TRUE(cache.IsBlockCached(1));
    EXPECT_TRUE(cache.IsBlockCached(2));
}

// With a limit of one, the second lock finds nothing it may free and goes over the limit. The
// excess is removed only when a block is unlocked.
TEST(FileCacherRead, LockedBlocksAreNeverFreed)
{
    TemporaryFolder folder;
    FileCacherRead cache(folder.Write("four.bin", CountingBytes(64)), 16, 1);
    uint8_t* start = nullptr;
    uint8_t* end = nullptr;
    cache.LockCacheBlock(0, &start, &end);
    cache.LockCacheBlock(1, &start, &end);
    EXPECT_EQ(cache.GetCachedBlockCount(), 2u) << "both are locked: the limit waits";
    EXPECT_FALSE(cache.FreeLeastRecentlyUsedBlock());
    cache.UnlockCacheBlock(0);
    EXPECT_EQ(cache.GetCachedBlockCount(), 1u) << "unlocking over the limit frees the unlocked block";
    EXPECT_TRUE(cache.IsBlockCached(1));
    cache.UnlockCacheBlock(1);
}

// Opens six files in turn to show which one loses its slot, how a closed file comes back and how a
// destroyed cache gives its slot up.
TEST(FileCacherRead, SixthOpenFileClosesTheLeastRecentlyUsed)
{
    TemporaryFolder folder;
    std::vector<std::unique_ptr<FileCacherRead>> caches;
    for (int i = 0; i < 6; i++)
    {
        const std::vector<uint8_t> bytes(8, static_cast<uint8_t>(i));
        caches.push_back(std::make_unique<FileCacherRead>(folder.Write("f" + std::to_string(i), bytes), 8, 1));
    }
    // DirectRead goes past the block cache, so each call really asks for the file and renews its
    // place in the order of use. The value returned is the file's index, which shows that the
    // right file was read.
    auto touch = [](FileCacherRead& cache)
    {
        uint8_t value = 0xFF;
        cache.DirectRead(&value, 0, 1);
        return value;
    };
    for (int i = 0; i < 5; i++)
        touch(*caches[i]);
    touch(*caches[0]); // file 1 is now the least recently used
    EXPECT_EQ(touch(*caches[5]), 5);
    EXPECT_FALSE(caches[1]->IsFileOpen());
    for (int i : {0, 2, 3, 4, 5})
        EXPECT_TRUE(caches[i]->IsFileOpen()) << i;

    // The order of use is now 2, 3, 4, 0, 5, so opening file 1 again closes file 2.
    EXPECT_EQ(touch(*caches[1]), 1) << "a read from a closed file opens it again";
    EXPECT_TRUE(caches[1]->IsFileOpen());
    EXPECT_FALSE(caches[2]->IsFileOpen());

    // Destroying cache 3 empties its slot. File 2 takes that slot, so no open file has to be
    // closed for it.
    caches[3].reset();
    EXPECT_EQ(touch(*caches[2]), 2) << "a destroyed cache's slot is free again";
    EXPECT_TRUE(caches[0]->IsFileOpen());
}

// The request covers [6, 14) of a 10-byte file: four bytes are read and the other four are filled
// with zeros. Filling the buffer with 0xAA first makes a byte that was left untouched visible.
TEST(FileCacherRead, DirectReadPastTheEndIsReportedAndZeroFilled)
{
    LogRecorder log;
    TemporaryFolder folder;
    FileCacherRead cache(folder.Write("short.bin", CountingBytes(10)), 16, 1);
    uint8_t out[8];
    std::memset(out, 0xAA, sizeof(out));
    cache.DirectRead(out, 6, sizeof(out));
    EXPECT_EQ(out[0], 6);
    EXPECT_EQ(out[3], 9);
    EXPECT_EQ(out[4], 0) << "bytes beyond the file are zeros, not stale memory";
    ASSERT_EQ(log.Count(), 1u);
    EXPECT_EQ(log.Messages()[0], "m_FileSize - position < size");
}

// The file is removed after the constructor has measured its 16 bytes, so the range check passes
// and it is the opening that fails. The message holds the absolute path, which is why the test
// takes it from the cache.
TEST(FileCacherRead, UnreadableFileIsReported)
{
    LogRecorder log;
    TemporaryFolder folder;
    const std::string path = folder.Write("gone.bin", CountingBytes(16));
    FileCacherRead cache(path, 16, 1);
    std::filesystem::remove(path);
    uint8_t value = 0xAA;
    cache.DirectRead(&value, 0, 1);
    EXPECT_EQ(value, 0);
    EXPECT_EQ(log.CountContaining("Could not open file " + cache.GetPathName() + " for read"), 1u);
}

// The second argument chooses between loading the bytes and keeping only the path; the two are
// never both set here. Byte 299 is compared as 299 - 256 = 43.
TEST(ResourceImage, HoldsTheDataOrOnlyThePath)
{
    TemporaryFolder folder;
    const std::string path = folder.Write("image.resourceImage", CountingBytes(300));
    const ResourceImage whole(path, false);
    EXPECT_EQ(whole.GetSize(), 300u);
    ASSERT_NE(whole.GetData(), nullptr);
    EXPECT_EQ(whole.GetData()[299], static_cast<uint8_t>(299));
    EXPECT_EQ(whole.GetPath(), "");

    const ResourceImage pathOnly(path, true);
    EXPECT_EQ(pathOnly.GetData(), nullptr);
    EXPECT_EQ(pathOnly.GetSize(), 0u);
    EXPECT_EQ(pathOnly.GetPath(), path);

    // The recorder is created only now, so that it covers just the image whose file does not
    // exist.
    LogRecorder log;
    const ResourceImage missing(folder / "none", false);
    EXPECT_EQ(log.CountContaining("Resource image couldn't be loaded completely"), 1u);
}

TEST(CacheReader, AlignsRelativeToTheStartOfItsRange)
{
    // A file inside a streamed bundle can start at any byte of the decoded data; its fields are aligned from its
    // own start. Blocks of 256 bytes, so the second range also aligns across a block boundary.
    std::vector<uint8_t> bytes = CountingBytes(600);
    MemoryCacher cache(bytes, bytes.size());
    // Each case gives the range start, the bytes read before aligning and the expected position.
    // From 35, one byte leads to 36, which is a multiple of 4 in the cache but only 1 from the
    // start, so 3 bytes are skipped to 39. From 250, five bytes lead to 255 and the padding of 3
    // crosses into the next block at 258. From 253 nothing was read, so nothing is skipped.
    for (const auto& [start, readBefore, alignedAt] : std::vector<std::tuple<uint64_t, size_t, uint64_t>>{
             {0, 1, 4}, {35, 1, 39}, {35, 4, 39}, {250, 5, 258}, {253, 0, 253}})
    {
        CacheReader reader;
        reader.InitRead(cache, start, 100);
        std::vector<uint8_t> skipped(readBefore);
        reader.Read(skipped.data(), skipped.size());
        reader.Align();
        EXPECT_EQ(reader.GetPosition(), alignedAt) << "range from " << start;
        uint8_t next = 0;
        reader.Read(next);
        EXPECT_EQ(next, bytes[alignedAt]) << "range from " << start;
        EXPECT_FALSE(reader.HasFailed());
        reader.End();
    }
}
