/*
 * These tests pin down the packer's contract from both ends: how many bits a write costs, what the
 * new state holds afterwards, and when the written and ok flags change. Most of them write or read
 * against a chosen previous state and compare exact bit counts or whole records. Where several
 * messages matter, the record one step leaves is fed into the next, as a real caller would do. The
 * plain-coding tests cover the stream layout and the flags without any state.
 */
#include "Runtime/Network/BitStreamPacker.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

using NetworkKit::BitStream;

namespace
{
    // One delta-coded write of a Vector3 against a previous record; answers the new record and the stream.
    struct PackerVectorWrite
    {
        // Doubles as the previous state for a following write.
        std::vector<uint8_t> state;
        BitStream stream;
        bool written = false;
    };

    PackerVectorWrite PackerWriteVector(const std::vector<uint8_t>& previous, Vector3f value, float delta)
    {
        PackerVectorWrite result;
        // The packer keeps a reference to the stream and a pointer to the state, so both live in
        // result, which outlasts it. An empty previous vector has size 0, and its entries read as
        // zeros.
        BitStreamPacker packer(result.stream, &result.state, previous.data(), previous.size(), false);
        packer.SerializeVector3(value, delta);
        result.written = packer.HasWrittenData();
        return result;
    }

    Vector3f PackerRecordedVector(const std::vector<uint8_t>& state)
    {
        // The size check is an EXPECT because gtest's ASSERT macros return without a value and
        // cannot be used in a function that returns a vector.
        Vector3f v(0, 0, 0);
        // The record holds x, y, z as host-order floats.
        EXPECT_EQ(state.size(), 12u);
        std::memcpy(&v.x, state.data(), 4);
        std::memcpy(&v.y, state.data() + 4, 4);
        std::memcpy(&v.z, state.data() + 8, 4);
        return v;
    }
} // namespace

TEST(BitStreamPackerTest, SlightMovesKeepTheOldRecordUntilTheDriftReachesTheDelta)
{
    // Against an empty state each component differs from 0 by more than 0.1, so the record starts
    // out as exactly 1, 2, 3.
    const std::vector<uint8_t> start = PackerWriteVector({}, Vector3f(1, 2, 3), 0.1f).state;
    struct Case
    {
        Vector3f value;
        size_t bits;
        bool written;
        Vector3f recorded;
    };
    // Each row writes against the record the previous row left.
    const Case cases[] = {
        {Vector3f(1.05f, 2.05f, 3.05f), 3, false, Vector3f(1, 2, 3)},
        {Vector3f(1.09f, 2.0f, 2.95f), 3, false, Vector3f(1, 2, 3)},
        {Vector3f(1.1f, 2.0f, 3.0f), 3 + 32, true, Vector3f(1.1f, 2, 3)},
        {Vector3f(1.1f, 2.0f, 3.0f), 3, false, Vector3f(1.1f, 2, 3)},
    };
    // The second row, at 1.09, is still measured from 1, not from 1.05. 1.1f lies just over 0.1f
    // from 1, so the third row sends x: three changed bits and one 32-bit float. Had the record
    // followed 1.09, that last step would have been 0.01 and nothing would have been sent. The
    // fourth row matches the new record and costs three bits again.
    std::vector<uint8_t> previous = start;
    for (const Case& c : cases)
    {
        PackerVectorWrite write = PackerWriteVector(previous, c.value, 0.1f);
        EXPECT_EQ(write.stream.GetNumberOfBitsUsed(), c.bits) << c.value.x;
        EXPECT_EQ(write.written, c.written) << c.value.x;
        EXPECT_EQ(PackerRecordedVector(write.state), c.recorded) << c.value.x;
        if (c.bits == 3)
        {
            // The first bit written is the top bit of the first byte, so 0xE0 covers the three
            // changed bits.
            EXPECT_EQ(write.stream.GetData()[0] & 0xE0, 0) << "three 0 bits";
        }
        previous = write.state;
    }
}

