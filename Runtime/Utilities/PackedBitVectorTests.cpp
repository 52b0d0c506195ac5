/*
 * Checks the packed vectors at two levels: the exact bits and serialized bytes they produce, and
 * the values that come back after decoding. Most tests store values, then compare the width, the
 * data or the loaded output with numbers worked out by hand. To get vectors that the store methods
 * would not produce, FloatFormBytes and RawVector build the serialized record directly, and
 * ReadBack runs it through the reading side of Transfer, where validation takes place. Log
 * recorders show whether validation accepted a record silently or reported it.
 */
#include "Runtime/Utilities/PackedBitVector.h"

#include "tests/LogRecorder.h"
#include "tests/TransferStandIn.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace
{
    // Stored bytes of a float-form vector: count, range, start, the byte array and its padding, the padded bit size.
    std::vector<uint8_t> FloatFormBytes(uint32_t count, float range, float start, const std::vector<uint8_t>& data,
                                        uint8_t bits)
    {
        std::vector<uint8_t> out;
        // Copies the value's memory as it stands, so the expected record follows the byte order of
        // the machine running the test.
        auto append = [&out](const void* p, size_t n)
        {
            const uint8_t* b = static_cast<const uint8_t*>(p);
            out.insert(out.end(), b, b + n);
        };
        // The array is preceded by its length as a 4-byte integer, also when it is empty.
        const int32_t size = static_cast<int32_t>(data.size());
        append(&count, 4);
        append(&range, 4);
        append(&start, 4);
        append(&size, 4);
        append(data.data(), data.size());
        // The bit size starts on a 4-byte boundary after the array: with 2 data bytes the record
        // is 18 bytes long here and grows to 20.
        while (out.size() % 4 != 0)
            out.push_back(0);
        out.push_back(bits);
        // The single bit size byte is padded as well, which takes the same record from 21 to 24
        // bytes.
        while (out.size() % 4 != 0)
            out.push_back(0);
        return out;
    }

    template <class Vector> Vector ReadBack(const std::vector<uint8_t>& bytes)
    {
        Vector vector;
        ByteReadTransfer reader(bytes);
        reader.Transfer(vector, "Base");
        // Data too short for the items is a matter for validation and not for the reader, so even
        // a rejected vector must be consumed without a read failure and up to the last byte.
        EXPECT_FALSE(reader.HasFailed()) << "the record itself is complete";
        EXPECT_EQ(reader.GetPosition(), bytes.size());
        return vector;
    }

    // A vector of the given form with arbitrary stored fields, built the way a file would hold it.
    struct RawVector
    {
        uint32_t numItems;
        std::vector<uint8_t> data;
        uint8_t bitSize;
        // False for the rotation form, which stores no bit size; bitSize is then ignored.
        bool hasBitSize;

        static const char* GetTypeString() { return "PackedBitVector"; }
        // Unlike the real forms this does no validation, so a count, width and data that
        // contradict each other can be written out. It has no range or start and therefore stands
        // in for the integer and rotation forms alone.
        template <class TransferFunction> void Transfer(TransferFunction& transfer)
        {
            transfer.Transfer(numItems, "m_NumItems");
            transfer.Transfer(data, "m_Data");
            if (hasBitSize)
                transfer.Transfer(bitSize, "m_BitSize");
            transfer.Align();
        }
    };
} // namespace

