/*
 * Checks the binary format from both sides: the writer against bytes spelled out by hand, the
 * reader against hand-made streams, and the two against each other in round trips. The reading
 * tests share a pattern: a field placed after the one under test shows whether the reader stopped
 * at the right position or fell back to zeros. A LogRecorder, declared before the read it watches,
 * counts the messages, because corruption has to be reported once and valid data not at all.
 */
#include "Runtime/Serialize/BinaryReadTransfer.h"
#include "Runtime/Serialize/BinaryWriteTransfer.h"
#include "Runtime/Serialize/SerializeTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <set>

using namespace SerializeTest;

namespace
{
    // Takes ints so that expected bytes can be listed as plain literals and characters; values are
    // cut to their low 8 bits.
    std::vector<uint8_t> Bytes(std::initializer_list<int> values)
    {
        std::vector<uint8_t> bytes;
        for (int value : values)
            bytes.push_back(static_cast<uint8_t>(value));
        return bytes;
    }

    // A failed write marks the test as failed but does not end it, so the bytes are still returned
    // and compared.
    std::vector<uint8_t> Write(const std::function<void(BinaryWriteTransfer&)>& fields, uint32_t flags = 0)
    {
        std::vector<uint8_t> bytes;
        EXPECT_TRUE(WriteToMemory(bytes, flags, fields));
        return bytes;
    }

    // Shifting puts the lowest byte first whatever the host's byte order: 0x01020304 is appended
    // as 04 03 02 01.
    void AppendU32(std::vector<uint8_t>& bytes, uint32_t value)
    {
        for (int i = 0; i < 4; i++)
            bytes.push_back(static_cast<uint8_t>(value >> (8 * i)));
    }

    void AppendFloat(std::vector<uint8_t>& bytes, float value)
    {
        uint32_t bits;
        // Copying the bits avoids a numeric conversion, which would turn -0.5f into 0 instead of
        // its float pattern.
        std::memcpy(&bits, &value, 4);
        AppendU32(bytes, bits);
    }
} // namespace

