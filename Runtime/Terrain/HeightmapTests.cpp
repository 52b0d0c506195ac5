/*
 * Checks the heightmap's grid arithmetic, the reading and writing of samples, the interpolation
 * inside a cell, the patch errors and the repair of an inconsistent grid. The heightmaps here have
 * no terrain data; a test usually sizes one, writes through SetHeights and compares what the
 * queries return with values worked out by hand. Small grids of 33, 65 or 129 samples a side keep
 * patch indices and errors easy to follow on paper.
 */
#include "Runtime/Terrain/Heightmap.h"

#include "Runtime/BaseClasses/ObjectTestSupport.h"
#include "tests/LogRecorder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace
{
    /// A heightmap of its own (no terrain data) with every sample set by f(x, y), normalized.
    template <class Shape> void FillHeightmapSamples(Heightmap& heightmap, Shape f)
    {
        const int32_t side = heightmap.GetWidth();
        std::vector<float> values(static_cast<size_t>(side) * side);
        // The buffer runs along x fastest, as SetHeights expects, whereas the heightmap stores its
        // samples along y fastest.
        for (int32_t y = 0; y < side; ++y)
            for (int32_t x = 0; x < side; ++x)
                values[static_cast<size_t>(y) * side + x] = f(x, y);
        // A failed ASSERT leaves this helper, not the test that called it.
        ASSERT_TRUE(heightmap.SetHeights(0, 0, side, side, values.data(), false));
    }

    // The heightmap is a member, so each test starts with an unsized one, constructed before SetUp
    // starts the class registry.
    class HeightmapTest : public ::testing::Test
    {
    protected:
        void SetUp() override { ObjectTest::StartClassRegistry(); }
        Heightmap heightmap{nullptr};
    };
} // namespace

// Results are 16 * 2^levels + 1 with at least one level, hence 33 for 0, 16 and -7; 100 becomes
// 129 = 16 * 2^3 + 1.
TEST_F(HeightmapTest, AdjustedSizesArePatchGridsOfAtLeastOneLevelAboveTheFinest)
{
    const struct
    {
        int32_t requested;
        int32_t adjusted;
    } cases[] = {{0, 33},    {16, 33},   {33, 33},     {65, 65},     {100, 129},
                 {129, 129}, {513, 513}, {1000, 1025}, {2049, 2049}, {-7, 33}};
    for (const auto& c : cases)
        EXPECT_EQ(Heightmap::GetAdjustedSize(c.requested), c.adjusted) << c.requested;
}

// 513 = 16 * 2^5 + 1 gives five levels. Level 0 has 32 x 32 patches and each coarser level a
// quarter as many; the ranges hold two numbers a patch, so 2 * 1365 = 2730.
TEST_F(HeightmapTest, SetResolutionMakesAFlatGridWithEveryPatchAtErrorZero)
{
    heightmap.SetResolution(513);
    EXPECT_EQ(heightmap.GetLevels(), 5);
    EXPECT_EQ(heightmap.GetWidth(), 513);
    EXPECT_EQ(heightmap.GetHeight(), 513);
    ASSERT_EQ(heightmap.GetSamples().size(), 513u * 513u);
    for (int16_t sample : heightmap.GetSamples())
        ASSERT_EQ(sample, 0);
    EXPECT_EQ(heightmap.GetPatchCount(), 1365) << "1024 + 256 + 64 + 16 + 4 + 1";
    ASSERT_EQ(heightmap.GetPrecomputedErrors().size(), 1365u);
    for (float error : heightmap.GetPrecomputedErrors())
        ASSERT_EQ(error, 0.0f);
    EXPECT_EQ(heightmap.GetMinMaxPatchHeights().size(), 2730u);
}

TEST_F(HeightmapTest, SetSizeScalesTheHighestSampleToTheHeightAndSpacesSamples)
{
    heightmap.SetResolution(513);
    heightmap.SetSize(Vector3f(512.0f, 600.0f, 512.0f));
    const float top = 1.0f;
    ASSERT_TRUE(heightmap.SetHeights(10, 20, 1, 1, &top, false));
    EXPECT_EQ(heightmap.GetRawHeight(10, 20), 32766);
    EXPECT_FLOAT_EQ(heightmap.GetHeight(10, 20), 600.0f);
    EXPECT_EQ(heightmap.GetScale(), Vector3f(1.0f, 600.0f, 1.0f));
    EXPECT_EQ(heightmap.GetSize(), Vector3f(512.0f, 600.0f, 512.0f));
}

