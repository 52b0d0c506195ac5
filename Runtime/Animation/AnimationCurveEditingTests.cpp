/*
 * These tests check how an AnimationCurve is edited: adding, moving and removing keys, recomputing
 * slopes, interpolating a key, clipping to a frame range and closing a loop. Most cases build a
 * small curve, apply one edit and compare the resulting times, values or slopes with numbers
 * worked out by hand. Where an edit must be refused, the test copies the keys beforehand and
 * compares them byte for byte afterwards, so a partly applied edit shows up too. Clipping and
 * interpolation are checked against the curve's own clamped evaluation instead of fixed numbers.
 */
#include "Runtime/Animation/AnimationCurveTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace
{
    using CurveTest::kInf;
    using CurveTest::MakeCurve;

    // Returns a copy, so the result still holds the old keys after the curve is edited.
    std::vector<Keyframe> KeysOf(const AnimationCurve& curve)
    {
        return std::vector<Keyframe>(curve.GetKeys().begin(), curve.GetKeys().end());
    }

    std::vector<float> TimesOf(const AnimationCurve& curve)
    {
        std::vector<float> times;
        for (const Keyframe& key : curve.GetKeys())
            times.push_back(key.time);
        return times;
    }

    bool SameKeys(const std::vector<Keyframe>& a, const std::vector<Keyframe>& b)
    {
        // The size test comes first so that memcmp stays within both arrays. Comparing bytes is
        // stricter than comparing floats: 0 and -0 count as different, and a NaN equals itself
        // when its bits match.
        return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(Keyframe)) == 0;
    }

    /// Keys at 0, 1, 2, 3 whose values and slopes tell them apart.
    AnimationCurve Ladder()
    {
        return MakeCurve({{0.0f, 10.0f, 1.0f, 2.0f},
                          {1.0f, 11.0f, 3.0f, 4.0f},
                          {2.0f, 12.0f, 5.0f, 6.0f},
                          {3.0f, 13.0f, 7.0f, 8.0f}});
    }
} // namespace

TEST(AnimationCurveEditing, AddKeyInsertsInTimeOrderAndRefusesATimeThatIsTaken)
{
    AnimationCurve curve;
    // The return value is the index the key lands on. Time 2 goes into an empty curve at 0, time 0
    // goes in front of it and also gets 0, then time 1 falls between the two and gets 1.
    EXPECT_EQ(curve.AddKey({2.0f, 2.0f}), 0);
    EXPECT_EQ(curve.AddKey({0.0f, 0.0f}), 0);
    EXPECT_EQ(curve.AddKey({1.0f, 1.0f, 0.5f, -0.5f}), 1);
    EXPECT_EQ(curve.AddKey({3.0f, 3.0f}), 3);
    EXPECT_EQ(TimesOf(curve), (std::vector<float>{0.0f, 1.0f, 2.0f, 3.0f}));
    EXPECT_EQ(curve.GetKey(1).outSlope, -0.5f) << "the key keeps its own slopes";

    const std::vector<Keyframe> before = KeysOf(curve);
    EXPECT_EQ(curve.AddKey({1.0f, 99.0f}), -1);
    EXPECT_TRUE(SameKeys(KeysOf(curve), before)) << "a taken time changes nothing";
}

TEST(AnimationCurveEditing, RemoveKeysRemovesARun)
{
    AnimationCurve curve = Ladder();
    // The run is half open: indices 1 and 2 go, and index 3 stays.
    curve.RemoveKeys(1, 3);
    EXPECT_EQ(TimesOf(curve), (std::vector<float>{0.0f, 3.0f}));
    // Two keys are left, so of the run 1 to 9 only index 1 exists.
    curve.RemoveKeys(1, 9);
    EXPECT_EQ(TimesOf(curve), (std::vector<float>{0.0f})) << "a run past the end stops at the end";
}

