// Compressed meshes: what each level keeps of every channel, the stored form a compressed mesh is written in and
// read back from, and streams that do not describe one mesh refused with their reason.

#include "Runtime/Filters/Mesh/CompressedMesh.h"

#include "Runtime/BaseClasses/ObjectTestSupport.h"
#include "Runtime/Filters/Mesh/LodMesh.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "tests/FuzzSeedFiles.h"
#include "tests/LogRecorder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace
{
    /// A quad of four vertices with every channel, spread over known ranges.
    Mesh* CompressedTestQuad(bool skinned)
    {
        // The caller owns the mesh and gives it back with Object::DeleteWithAllocator.
        Mesh* mesh = ObjectTest::Create<Mesh>(Mesh::kClassID);
        const Vector3f positions[4] = {{-3, -1, 0.25f}, {5, -1, 0}, {-3, 2, 0}, {5, 2, -0.5f}};
        mesh->SetVertices(positions, 4);
        // s * s + s * s is 1, so the vectors built from it have unit length, as rebuilding z from
        // x and y requires.
        const float s = std::sqrt(0.5f);
        // z is never 0 here and takes both signs, so a lost or swapped sign bit shows in the
        // comparison.
        const Vector3f normals[4] = {{0, 0, -1}, {s, 0, -s}, {0, s, s}, {0.6f, 0.0f, 0.8f}};
        mesh->SetNormals(normals, 4);
        const Vector4f tangents[4] = {{1, 0, 0, 1}, {0, 1, 0, -1}, {s, 0, s, 1}, {0, -s, -s, -1}};
        mesh->SetTangents(tangents, 4);
        const Vector2f uv[4] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
        mesh->SetUV(uv, 4);
        // Differs from the first set in values and spread, so that reading UV1 from the wrong half
        // of the shared vector cannot go unnoticed.
        const Vector2f uv1[4] = {{0.25f, 0.5f}, {0.75f, 0.5f}, {0.25f, 0.625f}, {0.75f, 0.625f}};
        mesh->SetUV1(uv1, 4);
        const uint32_t indices[6] = {0, 2, 1, 1, 2, 3};
        mesh->SetIndices(indices, 6, 0, false);
        if (skinned)
        {
            // One vertex for each path through PackSkin: a single full weight, two weights that
            // need a remainder, four weights with the last implied, and none at all.
            const BoneInfluence weights[4] = {{{1, 0, 0, 0}, {0, 0, 0, 0}},
                                              {{0.5f, 0.5f, 0, 0}, {0, 1, 0, 0}},
                                              {{0.4f, 0.3f, 0.2f, 0.1f}, {3, 2, 1, 0}},
                                              {{0, 0, 0, 0}, {2, 0, 0, 0}}};
            mesh->SetBoneWeights(weights, 4);
            Matrix4x4f poses[4];
            mesh->SetBindPoses(poses, 4);
        }
        return mesh;
    }

    /// Written with the level and read back into a new mesh.
    Mesh* CompressedRoundTrip(Mesh& mesh, int level, std::vector<uint8_t>* bytesOut = nullptr)
    {
        // This changes the caller's mesh, which keeps the level afterwards; a later round trip
        // sets its own.
        mesh.SetMeshCompression(static_cast<uint8_t>(level));
        std::vector<uint8_t> bytes;
        WriteObjectToMemory(mesh, bytes, 0);
        Mesh* loaded = ObjectTest::Create<Mesh>(Mesh::kClassID);
        // An EXPECT lets the helper go on after a failed read, so the caller still gets a mesh to
        // inspect and delete.
        EXPECT_TRUE(ReadObjectFromMemory(*loaded, bytes, 0));
        if (bytesOut != nullptr)
            *bytesOut = bytes;
        return loaded;
    }

    /// The quantisation step of bits over the range, with room for the rounding of the unpacking.
    float QuantisationStep(float range, int bits)
    {
        // Allows a whole step, so either rounding or cutting passes. For positions, a range of 8
        // in 20 bits gives 8 / 1048575 * 1.01, about 0.0000077; for unit vectors, 2 in 8 bits
        // gives 2 / 255 * 1.01, about 0.0079.
        return range / static_cast<float>((1u << bits) - 1) * 1.01f;
    }
} // namespace

