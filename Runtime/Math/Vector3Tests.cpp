/*
 * Pins the vector helpers to exact or tightly bounded expected values, mostly with tables of cases
 * that one loop runs through the function under test. The weight lies on inputs where the plain
 * formula has no answer or goes too far: zero length, parallel or opposite vectors, and steps
 * longer than the remaining distance. The opposite-direction rows for SlerpVector3 and
 * RotateTowards hard-code a turn that depends on which perpendicular is picked, so they are tied
 * to the OrthoNormalVectorFast results checked here.
 */
#include "Runtime/Math/MathTestSupport.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Math/Vector4.h"

#include <gtest/gtest.h>

#include <random>

using MathTest::Near;

TEST(Vector3, ConstantsAndBasicArithmetic)
{
    EXPECT_EQ(Vector3f(), Vector3f::zero);
    EXPECT_EQ(Vector3f::one, Vector3f(1, 1, 1));
    EXPECT_EQ(Cross(Vector3f::xAxis, Vector3f::yAxis), Vector3f::zAxis);
    EXPECT_EQ(Dot(Vector3f(1, 2, 3), Vector3f(4, 5, 6)), 32.0f);
    EXPECT_EQ(Scale(Vector3f(1, 2, 3), Vector3f(4, 5, 6)), Vector3f(4, 10, 18));
    EXPECT_EQ(Vector3f::infinityVec.x, Vector3f::infinity);
    EXPECT_TRUE(std::isinf(Vector3f::infinity));
    EXPECT_EQ(Vector3f::epsilon, 9.9999997e-06f);
    EXPECT_EQ(Vector2f::yAxis, Vector2f(0, 1));
    EXPECT_EQ(Dot(Vector4f(1, 2, 3, 4), Vector4f(1, 1, 1, 1)), 10.0f);
}

TEST(Vector3, NormalizeSafeFallsBackAtTheEpsilon)
{
    struct Case
    {
        Vector3f v;
        Vector3f expected;
    };
    // 1e-5f is the same float as Vector3f::epsilon, so the third row sits exactly on the threshold
    // and must still give the fallback. 2e-5f lies above it and comes out at unit length.
    const Case cases[] = {
        {{3, 0, 4}, {0.6f, 0, 0.8f}},
        {{0, 0, 0}, {0, 0, 0}},
        {{1e-5f, 0, 0}, {0, 0, 0}},
        {{2e-5f, 0, 0}, {1, 0, 0}},
    };
    for (const Case& c : cases)
        EXPECT_TRUE(Near(NormalizeSafe(c.v), c.expected, 1e-7f)) << "x = " << c.v.x;
    EXPECT_EQ(NormalizeSafe(Vector3f::zero, Vector3f::yAxis), Vector3f::yAxis);
    EXPECT_EQ(NormalizeFast(Vector3f::zero), Vector3f::zero);
    EXPECT_NEAR(Magnitude(NormalizeFast(Vector3f(1, 2, 3))), 1.0f, 1e-6f);
    EXPECT_EQ(NormalizeSafe(Vector2f::zero), Vector2f::zero);
}

TEST(Vector3, OrthoNormalVectorIsPerpendicularAndUnit)
{
    // A fixed seed repeats the same directions on every run, so a failure can be reproduced.
    std::mt19937 generator(23);
    for (int n = 0; n < 200; ++n)
    {
        // The sweep reaches both branches (|z| above and below 0.70710677).
        const Vector3f v = Normalize(MathTest::RandomVector(generator, 1.0f));
        const Vector3f o = OrthoNormalVectorFast(v);
        EXPECT_NEAR(Dot(o, v), 0.0f, 1e-6f);
        EXPECT_NEAR(Magnitude(o), 1.0f, 1e-6f);
    }
    // The axes fall on opposite sides of the split, |z| = 1 and |z| = 0. Zero tolerance pins the
    // exact perpendicular, not just any valid one.
    EXPECT_TRUE(Near(OrthoNormalVectorFast(Vector3f::zAxis), Vector3f(0, -1, 0), 0.0f));
    EXPECT_TRUE(Near(OrthoNormalVectorFast(Vector3f::xAxis), Vector3f(0, 1, 0), 0.0f));
}

TEST(Vector3, OrthoNormalizeHandlesDegenerateInput)
{
    struct Case
    {
        const char* name;
        Vector3f a, b;
        Vector3f expectedA, expectedB;
    };
    // In the regular row b = (1, 3, 0) loses its part along a, leaving (0, 3, 0), which normalises
    // to (0, 1, 0). A parallel b leaves nothing, so a perpendicular of a replaces it, and a zero a
    // becomes the x axis before b is handled.
    const Case cases[] = {
        {"regular", {2, 0, 0}, {1, 3, 0}, {1, 0, 0}, {0, 1, 0}},
        {"parallel b", {0, 0, 2}, {0, 0, -5}, {0, 0, 1}, OrthoNormalVectorFast(Vector3f::zAxis)},
        {"zero a", {0, 0, 0}, {0, 4, 0}, {1, 0, 0}, {0, 1, 0}},
        {"zero both", {0, 0, 0}, {0, 0, 0}, {1, 0, 0}, OrthoNormalVectorFast(Vector3f::xAxis)},
    };
    for (const Case& c : cases)
    {
        Vector3f a = c.a, b = c.b;
        OrthoNormalize(&a, &b);
        EXPECT_TRUE(Near(a, c.expectedA, 1e-6f)) << c.name;
        EXPECT_TRUE(Near(b, c.expectedB, 1e-6f)) << c.name;
    }
}