TEST(AnimationCurveEditing, MoveKeyPlacesTheKeyAtItsNewTimeOrKeepsTheCurveWhenItCannot)
{
    // One move on a fresh Ladder curve. The index counts keys before the move; the result is the
    // index afterwards, or -1 when the move is refused.
    struct Case
    {
        const char* label;
        int index;
        float time;
        int result;
        std::vector<float> times; // empty: the curve is unchanged
    };
    // The two "near" rows aim 0.000004 away from a neighbour. Such a move is not refused: the key
    // keeps its old time and index but still takes the new value and slopes. Aiming exactly at the
    // time of the first or last remaining key returns -1.
    const Case cases[] = {
        {"within its segment", 1, 1.5f, 1, {0.0f, 1.5f, 2.0f, 3.0f}},
        {"past a neighbour", 1, 2.5f, 2, {0.0f, 2.0f, 2.5f, 3.0f}},
        {"before the first key", 2, -1.0f, 0, {-1.0f, 0.0f, 1.0f, 3.0f}},
        {"after the last key", 0, 4.0f, 3, {1.0f, 2.0f, 3.0f, 4.0f}},
        {"near the left key keeps its time", 2, 1.000004f, 2, {0.0f, 1.0f, 2.0f, 3.0f}},
        {"near the right key keeps its time", 1, 1.999996f, 1, {0.0f, 1.0f, 2.0f, 3.0f}},
        {"onto the first remaining key", 1, 0.0f, -1, {}},
        {"onto the last remaining key", 2, 3.0f, -1, {}},
        {"onto the first key's time as the first key", 0, 1.0f, -1, {}},
        {"an index below the keys", -1, 1.5f, -1, {}},
        {"an index past the keys", 4, 1.5f, -1, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        AnimationCurve curve = Ladder();
        const std::vector<Keyframe> before = KeysOf(curve);
        // The value 50 and the negative slopes occur nowhere in Ladder, so finding them at the
        // returned index proves that the moved key is the one there.
        const Keyframe moved{c.time, 50.0f, -1.0f, -2.0f};
        EXPECT_EQ(curve.MoveKey(c.index, moved), c.result);
        if (c.times.empty())
        {
            EXPECT_TRUE(SameKeys(KeysOf(curve), before)) << "the key is back where it was";
            continue;
        }
        EXPECT_EQ(TimesOf(curve), c.times);
        const Keyframe& placed = curve.GetKey(uint32_t(c.result));
        EXPECT_EQ(placed.value, 50.0f);
        EXPECT_EQ(placed.outSlope, -2.0f);
    }
}

TEST(AnimationCurveEditing, AddKeyWithSmoothTangentsSmoothsTheNewKeyAndItsNeighbours)
{
    // The slopes start at 9, a number no smoothing here produces, so an untouched key can be told
    // from a recomputed one.
    AnimationCurve curve = MakeCurve({{0.0f, 0.0f, 9.0f, 9.0f}, {2.0f, 2.0f, 9.0f, 9.0f}, {4.0f, 0.0f, 9.0f, 9.0f}});
    EXPECT_EQ(AddKeyWithSmoothTangents(curve, 1.0f, 3.0f), 1);
    // With (1, 3) inserted, key 0 has only the slope 3 to its right. Key 1 averages 3 and -1 to 1.
    // Key 2 has -1 on both sides. Key 3 is no neighbour of the new key and keeps 9.
    const float expected[][2] = {{3.0f, 3.0f}, {1.0f, 1.0f}, {-1.0f, -1.0f}, {9.0f, 9.0f}};
    for (uint32_t i = 0; i < 4; ++i)
    {
        EXPECT_FLOAT_EQ(curve.GetKey(i).inSlope, expected[i][0]) << "key " << i;
        EXPECT_FLOAT_EQ(curve.GetKey(i).outSlope, expected[i][1]) << "key " << i;
    }
    const std::vector<Keyframe> before = KeysOf(curve);
    // Time 2 is already taken, so the call must return before it smooths anything; the neighbours'
    // slopes are part of the comparison.
    EXPECT_EQ(AddKeyWithSmoothTangents(curve, 2.0f, 7.0f), -1);
    EXPECT_TRUE(SameKeys(KeysOf(curve), before));
}

TEST(AnimationCurveEditing, SmoothingWeighsTheSlopesToBothNeighboursByTheBias)
{
    struct Case
    {
        const char* label;
        Keyframe prev;
        int index;
        float bias;
        float slope;
    };
    // Inner key (1, 2): the slope from the left is 2, the slope on to (3, 1) is -0.5.
    const Case cases[] = {
        {"bias 0", {0.0f, 0.0f}, 1, 0.0f, 0.75f},
        {"bias 1 takes the left", {0.0f, 0.0f}, 1, 1.0f, 2.0f},
        {"bias -1 takes the right", {0.0f, 0.0f}, 1, -1.0f, -0.5f},
        {"a neighbour at the same time gives 0 on its side", {0.999995f, 0.0f}, 1, 0.0f, -0.25f},
        {"the first key", {0.0f, 0.0f}, 0, 0.5f, 2.0f},
        {"the last key", {0.0f, 0.0f}, 2, 0.5f, -0.5f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        AnimationCurve curve = MakeCurve({c.prev, {1.0f, 2.0f, 9.0f, 9.0f}, {3.0f, 1.0f, 9.0f, 9.0f}});
        RecalculateSplineSlope(curve, c.index, c.bias);
        EXPECT_FLOAT_EQ(curve.GetKey(uint32_t(c.index)).inSlope, c.slope);
        EXPECT_FLOAT_EQ(curve.GetKey(uint32_t(c.index)).outSlope, c.slope);
    }

    AnimationCurve single = MakeCurve({{0.0f, 1.0f, 4.0f, 4.0f}});
    RecalculateSplineSlope(single, 0, 0.0f);
    EXPECT_EQ(single.GetKey(0).inSlope, 4.0f) << "one key has no slope to take";
    AnimationCurve pair = MakeCurve({{0.0f, 0.0f, 4.0f, 4.0f}, {1.0f, 1.0f, 4.0f, 4.0f}});
    // Index 2 is one past the end and -1 lies below the start; both calls must leave the keys
    // alone.
    RecalculateSplineSlope(pair, 2, 0.0f);
    RecalculateSplineSlope(pair, -1, 0.0f);
    EXPECT_EQ(pair.GetKey(0).inSlope, 4.0f);
    EXPECT_EQ(pair.GetKey(1).inSlope, 4.0f);
}

TEST(AnimationCurveEditing, LoopSmoothingJoinsTheEndsThroughTheKeyBeforeTheLast)
{
    // Key 0 and key 3 are one point of the loop; both look back to key 2 and on to key 1.
    AnimationCurve curve = MakeCurve({{0.0f, 0.0f}, {1.0f, 2.0f}, {2.0f, 1.0f}, {3.0f, 0.0f}});
    // Bias 0 averages the in and out slopes listed below: key 0 gets (0.5 + 2) / 2 = 1.25, key 3
    // gets -1 and key 1 gets (2 - 1) / 2 = 0.5.
    RecalculateSplineSlopeLoop(curve, 0, 0.0f);
    RecalculateSplineSlopeLoop(curve, 3, 0.0f);
    RecalculateSplineSlopeLoop(curve, 1, 0.0f);
    // Key 0: in (0 - 1) / (0 - 2) = 0.5, out (2 - 0) / (1 - 0) = 2. Key 3: in (0 - 1) / (3 - 2) = -1,
    // out (2 - 0) / (1 - 3) = -1. Key 1 is inner: in 2, out -1.
    EXPECT_FLOAT_EQ(curve.GetKey(0).outSlope, 1.25f);
    EXPECT_FLOAT_EQ(curve.GetKey(3).inSlope, -1.0f);
    EXPECT_FLOAT_EQ(curve.GetKey(1).inSlope, 0.5f);
}

TEST(AnimationCurveEditing, AnInterpolatedKeyLiesOnTheSegmentWithItsDerivativeAsSlopes)
{
    const Keyframe lhs{1.0f, 1.0f, 0.0f, 2.0f};
    const Keyframe rhs{3.0f, -1.0f, 0.5f, 0.0f};
    AnimationCurve curve = MakeCurve({lhs, rhs});
    for (float t : {1.0f, 1.5f, 2.25f, 3.0f})
    {
        const Keyframe key = InterpolateKeyframe(lhs, rhs, t);
        EXPECT_EQ(key.time, t);
        EXPECT_NEAR(key.value, curve.EvaluateClamp(t), 1e-5f) << "at " << t;
        const float h = 1e-3f;
        // A central difference over the clamped curve approximates the derivative without using
        // the slope formula under test.
        const float derivative = (curve.EvaluateClamp(t + h) - curve.EvaluateClamp(t - h)) / (2 * h);
        // At the end keys one of the two samples falls off the segment, where the clamped curve is
        // flat. At time 1 the difference would come out near 1 although the slope there is 2, so
        // only inner times are compared.
        if (t > 1.0f && t < 3.0f)
        {
            EXPECT_NEAR(key.inSlope, derivative, 1e-2f) << "at " << t;
        }
        EXPECT_EQ(key.inSlope, key.outSlope);
    }

    // The key keeps the time that was asked for, 0, even though its value comes from the key at 1.
    const Keyframe before = InterpolateKeyframe(lhs, rhs, 0.0f);
    EXPECT_EQ(before.time, 0.0f);
    EXPECT_EQ(before.value, 1.0f) << "beyond the segment the nearer key, flat";
    EXPECT_EQ(before.inSlope, 0.0f);
    const Keyframe after = InterpolateKeyframe(lhs, rhs, 5.0f);
    EXPECT_EQ(after.value, -1.0f);
    EXPECT_EQ(after.outSlope, 0.0f);

    // An infinite slope marks a step. The interpolated key holds the left value and is infinite
    // itself, so a segment split there remains a step.
    const Keyframe step = InterpolateKeyframe({1.0f, 1.0f, 0.0f, kInf}, rhs, 2.0f);
    EXPECT_EQ(step.value, 1.0f);
    EXPECT_EQ(step.inSlope, kInf);
    // 1.0000001f is the next float above 1, about 1.2e-7 away. Dividing the rise of 4 by that
    // width would give roughly 3.4e7, which is not the slope expected here.
    const Keyframe narrow = InterpolateKeyframe(lhs, {1.0000001f, 5.0f}, 1.0f);
    EXPECT_EQ(narrow.inSlope, 5729578.0f) << "a segment too narrow for a slope";
}

TEST(AnimationCurveEditing, ClippingCutsTheCurveToAFrameRangeStartingAtZero)
{
    // Keys on frames 0, 10, 20, 30 at 10 frames per second.
    const AnimationCurve original =
        MakeCurve({{0.0f, 0.0f, 0.0f, 1.0f}, {1.0f, 2.0f, 1.0f, -1.0f}, {2.0f, 1.0f, 0.0f, 0.0f}, {3.0f, 4.0f}});
    struct Case
    {
        const char* label;
        int start;
        int end;
        std::vector<float> times;
    };
    // At 10 frames per second, 5 to 25 is 0.5 s to 2.5 s. New keys are made at both ends, the keys
    // at 1 and 2 stay, and everything shifts by -0.5 to give 0, 0.5, 1.5 and 2.
    const Case cases[] = {
        {"keys on both boundary frames", 10, 30, {0.0f, 1.0f, 2.0f}},
        {"boundaries between keys are interpolated", 5, 25, {0.0f, 0.5f, 1.5f, 2.0f}},
        {"a range wider than the keys is clamped to them", -5, 100, {0.0f, 1.0f, 2.0f, 3.0f}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        AnimationCurve curve = original;
        // A failed clip leaves no keys, and the loop below would then pass without checking
        // anything, so the case stops here.
        ASSERT_TRUE(ClipAnimationCurve(curve, c.start, c.end, 10.0f));
        EXPECT_EQ(TimesOf(curve), c.times);
        // Adding the offset turns a clipped time back into a time on the original curve. A start
        // before the first key is clamped to it, so -5 shifts by 0 and not by -0.5.
        const float offset = float(std::max(c.start, 0)) / 10.0f;
        AnimationCurve reference = original;
        for (const Keyframe& key : curve.GetKeys())
            EXPECT_NEAR(key.value, reference.EvaluateClamp(key.time + offset), 1e-5f) << "at " << key.time;
    }

    AnimationCurve empty = original;
    EXPECT_FALSE(ClipAnimationCurve(empty, 7, 7, 10.0f));
    EXPECT_EQ(empty.GetKeyCount(), 0u) << "an empty range leaves no keys";
    AnimationCurve backwards = original;
    EXPECT_FALSE(ClipAnimationCurve(backwards, 20, 10, 10.0f));
    EXPECT_EQ(backwards.GetKeyCount(), 0u);
    AnimationCurve single = MakeCurve({{0.5f, 1.0f}});
    // The key at 0.5 s lies inside the range of 0 s to 1 s, yet one key does not make a range that
    // can be clipped, and the curve is emptied.
    EXPECT_FALSE(ClipAnimationCurve(single, 0, 10, 10.0f));
    EXPECT_EQ(single.GetKeyCount(), 0u);

    // Frames round halves up: a key at 0.25 s is frame 1 at 2 frames per second, and starts the range 1..2.
    AnimationCurve halves = MakeCurve({{0.25f, 3.0f}, {1.0f, 5.0f}});
    ASSERT_TRUE(ClipAnimationCurve(halves, 1, 2, 2.0f));
    EXPECT_EQ(halves.GetKey(0).value, 3.0f);
    // The key is kept as it is and shifted by the start frame's time, 1 / 2 = 0.5 s. Its frame was
    // rounded up, so it ends at -0.25 and not at 0.
    EXPECT_FLOAT_EQ(halves.GetKey(0).time, 0.25f - 0.5f);
}

TEST(AnimationCurveEditing, ALoopingKeyRepeatsTheFirstKeyAndSmoothsBothEnds)
{
    AnimationCurve curve = MakeCurve({{0.0f, 0.0f, 5.0f, 5.0f}, {1.0f, 1.0f, 5.0f, 5.0f}});
    // Frame 20 at 10 frames per second puts the new key at 2 s.
    AddLoopingKey(curve, 20, 10.0f);
    ASSERT_EQ(curve.GetKeyCount(), 3u);
    EXPECT_EQ(curve.GetKey(2).time, 2.0f);
    EXPECT_EQ(curve.GetKey(2).value, 0.0f);
    // Both ends are smoothed as one point of the loop through key 1. Key 0 has (0 - 1) / (0 - 1) =
    // 1 and (1 - 0) / (1 - 0) = 1; key 2 has (0 - 1) / (2 - 1) = -1 and (1 - 0) / (1 - 2) = -1.
    EXPECT_FLOAT_EQ(curve.GetKey(0).outSlope, 1.0f);
    EXPECT_FLOAT_EQ(curve.GetKey(2).inSlope, -1.0f);
    EXPECT_EQ(curve.GetKey(1).inSlope, 5.0f) << "inner keys keep their slopes";

    AnimationCurve single = MakeCurve({{0.0f, 1.0f}});
    // A single key has nothing to loop over, so no second key is added.
    AddLoopingKey(single, 10, 10.0f);
    EXPECT_EQ(single.GetKeyCount(), 1u);
}
