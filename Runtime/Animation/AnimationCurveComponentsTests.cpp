/*
 * Pins down how component merging, stepped segments, hemisphere flips, clipping and loop keys
 * behave on vector and rotation curves. The tests build short curves in memory, run one operation
 * and read the keys back or sample between them. Values that are copied or held are compared
 * exactly, while most interpolated values and slopes get a small tolerance. Many keys sit one
 * second apart, so an expected slope is simply the difference of two key values.
 */
#include "Runtime/Animation/AnimationCurveComponents.h"

#include "Runtime/Animation/AnimationCurveTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
    using CurveTest::kInf;
    using CurveTest::MakeCurve;

    // Components are given in the order x, y, z, w. Slopes left out are 0, which makes a segment
    // flat at that end.
    QuaternionKeyframe QKey(float time, Quaternionf value, Quaternionf in = {0, 0, 0, 0},
                            Quaternionf out = {0, 0, 0, 0})
    {
        return QuaternionKeyframe{time, value, in, out};
    }

    // Assign keeps the order it is given, so callers list their keys by ascending time.
    AnimationCurveQuat MakeRotation(std::vector<QuaternionKeyframe> keys)
    {
        AnimationCurveQuat curve;
        curve.Assign(keys.data(), keys.data() + keys.size());
        return curve;
    }

    // Comparing the whole list catches a surplus key or a wrong order as well as a wrong time.
    std::vector<float> TimesOf(const AnimationCurveQuat& curve)
    {
        std::vector<float> times;
        for (const QuaternionKeyframe& key : curve.GetKeys())
            times.push_back(key.time);
        return times;
    }
} // namespace

// Only the x out slope of the left key is infinite. The flat-ended y goes from 0 to 10, so halfway
// it is 5 with slope 10 * 1.5 / 1 = 15.
TEST(VectorCurveTest, AnInfiniteSlopeHoldsOnlyItsOwnComponent)
{
    AnimationCurveVec3 curve;
    const Vector3Keyframe keys[] = {{0.0f, {0, 0, 0}, {0, 0, 0}, {kInf, 0, 0}},
                                    {1.0f, {10, 10, 10}, {0, 0, 0}, {0, 0, 0}}};
    curve.Assign(keys, keys + 2);
    const Vector3f mid = curve.EvaluateClamp(0.5f);
    EXPECT_EQ(mid.x, 0.0f) << "x steps";
    EXPECT_NEAR(mid.y, 5.0f, 1e-4f) << "y still interpolates";
    EXPECT_NEAR(mid.z, 5.0f, 1e-4f);

    const Vector3Keyframe made = InterpolateVector3Keyframe(keys[0], keys[1], 0.5f);
    EXPECT_EQ(made.value.x, 0.0f);
    EXPECT_EQ(made.inSlope.x, kInf);
    EXPECT_NEAR(made.value.y, 5.0f, 1e-4f);
    EXPECT_NEAR(made.inSlope.y, 15.0f, 1e-3f) << "the derivative of a flat-ended Hermite at its middle";
}

// The infinite slope is in y, yet x and w must hold as well: w stays 1 instead of moving towards
// 0. The x slope is still that of a flat-ended step from 0 to 1, which is 1.5 at the middle.
TEST(RotationCurveTest, AnInfiniteSlopeInOneComponentHoldsTheWholeRotation)
{
    AnimationCurveQuat curve =
        MakeRotation({QKey(0.0f, {0, 0, 0, 1}, {0, 0, 0, 0}, {0, kInf, 0, 0}), QKey(1.0f, {1, 0, 0, 0})});
    const Quaternionf mid = curve.EvaluateClamp(0.5f);
    EXPECT_EQ(mid.x, 0.0f);
    EXPECT_EQ(mid.w, 1.0f) << "every component holds the left key's value";

    const QuaternionKeyframe made = InterpolateQuaternionKeyframe(curve.GetKey(0), curve.GetKey(1), 0.5f);
    EXPECT_EQ(made.value.x, 0.0f);
    EXPECT_EQ(made.value.w, 1.0f);
    EXPECT_EQ(made.inSlope.y, kInf);
    EXPECT_NEAR(made.inSlope.x, 1.5f, 1e-3f) << "the slopes of the other components are still their derivatives";
}

// Component 1 is y. Different in and out slopes, 3 and 4, show that each is copied to its own
// side.
TEST(RotationCurveTest, MergingIntoAnEmptyCurveLeavesTheOtherComponentsZero)
{
    AnimationCurveQuat rotation;
    SetQuaternionCurveComponent(MakeCurve({{0.0f, 0.25f, 1.0f, 2.0f}, {1.0f, 0.5f, 3.0f, 4.0f}}), 1, rotation);
    ASSERT_EQ(rotation.GetKeyCount(), 2u);
    const QuaternionKeyframe& key = rotation.GetKey(1);
    EXPECT_EQ(key.value.y, 0.5f);
    EXPECT_EQ(key.inSlope.y, 3.0f);
    EXPECT_EQ(key.outSlope.y, 4.0f);
    for (const QuaternionKeyframe& k : rotation.GetKeys())
    {
        EXPECT_EQ(k.value.x, 0.0f);
        EXPECT_EQ(k.value.z, 0.0f);
        EXPECT_EQ(k.value.w, 0.0f) << "no identity rotation is made up";
        EXPECT_EQ(k.inSlope.w, 0.0f);
    }
}

