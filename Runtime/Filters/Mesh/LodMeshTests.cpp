/*
 * Drives a mesh through its setters, its stored byte form and the operations that derive new data
 * from it, and pins the results a caller sees. Setter tests check return values, stored arrays and
 * log text together, because a refused call has to report once and store nothing. Tests of the
 * stored form either inspect written bytes or read a buffer back and then call AfterLoad; the mesh
 * is judged only after both steps, in that order. A log recorder has to exist before the call
 * whose messages it counts.
 */
#include "Runtime/Filters/Mesh/LodMesh.h"

#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/ObjectTestSupport.h"
#include "Runtime/Filters/Mesh/MeshTestSupport.h"
#include "Runtime/Serialize/TransferUtility.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using MeshTest::MeshFixture;

namespace
{
    // Shared tail of the wrong-count message; the test puts "Mesh." and the channel name in front,
    // so the match covers the whole text.
    const std::string kSameSize =
        " is out of bounds. The supplied array needs to be the same size as the Mesh.vertices array.";

    // Copies the indices in the machine's own byte order. On a little-endian machine {0, 1, 7}
    // becomes the six bytes 0 0 1 0 7 0, the layout the exact-bytes test expects in the file.
    std::vector<uint8_t> Bytes16(std::initializer_list<uint16_t> indices)
    {
        std::vector<uint8_t> bytes(indices.size() * 2);
        std::memcpy(bytes.data(), std::data(indices), bytes.size());
        return bytes;
    }
} // namespace

TEST_F(MeshFixture, SetVerticesAcceptsUpTo65535Positions)
{
    struct Case
    {
        int count;
        bool succeeds;
    };
    // The two counts sit on either side of the limit. 65535 is the largest count that fits 16
    // bits; one more is refused, logs once and leaves the new mesh with no vertices.
    for (const Case& c : {Case{65535, true}, Case{65536, false}})
    {
        Mesh* mesh = NewMesh();
        ObjectTest::LogRecorder log;
        std::vector<Vector3f> positions(static_cast<size_t>(c.count), Vector3f(1, 2, 3));
        EXPECT_EQ(mesh->SetVertices(positions.data(), c.count), c.succeeds) << c.count;
        EXPECT_EQ(mesh->GetVertexCount(), c.succeeds ? c.count : 0);
        EXPECT_EQ(log.Count("Mesh.vertices is too large. A mesh may not have more than 65000 vertices."),
                  c.succeeds ? 0 : 1);
    }
}

