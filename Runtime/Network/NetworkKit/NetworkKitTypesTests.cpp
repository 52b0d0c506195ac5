/*
 * Exercises the kit's addresses, GUIDs and bit stream by writing known values and comparing the
 * resulting bytes, then reading them back from the same stream. Two tests build each stream twice,
 * once through the multi-bit call and once bit by bit, so that WriteBit acts as the reference for
 * bit order at every offset within a byte. Refused input is checked for its return value and, in
 * several cases, for leaving the output or the read position as it was.
 */
#include "Runtime/Network/NetworkKit/NetworkKitTypes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using NetworkKit::BitStream;
using NetworkKit::SystemAddress;

namespace
{
    // Copies whole bytes, the last one rounded up, so comparisons also cover the unused padding
    // bits after the last written bit. It leaves the read position alone, so a test can call it
    // between writing and reading.
    std::vector<uint8_t> KitTypesBytesOf(const BitStream& stream)
    {
        return std::vector<uint8_t>(stream.GetData(), stream.GetData() + stream.GetNumberOfBytesUsed());
    }
} // namespace

TEST(NetworkKitTypesTest, AnAddressGoesOutInvertedThenItsPort)
{
    SystemAddress address;
    ASSERT_TRUE(address.FromString("127.0.0.1:25000"));
    BitStream stream;
    stream.WriteAddress(address);
    EXPECT_EQ(KitTypesBytesOf(stream), (std::vector<uint8_t>{0x80, 0xFF, 0xFF, 0xFE, 0x61, 0xA8}));
    SystemAddress read;
    ASSERT_TRUE(stream.ReadAddress(read));
    EXPECT_EQ(read, address);
    EXPECT_EQ(read.ToString(), "127.0.0.1:25000");
    EXPECT_EQ(read.ToString(false), "127.0.0.1");
}

TEST(NetworkKitTypesTest, AddressTextsParseOrAreRefused)
{
    struct Case
    {
        const char* text;
        bool parses;
        const char* shown;
    };
    const Case cases[] = {
        {"10.1.2.3", true, "10.1.2.3:7"},
        {"10.1.2.3:80", true, "10.1.2.3:80"},
        {"localhost:9", true, "127.0.0.1:9"},
        {"localhost", true, "127.0.0.1:7"},
        {"UNASSIGNED_SYSTEM_ADDRESS", true, "UNASSIGNED_SYSTEM_ADDRESS"},
        {"10.1.2.3:70000", false, "1.1.1.1:7"},
        {"10.1.2.3:", false, "1.1.1.1:7"},
        {"10.1.2.3:8x", false, "1.1.1.1:7"},
        {"", false, "1.1.1.1:7"},
    };
    for (const Case& c : cases)
    {
        SystemAddress address;
        ASSERT_TRUE(address.FromNumericString("1.1.1.1:7"));
        EXPECT_EQ(address.FromString(c.text), c.parses) << c.text;
        EXPECT_EQ(address.ToString(), c.shown) << c.text;
    }
}

TEST(NetworkKitTypesTest, AGUIDIsDecimalTextAndNeverTheUnassignedValue)
{
    NetworkKit::GUID64 guid;
    // This is 2^64 - 2, the largest value that is not the unassigned one. The text refused below,
    // 2^64, has the same 20 digits, so a check on length alone would let it through.
    ASSERT_TRUE(guid.FromString("18446744073709551614"));
    EXPECT_EQ(guid.value, 18446744073709551614ull);
    EXPECT_EQ(guid.ToString(), "18446744073709551614");
    EXPECT_FALSE(guid.FromString("18446744073709551616"));
    EXPECT_FALSE(guid.FromString("12a"));
    EXPECT_FALSE(guid.FromString(""));
    const NetworkKit::GUID64 a = NetworkKit::CreateRandomGUID();
    const NetworkKit::GUID64 b = NetworkKit::CreateRandomGUID();
    EXPECT_FALSE(a.IsUnassigned());
    // Compares two 64-bit random values, so a chance match is possible in principle but
    // negligible.
    EXPECT_NE(a, b);
}