// The minimum is -1 and the range 3, so the values become units 0, 0.5 and 1 and, with a top item
// of 31, the items 0, 15 and 31.
TEST(PackedBitVector, FloatFormOfThreeFiveBitItemsIsStoredInTwentyFourBytes)
{
    PackedFloatVector vector;
    const float values[] = {-1.0f, 0.5f, 2.0f};
    vector.StoreFloatItems(values, 3, 5, false);
    ASSERT_EQ(vector.GetBitSize(), 5);
    ASSERT_EQ(vector.GetData().size(), 2u) << "ceil(3 * 5 / 8) bytes";

    const std::vector<uint8_t> bytes = WriteBytes(vector);
    EXPECT_EQ(bytes.size(), 24u);
    // The expected record reuses the vector's own data bytes, so this checks the fields, their
    // order and the padding around them, not the packed items.
    EXPECT_EQ(bytes, FloatFormBytes(3, 3.0f, -1.0f, vector.GetData(), 5));

    // A default vector has zero in its fields and no data: 16 bytes of count, range, start and
    // array length, then the padded bit size.
    PackedFloatVector empty;
    EXPECT_EQ(WriteBytes(empty), FloatFormBytes(0, 0.0f, 0.0f, {}, 0)) << "count, range, start, empty array, bit size";
    EXPECT_EQ(WriteBytes(empty).size(), 20u);
}

TEST(PackedBitVector, EachFormReadsBackWhatItWrote)
{
    // Created before the first read so that the final check covers all three forms: reading a
    // consistent vector must log nothing.
    ScopedLogRecorder log;
    PackedFloatVector floats;
    const float f[] = {0.25f, -4.0f, 9.5f, 1.0f};
    // 4 items of 12 bits are 48 bits, so the data takes 6 bytes and is followed by padding in the
    // record.
    floats.StoreFloatItems(f, 4, 12, false);
    const PackedFloatVector floatsBack = ReadBack<PackedFloatVector>(WriteBytes(floats));
    EXPECT_EQ(floatsBack.GetNumItems(), 4u);
    EXPECT_EQ(floatsBack.GetRange(), floats.GetRange());
    EXPECT_EQ(floatsBack.GetStart(), floats.GetStart());
    EXPECT_EQ(floatsBack.GetBitSize(), 12);
    EXPECT_EQ(floatsBack.GetData(), floats.GetData());

    PackedIntegerVector integers;
    const uint32_t i[] = {3, 1000, 7};
    // 1000 sets the width to 10 bits. The 30 bits fill 4 bytes, so no padding is needed before the
    // bit size.
    integers.StoreIntegerItems(i, 3);
    const std::vector<uint8_t> integerBytes = WriteBytes(integers);
    EXPECT_EQ(integerBytes.size(), 4u + 4u + 4u + 4u) << "count, byte count, 4 data bytes (30 bits), bit size";
    const PackedIntegerVector integersBack = ReadBack<PackedIntegerVector>(integerBytes);
    uint32_t out[3] = {};
    integersBack.LoadIntegerItems(out);
    EXPECT_EQ(std::vector<uint32_t>(out, out + 3), std::vector<uint32_t>(i, i + 3));

    PackedRotationVector rotations;
    const Quaternionf q[] = {Quaternionf(0.0f, 0.0f, 0.0f, 1.0f), Normalize(Quaternionf(0.3f, -0.5f, 0.1f, 0.8f))};
    rotations.StoreRotationItems(q, 2);
    const std::vector<uint8_t> rotationBytes = WriteBytes(rotations);
    EXPECT_EQ(rotationBytes.size(), 4u + 4u + 8u) << "count, byte count, 32 bits per item, no bit size";
    // The packed bytes are compared rather than the components, because quantisation is lossy
    // while the trip through the record must not be.
    EXPECT_EQ(ReadBack<PackedRotationVector>(rotationBytes).GetData(), rotations.GetData());
    EXPECT_TRUE(log.Entries().empty());
}

