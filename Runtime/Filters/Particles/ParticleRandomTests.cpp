/*
 * Pins the particle random draws to exact values, so that a changed generator, formula or draw
 * order fails here. Most checks run two generators from one seed: the helper under test uses the
 * first, while the second replays the words by hand, and the two results must be equal to the bit.
 * Rand is copied as a plain value, which lets a check look ahead without moving the original. The
 * global generators are shared state, so the check that disturbs them seeds them again before it
 * ends.
 */
#include "Runtime/Filters/Particles/ParticleRandom.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

namespace
{
    /// The seed whose first word has its low 23 bits clear (unit float 0), and the one whose low 23 bits are all
    /// set (the largest unit float).
    constexpr uint32_t kParticleZeroFloatSeed = 3351175;
    constexpr uint32_t kParticleTopFloatSeed = 7597963;

    /// How many words a draw took, by replaying a copy of the generator until it meets the state again.
    template <class Draw> int ParticleWordsTaken(uint32_t seed, Draw draw)
    {
        // Draw runs on one generator, and a second from the same seed is then stepped word by word
        // until both would give the same next word. The number of steps is the number of words
        // taken, or -1 when 16 tries find no match.
        Rand drawn(seed);
        draw(drawn);
        Rand replay(seed);
        for (int words = 0; words < 16; ++words)
        {
            // Copies are compared because Get moves a generator on; only replay's own Get below
            // counts as a step.
            Rand probe = replay;
            Rand probeDrawn = drawn;
            if (probe.Get() == probeDrawn.Get())
                return words;
            replay.Get();
        }
        return -1;
    }
} // namespace

TEST(ParticleRandomTest, SeedsTwoToFiveGiveTheirFirstFiveWords)
{
    struct SeedRow
    {
        uint32_t seed;
        uint32_t words[5];
    };
    const SeedRow rows[] = {
        {2, {0x46b51abdu, 0xe68cc1eau, 0xe06cf6eeu, 0x0e248650u, 0xe0aa15dbu}},
        {3, {0xb16a1020u, 0x416ded21u, 0xb03a853bu, 0x5141a784u, 0xb04b569cu}},
        {4, {0x1c1f1a14u, 0x5d6ca68fu, 0x78dbff28u, 0x9dec8321u, 0x79c7e532u}},
        {5, {0x86d46da7u, 0xb7b751f9u, 0x8f4d4f66u, 0xab17f50au, 0x8e8b0c9au}},
    };
    for (const SeedRow& row : rows)
    {
        Rand random(row.seed);
        for (int k = 0; k < 5; ++k)
            EXPECT_EQ(random.Get(), row.words[k]) << "seed " << row.seed << ", word " << k;
    }
}

TEST(ParticleRandomTest, TheFourGeneratorsStartFromTheirSeedsAndAreSeededAgainInOrder)
{
    // Seeding with 9 and taking one word moves the generators off their level-load state, so the
    // second SeedAll has something to undo.
    ParticleRandom::SeedAll(9, 9, 9, 9);
    ParticleRandom::Emission().Get();
    ParticleRandom::SeedAll(2, 3, 4, 5);
    // The array follows SeedAll's parameter order, so the generator for a seed sits at index seed
    // - 2. Two arguments swapped inside SeedAll would give the wrong first word here.
    Rand* generators[] = {&ParticleRandom::Animator(), &ParticleRandom::Ellipsoid(), &ParticleRandom::Mesh(),
                          &ParticleRandom::Emission()};
    for (uint32_t seed = 2; seed <= 5; ++seed)
    {
        Rand expected(seed);
        EXPECT_EQ(generators[seed - 2]->Get(), expected.Get()) << "seed " << seed;
    }
    ParticleRandom::SeedAll(2, 3, 4, 5);
}

TEST(ParticleRandomTest, UnitFloatsStayWithinZeroAndOneAndRangedRandomIsTheUpperEndAtZero)
{
    Rand random(77);
    for (int i = 0; i < 10000; ++i)
    {
        const float f = random.GetFloat();
        ASSERT_GE(f, 0.0f);
        ASSERT_LE(f, 1.0f);
    }
    Rand zero(kParticleZeroFloatSeed);
    // The unit float weighs the first bound: 0 leaves -3 x 0 + 7.5 x 1 = 7.5. Swapping the weights
    // would still stay in range but would change each particle sequence.
    EXPECT_EQ(RangedRandom(zero, -3.0f, 7.5f), 7.5f) << "a x 0 + b x 1";
    // The largest word scales to the float nearest 1 - 2^-46, which is 1 itself: the top draw gives a.
    Rand top(kParticleTopFloatSeed);
    EXPECT_EQ(RangedRandom(top, -3.0f, 7.5f), -3.0f);
}

