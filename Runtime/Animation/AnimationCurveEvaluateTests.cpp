/*
 * These tests check what an AnimationCurve returns for a time: inside the keys, beyond them under
 * each wrap mode, and with infinite slopes, shared key times or NaN times. Expected values come
 * from a separately written Hermite formula or from clamped evaluation at the equivalent time
 * inside the key range. Evaluate and EvaluateClamp each keep a cached span that answers later
 * times, so several tests sample one curve repeatedly, inspect the cache's bounds, or use a fresh
 * curve where earlier samples must not matter. The last tests cover the segment search with good
 * and bad hints, and the rule that a change to keys or modes empties both caches.
 */
#include "Runtime/Animation/AnimationCurveTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace
{
    using CurveTest::kInf;
    using CurveTest::MakeCurve;

    /// Four keys with uneven spacing and slopes: the curve the tests sample.
    AnimationCurve FourKeys()
    {
        // Other tests rely on these numbers: the keys run from -1 to 3, a length of 4, and the end
        // values are 2 and 4. The inner segments start at 0.5 and 1.
        return MakeCurve({{-1.0f, 2.0f, 0.0f, 1.5f},
                          {0.5f, -1.0f, -2.0f, 0.25f},
                          {1.0f, 0.0f, 3.0f, 3.0f},
                          {3.0f, 4.0f, -0.5f, 0.0f}});
    }

    /// The textbook cubic Hermite segment between two keys, written independently of the curve's coefficients.
    double ReferenceHermite(const Keyframe& a, const Keyframe& b, double t)
    {
        // The arithmetic is done in double, so rounding in the reference stays far below the
        // tolerances. The slopes are multiplied by the width because s runs from 0 to 1 instead of
        // over time.
        const double dx = double(b.time) - a.time;
        const double s = (t - a.time) / dx;
        const double h00 = 2 * s * s * s - 3 * s * s + 1;
        const double h10 = s * s * s - 2 * s * s + s;
        const double h01 = -2 * s * s * s + 3 * s * s;
        const double h11 = s * s * s - s * s;
        return h00 * a.value + h10 * dx * a.outSlope + h01 * b.value + h11 * dx * b.inSlope;
    }

    // Needs at least two keys, because it reads key i + 1 even when the loop does not run.
    double ReferenceInside(const AnimationCurve& curve, double t)
    {
        uint32_t i = 0;
        // A key's own time belongs to the segment it starts. The bound is written as i + 2 <
        // count, so the scan stops at the last segment and the unsigned count is never reduced
        // below zero.
        while (i + 2 < curve.GetKeyCount() && t >= curve.GetKey(i + 1).time)
            ++i;
        return ReferenceHermite(curve.GetKey(i), curve.GetKey(i + 1), t);
    }

    // Stores the raw codes without converting from WrapMode, which lets tests set codes that have
    // no name.
    void SetModes(AnimationCurve& curve, CurveWrapMode pre, CurveWrapMode post)
    {
        curve.SetPreInfinityInternal(pre);
        curve.SetPostInfinityInternal(post);
    }
} // namespace

TEST(AnimationCurveEvaluate, NoKeysGiveZeroAndOneKeyItsValueWhateverTheModes)
{
    // Code 7 is none of the named modes; with fewer than two keys even that must not matter.
    const CurveWrapMode codes[] = {CurveWrapMode::PingPong, CurveWrapMode::Repeat, CurveWrapMode::Clamp,
                                   CurveWrapMode{7}};
    const float times[] = {-1e6f, -1.0f, 0.0f, 0.5f, 2.0f, 1e6f, kInf, -kInf};
    for (CurveWrapMode code : codes)
    {
        SCOPED_TRACE(int(code));
        AnimationCurve empty;
        // The slopes of 3 and -3 would show in the results if the curve were extended along them.
        AnimationCurve single = MakeCurve({{0.5f, 7.0f, 3.0f, -3.0f}});
        SetModes(empty, code, code);
        SetModes(single, code, code);
        for (float t : times)
        {
            EXPECT_EQ(empty.Evaluate(t), 0.0f) << "at " << t;
            EXPECT_EQ(single.Evaluate(t), 7.0f) << "at " << t;
            EXPECT_EQ(single.EvaluateClamp(t), 7.0f) << "at " << t;
        }
    }
}

