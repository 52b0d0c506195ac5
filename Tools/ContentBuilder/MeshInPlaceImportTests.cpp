// Meshes made in place by the importer: the shapes, inline lists, their errors, fields given beside the import,
// and the box and the cube file drawn with back faces culled.

#include "Runtime/Filters/Mesh/LodMesh.h"
#include "Runtime/Filters/Mesh/MeshUtility.h"
#include "Runtime/GfxDevice/opengles20/GLES20DrawTestFixture.h"
#include "Tools/ContentBuilder/ContentTestSupport.h"
#include "Tools/ContentBuilder/DataFolderBuilder.h"
#include "Tools/ContentBuilder/MeshImportData.h"
#include "Tools/ContentBuilder/PrimitiveMeshes.h"
#include "tests/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

namespace
{
    using ContentTest::LoadedObjectFile;

    std::string SceneWithMesh(const std::string& meshFields)
    {
        return "objects:\n  - class: GameObject\n    id: 1\n    m_Name: \"Holder\"\n"
               "  - class: Mesh\n    id: 2\n    m_Name: \"Made\"\n" +
               meshFields;
    }

    // The source folder is gone when this returns; the result stays in the caller's `data`.
    // Messages go to the caller's diagnostics, which are not cleared here, so a test that builds
    // in a loop must reset them itself.
    bool Build(const std::string& meshFields, const TemporaryFolder& data, BuildDiagnostics& diagnostics)
    {
        TemporaryFolder sources;
        ContentTest::WriteTree(sources, {{"ProjectSettings.yaml", ContentTest::kOneSceneSettings},
                                         {"Scene.yaml", SceneWithMesh(meshFields)}});
        DataFolderOptions options;
        options.sourceRoot = sources.Path();
        options.dataFolder = data.Path();
        ClassCatalog catalog;
        CommitReport report;
        return BuildDataFolder(options, catalog, diagnostics, report);
    }

    // The mesh belongs to the loaded file, so `file` must stay alive while the pointer is used.
    // Gives null when the file has no mesh, which the tests assert on.
    const Mesh* FirstMesh(const LoadedObjectFile& file)
    {
        for (const ObjectTableEntry& entry : file.File().GetObjectTable())
        {
            if (const Mesh* mesh = file.Get<Mesh>(entry.pathID))
                return mesh;
        }
        return nullptr;
    }

    class MeshInPlaceImportTest : public ::testing::Test
    {
    protected:
        void SetUp() override { ObjectTest::StartClassRegistry(); }
        BuildDiagnostics diagnostics;
    };
} // namespace