TEST(ParticleRandomTest, RandomRangeIntCoversAllThreeOrders)
{
    struct RangeCase
    {
        int32_t a;
        int32_t b;
        int32_t low;
        int32_t high;
    };
    // With 3 and 8 the word mod 5 is 0 to 4, giving 3 to 7. With 8 and 3 the same remainder is
    // subtracted, giving 8 down to 4, so the second bound is excluded in both directions.
    for (const RangeCase& c : {RangeCase{3, 8, 3, 7}, RangeCase{5, 5, 5, 5}, RangeCase{8, 3, 4, 8}})
    {
        Rand random(11);
        Rand replay(11);
        for (int i = 0; i < 200; ++i)
        {
            const int32_t value = RandomRangeInt(random, c.a, c.b);
            ASSERT_GE(value, c.low) << c.a << ", " << c.b;
            ASSERT_LE(value, c.high) << c.a << ", " << c.b;
            if (c.a < c.b)
            {
                ASSERT_EQ(value, c.a + static_cast<int32_t>(replay.Get() % static_cast<uint32_t>(c.b - c.a)));
            }
            else if (c.a > c.b)
            {
                ASSERT_EQ(value, c.a - static_cast<int32_t>(replay.Get() % static_cast<uint32_t>(c.a - c.b)));
            }
        }
        if (c.a == c.b)
        {
            // Neither generator has moved in the loop for equal ends, so their next words still
            // agree.
            EXPECT_EQ(random.Get(), replay.Get()) << "equal ends draw nothing";
        }
    }
}

TEST(ParticleRandomTest, EachHelperDrawsInItsFixedOrder)
{
    const uint32_t seed = 1234;
    const Vector3f scale(2.0f, 3.0f, 0.5f);

    // Each result rebuilt from the generator's words in the documented order.
    {
        Rand random(seed);
        Rand replay(seed);
        const Vector3f v = RandomSymmetricVector(random, scale);
        const float x = RangedRandom(replay, -2.0f, 2.0f);
        const float y = RangedRandom(replay, -3.0f, 3.0f);
        const float z = RangedRandom(replay, -0.5f, 0.5f);
        EXPECT_EQ(v, Vector3f(x, y, z));
    }
    {
        Rand random(seed);
        Rand replay(seed);
        const Vector3f v = RandomPointInEllipsoidShell(random, scale, 0.25f);
        const Vector3f unit = RandomUnitVector(replay);
        // The radius must be drawn after the unit vector. The exponent is the float nearest to
        // 1/3, since the comparison below is exact.
        const float radius = std::pow(RangedRandom(replay, 0.25f, 1.0f), 0.333333343f);
        EXPECT_EQ(v, Scale(unit, scale) * radius);
    }
    {
        Rand random(seed);
        Rand replay(seed);
        const Vector3f v = RandomPointInEllipsoid(random, scale);
        EXPECT_EQ(v, Scale(RandomPointInsideUnitSphere(replay), scale));
    }
    {
        Rand random(seed);
        Rand replay(seed);
        const Vector3f v = RandomBarycentric(random);
        float u = replay.GetFloat();
        float w = replay.GetFloat();
        // For example, u 0.8 and w 0.6 sum to 1.4 and fold to 0.2 and 0.4, which leaves 0.4 for
        // the third weight.
        if (u + w > 1.0f)
        {
            u = 1.0f - u;
            w = 1.0f - w;
        }
        EXPECT_EQ(v, Vector3f(u, w, 1.0f - u - w));
        EXPECT_NEAR(v.x + v.y + v.z, 1.0f, 1e-6f);
        // Rounding in 1 - u - w may leave the third weight a hair below 0, hence the small
        // allowance.
        EXPECT_GE(v.z, -1e-6f);
    }

    struct WordCount
    {
        const char* name;
        int words;
        int taken;
    };
    // A helper that took one word more or less would shift each later draw from the same
    // generator, even if its own result stayed right.
    const WordCount counts[] = {
        {"RandomUnitVector", 2, ParticleWordsTaken(seed, [](Rand& r) { RandomUnitVector(r); })},
        {"RandomPointInEllipsoid", 3, ParticleWordsTaken(seed, [&](Rand& r) { RandomPointInEllipsoid(r, scale); })},
        {"RandomPointInEllipsoidShell", 3,
         ParticleWordsTaken(seed, [&](Rand& r) { RandomPointInEllipsoidShell(r, scale, 0.5f); })},
        {"RandomBarycentric", 2, ParticleWordsTaken(seed, [](Rand& r) { RandomBarycentric(r); })},
        {"RandomSymmetricVector", 3, ParticleWordsTaken(seed, [&](Rand& r) { RandomSymmetricVector(r, scale); })},
    };
    for (const WordCount& count : counts)
        EXPECT_EQ(count.taken, count.words) << count.name;
}

TEST(ParticleRandomTest, TheShellAtRangeOneIsTheSurface)
{
    Rand random(42);
    const Vector3f radii(2.0f, 1.0f, 4.0f);
    for (int i = 0; i < 500; ++i)
    {
        const Vector3f p = RandomPointInEllipsoidShell(random, radii, 1.0f);
        // Dividing by the radii undoes the scale per axis, so a surface point must come back with
        // length 1.
        const float onUnitSphere = SqrMagnitude(Vector3f(p.x / radii.x, p.y / radii.y, p.z / radii.z));
        ASSERT_NEAR(onUnitSphere, 1.0f, 1e-4f) << i;
    }
}