TEST_F(MeshFixture, GrowingVerticesExtendsTheChannelsAndDirtiesBoth)
{
    Mesh* mesh = NewMesh();
    const Vector3f three[3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    ASSERT_TRUE(mesh->SetVertices(three, 3));
    // Three different normals make it visible which one is repeated when the mesh grows.
    const Vector3f normals[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    const ColorRGBA32 colors[3] = {{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}};
    ASSERT_TRUE(mesh->SetNormals(normals, 3));
    ASSERT_TRUE(mesh->SetColors32(colors, 3));

    // Growing from three to five vertices has to lengthen the other channels too. New normals
    // repeat the last one, (0, 0, 1), while new colours become opaque white instead of repeating
    // {9, 10, 11, 12}.
    const Vector3f five[5] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {2, 2, 2}, {3, 3, 3}};
    ASSERT_TRUE(mesh->SetVertices(five, 5));
    ASSERT_EQ(mesh->GetNormals().size(), 5u);
    EXPECT_EQ(mesh->GetNormals()[3], Vector3f(0, 0, 1));
    EXPECT_EQ(mesh->GetNormals()[4], Vector3f(0, 0, 1));
    ASSERT_EQ(mesh->GetColors().size(), 5u);
    EXPECT_EQ(mesh->GetColors()[3], ColorRGBA32(255, 255, 255, 255));
    EXPECT_EQ(mesh->GetColors()[4], ColorRGBA32(255, 255, 255, 255));
    // The first three positions span 0 to 1 in x and y, which gives half extents of 0.5. Bounds
    // taken from all five would reach 3 on each axis and give 1.5, so this shows that a second
    // SetVertices does not recompute them.
    EXPECT_EQ(mesh->GetBounds().m_Extent, Vector3f(0.5f, 0.5f, 0)) << "bounds stay those of the first positions";
}

TEST_F(MeshFixture, ChannelSettersRefuseAWrongCountWithTheirMessage)
{
    // The triangle has three vertices, so two elements is a wrong count for each channel below.
    Mesh* mesh = NewTriangle();
    const Vector3f v3[2] = {};
    const Vector4f v4[2] = {};
    const Vector2f v2[2] = {};
    const ColorRGBAf cf[2] = {};
    const ColorRGBA32 c32[2] = {};
    const BoneInfluence bones[2] = {};
    struct Case
    {
        const char* channel;
        // Captureless lambdas convert to this plain function pointer. The data travels as an
        // untyped pointer, so each lambda must cast back to the element type of the array in its
        // own row.
        bool (*set)(Mesh&, const void*);
        const void* data;
    };
    // Both colour setters report under the one name "colors", which is why that name appears
    // twice.
    const Case cases[] = {
        {"normals", [](Mesh& m, const void* d) { return m.SetNormals(static_cast<const Vector3f*>(d), 2); }, v3},
        {"tangents", [](Mesh& m, const void* d) { return m.SetTangents(static_cast<const Vector4f*>(d), 2); }, v4},
        {"uv", [](Mesh& m, const void* d) { return m.SetUV(static_cast<const Vector2f*>(d), 2); }, v2},
        {"uv1", [](Mesh& m, const void* d) { return m.SetUV1(static_cast<const Vector2f*>(d), 2); }, v2},
        {"colors", [](Mesh& m, const void* d) { return m.SetColors(static_cast<const ColorRGBAf*>(d), 2); }, cf},
        {"colors", [](Mesh& m, const void* d) { return m.SetColors32(static_cast<const ColorRGBA32*>(d), 2); }, c32},
        {"boneWeights",
         [](Mesh& m, const void* d) { return m.SetBoneWeights(static_cast<const BoneInfluence*>(d), 2); }, bones},
    };
    for (const Case& c : cases)
    {
        ObjectTest::LogRecorder log;
        EXPECT_FALSE(c.set(*mesh, c.data)) << c.channel;
        EXPECT_EQ(log.Count(std::string("Mesh.") + c.channel + kSameSize), 1) << c.channel;
    }
    // A channel stored in spite of the false return would show up here as an extra bit.
    EXPECT_EQ(mesh->GetAvailableChannels(), MeshChannel::kVertex) << "nothing was stored";
}

TEST_F(MeshFixture, IndicesListsStripsAndSubMeshRanges)
{
    Mesh* mesh = NewMesh();
    const Vector3f positions[4] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}};
    ASSERT_TRUE(mesh->SetVertices(positions, 4));
    // Four indices are no multiple of three, so they fail as a list. As a strip they are valid and
    // give 4 - 2 = 2 triangles.
    const uint32_t four[4] = {0, 1, 2, 3};
    {
        ObjectTest::LogRecorder log;
        EXPECT_FALSE(mesh->SetIndices(four, 4, 0, false));
        EXPECT_EQ(
            log.Count("Failed setting triangles. The number of supplied triangle indices must be a multiple of 3."), 1);
    }
    EXPECT_TRUE(mesh->SetIndices(four, 4, 0, true));
    EXPECT_EQ(mesh->GetSubMesh(0).triangleCount, 2u);

    // The strip's windows are (0,1,2), (1,2,2) and (2,2,3). The last two repeat an index and have
    // no area, so one triangle is counted and returned.
    const uint32_t strip[5] = {0, 1, 2, 2, 3};
    ASSERT_TRUE(mesh->SetIndices(strip, 5, 0, true));
    EXPECT_EQ(mesh->GetSubMesh(0).triangleCount, 1u);
    std::vector<uint32_t> triangles;
    EXPECT_EQ(mesh->GetTriangles(triangles), 1u);
    EXPECT_EQ(triangles, (std::vector<uint32_t>{0, 1, 2}));
    uint32_t triangle[3];
    EXPECT_TRUE(mesh->GetTriangle(0, triangle));
    EXPECT_FALSE(mesh->GetTriangle(1, triangle)) << "t equal to the triangle count";

    const uint32_t six[6] = {0, 1, 2, 2, 1, 3};
    ASSERT_TRUE(mesh->SetIndices(six, 6, 0, false));
    // Added sub-meshes start empty at the end of the index buffer: six indices of two bytes each
    // put both at byte 12.
    mesh->SetSubMeshCount(3);
    ASSERT_EQ(mesh->GetSubMeshCount(), 3u);
    EXPECT_EQ(mesh->GetSubMesh(1).firstByte, 12u);
    EXPECT_EQ(mesh->GetSubMesh(2).firstByte, 12u);
    EXPECT_EQ(mesh->GetSubMesh(2).indexCount, 0u);

    // More indices in sub-mesh 0 move the later ones by the added bytes.
    const uint32_t nine[9] = {0, 1, 2, 2, 1, 3, 0, 1, 3};
    // Nine indices take 18 bytes, so the sub-meshes behind move from 12 to 18. The indices run
    // from 0 to 3, which gives a vertex range that starts at 0 and holds four.
    ASSERT_TRUE(mesh->SetIndices(nine, 9, 0, false));
    EXPECT_EQ(mesh->GetSubMesh(1).firstByte, 18u);
    EXPECT_EQ(mesh->GetSubMesh(0).firstVertex, 0u);
    EXPECT_EQ(mesh->GetSubMesh(0).vertexCount, 4u);

    ObjectTest::LogRecorder log;
    // Both refusals are tested one past the end: index 4 with four vertices, then sub-mesh 3 of
    // three. The second call passes three valid indices so that only the sub-mesh number can be at
    // fault.
    const uint32_t bad[3] = {0, 1, 4};
    EXPECT_FALSE(mesh->SetIndices(bad, 3, 1, false));
    EXPECT_EQ(log.Count("Failed setting triangles. Some indices are referencing out of bounds vertices."), 1);
    EXPECT_FALSE(mesh->SetIndices(four, 3, 3, false));
    EXPECT_EQ(log.Count("Failed setting triangles. Submesh index is out of bounds."), 1);
}

