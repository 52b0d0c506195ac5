/*
 * Tests that rotation curves survive packing and unpacking within the precision of the packed
 * form, and that stored records whose parts disagree are cut down to something consistent.
 * Well-formed curves come from MakeCurve and go through CompressRotationCurve. Inconsistent
 * records cannot be made that way, so RawWithKeys fills a struct with the same stored fields but
 * no checks, and ReadCompressed writes it to bytes and reads them as the real class, which runs
 * ValidateAfterRead. The log is recorded in those tests because each repair has to be reported.
 */
#include "Runtime/Animation/CompressedAnimationCurve.h"

#include "tests/LogRecorder.h"
#include "tests/TransferStandIn.h"

#include <gtest/gtest.h>

#include <limits>

#include <cmath>
#include <vector>

namespace
{
    // Builds keys whose slopes vary from key to key, so mixed-up keys or components show. With
    // three keys the in-slopes span -1 to 1; separate out-slopes reach 1.5.
    QuaternionCurve MakeCurve(const std::vector<float>& times, bool separateOutSlopes)
    {
        QuaternionCurve curve;
        curve.path = "Hips/Spine";
        std::vector<QuaternionKeyframe> keys;
        for (size_t i = 0; i < times.size(); ++i)
        {
            QuaternionKeyframe key;
            key.time = times[i];
            const float angle = 0.4f * float(i);
            // A unit quaternion for every angle, because 0.6 and 0.8 squared add up to 1.
            key.value = Quaternionf(std::sin(angle) * 0.6f, std::sin(angle) * 0.8f, 0.0f, std::cos(angle));
            key.inSlope = Quaternionf(0.5f * float(i), -0.25f, 1.0f, -1.0f + 0.5f * float(i));
            key.outSlope = separateOutSlopes ? Quaternionf(-0.5f, 0.75f * float(i), 0.0f, 0.25f) : key.inSlope;
            keys.push_back(key);
        }
        curve.curve.Assign(keys.data(), keys.data() + keys.size());
        // The two modes differ, so a copy that swapped them would fail.
        curve.curve.SetPreInfinityInternal(CurveWrapMode{1});
        curve.curve.SetPostInfinityInternal(CurveWrapMode{4});
        return curve;
    }

    ::testing::AssertionResult Near(const Quaternionf& a, const Quaternionf& b, float tolerance)
    {
        for (int c = 0; c < 4; ++c)
        {
            // The negated test makes a NaN component fail instead of slipping through. Signs count
            // as well: q and -q are the same rotation but are not near each other here.
            if (!(std::fabs(a[c] - b[c]) <= tolerance))
                return ::testing::AssertionFailure() << "component " << c << ": " << a[c] << " vs " << b[c];
        }
        return ::testing::AssertionSuccess();
    }

    // A stored record with whatever vectors a file may hold, for the checks after reading.
    struct RawCompressedCurve
    {
        // Transfer below must keep the order and types of CompressedAnimationCurve::Transfer,
        // since the bytes written from this struct are read as that class. It runs no check, so
        // counts that disagree reach the bytes unchanged.
        std::string path = "Broken";
        PackedIntegerVector times;
        PackedRotationVector values;
        PackedFloatVector slopes;
        CurveWrapMode pre = CurveWrapMode{2};
        CurveWrapMode post = CurveWrapMode{2};

        static const char* GetTypeString() { return "CompressedAnimationCurve"; }
        template <class TransferFunction> void Transfer(TransferFunction& transfer)
        {
            transfer.Transfer(path, "m_Path");
            transfer.Transfer(times, "m_Times");
            transfer.Transfer(values, "m_Values");
            transfer.Transfer(slopes, "m_Slopes");
            transfer.Transfer(pre, "m_PreInfinity");
            transfer.Transfer(post, "m_PostInfinity");
        }
    };

    // The three counts are independent of each other so that they can contradict. Every time item
    // is a step of 10 hundredths, which puts the keys at 0.1, 0.2, 0.3 s and so on, and every
    // slope component is 0.5.
    RawCompressedCurve RawWithKeys(uint32_t times, uint32_t values, uint32_t slopes)
    {
        RawCompressedCurve raw;
        const std::vector<uint32_t> t(times, 10);
        raw.times.StoreIntegerItems(t.data(), times);
        const std::vector<Quaternionf> v(values);
        raw.values.StoreRotationItems(v.data(), values);
        const std::vector<float> s(slopes, 0.5f);
        raw.slopes.StoreFloatItems(s.data(), slopes, 6, false);
        return raw;
    }

