#include "Runtime/Math/PerlinNoise.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

TEST(PerlinNoise, IsZeroAtEveryLatticePoint)
{
    for (float x : {0.0f, 1.0f, 7.0f, 255.0f, 256.0f, 1000.0f, 16777216.0f})
    {
        for (float y : {0.0f, 3.0f, 100.0f})
            EXPECT_EQ(PerlinNoise2D(x, y), 0.0f) << x << ", " << y;
    }
    EXPECT_EQ(PerlinNoiseNormalized(3.0f, 5.0f), 0.69f / 1.483f);
    EXPECT_FLOAT_EQ(PerlinNoiseNormalized(3.0f, 5.0f), 0.465273082f);
}

TEST(PerlinNoise, IsMirroredAboutBothAxesAndRepeatsEvery256)
{
    for (float x = 0.13f; x < 20.0f; x += 1.37f)
    {
        const float y = x * 0.71f + 0.4f;
        const float n = PerlinNoise2D(x, y);
        EXPECT_EQ(PerlinNoise2D(-x, y), n);
        EXPECT_EQ(PerlinNoise2D(x, -y), n);
        EXPECT_EQ(PerlinNoise2D(-x, -y), n);
        EXPECT_NEAR(PerlinNoise2D(x + 256.0f, y), n, 1e-4f);
    }
}

TEST(PerlinNoise, VariesBetweenLatticePointsWithinItsRange)
{
    float lowest = 1.0f;
    float highest = -1.0f;
    for (int i = 0; i < 4000; ++i)
    {
        const float n = PerlinNoise2D(i * 0.173f, i * 0.0917f);
        lowest = std::fmin(lowest, n);
        highest = std::fmax(highest, n);
    }
    EXPECT_LT(lowest, -0.3f);
    EXPECT_GT(highest, 0.3f);
    EXPECT_GE(lowest, -1.0f);
    EXPECT_LE(highest, 1.0f);
}

// Cell (0, 0) of the reference permutation: the corner hashes are 4, 6, 12 and 0 (low four bits), so at
// (0.5, 0.5) the gradients are 0.5, -0.5, 0 and -1 and, with both fades 0.5, the noise is their mean, -0.25. At
// (0.25, 0.75) the fades are 0.103515625 and 0.896484375: the value is -0.07763671875. Both are exact in float.
TEST(PerlinNoise, MatchesTheReferenceInsideTheFirstCell)
{
    EXPECT_EQ(PerlinNoise2D(0.5f, 0.5f), -0.25f);
    EXPECT_EQ(PerlinNoise2D(0.25f, 0.75f), -0.07763671875f);
    EXPECT_EQ(PerlinNoise2D(256.5f, 512.5f), -0.25f);
}

TEST(PerlinNoise, HugeAndNonFiniteCoordinatesAreSafe)
{
    // Every float from 2^24 up is integral: no fraction, no noise.
    EXPECT_EQ(PerlinNoise2D(1e30f, 0.0f), 0.0f);
    EXPECT_EQ(PerlinNoise2D(std::numeric_limits<float>::max(), 5.0f), 0.0f);
    EXPECT_TRUE(std::isnan(PerlinNoise2D(std::numeric_limits<float>::infinity(), 0.5f)));
    EXPECT_TRUE(std::isnan(PerlinNoise2D(0.5f, std::numeric_limits<float>::quiet_NaN())));
}