TEST(PackedBitVector, SerializedDescriptionNamesEveryFieldInStoredOrder)
{
    PackedFloatVector floats;
    // The rows have to follow the order of the Transfer calls in the class; swapping two fields
    // there changes the stored format and fails here.
    const std::vector<DescribedField> expected = {
        {"Base", "PackedBitVector", 0, 1}, {"Base.m_NumItems", "UInt32", 0, 1}, {"Base.m_Range", "float", 0, 1},
        {"Base.m_Start", "float", 0, 1},   {"Base.m_Data", "vector", 0, 1},     {"Base.m_Data.data", "UInt8", 0, 1},
        {"Base.m_BitSize", "UInt8", 0, 1},
    };
    EXPECT_EQ(Describe(floats), expected);

    // Same type name as the float form, but without the range and the start.
    PackedIntegerVector integers;
    const std::vector<DescribedField> expectedIntegers = {
        {"Base", "PackedBitVector", 0, 1},   {"Base.m_NumItems", "UInt32", 0, 1}, {"Base.m_Data", "vector", 0, 1},
        {"Base.m_Data.data", "UInt8", 0, 1}, {"Base.m_BitSize", "UInt8", 0, 1},
    };
    EXPECT_EQ(Describe(integers), expectedIntegers);

    // The bit size is absent too, since the width of a rotation item is fixed.
    PackedRotationVector rotations;
    const std::vector<DescribedField> expectedRotations = {
        {"Base", "PackedBitVector", 0, 1},
        {"Base.m_NumItems", "UInt32", 0, 1},
        {"Base.m_Data", "vector", 0, 1},
        {"Base.m_Data.data", "UInt8", 0, 1},
    };
    EXPECT_EQ(Describe(rotations), expectedRotations);
}

TEST(PackedBitVector, ItemsArePackedLeastSignificantBitFirst)
{
    PackedIntegerVector vector;
    const uint32_t values[] = {1, 2, 3, 7};
    // The largest value, 7, needs 3 bits, so the four items take 12 bits and the third one
    // straddles the two bytes.
    vector.StoreIntegerItems(values, 4);
    ASSERT_EQ(vector.GetBitSize(), 3);
    // 001, 010, 011, 111 from bit 0 upward: byte 0 = 1 | 2 << 3 | (3 & 3) << 6, byte 1 = 3 >> 2 | 7 << 1.
    EXPECT_EQ(vector.GetData(), (std::vector<uint8_t>{0xD1, 0x0E}));

    // An item of 20 bits that starts inside a byte and spans three.
    PackedIntegerVector wide;
    const uint32_t pair[] = {0, 0xABCDE};
    // 0xABCDE has its top bit at position 19, which makes both items 20 bits wide and the data 5
    // bytes long.
    wide.StoreIntegerItems(pair, 2);
    ASSERT_EQ(wide.GetBitSize(), 20);
    EXPECT_EQ(wide.ReadItem(20, 20), 0xABCDEu);
    // The second item starts at bit 20, which is bit 4 of byte 2. Its lowest digit E goes into the
    // upper half of that byte, then CD and AB fill the next two.
    EXPECT_EQ(wide.GetData(), (std::vector<uint8_t>{0x00, 0x00, 0xE0, 0xCD, 0xAB}));
}

TEST(PackedBitVector, IntegerFormTakesExactlyTheBitsOfTheLargestValue)
{
    struct Case
    {
        std::vector<uint32_t> values;
        uint8_t bits;
    };
    // The width depends on the largest value wherever it stands in the list. 255 still fits 8 bits
    // and 256 is the first to need 9; all zeros need no data at all.
    const Case cases[] = {
        {{0, 0, 0}, 0},
        {{1}, 1},
        {{5, 2, 4}, 3},
        {{255, 0}, 8},
        {{256}, 9},
        // A float logarithm of 2^24 + 1 rounds to 24 and would lose the top bit.
        {{1u << 24, 3}, 25},
        {{0xFFFFFFFFu, 0, 0x80000000u}, 32},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "largest needs " << int(c.bits) << " bits");
        const uint32_t count = static_cast<uint32_t>(c.values.size());
        PackedIntegerVector vector;
        vector.StoreIntegerItems(c.values.data(), count);
        EXPECT_EQ(vector.GetBitSize(), c.bits);
        EXPECT_EQ(vector.GetNumItems(), count);
        EXPECT_EQ(vector.GetData().size(), (count * c.bits + 7) / 8);
        // Filled with a value that no case expects, so an output element that the load skips is
        // noticed, above all in the all-zero case.
        std::vector<uint32_t> out(count, 0xDEAD);
        vector.LoadIntegerItems(out.data());
        EXPECT_EQ(out, c.values);
    }

    // The 16-bit overloads: 65535 needs all 16 bits, and 40000 has its top bit set, so a sign or
    // narrowing mistake would show.
    const uint16_t shorts[] = {0, 40000, 65535};
    PackedIntegerVector vector;
    vector.StoreIntegerItems(shorts, 3);
    EXPECT_EQ(vector.GetBitSize(), 16);
    uint16_t out[3] = {};
    vector.LoadIntegerItems(out);
    EXPECT_EQ(std::vector<uint16_t>(out, out + 3), std::vector<uint16_t>(shorts, shorts + 3));
}