// Checks each shape after a whole build and load: vertex count, size, the side every triangle
// faces, and normals that agree with it.
TEST_F(MeshInPlaceImportTest, EveryShapeIsClosedOrFlatWithOutwardClockwiseFronts)
{
    struct Case
    {
        const char* import;
        int vertices;
        Vector3f extent;
        /// The way the front of the triangle at `centroid` must face.
        std::function<Vector3f(const Vector3f& centroid)> outwards;
    };
    // Enough for shapes that are convex and centred on the origin: there, the direction from the
    // centre to a triangle's centroid is on the front side of that triangle.
    const auto fromCentre = [](const Vector3f& centroid) { return centroid; };
    // Extents are half sizes, so a box of 1, 2, 3 gives 0.5, 1, 1.5. The grid counts can be worked
    // out by hand: the plane has 6 * 3 = 18 vertices, the sphere 9 * 7 = 63 and the capsule 9 * 8
    // = 72. For the capsule, height 3 and radius 0.5 put the centres of the round ends at y = 1
    // and y = -1, which is where its rule changes.
    const Case cases[] = {
        {"{primitive: box, size: [1, 2, 3]}", 24, Vector3f(0.5f, 1.0f, 1.5f), fromCentre},
        {"{primitive: quad}", 4, Vector3f(0.5f, 0.5f, 0.0f), [](const Vector3f&) { return Vector3f(0, 0, -1); }},
        {"{primitive: plane, size: [10, 4], cells: [5, 2]}", 18, Vector3f(5.0f, 0.0f, 2.0f),
         [](const Vector3f&) { return Vector3f(0, 1, 0); }},
        {"{primitive: sphere, radius: 0.5, segments: 8, rings: 6}", 63, Vector3f(0.5f, 0.5f, 0.5f), fromCentre},
        {"{primitive: cylinder, radius: 0.5, height: 2, segments: 8}", 36, Vector3f(0.5f, 1.0f, 0.5f), fromCentre},
        // The straight part's triangles face away from the axis, not from the centre.
        {"{primitive: capsule, radius: 0.5, height: 3, segments: 8, rings: 6}", 72, Vector3f(0.5f, 1.5f, 0.5f),
         [](const Vector3f& c)
         { return std::abs(c.y) < 1.0f ? Vector3f(c.x, 0, c.z) : c - Vector3f(0, c.y > 0 ? 1.0f : -1.0f, 0); }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.import);
        TemporaryFolder data;
        // Reset for each shape, so that the check for silence below sees only this build.
        diagnostics = BuildDiagnostics();
        ASSERT_TRUE(Build(std::string("    import: ") + c.import + "\n", data, diagnostics)) << diagnostics.FormatAll();
        EXPECT_EQ(diagnostics.FormatAll(), "");
        const LoadedObjectFile mainData(data / "mainData");
        const Mesh* mesh = FirstMesh(mainData);
        ASSERT_NE(mesh, nullptr);
        EXPECT_EQ(std::string(mesh->GetName()), "Made");
        EXPECT_EQ(mesh->GetVertexCount(), c.vertices);
        const Vector3f extent = mesh->GetBounds().m_Extent;
        for (int axis = 0; axis < 3; ++axis)
            EXPECT_NEAR(extent[axis], c.extent[axis], 1e-5f) << "axis " << axis;
        std::vector<uint32_t> triangles;
        mesh->GetTriangles(triangles);
        // Without this, a mesh with no triangles would pass the loop below unseen.
        ASSERT_FALSE(triangles.empty());
        const std::vector<Vector3f>& p = mesh->GetVertices();
        const std::vector<Vector3f>& n = mesh->GetNormals();
        // The loop indexes normals with vertex indices, so the counts must match before it starts.
        ASSERT_EQ(n.size(), p.size());
        for (size_t t = 0; t < triangles.size(); t += 3)
        {
            const Vector3f& p0 = p[triangles[t]];
            // With clockwise fronts this product points out of the front side, the same rule the
            // engine uses to recalculate normals.
            const Vector3f cross = Cross(p[triangles[t + 1]] - p0, p[triangles[t + 2]] - p0);
            const Vector3f centroid = (p0 + p[triangles[t + 1]] + p[triangles[t + 2]]) / 3.0f;
            // Asserted first, because a triangle without area has no direction to compare.
            // Triangles around the poles of round shapes are where such a one would most likely
            // turn up.
            ASSERT_GT(Magnitude(cross), 0.0f) << "triangle " << t / 3 << " is degenerate";
            EXPECT_GT(Dot(cross, c.outwards(centroid)), 0.0f) << "triangle " << t / 3;
            // Smooth normals differ from the triangle's own, so each corner's normal only has to
            // lie on the same side, not be equal.
            for (int k = 0; k < 3; ++k)
                EXPECT_GT(Dot(cross, n[triangles[t + static_cast<size_t>(k)]]), 0.0f) << "normal of triangle " << t / 3;
        }
        for (const Vector3f& normal : n)
            EXPECT_NEAR(Magnitude(normal), 1.0f, 1e-5f);
    }
}