TEST(CompressedMesh, EveryLevelKeepsEachChannelWithinItsQuantisation)
{
    ObjectTest::StartClassRegistry();
    for (int level : {1, 2, 3})
    {
        SCOPED_TRACE(level);
        Mesh* mesh = CompressedTestQuad(false);
        Mesh* loaded = CompressedRoundTrip(*mesh, level);
        // An ASSERT, because the loops below index four vertices and six indices and would read
        // past a shorter mesh.
        ASSERT_EQ(loaded->GetVertexCount(), 4);
        ASSERT_EQ(loaded->GetIndexCount(), 6u);
        // Indices are compared exactly: integers are packed with enough bits for the largest, not
        // quantised.
        for (uint32_t i = 0; i < 6; ++i)
            EXPECT_EQ(loaded->GetIndex(i), mesh->GetIndex(i));

        struct Channel
        {
            const char* name;
            float range;
            int bits;
        };
        // One range for all three position axes (-3 .. 5); texture coordinates over 0 .. 1 for both sets with
        // 16 bits; normals and tangents over their x and y spread (-1 .. 1 at most) with 8 bits.
        const Channel positions = {"positions", 8.0f, 20};
        const Channel uv = {"texture coordinates", 1.0f, 16};
        const Channel unit = {"normals and tangents", 2.0f, 8};
        for (int v = 0; v < 4; ++v)
        {
            const size_t i = static_cast<size_t>(v);
            const Vector3f& p = loaded->GetVertices()[i];
            const Vector3f& q = mesh->GetVertices()[i];
            // Reads x, y and z as three consecutive floats, so one tolerance covers all axes; they
            // share one range in the packed vector.
            for (int c = 0; c < 3; ++c)
                EXPECT_NEAR((&p.x)[c], (&q.x)[c], QuantisationStep(positions.range, positions.bits)) << positions.name;
            EXPECT_NEAR(loaded->GetUV()[i].x, mesh->GetUV()[i].x, QuantisationStep(uv.range, uv.bits)) << uv.name;
            EXPECT_NEAR(loaded->GetUV1()[i].y, mesh->GetUV1()[i].y, QuantisationStep(uv.range, uv.bits)) << uv.name;
            // z comes back from x and y: a step in them moves z by at most about sqrt of it near the rim.
            const Vector3f& n = loaded->GetNormals()[i];
            const Vector3f& m = mesh->GetNormals()[i];
            EXPECT_NEAR(n.x, m.x, QuantisationStep(unit.range, unit.bits)) << unit.name;
            EXPECT_NEAR(n.y, m.y, QuantisationStep(unit.range, unit.bits)) << unit.name;
            // One step of 2 / 255 at x = 1 leaves x near 0.992, and the rebuilt z is then about
            // 0.125 in place of 0. The tolerance sits just above that.
            EXPECT_NEAR(n.z, m.z, 0.15f) << unit.name;
            EXPECT_EQ(n.z > 0.0f, m.z > 0.0f) << "the sign of z is kept apart";
            const Vector4f& t = loaded->GetTangents()[i];
            const Vector4f& u = mesh->GetTangents()[i];
            EXPECT_NEAR(t.x, u.x, QuantisationStep(unit.range, unit.bits)) << unit.name;
            // Exact, since w is rebuilt from its own bit as 1 or -1 and the quad uses no other
            // values.
            EXPECT_EQ(t.w, u.w) << "the tangent's handedness";
        }
        Object::DeleteWithAllocator(loaded);
        Object::DeleteWithAllocator(mesh);
    }
}

TEST(CompressedMesh, WeightsAreStoredInThirtyFirstsThatSumToOne)
{
    ObjectTest::StartClassRegistry();
    // The skinned quad brings the four weight cases that the expected table follows in the same
    // order.
    Mesh* mesh = CompressedTestQuad(true);
    Mesh* loaded = CompressedRoundTrip(*mesh, 1);
    ASSERT_EQ(loaded->GetBoneWeights().size(), 4u);
    struct Expected
    {
        float weight[4];
        int32_t bone[4];
    };
    // (0.5, 0.5) stores 15 and 15, then the last takes the 1 left; four weights store three and imply the
    // fourth; a vertex without weights gets all on its first bone.
    const Expected expected[4] = {{{1, 0, 0, 0}, {0, 0, 0, 0}},
                                  {{15.0f / 31, 16.0f / 31, 0, 0}, {0, 1, 0, 0}},
                                  {{12.0f / 31, 9.0f / 31, 6.0f / 31, 4.0f / 31}, {3, 2, 1, 0}},
                                  {{1, 0, 0, 0}, {2, 0, 0, 0}}};
    for (size_t v = 0; v < 4; ++v)
    {
        for (int j = 0; j < 4; ++j)
        {
            // The tolerance covers float rounding of n/31 and nothing more: a weight one step off
            // would differ by about 0.032.
            EXPECT_NEAR(loaded->GetBoneWeights()[v].weight[j], expected[v].weight[j], 1e-6f) << v << " " << j;
            // The bone of an unused slot is not stored, so there is nothing to compare where the
            // expected weight is 0.
            if (expected[v].weight[j] != 0.0f)
            {
                EXPECT_EQ(loaded->GetBoneWeights()[v].boneIndex[j], expected[v].bone[j]) << v << " " << j;
            }
        }
    }
    EXPECT_EQ(loaded->GetBindPoses().size(), 4u) << "bind poses are stored in full";
    Object::DeleteWithAllocator(loaded);
    Object::DeleteWithAllocator(mesh);
}