TEST(PackedBitVector, FloatsComeBackWithinOneQuantisationStep)
{
    // A fixed seed keeps the values the same from run to run.
    std::mt19937 generator(1234);
    std::uniform_real_distribution<float> value(-3.0f, 7.0f);
    std::vector<float> values(200);
    for (float& v : values)
        v = value(generator);
    // Both pinned values lie outside the interval drawn from, so the minimum and the range are
    // known exactly: -3.5 and 11.
    values[0] = -3.5f; // the smallest, comes back exactly as m_Start
    values[1] = 7.5f;  // the largest, quantised to the top item

    // Up to 24 bits the top item is exactly representable as a float, so the scaling adds no error
    // of its own from that constant.
    for (int32_t bits = 1; bits <= 24; ++bits)
    {
        SCOPED_TRACE(testing::Message() << bits << " bits");
        PackedFloatVector vector;
        vector.StoreFloatItems(values.data(), 200, bits, false);
        ASSERT_EQ(vector.GetBitSize(), bits);
        EXPECT_EQ(vector.GetStart(), -3.5f);
        EXPECT_EQ(vector.GetRange(), 11.0f);
        std::vector<float> out(200);
        vector.LoadFloatItems(out.data());
        // The distance between neighbouring items: 11 at 1 bit, where only the two ends can be
        // expressed, and about 0.043 at 8 bits.
        const float step = 11.0f / float((1u << bits) - 1);
        // Two units in the last place of the largest magnitude, for the single-precision arithmetic itself.
        const float precision = 2.0f * 4.8e-7f;
        for (size_t i = 0; i < values.size(); ++i)
        {
            EXPECT_LE(values[i] - out[i], step * 1.0001f + precision)
                << "value " << i << " rounds down by at most a step";
            // Quantising truncates, so the error goes one way: apart from float rounding, a
            // decoded value lies at or below the stored one.
            EXPECT_GE(values[i] - out[i], -precision) << "value " << i << " never comes back larger";
        }
        EXPECT_EQ(out[0], -3.5f);
        EXPECT_NEAR(out[1], 7.5f, 1e-5f);
    }

    // A slice: items 1 and 2 only.
    PackedFloatVector vector;
    const float few[] = {0.0f, 1.0f, 2.0f, 3.0f};
    vector.StoreFloatItems(few, 4, 8, false);
    float slice[2] = {};
    // Output element 0 receives item 1. The values are 85 items apart, and the tolerance of one
    // step allows for truncation to the item below.
    vector.LoadFloatItems(slice, 1, 2);
    EXPECT_NEAR(slice[0], 1.0f, 3.0f / 255.0f);
    EXPECT_NEAR(slice[1], 2.0f, 3.0f / 255.0f);
}

TEST(PackedBitVector, EqualFloatsStoreZeroItemsAndReadBackAsTheStart)
{
    const float values[] = {4.25f, 4.25f, 4.25f};
    PackedFloatVector vector;
    // No adjustment is asked for, so the width stays 8 and three zero bytes are stored even though
    // the range is 0.
    vector.StoreFloatItems(values, 3, 8, false);
    EXPECT_EQ(vector.GetRange(), 0.0f);
    EXPECT_EQ(vector.GetStart(), 4.25f);
    EXPECT_EQ(vector.GetData(), std::vector<uint8_t>(3, 0)) << "every item is 0";
    float out[3] = {};
    // The scale is infinite for a zero range, so each item contributes 0 and the start comes back
    // exactly, not as NaN.
    vector.LoadFloatItems(out);
    for (float f : out)
        EXPECT_EQ(f, 4.25f);
}