TEST(NetworkKitTypesTest, IntegersAreBigEndianAndTheBitFieldWriteIsRightAligned)
{
    BitStream stream;
    stream.WriteUInt32(0x01020304u);
    stream.WriteUInt16(0xA1B2);
    stream.WriteUInt64(0x1122334455667788ull);
    EXPECT_EQ(KitTypesBytesOf(stream),
              (std::vector<uint8_t>{1, 2, 3, 4, 0xA1, 0xB2, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88}));

    // A 10-bit value 0x2C5 (bits 9..0 = 1011000101) goes out as bits 7..0 (11000101), then 9, 8 (10).
    BitStream field;
    const uint8_t word[4] = {0xC5, 0x02, 0, 0};
    field.WriteBits(word, 10);
    ASSERT_EQ(field.GetNumberOfBitsUsed(), 10u);
    EXPECT_EQ(KitTypesBytesOf(field), (std::vector<uint8_t>{0xC5, 0x80}));
    // Reading mirrors the write: the first eight bits fill back[0], and the two left over land in
    // the low end of back[1], giving 0x02 and not 0x80.
    uint8_t back[2] = {0, 0};
    ASSERT_TRUE(field.ReadBits(back, 10));
    EXPECT_EQ(back[0], 0xC5);
    EXPECT_EQ(back[1], 0x02);
    // The stream occupies two bytes but holds ten bits, so the six padding bits cannot be read.
    EXPECT_FALSE(field.ReadBits(back, 1));
}

// Bytes written or read off a byte boundary go a byte at a time: the same bits as one bit after another, at every
// offset and for whole bytes with and without a partial one after them.
TEST(NetworkKitTypesTest, BitsOffAByteBoundaryAreTheSameAsWrittenOneByOne)
{
    const uint8_t input[4] = {0xA5, 0x3C, 0xFF, 0x05};
    for (size_t offset = 0; offset < 8; ++offset)
    {
        // The counts cover one whole byte, several whole bytes, whole bytes with a partial one (27
        // = 3 * 8 + 3) and a partial byte alone.
        for (const size_t bitCount : {size_t(8), size_t(24), size_t(27), size_t(3)})
        {
            SCOPED_TRACE("offset " + std::to_string(offset) + ", " + std::to_string(bitCount) + " bits");
            BitStream fast;
            BitStream slow;
            for (size_t i = 0; i < offset; ++i)
            {
                fast.WriteBit(i % 2 == 0);
                slow.WriteBit(i % 2 == 0);
            }
            fast.WriteBits(input, bitCount);
            // Whole bytes from their top bit, then the partial byte's low bits from its highest.
            for (size_t i = 0; i < bitCount / 8; ++i)
            {
                for (int bit = 7; bit >= 0; --bit)
                    slow.WriteBit(((input[i] >> bit) & 1u) != 0);
            }
            // The test happens before the decrement, so the unsigned counter visits the remaining
            // bits from highest to 0 and the loop is skipped when none remain. For 27 bits it
            // sends bits 2, 1, 0 of 0x05, that is 1, 0, 1.
            for (size_t bit = bitCount % 8; bit-- > 0;)
                slow.WriteBit(((input[bitCount / 8] >> bit) & 1u) != 0);
            ASSERT_EQ(fast.GetNumberOfBitsUsed(), offset + bitCount);
            EXPECT_EQ(KitTypesBytesOf(fast), KitTypesBytesOf(slow));

            // The filler bits must be read off first, so that the read starts at the same offset
            // within a byte as the write did.
            bool bit = false;
            for (size_t i = 0; i < offset; ++i)
                ASSERT_TRUE(fast.ReadBit(bit));
            uint8_t back[4] = {0, 0, 0, 0};
            ASSERT_TRUE(fast.ReadBits(back, bitCount));
            for (size_t i = 0; i < bitCount / 8; ++i)
                EXPECT_EQ(back[i], input[i]) << "byte " << i;
            if (bitCount % 8 != 0)
            {
                // Only the low bits of the partial byte were sent, so the expected value is
                // masked: for 3 bits of 0xA5 the mask is 7 and the result 5.
                EXPECT_EQ(back[bitCount / 8], input[bitCount / 8] & ((1u << (bitCount % 8)) - 1));
            }
            EXPECT_FALSE(fast.ReadBit(bit)) << "nothing is left";
        }
    }
    // A read past what was written is refused off a boundary too, and reads nothing.
    BitStream shortStream;
    shortStream.WriteBit(true);
    shortStream.WriteBits(input, 8);
    bool first = false;
    ASSERT_TRUE(shortStream.ReadBit(first));
    uint8_t two[2] = {0, 0};
    EXPECT_FALSE(shortStream.ReadBits(two, 16));
    // Nine bits were written and one read; the refused 16-bit read must leave the other eight
    // available.
    EXPECT_EQ(shortStream.GetNumberOfUnreadBits(), 8u);
}

