/*
 * Builds small meshes whose vertex numbers are easy to follow, combines them with CombineMeshes
 * and checks the resulting indices, sub-mesh records, channels, skin data and messages. Most
 * inputs are triangles, strips or lists with known indices, so an instance's vertex offset can be
 * read straight from the combined buffer. Successful combines are checked against values worked
 * out by hand or taken from the inputs. For refused ones, the output is serialized before and
 * after the call and the bytes are compared, while a log recorder started just before the call
 * catches the error.
 */
#include "Runtime/Filters/Mesh/MeshCombiner.h"

#include "Runtime/Filters/Mesh/LodMesh.h"
#include "Runtime/Filters/Mesh/MeshTestSupport.h"
#include "Runtime/Filters/Mesh/MeshUtility.h"
#include "Runtime/Serialize/TransferUtility.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace
{
    // Index values double as vertex positions along x, so the meshes made here show at once which
    // vertex an index refers to.
    class MeshCombinerTest : public MeshTest::MeshFixture
    {
    protected:
        /// `count` positions (i, 0, 0) and one sub-mesh of the given indices.
        Mesh* CombinerMesh(int count, const std::vector<uint32_t>& indices, bool strip)
        {
            Mesh* mesh = NewMesh();
            std::vector<Vector3f> positions;
            for (int i = 0; i < count; ++i)
                positions.emplace_back(static_cast<float>(i), 0.0f, 0.0f);
            mesh->SetVertices(positions.data(), count);
            mesh->SetIndices(indices.data(), static_cast<uint32_t>(indices.size()), 0, strip);
            return mesh;
        }
        Mesh* CombinerStrip(int length)
        {
            // The strip runs 0, 1, 2 and so on, one index per vertex. In a combined buffer, a jump
            // or repeat can then come only from the joining.
            std::vector<uint32_t> strip;
            for (int i = 0; i < length; ++i)
                strip.push_back(static_cast<uint32_t>(i));
            return CombinerMesh(length, strip, true);
        }
    };

    CombineInstance CombinerInstance(Mesh* mesh, int subMesh = 0, const Matrix4x4f& transform = Matrix4x4f())
    {
        CombineInstance instance;
        instance.mesh = mesh;
        instance.subMeshIndex = subMesh;
        instance.transform = transform;
        return instance;
    }

    // Reads the raw index bytes as 16-bit values, so it suits combined outputs only. On a mesh
    // with 32-bit indices each index would come out as two entries.
    std::vector<uint16_t> CombinerIndices(const Mesh& mesh)
    {
        std::vector<uint16_t> out(mesh.GetIndexBuffer().size() / 2);
        std::memcpy(out.data(), mesh.GetIndexBuffer().data(), out.size() * 2);
        return out;
    }

    /// Every stored byte of a mesh, to show a refused combine touched nothing.
    std::vector<uint8_t> CombinerSnapshot(Mesh& mesh)
    {
        // Serializing covers the name, channels and indices in one comparison, without a check for
        // each field.
        std::vector<uint8_t> bytes;
        WriteObjectToMemory(mesh, bytes, 0);
        return bytes;
    }
} // namespace