// Uses two triangles that share an edge but lie in separate sub-meshes, so the test shows that the
// index lists are not merged and that both index the same vertices.
TEST_F(MeshInPlaceImportTest, InlineListsFillEveryChannelAndSubMesh)
{
    TemporaryFolder data;
    ASSERT_TRUE(Build("    import:\n"
                      "      positions: [[0, 0, 0], [0, 1, 0], [1, 0, 0], [1, 1, 0]]\n"
                      "      uv: [[0, 0], [0, 1], [1, 0], [1, 1]]\n"
                      "      colors: [[1, 0, 0, 1], [0, 1, 0, 1], [0, 0, 1, 1], [1, 1, 1, 0.5]]\n"
                      "      subMeshes: [[0, 1, 2], [2, 1, 3]]\n",
                      data, diagnostics))
        << diagnostics.FormatAll();
    const LoadedObjectFile mainData(data / "mainData");
    const Mesh* mesh = FirstMesh(mainData);
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->GetVertexCount(), 4);
    EXPECT_EQ(mesh->GetSubMeshCount(), 2u);
    std::vector<uint32_t> second;
    // The second list is read, because a mesh that had lost or joined its sub-meshes could still
    // give the right first triangle.
    mesh->GetSubMeshTriangles(second, 1);
    EXPECT_EQ(second, (std::vector<uint32_t>{2, 1, 3}));
    ASSERT_EQ(mesh->GetUV().size(), 4u);
    EXPECT_EQ(mesh->GetUV()[3], Vector2f(1, 1));
    ASSERT_EQ(mesh->GetColors().size(), 4u);
    // Colours are written as floats from 0 to 1 and kept as bytes, so 1 becomes 255.
    EXPECT_EQ(mesh->GetColors()[0], ColorRGBA32(255, 0, 0, 255));
    // No normals given: recalculated from the clockwise fronts, which face -z here.
    ASSERT_EQ(mesh->GetNormals().size(), 4u);
    // For the first triangle (0, 1, 0) x (1, 0, 0) = (0, 0, -1), and the second one faces the same
    // way, so no averaging can tilt the normal.
    EXPECT_NEAR(mesh->GetNormals()[0].z, -1.0f, 1e-6f);
}

TEST_F(MeshInPlaceImportTest, InlineBoneWeightsAndBindPosesReachTheMesh)
{
    TemporaryFolder data;
    // The three rows cover the forms a row can take: a bone alone, two pairs, and the full four
    // pairs with bones named more than once.
    ASSERT_TRUE(Build("    import:\n"
                      "      positions: [[0, 0, 0], [0, 1, 0], [1, 0, 0]]\n"
                      "      subMeshes: [[0, 1, 2]]\n"
                      "      boneWeights: [[1], [[0, 0.25], [1, 0.75]], [[1, 0.5], [0, 0.3], [1, 0.1], [0, 0.1]]]\n"
                      "      bindPoses:\n"
                      "        - [1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1]\n"
                      "        - [1, 0, 0, -1, 0, 1, 0, 2, 0, 0, 1, 0, 0, 0, 0, 1]\n",
                      data, diagnostics))
        << diagnostics.FormatAll();
    const LoadedObjectFile mainData(data / "mainData");
    const Mesh* mesh = FirstMesh(mainData);
    ASSERT_NE(mesh, nullptr);
    ASSERT_EQ(mesh->GetBoneWeights().size(), 3u);
    const BoneInfluence& single = mesh->GetBoneWeights()[0];
    // The short form [1] means bone 1 with the whole weight, and the slots it leaves out must have
    // no weight.
    EXPECT_EQ(single.weight[0], 1.0f);
    EXPECT_EQ(single.boneIndex[0], 1);
    EXPECT_EQ(single.weight[1], 0.0f);
    const BoneInfluence& pair = mesh->GetBoneWeights()[1];
    EXPECT_EQ(pair.weight[0], 0.25f);
    EXPECT_EQ(pair.weight[1], 0.75f);
    EXPECT_EQ(pair.boneIndex[1], 1);
    // The last of four slots, in a row that names both bones twice: repeated bones stay as
    // separate pairs and are not added up.
    EXPECT_EQ(mesh->GetBoneWeights()[2].weight[3], 0.1f);
    ASSERT_EQ(mesh->GetBindPoses().size(), 2u);
    // Rows as written: the translation sits in the last column.
    EXPECT_EQ(mesh->GetBindPoses()[1].GetPosition(), Vector3f(-1, 2, 0));
}