TEST(PackedBitVector, WideningFollowsTheRangeAndStaysWithinThirtyTwoBits)
{
    struct Case
    {
        float low;
        float high;
        int32_t bitSize;
        uint8_t expectedBits;
    };
    // The third row asks for 8 - 39 bits, which is clamped to 0; the fourth for 30 + 10, which is
    // clamped to 32.
    const Case cases[] = {
        {0.0f, 10.0f, 8, 12},    // ceil(log2(10)) = 4
        {0.0f, 0.25f, 8, 6},     // ceil(log2(0.25)) = -2
        {0.0f, 1e-12f, 8, 0},    // would go below 0
        {0.0f, 1000.0f, 30, 32}, // would go beyond 32
        {3.0f, 3.0f, 8, 8},      // a zero range has no logarithm to follow
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "range " << (c.high - c.low) << ", " << c.bitSize << " bits asked");
        const float values[] = {c.low, (c.low + c.high) * 0.5f, c.high};
        PackedFloatVector vector;
        // The adjustment is on here, so the width follows the range and the step stays of similar
        // size from one range to another, except where it is clamped.
        vector.StoreFloatItems(values, 3, c.bitSize, true);
        EXPECT_EQ(vector.GetBitSize(), c.expectedBits);
        EXPECT_EQ(vector.GetData().size(), (3u * c.expectedBits + 7) / 8);
        float out[3] = {};
        vector.LoadFloatItems(out);
        const float range = c.high - c.low;
        // With no bits at all every value reads as the start, which is still within the range of it.
        const double step = c.expectedBits == 0 ? range : range / (std::pow(2.0, c.expectedBits) - 1.0);
        // Allowance for float rounding, proportional to the largest magnitude. In the 32-bit row
        // it is about 0.00048, far more than the step of about 0.00000023.
        const double precision = 4.0 * 1.2e-7 * std::max(std::fabs(c.low), std::fabs(c.high));
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(out[i], values[i], step * 1.001 + precision) << "within the quantisation step";
        // The smallest value has unit 0 and item 0, so it comes back without any error, whatever
        // the width.
        EXPECT_EQ(out[0], c.low);
    }

    // All 32 bits: the largest value is exactly the top item.
    const float wide[] = {0.0f, 1.0f};
    PackedFloatVector vector;
    vector.StoreFloatItems(wide, 2, 32, false);
    // Item 1 starts at bit 32. In float arithmetic 1 times the top item gives 4294967296, which
    // Quantise has to cap at 0xFFFFFFFF.
    EXPECT_EQ(vector.ReadItem(32, 32), 0xFFFFFFFFu);
    float out[2] = {};
    vector.LoadFloatItems(out);
    EXPECT_EQ(out[0], 0.0f);
    EXPECT_NEAR(out[1], 1.0f, 1e-6f);
}