TEST_F(MeshFixture, TwoBoneViewOfZeroWeightsFollowsBoneZero)
{
    Mesh* mesh = NewTriangle();
    BoneInfluence bones[3] = {};
    // Each vertex covers one case of the reduction to two bones: weights that already sum to 1,
    // first two weights both zero, and weights that sum to 4 and need scaling.
    bones[0] = {{0.75f, 0.25f, 0, 0}, {1, 2, 0, 0}};
    bones[1] = {{0, 0, 0.5f, 0.5f}, {3, 4, 5, 6}};
    bones[2] = {{2, 2, 0, 0}, {0, 1, 0, 0}};
    ASSERT_TRUE(mesh->SetBoneWeights(bones, 3));
    const auto* two = static_cast<const BoneInfluence2*>(mesh->GetSkinInfluences(2));
    ASSERT_NE(two, nullptr);
    EXPECT_FLOAT_EQ(two[0].weight[0], 0.75f);
    EXPECT_FLOAT_EQ(two[0].weight[1], 0.25f);
    // The first two weights sum to zero and cannot be scaled to 1, so the full weight goes to the
    // first listed bone, 3. The weights on bones 5 and 6 play no part.
    EXPECT_EQ(two[1].weight[0], 1.0f);
    EXPECT_EQ(two[1].weight[1], 0.0f);
    EXPECT_EQ(two[1].boneIndex[0], 3);
    // 2 / (2 + 2) = 0.5.
    EXPECT_FLOAT_EQ(two[2].weight[0], 0.5f);
    // The one-bone form holds bare bone indices without weights, hence the cast to int32_t. A
    // request for three bones has no such form and returns null.
    const auto* one = static_cast<const int32_t*>(mesh->GetSkinInfluences(1));
    ASSERT_NE(one, nullptr);
    EXPECT_EQ(one[1], 3);
    EXPECT_EQ(mesh->GetSkinInfluences(3), nullptr);
}