// Each case is wrong in one way that decides the message, and together they reach the key, range,
// count, index and skin checks.
TEST_F(MeshInPlaceImportTest, BadInPlaceImportsNameTheProblemAndWriteNothing)
{
    struct Case
    {
        const char* import;
        const char* message;
    };
    // The cases with 1e30, -1e30 and .nan expect the vertex limit message, not a range message,
    // because the estimate runs before the shape reads its parameters. Two negative counts matter
    // too, since their product would be positive. Cells of 255 by 255 are the smallest square over
    // the limit: 256 * 256 = 65536. For 2.5 segments the range message wins over the one for whole
    // numbers, as the range is checked first.
    const Case cases[] = {
        {"{primitive: cone}", "'primitive' must name one of box, quad, plane, cylinder, sphere, capsule"},
        {"{primitive: box, radius: 1}", "'radius' is not a key of a box (primitive, size)"},
        {"{primitive: box, size: [1, 0, 1]}", "'size' must be 3 numbers above 0"},
        {"{primitive: sphere, radius: -1}", "'radius' must be a number from"},
        {"{primitive: sphere, segments: 2.5}", "'segments' must be a number from 3"},
        {"{primitive: capsule, radius: 1, height: 1}", "'height' must be at least twice the radius"},
        {"{primitive: plane, cells: [255, 255]}", "the plane would have more than 65535 vertices"},
        {"{primitive: plane, cells: [1e30, 2]}", "the plane would have more than 65535 vertices"},
        {"{primitive: plane, cells: [-1e30, -1e30]}", "the plane would have more than 65535 vertices"},
        {"{primitive: sphere, segments: 1e30, rings: .nan}", "the sphere would have more than 65535 vertices"},
        {"{positions: [[0, 0, 0], [1, 0, 0], [0, 1, 0]], subMeshes: [[0, 1, 3]]}",
         "sub-mesh 0: entry 2 names no vertex (there are 3)"},
        {"{positions: [[0, 0, 0], [1, 0, 0], [0, 1, 0]], subMeshes: [[0, 1]]}",
         "sub-mesh 0 must be a list of indices, three a triangle"},
        {"{positions: [[0, 0, 0], [1, 0, 0], [0, 1, 0]], uv: [[0, 0]], subMeshes: [[0, 1, 2]]}",
         "'uv' has 1 entries for 3 positions"},
        {"{positions: [[0, 0], [1, 0, 0], [0, 1, 0]], subMeshes: [[0, 1, 2]]}", "'positions' entry 0 is not 3 numbers"},
        {"{positions: [[0, 0, 0]], subMeshes: [[0, 0, 0]], tangents: []}", "'tangents' is not a key of an inline mesh"},
        {"{subMeshes: [[0, 1, 2]]}", "an inline mesh needs 'positions'"},
        {"{positions: [[0, 0, 0], [1, 0, 0], [0, 1, 0]], subMeshes: [[0, 1, 2]], bindPoses: [[1, 0, 0, 0, 0, 1, 0, 0, "
         "0, 0, 1, 0, 0, 0, 0, 1], [1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1]], boneWeights: [[0], [1], [[0, "
         "0.2], [1, 0.2], [0, 0.2], [1, 0.2], [0, 0.2]]]}",
         "'boneWeights' row 2 has 5 [bone, weight] pairs; at most 4"},
        {"{positions: [[0, 0, 0], [1, 0, 0], [0, 1, 0]], subMeshes: [[0, 1, 2]], bindPoses: [[1, 0, 0, 0, 0, 1, 0, 0, "
         "0, 0, 1, 0, 0, 0, 0, 1], [1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1]], boneWeights: [[0], [-1], [1]]}",
         "'boneWeights' row 1: a bone must be a whole number of at least 0"},
        {"{positions: [[0, 0, 0], [1, 0, 0], [0, 1, 0]], subMeshes: [[0, 1, 2]], bindPoses: [[1, 0, 0, 0, 0, 1, 0, 0, "
         "0, 0, 1, 0, 0, 0, 0, 1], [1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1]], boneWeights: [[0], [[1, .nan]], "
         "[1]]}",
         "'boneWeights' row 1: a weight must be a finite number"},
        {"{positions: [[0, 0, 0], [1, 0, 0], [0, 1, 0]], subMeshes: [[0, 1, 2]], bindPoses: [[1, 0, 0, 0, 0, 1, 0, 0, "
         "0, 0, 1, 0, 0, 0, 0, 1], [1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1]], boneWeights: [[0], [1]]}",
         "'boneWeights' needs one row per position (3)"},
        {"{positions: [[0, 0, 0], [1, 0, 0], [0, 1, 0]], subMeshes: [[0, 1, 2]], bindPoses: [[1, 0, 0, 0, 0, 1, 0, 0, "
         "0, 0, 1, 0, 0, 0, 0, 1], [1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1]], boneWeights: [[0], [1], [2]]}",
         "'boneWeights' row 2 names bone 2 but there are 2 bind poses"},
        {"{positions: [[0, 0, 0], [1, 0, 0], [0, 1, 0]], subMeshes: [[0, 1, 2]], bindPoses: [[1, 0, 0]]}",
         "'bindPoses' entry 0 is not 16 numbers"},
        {"{positions: [[0, 0, 0]]}", "an inline mesh needs 'subMeshes'"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.import);
        TemporaryFolder data;
        diagnostics = BuildDiagnostics();
        EXPECT_FALSE(Build(std::string("    import: ") + c.import + "\n", data, diagnostics));
        const std::string messages = diagnostics.FormatAll();
        // Searched for as a part, since the formatted text also holds the place of the problem.
        EXPECT_NE(messages.find(c.message), std::string::npos) << messages;
        // All cases are written on one line, the eighth of the scene, so the place is the same
        // whichever part of the map is wrong.
        EXPECT_NE(messages.find("Scene.yaml:8"), std::string::npos) << "the import's line: " << messages;
        EXPECT_FALSE(std::filesystem::exists(data / "mainData"));
    }
}

