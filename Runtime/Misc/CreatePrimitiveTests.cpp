#include "Runtime/Misc/CreatePrimitive.h"

#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/ObjectTestSupport.h"
#include "Runtime/Dynamics/BoxCollider.h"
#include "Runtime/Dynamics/CapsuleCollider.h"
#include "Runtime/Graphics/Transform.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <ostream>
#include <string>
#include <vector>

using namespace ObjectTest;
using Fenra::Component;
using Fenra::GameObject;

namespace
{
    constexpr int32_t kMaterialClass = 21;
    // The class a finished primitive reports for its renderer; CreatePrimitive itself looks the
    // component up by 25.
    constexpr int32_t kMeshRendererClass = 23;
    constexpr int32_t kMeshFilterClass = 33;
    constexpr int32_t kMeshClass = 43;
    constexpr int32_t kMeshColliderClass = 64;
    constexpr int32_t kBoxColliderClass = 65;
    constexpr int32_t kSphereColliderClass = 135;
    constexpr int32_t kCapsuleColliderClass = 136;

    /// The built-in resources the test offers, by (class ID, file name).
    std::map<std::pair<int32_t, std::string>, Object*> s_Resources;
    // Requests in the order they were made, as class ID and file name, for example "43:Cube.fbx".
    std::vector<std::string> s_Requests;

    Object* FindResource(int32_t classID, const char* fileName)
    {
        // Logged before the lookup, so a request that finds nothing is recorded too.
        s_Requests.push_back(std::to_string(classID) + ":" + fileName);
        // The key holds a std::string, so file names are compared by their text and not by
        // pointer.
        auto found = s_Resources.find({classID, fileName});
        return found != s_Resources.end() ? found->second : nullptr;
    }
    // Null becomes 0, which lets the log entries show that a setter was called with nothing.
    int32_t IDOf(Object* object)
    {
        return object != nullptr ? object->GetInstanceID() : 0;
    }
    // A filter with instance ID 12 that is given no mesh logs "12:mesh 0".
    void RecordMesh(Component& meshFilter, Object* mesh)
    {
        Calls().push_back(std::to_string(meshFilter.GetInstanceID()) + ":mesh " + std::to_string(IDOf(mesh)));
    }
    // The slot comes before the material's ID: renderer 12 with no material in slot 0 logs
    // "12:material 0 0".
    void RecordMaterial(Component& renderer, int32_t index, Object* material)
    {
        Calls().push_back(std::to_string(renderer.GetInstanceID()) + ":material " + std::to_string(index) + " " +
                          std::to_string(IDOf(material)));
    }

    class CreatePrimitiveTest : public ::testing::Test
    {
    protected:
        // The logs and the resource map outlive a single test, so they are emptied here before the
        // services that fill them are installed.
        void SetUp() override
        {
            StartClassRegistry();
            Calls().clear();
            s_Requests.clear();
            s_Resources.clear();
            SetPrimitiveServices({&FindResource, &RecordMesh, &RecordMaterial});
        }
        // Destroys the primitives first and the resources offered to them second, then empties the
        // map so no pointer to a destroyed resource stays behind.
        void TearDown() override
        {
            for (GameObject* gameObject : m_Made)
                DestroyObjectOrComponent(gameObject);
            for (auto& [key, resource] : s_Resources)
                DestroyObjectImmediate(resource);
            s_Resources.clear();
            // The service table is global; an empty one keeps this file's functions from being
            // called by later tests.
            SetPrimitiveServices({});
        }