TEST_F(MeshFixture, ClearKeepsBindPosesAndUsersAreToldOfChanges)
{
    Mesh* mesh = NewTriangle();
    Matrix4x4f pose;
    pose.SetTranslate(Vector3f(1, 2, 3));
    mesh->SetBindPoses(&pose, 1);

    MeshUser first(*mesh);
    MeshUser second(*mesh);
    // The first user leaves the list while the list is being notified. The second must still get
    // that same message, which fails if removal upsets the walk over the users.
    first.unlinkOnMessage = true;
    mesh->SetBounds(AABB(Vector3f(1, 1, 1), Vector3f(1, 1, 1)));
    mesh->Clear();
    EXPECT_EQ(mesh->GetBindPoses().size(), 1u);
    EXPECT_EQ(mesh->GetVertexCount(), 0);
    // SetBounds sends the bounds message and Clear the mesh message. The first user is gone by the
    // second call and so holds one entry, the second user holds both in call order.
    EXPECT_EQ(first.received, (std::vector<std::string>{"OnDidModifyMeshBounds"})) << "unlinked in its handler";
    EXPECT_EQ(second.received, (std::vector<std::string>{"OnDidModifyMeshBounds", "OnDidModifyMesh"}));
}

// [SECTION] File form

TEST_F(MeshFixture, TheOneTriangleMeshWritesItsExactBytes)
{
    Mesh* mesh = NewMesh();
    const Vector3f positions[3] = {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}};
    ASSERT_TRUE(mesh->SetVertices(positions, 3));
    // Set without rebuilding the collision triangles, so they stay empty.
    const uint16_t indices[3] = {0, 1, 2};
    ASSERT_TRUE(mesh->SetIndicesWithFlags(indices, 3, 0, MeshIndexFlag::kSource16Bit));

    std::vector<uint8_t> bytes;
    ASSERT_TRUE(WriteObjectToMemory(*mesh, bytes, 0));
    // The total adds up as name 4, flag 4, sub-meshes 4 + 48, compression 4, indices 4 + 8,
    // vertices 4 + 36, six empty arrays 24, the skipped block 160, bounds 24 and four last words
    // 16. A changed field size shows here before the single reads below go out of step.
    ASSERT_EQ(bytes.size(), 340u);
    MeshTest::ByteReader read(bytes);
    EXPECT_EQ(read.U32(), 0u) << "empty name";
    EXPECT_EQ(read.U32(), 1u) << "16-bit indices";
    EXPECT_EQ(read.U32(), 1u) << "one sub-mesh";
    EXPECT_EQ(read.U32(), 0u);
    EXPECT_EQ(read.U32(), 3u);
    // A stored sub-mesh takes 48 bytes; the first byte and the index count have used eight of
    // them.
    read.Skip(40);
    EXPECT_EQ(read.U32(), 0u) << "compression byte and padding";
    EXPECT_EQ(read.U32(), 6u) << "index bytes";
    // Three 16-bit indices fill six bytes, and two zero bytes pad them to a multiple of four. The
    // length written before them stays 6.
    EXPECT_EQ(read.Take(8), (std::vector<uint8_t>{0, 0, 1, 0, 2, 0, 0, 0}));
    EXPECT_EQ(read.U32(), 3u);
    EXPECT_EQ(read.F32(), 1.0f);
    // Eight of the nine position floats remain after the first.
    read.Skip(32);
    for (const char* empty : {"skin", "bind poses", "uv", "uv1", "tangents", "normals"})
        EXPECT_EQ(read.U32(), 0u) << empty;
    read.Skip(160);
    // The x positions run from 1 to 7, so the centre is 4. The other five floats of the bounds are
    // skipped next.
    EXPECT_EQ(read.F32(), 4.0f) << "bounds centre x";
    read.Skip(20);
    EXPECT_EQ(read.U32(), 0u) << "colours";
    EXPECT_EQ(read.U32(), 0u) << "collision triangles";
    EXPECT_EQ(read.U32(), 0u) << "collision vertex count";
    EXPECT_EQ(read.U32(), 0u) << "usage flags";
}