TEST(AnimationCurveEvaluate, InsideTheKeysTheValueIsTheHermiteSegmentAroundTheTimeInAnySamplingOrder)
{
    AnimationCurve curve = FourKeys();
    std::vector<float> times;
    // The samples are 0.025 apart, from -1 up to 2.975, so each lies in a segment and the last
    // key's time is left out.
    for (int i = 0; i < 160; ++i)
        times.push_back(-1.0f + 4.0f * float(i) / 160.0f);
    std::vector<float> backwards(times.rbegin(), times.rend());
    std::vector<float> jumps;
    // 37 and 160 share no factor, so the jumps visit each sample once: 0, 37, 74, 111, 148, 25 and
    // so on.
    for (size_t i = 0; i < times.size(); ++i)
        jumps.push_back(times[(i * 37) % times.size()]);

    // One curve serves all three orders, so each sample meets the cache left by the one before.
    // Forward, backward and jumping access must agree with the reference.
    for (const std::vector<float>* order : {&times, &backwards, &jumps})
    {
        for (float t : *order)
        {
            const double expected = ReferenceInside(curve, t);
            EXPECT_NEAR(curve.Evaluate(t), expected, 2e-4) << "at " << t;
            EXPECT_NEAR(curve.EvaluateClamp(t), expected, 2e-4) << "clamped, at " << t;
        }
    }
    EXPECT_EQ(curve.Evaluate(0.5f), -1.0f) << "a key's own time gives its value";
}

TEST(AnimationCurveEvaluate, KeysGivenOutOfOrderEvaluateAsIfGivenSorted)
{
    AnimationCurve sorted = MakeCurve({{1.0f, 0.0f, 0.0f, 2.0f}, {2.0f, 1.0f, -1.0f, 0.0f}, {3.0f, 5.0f, 0.0f, 0.0f}});
    AnimationCurve shuffled =
        MakeCurve({{3.0f, 5.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f, 2.0f}, {2.0f, 1.0f, -1.0f, 0.0f}});
    shuffled.Sort();
    for (uint32_t i = 0; i < 3; ++i)
        EXPECT_EQ(shuffled.GetKey(i).time, float(i + 1));
    // The range reaches past both ends. A step of 0.125 is exact in binary, so both curves see the
    // key times themselves, and equal keys must give exactly equal values.
    for (float t = 0.0f; t <= 4.0f; t += 0.125f)
        EXPECT_EQ(shuffled.Evaluate(t), sorted.Evaluate(t)) << "at " << t;
}

TEST(AnimationCurveEvaluate, SortingPutsNaNTimesLast)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // A NaN compares false with everything, so a plain less-than on times would not be a valid
    // sort order. The values 9 and 8 are not checked, as the order among the NaN keys is left
    // open.
    AnimationCurve curve = MakeCurve({{nan, 9.0f}, {2.0f, 2.0f}, {nan, 8.0f}, {1.0f, 1.0f}, {0.0f, 0.0f}});
    curve.Sort();
    for (uint32_t i = 0; i < 3; ++i)
        EXPECT_EQ(curve.GetKey(i).time, float(i));
    EXPECT_TRUE(std::isnan(curve.GetKey(3).time) && std::isnan(curve.GetKey(4).time));
}

