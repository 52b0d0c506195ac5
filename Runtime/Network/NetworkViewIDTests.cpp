/*
 * Checks the wire forms of view IDs and the batch arithmetic of the allocator. The ID tests write
 * and read at the limits of each form, compare exact bytes, and feed streams that are cut short or
 * carry the 64-bit form. The allocator tests use batches of 50 and a minimum of 100, so the
 * expected IDs and owners follow from dividing by 50.
 */
#include "Runtime/Network/NetworkViewID.h"
#include "Runtime/Network/NetworkViewIDAllocator.h"

#include "tests/LogRecorder.h"

#include <gtest/gtest.h>

#include <vector>

using NetworkKit::BitStream;

namespace
{
    // Sets all three fields at once, which also allows kinds that are neither scene nor allocated,
    // such as 7 or 9.
    NetworkViewID ViewIDWithPrefix(uint32_t prefix, uint32_t number, uint32_t type)
    {
        return NetworkViewID{prefix, number, type};
    }
} // namespace

TEST(NetworkViewIDTest, EachFormTakesItsBitsAndReadsBack)
{
    struct Case
    {
        NetworkViewID id;
        size_t bits;
    };
    // The cases sit on both sides of the short limits: 1023 and 1024, prefix 15 and 16, 16383 and
    // 16384. The unassigned ID goes out as allocated ID 0.
    const Case cases[] = {
        {ViewIDWithPrefix(2, 5, 1), 16},
        {ViewIDWithPrefix(15, 1023, 1), 16},
        {ViewIDWithPrefix(2, 1024, 1), 32},
        {ViewIDWithPrefix(16, 5, 1), 32},
        {ViewIDWithPrefix(32767, 16383, 1), 32},
        {NetworkViewID::MakeAllocatedID(16383), 16},
        {NetworkViewID::MakeAllocatedID(16384), 32},
        {NetworkViewID::MakeAllocatedID(536870911), 32},
        {NetworkViewID::Unassigned(), 16},
    };
    for (const Case& c : cases)
    {
        BitStream stream;
        ASSERT_TRUE(c.id.Write(stream)) << c.id.ToString();
        EXPECT_EQ(stream.GetNumberOfBitsUsed(), c.bits) << c.id.ToString();
        // Starting from nines shows that Read replaces every field, including the prefix, which an
        // allocated form does not carry.
        NetworkViewID read = ViewIDWithPrefix(9, 9, 9);
        ASSERT_TRUE(read.Read(stream)) << c.id.ToString();
        EXPECT_EQ(read, c.id);
        EXPECT_EQ(stream.GetNumberOfUnreadBits(), 0u);
    }
}

TEST(NetworkViewIDTest, ATenBitIDGoesOutLowByteFirstThenItsHighBits)
{
    // Short scene form: 0, 0, prefix 0010, then ID 0x2C5 as bits 7..0 (11000101) and 9, 8 (10).
    BitStream stream;
    ASSERT_TRUE(ViewIDWithPrefix(2, 0x2C5, 1).Write(stream));
    // The 16 bits 00 0010 11000101 10 regroup into the bytes 00001011 and 00010110.
    const std::vector<uint8_t> bytes(stream.GetData(), stream.GetData() + 2);
    EXPECT_EQ(bytes, (std::vector<uint8_t>{0x0B, 0x16}));
}

TEST(NetworkViewIDTest, AnIDOutsideEveryFormWritesNothing)
{
    // The first three are one past the largest scene number, prefix and allocated number; the last
    // has a number that fits but an unknown kind.
    const NetworkViewID outside[] = {ViewIDWithPrefix(0, 16384, 1), ViewIDWithPrefix(32768, 1, 1),
                                     NetworkViewID::MakeAllocatedID(536870912), ViewIDWithPrefix(0, 1, 7)};
    for (const NetworkViewID& id : outside)
    {
        // A recorder for each ID, so that the single expected error belongs to that ID.
        ScopedLogRecorder log;
        BitStream stream;
        EXPECT_FALSE(id.Write(stream)) << id.ToString();
        EXPECT_EQ(stream.GetNumberOfBitsUsed(), 0u);
        EXPECT_EQ(log.Messages(LogType::Error).size(), 1u) << id.ToString();
    }
}

TEST(NetworkViewIDTest, ShortStreamsAndThe64BitFormReadAsUnassigned)
{
    const uint8_t oneByte[] = {0x00};
    BitStream tooShort(oneByte, 1);
    // Starts as a real ID, so the comparison below proves that a failed read resets it.
    NetworkViewID id = ViewIDWithPrefix(1, 2, 1);
    EXPECT_FALSE(id.Read(tooShort));
    EXPECT_EQ(id, NetworkViewID::Unassigned());

    // The 32-bit form needs 30 bits after its first two.
    const uint8_t longStart[] = {0x80, 0x00};
    // The leading bits 1, 0 choose the long form, and only 14 bits remain after them.
    BitStream cutLong(longStart, 2);
    EXPECT_FALSE(id.Read(cutLong));

    // Two leading 1 bits mark the 64-bit form; the stream holds the other 62 as well, so the
    // refusal is not for lack of bits.
    const std::vector<uint8_t> wide(8, 0xFF);
    BitStream sixtyFour(wide.data(), wide.size());
    EXPECT_FALSE(id.Read(sixtyFour));
    EXPECT_EQ(id, NetworkViewID::Unassigned());
}