TEST(BinaryWriteTransfer, EncodesEachKindOfFieldAsDocumented)
{
    // Kept in scope for the whole loop below: the file reference cases expect 3010 to become file
    // ID 3 and path ID 5, and 0 to become (0, 0).
    RuleResolver resolver;
    std::vector<uint8_t> threeFloats;
    AppendU32(threeFloats, 3);
    AppendFloat(threeFloats, 1.0f);
    AppendFloat(threeFloats, 2.0f);
    AppendFloat(threeFloats, -0.5f);

    // One row of the table. The flags choose how references are encoded, and `what` names the row
    // when its bytes differ.
    struct Case
    {
        const char* what;
        std::function<void(BinaryWriteTransfer&)> fields;
        uint32_t flags;
        std::vector<uint8_t> expected;
    };
    const Case cases[] = {
        {"\"ab\": length, bytes, padding",
         [](BinaryWriteTransfer& t)
         {
             // The count and two characters end at position 6, so two zero bytes follow to reach
             // 8.
             std::string s = "ab";
             t.Transfer(s, "m_Name");
         },
         0, Bytes({2, 0, 0, 0, 'a', 'b', 0, 0})},
        {"empty string: length only",
         [](BinaryWriteTransfer& t)
         {
             std::string s;
             t.Transfer(s, "m_Name");
         },
         0, Bytes({0, 0, 0, 0})},
        {"3 bools: count, 3 bytes, 1 padding",
         [](BinaryWriteTransfer& t)
         {
             std::vector<bool> v = {true, false, true};
             t.Transfer(v, "m_Bools");
         },
         0, Bytes({3, 0, 0, 0, 1, 0, 1, 0})},
        {"3 floats: count and 12 bytes, no padding",
         [](BinaryWriteTransfer& t)
         {
             std::vector<float> v = {1.0f, 2.0f, -0.5f};
             t.Transfer(v, "m_Floats");
         },
         0, threeFloats},
        {"reference in memory: instance ID, then 0",
         [](BinaryWriteTransfer& t)
         {
             // -42 is 0xFFFFFFD6 in two's complement, stored with its low byte D6 first.
             Ref r{-42};
             t.Transfer(r, "m_Ref");
         },
         0, Bytes({0xD6, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0})},
        {"file reference: m_FileID, m_PathID",
         [](BinaryWriteTransfer& t)
         {
             Ref r{3010};
             t.Transfer(r, "m_Ref");
         },
         TransferFlag::FileReferences, Bytes({3, 0, 0, 0, 5, 0, 0, 0})},
        {"null file reference: (0, 0)",
         [](BinaryWriteTransfer& t)
         {
             Ref r{0};
             t.Transfer(r, "m_Ref");
         },
         TransferFlag::FileReferences, Bytes({0, 0, 0, 0, 0, 0, 0, 0})},
        {"empty typeless block after one byte: size, then padding",
         [](BinaryWriteTransfer& t)
         {
             // The lead byte puts the size at positions 1 to 4. The empty block then starts at 5,
             // and three zeros bring it to 8.
             uint8_t b = 9;
             uint32_t size = 0;
             t.Transfer(b, "m_Byte");
             t.TransferTypeless(size, "image data");
             t.TransferTypelessData(size, nullptr);
         },
         0, Bytes({9, 0, 0, 0, 0, 0, 0, 0})},
        {"map: count, then key and value of each pair",
         [](BinaryWriteTransfer& t)
         {
             // Key 2 is listed first, but std::map iterates in key order, so the pair with key 1
             // is written first. A pair takes 4 + 2 bytes with no padding in between, which puts
             // key 2 at position 10.
             std::map<int32_t, int16_t> m = {{2, -1}, {1, 5}};
             t.Transfer(m, "m_Map");
         },
         0, Bytes({2, 0, 0, 0, 1, 0, 0, 0, 5, 0, 2, 0, 0, 0, 0xFF, 0xFF})},
        {"bool then Align",
         [](BinaryWriteTransfer& t)
         {
             // A bool is a single byte and does not align by itself; the three zeros come from the
             // explicit Align.
             bool b = true;
             t.Transfer(b, "m_Enabled");
             t.Align();
         },
         0, Bytes({1, 0, 0, 0})},
        {"enumeration: 4 bytes",
         [](BinaryWriteTransfer& t)
         {
             Mode m = Mode::On;
             t.Transfer(m, "m_Mode");
         },
         0, Bytes({7, 0, 0, 0})},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Write(c.fields, c.flags), c.expected) << c.what;
}

TEST(BinaryTransfer, SampleRoundTripsThroughMemory)
{
    // Both reference encodings have to survive the trip, so the same flags are given to the writer
    // and the reader; the stream itself does not record them.
    for (uint32_t flags : {0u, TransferFlag::FileReferences})
    {
        RuleResolver resolver;
        Sample written = FilledSample(3);
        const std::vector<uint8_t> bytes = WriteValue(written, flags);
        Sample read;
        EXPECT_TRUE(ReadValue(read, bytes, flags)) << "the read consumes exactly the written bytes";
        EXPECT_EQ(read, written) << "flags " << flags;
    }
}

// The stream does not say which kind of reference it holds, so the reader's flag alone decides how
// the two stored integers are understood.
TEST(BinaryTransfer, ReferenceReadsAsFileReferenceOnlyWithTheFlag)
{
    RuleResolver resolver;
    Ref runtime{-42};
    Ref inMemory;
    ReadValue(inMemory, WriteValue(runtime, 0), 0);
    EXPECT_EQ(inMemory.instanceID, -42) << "without the flag the instance ID comes back as it was";

    Ref fileObject{3010};
    const std::vector<uint8_t> bytes = WriteValue(fileObject, TransferFlag::FileReferences);
    Ref asFile;
    ReadValue(asFile, bytes, TransferFlag::FileReferences);
    EXPECT_EQ(asFile.instanceID, 3010) << "(file ID 3, path ID 5) resolves back through the resolver";
    Ref asMemory;
    // Both integers are consumed, but the path ID 5 is dropped and the file ID 3 is taken as it
    // stands.
    ReadValue(asMemory, bytes, 0);
    EXPECT_EQ(asMemory.instanceID, 3) << "the same bytes without the flag: m_FileID is the instance ID";
}

