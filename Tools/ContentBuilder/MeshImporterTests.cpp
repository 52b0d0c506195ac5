// The mesh importer inside a whole build: an OBJ file becomes a mesh the engine reads back.

#include "Runtime/Filters/Mesh/LodMesh.h"
#include "Tools/ContentBuilder/ContentTestSupport.h"
#include "Tools/ContentBuilder/DataFolderBuilder.h"
#include "tests/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>

namespace
{
    using ContentTest::LoadedObjectFile;

    // The text ends inside the Mesh entry, after a newline, so a test can append further fields of
    // the mesh by adding lines indented with four spaces. The import path must stay equal to the
    // one Build writes the OBJ text to.
    const char* const kBoxScene = "objects:\n  - class: GameObject\n    id: 1\n    m_Name: \"Box\"\n"
                                  "  - class: Mesh\n    id: 2\n    m_Name: \"Cube\"\n    import: Meshes/cube.obj\n";

    std::string ReadSourceCube()
    {
        std::ifstream in(std::string(FENRA_SOURCE_DIR) + "/Assets/Meshes/cube.obj");
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    class MeshImporterTest : public ::testing::Test
    {
    protected:
        void SetUp() override { ObjectTest::StartClassRegistry(); }

        // Runs a full build from a source folder that lives only for this call, while the caller
        // owns the output folder and can read it afterwards. A scene passed in must still import
        // Meshes/cube.obj, the only mesh file written here.
        bool Build(const std::string& obj, const TemporaryFolder& data, const std::string& scene = kBoxScene)
        {
            TemporaryFolder sources;
            ContentTest::WriteTree(sources,
                                   {{"ProjectSettings.yaml", ContentTest::kOneSceneSettings}, {"Scene.yaml", scene}});
            sources.Write("Meshes/cube.obj", obj);
            DataFolderOptions options;
            options.sourceRoot = sources.Path();
            options.dataFolder = data.Path();
            // Starts empty for each build, so FormatAll after a call shows the messages of that
            // build alone, also when a test builds in a loop.
            diagnostics = BuildDiagnostics();
            ClassCatalog catalog;
            CommitReport report;
            return BuildDataFolder(options, catalog, diagnostics, report);
        }

        BuildDiagnostics diagnostics;
    };
} // namespace

TEST_F(MeshImporterTest, TheCubeBuildsSilentlyAndRebuildsToTheSameBytes)
{
    TemporaryFolder data;
    const std::string cube = ReadSourceCube();
    ASSERT_FALSE(cube.empty());
    ASSERT_TRUE(Build(cube, data)) << diagnostics.FormatAll();
    EXPECT_EQ(diagnostics.FormatAll(), "");
    const auto first = ContentTest::ReadBytes(data / "mainData");

    const LoadedObjectFile mainData(data / "mainData");
    const Mesh* mesh = nullptr;
    // The table lists other objects too, so the first entry that Get returns as a Mesh is kept and
    // later ones are ignored.
    for (const ObjectTableEntry& entry : mainData.File().GetObjectTable())
        mesh = mesh != nullptr ? mesh : mainData.Get<Mesh>(entry.pathID);
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(std::string(mesh->GetName()), "Cube");
    EXPECT_EQ(mesh->GetVertexCount(), 24) << "four corners per face, each with its own normal";
    // Six faces of two triangles with three indices each: 6 * 2 * 3 = 36.
    EXPECT_EQ(mesh->GetIndexCount(), 36u);
    EXPECT_EQ(mesh->GetBounds().m_Extent, Vector3f(0.5f, 0.5f, 0.5f));
    // Fronts are clockwise seen from outside: with the engine's normal rule, (p1 - p0) x (p2 - p0) of every
    // triangle points outwards, along its vertices' normals (as for the triangle (0,0,0), (1,0,0), (0,1,0),
    // whose recalculated normal is +z).
    std::vector<uint32_t> triangles;
    mesh->GetTriangles(triangles);
    for (size_t t = 0; t < triangles.size(); t += 3)
    {
        const Vector3f& p0 = mesh->GetVertices()[triangles[t]];
        const Vector3f cross =
            Cross(mesh->GetVertices()[triangles[t + 1]] - p0, mesh->GetVertices()[triangles[t + 2]] - p0);
        EXPECT_GT(Dot(cross, mesh->GetNormals()[triangles[t]]), 0.0f) << "triangle " << t / 3;
    }

    // The second build has its own source and output folders, so equal bytes also show that no
    // folder path gets into the file.
    TemporaryFolder again;
    ASSERT_TRUE(Build(cube, again)) << diagnostics.FormatAll();
    EXPECT_EQ(ContentTest::ReadBytes(again / "mainData"), first);
}

TEST_F(MeshImporterTest, ACompressedMeshIsWrittenCompressedAndReadsBackWithItsGeometry)
{
    TemporaryFolder data;
    const std::string cube = ReadSourceCube();
    // The appended line is indented like the other fields, which makes it a field of the Mesh
    // beside its import.
    ASSERT_TRUE(Build(cube, data, std::string(kBoxScene) + "    m_MeshCompression: 2\n")) << diagnostics.FormatAll();
    EXPECT_EQ(diagnostics.FormatAll(), "");
    const LoadedObjectFile mainData(data / "mainData");
    const Mesh* mesh = nullptr;
    for (const ObjectTableEntry& entry : mainData.File().GetObjectTable())
        mesh = mesh != nullptr ? mesh : mainData.Get<Mesh>(entry.pathID);
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->GetMeshCompression(), 2);
    EXPECT_EQ(mesh->GetVertexCount(), 24);
    EXPECT_EQ(mesh->GetIndexCount(), 36u);
    // The cube's corners lie at +-0.5: 20 bits over a range of 1.
    for (const Vector3f& p : mesh->GetVertices())
        for (float c : {p.x, p.y, p.z})
            EXPECT_NEAR(std::fabs(c), 0.5f, 1.0f / 1048575.0f);
}