    // Three time items of 8 bits claimed, one byte stored.
    struct RawTimes
    {
        uint32_t numItems = 3;
        std::vector<uint8_t> data = {5};
        uint8_t bitSize = 8;
        static const char* GetTypeString() { return "PackedBitVector"; }
        template <class TransferFunction> void Transfer(TransferFunction& transfer)
        {
            transfer.Transfer(numItems, "m_NumItems");
            transfer.Transfer(data, "m_Data");
            transfer.Transfer(bitSize, "m_BitSize");
            transfer.Align();
        }
    };

    // Counts that disagree are not a failed transfer: the bytes are all there, and the repair
    // happens after the fields are read. Hence the reader must report success even for broken
    // records.
    CompressedAnimationCurve ReadCompressed(RawCompressedCurve& raw)
    {
        CompressedAnimationCurve compressed;
        ByteReadTransfer reader(WriteBytes(raw));
        reader.Transfer(compressed, "Base");
        EXPECT_FALSE(reader.HasFailed());
        return compressed;
    }
} // namespace

TEST(CompressedAnimationCurve, KeyTimesAreStoredAsHundredthsSinceThePreviousKey)
{
    struct Case
    {
        std::vector<float> times;
        std::vector<uint32_t> items;
        std::vector<float> decompressed;
    };
    // In the second row 0.015 s is truncated to 1, and 1.0 s is still 100, so the next item is 99
    // and the last key comes back exactly: the loss stays with one key. The last row shows that a
    // start after 0 is not shifted, as its first item is the full 200.
    const Case cases[] = {
        {{0.0f, 0.5f, 1.25f}, {0, 50, 75}, {0.0f, 0.5f, 1.25f}},
        {{0.0f, 0.015f, 1.0f}, {0, 1, 99}, {0.0f, 0.01f, 1.0f}},
        // A curve that starts before 0 comes back shifted to start at 0.
        {{-0.5f, 0.0f, 0.5f}, {0, 50, 50}, {0.0f, 0.5f, 1.0f}},
        {{2.0f}, {200}, {2.0f}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "first key at " << c.times[0] << ", " << c.times.size() << " keys");
        CompressedAnimationCurve compressed;
        compressed.CompressRotationCurve(MakeCurve(c.times, false));
        std::vector<uint32_t> items(compressed.GetTimes().GetNumItems());
        compressed.GetTimes().LoadIntegerItems(items.data());
        EXPECT_EQ(items, c.items);

        QuaternionCurve back;
        compressed.DecompressRotationCurve(back);
        ASSERT_EQ(back.curve.GetKeyCount(), c.decompressed.size());
        for (uint32_t k = 0; k < back.curve.GetKeyCount(); ++k)
            EXPECT_NEAR(back.curve.GetKey(k).time, c.decompressed[k], 1e-6f) << "key " << k;
    }
}