TEST(AnimationCurveEvaluate, TwoKeysAtOneTimeMakeASegmentAtLeastATenThousandthWide)
{
    AnimationCurve curve = MakeCurve({{0.0f, 0.0f}, {1.0f, 0.0f}, {1.0f, 1.0f}, {2.0f, 1.0f}});
    AnimationCurve::Cache cache;
    // Fills the cache for the segment from key 1 to key 2, without a time shift.
    curve.CalculateCacheData(cache, 1, 2, 0.0f);
    EXPECT_EQ(cache.time, 1.0f);
    EXPECT_EQ(cache.timeEnd, 1.0f) << "the segment answers for no time of its own";
    // With a width of 0.0001 the cubic climbs from the left to the right value over that width.
    const float x = 0.0001f;
    // The coefficients run from the cubic term down to the constant and are evaluated at the time
    // since the left key.
    const float atWidth = ((cache.coeff[0] * x + cache.coeff[1]) * x + cache.coeff[2]) * x + cache.coeff[3];
    EXPECT_NEAR(atWidth, 1.0f, 1e-3f);
    // For a rise of 1 with flat ends the square term is 3 / x² and the cubic term -2 / x³. At the
    // full width they add up to 3 - 2 = 1.
    EXPECT_FLOAT_EQ(cache.coeff[1], 3.0f / (x * x));
    EXPECT_FLOAT_EQ(cache.coeff[0], -2.0f / (x * x * x));

    for (float t = -0.5f; t <= 2.5f; t += 0.0625f)
        EXPECT_TRUE(std::isfinite(curve.Evaluate(t))) << "at " << t;
    // A new curve, so that no cache or hint from the sweep above decides which of the two keys
    // answers.
    AnimationCurve fresh = MakeCurve({{0.0f, 0.0f}, {1.0f, 0.0f}, {1.0f, 1.0f}, {2.0f, 1.0f}});
    EXPECT_EQ(fresh.Evaluate(1.0f), 1.0f) << "at the shared time the later key answers";
}

TEST(AnimationCurveEvaluate, AnInfiniteSlopeHoldsTheLeftValueUntilTheNextKey)
{
    // A step can be asked for from either side of a segment: by the left key's out slope or by the
    // right key's in slope.
    AnimationCurve outStep = MakeCurve({{0.0f, 0.0f, 0.0f, kInf}, {1.0f, 1.0f, 0.0f, 0.0f}, {2.0f, 3.0f, 0.0f, 0.0f}});
    AnimationCurve inStep = MakeCurve({{0.0f, 0.0f, 0.0f, 0.0f}, {1.0f, 1.0f, kInf, 0.0f}, {2.0f, 3.0f, 0.0f, 0.0f}});
    for (AnimationCurve* curve : {&outStep, &inStep})
    {
        for (float t : {0.0f, 0.25f, 0.5f, 0.99999f})
        {
            EXPECT_EQ(curve->Evaluate(t), 0.0f) << "at " << t;
            EXPECT_EQ(curve->EvaluateClamp(t), 0.0f) << "clamped, at " << t;
        }
        EXPECT_EQ(curve->Evaluate(1.0f), 1.0f) << "the next key's value comes at its time";
        EXPECT_GT(curve->Evaluate(1.5f), 1.0f) << "the following segment is no step";
    }
    // NaN also differs from 0, so this only establishes that the left value is not held.
    AnimationCurve negative = MakeCurve({{0.0f, 0.0f, 0.0f, -kInf}, {1.0f, 1.0f, 0.0f, 0.0f}});
    EXPECT_NE(negative.Evaluate(0.5f), 0.0f) << "negative infinity is no step";
}