TEST(Vector3, OrthoNormalize3BuildsABasis)
{
    // Half of (1, 1, 0) is taken from b, leaving (-0.5, 0.5, 0) before normalising. Together a and
    // b span the xy plane, so c keeps only its z part.
    Vector3f a(1, 1, 0), b(0, 1, 0), c(3, 2, 1);
    OrthoNormalize3(&a, &b, &c);
    EXPECT_NEAR(Dot(a, b), 0.0f, 1e-6f);
    EXPECT_NEAR(Dot(a, c), 0.0f, 1e-6f);
    EXPECT_NEAR(Dot(b, c), 0.0f, 1e-6f);
    EXPECT_TRUE(Near(c, Vector3f(0, 0, 1), 1e-6f));

    // c in the plane of a and b leaves nothing: it becomes a x b.
    a = Vector3f(1, 0, 0);
    b = Vector3f(0, 2, 0);
    c = Vector3f(5, 5, 0);
    OrthoNormalize3(&a, &b, &c);
    EXPECT_TRUE(Near(c, Vector3f(0, 0, 1), 0.0f));
}

TEST(Vector3, MoveTowardsNeverOvershoots)
{
    struct ScalarCase
    {
        float current, target, step, expected;
    };
    // The step is a distance, not a signed offset: from 5 towards -5 by 4 gives 1. From 5 towards
    // 4 the remaining distance is 1, so the result stops at 4.
    const ScalarCase scalars[] = {{0, 10, 3, 3}, {0, 2, 3, 2}, {5, -5, 4, 1}, {5, 4, 4, 4}, {1, 1, 2, 1}};
    for (const ScalarCase& c : scalars)
        EXPECT_EQ(MoveTowards(c.current, c.target, c.step), c.expected) << c.current << " to " << c.target;

    struct VectorCase
    {
        Vector3f current, target;
        float step;
        Vector3f expected;
    };
    // The second row has a distance of exactly 5, equal to its step. The third has distance 0 and
    // step 0, where dividing by the distance would give NaN.
    const VectorCase vectors[] = {
        {{0, 0, 0}, {0, 10, 0}, 4, {0, 4, 0}},
        {{0, 0, 0}, {0, 3, 4}, 5, {0, 3, 4}},
        {{1, 1, 1}, {1, 1, 1}, 0, {1, 1, 1}},
        // Negative steps move away while the target is farther than |step|.
        {{0, 0, 0}, {10, 0, 0}, -2, {-2, 0, 0}},
    };
    for (const VectorCase& c : vectors)
        EXPECT_TRUE(Near(MoveTowardsVector3(c.current, c.target, c.step), c.expected, 1e-6f));
}

TEST(Vector3, SlerpVector3InterpolatesDirectionAndLength)
{
    struct Case
    {
        const char* name;
        Vector3f a, b;
        float t;
        Vector3f expected;
    };
    const float h = 0.70710677f;
    // Direction and length blend separately: halfway between lengths 1 and 3 is length 2, along
    // the 45 degree direction (h, h, 0).
    const Case cases[] = {
        {"quarter turn, lengths 1 and 3", {1, 0, 0}, {0, 3, 0}, 0.5f, Vector3f(h, h, 0) * 2.0f},
        {"degenerate a blends linearly", {0, 0, 0}, {0, 4, 0}, 0.25f, {0, 1, 0}},
        {"parallel blends linearly", {1, 0, 0}, {3, 0, 0}, 0.5f, {2, 0, 0}},
        // OrthoNormalVectorFast ((0, 0, 1)) is (0, -1, 0): a quarter turn about it takes z to -x.
        {"opposite turns about a perpendicular", {0, 0, 1}, {0, 0, -1}, 0.5f, {-1, 0, 0}},
        {"t = 0", {1, 0, 0}, {0, 0, 2}, 0.0f, {1, 0, 0}},
        {"t = 1", {1, 0, 0}, {0, 0, 2}, 1.0f, {0, 0, 2}},
    };
    for (const Case& c : cases)
        EXPECT_TRUE(Near(SlerpVector3(c.a, c.b, c.t), c.expected, 1e-5f)) << c.name;
}

TEST(Vector3, RotateTowardsLimitsAngleAndLength)
{
    struct Case
    {
        const char* name;
        Vector3f current, target;
        float maxRadians, maxMagnitude;
        Vector3f expected;
    };
    // Angle and length have separate limits. The first row turns 45 of the 90 degrees and grows
    // from length 1 to 1.5, short of the target's 2.
    const Case cases[] = {
        {"limited turn", {1, 0, 0}, {0, 2, 0}, kHalfPI / 2.0f, 0.5f, Vector3f(0.70710677f, 0.70710677f, 0) * 1.5f},
        {"reaches the target", {1, 0, 0}, {0, 2, 0}, 10.0f, 10.0f, {0, 2, 0}},
        {"opposite", {0, 0, 1}, {0, 0, -1}, kHalfPI, 0.0f, {-1, 0, 0}},
        {"same direction moves the length", {1, 0, 0}, {5, 0, 0}, 1.0f, 2.0f, {3, 0, 0}},
        {"zero current moves linearly", {0, 0, 0}, {0, 0, 5}, 1.0f, 2.0f, {0, 0, 2}},
    };
    for (const Case& c : cases)
    {
        EXPECT_TRUE(Near(RotateTowards(c.current, c.target, c.maxRadians, c.maxMagnitude), c.expected, 1e-5f))
            << c.name;
    }
}