TEST(CompressedAnimationCurve, SlopesAreStoredOnceWhenInAndOutAgree)
{
    for (bool separate : {false, true})
    {
        SCOPED_TRACE(separate ? "in- and out-slopes differ" : "in- and out-slopes agree");
        const QuaternionCurve original = MakeCurve({0.0f, 0.25f, 1.0f}, separate);
        CompressedAnimationCurve compressed;
        compressed.CompressRotationCurve(original);
        // Three keys of four components give 12 items, doubled when the out-slopes are stored too.
        EXPECT_EQ(compressed.GetSlopes().GetNumItems(), separate ? 24u : 12u);
        EXPECT_EQ(compressed.GetSlopes().GetBitSize(), 6);

        // The first twelve slope items are the in-slopes, x, y, z, w of key 0 first.
        std::vector<float> slopes(compressed.GetSlopes().GetNumItems());
        compressed.GetSlopes().LoadFloatItems(slopes.data());
        // Six bits number the levels 0 to 63, so this is the distance between two neighbouring
        // levels. The checks allow one whole step, plus a little for float rounding.
        const float step = compressed.GetSlopes().GetRange() / 63.0f;
        for (uint32_t k = 0; k < 3; ++k)
        {
            for (int c = 0; c < 4; ++c)
                EXPECT_NEAR(slopes[k * 4 + c], original.curve.GetKey(k).inSlope[c], step + 1e-6f);
        }

        QuaternionCurve back;
        compressed.DecompressRotationCurve(back);
        ASSERT_EQ(back.curve.GetKeyCount(), 3u);
        for (uint32_t k = 0; k < 3; ++k)
        {
            const QuaternionKeyframe& key = back.curve.GetKey(k);
            EXPECT_TRUE(Near(key.value, original.curve.GetKey(k).value, 0.01f)) << "key " << k;
            EXPECT_TRUE(Near(key.inSlope, original.curve.GetKey(k).inSlope, step + 1e-6f)) << "key " << k;
            EXPECT_TRUE(Near(key.outSlope, original.curve.GetKey(k).outSlope, step + 1e-6f)) << "key " << k;
            if (!separate)
            {
                // Exact equality holds despite the packing, because both slopes are rebuilt from
                // the same four floats.
                EXPECT_EQ(key.inSlope, key.outSlope);
            }
        }
    }
}

TEST(CompressedAnimationCurve, ANaNSlopeStoresInAndOutSlopesApart)
{
    // A NaN in-slope equal to its out-slope bit for bit still differs from it: both lists are packed.
    QuaternionCurve original = MakeCurve({0.0f, 0.25f, 1.0f}, false);
    QuaternionKeyframe& key = original.curve.GetKeys()[1];
    key.inSlope.y = std::numeric_limits<float>::quiet_NaN();
    key.outSlope.y = key.inSlope.y;
    CompressedAnimationCurve compressed;
    compressed.CompressRotationCurve(original);
    // One key of three is enough to switch the whole curve to 8 floats per key.
    EXPECT_EQ(compressed.GetSlopes().GetNumItems(), 24u);
    QuaternionCurve back;
    compressed.DecompressRotationCurve(back);
    // Only the key count is checked; what the slopes decode to is left open.
    EXPECT_EQ(back.curve.GetKeyCount(), 3u);
}

TEST(CompressedAnimationCurve, WrapModesAndPathAreCopiedBothWays)
{
    CompressedAnimationCurve compressed;
    compressed.CompressRotationCurve(MakeCurve({0.0f, 1.0f}, false));
    EXPECT_EQ(compressed.GetPath(), "Hips/Spine");

    // Through the stored form and back.
    CompressedAnimationCurve read;
    ByteReadTransfer reader(WriteBytes(compressed));
    reader.Transfer(read, "Base");
    ASSERT_FALSE(reader.HasFailed());

    QuaternionCurve back;
    // Puts a finite time into the cache beforehand, so that the infinite time expected at the end
    // can only come from decompressing.
    back.curve.GetCache() = {0.0f, 1.0f};
    read.DecompressRotationCurve(back);
    EXPECT_EQ(back.path, "Hips/Spine");
    EXPECT_EQ(back.curve.GetPreInfinityInternal(), CurveWrapMode{1});
    EXPECT_EQ(back.curve.GetPostInfinityInternal(), CurveWrapMode{4});
    EXPECT_TRUE(std::isinf(back.curve.GetCache().time)) << "setting the wrap modes empties the caches";
}

TEST(CompressedAnimationCurve, DescriptionStoresThePathFirst)
{
    CompressedAnimationCurve compressed;
    std::vector<std::string> topLevel;
    for (const DescribedField& field : Describe(compressed))
    {
        // Searching from index 5 skips the dot of "Base.", so a further dot marks a field nested
        // inside a vector. For "Base" alone the start lies past the end, which finds nothing and
        // keeps the root entry.
        if (field.path.find('.', 5) == std::string::npos)
            topLevel.push_back(field.path + " " + field.typeName);
    }
    EXPECT_EQ(topLevel, (std::vector<std::string>{
                            "Base CompressedAnimationCurve",
                            "Base.m_Path string",
                            "Base.m_Times PackedBitVector",
                            "Base.m_Values PackedBitVector",
                            "Base.m_Slopes PackedBitVector",
                            "Base.m_PreInfinity int",
                            "Base.m_PostInfinity int",
                        }));
}