TEST(CompressedMesh, TheStoredFormHoldsNoPlainChannels)
{
    ObjectTest::StartClassRegistry();
    Mesh* mesh = CompressedTestQuad(false);
    std::vector<uint8_t> plainBytes;
    std::vector<uint8_t> compressedBytes;
    // Just the written bytes matter here, so the mesh read back is deleted at once. Level 0 gives
    // the plain form to measure against.
    Object::DeleteWithAllocator(CompressedRoundTrip(*mesh, 0, &plainBytes));
    Object::DeleteWithAllocator(CompressedRoundTrip(*mesh, 1, &compressedBytes));
    // Positions alone take 48 bytes plain; packed with 20 bits they take 30.
    EXPECT_LT(compressedBytes.size(), plainBytes.size());

    // Packing directly shows the item counts and bit sizes, which the written bytes do not reveal.
    CompressedMesh packed;
    packed.Compress(*mesh, 1);
    // Four vertices of three floats.
    EXPECT_EQ(packed.m_Vertices.GetNumItems(), 12u);
    EXPECT_EQ(packed.m_Vertices.GetBitSize(), 20);
    // Four vertices times two floats times two sets.
    EXPECT_EQ(packed.m_UV.GetNumItems(), 16u) << "both sets in one vector";
    EXPECT_EQ(packed.m_UV.GetBitSize(), 16) << "a range of 1 keeps the 16 bits";
    EXPECT_EQ(packed.m_Normals.GetBitSize(), 8);
    EXPECT_EQ(packed.m_NormalSigns.GetNumItems(), 4u);
    // Two signs for each of four tangents, z and w, where a normal has one.
    EXPECT_EQ(packed.m_TangentSigns.GetNumItems(), 8u);
    EXPECT_EQ(packed.m_Triangles.GetBitSize(), 2) << "indices up to 3 take 2 bits";
    // Compress never fills this vector, and this quad has no poses either.
    EXPECT_EQ(packed.m_BindPoses.GetNumItems(), 0u);
    Object::DeleteWithAllocator(mesh);
}

