/*
 * Pins down how animation curves and their records are stored and what reading brings back. The
 * helpers build Quaternionf keys and expected field lists. The tests hold these against the fields
 * Describe reports, the bytes WriteBytes produces, and objects that ByteReadTransfer fills from
 * such bytes. Field order, flags, versions and padding all count, so a change to a Transfer method
 * that alters the stored form fails here.
 */
#include "Runtime/Animation/AnimationCurve.h"
#include "Runtime/Animation/AnimationCurveRecords.h"

#include "tests/TransferStandIn.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace
{
    // The value has unit length because y is worked out from w: a w of 0.8 gives a y of 0.6. A w
    // outside -1 to 1 would make y NaN. The two slopes have opposite signs, so mixing them up
    // would show when keys are compared.
    QuaternionKeyframe QuaternionKey(float time, float w)
    {
        QuaternionKeyframe key;
        key.time = time;
        key.value = Quaternionf(0.0f, std::sqrt(1.0f - w * w), 0.0f, w);
        key.inSlope = Quaternionf(0.1f, 0.2f, 0.3f, 0.4f);
        key.outSlope = Quaternionf(-0.1f, -0.2f, -0.3f, -0.4f);
        return key;
    }

    // Gives each name the flags 0 and the version 1, below the parent's path: parent
    // "Base.m_Curve.data.value" and name "x" become "Base.m_Curve.data.value.x". The order of the
    // names is kept, since descriptions are compared as ordered lists.
    std::vector<DescribedField> Fields(const std::string& parent, const char* type,
                                       std::initializer_list<const char*> names)
    {
        std::vector<DescribedField> fields;
        for (const char* name : names)
            fields.push_back({parent + "." + name, type, 0, 1});
        return fields;
    }

    void Append(std::vector<DescribedField>& to, const std::vector<DescribedField>& more)
    {
        to.insert(to.end(), more.begin(), more.end());
    }
} // namespace

TEST(AnimationCurve, NewCurveHasNoKeysAndWrapModeTwoOnBothSides)
{
    AnimationCurve curve;
    EXPECT_EQ(curve.GetKeyCount(), 0u);
    EXPECT_EQ(curve.GetPreInfinityInternal(), CurveWrapMode{2});
    EXPECT_EQ(curve.GetPostInfinityInternal(), CurveWrapMode{2});
    // An infinite time marks a cache as holding nothing, so a new curve must start that way.
    EXPECT_TRUE(std::isinf(curve.GetCache().time));
    EXPECT_TRUE(std::isinf(curve.GetClampCache().timeEnd));
}

TEST(AnimationCurve, DescriptionHasVersionTwoAndFlagsTheFieldsOfTheQuaternionLayout)
{
    AnimationCurveQuat curve;
    std::vector<DescribedField> expected = {
        {"Base", "AnimationCurve", 0, 2},
        {"Base.m_Curve", "vector", 0x0001, 1},
        {"Base.m_Curve.data", "Keyframe", 0, 1},
        {"Base.m_Curve.data.time", "float", 0, 1},
    };
    // The order of the parts is the stored order within a key. The flag sits on the Quaternionf
    // entry alone; its four floats carry none.
    for (const char* part : {"value", "inSlope", "outSlope"})
    {
        const std::string path = std::string("Base.m_Curve.data.") + part;
        expected.push_back({path, "Quaternionf", 0x2000, 1});
        Append(expected, Fields(path, "float", {"x", "y", "z", "w"}));
    }
    expected.push_back({"Base.m_PreInfinity", "int", 0x0001, 1});
    expected.push_back({"Base.m_PostInfinity", "int", 0x0001, 1});
    EXPECT_EQ(Describe(curve), expected);
}