namespace
{
    // A typeless block between ordinary fields. The single lead byte moves the block off a
    // multiple of 4, so the padding after it matters to the fields that follow.
    struct TypelessThenFields
    {
        uint8_t m_Lead = 0;
        std::vector<uint8_t> m_Data;
        int32_t m_After = 0;
        std::string m_Tail;

        template <class TransferFunction> void Transfer(TransferFunction& transfer)
        {
            transfer.Transfer(m_Lead, "m_Lead");
            // When writing, this is the size that gets stored; when reading, TransferTypeless
            // replaces it with the stored size, or with 0 if that is corrupt.
            uint32_t size = static_cast<uint32_t>(m_Data.size());
            transfer.TransferTypeless(size, "m_Data");
            // The buffer has to reach its final size before data() is taken below, since the
            // reader copies `size` bytes into it.
            if (transfer.IsReading())
                m_Data.resize(size);
            // An empty vector may give a null pointer here. Both sides accept that: zero bytes are
            // skipped or written, and the alignment still happens.
            transfer.TransferTypelessData(size, m_Data.data());
            transfer.Transfer(m_After, "m_After");
            transfer.Transfer(m_Tail, "m_Tail");
        }
    };
} // namespace

TEST(BinaryTransfer, EmptyTypelessBlockIsAlignedOnReadAsOnWrite)
{
    // The block starts at position 1: the writer pads after it even when it is empty, so must the reader.
    for (size_t size : {0u, 1u, 3u, 4u})
    {
        LogRecorder log;
        TypelessThenFields written;
        written.m_Lead = 5;
        // The data starts at position 5, after the lead byte and the 4-byte size, so blocks of 0,
        // 1, 3 and 4 bytes are followed by 3, 2, 0 and 3 bytes of padding.
        written.m_Data.assign(size, 0xAB);
        // Four different bytes, so a reader that is off by even one position gets another value.
        written.m_After = 0x01020304;
        written.m_Tail = "end";
        const std::vector<uint8_t> bytes = WriteValue(written);

        TypelessThenFields read;
        EXPECT_TRUE(ReadValue(read, bytes)) << "block of " << size;
        EXPECT_EQ(read.m_Data, written.m_Data);
        EXPECT_EQ(read.m_After, 0x01020304) << "block of " << size;
        EXPECT_EQ(read.m_Tail, "end") << "block of " << size;
        EXPECT_EQ(log.Count(), 0u);
    }
}

TEST(BinaryTransfer, MapKeepsTheFirstOfEqualKeysAndMultimapKeepsBoth)
{
    // The stream is built by hand because a std::map could not supply key 4 twice.
    std::vector<uint8_t> bytes;
    AppendU32(bytes, 3);
    for (auto [key, value] : {std::pair{4, 10}, std::pair{4, 20}, std::pair{1, 30}})
    {
        AppendU32(bytes, static_cast<uint32_t>(key));
        AppendU32(bytes, static_cast<uint32_t>(value));
    }

    std::map<int32_t, int32_t> map;
    EXPECT_TRUE(ReadFromMemory(bytes, 0, [&](BinaryReadTransfer& t) { t.Transfer(map, "m_Map"); }));
    // Inserting into a std::map leaves an existing key alone, so (4, 20) is read and then dropped.
    // All three pairs are still consumed, which lets the read end exactly at the last byte.
    EXPECT_EQ(map, (std::map<int32_t, int32_t>{{1, 30}, {4, 10}}));

    std::multimap<int32_t, int32_t> multimap;
    EXPECT_TRUE(ReadFromMemory(bytes, 0, [&](BinaryReadTransfer& t) { t.Transfer(multimap, "m_Map"); }));
    EXPECT_EQ(multimap.count(4), 2u);
    EXPECT_EQ(multimap.size(), 3u);
}

