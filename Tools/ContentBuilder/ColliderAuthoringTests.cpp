// Mesh and ray colliders author as plain fields: "m_Mesh" names a mesh imported in the same build.

#include "Runtime/Dynamics/MeshCollider.h"
#include "Runtime/Dynamics/RaycastCollider.h"
#include "Tools/ContentBuilder/ContentTestSupport.h"
#include "Tools/ContentBuilder/DataFolderBuilder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

namespace
{
    const char* const kSettings = "objects:\n  - class: BuildSettings\n    id: 1\n    levels: [\"Scene.yaml\"]\n";
    const char* const kScene = R"(objects:
  - class: GameObject
    id: 1
    m_Name: "Crate"
    m_Component: [{first: 4, second: 2}, {first: 64, second: 3}, {first: 140, second: 5}]
    m_IsActive: 1
  - class: Transform
    id: 2
    m_GameObject: 1
  - class: MeshCollider
    id: 3
    m_GameObject: 1
    m_Convex: true
    m_Mesh: 4
  - class: Mesh
    id: 4
    m_Name: "Cube"
    import: Meshes/cube.obj
  - class: RaycastCollider
    id: 5
    m_GameObject: 1
    m_IsTrigger: true
    m_Center: {x: 0, y: 1, z: 0}
    m_Length: 2.5
)";
} // namespace

TEST(ColliderAuthoringTest, MeshAndRayCollidersBuildFromTheirFields)
{
    ObjectTest::StartClassRegistry();
    std::ifstream in(std::string(FENRA_SOURCE_DIR) + "/Assets/Meshes/cube.obj");
    std::stringstream cube;
    cube << in.rdbuf();
    ASSERT_FALSE(cube.str().empty());
    ContentTest::TempFolder sources;
    ContentTest::TempFolder data;
    ContentTest::WriteTree(sources, {{"ProjectSettings.yaml", kSettings}, {"Scene.yaml", kScene}});
    sources.Write("Meshes/cube.obj", cube.str());
    DataFolderOptions options;
    options.sourceRoot = sources.Path().string();
    options.dataFolder = data.Path().string();
    BuildDiagnostics diagnostics;
    ClassCatalog catalog;
    CommitReport report;
    ASSERT_TRUE(BuildDataFolder(options, catalog, diagnostics, report)) << diagnostics.FormatAll();
    EXPECT_EQ(diagnostics.FormatAll(), "");

    const ContentTest::LoadedObjectFile mainData(data / "mainData");
    const MeshCollider* meshCollider = nullptr;
    const RaycastCollider* rayCollider = nullptr;
    for (const ObjectTableEntry& entry : mainData.File().GetObjectTable())
    {
        meshCollider = meshCollider != nullptr ? meshCollider : mainData.Get<MeshCollider>(entry.pathID);
        rayCollider = rayCollider != nullptr ? rayCollider : mainData.Get<RaycastCollider>(entry.pathID);
    }
    ASSERT_NE(meshCollider, nullptr);
    ASSERT_NE(meshCollider->GetSharedMesh(), nullptr);
    EXPECT_EQ(std::string(meshCollider->GetSharedMesh()->GetName()), "Cube");
    EXPECT_TRUE(meshCollider->GetConvex());
    EXPECT_FALSE(meshCollider->GetSmoothSphereCollisions());
    EXPECT_EQ(meshCollider->GetSharedMesh()->GetCollisionTriangles().size(), 36u);
    ASSERT_NE(rayCollider, nullptr);
    EXPECT_FLOAT_EQ(rayCollider->GetLength(), 2.5f);
    EXPECT_EQ(rayCollider->GetCenter(), Vector3f(0.0f, 1.0f, 0.0f));
    EXPECT_TRUE(rayCollider->GetIsTrigger());
}
