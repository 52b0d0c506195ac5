/*
 * Runs small index lists through the stripifier and checks exact strips for known lists and drawn
 * triangles for random grids. Strip takes a list through Init, Compute and Destroy and hands back
 * a copy; Drawn decodes that copy into a multiset of Canonical triangles, so neither the order of
 * triangles nor the first vertex matters when comparing. Two tests drive the class directly, to
 * check its state without a database and the raw face records.
 */
#include "Runtime/Geometry/TriangleStripifier.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <random>
#include <set>
#include <vector>

namespace
{
    // The strip stays empty unless Compute succeeded with a single strip, so a failure can't pass
    // for a known result.
    struct Outcome
    {
        bool initialised = false;
        bool computed = false;
        std::vector<uint32_t> strip;
    };

    Outcome Strip(const std::vector<uint32_t>& triangles)
    {
        TriangleStripifier stripifier;
        TriangleStripifier::InitParameters parameters;
        parameters.faceCount = static_cast<uint32_t>(triangles.size() / 3);
        parameters.indices32 = triangles.data();
        Outcome outcome;
        outcome.initialised = stripifier.Init(parameters);
        TriangleStripifier::Result result;
        // Compute runs even after a failed Init, which lets a test see that it fails too.
        outcome.computed = stripifier.Compute(result);
        // The result points into the stripifier, so the indices are copied out before Destroy.
        if (outcome.computed && result.stripCount == 1)
            outcome.strip.assign(result.indices, result.indices + result.stripLengths[0]);
        stripifier.Destroy();
        return outcome;
    }

    /// A triangle as the smallest rotation of its vertex order, so rotations compare equal.
    std::array<uint32_t, 3> Canonical(uint32_t a, uint32_t b, uint32_t c)
    {
        std::array<uint32_t, 3> best = {a, b, c};
        // (2, 0, 1) gives (0, 1, 2), while the reversed (0, 2, 1) stays as it is, so a flipped
        // winding is still noticed.
        for (const std::array<uint32_t, 3>& rotation :
             {std::array<uint32_t, 3>{b, c, a}, std::array<uint32_t, 3>{c, a, b}})
            best = std::min(best, rotation);
        return best;
    }

    /// The triangles a strip draws, with the alternating rule.
    std::multiset<std::array<uint32_t, 3>> Drawn(const std::vector<uint32_t>& strip)
    {
        std::multiset<std::array<uint32_t, 3>> drawn;
        // Adding to i rather than subtracting from the size keeps strips shorter than three
        // vertices from wrapping the unsigned bound.
        for (size_t i = 0; i + 2 < strip.size(); ++i)
        {
            uint32_t a = strip[i], b = strip[i + 1];
            const uint32_t c = strip[i + 2];
            if (a == b || b == c || a == c)
                continue;
            // In {3, 2, 1, 0} the window at 1 is (2, 1, 0), which the swap turns into (1, 2, 0), a
            // rotation of (0, 1, 2).
            if ((i & 1) != 0)
                std::swap(a, b);
            drawn.insert(Canonical(a, b, c));
        }
        return drawn;
    }
} // namespace

TEST(TriangleStripifier, KnownListsGiveTheirStrips)
{
    struct Case
    {
        const char* name;
        std::vector<uint32_t> triangles;
        std::vector<uint32_t> strip;
    };
    // Strips are compared as exact sequences, so another starting triangle or link fails even if
    // it draws the same. In "two apart" the entries 1, 5, 5 make five degenerate windows and put
    // (5, 3, 4) at position 6, an even one, so it keeps its order.
    const Case cases[] = {
        {"one triangle", {10, 11, 12}, {12, 10, 11}},
        {"two agreeing", {0, 1, 2, 2, 1, 3}, {3, 2, 1, 0}},
        {"two wound against each other", {0, 1, 2, 1, 2, 3}, {3, 2, 1, 0}},
        {"two apart", {0, 1, 2, 3, 4, 5}, {2, 0, 1, 1, 5, 5, 5, 3, 4}},
        {"five", {2, 6, 5, 3, 7, 6, 0, 1, 4, 1, 2, 5, 1, 5, 4}, {6, 3, 7, 7, 0, 0, 4, 1, 5, 2, 6}},
    };
    for (const Case& c : cases)
    {
        const Outcome outcome = Strip(c.triangles);
        EXPECT_TRUE(outcome.initialised) << c.name;
        EXPECT_TRUE(outcome.computed) << c.name;
        EXPECT_EQ(outcome.strip, c.strip) << c.name;
    }
}