TEST_F(MeshFixture, TypeTreeHasEighteenFieldsAndVersionFive)
{
    Mesh* mesh = NewMesh();
    TypeTree tree;
    GenerateTypeTree(*mesh, tree, 0);
    EXPECT_EQ(tree.m_Type, "Mesh");
    EXPECT_EQ(tree.m_Version, 5);
    // The count, the version and the first and last names pin the stored layout. Adding or
    // removing a serialized field makes this fail.
    ASSERT_EQ(tree.m_Children.size(), 18u);
    EXPECT_EQ(tree.m_Children.front().m_Name, "m_Name");
    EXPECT_EQ(tree.m_Children.back().m_Name, "m_MeshUsageFlags");
}

TEST_F(MeshFixture, BindPoseTranslationIsStoredRowByRow)
{
    Mesh* mesh = NewTriangle();
    Matrix4x4f pose;
    pose.SetTranslate(Vector3f(7, 8, 9));
    mesh->SetBindPoses(&pose, 1);
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(WriteObjectToMemory(*mesh, bytes, 0));
    // name 4, flag 4, sub-meshes 52, compression 4, indices 4 + 8, vertices 4 + 36, skin 4, pose count 4.
    MeshTest::ByteReader read(bytes);
    // These 124 bytes lead to the first matrix element, just behind the pose count.
    read.Skip(124);
    float e[16];
    for (float& value : e)
        value = read.F32();
    // Row order puts the translation at elements 3, 7 and 11. The combiner's matrix code reads
    // axes as consecutive elements in memory, so the file holds the transpose of the memory
    // layout.
    EXPECT_EQ(e[3], 7.0f) << "e03";
    EXPECT_EQ(e[7], 8.0f) << "e13";
    EXPECT_EQ(e[11], 9.0f) << "e23";
    EXPECT_EQ(e[15], 1.0f) << "e33";
}

TEST_F(MeshFixture, ReadingTwiceGrowsNothing)
{
    Mesh* source = NewTriangle();
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(WriteObjectToMemory(*source, bytes, 0));
    Mesh* target = NewMesh();
    // The second pass reads into a mesh that is already filled. Reading must replace the arrays,
    // so the index buffer stays at six bytes and does not become twelve.
    for (int pass = 0; pass < 2; ++pass)
    {
        ASSERT_TRUE(ReadObjectFromMemory(*target, bytes, 0));
        target->AfterLoad(AfterLoadMode::LoadedOnMainThread);
        EXPECT_EQ(target->GetVertexCount(), 3);
        EXPECT_EQ(target->GetIndexBuffer().size(), 6u);
        EXPECT_EQ(target->GetSubMeshCount(), 1u);
    }
    std::vector<uint8_t> again;
    // Writing again must give the same bytes, which proves that neither the reads nor AfterLoad
    // changed anything that is stored.
    ASSERT_TRUE(WriteObjectToMemory(*target, again, 0));
    EXPECT_EQ(again, bytes);
}