// The source key at 0 lies 0.0000015 from the first rotation key, inside the tolerance of
// 0.000002, so that key keeps its time and only takes the value 1. The source key at 1 is far from
// both rotation keys and adds one. Times are copied, not computed, so exact comparison works.
TEST(RotationCurveTest, MergingAddsOnlyKeysAtTimesFartherThanTheTolerance)
{
    AnimationCurveQuat rotation = MakeRotation({QKey(0.0000015f, {0, 0, 0, 1}), QKey(2.0f, {0, 0, 0, 1})});
    SetQuaternionCurveComponent(MakeCurve({{0.0f, 1.0f, 0.0f, 0.0f}, {1.0f, 3.0f, 0.0f, 0.0f}}), 2, rotation);
    EXPECT_EQ(TimesOf(rotation), (std::vector<float>{0.0000015f, 1.0f, 2.0f}));
    EXPECT_EQ(rotation.GetKey(0).value.z, 1.0f) << "the key within the tolerance takes the float key at 0";
    EXPECT_EQ(rotation.GetKey(1).value.z, 3.0f);
    EXPECT_EQ(rotation.GetKey(1).value.w, 1.0f) << "the added key is interpolated on the rotation's own segment";
    EXPECT_EQ(rotation.GetKey(2).value.z, 3.0f) << "beyond the float curve its last segment clamps";
}

// The source key at 0 meets a key of exactly that time and adds nothing; the one at 1 adds the
// copy. The x value 0.5 comes from the copied key, while w is then overwritten with 4.
TEST(RotationCurveTest, MergingIntoACurveOfOneKeyCopiesThatKeyToEachTime)
{
    AnimationCurveQuat rotation = MakeRotation({QKey(0.0f, {0.5f, 0, 0, 1})});
    SetQuaternionCurveComponent(MakeCurve({{0.0f, 2.0f, 0.0f, 0.0f}, {1.0f, 4.0f, 0.0f, 0.0f}}), 3, rotation);
    ASSERT_EQ(rotation.GetKeyCount(), 2u);
    EXPECT_EQ(rotation.GetKey(1).value.x, 0.5f);
    EXPECT_EQ(rotation.GetKey(1).value.w, 4.0f);
}

// The first merge fills the empty rotation through component 1 and must leave the default
// clamping. The second goes into existing keys, and the vector case into an empty curve, so the
// wrap modes are checked on both paths.
TEST(RotationCurveTest, OnlyComponentZeroTakesTheWrapModes)
{
    AnimationCurve source = MakeCurve({{0.0f, 1.0f, 0.0f, 0.0f}, {1.0f, 2.0f, 0.0f, 0.0f}});
    source.SetPreInfinity(WrapMode::PingPong);
    source.SetPostInfinity(WrapMode::Loop);
    AnimationCurveQuat rotation;
    SetQuaternionCurveComponent(source, 1, rotation);
    EXPECT_EQ(rotation.GetPostInfinityInternal(), CurveWrapMode::Clamp);
    SetQuaternionCurveComponent(source, 0, rotation);
    EXPECT_EQ(rotation.GetPreInfinityInternal(), CurveWrapMode::PingPong);
    EXPECT_EQ(rotation.GetPostInfinityInternal(), CurveWrapMode::Repeat);

    AnimationCurveVec3 vector;
    SetVector3CurveComponent(source, 0, vector);
    EXPECT_EQ(vector.GetPostInfinityInternal(), CurveWrapMode::Repeat);
}

// The second merge inserts a key at 1, halfway between x values 1 and 3 with flat slopes, hence x
// = 2 there. It must also write z at 0 and 2, where its source has no key.
TEST(VectorCurveTest, MergingSetsValueAndSlopesOfOneComponentAtEveryKey)
{
    AnimationCurveVec3 vector;
    SetVector3CurveComponent(MakeCurve({{0.0f, 1.0f, 0.0f, 0.0f}, {2.0f, 3.0f, 0.0f, 0.0f}}), 0, vector);
    SetVector3CurveComponent(MakeCurve({{1.0f, 7.0f, 0.0f, 0.0f}}), 2, vector);
    ASSERT_EQ(vector.GetKeyCount(), 3u) << "the one-key curve adds its time";
    for (const Vector3Keyframe& key : vector.GetKeys())
        EXPECT_EQ(key.value.z, 7.0f) << "a single key holds everywhere with slopes 0";
    EXPECT_NEAR(vector.GetKey(1).value.x, 2.0f, 1e-5f);
}

