/*
 * These tests check the terrain index lists for all 16 edge masks, using the vertex numbering 17 *
 * i + j to turn each index back into a grid position. The helpers measure winding, coverage and
 * skipped vertices on the plain triangle list from BuildTerrainPatchIndices. The strip test then
 * expands what GetTerrainPatchIndices returns and compares it with that list, so the strips rest
 * on the geometry checked before.
 */
#include "Runtime/Terrain/TerrainIndexGenerator.h"

#include "Runtime/Filters/Mesh/MeshUtility.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <vector>

namespace
{
    // Twice the signed area of the triangle starting at t, in the (i, j) plane. The list 0, 1, 17
    // is (0,0), (0,1), (1,0) and gives 0 * 0 - 1 * 1 = -1, the sign the lists must keep; a
    // degenerate triangle gives 0.
    int SignedArea(const std::vector<uint32_t>& list, size_t t)
    {
        const int ai = list[t] / kTerrainPatchSide, aj = list[t] % kTerrainPatchSide;
        const int bi = list[t + 1] / kTerrainPatchSide, bj = list[t + 1] % kTerrainPatchSide;
        const int ci = list[t + 2] / kTerrainPatchSide, cj = list[t + 2] % kTerrainPatchSide;
        return (bi - ai) * (cj - aj) - (bj - aj) * (ci - ai);
    }

    /// Twice the area each unit quad of the grid receives, sampled at the quad's four inner quarter points: a
    /// list that covers every quad once gives each sample exactly one triangle.
    std::map<std::pair<int, int>, int> CoverageAtQuarterPoints(const std::vector<uint32_t>& list)
    {
        std::map<std::pair<int, int>, int> hits;
        for (size_t t = 0; t < list.size(); t += 3)
        {
            double x[3], y[3];
            for (int k = 0; k < 3; ++k)
            {
                x[k] = list[t + k] / kTerrainPatchSide;
                y[k] = list[t + k] % kTerrainPatchSide;
            }
            for (int qi = 0; qi < 16 * 4; ++qi)
                for (int qj = 0; qj < 16 * 4; ++qj)
                {
                    // Points off every grid line and diagonal: (q + 0.37) / 4.
                    const double px = (qi + 0.37) / 4.0, py = (qj + 0.61) / 4.0;
                    double d[3];
                    for (int k = 0; k < 3; ++k)
                    {
                        const int n = (k + 1) % 3;
                        d[k] = (x[n] - x[k]) * (py - y[k]) - (y[n] - y[k]) * (px - x[k]);
                    }
                    // Either sign counts as inside, so coverage does not depend on winding, which
                    // SignedArea tests. A sample no triangle covers gets no map entry, so callers
                    // must check the map's size as well as its counts.
                    const bool inside = (d[0] < 0 && d[1] < 0 && d[2] < 0) || (d[0] > 0 && d[1] > 0 && d[2] > 0);
                    if (inside)
                        ++hits[{qi, qj}];
                }
        }
        return hits;
    }

    // True for an odd vertex on a side whose mask bit is clear. With mask 0, vertex 1 at (0, 1)
    // must not be used, while the corner (0, 0) is even and stays.
    bool OnStitchedEdge(int mask, int i, int j)
    {
        const bool oddAlongJ = (j % 2) == 1, oddAlongI = (i % 2) == 1;
        return ((mask & 1) == 0 && i == 0 && oddAlongJ) || ((mask & 2) == 0 && i == 16 && oddAlongJ) ||
               ((mask & 4) == 0 && j == 16 && oddAlongI) || ((mask & 8) == 0 && j == 0 && oddAlongI);
    }
} // namespace