TEST_F(MeshCombinerTest, StripsAreJoinedSoEachKeepsItsWinding)
{
    struct Case
    {
        int first;
        int second;
        std::vector<uint16_t> merged;
    };
    // A strip's triangles alternate in winding, so the second strip has to start at an even
    // position. Repeating the last index of the first strip and the first of the second puts it at
    // 4 + 2 = 6. After a strip of 5 that would be 7, so the second strip's first index is repeated
    // once more and it starts at 8.
    const Case cases[] = {
        {4, 5, {0, 1, 2, 3, 3, 4, 4, 5, 6, 7, 8}},
        {5, 4, {0, 1, 2, 3, 4, 4, 5, 5, 5, 6, 7, 8}},
    };
    for (const Case& c : cases)
    {
        Mesh* a = CombinerStrip(c.first);
        Mesh* b = CombinerStrip(c.second);
        Mesh* out = NewMesh();
        CombineMeshes({CombinerInstance(a), CombinerInstance(b)}, *out, true, false);
        EXPECT_EQ(CombinerIndices(*out), c.merged) << c.first << "+" << c.second;
        ASSERT_EQ(out->GetSubMeshCount(), 1u);
        const SubMesh& only = out->GetSubMesh(0);
        EXPECT_EQ(only.isTriStrip, 1u);
        EXPECT_EQ(only.indexCount, c.merged.size());
        // Counted from the expected indices, because length minus two would include the joining
        // triangles. The 11 indices of the first case form 9 windows of three, but only 2 + 3 = 5
        // of them have three different corners.
        EXPECT_EQ(only.triangleCount,
                  static_cast<uint32_t>(CountTrianglesInStrip(c.merged.data(), static_cast<int>(c.merged.size()))));
        EXPECT_EQ(only.firstVertex, 0u);
        EXPECT_EQ(only.vertexCount, static_cast<uint32_t>(c.first + c.second));
        EXPECT_TRUE(out->GetUse16BitIndices());

        Mesh* separate = NewMesh();
        CombineMeshes({CombinerInstance(a), CombinerInstance(b)}, *separate, false, false);
        EXPECT_EQ(CombinerIndices(*separate), c.merged) << "the same buffer, cut in two";
        ASSERT_EQ(separate->GetSubMeshCount(), 2u);
        const int lengths[2] = {c.first, c.second};
        // The second strip is the tail of the buffer: 11 - 5 = 6 in the first case, 12 - 4 = 8 in
        // the second.
        const uint32_t firstIndex[2] = {0, static_cast<uint32_t>(c.merged.size() - c.second)};
        for (uint32_t k = 0; k < 2; ++k)
        {
            const SubMesh& s = separate->GetSubMesh(k);
            // Offsets are in bytes, two per index. The joining indices between the strips belong
            // to neither sub-mesh: in the first case, sub-mesh 0 ends after index 3 and sub-mesh 1
            // starts at byte 12.
            EXPECT_EQ(s.firstByte, 2 * firstIndex[k]) << k;
            EXPECT_EQ(s.indexCount, static_cast<uint32_t>(lengths[k])) << k;
            EXPECT_EQ(s.isTriStrip, 1u);
            // Cut apart, each strip has no joining triangles, so its count is simply its length
            // minus two.
            EXPECT_EQ(s.triangleCount, static_cast<uint32_t>(lengths[k] - 2)) << k;
            EXPECT_EQ(s.firstVertex, k == 0 ? 0u : static_cast<uint32_t>(c.first));
            EXPECT_EQ(s.vertexCount, static_cast<uint32_t>(lengths[k]));
        }
    }
}

TEST_F(MeshCombinerTest, AStripWithAListBecomesOneList)
{
    Mesh* strip = CombinerStrip(4);
    Mesh* list = CombinerMesh(3, {0, 1, 2}, false);
    Mesh* out = NewMesh();
    CombineMeshes({CombinerInstance(strip), CombinerInstance(list)}, *out, true, false);
    std::vector<uint32_t> stripTriangles;
    // The expected start is the strip's own triangle list, as the mesh itself unrolls it: two
    // triangles, six indices. The test therefore doesn't fix the corner order by hand.
    strip->GetSubMeshTriangles(stripTriangles, 0);
    std::vector<uint16_t> expected(stripTriangles.begin(), stripTriangles.end());
    // The list's 0, 1, 2 moved past the strip's four vertices.
    for (uint16_t i : {4, 5, 6})
        expected.push_back(i);
    EXPECT_EQ(CombinerIndices(*out), expected);
    const SubMesh& only = out->GetSubMesh(0);
    EXPECT_EQ(only.isTriStrip, 0u);
    EXPECT_EQ(only.triangleCount, expected.size() / 3);
    // The merged list carries no vertex range, unlike the merged strip, whose count covers both
    // inputs.
    EXPECT_EQ(only.vertexCount, 0u);

    Mesh* separate = NewMesh();
    CombineMeshes({CombinerInstance(strip), CombinerInstance(list)}, *separate, false, false);
    ASSERT_EQ(separate->GetSubMeshCount(), 2u);
    // Byte 12, not 8: even with separate sub-meshes, one list among the inputs makes the strip be
    // stored as a six-index list.
    EXPECT_EQ(separate->GetSubMesh(1).firstByte, 2 * stripTriangles.size());
    EXPECT_EQ(separate->GetSubMesh(1).triangleCount, 1u);
    EXPECT_EQ(separate->GetSubMesh(1).firstVertex, 4u);
    EXPECT_EQ(separate->GetSubMesh(1).vertexCount, 3u);
}