TEST_F(MeshFixture, CorruptStoredMeshesLoseTheBadPartWithOneError)
{
    struct Case
    {
        const char* name;
        void (*corrupt)(MeshTest::StoredMesh&);
        // Part of the expected message; it is searched for, so the text around it may vary.
        const char* check;
        // Damage to the indices or sub-meshes empties the index buffer. Damage to normals, skin or
        // collision triangles costs only that part, and the mesh can still be drawn.
        bool keepsIndices;
    };
    // Two rows aim at 32-bit wrap-around in the range check. 0x80000001 indices of two bytes wrap
    // to 2 bytes, and first byte 0xFFFFFFFE plus 6 wraps to 4. Both would seem to fit a six-byte
    // buffer, so the check has to use wider arithmetic.
    const Case cases[] = {
        {"index past the vertices",
         [](MeshTest::StoredMesh& m) {
             m.indexBytes = Bytes16({0, 1, 7});
         },
         "an index refers to a vertex that does not exist", false},
        {"odd index bytes", [](MeshTest::StoredMesh& m) { m.indexBytes.push_back(0); },
         "the index buffer's size is not a multiple of the index size", false},
        {"range past the buffer", [](MeshTest::StoredMesh& m) { m.subMeshes[0].indexCount = 0x80000001u; },
         "a sub-mesh's range lies outside the index buffer", false},
        {"first byte overflow", [](MeshTest::StoredMesh& m) { m.subMeshes[0].firstByte = 0xFFFFFFFEu; },
         "a sub-mesh's range lies outside the index buffer", false},
        {"vertex range", [](MeshTest::StoredMesh& m) { m.subMeshes[0].vertexCount = 0xFFFFFFFFu; },
         "a sub-mesh's vertex range lies outside the vertices", false},
        {"normals length", [](MeshTest::StoredMesh& m) { m.normals.resize(2); },
         "the normals channel's length differs from the vertex count", true},
        {"bone index",
         [](MeshTest::StoredMesh& m) {
             // Three entries match the vertex count, so the length is right and the index -5 is
             // the only fault. Three bad vertices must still give a single message.
             m.skin.assign(3, {{1, 0, 0, 0}, {-5, 0, 0, 0}});
         },
         "a bone index lies outside the bind poses", true},
        {"collision index",
         [](MeshTest::StoredMesh& m) {
             m.collisionTriangles = {0, 1, 9};
         },
         "the collision triangles refer to vertices that do not exist", true},
    };
    for (const Case& c : cases)
    {
        // Each case starts from a valid triangle, so its own change is the only damage.
        MeshTest::StoredMesh stored = MeshTest::StoredMesh::Triangle();
        c.corrupt(stored);
        Mesh* mesh = NewMesh();
        ObjectTest::LogRecorder log;
        // The read itself succeeds on damaged contents. A bad mesh shows in the log and in the
        // arrays that remain, not in this return value.
        ASSERT_TRUE(ReadObjectFromMemory(*mesh, stored.Write(), 0)) << c.name;
        mesh->AfterLoad(AfterLoadMode::LoadedOnMainThread);
        int errors = 0;
        for (const ObjectTest::LogRecord& record : log.Entries())
            errors += record.message.find(c.check) != std::string::npos ? 1 : 0;
        EXPECT_EQ(errors, 1) << c.name;
        // Together with the count above, this rules out follow-on errors from a part that was
        // already dropped.
        EXPECT_EQ(log.Entries().size(), 1u) << c.name;
        EXPECT_EQ(mesh->GetIndexBuffer().empty(), !c.keepsIndices) << c.name;
        std::vector<uint32_t> triangles;
        mesh->GetTriangles(triangles);
        // GetTriangles fills in indices, not triangles, so one surviving triangle gives 3.
        EXPECT_EQ(triangles.size(), c.keepsIndices ? 3u : 0u) << c.name;
    }
}

TEST_F(MeshFixture, ACompressedStoredMeshKeepsNoIndices)
{
    MeshTest::StoredMesh stored = MeshTest::StoredMesh::Triangle();
    stored.compression = 2;
    Mesh* mesh = NewMesh();
    ObjectTest::LogRecorder log;
    ASSERT_TRUE(ReadObjectFromMemory(*mesh, stored.Write(), 0));
    mesh->AfterLoad(AfterLoadMode::LoadedOnMainThread);
    EXPECT_TRUE(mesh->GetIndexBuffer().empty());
    EXPECT_EQ(mesh->GetVertexCount(), 0);
    EXPECT_GE(log.Entries().size(), 1u);
    uint32_t unavailable = 0;
    // With no vertices left there is nothing to build a buffer from, and the result is null.
    EXPECT_EQ(mesh->GetSharedVBO(MeshChannel::kVertex, unavailable), nullptr);
}

// [SECTION] Copies, normals, strips