TEST(TerrainIndexGenerator, EachStitchedEdgeRemovesEightTrianglesFromThePlainGrid)
{
    for (int mask = 0; mask < 16; ++mask)
    {
        // Set bits are full-resolution sides, so the rest are stitched. Each stitched side loses
        // its 8 odd vertices and one triangle with each: mask 5 has two such sides, hence 512 - 16
        // = 496 triangles.
        const int stitched = 4 - __builtin_popcount(static_cast<unsigned>(mask));
        EXPECT_EQ(BuildTerrainPatchIndices(mask).size(), static_cast<size_t>(3 * (512 - 8 * stitched)))
            << "mask " << mask;
    }
    EXPECT_EQ(BuildTerrainPatchIndices(15).size() / 3, 512u);
    EXPECT_EQ(BuildTerrainPatchIndices(0).size() / 3, 480u);
}

TEST(TerrainIndexGenerator, EveryListCoversEachQuadOnceWithOneWindingAndNoOddStitchedVertex)
{
    for (int mask = 0; mask < 16; ++mask)
    {
        SCOPED_TRACE(mask);
        const std::vector<uint32_t> list = BuildTerrainPatchIndices(mask);
        for (size_t t = 0; t < list.size(); t += 3)
            ASSERT_LT(SignedArea(list, t), 0) << "triangle " << t / 3;
        for (uint32_t index : list)
        {
            ASSERT_LT(index, static_cast<uint32_t>(kTerrainPatchVertexCount));
            EXPECT_FALSE(OnStitchedEdge(mask, index / kTerrainPatchSide, index % kTerrainPatchSide))
                << "vertex " << index;
        }
        const std::map<std::pair<int, int>, int> hits = CoverageAtQuarterPoints(list);
        // All 4096 samples present means no holes; a count of 1 for each means no overlaps.
        ASSERT_EQ(hits.size(), 64u * 64u);
        for (const auto& [point, count] : hits)
            ASSERT_EQ(count, 1) << point.first << ", " << point.second;
    }
}

TEST(TerrainIndexGenerator, EveryMaskBecomesOneStripThatDrawsItsList)
{
    for (int mask = 0; mask < 16; ++mask)
    {
        SCOPED_TRACE(mask);
        const TerrainPatchIndices indices = GetTerrainPatchIndices(mask);
        ASSERT_TRUE(indices.strip);
        ASSERT_GT(indices.count, 0);
        std::vector<uint32_t> triangles;
        Destripify(indices.indices, indices.count, triangles);
        std::vector<uint32_t> list = BuildTerrainPatchIndices(mask);
        ASSERT_EQ(triangles.size(), list.size());
        // The same triangles, each in the same winding (rotated to start at its smallest index).
        auto canonical = [](std::vector<uint32_t>& v)
        {
            std::multiset<std::vector<uint32_t>> set;
            for (size_t t = 0; t < v.size(); t += 3)
            {
                std::vector<uint32_t> tri{v[t], v[t + 1], v[t + 2]};
                // Rotation keeps the winding: 17, 0, 1 becomes 0, 1, 17, but the reversed 0, 17, 1
                // stays different. The multiset also keeps duplicates, so a triangle drawn twice
                // would show.
                std::rotate(tri.begin(), std::min_element(tri.begin(), tri.end()), tri.end());
                set.insert(tri);
            }
            return set;
        };
        EXPECT_EQ(canonical(triangles), canonical(list));
    }
}

TEST(TerrainIndexGenerator, OnlyTheLowFourBitsCountAndEntriesAreBuiltOnce)
{
    const TerrainPatchIndices zero = GetTerrainPatchIndices(0);
    const TerrainPatchIndices sixteen = GetTerrainPatchIndices(16);
    // 16 has no low bits and must share mask 0's entry, so the pointers themselves are compared,
    // not the contents.
    EXPECT_EQ(sixteen.indices, zero.indices);
    EXPECT_EQ(sixteen.count, zero.count);
    EXPECT_EQ(GetTerrainPatchIndices(5).indices, GetTerrainPatchIndices(5).indices);
    EXPECT_EQ(BuildTerrainPatchIndices(31), BuildTerrainPatchIndices(15));
}
