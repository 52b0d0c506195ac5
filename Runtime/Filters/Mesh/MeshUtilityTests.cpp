/*
 * Checks the geometry helpers on inputs small enough to work out by hand: strip counting and
 * unrolling, building a strip, vertex normals, and the choice between vector and scalar vertex
 * transforms. Where a function writes to a vector, the tests put a marker value in first to tell
 * appending, replacing and leaving alone apart. The drawing functions are not exercised.
 */
#include "Runtime/Filters/Mesh/MeshUtility.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

TEST(MeshUtility, StripsCountAndUnrollTheirTriangles)
{
    struct Case
    {
        std::vector<uint16_t> strip;
        int triangles;
        std::vector<uint32_t> list;
    };
    // The cases are a strip with a repeated index, one whose second window needs its winding
    // turned, and one too short for a triangle.
    const Case cases[] = {
        {{0, 1, 2, 2, 3}, 1, {0, 1, 2}},
        {{0, 1, 2, 3}, 2, {0, 1, 2, 2, 1, 3}},
        {{0, 1}, 0, {}},
    };
    for (const Case& c : cases)
    {
        const int count = static_cast<int>(c.strip.size());
        EXPECT_EQ(CountTrianglesInStrip(c.strip.data(), count), c.triangles);
        const std::vector<uint32_t> wide(c.strip.begin(), c.strip.end());
        EXPECT_EQ(CountTrianglesInStrip(wide.data(), count), c.triangles);
        std::vector<uint32_t> out = {99};
        Destripify(c.strip.data(), count, out);
        std::vector<uint32_t> expected = {99};
        expected.insert(expected.end(), c.list.begin(), c.list.end());
        EXPECT_EQ(out, expected) << "entries already there stay in front";
    }
}

TEST(MeshUtility, StripifyReplacesTheListOnlyOnSuccess)
{
    const uint32_t list[6] = {0, 1, 2, 2, 1, 3};
    std::vector<uint32_t> out = {7};
    ASSERT_TRUE(Stripify(list, 6, out));
    // Unrolled again, 3, 2, 1, 0 gives (3, 2, 1) and the turned window (1, 2, 0). These are
    // rotations of (2, 1, 3) and (0, 1, 2), so both faces keep their winding.
    EXPECT_EQ(out, (std::vector<uint32_t>{3, 2, 1, 0}));
    // Three triangles meet at the edge 0-1, while neighbouring windows of a strip share an edge
    // between two, so this list does not come back as a single strip.
    const uint32_t fan[9] = {0, 1, 2, 1, 0, 3, 0, 1, 4};
    out = {7};
    EXPECT_FALSE(Stripify(fan, 9, out));
    EXPECT_EQ(out, (std::vector<uint32_t>{7}));
}

TEST(MeshUtility, ComputeVertexNormalsLeavesUnusedVerticesZero)
{
    const Vector3f positions[4] = {{0, 0, 0}, {2, 0, 0}, {0, 2, 0}, {5, 5, 5}};
    const uint32_t triangles[3] = {0, 1, 2};
    Vector3f normals[4];
    ComputeVertexNormals(positions, triangles, 4, 1, normals);
    // The edges (2, 0, 0) and (0, 2, 0) cross to (0, 0, 4), which normalises to (0, 0, 1). Vertex
    // 3 is in no triangle.
    EXPECT_EQ(normals[0], Vector3f(0, 0, 1));
    EXPECT_EQ(normals[2], Vector3f(0, 0, 1));
    EXPECT_EQ(normals[3], Vector3f(0, 0, 0));
}

TEST(MeshUtility, TransformVerticesStridedPicksItsPath)
{
    // One interleaved vertex: position, normal, colour, uv0, uv1, tangent.
    struct Vertex
    {
        float position[3] = {1, 2, 3};
        float normal[3] = {0, 1, 0};
        uint32_t color = 0x11223344u;
        float uv0[2] = {0.25f, 0.5f};
        float uv1[2] = {0.75f, 1.0f};
        float tangent[4] = {1, 0, 0, -1};
    };
    Vertex vertices[2];
    const int stride = sizeof(Vertex);
    Matrix4x4f matrix;
    // A pure translation separates points from directions: x goes from 1 to 11, while the normal
    // must stay (0, 1, 0).
    matrix.SetTranslate(Vector3f(10, 0, 0));

    float out[2 * 17] = {};
    StridedTransformPath path =
        TransformVerticesStrided(vertices[0].position, vertices[0].normal, &vertices[0].color, vertices[0].uv0,
                                 vertices[0].uv1, nullptr, out, matrix, 2, stride);
    EXPECT_EQ(path.copiedWords, 5);
    EXPECT_EQ(path.routine, 1 * 6 + 5) << "the vector XYZN routine with k = 5";
    EXPECT_EQ(out[0], 11.0f);
    EXPECT_EQ(out[4], 1.0f) << "normal y";
    EXPECT_EQ(out[9], 0.75f) << "uv1 u";
    // Each record holds 3 position, 3 normal, 1 colour and 4 uv words, so the second one starts at
    // word 11.
    EXPECT_EQ(out[11 + 0], 11.0f) << "second record";

    float scalar[2 * 9] = {};
    path = TransformVerticesStrided(vertices[0].position, nullptr, &vertices[0].color, nullptr, vertices[0].uv1,
                                    nullptr, scalar, matrix, 2, stride);
    EXPECT_EQ(path.routine, -1) << "colours and uv1 without uv0 are not contiguous";
    EXPECT_EQ(path.copiedWords, 3);
    EXPECT_EQ(scalar[0], 11.0f);
    uint32_t color = 0;
    std::memcpy(&color, &scalar[3], 4);
    EXPECT_EQ(color, 0x11223344u);
    EXPECT_EQ(scalar[4], 0.75f);
    // Without normal and uv0 a record is 3 + 1 + 2 = 6 words.
    EXPECT_EQ(scalar[6 + 0], 11.0f) << "second vertex";

    path = TransformVerticesStrided(vertices[0].position, nullptr, nullptr, nullptr, nullptr, vertices[0].tangent, out,
                                    matrix, 1, stride);
    EXPECT_EQ(path.routine, -1) << "a tangent without a normal";
    EXPECT_EQ(out[3], 1.0f);
    // The tangent directly follows the three position floats, so its w lands at 3 + 3 = 6.
    EXPECT_EQ(out[6], -1.0f) << "tangent w";
}