// 0.5 * 32766 is exactly 16383. NaN is stored as 0 and comes last, so the read after the loop
// finds 0.
TEST_F(HeightmapTest, SetHeightsRoundsAndClampsNormalizedValues)
{
    heightmap.SetResolution(33);
    const struct
    {
        float value;
        int16_t stored;
    } cases[] = {{1.2f, 32766}, {-0.1f, 0},    {0.5f, 16383},
                 {0.0f, 0},     {1.0f, 32766}, {std::numeric_limits<float>::quiet_NaN(), 0}};
    for (const auto& c : cases)
    {
        ASSERT_TRUE(heightmap.SetHeights(3, 4, 1, 1, &c.value, false));
        EXPECT_EQ(heightmap.GetRawHeight(3, 4), c.stored) << c.value;
    }
    float back = 0.0f;
    ASSERT_TRUE(heightmap.GetHeights(3, 4, 1, 1, &back));
    EXPECT_FLOAT_EQ(back, 0.0f);
}

TEST_F(HeightmapTest, RectanglesOutsideTheGridAreRefusedAndWriteNothing)
{
    heightmap.SetResolution(33);
    const std::vector<float> ones(34 * 34, 1.0f);
    // The start 2147483647 would overflow a 32-bit x + w. The empty rectangle at the end counts as
    // inside.
    const struct
    {
        int32_t x, y, w, h;
        bool inside;
    } cases[] = {{0, 0, 33, 33, true}, {32, 32, 1, 1, true},         {0, 0, 34, 33, false}, {0, 0, 33, 34, false},
                 {-1, 0, 2, 2, false}, {0, -1, 2, 2, false},         {0, 0, -1, 2, false},  {0, 0, 2, -1, false},
                 {33, 0, 1, 1, false}, {2147483647, 0, 1, 1, false}, {0, 0, 0, 0, true}};
    for (const auto& c : cases)
    {
        // Each case needs a fresh flat grid: an accepted one leaves ones behind, which the zero
        // check of a refused case would take for a write.
        heightmap.SetResolution(33);
        EXPECT_EQ(heightmap.SetHeights(c.x, c.y, c.w, c.h, ones.data(), false), c.inside)
            << c.x << " " << c.y << " " << c.w << " " << c.h;
        if (!c.inside)
        {
            for (int16_t sample : heightmap.GetSamples())
                ASSERT_EQ(sample, 0);
        }
        std::vector<float> out(34 * 34, -1.0f);
        EXPECT_EQ(heightmap.GetHeights(c.x, c.y, c.w, c.h, out.data()), c.inside);
    }
}

// 0.25 * 32766 = 8191.5 rounds to 8192. The read at (-5, 1000) is clamped to (0, 32), the sample
// written.
TEST_F(HeightmapTest, HeightsReadClampedToTheGrid)
{
    heightmap.SetResolution(33);
    const float value = 0.25f;
    ASSERT_TRUE(heightmap.SetHeights(0, 32, 1, 1, &value, false));
    EXPECT_EQ(heightmap.GetRawHeight(-5, 1000), heightmap.GetRawHeight(0, 32));
    EXPECT_EQ(heightmap.GetRawHeight(-5, 1000), 8192);
}

// u and v span 32 cells, so tx / 32 is the place tx inside cell 0. In units of scale.y the first
// triangle gives 0.75 * 0.25 + 0.25 * 0.75 = 0.375, and both points tried on the second one give
// 0.5.
TEST_F(HeightmapTest, InterpolatedHeightsFollowTheTwoTrianglesOfACell)
{
    heightmap.SetResolution(33);
    // Distinct corners of cell (0, 0): h(0,0) = 0, h(1,0) = 0.25, h(0,1) = 0.5, h(1,1) = 1; last sample 0.75.
    const float corners[] = {0.0f, 0.25f};
    const float upper[] = {0.5f, 1.0f};
    ASSERT_TRUE(heightmap.SetHeights(0, 0, 2, 1, corners, false));
    ASSERT_TRUE(heightmap.SetHeights(0, 1, 2, 1, upper, false));
    const float last = 0.75f;
    ASSERT_TRUE(heightmap.SetHeights(32, 32, 1, 1, &last, false));
    const float h10 = heightmap.GetHeight(1, 0), h01 = heightmap.GetHeight(0, 1), h11 = heightmap.GetHeight(1, 1);

    EXPECT_FLOAT_EQ(heightmap.GetInterpolatedHeight(1.0f, 1.0f), heightmap.GetHeight(32, 32));
    // tx > ty: the first triangle (0,0), (1,0), (1,1).
    const float tx = 0.75f, ty = 0.25f;
    EXPECT_NEAR(heightmap.GetInterpolatedHeight(tx / 32.0f, ty / 32.0f), tx * h10 + ty * (h11 - h10), 1e-5f);
    // tx = ty: the second triangle (0,0), (0,1), (1,1).
    const float t = 0.5f;
    EXPECT_NEAR(heightmap.GetInterpolatedHeight(t / 32.0f, t / 32.0f), t * (h11 - h01) + t * h01, 1e-5f);
    EXPECT_NEAR(heightmap.GetInterpolatedHeight(0.25f / 32.0f, 0.75f / 32.0f), 0.25f * (h11 - h01) + 0.75f * h01,
                1e-5f);
}