TEST(AnimationCurveEvaluate, ClampHoldsTheEndValuesFromTheEndKeysOn)
{
    AnimationCurve curve = FourKeys();
    EXPECT_EQ(curve.Evaluate(3.0f), 4.0f) << "exactly the last key's time";
    for (float t : {3.0001f, 10.0f, 1e9f, kInf})
        EXPECT_EQ(curve.Evaluate(t), 4.0f) << "at " << t;
    // -infinity first: the span it leaves in the cache must still answer later times.
    for (float t : {-1.0001f, -kInf, -50.0f})
        EXPECT_EQ(curve.Evaluate(t), 2.0f) << "at " << t;
    // Needs a fresh curve, because the cache of the one above already covers times before the
    // keys.
    AnimationCurve fresh = FourKeys();
    EXPECT_EQ(fresh.Evaluate(-50.0f), 2.0f);
    // The span runs from -50 - 1000 = -1050 up to the first key at -1.
    EXPECT_EQ(fresh.GetCache().time, -1050.0f) << "a span before the keys starts 1000 before the time";
    EXPECT_EQ(fresh.GetCache().timeEnd, -1.0f);
}

TEST(AnimationCurveEvaluate, RepeatRepeatsTheKeyRangeOnBothSides)
{
    AnimationCurve curve = FourKeys();
    SetModes(curve, CurveWrapMode::Repeat, CurveWrapMode::Repeat);
    const float first = -1.0f;
    const float length = 4.0f;
    // With 1 repetition and an offset of 0 the time is 3, the last key's own. Under Repeat that is
    // already the start of the next round, so the expected value is 2 and not 4.
    for (int k : {-3, -1, 1, 2, 7})
    {
        for (float d : {0.0f, 0.25f, 1.5f, 2.125f, 3.75f})
        {
            const float expected = curve.EvaluateClamp(first + d);
            EXPECT_NEAR(curve.Evaluate(first + float(k) * length + d), expected, 1e-4f) << "k " << k << ", d " << d;
        }
    }
}

TEST(AnimationCurveEvaluate, LaterTimesOfOneRepetitionReuseTheShiftedSegment)
{
    AnimationCurve curve = FourKeys();
    SetModes(curve, CurveWrapMode::Repeat, CurveWrapMode::Repeat);
    // The time is 9.75. Taking off two lengths of 4 leaves 1.75, which lies between the keys at 1
    // and 3; the cache holds that segment moved by 8, from 9 to 11.
    const float value = curve.Evaluate(-1.0f + 2 * 4.0f + 2.75f); // third segment [1, 3], two repetitions on
    EXPECT_EQ(curve.GetCache().time, 1.0f + 8.0f);
    EXPECT_EQ(curve.GetCache().timeEnd, 3.0f + 8.0f);
    EXPECT_EQ(curve.GetCache().index, 2);
    EXPECT_NEAR(value, ReferenceInside(curve, 1.75), 1e-4);
    // 10.5 lies within the cached 9 to 11 and stands for 10.5 - 8 = 2.5.
    EXPECT_NEAR(curve.Evaluate(10.5f), ReferenceInside(curve, 2.5), 1e-4) << "answered by the cache";
}

TEST(AnimationCurveEvaluate, PingPongMirrorsTheKeyRangeAtBothEnds)
{
    AnimationCurve curve = FourKeys();
    SetModes(curve, CurveWrapMode::PingPong, CurveWrapMode::PingPong);
    // Every other repetition runs backwards, so the pattern recurs after 8. Time 3.25 reads 2.75,
    // -1.25 reads -0.75, and 7.25 runs forwards again and reads -0.75.
    for (float d : {0.25f, 1.0f, 1.5f, 3.5f})
    {
        EXPECT_NEAR(curve.Evaluate(3.0f + d), curve.EvaluateClamp(3.0f - d), 1e-4f) << "after, d " << d;
        EXPECT_NEAR(curve.Evaluate(-1.0f - d), curve.EvaluateClamp(-1.0f + d), 1e-4f) << "before, d " << d;
        EXPECT_NEAR(curve.Evaluate(3.0f + 4.0f + d), curve.EvaluateClamp(-1.0f + d), 1e-4f) << "and back, d " << d;
    }
}