TEST_F(MeshCombinerTest, MissingChannelsAreFilledOnTheirOwnVerticesOnly)
{
    Mesh* lit = NewTriangle();
    const Vector3f normals[3] = {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}};
    const Vector4f tangents[3] = {{0, 1, 0, -1}, {0, 1, 0, -1}, {0, 1, 0, -1}};
    const Vector2f uv[3] = {{0.5f, 0.25f}, {1, 1}, {0, 1}};
    const ColorRGBA32 colors[3] = {{10, 20, 30, 40}, {10, 20, 30, 40}, {10, 20, 30, 40}};
    lit->SetNormals(normals, 3);
    lit->SetTangents(tangents, 3);
    lit->SetUV(uv, 3);
    lit->SetColors32(colors, 3);
    // The three inputs have all channels but the second uv set, none of them, and normals only.
    // The last one shows that filling is decided per channel and per instance, not once for the
    // whole output.
    Mesh* bare = NewTriangle();
    Mesh* litAgain = NewTriangle();
    litAgain->SetNormals(normals, 3);

    Mesh* out = NewMesh();
    CombineMeshes({CombinerInstance(lit), CombinerInstance(bare), CombinerInstance(litAgain)}, *out, true, false);
    ASSERT_EQ(out->GetVertexCount(), 9);
    for (int i = 0; i < 9; ++i)
    {
        // Vertices 3 to 5 are the bare mesh's and get the default normal (0, 1, 0). Vertices 6 to
        // 8 keep their own normals but take the default tangent, uv and white, just like the bare
        // ones.
        const bool own = i >= 3 && i < 6;
        EXPECT_EQ(out->GetNormals()[i], own ? Vector3f(0, 1, 0) : Vector3f(0, 0, 1)) << i;
        EXPECT_EQ(out->GetTangents()[i], i < 3 ? tangents[0] : Vector4f(1, 0, 0, 1)) << i;
        EXPECT_EQ(out->GetUV()[i], i < 3 ? uv[i] : Vector2f(0, 0)) << i;
        EXPECT_EQ(out->GetColors()[i], i < 3 ? colors[0] : ColorRGBA32(255, 255, 255, 255)) << i;
    }
    EXPECT_TRUE(out->GetUV1().empty()) << "no input has a second set";
    EXPECT_EQ(CombinerIndices(*out), (std::vector<uint16_t>{0, 1, 2, 3, 4, 5, 6, 7, 8}));
}

TEST_F(MeshCombinerTest, MatricesPlacePositionsAndTurnDirectionsWithoutScalingThem)
{
    Mesh* mesh = NewTriangle();
    const Vector3f normals[3] = {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}};
    const Vector4f tangents[3] = {{1, 0, 0, -1}, {1, 0, 0, -1}, {1, 0, 0, -1}};
    mesh->SetNormals(normals, 3);
    mesh->SetTangents(tangents, 3);
    Matrix4x4f place;
    // Scale comes before translation, so the corner (1, 0, 0) lands at 2 * 1 + 10 = 12 on x, and
    // (0, 1, 0) at (10, 2, 0).
    place.SetTRS(Vector3f(10, 0, 0), Quaternionf::identity, Vector3f(2, 2, 2));
    Mesh* out = NewMesh();
    CombineMeshes({CombinerInstance(mesh, 0, place)}, *out, true, true);
    EXPECT_EQ(out->GetVertices()[1], Vector3f(12, 0, 0));
    EXPECT_EQ(out->GetVertices()[2], Vector3f(10, 2, 0));
    for (int i = 0; i < 3; ++i)
    {
        // With a scale of 2, a normal multiplied by the matrix and not normalized again would have
        // length 2.
        EXPECT_FLOAT_EQ(Magnitude(out->GetNormals()[i]), 1.0f) << i;
        EXPECT_EQ(out->GetNormals()[i], normals[i]) << i;
        EXPECT_EQ(out->GetTangents()[i], tangents[i]) << "w kept";
    }
    // The placed corners span 10 to 12 on x and 0 to 2 on y, so the bounds come from the moved
    // positions and not from the input's.
    EXPECT_EQ(out->GetBounds().m_Center, Vector3f(11, 1, 0));

    Mesh* unplaced = NewMesh();
    CombineMeshes({CombinerInstance(mesh, 0, place)}, *unplaced, true, false);
    EXPECT_EQ(unplaced->GetVertices()[1], Vector3f(1, 0, 0)) << "matrices ignored";
}