// With spacing 1 and height 10 the ramp rises 10 / 32 = 0.3125 a sample, so the normal before
// normalizing is (-2.5, 5, 0) and the steepness atan(0.5), about 26.6 degrees.
TEST_F(HeightmapTest, AFlatMapIsLevelAndSlopesTiltTheSobelNormal)
{
    heightmap.SetResolution(33);
    heightmap.SetSize(Vector3f(32.0f, 10.0f, 32.0f));
    EXPECT_EQ(heightmap.GetInterpolatedNormal(0.3f, 0.7f), Vector3f(0.0f, 1.0f, 0.0f));
    EXPECT_EQ(heightmap.GetSteepness(0.3f, 0.7f), 0.0f);

    // A ramp rising 1/32 of the height per sample along x: dx = 4 x 2 samples' rise, y stays 5 before normalizing.
    FillHeightmapSamples(heightmap, [](int32_t x, int32_t) { return static_cast<float>(x) / 32.0f; });
    const Vector3f normal = heightmap.GetInterpolatedNormal(0.5f, 0.5f);
    const float rise = heightmap.GetHeight(17, 16) - heightmap.GetHeight(16, 16);
    const Vector3f expected = Normalize(Vector3f(-8.0f * rise, 5.0f, 0.0f));
    EXPECT_NEAR(normal.x, expected.x, 1e-3f);
    EXPECT_NEAR(normal.y, expected.y, 1e-3f);
    EXPECT_NEAR(normal.z, 0.0f, 1e-6f);
    EXPECT_NEAR(heightmap.GetSteepness(0.5f, 0.5f), std::acos(expected.y) * 180.0f / 3.14159265f, 0.1f);
}

// Level 1 starts at index 64 with 4 patches a row, so (3, 3) is 64 + 3 * 4 + 3 = 79; level 2
// starts at 80. A size of 256 by 128 over 128 cells gives spacings 2 and 1, hence the factor 2 on
// x in the bounds.
TEST_F(HeightmapTest, PatchIndicesAndBoundsFollowTheLevels)
{
    heightmap.SetResolution(129); // 3 levels: 64 + 16 + 4 + 1 patches
    heightmap.SetSize(Vector3f(256.0f, 100.0f, 128.0f));
    ASSERT_EQ(heightmap.GetLevels(), 3);
    const struct
    {
        int32_t px, py, level, index;
    } cases[] = {{0, 0, 0, 0},  {7, 0, 0, 7},  {0, 1, 0, 8},  {7, 7, 0, 63},
                 {0, 0, 1, 64}, {3, 3, 1, 79}, {1, 1, 2, 83}, {0, 0, 3, 84}};
    for (const auto& c : cases)
        EXPECT_EQ(heightmap.PatchIndex(c.px, c.py, c.level), c.index) << c.px << " " << c.py << " " << c.level;
    EXPECT_EQ(heightmap.GetPatchCount(), 85);

    const float top = 0.5f;
    ASSERT_TRUE(heightmap.SetHeights(40, 20, 1, 1, &top, false));
    // Sample (40, 20) lies in level-1 patch (1, 0), which spans 32 samples from (32, 0).
    const AABB bounds = heightmap.GetPatchBounds(1, 0, 1);
    EXPECT_EQ(bounds.GetMin(), Vector3f(32.0f * 2.0f, 0.0f, 0.0f));
    EXPECT_NEAR(bounds.GetMax().x, 64.0f * 2.0f, 1e-4f);
    EXPECT_NEAR(bounds.GetMax().y, 50.0f, 1e-2f);
    EXPECT_NEAR(bounds.GetMax().z, 32.0f, 1e-4f);
    EXPECT_EQ(heightmap.GetPatchBounds(0, 3, 1).GetMax().y, 0.0f);
    // Level 0 is drawn at full resolution; coarser levels miss the peak halfway to their next grid point.
    EXPECT_EQ(heightmap.GetPatchError(2, 1, 0), 0.0f);
    // Level 1 keeps every second sample, the peak among them. Halfway to the next kept sample its
    // surface is at half the peak's height, while the ground there is 0.
    EXPECT_NEAR(heightmap.GetPatchError(1, 0, 1), 0.5f * heightmap.GetHeight(40, 20), 1e-2f);
    // y = 20 is no multiple of 8, so level 3 leaves the peak out and its error is the full height.
    EXPECT_NEAR(heightmap.GetPatchError(0, 0, 3), heightmap.GetHeight(40, 20), 1e-2f) << "8 apart: a lone peak";
    EXPECT_EQ(heightmap.GetPatchError(0, 3, 1), 0.0f);
}