TEST(PackedBitVector, RotationItemHeaderNamesTheDroppedComponentAndItsSign)
{
    // Header 7: w dropped and negative. x takes the 9 bits after the header, y and z 10 bits each; all three
    // stored at the middle of their ranges, so they decode to about 0 and w to about -1.
    const uint32_t middle = 7u | (255u << 3) | (511u << 12) | (511u << 22);
    // Same item with x at the largest value of its 9 bits, which decodes to 511 / 255.5 - 1 = 1.
    const uint32_t xAtTop = 7u | (511u << 3) | (511u << 12) | (511u << 22);
    // Two items, no stored bit size. The data is filled in below.
    RawVector raw{2, {}, 0, false};
    for (uint32_t item : {middle, xAtTop})
    {
        // Lowest byte first, so that bit k of the item becomes bit k of its 32 stream bits.
        for (int b = 0; b < 4; ++b)
            raw.data.push_back(static_cast<uint8_t>(item >> (8 * b)));
    }
    const PackedRotationVector crafted = ReadBack<PackedRotationVector>(WriteBytes(raw));
    Quaternionf out[2];
    crafted.LoadRotationItems(out);

    EXPECT_LT(out[0].w, -0.99f) << "bit 2 set: the dropped w is negative";
    // The 9-bit middle is 255 of 511, just under one half, hence about -0.002; the 10-bit
    // components give about -0.001.
    EXPECT_NEAR(out[0].x, 255.0 / 255.5 - 1.0, 1e-6);
    EXPECT_NEAR(out[0].y, 511.0 / 511.5 - 1.0, 1e-6);
    EXPECT_NEAR(out[0].z, 511.0 / 511.5 - 1.0, 1e-6);
    EXPECT_EQ(out[1].x, 1.0f) << "x is the 9-bit field right after the header";
    EXPECT_LE(out[1].w, 0.0f);
    // x alone has length 1, and the small y and z push the sum of squares above it. The root is
    // then taken of 0, and the sign bit may turn the result into -0.
    EXPECT_GT(out[1].w, -0.05f) << "nothing is left for w, and a too-long rest gives 0 rather than NaN";
}

TEST(PackedBitVector, RotationsComeBackCloseWithTheirSign)
{
    std::mt19937 generator(99);
    std::uniform_real_distribution<float> component(-1.0f, 1.0f);
    std::vector<Quaternionf> rotations;
    // Each component in turn the largest, with either sign.
    for (int dropped = 0; dropped < 4; ++dropped)
    {
        for (float sign : {1.0f, -1.0f})
        {
            // The other components are small next to 0.9, so the chosen one stays the largest
            // after normalising.
            Quaternionf q(0.1f, -0.2f, 0.15f, 0.05f);
            q[dropped] = 0.9f * sign;
            rotations.push_back(Normalize(q));
        }
    }
    for (int i = 0; i < 200; ++i)
    {
        const Quaternionf q(component(generator), component(generator), component(generator), component(generator));
        // Very short vectors are skipped because they have no dependable direction to normalise.
        // The number of rotations therefore depends on the draw, but the eight built above keep
        // their places at the front.
        if (Magnitude(q) > 0.1f)
            rotations.push_back(Normalize(q));
    }

    PackedRotationVector vector;
    vector.StoreRotationItems(rotations.data(), static_cast<uint32_t>(rotations.size()));
    std::vector<Quaternionf> out(rotations.size());
    vector.LoadRotationItems(out.data());
    for (size_t i = 0; i < rotations.size(); ++i)
    {
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(out[i][c], rotations[i][c], 0.01f) << "rotation " << i << " component " << c;
    }
    for (int dropped = 0; dropped < 4; ++dropped)
    {
        // The list holds a positive and a negative rotation for each dropped component, so item 2
        // * dropped has a header equal to the index and the next one has bit 2 set as well.
        EXPECT_EQ(vector.ReadItem(uint64_t(2 * dropped) * 32, 3), uint32_t(dropped));
        EXPECT_EQ(vector.ReadItem(uint64_t(2 * dropped + 1) * 32, 3), uint32_t(dropped) | 4u);
    }
}

TEST(PackedBitVector, RotationTiesDropTheEarlierComponentAndNegativeZeroIsNotNegative)
{
    const Quaternionf rotations[] = {
        Quaternionf(0.5f, -0.5f, 0.5f, 0.5f),            // all four tie: x
        Quaternionf(0.0f, 0.7071068f, 0.7071068f, 0.0f), // y and z tie: y
        Quaternionf(-0.0f, 0.0f, 0.0f, 0.0f),            // every magnitude 0: x, and -0 is not negative
    };
    PackedRotationVector vector;
    // The last row is not a unit quaternion; it is there for its header alone and is not decoded.
    vector.StoreRotationItems(rotations, 3);
    // Each header is the lowest 3 bits of its item, and the items start at bits 0, 32 and 64.
    EXPECT_EQ(vector.ReadItem(0, 3), 0u);
    EXPECT_EQ(vector.ReadItem(32, 3), 1u);
    EXPECT_EQ(vector.ReadItem(64, 3), 0u);
}