// The box gives the bounds centre 0 and extent 1, and the source overrides only m_Center. The
// extent must survive, which shows that the merge goes down into the struct and does not replace
// m_LocalAABB as a whole.
TEST_F(MeshInPlaceImportTest, FieldsBesideTheImportWinFieldByField)
{
    TemporaryFolder data;
    ASSERT_TRUE(Build("    import: {primitive: box, size: [2, 2, 2]}\n"
                      "    m_LocalAABB: {m_Center: {x: 5, y: 0, z: 0}}\n",
                      data, diagnostics))
        << diagnostics.FormatAll();
    const LoadedObjectFile mainData(data / "mainData");
    const Mesh* mesh = FirstMesh(mainData);
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->GetBounds().m_Center, Vector3f(5, 0, 0)) << "given by the source";
    EXPECT_EQ(mesh->GetBounds().m_Extent, Vector3f(1, 1, 1)) << "made by the import";
    EXPECT_EQ(mesh->GetVertexCount(), 24);
}

// A capsule has computed coordinates and normals, so equal bytes also show that the shape maker
// gives the same floats each time. Each build has its own source folder.
TEST_F(MeshInPlaceImportTest, ABuiltTwiceIsByteIdentical)
{
    TemporaryFolder first, second;
    const std::string fields = "    import: {primitive: capsule}\n";
    ASSERT_TRUE(Build(fields, first, diagnostics)) << diagnostics.FormatAll();
    ASSERT_TRUE(Build(fields, second, diagnostics)) << diagnostics.FormatAll();
    EXPECT_EQ(ContentTest::ReadBytes(first / "mainData"), ContentTest::ReadBytes(second / "mainData"));
}

// With back faces culled and no depth test, what shows of a cube is its outside: looking along +z, the face at
// z = -0.5, coloured here by its normal (the far face at z = +0.5 would show half as blue). The mesh is filled as
// the importer fills it, from the box shape or from the OBJ reader (a whole build in this process would leave worker
// threads that trip the leak checker's tracer at exit).
class ImportedMeshDrawTest : public GLES20DrawTest
{
protected:
    // Returns void because the ASSERT macros leave the function with a plain return. Such a
    // failure ends only this helper; the test goes on to its pixel checks.
    void DrawCulledAndColouredByNormal(const std::vector<Vector3f>& positions, const std::vector<Vector3f>& normals,
                                       const std::vector<uint32_t>& indices)
    {
        ObjectTest::StartClassRegistry();
        Mesh* mesh = ObjectTest::Create<Mesh>(Mesh::kClassID);
        ASSERT_TRUE(mesh->SetVertices(positions.data(), static_cast<int>(positions.size())));
        // All triangles go into sub-mesh 0, the one drawn below.
        ASSERT_TRUE(mesh->SetIndices(indices.data(), static_cast<uint32_t>(indices.size()), 0, false));
        std::vector<ColorRGBA32> colors;
        // One colour per vertex, in the order of the normals, so there must be as many normals as
        // positions. A normal of (0, 0, -1) gives pure blue at 255, (0, 0, 1) gives blue at 128,
        // and (-1, 0, 0) gives red.
        for (const Vector3f& normal : normals)
            colors.emplace_back(static_cast<uint8_t>(normal.x < 0 ? 255 : 0),
                                static_cast<uint8_t>(normal.y < 0 ? 255 : 0),
                                static_cast<uint8_t>(normal.z < 0   ? 255
                                                     : normal.z > 0 ? 128
                                                                    : 0),
                                255);
        mesh->SetColors32(colors.data(), static_cast<int>(colors.size()));

        UseColorProgram();
        // With depth out of play the later of two overlapping triangles would win, so only culling
        // can keep the far face from covering the near one. A depth test would hide wrong winding.
        GfxDepthState noDepth;
        noDepth.depthWrite = false;
        noDepth.depthFunc = CompareFunction::Always;
        m_Device->SetDepthState(m_Device->CreateDepthState(noDepth));
        GfxRasterState culled;
        culled.cullMode = CullMode::Back;
        m_Device->SetRasterState(m_Device->CreateRasterState(culled));
        // Normals are not bound, as they already travel in the colours.
        ChannelAssigns channels;
        channels.Bind(ShaderChannel::Vertex, VertexComponent::Vertex);
        channels.Bind(ShaderChannel::Color, VertexComponent::Color);
        DrawMeshSubset(channels, *mesh, 0);
        // This function created the mesh, so it has to delete it once the draw call is done.
        Object::DeleteWithAllocator(mesh);
    }