// 65 samples a side make 16 + 4 + 1 patches. The block at 5 ... 6 lies in the first patch of each
// level, which has index 0, 16 and 20.
TEST_F(HeightmapTest, DelayedPatchErrorsWaitForTheUpdateWhichListsFinerLevelsFirst)
{
    heightmap.SetResolution(65); // 2 levels
    heightmap.SetSize(Vector3f(64.0f, 10.0f, 64.0f));
    const float values[] = {1.0f, 1.0f, 1.0f, 1.0f};
    ASSERT_TRUE(heightmap.SetHeights(5, 5, 2, 2, values, true));
    const float inf = std::numeric_limits<float>::infinity();
    EXPECT_EQ(heightmap.GetPatchError(0, 0, 0), inf);
    EXPECT_EQ(heightmap.GetPatchError(0, 0, 1), inf);
    EXPECT_EQ(heightmap.GetPatchError(0, 0, 2), inf);
    EXPECT_EQ(heightmap.GetPatchError(3, 3, 0), 0.0f) << "far patches are not affected";

    // The stale entry shows that the update clears the list before filling it.
    std::vector<int32_t> updated = {99};
    heightmap.UpdateDelayedPatchErrors(updated);
    EXPECT_EQ(updated, (std::vector<int32_t>{0, 16, 20})) << "level 0, then level 1, then the whole grid";
    for (float error : heightmap.GetPrecomputedErrors())
        EXPECT_NE(error, inf);
    // The coarsest level keeps samples 4 apart, so the raised ones at 5 and 6 fall between 4 and
    // 8.
    EXPECT_GT(heightmap.GetPatchError(0, 0, 2), 0.0f);
    heightmap.UpdateDelayedPatchErrors(updated);
    EXPECT_TRUE(updated.empty());
}

// No resolution is set, so the grid has no samples and no patches; an empty rectangle fits even
// then, with a null values pointer.
TEST_F(HeightmapTest, AGridNeverSizedTakesEmptyChangesAndAnswersQueriesWithoutPatchData)
{
    EXPECT_FALSE(heightmap.IsConsistent());
    EXPECT_TRUE(heightmap.SetHeights(0, 0, 0, 0, nullptr, false));
    heightmap.SetSize(Vector3f(10.0f, 10.0f, 10.0f));
    std::vector<int32_t> updated = {7};
    heightmap.UpdateDelayedPatchErrors(updated);
    EXPECT_TRUE(updated.empty());
    EXPECT_EQ(heightmap.GetInterpolatedHeight(0.5f, 0.5f), 0.0f);
    EXPECT_EQ(heightmap.GetPatchError(0, 0, 0), 0.0f);
    EXPECT_TRUE(heightmap.GetPrecomputedErrors().empty());
}

// The smallest grid has one level: 4 patches and the one above them make 5 errors. Validating it
// again must neither fail nor log, since the repair left it consistent.
TEST_F(HeightmapTest, ADamagedGridIsResetOnceToTheSmallestFlatOne)
{
    ScopedLogRecorder log;
    heightmap.SetResolution(65);
    EXPECT_TRUE(heightmap.ValidateAfterRead());
    EXPECT_TRUE(log.Entries().empty());

    Heightmap empty(nullptr);
    EXPECT_FALSE(empty.ValidateAfterRead());
    ASSERT_EQ(log.Entries().size(), 1u);
    EXPECT_EQ(empty.GetWidth(), 33);
    EXPECT_EQ(empty.GetLevels(), 1);
    EXPECT_EQ(empty.GetSamples().size(), 33u * 33u);
    EXPECT_EQ(empty.GetPrecomputedErrors().size(), 5u);
    EXPECT_TRUE(empty.ValidateAfterRead());
    EXPECT_EQ(log.Entries().size(), 1u);
}
