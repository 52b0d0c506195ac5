/*
 * Pins the generator to exact draws and checks the limits of the ranged and shape functions built
 * on it. Each test makes its own Rand from a fixed seed, and some run a second one from the same
 * seed to show how many draws were used and in what order.
 */
#include "Runtime/Math/Random.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
    struct SeedCase
    {
        uint32_t seed;
        uint32_t draws[3];
    };

    // Worked out by hand from the seeding and xorshift formulas.
    constexpr SeedCase kSeedCases[] = {
        {0, {1900725526u, 1900725046u, 559298752u}},
        {1, {3690984874u, 2346916618u, 2899782266u}},
    };
} // namespace

TEST(Rand, SeedsAndDrawsTheKnownSequences)
{
    for (const SeedCase& c : kSeedCases)
    {
        Rand r(c.seed);
        EXPECT_EQ(r.GetSeed(), c.seed);
        for (uint32_t expected : c.draws)
            EXPECT_EQ(r.Get(), expected) << "seed " << c.seed;
    }
}

TEST(Rand, ReadingTheSeedAfterADrawGivesTheFormerSecondWord)
{
    Rand r(42);
    r.Get();
    // The product wraps modulo 2^32: 42 * 1812433253 + 1 = 76122196627, which leaves 3107752595.
    EXPECT_EQ(r.GetSeed(), 42u * 1812433253u + 1u);
    EXPECT_EQ(r.GetSeed(), 3107752595u);
}

TEST(Rand, ReseedingRestartsTheSequence)
{
    Rand r(7);
    const uint32_t first = r.Get();
    r.Get();
    r.SetSeed(7);
    EXPECT_EQ(r.Get(), first);
}

TEST(Rand, UnitDrawsReachBothEnds)
{
    EXPECT_EQ(static_cast<float>(Rand::kUnitMask) * Rand::kUnitScale, 1.0f) << "the largest 23-bit draw is 1";
    EXPECT_EQ(0.0f * Rand::kUnitScale, 0.0f);
    Rand r(1);
    // The first draw for seed 1 is 3690984874, and its low 23 bits are 8385962.
    EXPECT_FLOAT_EQ(r.GetFloat(), 8385962.0f * Rand::kUnitScale);
}

TEST(RangedRandom, EqualBoundsGiveTheBoundAndReversedBoundsStayBetween)
{
    Rand r(3);
    EXPECT_EQ(RangedRandom(r, 5.0f, 5.0f), 5.0f);
    for (int i = 0; i < 200; ++i)
    {
        const float v = RangedRandom(r, 1.0f, 0.0f);
        EXPECT_GE(v, 0.0f);
        EXPECT_LE(v, 1.0f);
    }
}

TEST(RangedRandomInt, EqualBoundsDrawNothing)
{
    Rand r(9);
    // Had the equal-bounds call drawn a number, r would be one step ahead of this twin.
    Rand untouched(9);
    EXPECT_EQ(RangedRandomInt(r, 5, 5), 5);
    EXPECT_EQ(r.Get(), untouched.Get());
}

TEST(RangedRandomInt, StaysInsideItsHalfOpenRangeInBothDirections)
{
    Rand r(11);
    bool sawTen = false;
    for (int i = 0; i < 2000; ++i)
    {
        const int32_t up = RangedRandomInt(r, 0, 10);
        EXPECT_GE(up, 0);
        EXPECT_LT(up, 10);
        // The result is 10 - draw % 10, so it runs from 10, at remainder 0, down to 1.
        const int32_t down = RangedRandomInt(r, 10, 0);
        EXPECT_GT(down, 0);
        EXPECT_LE(down, 10);
        sawTen = sawTen || down == 10;
    }
    EXPECT_TRUE(sawTen) << "the upper bound of a reversed range is reachable";
}

TEST(RangedRandomInt, TheWholeIntRangeNeitherOverflowsNorLeavesIt)
{
    Rand r(13);
    constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
    constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
    for (int i = 0; i < 100; ++i)
    {
        // The width is 4294967295 and the remainder at most 4294967294, so the largest result is
        // kMax - 1.
        const int32_t v = RangedRandomInt(r, kMin, kMax);
        EXPECT_LT(v, kMax);
        const int32_t w = RangedRandomInt(r, kMax, kMin);
        EXPECT_GT(w, kMin);
    }
}

TEST(RandomShapes, DrawInTheirOrderAndLandOnTheirShapes)
{
    Rand r(21);
    // Replays by hand the draws RandomUnitVector should make.
    Rand reference(21);
    const Vector3f onSphere = RandomUnitVector(r);
    const float z = RangedRandom(reference, -1.0f, 1.0f);
    const float a = RangedRandom(reference, 0.0f, 6.28318548f);
    EXPECT_EQ(onSphere.z, z) << "z is drawn first";
    EXPECT_FLOAT_EQ(onSphere.x, std::sqrt(1.0f - z * z) * std::cos(a));
    EXPECT_NEAR(Magnitude(onSphere), 1.0f, 1e-5f);

    for (int i = 0; i < 200; ++i)
    {
        // Rounding may put a point slightly over length 1, hence the margin.
        EXPECT_LE(Magnitude(RandomPointInsideUnitSphere(r)), 1.0f + 1e-5f);
        EXPECT_LE(Magnitude(RandomPointInsideUnitCircle(r)), 1.0f + 1e-5f);
        const Quaternionf q = RandomRotation(r);
        EXPECT_GE(q.w, 0.0f);
        EXPECT_NEAR(Magnitude(q), 1.0f, 1e-5f);
    }
}
