// Bodies and colliders author as plain fields; "m_Mesh" names a mesh imported in the same build.

#include "Runtime/Dynamics/CapsuleCollider.h"
#include "Runtime/Dynamics/MeshCollider.h"
#include "Runtime/Dynamics/RaycastCollider.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Dynamics/SphereCollider.h"
#include "Tools/ContentBuilder/ContentTestSupport.h"
#include "tests/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <type_traits>

namespace
{
    // In m_Component, `first` is a class ID and `second` an object id in this scene. The two
    // number spaces are separate: `first: 4` is the Transform class, while `m_Mesh: 4` is the Mesh
    // object with id 4.
    const char* const kColliderScene = R"(objects:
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

    // The two colliders complement each other: the sphere sets m_IsTrigger and omits m_Enabled,
    // the capsule does the reverse, so the test sees both written values and defaults.
    const char* const kBodyScene = R"(objects:
  - class: GameObject
    id: 1
    m_Name: "Ball"
    m_Component: [{first: 4, second: 2}, {first: 54, second: 3}, {first: 135, second: 4}, {first: 136, second: 5}]
    m_IsActive: 1
  - class: Transform
    id: 2
    m_GameObject: 1
  - class: Rigidbody
    id: 3
    m_GameObject: 1
    m_Mass: 2.5
    m_Drag: 0.25
    m_AngularDrag: 0.5
    m_UseGravity: false
    m_IsKinematic: true
    m_Interpolate: 1
    m_Constraints: 114
    m_CollisionDetection: 1
  - class: SphereCollider
    id: 4
    m_GameObject: 1
    m_IsTrigger: true
    m_Radius: 0.75
    m_Center: {x: 0, y: 0.5, z: 0}
  - class: CapsuleCollider
    id: 5
    m_GameObject: 1
    m_Enabled: false
    m_Radius: 0.25
    m_Height: 3
    m_Direction: 2
    m_Center: {x: 1, y: 0, z: -1}
)";

    /// The scalar fields a class's transfer describes, by name: what a loaded object holds without a physics world.
    class ScalarFields
    {
    public:
        // Doubles let bool, integer and float fields share one map and be compared in a single
        // step.
        std::map<std::string, double> values;

        void SetVersion(int32_t) {}
        void Align() {}
        bool IsReading() const { return false; }
        // Answering as a writer makes a transfer that asks for the direction hand over the
        // object's values instead of expecting new ones.
        bool IsWriting() const { return true; }
        // Vectors, references and enum types are not arithmetic, so they are skipped at compile
        // time. The flags argument is ignored.
        template <class T> void Transfer(T& value, const char* name, uint32_t = 0)
        {
            if constexpr (std::is_arithmetic_v<T>)
                values[name] = static_cast<double>(value);
        }
    };

    /// Builds a data folder of one scene and answers its first object of each class.
    struct BuiltScene
    {
        // The class registry has to be running before the build. On failure mainData stays null
        // and `messages` tells why.
        explicit BuiltScene(const char* scene)
        {
            ObjectTest::StartClassRegistry();
            ContentTest::WriteTree(sources,
                                   {{"ProjectSettings.yaml", ContentTest::kOneSceneSettings}, {"Scene.yaml", scene}});
            built = ContentTest::BuildData(sources, data, messages);
            if (built)
                mainData = std::make_unique<ContentTest::LoadedObjectFile>(data / "mainData");
        }

        // Dereferences mainData, so a test must assert `built` before it calls this.
        template <class T> const T* First() const { return mainData->FindFirst<T>(); }

        TemporaryFolder sources;
        TemporaryFolder data;
        std::string messages;
        bool built = false;
        // Declared after the folders, so it is destroyed before them and the file is let go before
        // its folder is.
        std::unique_ptr<ContentTest::LoadedObjectFile> mainData;
    };
} // namespace