TEST(BinaryReadTransfer, StoredBytesOtherThanZeroReadAsTrue)
{
    const std::vector<uint8_t> bytes = Bytes({0, 1, 2, 0xFF});
    // Each start value is the opposite of the expected result, so a bool that was never assigned
    // fails the test.
    bool values[4] = {true, false, false, false};
    ReadFromMemory(bytes, 0,
                   [&](BinaryReadTransfer& t)
                   {
                       for (bool& value : values)
                           t.Transfer(value, "v");
                   });
    EXPECT_FALSE(values[0]);
    EXPECT_TRUE(values[1]);
    EXPECT_TRUE(values[2]);
    EXPECT_TRUE(values[3]);
}

TEST(BinaryReadTransfer, ReadingPastTheEndLogsOnceAndYieldsZeros)
{
    LogRecorder log;
    const std::vector<uint8_t> bytes = Bytes({1, 2, 3, 4});
    // All bits are set beforehand, so a byte that the failed read left untouched would show up.
    uint64_t wide = 0xFFFFFFFFFFFFFFFFull;
    int32_t later = -1;
    std::string text = "kept?";
    const bool exact = ReadFromMemory(bytes, 0,
                                      [&](BinaryReadTransfer& t)
                                      {
                                          // Eight bytes are asked for where four exist. The range
                                          // check fails before a byte is copied, and the whole
                                          // destination is cleared.
                                          t.Transfer(wide, "m_Wide");
                                          t.Transfer(later, "m_Later");
                                          t.Transfer(text, "m_Text");
                                      });
    EXPECT_FALSE(exact);
    EXPECT_EQ(wide, 0u) << "all 8 bytes read as zeros, not just the missing 4";
    EXPECT_EQ(later, 0) << "every later read yields zeros";
    EXPECT_EQ(text, "");
    // Once the reader has failed, its range check returns early without building a message, so the
    // two later fields add nothing to the log.
    ASSERT_EQ(log.Count(), 1u) << "one message for the whole reader";
    EXPECT_EQ(log.Messages()[0], std::string("The file 'MemoryStream") + kCorruptionTail);
}

namespace
{
    // Puts an integer behind the container under test. It starts as -1, so both a value read from
    // the stream and the zero of a failed reader can be told from an untouched field.
    template <class Container> struct ContainerThenInt
    {
        Container m_Values;
        int32_t m_After = -1;

        template <class TransferFunction> void Transfer(TransferFunction& transfer)
        {
            transfer.Transfer(m_Values, "m_Values");
            transfer.Transfer(m_After, "m_After");
        }
    };

    /// Bytes of an object whose container claims `count` elements but holds only `payload` bytes, then 4 bytes.
    std::vector<uint8_t> ClaimingCount(int32_t count, size_t payload)
    {
        std::vector<uint8_t> bytes;
        // The cast keeps the bit pattern, so a count of -1 is stored as FF FF FF FF.
        AppendU32(bytes, static_cast<uint32_t>(count));
        bytes.insert(bytes.end(), payload, 0x11);
        AppendU32(bytes, 77);
        return bytes;
    }

    // Reads a stream whose count is too large or negative, and checks the full outcome: an inexact
    // read, an empty container, a zero after it and a single message. The bytes left after the
    // count are payload + 4, because the trailing integer also lies inside the object.
    template <class Container> void ExpectRejectedCount(int32_t count, size_t payload, const char* what)
    {
        LogRecorder log;
        ContainerThenInt<Container> value;
        EXPECT_FALSE(ReadValue(value, ClaimingCount(count, payload))) << what;
        EXPECT_TRUE(value.m_Values.empty()) << what << ": the container stays empty";
        EXPECT_EQ(value.m_After, 0) << what << ": what follows reads as zeros";
        EXPECT_EQ(log.CountContaining("[Position out of bounds!]"), 1u) << what;
        EXPECT_EQ(log.Count(), 1u) << what;
    }