TEST(PackedBitVector, StoredVectorsWhoseDataCannotHoldTheirItemsReadAsEmpty)
{
    struct Case
    {
        const char* label;
        int form; // 0 float, 1 integer, 2 rotation
        uint32_t numItems;
        uint8_t bitSize;
        size_t dataBytes;
        bool kept;
    };
    // 10 items of 7 bits need 9 bytes, 5 of 32 bits need 20 and 3 rotations need 12. The 40-bit
    // row has more than the 5 bytes it needs, so its width alone rejects it. A billion 8-bit items
    // come to 8 billion bits, which a 32-bit product would not hold.
    const Case cases[] = {
        {"float, exactly enough", 0, 10, 7, 9, true},
        {"float, one byte short", 0, 10, 7, 8, false},
        {"float, more than 32 bits", 0, 1, 40, 8, false},
        {"float, zero bits", 0, 5, 0, 0, true},
        {"integer, exactly enough", 1, 5, 32, 20, true},
        {"integer, one byte short", 1, 5, 32, 19, false},
        {"integer, no data for a billion items", 1, 1000000000, 8, 0, false},
        {"integer, more data than needed", 1, 2, 4, 6, true},
        {"rotation, exactly enough", 2, 3, 0, 12, true},
        {"rotation, one byte short", 2, 3, 0, 11, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        // Created inside the loop so that each case sees just its own log entries.
        ScopedLogRecorder log;
        std::vector<uint8_t> data(c.dataBytes);
        for (size_t i = 0; i < data.size(); ++i)
            data[i] = static_cast<uint8_t>(0x5A + i);

        // Copied out of the branches, since each form is a different type that lives only inside
        // its own branch.
        uint32_t numItems = 0;
        size_t dataSize = 0;
        if (c.form == 0)
        {
            const PackedFloatVector v =
                ReadBack<PackedFloatVector>(FloatFormBytes(c.numItems, 2.0f, -1.0f, data, c.bitSize));
            numItems = v.GetNumItems();
            dataSize = v.GetData().size();
            // The buffer is sized by the count after validation. For a kept vector the load
            // decodes up to the last item; for a rejected one it must touch nothing.
            std::vector<float> out(numItems);
            v.LoadFloatItems(out.data());
        }
        else
        {
            // Only the integer form, number 1, writes its bit size.
            RawVector raw{c.numItems, data, c.bitSize, c.form == 1};
            const std::vector<uint8_t> bytes = WriteBytes(raw);
            if (c.form == 1)
            {
                const PackedIntegerVector v = ReadBack<PackedIntegerVector>(bytes);
                numItems = v.GetNumItems();
                dataSize = v.GetData().size();
                std::vector<uint32_t> out(numItems);
                v.LoadIntegerItems(out.data());
            }
            else
            {
                const PackedRotationVector v = ReadBack<PackedRotationVector>(bytes);
                numItems = v.GetNumItems();
                dataSize = v.GetData().size();
                std::vector<Quaternionf> out(numItems);
                v.LoadRotationItems(out.data());
            }
        }

        const std::vector<RecordedLogEntry> entries = log.Entries();
        if (c.kept)
        {
            EXPECT_EQ(numItems, c.numItems);
            // Surplus data is kept and not trimmed: the row that needs 1 byte still holds its 6.
            EXPECT_EQ(dataSize, c.dataBytes);
            EXPECT_TRUE(entries.empty());
        }
        else
        {
            EXPECT_EQ(numItems, 0u) << "a vector that cannot be decoded is read as empty";
            EXPECT_EQ(dataSize, 0u);
            // Stops the test here if the count is wrong, because the next lines read the first
            // entry.
            ASSERT_EQ(entries.size(), 1u);
            EXPECT_NE(entries[0].message.find("PackedBitVector"), std::string::npos) << entries[0].message;
            EXPECT_EQ(entries[0].mode, LogMode::Error);
        }
    }
}