        // Tests create primitives through this so that TearDown destroys them. Null results are
        // not kept, so m_Made holds only real objects.
        GameObject* Make(int32_t type)
        {
            GameObject* gameObject = CreatePrimitive(type);
            if (gameObject != nullptr)
                m_Made.push_back(gameObject);
            return gameObject;
        }
        // The map keeps the resource until TearDown destroys it. Offer each pair of class and file
        // name once per test, since a second offer would overwrite the only pointer TearDown has
        // to the first.
        Object* Offer(int32_t classID, const char* fileName)
        {
            Object* resource = Create(classID);
            s_Resources[{classID, fileName}] = resource;
            return resource;
        }
        // Keeps the component order, so comparing the result with a list checks the order as well
        // as the classes.
        static std::vector<int32_t> ComponentClasses(GameObject& gameObject)
        {
            std::vector<int32_t> classes;
            for (int i = 0; i < gameObject.GetComponentCount(); ++i)
                classes.push_back(gameObject.GetComponentAtIndex(i)->GetDynamicClassID());
            return classes;
        }
        // Builds the same "ID:call" text as RecordMesh and RecordMaterial; a change to their
        // format must be made here too.
        static std::string Call(const Object* object, const std::string& call)
        {
            return std::to_string(object->GetInstanceID()) + ":" + call;
        }
        // Gives the position of the first equal entry or -1, so a result of 0 or more means the
        // call was made.
        static ptrdiff_t IndexOfCall(const std::string& call)
        {
            auto found = std::find(Calls().begin(), Calls().end(), call);
            return found != Calls().end() ? found - Calls().begin() : -1;
        }

        std::vector<GameObject*> m_Made;
    };

    struct PrimitiveCase
    {
        int32_t type;
        const char* name;
        int32_t colliderClassID;
        const char* meshFile;
    };
    // GoogleTest finds this by argument-dependent lookup and prints "type 2" for a failing case in
    // place of the raw bytes of the struct.
    void PrintTo(const PrimitiveCase& primitiveCase, std::ostream* stream)
    {
        *stream << "type " << primitiveCase.type;
    }

    class CreatePrimitiveTypeTest : public CreatePrimitiveTest, public ::testing::WithParamInterface<PrimitiveCase>
    {
    };
} // namespace

// Both resources are offered before the primitive is made, because CreatePrimitive asks for them
// only once, while it runs.
TEST_P(CreatePrimitiveTypeTest, TypeGivesItsNameComponentsMeshAndMaterial)
{
    const PrimitiveCase& expected = GetParam();
    Object* mesh = Offer(kMeshClass, expected.meshFile);
    Object* material = Offer(kMaterialClass, "Default-Diffuse.mat");

    GameObject* primitive = Make(expected.type);

    ASSERT_NE(primitive, nullptr);
    EXPECT_STREQ(primitive->GetName(), expected.name);
    EXPECT_TRUE(primitive->IsActive());
    // The transform comes first although CreatePrimitive does not name it in its component list.
    EXPECT_EQ(ComponentClasses(*primitive), (std::vector<int32_t>{Transform::kClassID, kMeshFilterClass,
                                                                  expected.colliderClassID, kMeshRendererClass}));
    Component* meshFilter = primitive->FindComponentByClassID(kMeshFilterClass);
    Component* renderer = primitive->FindComponentByClassID(kMeshRendererClass);
    EXPECT_GE(IndexOfCall(Call(meshFilter, "mesh " + std::to_string(mesh->GetInstanceID()))), 0)
        << "the filter shows the built-in mesh " << expected.meshFile;
    EXPECT_GE(IndexOfCall(Call(renderer, "material 0 " + std::to_string(material->GetInstanceID()))), 0)
        << "the renderer's first slot holds the default material";
}

// The last argument turns the name field into the test's suffix, so these names must stay unique
// and free of spaces and punctuation.
INSTANTIATE_TEST_SUITE_P(AllTypes, CreatePrimitiveTypeTest,
                         ::testing::Values(PrimitiveCase{0, "Sphere", kSphereColliderClass, "New-Sphere.fbx"},
                                           PrimitiveCase{1, "Capsule", kCapsuleColliderClass, "New-Capsule.fbx"},
                                           PrimitiveCase{2, "Cylinder", kCapsuleColliderClass, "New-Cylinder.fbx"},
                                           PrimitiveCase{3, "Cube", kBoxColliderClass, "Cube.fbx"},
                                           PrimitiveCase{4, "Plane", kMeshColliderClass, "New-Plane.fbx"}),
                         [](const ::testing::TestParamInfo<PrimitiveCase>& info) { return info.param.name; });