    // A structure with its own Transfer, so that the count check is covered for elements other
    // than bare numbers and strings.
    struct Element
    {
        int32_t a = 0;
        static const char* GetTypeString() { return "Element"; }
        template <class TransferFunction> void Transfer(TransferFunction& transfer) { transfer.Transfer(a, "a"); }
    };
} // namespace

TEST(BinaryReadTransfer, CountsThatTheDataCannotHoldAreCorrupt)
{
    // A negative count is turned into a claim of the largest uint64_t, which cannot fit in the
    // object's range.
    ExpectRejectedCount<std::string>(-1, 8, "string of -1 characters");
    ExpectRejectedCount<std::string>(0x7FFFFFFF, 8, "string of 2^31-1 characters");
    // Payload and trailing integer leave 8 bytes, one fewer than the 9 characters claimed.
    ExpectRejectedCount<std::string>(9, 4, "string one byte longer than what is left");
    ExpectRejectedCount<std::vector<float>>(-5, 8, "vector of -5 floats");
    // With 8 + 4 bytes left, 12 / 4 = 3 floats would fit.
    ExpectRejectedCount<std::vector<float>>(4, 8, "4 floats where 3 fit");
    // 2^30 elements of 4 bytes make 2^32, which would wrap to 0 in 32 bits; ReadCount multiplies
    // in 64 bits.
    ExpectRejectedCount<std::vector<float>>(0x40000000, 8, "2^30 floats: 4 GB claimed");
    ExpectRejectedCount<std::vector<bool>>(0x7FFFFFFF, 8, "2^31-1 bools");
    // Even at one byte per string, 2^28 of them exceed the 12 bytes left.
    ExpectRejectedCount<std::vector<std::string>>(0x10000000, 8, "2^28 strings");
    ExpectRejectedCount<std::vector<Element>>(0x7FFFFFFF, 8, "2^31-1 structures");
    ExpectRejectedCount<std::map<int32_t, int32_t>>(0x7FFFFFFF, 8, "2^31-1 pairs");
    ExpectRejectedCount<std::set<int32_t>>(-2, 8, "set of -2 elements");
}

TEST(BinaryReadTransfer, CountThatFitsExactlyIsRead)
{
    LogRecorder log;
    ContainerThenInt<std::vector<float>> value;
    // Two floats take the 8 payload bytes and leave the last 4, holding 77, for m_After.
    std::vector<uint8_t> bytes = ClaimingCount(2, 8);
    EXPECT_TRUE(ReadValue(value, bytes));
    EXPECT_EQ(value.m_Values.size(), 2u);
    EXPECT_EQ(value.m_After, 77);
    EXPECT_EQ(log.Count(), 0u);
}

TEST(BinaryReadTransfer, TypelessSizeBeyondTheDataIsCorrupt)
{
    LogRecorder log;
    TypelessThenFields value;
    std::vector<uint8_t> bytes = Bytes({5, 0, 0, 0});
    AppendU32(bytes, 0x7FFFFFF0);
    AppendU32(bytes, 1);
    EXPECT_FALSE(ReadValue(value, bytes));
    // A refused size is handed back as 0, so the resize in Transfer allocates nothing for it.
    EXPECT_TRUE(value.m_Data.empty()) << "no buffer of the claimed size is made";
    EXPECT_EQ(value.m_After, 0);
    EXPECT_EQ(log.Count(), 1u);
}

TEST(BinaryReadTransfer, ResourceImageDataWithoutAnImageIsNull)
{
    LogRecorder log;
    std::vector<uint8_t> bytes(8, 0);
    MemoryCacher cache(bytes, bytes.size());
    BinaryReadTransfer transfer(0);
    // Attaches the cache whose name appears in the message and clears the active resource image,
    // so the lookup below finds none.
    transfer.GetCache().InitRead(cache, 0, bytes.size());
    EXPECT_EQ(transfer.GetResourceImageData(0, 4), nullptr);
    ASSERT_EQ(log.Count(), 1u);
    EXPECT_EQ(log.Messages()[0], "Resource image for 'MemoryStream' couldn't be loaded!");
    // Gives back the block locked by InitRead while the cache still exists.
    transfer.GetCache().End();
}