TEST(CompressedAnimationCurve, StoredCurvesThatDoNotAddUpAreMadeSafeAfterReading)
{
    struct Case
    {
        const char* label;
        uint32_t times;
        uint32_t values;
        uint32_t slopes;
        uint32_t keysAfterRead;
        uint32_t slopesAfterRead;
        size_t messages;
    };
    // Zero slopes for 3 keys also count as a mismatch, being neither 12 nor 24. In the last row
    // the 8 slopes do fit the 2 times, yet the curve is emptied because the values are compared
    // first.
    const Case cases[] = {
        {"in-slopes only", 3, 3, 12, 3, 12, 0},
        {"in- and out-slopes", 3, 3, 24, 3, 24, 0},
        {"slope count neither 4n nor 8n", 3, 3, 5, 3, 0, 1},
        {"no slopes at all", 3, 3, 0, 3, 0, 1},
        {"fewer values than times", 3, 2, 12, 0, 0, 1},
        {"more values than times", 2, 3, 8, 0, 0, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        // Must exist before the record is read, since that is when the messages are logged.
        ScopedLogRecorder log;
        RawCompressedCurve raw = RawWithKeys(c.times, c.values, c.slopes);
        const CompressedAnimationCurve compressed = ReadCompressed(raw);
        EXPECT_EQ(compressed.GetTimes().GetNumItems(), c.keysAfterRead);
        EXPECT_EQ(compressed.GetSlopes().GetNumItems(), c.slopesAfterRead);
        // A broken record logs one message, not two, because validation returns at the first count
        // that does not match.
        EXPECT_EQ(log.Entries().size(), c.messages);

        QuaternionCurve back;
        compressed.DecompressRotationCurve(back);
        ASSERT_EQ(back.curve.GetKeyCount(), c.keysAfterRead);
        for (uint32_t k = 0; k < back.curve.GetKeyCount(); ++k)
        {
            const QuaternionKeyframe& key = back.curve.GetKey(k);
            // Key 0 lies at 0.1 s, not 0: the first item is a step from 0 as well.
            EXPECT_NEAR(key.time, 0.1f * float(k + 1), 1e-6f);
            if (c.slopesAfterRead == 0)
            {
                EXPECT_EQ(key.inSlope, Quaternionf(0.0f, 0.0f, 0.0f, 0.0f)) << "dropped slopes read as zero";
                EXPECT_EQ(key.outSlope, Quaternionf(0.0f, 0.0f, 0.0f, 0.0f));
            }
            else
            {
                EXPECT_EQ(key.inSlope, Quaternionf(0.5f, 0.5f, 0.5f, 0.5f));
            }
        }
    }
}

TEST(CompressedAnimationCurve, AKeyTimeVectorTooShortForItsItemsEmptiesTheCurve)
{
    ByteWriteTransfer writer;
    RawCompressedCurve raw = RawWithKeys(3, 3, 12);
    std::string path = raw.path;
    // Takes the place of raw.times, because StoreIntegerItems keeps count and data in step. The
    // record is therefore written field by field, in the order in which the class reads it.
    RawTimes times;
    writer.Transfer(path, "m_Path");
    writer.Transfer(times, "m_Times");
    writer.Transfer(raw.values, "m_Values");
    writer.Transfer(raw.slopes, "m_Slopes");
    writer.Transfer(raw.pre, "m_PreInfinity");
    writer.Transfer(raw.post, "m_PostInfinity");

    ScopedLogRecorder log;
    CompressedAnimationCurve compressed;
    ByteReadTransfer reader(writer.m_Bytes);
    reader.Transfer(compressed, "Base");
    EXPECT_EQ(compressed.GetTimes().GetNumItems(), 0u);
    EXPECT_EQ(compressed.GetValues().GetNumItems(), 0u) << "values without times cannot be keys";
    // The time vector drops its items in its own check; the curve then finds 0 times against 3
    // values and empties the rest, which logs the second message.
    EXPECT_EQ(log.Entries().size(), 2u) << "the short vector, then the curve";

    QuaternionCurve back;
    compressed.DecompressRotationCurve(back);
    EXPECT_EQ(back.curve.GetKeyCount(), 0u);
}