TEST(BitStreamPackerTest, ANaNIsAlwaysAChange)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const std::vector<uint8_t> previousNumber = PackerWriteVector({}, Vector3f(0, 0, 0), 1.0f).state;
    const std::vector<uint8_t> previousNaN = PackerWriteVector({}, Vector3f(nan, 0, 0), 1.0f).state;
    // Covers both a number turning into NaN and NaN following NaN. In each case the difference is
    // NaN, the test for being below the delta is false, and the value is sent.
    for (const std::vector<uint8_t>* previous : {&previousNumber, &previousNaN})
    {
        PackerVectorWrite write = PackerWriteVector(*previous, Vector3f(nan, 0, 0), 1.0f);
        EXPECT_TRUE(write.written);
        // One changed bit for each component, plus the 32 bits of x; y and z stay at 0.
        EXPECT_EQ(write.stream.GetNumberOfBitsUsed(), 3u + 32u);
    }
}

TEST(BitStreamPackerTest, AnUnchangedStateWritesOnlyBoolBitsAndZeroBits)
{
    // The same routine writes the first state, then the unchanged second one.
    auto pack = [](BitStreamPacker& packer)
    {
        bool flag = true;
        bool other = false;
        char c = 'x';
        int16_t s = -7;
        int32_t i = 123456;
        float f = 2.5f;
        Quaternionf q(0, 0, 0, 1);
        NetworkViewID id{3, 4, 1};
        std::string text = "hello";
        packer.SerializeBool(flag);
        packer.SerializeChar(c);
        packer.SerializeShort(s);
        packer.SerializeInt(i);
        packer.SerializeFloat(f, 0.01f);
        packer.SerializeQuaternion(q, 0.01f);
        packer.SerializeViewID(id);
        packer.SerializeString(text);
        packer.SerializeBool(other);
    };
    BitStream first;
    std::vector<uint8_t> state;
    // With no previous state, each value is compared with zero or the empty string.
    BitStreamPacker firstPacker(first, &state, nullptr, 0, false);
    pack(firstPacker);
    EXPECT_TRUE(firstPacker.HasWrittenData());
    // Adds up to 50 bytes, 9 of them for "hello" with its length. The closing false equals the
    // zero it is compared with, yet still takes its byte.
    EXPECT_EQ(state.size(), 1u + 1 + 2 + 4 + 4 + 16 + BitStreamPacker::kViewIDEntryBytes +
                                BitStreamPacker::StringEntryBytes("hello") + 1);

    BitStream second;
    std::vector<uint8_t> next;
    // Sets the capacity alone; the size stays 0, so the comparison with state below also proves
    // that each entry was appended.
    next.reserve(state.size());
    BitStreamPacker secondPacker(second, &next, state.data(), state.size(), false);
    pack(secondPacker);
    EXPECT_FALSE(secondPacker.HasWrittenData());
    EXPECT_EQ(next, state);
    // Bools 1 and 0 with ten 0 changed bits between them (char, short, int, float, four for the rotation, view
    // ID, string): 1, then eleven 0 bits.
    ASSERT_EQ(second.GetNumberOfBitsUsed(), 12u);
    // The top bit is the leading true; the closing false is the last of the four bits that spill
    // into the second byte.
    EXPECT_EQ(second.GetData()[0], 0x80);
    EXPECT_EQ(second.GetData()[1], 0x00);
}

TEST(BitStreamPackerTest, AnUnchangedBoolCostsOneBitAndSetsNothing)
{
    // A bool entry is one byte, and 1 stands for true.
    const std::vector<uint8_t> previous = {1};
    BitStream stream;
    std::vector<uint8_t> state;
    BitStreamPacker packer(stream, &state, previous.data(), previous.size(), false);
    bool value = true;
    packer.SerializeBool(value);
    EXPECT_FALSE(packer.HasWrittenData());
    EXPECT_EQ(stream.GetNumberOfBitsUsed(), 1u);
    EXPECT_EQ(state, previous);
}

