/*
 * Checks the growth, ordering and bounds rules of the byte stream through its public interface.
 * Each test builds its own streams, either empty, with a given number of own bytes, or over an
 * array of the test's, then stores and reads. The read and write positions are separate, so values
 * can be stored and read back without any rewind.
 */
#include "Runtime/Dynamics/MemoryStream.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

TEST(MemoryStream, FirstStoreGrowsAnEmptyStreamByTheStoreRule)
{
    struct Case
    {
        size_t store;
        size_t capacity;
    };
    // Up to 4096 bytes the growth is a fixed 4096, so 1 and 4096 both end there; one byte more
    // doubles the store: 4097 * 2 = 8194.
    const Case cases[] = {{1, 4096}, {10, 4096}, {4096, 4096}, {4097, 8194}, {5000, 10000}};
    for (const Case& c : cases)
    {
        MemoryStream stream(nullptr, 0);
        std::vector<uint8_t> bytes(c.store, 0x5A);
        stream.StoreBuffer(bytes.data(), bytes.size());
        EXPECT_EQ(stream.GetCapacity(), c.capacity) << "a first store of " << c.store << " bytes";
        EXPECT_EQ(stream.GetWrittenSize(), c.store);
        EXPECT_EQ(std::memcmp(stream.GetData(), bytes.data(), bytes.size()), 0);
    }
}

TEST(MemoryStream, AStoreThatExactlyFillsTheCapacityGrowsFirst)
{
    MemoryStream stream(nullptr, 8);
    stream.StoreDword(1);
    EXPECT_EQ(stream.GetCapacity(), 8u) << "4 of 8 bytes used: no growth";
    // 4 + 4 = 8 only reaches the capacity, yet that already counts as full.
    stream.StoreDword(2);
    EXPECT_EQ(stream.GetCapacity(), 8u + 4096u) << "the store reaching the capacity grows first";
    stream.StoreDword(3);
    EXPECT_EQ(stream.GetCapacity(), 8u + 4096u);
    EXPECT_EQ(stream.ReadDword(), 1u);
    EXPECT_EQ(stream.ReadDword(), 2u);
    EXPECT_EQ(stream.ReadDword(), 3u);
}

TEST(MemoryStream, TypedValuesReadBackInOrder)
{
    MemoryStream stream(nullptr, 0);
    stream.StoreByte(0xAB).StoreWord(0xBEEF).StoreDword(0xDEADBEEF).StoreFloat(1.5f).StoreDouble(-2.25);
    EXPECT_EQ(stream.GetWrittenSize(), 1u + 2u + 4u + 4u + 8u);
    EXPECT_EQ(stream.ReadByte(), 0xAB);
    EXPECT_EQ(stream.ReadWord(), 0xBEEF);
    EXPECT_EQ(stream.ReadDword(), 0xDEADBEEFu);
    EXPECT_EQ(stream.ReadFloat(), 1.5f);
    EXPECT_EQ(stream.ReadDouble(), -2.25);
}

TEST(MemoryStream, AReadPastTheCapacityAnswersZeroAndKeepsThePosition)
{
    uint8_t bytes[3] = {1, 2, 3};
    MemoryStream stream(bytes, sizeof(bytes));
    EXPECT_EQ(stream.ReadDword(), 0u);
    EXPECT_EQ(stream.GetReadPosition(), 0u);
    // The low byte comes first: bytes 1 and 2 give 0x0201.
    EXPECT_EQ(stream.ReadWord(), 0x0201);
    EXPECT_EQ(stream.GetReadPosition(), 2u);
    EXPECT_EQ(stream.ReadWord(), 0u) << "one byte left";
    // The refused word read left the position at 2, so the last byte is still there to read.
    EXPECT_EQ(stream.ReadByte(), 3);
    EXPECT_EQ(stream.ReadDouble(), 0.0);
}

TEST(MemoryStream, AStreamOverCallerMemoryCopiesOnGrowthAndNeverFreesIt)
{
    // The caller's memory lives on the stack: a stream freeing or reallocating it fails under the sanitizer.
    uint8_t bytes[4] = {9, 9, 9, 9};
    {
        MemoryStream stream(bytes, sizeof(bytes));
        EXPECT_FALSE(stream.OwnsBuffer());
        stream.StoreWord(0x0102);
        EXPECT_EQ(stream.GetData(), bytes) << "stores within the capacity write the caller's memory";
        stream.StoreWord(0x0304);
        EXPECT_TRUE(stream.OwnsBuffer());
        EXPECT_NE(stream.GetData(), bytes);
        EXPECT_EQ(stream.GetCapacity(), 4u + 4096u);
        EXPECT_EQ(stream.ReadWord(), 0x0102) << "the written bytes moved to the new buffer";
        EXPECT_EQ(stream.ReadWord(), 0x0304);
    }
    // Only the first store, low byte first, landed in the caller's array; 2 + 2 = 4 then reached
    // the capacity and sent the second one to the new buffer.
    EXPECT_EQ(bytes[0], 0x02);
    EXPECT_EQ(bytes[1], 0x01);
}