TEST_F(MeshCombinerTest, SkinAndCollisionIndicesMoveWithTheirInstance)
{
    Mesh* first = NewTriangle();
    Mesh* second = NewTriangle();
    BoneInfluence influence{};
    influence.weight[0] = 1.0f;
    influence.boneIndex[0] = 1;
    const BoneInfluence influences[3] = {influence, influence, influence};
    // Only the second pose is moved, which makes it recognizable at its new place in the combined
    // list.
    Matrix4x4f poses[2];
    poses[1].SetTranslate(Vector3f(0, 3, 0));
    for (Mesh* mesh : {first, second})
    {
        mesh->SetBoneWeights(influences, 3);
        mesh->SetBindPoses(poses, 2);
        mesh->RebuildCollisionTriangles();
    }
    Mesh* out = NewMesh();
    CombineMeshes({CombinerInstance(first), CombinerInstance(second)}, *out, true, false);
    ASSERT_EQ(out->GetBoneWeights().size(), 6u);
    EXPECT_EQ(out->GetBoneWeights()[0].boneIndex[0], 1);
    // Bone indices move by the number of bind poses before them, not by vertices: 1 + 2 = 3.
    EXPECT_EQ(out->GetBoneWeights()[5].boneIndex[0], 3) << "after the first instance's two bind poses";
    EXPECT_EQ(out->GetBoneWeights()[5].weight[0], 1.0f);
    ASSERT_EQ(out->GetBindPoses().size(), 4u);
    EXPECT_EQ(out->GetBindPoses()[3].GetPosition(), Vector3f(0, 3, 0));
    // Collision indices, by contrast, move by the vertex count, so the second triangle becomes 3,
    // 4, 5.
    EXPECT_EQ(out->GetCollisionTriangles(), (std::vector<uint32_t>{0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(out->GetCollisionVertexCount(), 6);
}

TEST_F(MeshCombinerTest, RefusedCombinesLeaveTheOutputByteForByte)
{
    struct Case
    {
        const char* name;
        bool outputIsInput;
        bool withList;
        int subMesh;
        std::string message;
    };
    // The same bad index 1 is reported in two ways. With strips alone the message names the index;
    // with a list among the inputs it doesn't.
    const Case cases[] = {
        {"output is an input", true, false, 0, "Output mesh can't be the same as one of the input meshes!"},
        {"strip pass", false, false, 1, "Submesh index out of range: 1!"},
        {"list pass", false, true, 1, "Submesh index out of range!"},
        {"negative", false, false, -1, "Submesh index out of range: -1!"},
    };
    for (const Case& c : cases)
    {
        // The output starts with a triangle, normals and a name, so even a partial clear would
        // change the snapshot.
        Mesh* out = NewTriangle();
        const Vector3f normals[3] = {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}};
        out->SetNormals(normals, 3);
        out->SetName("kept");
        const std::vector<uint8_t> before = CombinerSnapshot(*out);
        Mesh* strip = CombinerStrip(4);
        Mesh* list = CombinerMesh(3, {0, 1, 2}, false);
        CombineInstances instances;
        if (c.withList)
            instances.push_back(CombinerInstance(list));
        // The bad instance comes after a valid one in the list case, and the output itself comes
        // last in its case. A check made while filling would already have changed the output by
        // then.
        instances.push_back(CombinerInstance(strip, c.subMesh));
        if (c.outputIsInput)
            instances.push_back(CombinerInstance(out));
        ObjectTest::LogRecorder log;
        CombineMeshes(instances, *out, true, true);
        EXPECT_EQ(log.Count(c.message), 1) << c.name;
        // One entry in total: the refusal stops at its first error and logs nothing else.
        EXPECT_EQ(log.Entries().size(), 1u) << c.name;
        EXPECT_EQ(CombinerSnapshot(*out), before) << c.name;
    }
}

TEST_F(MeshCombinerTest, InstancesWithoutAMeshAreSkipped)
{
    Mesh* a = CombinerStrip(4);
    Mesh* out = NewMesh();
    ObjectTest::LogRecorder log;
    // Indices 7 and -3 would be refused on a real mesh. Without a mesh they are not checked, nor
    // does the skipped instance leave an empty sub-mesh behind.
    CombineMeshes({CombinerInstance(nullptr, 7), CombinerInstance(a), CombinerInstance(nullptr, -3)}, *out, false,
                  false);
    EXPECT_EQ(log.Entries().size(), 0u);
    EXPECT_EQ(out->GetVertexCount(), 4);
    EXPECT_EQ(out->GetSubMeshCount(), 1u);

    Mesh* empty = NewTriangle();
    CombineMeshes({}, *empty, true, true);
    EXPECT_EQ(empty->GetVertexCount(), 0) << "nothing to combine clears the output";
    EXPECT_EQ(empty->GetSubMeshCount(), 1u);
}

TEST_F(MeshCombinerTest, WideInputsAreReadAtTheirOwnWidthAndOversizedTotalsRefused)
{
    // The wide mesh is loaded from stored data, since this is how the test gets 32-bit indices.
    // The assertion after loading guards that premise.
    MeshTest::StoredMesh stored = MeshTest::StoredMesh::Triangle();
    stored.use16Bit = 0;
    // Out of order on purpose: read as 16-bit values on a little-endian machine, these bytes would
    // begin 2, 0, 0 and not 2, 0, 1.
    const uint32_t wide[3] = {2, 0, 1};
    stored.indexBytes.resize(12);
    std::memcpy(stored.indexBytes.data(), wide, 12);
    Mesh* wideMesh = NewMesh();
    ASSERT_TRUE(ReadObjectFromMemory(*wideMesh, stored.Write(), 0));
    wideMesh->AfterLoad(AfterLoadMode::LoadedOnMainThread);
    ASSERT_FALSE(wideMesh->GetUse16BitIndices());

    Mesh* narrow = NewTriangle();
    Mesh* out = NewMesh();
    CombineMeshes({CombinerInstance(narrow), CombinerInstance(wideMesh)}, *out, true, false);
    // The wide indices 2, 0, 1 follow the narrow triangle's three vertices and become 5, 3, 4.
    EXPECT_EQ(CombinerIndices(*out), (std::vector<uint16_t>{0, 1, 2, 5, 3, 4}));

    // 40000 + 40000 vertices would wrap 16-bit indices.
    Mesh* big = NewMesh();
    std::vector<Vector3f> positions(40000, Vector3f(1, 1, 1));
    big->SetVertices(positions.data(), 40000);
    // Uses the highest vertex. In the second instance it would be 79999, which wraps to 14463 in
    // 16 bits.
    const uint32_t last[3] = {0, 1, 39999};
    big->SetIndices(last, 3, 0, false);
    Mesh* kept = NewTriangle();
    const std::vector<uint8_t> before = CombinerSnapshot(*kept);
    ObjectTest::LogRecorder log;
    // One mesh may be used by several instances; it is the total that is refused, as 40000
    // vertices alone are within the limit.
    CombineMeshes({CombinerInstance(big), CombinerInstance(big)}, *kept, true, false);
    EXPECT_EQ(log.Count("Combined mesh would have 80000 vertices; a mesh may not have more than 65535."), 1);
    EXPECT_EQ(CombinerSnapshot(*kept), before);
}

TEST_F(MeshCombinerTest, TheOutputsUsersHearOfACombineButNotOfARefusal)
{
    Mesh* source = NewTriangle();
    Mesh* out = NewMesh();
    MeshUser user(*out);
    // A triangle has no sub-mesh 3, so this call stops at the index check.
    CombineMeshes({CombinerInstance(source, 3)}, *out, true, true);
    EXPECT_TRUE(user.received.empty()) << "refused before the output is touched";
    CombineMeshes({CombinerInstance(source)}, *out, true, true);
    ASSERT_FALSE(user.received.empty());
    // The bounds message comes last, so a user that reacts to it has already heard of the mesh
    // change.
    EXPECT_EQ(user.received.back(), "OnDidModifyMeshBounds");
    EXPECT_NE(std::find(user.received.begin(), user.received.end(), "OnDidModifyMesh"), user.received.end());
}