TEST(BitStreamPackerTest, AnEmptyPreviousStateReadsAsZerosAndEmptyStrings)
{
    BitStream stream;
    // One 0 changed bit for each of the six calls below.
    for (int i = 0; i < 6; ++i)
        stream.Write0();
    std::vector<uint8_t> state;
    BitStreamPacker packer(stream, &state, nullptr, 0, true);
    // The variables start out non-zero, so the checks can tell a value restored from the previous
    // state from one left untouched.
    int32_t i = 9;
    float f = 9.0f;
    char c = 'q';
    int16_t s = 9;
    NetworkViewID id{9, 9, 9};
    std::string text = "old";
    packer.SerializeInt(i);
    packer.SerializeFloat(f, 0.1f);
    packer.SerializeChar(c);
    packer.SerializeShort(s);
    packer.SerializeViewID(id);
    packer.SerializeString(text);
    EXPECT_TRUE(packer.IsOk());
    EXPECT_EQ(i, 0);
    EXPECT_EQ(f, 0.0f);
    EXPECT_EQ(c, 0);
    EXPECT_EQ(s, 0);
    EXPECT_EQ(id, NetworkViewID::Unassigned());
    EXPECT_EQ(text, "");
    // 27 bytes: even the empty string adds its 4-byte length.
    EXPECT_EQ(state.size(), 4u + 4 + 1 + 2 + 12 + 4);
}

TEST(BitStreamPackerTest, ADamagedStringKeepsThePreviousOne)
{
    std::vector<uint8_t> previous;
    {
        BitStream first;
        // Builds a valid 8-byte record, a length of 4 and then "kept", for the damaged message to
        // fall back on.
        BitStreamPacker writer(first, &previous, nullptr, 0, false);
        std::string text = "kept";
        writer.SerializeString(text);
    }
    BitStream damaged;
    // The changed bit announces a new text, so the reader does try to decode one.
    damaged.Write1();
    damaged.WriteUInt16(200); // a length the stream does not hold
    damaged.WriteUInt8('x');
    std::vector<uint8_t> state;
    BitStreamPacker reader(damaged, &state, previous.data(), previous.size(), true);
    // Differs from "kept", so the test can tell a restored previous value from an untouched
    // variable.
    std::string text = "other";
    reader.SerializeString(text);
    EXPECT_EQ(text, "kept");
    EXPECT_EQ(state, previous);
    // Unlike a failed number, a failed string does not clear the ok flag.
    EXPECT_TRUE(reader.IsOk());
}

TEST(BitStreamPackerTest, APlainWriterSetsTheWrittenFlagOnAnyWrite)
{
    struct Case
    {
        const char* name;
        // A plain function pointer is enough, since the lambdas in the table capture nothing.
        void (*write)(BitStreamPacker&);
    };
    const Case cases[] = {
        {"bool",
         [](BitStreamPacker& p)
         {
             bool b = false;
             p.SerializeBool(b);
         }},
        {"int",
         [](BitStreamPacker& p)
         {
             int32_t i = 0;
             p.SerializeInt(i);
         }},
        {"float",
         [](BitStreamPacker& p)
         {
             float f = 0;
             // A delta of 100 would hold back a 0 in delta mode; plain coding ignores it and
             // writes the float.
             p.SerializeFloat(f, 100.0f);
         }},
        {"string",
         [](BitStreamPacker& p)
         {
             std::string s;
             p.SerializeString(s);
         }},
        {"view ID",
         [](BitStreamPacker& p)
         {
             NetworkViewID id;
             p.SerializeViewID(id);
         }},
    };
    for (const Case& c : cases)
    {
        BitStream stream;
        BitStreamPacker packer(stream, false);
        EXPECT_FALSE(packer.HasWrittenData());
        c.write(packer);
        // The bool, numbers and string equal what an empty previous state reads as, so delta
        // coding would not count them as new data. Plain coding has nothing to compare with and
        // counts each write.
        EXPECT_TRUE(packer.HasWrittenData()) << c.name;
    }
}