TEST(RotationCurveTest, ContinuityStartsFromTheLastKey)
{
    // The last key decides the first key's hemisphere; from then on each key is compared with the one before.
    AnimationCurveQuat curve = MakeRotation({QKey(0.0f, {0, 0, 0, -1}, {1, 1, 1, 1}, {1, 1, 1, 1}),
                                             QKey(1.0f, {0, 0, 0.6f, 0.8f}), QKey(2.0f, {0, 0, 0, 1})});
    // The first key's product with the last is -1, so it flips to w = 1. The middle key's product
    // with it is then 0.8 and it stays; against the unflipped key it would have been -0.8.
    EnsureQuaternionContinuity(curve);
    EXPECT_EQ(curve.GetKey(0).value.w, 1.0f) << "flipped towards the last key";
    EXPECT_EQ(curve.GetKey(1).value.z, 0.6f) << "already on the first key's side once that was flipped";
    EXPECT_EQ(curve.GetKey(1).value.w, 0.8f);
    EXPECT_EQ(curve.GetKey(2).value.w, 1.0f);
    // Every slope is recomputed from the keys, the authored ones are gone.
    EXPECT_NEAR(curve.GetKey(0).inSlope.w, -0.2f, 1e-5f);
    // An end key has one neighbour, so its slope is the plain difference: z gives 0.6 - 0 and w
    // gives 0.8 - 1 = -0.2. At the middle key z rises by 0.6 and falls by 0.6, which averages to
    // 0.
    EXPECT_NEAR(curve.GetKey(0).outSlope.z, 0.6f, 1e-5f);
    EXPECT_NEAR(curve.GetKey(0).inSlope.x, 0.0f, 1e-5f);
    EXPECT_NEAR(curve.GetKey(1).inSlope.z, 0.0f, 1e-5f);
    EXPECT_NEAR(curve.GetKey(2).outSlope.w, 0.2f, 1e-5f);
}

TEST(RotationCurveTest, LoopContinuityFlipsOnlyTheLastKeyAndSmoothsIt)
{
    AnimationCurveQuat curve = MakeRotation({QKey(0.0f, {0, 0, 0, 1}), QKey(1.0f, {0, 0.6f, 0, 0.8f}),
                                             QKey(2.0f, {0, 0, 0, -1}, {5, 5, 5, 5}, {5, 5, 5, 5})});
    // The last key's product with key 1 is -0.8, so it flips before smoothing. From key 1 to the
    // flipped key, y changes by 0 - 0.6 = -0.6 and w by 1 - 0.8 = 0.2; without the flip w would
    // change by -1.8.
    EnsureLoopContinuity(curve);
    EXPECT_EQ(curve.GetKey(2).value.w, 1.0f) << "turned onto the side of the key before it";
    EXPECT_EQ(curve.GetKey(0).value.w, 1.0f);
    // Around the loop the last key has key 1 on both sides.
    EXPECT_NEAR(curve.GetKey(2).inSlope.y, -0.6f, 1e-5f);
    EXPECT_NEAR(curve.GetKey(2).outSlope.w, 0.2f, 1e-5f);
    EXPECT_EQ(curve.GetKey(0).inSlope.w, 0.0f) << "the first key is left alone";
}

TEST(RotationCurveTest, ClippingAndTheLoopFrameWorkOnWholeKeys)
{
    AnimationCurveQuat curve =
        MakeRotation({QKey(0.0f, {0, 0, 0, 1}), QKey(1.0f, {0, 1, 0, 0}), QKey(2.0f, {0, 0, 0, 1})});
    // At 10 frames per second, frames 10 to 20 cover the times 1 to 2. The keys there move to 0
    // and 1, so the former middle key with y = 1 comes first.
    ASSERT_TRUE(ClipQuaternionCurve(curve, 10, 20, 10.0f));
    EXPECT_EQ(TimesOf(curve), (std::vector<float>{0.0f, 1.0f}));
    EXPECT_EQ(curve.GetKey(0).value.y, 1.0f);
    // Frame 11 is time 1.1 on the clipped curve, just behind its last key at 1.
    AddQuaternionLoopingKey(curve, 11, 10.0f);
    ASSERT_EQ(curve.GetKeyCount(), 3u);
    EXPECT_FLOAT_EQ(curve.GetKey(2).time, 1.1f);
    EXPECT_EQ(curve.GetKey(2).value.y, 1.0f) << "a copy of the first key";

    AnimationCurveQuat tooShort = MakeRotation({QKey(0.0f, {0, 0, 0, 1})});
    // One key is too few to clip: the call fails and also empties the curve, so a caller cannot go
    // on using the old keys after false.
    EXPECT_FALSE(ClipQuaternionCurve(tooShort, 0, 10, 10.0f));
    EXPECT_EQ(tooShort.GetKeyCount(), 0u);
}