TEST(NetworkViewIDTest, TextsNameTheKind)
{
    EXPECT_EQ(ViewIDWithPrefix(2, 5, 1).ToString(), "SceneID: 5 Level Prefix: 2");
    EXPECT_EQ(NetworkViewID::MakeAllocatedID(7).ToString(), "AllocatedID: 7");
    EXPECT_EQ(NetworkViewID::MakeAllocatedID(0xFFFFFFFFu).ToString(), "AllocatedID: -1");
    // Same number and prefix; the kind alone keeps the two IDs apart.
    EXPECT_NE(ViewIDWithPrefix(0, 5, 1), NetworkViewID::MakeAllocatedID(5));
}

TEST(NetworkViewIDAllocatorTest, TheServerHandsOutFromOneThroughItsBatches)
{
    // Batch 0 gives 49 IDs and batch 1 gives 50, so 99 can be allocated: 50 in the first loop, 49
    // in the second, and the next call finds none.
    NetworkViewIDAllocator allocator;
    allocator.Initialize(50, 100, 0, -1);
    allocator.FeedAvailableBatchOnServer(allocator.AllocateBatch(0));
    allocator.FeedAvailableBatchOnServer(allocator.AllocateBatch(0));
    std::vector<uint32_t> ids;
    for (int i = 0; i < 50; ++i)
        ids.push_back(allocator.AllocateViewID().id);
    EXPECT_EQ(ids[0], 1u);
    EXPECT_EQ(ids[48], 49u);
    EXPECT_EQ(ids[49], 50u) << "the 50th comes from batch 1";
    // 60 / 50 is batch 1, recorded for player 0; 100 / 50 is batch 2, past the two recorded
    // owners.
    EXPECT_EQ(allocator.FindOwner(NetworkViewID::MakeAllocatedID(60)), 0);
    EXPECT_EQ(allocator.FindOwner(NetworkViewID::MakeAllocatedID(100)), -1) << "batch 2 was never handed out";
    for (int i = 0; i < 49; ++i)
        allocator.AllocateViewID();
    EXPECT_EQ(allocator.AllocateViewID(), NetworkViewID::Unassigned());
}

TEST(NetworkViewIDAllocatorTest, RequestsBringTheFreeIDsToTheMinimum)
{
    NetworkViewIDAllocator none;
    none.Initialize(50, 100, 0, 1);
    // Nothing is free or requested, so 100 IDs are missing, which is two batches of 50.
    EXPECT_EQ(none.ShouldRequestMoreBatches(), 2);

    NetworkViewIDAllocator ninetyNine;
    ninetyNine.Initialize(50, 100, 0, 1);
    ninetyNine.FeedAvailableBatchOnServer(0); // 49 IDs
    ninetyNine.FeedAvailableBatchOnServer(1); // 50 more
    // One missing ID still costs a whole batch.
    EXPECT_EQ(ninetyNine.ShouldRequestMoreBatches(), 1);

    NetworkViewIDAllocator requested;
    requested.Initialize(50, 100, 0, 1);
    requested.FeedAvailableBatchOnClient(3);
    // The 50 free IDs of batch 3 and the 50 on request make exactly the minimum, which is enough.
    requested.AddRequestedBatches(1);
    EXPECT_EQ(requested.ShouldRequestMoreBatches(), 0);
}

TEST(NetworkViewIDAllocatorTest, AClientOwnsOnlyItsOwnBatches)
{
    NetworkViewIDAllocator client;
    client.Initialize(50, 100, 0, 1);
    client.FeedAvailableBatchOnClient(1);
    client.FeedAvailableBatchOnClient(2);
    // Ranges are used in the order they were fed, so batch 1 supplies its first ID, 50.
    EXPECT_EQ(client.AllocateViewID(), NetworkViewID::MakeAllocatedID(50));
    // 120 / 50 is batch 2, one of the client's own, so the answer is its player number 1.
    EXPECT_EQ(client.FindOwner(NetworkViewID::MakeAllocatedID(120)), 1);
    EXPECT_EQ(client.FindOwner(NetworkViewID::MakeAllocatedID(10)), 0) << "batch 0 is not the client's";
    // As an allocated ID, 60 would fall in the client's batch 1; the kind is tested before the
    // batch.
    EXPECT_EQ(client.FindOwner(ViewIDWithPrefix(0, 60, 1)), 0) << "scene IDs are the server's";
}