TEST(BitStreamPackerTest, PlainValuesReadBackInTheirWireLayout)
{
    BitStream stream;
    {
        BitStreamPacker writer(stream, false);
        bool b = true;
        char c = 'A';
        int16_t s = 0x1234;
        int32_t i = -2;
        float f = 1.5f;
        std::string text = "hi";
        writer.SerializeBool(b);
        writer.SerializeChar(c);
        writer.SerializeShort(s);
        writer.SerializeInt(i);
        writer.SerializeFloat(f, 0);
        writer.SerializeString(text);
    }
    // 121 bits: the string takes a 16-bit length and then 8 bits for each of its two characters.
    EXPECT_EQ(stream.GetNumberOfBitsUsed(), 1u + 8 + 16 + 32 + 32 + 16 + 16);
    // After the bool bit, 'A' (0x41) straddles the first two bytes, most significant bit first.
    EXPECT_EQ(stream.GetData()[0], 0x80 | (0x41 >> 1));
    // Reads the same stream from its first bit, since nothing has been read from it so far.
    BitStreamPacker reader(stream, true);
    bool b = false;
    char c = 0;
    int16_t s = 0;
    int32_t i = 0;
    float f = 0;
    std::string text;
    reader.SerializeBool(b);
    reader.SerializeChar(c);
    reader.SerializeShort(s);
    reader.SerializeInt(i);
    reader.SerializeFloat(f, 0);
    reader.SerializeString(text);
    EXPECT_TRUE(reader.IsOk());
    EXPECT_TRUE(b);
    EXPECT_EQ(c, 'A');
    EXPECT_EQ(s, 0x1234);
    EXPECT_EQ(i, -2);
    EXPECT_EQ(f, 1.5f);
    EXPECT_EQ(text, "hi");
}

TEST(BitStreamPackerTest, AReadPastTheEndClearsOkAndEveryLaterReadFails)
{
    for (bool delta : {false, true})
    {
        BitStream stream;
        stream.WriteUInt8(0xFF); // 8 bits: not enough for an int, enough for a bool
        std::vector<uint8_t> state;
        BitStreamPacker reader =
            delta ? BitStreamPacker(stream, &state, nullptr, 0, true) : BitStreamPacker(stream, true);
        // In plain mode the int needs 32 bits and finds 8. In delta mode the first bit of 0xFF
        // reads as "changed", which leaves 7 bits for the payload. Both modes therefore fail on
        // the value itself.
        int32_t i = 5;
        reader.SerializeInt(i);
        EXPECT_FALSE(reader.IsOk()) << delta;
        EXPECT_EQ(i, 5) << "a failed read leaves the value";
        int32_t second = 6;
        bool b = false;
        // Turned down by the cleared ok flag before the stream is asked, so 6 stays in place.
        reader.SerializeInt(second);
        reader.SerializeBool(b);
        EXPECT_FALSE(reader.IsOk()) << delta;
        EXPECT_FALSE(b) << "a later read must fail even when bits are left";
        EXPECT_EQ(second, 6);
    }
}

TEST(BitStreamPackerTest, ADeltaReaderFollowsTheWriterMessageByMessage)
{
    std::vector<uint8_t> sendState;
    std::vector<uint8_t> receiveState;
    Vector3f received(0, 0, 0);
    int32_t receivedCount = 0;
    // The second position is 0.001 from the first, below the 0.01 delta, so x is held back there;
    // the third changes all three axes.
    const Vector3f positions[] = {Vector3f(1, 0, 0), Vector3f(1.001f, 0, 0), Vector3f(3, -1, 0.5f)};
    int32_t count = 0;
    for (Vector3f position : positions)
    {
        // Rises by one for each message, so the int has to travel even when the position does not.
        ++count;
        BitStream stream;
        std::vector<uint8_t> nextSend;
        BitStreamPacker writer(stream, &nextSend, sendState.data(), sendState.size(), false);
        writer.SerializeVector3(position, 0.01f);
        writer.SerializeInt(count);
        sendState = nextSend;
        // Starts at the size of the last record and is overwritten from the front. The first time
        // it is empty and grows to 16 bytes, three floats and an int.
        std::vector<uint8_t> nextReceive(receiveState.size(), 0);
        BitStreamPacker reader(stream, &nextReceive, receiveState.data(), receiveState.size(), true);
        reader.SerializeVector3(received, 0.01f);
        reader.SerializeInt(receivedCount);
        ASSERT_TRUE(reader.IsOk());
        receiveState = nextReceive;
        // Delta coding depends on this equality: a 0 bit means "as in your record", which holds as
        // long as both peers keep the same one.
        EXPECT_EQ(receiveState, sendState);
        EXPECT_EQ(receivedCount, count);
        // The receiver may trail the sender, but by less than the delta.
        EXPECT_LT(std::fabs(received.x - position.x), 0.01f);
    }
    // Exact equality holds because each axis of the last position differs from the record by more
    // than the delta and was sent in full.
    EXPECT_EQ(received, positions[2]);
}