    void ExpectNearFaceOnly()
    {
        const int size = GLES20TestSupport::kSize;
        // The centre of the picture lies inside the near face. The far face in front would give
        // 128 here, and a face missing altogether the background.
        GLES20ProgramTestSupport::ExpectPixelNear(Pixel(size / 2, size / 2), Rgba(0, 0, 255, 255));
        // Outside the unit cube nothing is drawn.
        GLES20ProgramTestSupport::ExpectPixelNear(Pixel(2, 2), Rgba(0, 0, 0, 255));
    }
};

TEST_F(ImportedMeshDrawTest, TheBoxPrimitiveShowsItsNearFaceWithBackFacesCulled)
{
    // Calls the shape maker directly with the size the import uses by default, so the picture
    // depends on the geometry alone and not on the build.
    const PrimitiveGeometry box = MakeBox(Vector3f(1, 1, 1));
    DrawCulledAndColouredByNormal(box.positions, box.normals, box.indices);
    ExpectNearFaceOnly();
}

TEST_F(ImportedMeshDrawTest, TheCubeFileShowsItsNearFaceWithBackFacesCulled)
{
    std::ifstream in(std::string(FENRA_SOURCE_DIR) + "/Assets/Meshes/cube.obj", std::ios::binary);
    ASSERT_TRUE(in) << "the cube file is missing";
    // Read in one piece, since ReadOBJMesh takes the whole text and not a path.
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ImportedMeshData cube;
    std::string error;
    ASSERT_TRUE(ReadOBJMesh(text, cube, error)) << error;
    EXPECT_EQ(error, "");
    // Only sub-mesh 0 is drawn, so with more groups a part of the cube would be missing from the
    // picture.
    ASSERT_EQ(cube.subMeshes.size(), 1u) << "one material group";
    EXPECT_EQ(cube.positions.size(), 24u) << "four corners a face, each with its own normal";
    EXPECT_EQ(cube.subMeshes[0].size(), 36u);
    // The colours are made from these normals, one for each vertex, so a difference here would
    // leave vertices without a colour.
    ASSERT_EQ(cube.normals.size(), cube.positions.size()) << "the file's normals are kept";
    DrawCulledAndColouredByNormal(cube.positions, cube.normals, cube.subMeshes[0]);
    ExpectNearFaceOnly();
}

// Calls the reader without a build around it. The error comes back as a bare string, so it can be
// compared whole, where a build's diagnostics can only be searched.
TEST(ReadOBJMeshTest, TextThatIsNoMeshNamesItsLine)
{
    struct Case
    {
        const char* text;
        const char* message;
    };
    const Case cases[] = {
        {"v 0 0 0\nv 1 0 0\nf 1 2\n", "line 3: a face needs at least 3 vertices"},
        {"v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 4\n", "line 4: the face corner '4' names a vertex that does not exist"},
        {"v 0 0 0\n", "the file has no faces"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        // Fresh for each case, so neither data nor a message from the case before can be taken for
        // this one's result.
        ImportedMeshData data;
        std::string error;
        EXPECT_FALSE(ReadOBJMesh(c.text, data, error));
        EXPECT_EQ(error, c.message);
    }
}