TEST(TriangleStripifier, ThreeTrianglesOnOneEdgeFailInitAndCompute)
{
    const Outcome outcome = Strip({0, 1, 2, 1, 0, 3, 0, 1, 4});
    EXPECT_FALSE(outcome.initialised);
    EXPECT_FALSE(outcome.computed);
}

TEST(TriangleStripifier, ComputeWithoutDatabaseFailsAndDestroyIsRepeatable)
{
    TriangleStripifier stripifier;
    TriangleStripifier::Result result;
    EXPECT_FALSE(stripifier.Compute(result));
    stripifier.Destroy();
    stripifier.Destroy();
    EXPECT_FALSE(stripifier.Compute(result));
    EXPECT_TRUE(stripifier.GetFaceRecords().empty());
}

TEST(TriangleStripifier, SixteenBitTriplesAreReadWhenGiven)
{
    const uint16_t triangles[6] = {0, 1, 2, 2, 1, 3};
    TriangleStripifier stripifier;
    TriangleStripifier::InitParameters parameters;
    parameters.faceCount = 2;
    parameters.indices16 = triangles;
    ASSERT_TRUE(stripifier.Init(parameters));
    const std::vector<uint32_t>& faces = stripifier.GetFaceRecords();
    ASSERT_EQ(faces.size(), 12u);
    // Face 0's edge 2 (1, 2) meets face 1's edge 0 (2, 1).
    EXPECT_EQ(faces[5], 1u | (0u << 30));
    // Word 9 is face 1's link for edge 0, at 1 * 6 + 3, and points back to edge 2 of face 0.
    EXPECT_EQ(faces[9], 0u | (2u << 30));
    EXPECT_EQ(faces[3], 0xFFFFFFFFu);
}

TEST(TriangleStripifier, RandomConsistentGridsComeOutWhole)
{
    // Grids of quads, each split along a random diagonal, all wound the same way: every triangle must be drawn
    // once, as a rotation of its own vertex order.
    std::mt19937 random(1234);
    for (int trial = 0; trial < 40; ++trial)
    {
        const uint32_t width = 1 + random() % 9;
        const uint32_t height = 1 + random() % 9;
        std::vector<uint32_t> triangles;
        for (uint32_t y = 0; y < height; ++y)
            for (uint32_t x = 0; x < width; ++x)
            {
                // For a single quad the corners are 0, 1, 2, 3. The two triangles share edge 0-3
                // or 1-2 and run along it in opposite directions, so their winding agrees.
                const uint32_t a = y * (width + 1) + x, b = a + 1, c = a + width + 1, d = c + 1;
                if (random() % 2 == 0)
                    triangles.insert(triangles.end(), {a, b, d, a, d, c});
                else
                    triangles.insert(triangles.end(), {a, b, c, b, d, c});
            }
        const Outcome outcome = Strip(triangles);
        ASSERT_TRUE(outcome.computed) << trial;
        // A multiset also catches a triangle drawn twice, which a set would hide.
        std::multiset<std::array<uint32_t, 3>> expected;
        for (size_t i = 0; i < triangles.size(); i += 3)
            expected.insert(Canonical(triangles[i], triangles[i + 1], triangles[i + 2]));
        EXPECT_EQ(Drawn(outcome.strip), expected) << "grid " << width << "x" << height;
    }
}