TEST(ColliderAuthoringTest, BodySphereAndCapsuleBuildFromTheirFields)
{
    const BuiltScene scene(kBodyScene);
    ASSERT_TRUE(scene.built) << scene.messages;
    EXPECT_EQ(scene.messages, "");

    // Transfer is called on a non-const object, while First gives a const one. The cast does no
    // harm here because ScalarFields only copies values out.
    Rigidbody* body = const_cast<Rigidbody*>(scene.First<Rigidbody>());
    ASSERT_NE(body, nullptr);
    ScalarFields fields;
    body->Transfer(fields);
    const std::map<std::string, double> expected = {
        {"m_Mass", 2.5},        {"m_Drag", 0.25},       {"m_AngularDrag", 0.5},   {"m_UseGravity", 0.0},
        {"m_IsKinematic", 1.0}, {"m_Interpolate", 1.0}, {"m_Constraints", 114.0}, {"m_CollisionDetection", 1.0}};
    // Comparing whole maps also fails on a scalar field that is missing or unexpected. Exact
    // equality works because 2.5, 0.25 and 0.5 have exact binary forms.
    EXPECT_EQ(fields.values, expected);

    const SphereCollider* sphere = scene.First<SphereCollider>();
    ASSERT_NE(sphere, nullptr);
    EXPECT_FLOAT_EQ(sphere->GetRadius(), 0.75f);
    EXPECT_EQ(sphere->GetCenter(), Vector3f(0.0f, 0.5f, 0.0f));
    EXPECT_TRUE(sphere->GetIsTrigger());
    EXPECT_TRUE(sphere->GetEnabled());

    const CapsuleCollider* capsule = scene.First<CapsuleCollider>();
    ASSERT_NE(capsule, nullptr);
    EXPECT_FLOAT_EQ(capsule->GetRadius(), 0.25f);
    EXPECT_FLOAT_EQ(capsule->GetHeight(), 3.0f);
    EXPECT_EQ(capsule->GetDirection(), 2);
    EXPECT_EQ(capsule->GetCenter(), Vector3f(1.0f, 0.0f, -1.0f));
    EXPECT_FALSE(capsule->GetIsTrigger());
    EXPECT_FALSE(capsule->GetEnabled());
}

// Builds by hand instead of through BuiltScene, because the mesh file has to be in the source
// folder before the build runs.
TEST(ColliderAuthoringTest, MeshAndRayCollidersBuildFromTheirFields)
{
    ObjectTest::StartClassRegistry();
    std::ifstream in(std::string(FENRA_SOURCE_DIR) + "/Assets/Meshes/cube.obj");
    std::stringstream cube;
    cube << in.rdbuf();
    // A file that could not be opened leaves the stream empty, so this stops the test here rather
    // than with a confusing import error.
    ASSERT_FALSE(cube.str().empty());
    TemporaryFolder sources;
    TemporaryFolder data;
    ContentTest::WriteTree(sources,
                           {{"ProjectSettings.yaml", ContentTest::kOneSceneSettings}, {"Scene.yaml", kColliderScene}});
    sources.Write("Meshes/cube.obj", cube.str());
    std::string messages;
    ASSERT_TRUE(ContentTest::BuildData(sources, data, messages)) << messages;
    EXPECT_EQ(messages, "");

    const ContentTest::LoadedObjectFile mainData(data / "mainData");
    const MeshCollider* meshCollider = mainData.FindFirst<MeshCollider>();
    const RaycastCollider* rayCollider = mainData.FindFirst<RaycastCollider>();
    ASSERT_NE(meshCollider, nullptr);
    // Asserted rather than expected, because the lines below dereference the mesh.
    ASSERT_NE(meshCollider->GetSharedMesh(), nullptr);
    EXPECT_EQ(std::string(meshCollider->GetSharedMesh()->GetName()), "Cube");
    EXPECT_TRUE(meshCollider->GetConvex());
    EXPECT_FALSE(meshCollider->GetSmoothSphereCollisions());
    // The count is of corners, not triangles: 6 faces of 2 triangles with 3 corners each give 36.
    EXPECT_EQ(meshCollider->GetSharedMesh()->GetCollisionTriangles().size(), 36u);
    ASSERT_NE(rayCollider, nullptr);
    EXPECT_FLOAT_EQ(rayCollider->GetLength(), 2.5f);
    EXPECT_EQ(rayCollider->GetCenter(), Vector3f(0.0f, 1.0f, 0.0f));
    EXPECT_TRUE(rayCollider->GetIsTrigger());
}