// A value's low bits go out from the highest, as WriteBit would put them one by one, at every offset; bits above
// the count are not written.
TEST(NetworkKitTypesTest, LowBitsOfAValueAreTheSameAsWrittenOneByOne)
{
    const uint64_t value = 0xF0E1D2C3B4A59687ull;
    for (size_t offset = 0; offset < 8; ++offset)
    {
        // Includes both ends of the range: 0 must write nothing, and 64 must send the whole value.
        // 13 and 35 need whole bytes and a remainder.
        for (const size_t bitCount : {size_t(0), size_t(1), size_t(3), size_t(8), size_t(13), size_t(35), size_t(64)})
        {
            SCOPED_TRACE("offset " + std::to_string(offset) + ", " + std::to_string(bitCount) + " bits");
            BitStream fast;
            BitStream slow;
            for (size_t i = 0; i < offset; ++i)
            {
                fast.WriteBit(i % 3 == 0);
                slow.WriteBit(i % 3 == 0);
            }
            fast.WriteLowBits(value, bitCount);
            for (size_t bit = bitCount; bit-- > 0;)
                slow.WriteBit(((value >> bit) & 1u) != 0);
            // What follows lands right after, in the same byte.
            fast.WriteBit(true);
            slow.WriteBit(true);
            ASSERT_EQ(fast.GetNumberOfBitsUsed(), offset + bitCount + 1);
            EXPECT_EQ(KitTypesBytesOf(fast), KitTypesBytesOf(slow));
        }
    }
}

TEST(NetworkKitTypesTest, StringsRoundTripUpTo4096BytesAndLongerOnesAreCut)
{
    const std::string full(4096, 'x');
    BitStream stream;
    stream.Write1(); // off the byte boundary
    stream.WriteString(full);
    // The written length must be the cut one, 4096; a length of 5000 would make the later read
    // fail or run out of step.
    stream.WriteString(std::string(5000, 'y'));
    bool bit = false;
    ASSERT_TRUE(stream.ReadBit(bit));
    std::string read;
    ASSERT_TRUE(stream.ReadString(read));
    EXPECT_EQ(read, full);
    ASSERT_TRUE(stream.ReadString(read));
    EXPECT_EQ(read, std::string(4096, 'y'));
    // 1 + 2 * (16 + 32768) = 65569 bits fill 8197 bytes, which leaves seven padding bits that must
    // not count as unread.
    EXPECT_EQ(stream.GetNumberOfUnreadBits(), 0u) << "the padding of the last byte is not data";
}

TEST(NetworkKitTypesTest, AStringLengthPastTheDataOrTheLimitIsRefused)
{
    // The length says 5 but two bytes follow. The refusal must also give back the two length bytes
    // already examined, hence the read offset of 0.
    const uint8_t pastData[] = {0x00, 0x05, 'a', 'b'};
    BitStream shortStream(pastData, sizeof(pastData));
    std::string text = "kept";
    EXPECT_FALSE(shortStream.ReadString(text));
    EXPECT_EQ(text, "kept");
    EXPECT_EQ(shortStream.GetReadOffset(), 0u);

    // 0x1001 is 4097, one above the limit. All 4097 bytes are present, so only the limit can cause
    // the refusal.
    std::vector<uint8_t> overLimit = {0x10, 0x01};
    overLimit.resize(2 + 4097, 'z');
    BitStream longStream(overLimit.data(), overLimit.size());
    EXPECT_FALSE(longStream.ReadString(text));
}