TEST(AnimationCurveEvaluate, AStoredCodeAboveClampRepeats)
{
    AnimationCurve curve = FourKeys();
    SetModes(curve, CurveWrapMode{9}, CurveWrapMode{5});
    for (float d : {0.25f, 1.5f, 3.0f})
    {
        EXPECT_NEAR(curve.Evaluate(3.0f + d), curve.EvaluateClamp(-1.0f + d), 1e-4f) << "after, d " << d;
        EXPECT_NEAR(curve.Evaluate(-1.0f - d), curve.EvaluateClamp(3.0f - d), 1e-4f) << "before, d " << d;
    }
}

TEST(AnimationCurveEvaluate, ClampedEvaluationIgnoresTheWrapModes)
{
    AnimationCurve curve = FourKeys();
    SetModes(curve, CurveWrapMode::Repeat, CurveWrapMode::PingPong);
    // Under the stored modes, -3 would repeat to 1 and 5 would mirror to 1, both giving 0. The end
    // values 2 and 4 show that neither mode was applied.
    EXPECT_EQ(curve.EvaluateClamp(-3.0f), 2.0f);
    EXPECT_EQ(curve.EvaluateClamp(5.0f), 4.0f);
    EXPECT_EQ(curve.GetClampCache().time, 3.0f) << "after the keys the span starts at the last key";
    // With no end to the span, the cache can answer any later time after the keys.
    EXPECT_EQ(curve.GetClampCache().timeEnd, kInf);
    EXPECT_EQ(AnimationCurve().EvaluateClamp(1.0f), 0.0f);
}

// The conversion loses information: only 2 and 4 have a curve mode of their own, and the others
// become Clamp, which reads back as ClampForever.
TEST(AnimationCurveEvaluate, WrapModesConvertToThreeCurveModesAndBack)
{
    struct Case
    {
        int32_t mode;
        CurveWrapMode internal;
        WrapMode readBack;
    };
    const Case cases[] = {
        {0, CurveWrapMode::Clamp, WrapMode::ClampForever},  {1, CurveWrapMode::Clamp, WrapMode::ClampForever},
        {2, CurveWrapMode::Repeat, WrapMode::Loop},         {3, CurveWrapMode::Clamp, WrapMode::ClampForever},
        {4, CurveWrapMode::PingPong, WrapMode::PingPong},   {8, CurveWrapMode::Clamp, WrapMode::ClampForever},
        {-1, CurveWrapMode::Clamp, WrapMode::ClampForever},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mode);
        EXPECT_EQ(WrapModeToInternal(WrapMode{c.mode}), c.internal);
        AnimationCurve curve = FourKeys();
        // Fills the cache first; otherwise the check for an emptied one would pass on a curve that
        // was never evaluated.
        curve.Evaluate(1.0f);
        curve.SetPreInfinity(WrapMode{c.mode});
        EXPECT_TRUE(std::isinf(curve.GetCache().time)) << "a new mode empties the caches";
        curve.SetPostInfinity(WrapMode{c.mode});
        EXPECT_EQ(curve.GetPreInfinityInternal(), c.internal);
        EXPECT_EQ(curve.GetPostInfinityInternal(), c.internal);
        EXPECT_EQ(curve.GetPreInfinity(), c.readBack);
        EXPECT_EQ(curve.GetPostInfinity(), c.readBack);
    }
    // Reading back and evaluating treat such codes differently: evaluation repeats for codes above
    // Clamp, as tested above.
    EXPECT_EQ(InternalToWrapMode(CurveWrapMode{6}), WrapMode::ClampForever) << "unknown stored codes read as clamp";
}

TEST(AnimationCurveEvaluate, RangeIsTheFirstAndLastKeyTime)
{
    // Without keys the first time lies above the last, so no time falls inside the range.
    EXPECT_EQ(AnimationCurve().GetRange(), std::make_pair(kInf, -kInf));
    EXPECT_EQ(FourKeys().GetRange(), std::make_pair(-1.0f, 3.0f));
}