TEST(CompressedMesh, OnlyASecondTextureSetIsDroppedWithTheMessage)
{
    ObjectTest::StartClassRegistry();
    Mesh* mesh = ObjectTest::Create<Mesh>(Mesh::kClassID);
    const Vector3f positions[3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    mesh->SetVertices(positions, 3);
    const Vector2f uv1[3] = {{0, 0}, {1, 0}, {0, 1}};
    mesh->SetUV1(uv1, 3);
    // Has to exist before Compress runs, or the message would be missed.
    ScopedLogRecorder log;
    CompressedMesh packed;
    packed.Compress(*mesh, 2);
    EXPECT_EQ(packed.m_UV.GetNumItems(), 0u);
    // The text must match the one in Compress letter for letter, its spelling included.
    EXPECT_EQ(log.Count("Mesh compression doesn't work on Meshes wich only have a UV1 channel but no UV0 channel. "
                        "UVs will be dropped."),
              1);
    Object::DeleteWithAllocator(mesh);
}

TEST(CompressedMesh, StreamsThatDoNotDescribeOneMeshAreRefusedWithTheirReason)
{
    ObjectTest::StartClassRegistry();
    // Skinned, so that the weight case has weights whose bones can be taken away.
    Mesh* quad = CompressedTestQuad(true);
    CompressedMesh good;
    good.Compress(*quad, 1);
    struct Case
    {
        const char* what;
        // A plain function pointer, so the lambdas in the table cannot capture anything; each
        // changes the one vector it names.
        void (*spoil)(CompressedMesh&);
        const char* reason;
    };
    // DecompressInto reports the first check that fails, so each case leaves the checks before its
    // own satisfied; otherwise another reason would come back.
    const Case cases[] = {
        {"positions of half a vertex",
         [](CompressedMesh& m)
         {
             // 4 values leave a remainder of 1 when divided by 3.
             const float p[4] = {0, 1, 2, 3};
             m.m_Vertices.StoreFloatItems(p, 4, 20, false);
         },
         "the positions are not whole vertices"},
        {"an index past the vertices",
         [](CompressedMesh& m)
         {
             // The quad has 4 vertices, so 9 is out of range while the counts still fit.
             const uint32_t i[3] = {0, 1, 9};
             m.m_Triangles.StoreIntegerItems(i, 3);
         },
         "an index lies past the vertices"},
        {"three texture coordinates",
         [](CompressedMesh& m)
         {
             // Four vertices accept 0, 8 or 16 values, and 3 is none of them.
             const float t[3] = {0, 1, 0};
             m.m_UV.StoreFloatItems(t, 3, 16, false);
         },
         "the texture coordinates do not fit the vertices"},
        {"normal signs missing",
         [](CompressedMesh& m)
         {
             const uint32_t s[1] = {1};
             m.m_NormalSigns.StoreIntegerItems(s, 1);
         },
         "the normals do not fit the vertices"},
        {"a tangent sign missing",
         [](CompressedMesh& m)
         {
             // Four tangents need eight signs, so seven is one short.
             const uint32_t s[7] = {1, 1, 1, 1, 1, 1, 1};
             m.m_TangentSigns.StoreIntegerItems(s, 7);
         },
         "the tangents do not fit the vertices"},
        {"weights without their bones",
         [](CompressedMesh& m)
         {
             // The counts alone let this through: 7 weights and 1 bone lie under the bounds of 12
             // and 16. The first vertex uses the single bone, and the first weight of the second
             // vertex finds none left.
             const uint32_t b[1] = {0};
             m.m_BoneIndices.StoreIntegerItems(b, 1);
         },
         "the bone weights do not fit the vertices"},
        {"a bind pose of five floats",
         [](CompressedMesh& m)
         {
             const float p[5] = {0, 0, 0, 0, 0};
             m.m_BindPoses.StoreFloatItems(p, 5, 8, false);
         },
         "the bind poses are not whole matrices"},
        // Items of 0 bits take no bytes, so these claims cost the stream nothing; each is one past its bound.
        {"65536 vertices of 0 bits",
         [](CompressedMesh& m)
         {
             const std::vector<float> p(65536 * 3, 0.0f);
             m.m_Vertices.StoreFloatItems(p.data(), static_cast<uint32_t>(p.size()), 0, false);
         },
         "it claims more vertices than a mesh may have"},
        {"65536 bind poses of 0 bits",
         [](CompressedMesh& m)
         {
             const std::vector<float> p(65536 * 16, 0.0f);
             m.m_BindPoses.StoreFloatItems(p.data(), static_cast<uint32_t>(p.size()), 0, false);
         },
         "it claims more bind poses than a mesh may have"},
        {"a million and one triangles of index 0",
         [](CompressedMesh& m)
         {
             // 3145728 indices are allowed; the three more make one triangle too many.
             const std::vector<uint32_t> i((3u << 20) + 3, 0u);
             m.m_Triangles.StoreIntegerItems(i.data(), static_cast<uint32_t>(i.size()));
         },
         "it claims more indices than a mesh holds"},
    };
    for (const Case& c : cases)
    {
        // Each case spoils its own copy, so the damage does not add up and `good` stays whole for
        // the check at the end.
        CompressedMesh spoilt = good;
        c.spoil(spoilt);
        Mesh* mesh = ObjectTest::Create<Mesh>(Mesh::kClassID);
        // A fresh string for each case, because text left from an earlier one would make
        // DecompressInto refuse any stream.
        std::string error;
        EXPECT_FALSE(spoilt.Decompress(*mesh, error)) << c.what;
        EXPECT_EQ(error, c.reason) << c.what;
        // Means most for the case without bones: it fails after the index buffer has been filled,
        // so this passes only if Decompress clears it again.
        EXPECT_TRUE(mesh->GetIndexBuffer().empty()) << c.what;
        Object::DeleteWithAllocator(mesh);
    }
    Mesh* mesh = ObjectTest::Create<Mesh>(Mesh::kClassID);
    std::string error;
    // The control: the unspoilt stream loads, so the refusals above come from the spoiling and not
    // from the quad.
    EXPECT_TRUE(good.Decompress(*mesh, error)) << error;
    Object::DeleteWithAllocator(mesh);
    Object::DeleteWithAllocator(quad);
}

namespace
{
    /// The fuzzer's compressed seeds: a sound compressed triangle, and the same with an index past its vertices.
    std::vector<uint8_t> CompressedSeedMesh(uint32_t lastIndex)
    {
        Mesh* mesh = ObjectTest::Create<Mesh>(Mesh::kClassID);
        const Vector3f positions[3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
        mesh->SetVertices(positions, 3);
        const Vector3f normals[3] = {{0, 0, -1}, {0, 0, -1}, {0, 0, -1}};
        mesh->SetNormals(normals, 3);
        // The middle vertex uses both bones, so the seed also covers a remainder: it is stored as
        // 15 and 16.
        const BoneInfluence weights[3] = {
            {{1, 0, 0, 0}, {0, 0, 0, 0}}, {{0.5f, 0.5f, 0, 0}, {0, 1, 0, 0}}, {{1, 0, 0, 0}, {1, 0, 0, 0}}};
        mesh->SetBoneWeights(weights, 3);
        Matrix4x4f poses[2];
        mesh->SetBindPoses(poses, 2);
        const uint32_t indices[3] = {0, 1, 2};
        mesh->SetIndices(indices, 3, 0, false);
        mesh->SetMeshCompression(1);
        std::vector<uint8_t> bytes;
        WriteObjectToMemory(*mesh, bytes, 0);
        Object::DeleteWithAllocator(mesh);
        // SetIndices is given sound indices, and the bad one is put into the written bytes
        // afterwards. lastIndex must still fit 2 bits: 3 does, while 4 would need wider items and
        // change more than the one byte.
        if (lastIndex != 2)
        {
            // The packed indices are the last bytes of the triangles vector: 3 indices of 2 bits in one byte.
            CompressedMesh probe;
            const uint32_t sound[3] = {0, 1, 2};
            probe.m_Triangles.StoreIntegerItems(sound, 3);
            const uint32_t spoilt[3] = {0, 1, lastIndex};
            CompressedMesh bad;
            bad.m_Triangles.StoreIntegerItems(spoilt, 3);
            // Both vectors hold three items of the same width, so their single data byte is all
            // that has to be exchanged.
            const uint8_t from = probe.m_Triangles.GetData()[0];
            const uint8_t to = bad.m_Triangles.GetData()[0];
            // Searches from the end and changes the first match alone. The test inside the
            // condition runs before the decrement, so the unsigned i visits 0 and then stops
            // without wrapping in the body.
            for (size_t i = bytes.size(); i-- > 0;)
            {
                // The value alone could occur by chance, so the byte four places earlier must be 1
                // as well, as in a little-endian 32-bit length of one data byte. i >= 4 keeps that
                // look back inside the vector.
                if (bytes[i] == from && i >= 4 && bytes[i - 4] == 1)
                {
                    bytes[i] = to;
                    break;
                }
            }
        }
        return bytes;
    }
} // namespace

TEST(CompressedMesh, TheFuzzerSeedsAreCurrentAndACorruptOneLoadsWithoutGeometry)
{
    ObjectTest::StartClassRegistry();
    // Index 3 is the smallest one past three vertices, so the corrupt seed misses the range by
    // one.
    const struct
    {
        const char* name;
        uint32_t lastIndex;
        bool sound;
    } seeds[] = {{"compressed-triangle.bin", 2, true}, {"compressed-index-past-vertices.bin", 3, false}};
    for (const auto& seed : seeds)
    {
        SCOPED_TRACE(seed.name);
        const std::vector<uint8_t> bytes = CompressedSeedMesh(seed.lastIndex);
        const std::string folder = std::string(FENRA_SOURCE_DIR) + "/Runtime/Filters/Mesh/FuzzCorpus/LodMesh";
        // Ties the stored seed to the current writer: a change in the written form makes this fail
        // until the seeds are written anew.
        EXPECT_EQ(CommittedFuzzSeed(folder, seed.name, bytes), bytes)
            << seed.name << " is stale: run the tests with FENRA_WRITE_FUZZ_SEEDS=1";
        // Made inside the loop, so the count below belongs to this seed alone.
        ScopedLogRecorder log;
        Mesh* loaded = ObjectTest::Create<Mesh>(Mesh::kClassID);
        // The read succeeds for the corrupt seed too: a refused compressed stream costs the mesh
        // its geometry, not the object.
        ASSERT_TRUE(ReadObjectFromMemory(*loaded, bytes, 0));
        EXPECT_EQ(loaded->GetVertexCount(), seed.sound ? 3 : 0);
        EXPECT_EQ(loaded->GetIndexCount(), seed.sound ? 3u : 0u);
        // The refusal is expected to be logged exactly once, and a sound seed must not log it at
        // all.
        EXPECT_EQ(log.CountContaining("has a corrupt compressed stream"), seed.sound ? 0u : 1u);
        Object::DeleteWithAllocator(loaded);
    }
}