// Covers the shape whose collider class differs from its own name. The mesh entry in the log shows
// that the filter was served, and the capsule's values show the state the reset left.
TEST_F(CreatePrimitiveTest, CylinderColliderIsResetAfterTheMeshIsInPlace)
{
    Object* mesh = Offer(kMeshClass, "New-Cylinder.fbx");

    GameObject* cylinder = Make(static_cast<int32_t>(PrimitiveType::Cylinder));

    ASSERT_NE(cylinder, nullptr);
    EXPECT_STREQ(cylinder->GetName(), "Cylinder");
    Component* collider = cylinder->FindComponentByClassID(kCapsuleColliderClass);
    ASSERT_NE(collider, nullptr) << "a cylinder is fitted with a capsule collider";
    const ptrdiff_t meshSet =
        IndexOfCall(Call(cylinder->FindComponentByClassID(kMeshFilterClass), "mesh " + std::to_string(IDOf(mesh))));
    ASSERT_GE(meshSet, 0);
    // The test's services only record the mesh, so the renderer has none: its zero box is what the collider fits.
    const auto* capsule = dynamic_cast<const CapsuleCollider*>(collider);
    ASSERT_NE(capsule, nullptr);
    EXPECT_FLOAT_EQ(capsule->GetRadius(), 0.0f);
    EXPECT_FLOAT_EQ(capsule->GetHeight(), 0.0f);
    EXPECT_EQ(capsule->GetDirection(), 1);
    EXPECT_TRUE(capsule->GetEnabled());
}

TEST_F(CreatePrimitiveTest, TypesOutsideTheTableCreateNothing)
{
    // Passing null for the output asks only for the count. Comparing it before and after keeps the
    // test independent of game objects that already exist.
    const int before = Object::FindAllDerivedObjects(GameObject::kClassID, nullptr);
    // 5 is the first number past the five rows and -1 the last one before them.
    for (int32_t type : {5, -1, 1000})
        EXPECT_EQ(Make(type), nullptr) << "type " << type;
    EXPECT_EQ(Object::FindAllDerivedObjects(GameObject::kClassID, nullptr), before);
    EXPECT_TRUE(s_Requests.empty()) << "no resource is looked up";
}

TEST_F(CreatePrimitiveTest, MissingOrMistypedResourcesLeaveTheFilterAndSlotEmpty)
{
    // A material under the mesh's name is not a mesh.
    Offer(kMaterialClass, "Cube.fbx");

    // The cube asks for class 43 with "Cube.fbx", while the map holds that name under class 21
    // only, so the lookup gives null.
    GameObject* cube = Make(static_cast<int32_t>(PrimitiveType::Cube));

    ASSERT_NE(cube, nullptr);
    EXPECT_EQ(cube->GetComponentCount(), 4) << "the primitive still has all its components";
    // The material is still asked for after the mesh lookup has failed, and each resource is
    // requested just once.
    EXPECT_EQ(s_Requests, (std::vector<std::string>{"43:Cube.fbx", "21:Default-Diffuse.mat"}));
    // The setters are called even without a resource, and the null they get is logged as ID 0.
    EXPECT_GE(IndexOfCall(Call(cube->FindComponentByClassID(kMeshFilterClass), "mesh 0")), 0);
    EXPECT_GE(IndexOfCall(Call(cube->FindComponentByClassID(kMeshRendererClass), "material 0 0")), 0);
    const auto* box = dynamic_cast<const BoxCollider*>(cube->FindComponentByClassID(kBoxColliderClass));
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->GetSize(), Vector3f(0.0f, 0.0f, 0.0f)) << "the collider fits the mesh-less renderer's zero box";
    EXPECT_EQ(box->GetCenter(), Vector3f(0.0f, 0.0f, 0.0f));
}

TEST_F(CreatePrimitiveTest, WithoutServicesThePrimitiveHasItsComponentsOnly)
{
    // Replaces the recording services from SetUp with three null pointers, so CreatePrimitive has
    // to skip the lookup and both setters.
    SetPrimitiveServices({});

    GameObject* sphere = Make(static_cast<int32_t>(PrimitiveType::Sphere));

    ASSERT_NE(sphere, nullptr);
    EXPECT_EQ(ComponentClasses(*sphere),
              (std::vector<int32_t>{Transform::kClassID, kMeshFilterClass, kSphereColliderClass, kMeshRendererClass}));
}