TEST_F(MeshFixture, TransformedCopyScalesPositionsAndTurnsNormals)
{
    Mesh* source = NewTriangle();
    // The source normal lies halfway between x and y at unit length, so a stretch along x must
    // tilt it visibly.
    const float s = 1.0f / std::sqrt(2.0f);
    const Vector3f normals[3] = {{s, s, 0}, {s, s, 0}, {0, 0, 1}};
    ASSERT_TRUE(source->SetNormals(normals, 3));
    Mesh* copy = NewMesh();
    Matrix4x4f scale;
    scale.SetScale(Vector3f(2, 1, 1));
    copy->CopyTransformed(*source, scale);
    EXPECT_EQ(copy->GetVertices()[1], Vector3f(2, 0, 0));
    // Normals follow the inverse of the scale: (s, s) becomes (s/2, s), and at unit length that is
    // (0.447, 0.894). Using the matrix directly would swap the two values.
    EXPECT_NEAR(copy->GetNormals()[0].x, 0.4472136f, 1e-6f);
    EXPECT_NEAR(copy->GetNormals()[0].y, 0.8944272f, 1e-6f);
    EXPECT_EQ(copy->GetNormals()[0].z, 0.0f);
    // The copy takes over the source's bounds unscaled, although vertex 1 has moved from x = 1 to
    // x = 2.
    EXPECT_EQ(copy->GetBounds().m_Center, source->GetBounds().m_Center);
    EXPECT_EQ(copy->GetBounds().m_Extent, source->GetBounds().m_Extent);
    EXPECT_EQ(copy->GetIndexBuffer(), source->GetIndexBuffer());
}

TEST_F(MeshFixture, RecalculateNormalsOfOneTriangleFacesZ)
{
    Mesh* mesh = NewTriangle();
    // The triangle starts without normals, so the call has to create the channel. Each vertex
    // belongs to one face and takes that face's direction.
    mesh->RecalculateNormals();
    ASSERT_EQ(mesh->GetNormals().size(), 3u);
    for (const Vector3f& normal : mesh->GetNormals())
        EXPECT_EQ(normal, Vector3f(0, 0, 1));
}

TEST_F(MeshFixture, OptimizeTurnsAListIntoOneStrip)
{
    Mesh* mesh = NewMesh();
    const Vector3f positions[4] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}};
    ASSERT_TRUE(mesh->SetVertices(positions, 4));
    const uint32_t list[6] = {0, 1, 2, 2, 1, 3};
    ASSERT_TRUE(mesh->SetIndices(list, 6, 0, false));
    mesh->Optimize();
    std::vector<uint32_t> strip;
    mesh->GetTriangleStrip(strip, 0);
    // The strip gives (3,2,1) and, with the odd triangle turned round, (1,2,0). These are
    // rotations of (2,1,3) and (0,1,2), so both triangles keep their winding.
    EXPECT_EQ(strip, (std::vector<uint32_t>{3, 2, 1, 0}));
    EXPECT_EQ(mesh->GetSubMesh(0).isTriStrip, 1u);
    EXPECT_EQ(mesh->GetCollisionTriangles().size(), 6u) << "flag 4 rebuilt the collision triangles";

    // A strip stays as it is; only the bounds are recomputed.
    const std::vector<uint8_t> before = mesh->GetIndexBuffer();
    // Emptying the bounds first makes the recomputation visible.
    mesh->SetBounds(AABB());
    mesh->Optimize();
    EXPECT_EQ(mesh->GetIndexBuffer(), before);
    EXPECT_EQ(mesh->GetBounds().m_Extent, Vector3f(0.5f, 0.5f, 0));
}

TEST_F(MeshFixture, InstancesAreMadeOncePerOwner)
{
    Mesh* source = NewTriangle();
    source->SetName("Rock");
    // The source serves as its own owner here. It has no owner recorded yet, so the call makes a
    // copy and stores the owner's instance ID in it.
    Mesh* first = Keep(InstantiateMeshForOwner(source, *source));
    EXPECT_NE(first, source);
    EXPECT_EQ(std::string(first->GetName()), "Rock Instance");
    EXPECT_EQ(first->GetOwner(), source->GetInstanceID());
    EXPECT_EQ(first->GetVertexCount(), 3);
    // The copy already carries this owner's ID and is returned as it is, so repeated calls do not
    // pile up copies.
    EXPECT_EQ(InstantiateMeshForOwner(first, *source), first);
}