TEST(AnimationCurveEvaluate, TheSearchNearAHintFindsTheSegmentTheBinarySearchFinds)
{
    const AnimationCurve curve = MakeCurve({{0.0f, 0.0f},
                                            {1.0f, 0.0f},
                                            {2.0f, 0.0f},
                                            {3.5f, 0.0f},
                                            {4.0f, 0.0f},
                                            {6.0f, 0.0f},
                                            {6.5f, 0.0f},
                                            {9.0f, 0.0f}});
    const int count = int(curve.GetKeyCount());
    // The hints run from below the first key to beyond the last, as a hint is only a starting
    // point and must not be trusted as an index.
    for (int hint = -1; hint <= count + 2; ++hint)
    {
        // Stops short of 9, the last key's time, so that a segment starting at or before t and
        // ending after it exists.
        for (float t = 0.0f; t < 9.0f; t += 0.25f)
        {
            AnimationCurve::Cache cache;
            cache.index = hint;
            // -2 is no index, so an output that is left unset fails the checks.
            int lhs = -2;
            int rhs = -2;
            curve.FindIndexForSampling(cache, t, lhs, rhs);
            // Stops the test before the indices are used to read keys.
            ASSERT_TRUE(lhs >= 0 && lhs + 1 == rhs && rhs < count) << "hint " << hint << ", at " << t;
            EXPECT_LE(curve.GetKey(uint32_t(lhs)).time, t) << "hint " << hint;
            EXPECT_LT(t, curve.GetKey(uint32_t(rhs)).time) << "hint " << hint;
        }
        AnimationCurve::Cache cache;
        cache.index = hint;
        int lhs = -2;
        int rhs = -2;
        // No segment contains NaN, so neither order nor adjacency is asked of the result, only
        // that both indices can be read.
        curve.FindIndexForSampling(cache, std::numeric_limits<float>::quiet_NaN(), lhs, rhs);
        EXPECT_TRUE(lhs >= 0 && lhs < count && rhs >= 0 && rhs < count) << "NaN stays in the keys, hint " << hint;
    }
}

TEST(AnimationCurveEvaluate, EveryChangeOfKeysOrModesEmptiesBothCaches)
{
    struct Case
    {
        const char* label;
        // The lambdas below capture nothing, so they convert to this plain function pointer.
        void (*change)(AnimationCurve&);
    };
    const Case cases[] = {
        {"AddKey",
         [](AnimationCurve& c) {
             c.AddKey({0.75f, 1.0f});
         }},
        {"RemoveKeys", [](AnimationCurve& c) { c.RemoveKeys(1, 2); }},
        {"MoveKey",
         [](AnimationCurve& c) {
             c.MoveKey(1, {0.6f, 1.0f});
         }},
        {"Assign", [](AnimationCurve& c) { c.Assign(c.GetKeys().begin(), c.GetKeys().end()); }},
        {"Sort", [](AnimationCurve& c) { c.Sort(); }},
        {"SetPostInfinity", [](AnimationCurve& c) { c.SetPostInfinity(WrapMode::Loop); }},
        {"RecalculateSplineSlope", [](AnimationCurve& c) { RecalculateSplineSlope(c, 1, 0.0f); }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        AnimationCurve curve = FourKeys();
        // 0.75 lies in the segment from 0.5 to 1. Both evaluations are needed because each fills
        // its own cache.
        curve.Evaluate(0.75f);
        curve.EvaluateClamp(0.75f);
        // Makes sure there is something to empty; an unused cache would pass the checks below.
        ASSERT_EQ(curve.GetCache().time, 0.5f);
        c.change(curve);
        EXPECT_TRUE(std::isinf(curve.GetCache().time));
        EXPECT_TRUE(std::isinf(curve.GetClampCache().time));
        // The index is the hint for the next search, so it goes back to 0 along with the span.
        EXPECT_EQ(curve.GetCache().index, 0);
    }
}
