// Property blocks: record sizes against the fixed buffer, and applying records to a sheet in order.

#include "Runtime/Shaders/MaterialPropertyBlock.h"

#include "Runtime/Shaders/Tintforge/PropertySheet.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{
    FastPropertyName PropertyName(const char* name)
    {
        return FastPropertyName(name);
    }

    // Sixteen different values, 1 to 16, so that a shifted or transposed copy of the matrix would
    // not compare equal.
    Matrix4x4f Counting()
    {
        Matrix4x4f matrix;
        for (int i = 0; i < 16; ++i)
            matrix[i] = static_cast<float>(i + 1);
        return matrix;
    }
} // namespace

// The running totals follow from two header words plus the payload: 12, then 12 + 24 = 36, then 36
// + 72 = 108.
TEST(MaterialPropertyBlockTest, FloatVectorAndMatrixTake108BytesAndFit)
{
    MaterialPropertyBlock block;
    EXPECT_TRUE(block.AddFloat(PropertyName("_Cutoff"), 0.5f));
    EXPECT_EQ(block.GetUsedBytes(), 12u);
    EXPECT_TRUE(block.AddVector(PropertyName("_Color"), Vector4f(1, 2, 3, 4)));
    EXPECT_EQ(block.GetUsedBytes(), 36u);
    EXPECT_TRUE(block.AddMatrix(PropertyName("_Placement"), Counting()));
    EXPECT_EQ(block.GetUsedBytes(), 108u);
}

TEST(MaterialPropertyBlockTest, AFullBlockRefusesEveryFurtherRecordAndStaysAsItWas)
{
    MaterialPropertyBlock block;
    // Eight vectors of 24 bytes fill the 192 bytes exactly, so the refusals below are tested with
    // no room left at all.
    for (int i = 0; i < 8; ++i)
        ASSERT_TRUE(block.AddVector(PropertyName("_Color"), Vector4f(1, 1, 1, 1)));
    ASSERT_EQ(block.GetUsedBytes(), MaterialPropertyBlock::kCapacityBytes);

    const uint8_t oneByte = 0;
    EXPECT_FALSE(block.AddFloat(PropertyName("_Cutoff"), 0.5f));
    EXPECT_FALSE(block.AddVector(PropertyName("_Color"), Vector4f()));
    EXPECT_FALSE(block.AddMatrix(PropertyName("_Placement"), Matrix4x4f()));
    EXPECT_FALSE(block.AppendData(&oneByte, 1));
    EXPECT_TRUE(block.AppendData(&oneByte, 0)) << "nothing still fits";
    EXPECT_EQ(block.GetUsedBytes(), MaterialPropertyBlock::kCapacityBytes);

    // A matrix needs 72 bytes: with 180 used it no longer fits, a float still does.
    block.Clear();
    // Fifteen floats take 180 bytes and leave 12, which is one more float record. The refused
    // matrix must not use any of them, or the last float would fail.
    for (int i = 0; i < 15; ++i)
        ASSERT_TRUE(block.AddFloat(PropertyName("_Cutoff"), 0.5f));
    EXPECT_FALSE(block.AddMatrix(PropertyName("_Placement"), Matrix4x4f()));
    EXPECT_TRUE(block.AddFloat(PropertyName("_Cutoff"), 0.5f));
    EXPECT_EQ(block.GetUsedBytes(), 192u);
}

TEST(MaterialPropertyBlockTest, ApplyingWritesRecordsInOrderSoTheLastOfANameWins)
{
    MaterialPropertyBlock block;
    block.AddFloat(PropertyName("_Cutoff"), 0.25f);
    block.AddVector(PropertyName("_Color"), Vector4f(1, 0, 0, 1));
    block.AddMatrix(PropertyName("_Placement"), Counting());
    block.AddVector(PropertyName("_Color"), Vector4f(0, 0, 1, 1));

    Tintforge::PropertySheet sheet;
    // Set before the block is applied, to show that applying merges into the sheet and does not
    // clear what it already holds.
    sheet.SetFloat(PropertyName("_Untouched"), 7.0f);
    block.ApplyToSheet(sheet);
    EXPECT_EQ(sheet.GetFloat(PropertyName("_Cutoff")), 0.25f);
    EXPECT_EQ(*sheet.GetVector(PropertyName("_Color")), Vector4f(0, 0, 1, 1));
    ASSERT_NE(sheet.GetMatrix(PropertyName("_Placement")), nullptr);
    EXPECT_EQ(std::memcmp(sheet.GetMatrix(PropertyName("_Placement"))->GetPtr(), Counting().GetPtr(), 64), 0);
    EXPECT_EQ(sheet.GetFloat(PropertyName("_Untouched")), 7.0f);
}

TEST(MaterialPropertyBlockTest, AnUnknownKindOrACutRecordEndsTheWalk)
{
    struct Case
    {
        const char* what;
        int32_t kind;
        size_t payloadBytes;
    };
    // Both cut records stop short of what their kind needs: 8 of 16 bytes for the vector, 60 of 64
    // for the matrix. The two unknown kinds do have payload, so it is the kind alone that ends the
    // walk.
    const Case cases[] = {
        {"kind 3", 3, 4},
        {"a negative kind", -1, 16},
        {"a vector cut short", MaterialPropertyBlock::kVectorRecord, 8},
        {"a matrix cut short", MaterialPropertyBlock::kMatrixRecord, 60},
    };
    for (const Case& c : cases)
    {
        MaterialPropertyBlock block;
        block.AddFloat(PropertyName("_Before"), 1.0f);
        // The header is written by hand through AppendData, since the typed adders can only
        // produce whole records of known kinds.
        const int32_t header[2] = {PropertyName("_Odd").index, c.kind};
        ASSERT_TRUE(block.AppendData(header, sizeof(header)));
        const float payload[16] = {9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9};
        ASSERT_TRUE(block.AppendData(payload, c.payloadBytes));
        // Only the kind 3 case gets a record behind it. After a cut record the new bytes would
        // count as its missing payload: the vector's 8 bytes plus a 12-byte float make 20, enough
        // for the 16 it needs, and it would be applied.
        if (c.payloadBytes == 4)
            block.AddFloat(PropertyName("_After"), 2.0f);

        Tintforge::PropertySheet sheet;
        block.ApplyToSheet(sheet);
        EXPECT_EQ(sheet.GetFloat(PropertyName("_Before")), 1.0f) << c.what;
        EXPECT_FALSE(sheet.HasProperty(PropertyName("_Odd"))) << c.what;
        EXPECT_FALSE(sheet.HasProperty(PropertyName("_After"))) << c.what << ": nothing after it is applied";
    }
}