TEST_F(MeshImporterTest, BadFacesNameTheirLineAndWriteNothing)
{
    struct Case
    {
        const char* obj;
        const char* message;
    };
    // Negative indices count back from the last vertex read, so with one vertex -1 is valid and -2
    // is not. In '1/1' the position exists but the uv does not, and the message is the same. A
    // file without faces has no single line to blame, so that message names none.
    const Case cases[] = {
        {"v 0 0 0\nv 1 0 0\nf 1 2\n", "line 3: a face needs at least 3 vertices"},
        {"v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 4\n", "line 4: the face corner '4' names a vertex that does not exist"},
        {"v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1/1 2 3\n", "line 4: the face corner '1/1' names a vertex that does not exist"},
        {"v 0 0 0\nf -2 1 1\n", "line 2: the face corner '-2' names a vertex that does not exist"},
        {"v 0 0 0\n", "the file has no faces"},
    };
    for (const Case& c : cases)
    {
        TemporaryFolder data;
        EXPECT_FALSE(Build(c.obj, data)) << c.obj;
        EXPECT_NE(diagnostics.FormatAll().find(c.message), std::string::npos) << diagnostics.FormatAll();
        // A refused import must stop the whole build before its output appears, not leave a file
        // without the mesh.
        EXPECT_FALSE(std::filesystem::exists(data / "mainData"));
    }
}

TEST_F(MeshImporterTest, MoreThan65535CornersAreRefused)
{
    // Three positions are enough, because corners are told apart by their position and uv
    // together.
    std::string obj = "v 0 0 0\nv 1 0 0\nv 0 1 0\n";
    for (int i = 0; i < 22000; ++i)
        obj += "vt " + std::to_string(i) + " 0\n";
    // Each face brings three new corners (position, uv) until the 65536th.
    for (int i = 0; i < 22000; ++i)
    {
        // OBJ indices start at 1. The 22000 faces ask for 66000 different corners; 21845 faces
        // fill exactly 65535, so the next one goes over the limit.
        const int uv = i + 1;
        obj += "f 1/" + std::to_string(uv) + " 2/" + std::to_string(uv) + " 3/" + std::to_string(uv) + "\n";
    }
    TemporaryFolder data;
    EXPECT_FALSE(Build(obj, data));
    EXPECT_NE(diagnostics.FormatAll().find("the mesh has more than 65535 vertices"), std::string::npos)
        << diagnostics.FormatAll();
}