TEST(AnimationCurve, StoredFormIsTheKeyCountTheKeysAndTheTwoWrapModes)
{
    struct Case
    {
        const char* label;
        // Stored bytes of one key, a float time and three values: 4 + 3 * 4 = 16 for floats, 4 + 3
        // * 12 = 40 for Vector3f, 4 + 3 * 16 = 52 for Quaternionf.
        size_t keySize;
        // The lambdas below capture nothing, so they convert to this plain function pointer and
        // three curve types share one table.
        std::vector<uint8_t> (*write)(uint32_t keys);
    };
    const Case cases[] = {
        {"float keys", 16,
         [](uint32_t n)
         {
             AnimationCurve c;
             c.GetKeys().resize(n);
             return WriteBytes(c);
         }},
        {"Vector3f keys", 40,
         [](uint32_t n)
         {
             AnimationCurveVec3 c;
             c.GetKeys().resize(n);
             return WriteBytes(c);
         }},
        {"Quaternionf keys", 52,
         [](uint32_t n)
         {
             AnimationCurveQuat c;
             c.GetKeys().resize(n);
             return WriteBytes(c);
         }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        for (uint32_t n : {0u, 1u, 3u})
        {
            const std::vector<uint8_t> bytes = c.write(n);
            // Key count, keys, then two wrap modes: three Quaternionf keys take 4 + 156 + 8 = 168
            // bytes, and an empty curve still takes 12.
            ASSERT_EQ(bytes.size(), 4 + n * c.keySize + 4 + 4);
            int32_t count = -1;
            std::memcpy(&count, bytes.data(), 4);
            EXPECT_EQ(count, int32_t(n));
            int32_t post = 0;
            std::memcpy(&post, bytes.data() + bytes.size() - 4, 4);
            EXPECT_EQ(post, 2);
        }
    }
}

TEST(AnimationCurve, ReadingRestoresTheKeysAndEmptiesTheEvaluationCaches)
{
    AnimationCurveQuat curve;
    const QuaternionKeyframe keys[] = {QuaternionKey(0.0f, 1.0f), QuaternionKey(0.5f, 0.8f), QuaternionKey(2.0f, 0.6f)};
    curve.Assign(keys, keys + 3);
    // 1 and 8 differ from the default 2 and from each other, so a wrap mode left unread or swapped
    // would show.
    curve.SetPreInfinityInternal(CurveWrapMode{1});
    curve.SetPostInfinityInternal(CurveWrapMode{8});
    const std::vector<uint8_t> bytes = WriteBytes(curve);

    AnimationCurveQuat back;
    // Finite times are put in first; without them the infinity checks below would pass on a fresh
    // curve even if reading left the caches alone.
    back.GetCache() = {0.5f, 2.0f};
    back.GetClampCache() = {0.0f, 0.5f};
    ByteReadTransfer reader(bytes);
    reader.Transfer(back, "Base");
    EXPECT_FALSE(reader.HasFailed());
    ASSERT_EQ(back.GetKeyCount(), 3u);
    for (uint32_t i = 0; i < 3; ++i)
    {
        // Compares the bits, so even a rounding difference in a key fails.
        EXPECT_EQ(std::memcmp(&back.GetKey(i), &keys[i], sizeof(QuaternionKeyframe)), 0) << "key " << i;
    }
    EXPECT_EQ(back.GetPreInfinityInternal(), CurveWrapMode{1});
    EXPECT_EQ(back.GetPostInfinityInternal(), CurveWrapMode{8});
    EXPECT_TRUE(std::isinf(back.GetCache().time) && std::isinf(back.GetCache().timeEnd));
    EXPECT_TRUE(std::isinf(back.GetClampCache().time) && std::isinf(back.GetClampCache().timeEnd));
}

TEST(AnimationCurveRecords, PathLivesBeforeTheCurveButIsStoredAfterIt)
{
    QuaternionCurve rotation;
    rotation.path = "Root/Arm";
    const std::vector<DescribedField> rotationFields = Describe(rotation);
    // Stops the test before the indexing below could run past a shorter list.
    ASSERT_GE(rotationFields.size(), 3u);
    EXPECT_EQ(rotationFields[0], (DescribedField{"Base", "QuaternionCurve", 0, 1}));
    EXPECT_EQ(rotationFields[1], (DescribedField{"Base.curve", "AnimationCurve", 0, 2}));
    EXPECT_EQ(rotationFields.back(), (DescribedField{"Base.path", "string", 0, 1}));

    Vector3Curve position;
    // Two characters do not fill four bytes, so the stored path needs padding.
    position.path = "ab";
    position.curve.GetKeys().resize(2);
    const std::vector<uint8_t> bytes = WriteBytes(position);
    // The curve takes 4 + 80 + 8 = 92 bytes and the path 8: its length, two characters and two
    // bytes of padding.
    ASSERT_EQ(bytes.size(), (4 + 2 * 40 + 8) + (4 + 2 + 2)) << "the curve, then the path padded to 4";
    EXPECT_EQ(std::string(bytes.end() - 4, bytes.end() - 2), "ab");
    EXPECT_EQ(Describe(position)[0], (DescribedField{"Base", "Vector3Curve", 0, 1}));

    Vector3Curve back;
    ByteReadTransfer reader(bytes);
    reader.Transfer(back, "Base");
    EXPECT_EQ(back.path, "ab");
    EXPECT_EQ(back.curve.GetKeyCount(), 2u);
}
