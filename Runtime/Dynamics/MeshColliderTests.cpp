/*
 * Runs mesh colliders in a physics world and checks them from three sides: the state of their
 * shapes, the number of kit meshes alive in the SDK, and rays cast down onto them. The first tests
 * follow a kit mesh through sharing, private cooking, reparenting and destruction. The later ones
 * look up texture coordinates at hit points, then feed the cooking and the kit damaged or
 * truncated data. The kit mesh counts cover the whole SDK, so a test notes the count first and
 * compares against that.
 */
#include "Runtime/Dynamics/PhysicsTestSupport.h"

#include "Runtime/Dynamics/MemoryStream.h"
#include "Runtime/Dynamics/MeshCollisionCooking.h"
#include "Runtime/Dynamics/PhysicsKit/PhysicsKitCollisionMesh.h"
#include "Runtime/Filters/Mesh/MeshTestSupport.h"
#include "Runtime/Serialize/TransferUtility.h"

#include <limits>

namespace
{
    constexpr uint32_t kAllLayers = 0xFFFFFFFFu;

    // The world the tests share, with helpers for a known quad, a collider on it and a vertical
    // ray. The quad's size matters to the hit positions used below: it reaches 1 unit from its
    // object's position along x and z, before scaling.
    class MeshColliderTest : public PhysicsTest::World
    {
    protected:
        /// A flat quad of two triangles in the xz plane, 2 x 2 around the origin.
        Mesh* NewQuad(const char* name = "Quad")
        {
            Mesh* mesh = NewMesh(name, {{-1, 0, -1}, {1, 0, -1}, {1, 0, 1}, {-1, 0, 1}}, {0, 1, 2, 0, 2, 3});
            const Vector2f uv[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
            mesh->SetUV(uv, 4);
            return mesh;
        }

        // The object has its position and the collider is added before the mesh is set, so it is
        // SetSharedMesh that builds the shape. A mesh that yields no shape still returns a
        // collider, with GetShape() null.
        MeshCollider* NewMeshCollider(const char* name, Mesh* mesh, const Vector3f& position)
        {
            MeshCollider* collider = Add<MeshCollider>(NewObject(name, position));
            collider->SetSharedMesh(mesh);
            return collider;
        }

        // The ray starts 10 units above the given point and runs 100 units down, so it also finds
        // surfaces above or below that point, from y + 10 to y - 90. The hit is copied out on a
        // miss too; read it only after a true result.
        bool HitsFromAbove(const Vector3f& at, RaycastHit* out = nullptr)
        {
            RaycastHit hit{};
            const bool found = manager->Raycast(RayFrom(at + Vector3f(0.0f, 10.0f, 0.0f), Vector3f(0.0f, -1.0f, 0.0f)),
                                                100.0f, hit, kAllLayers);
            if (out != nullptr)
                *out = hit;
            return found;
        }

        static int32_t TriangleMeshes() { return GetPhysicsSDK()->GetTriangleMeshCount(); }
    };
} // namespace

TEST_F(MeshColliderTest, UnscaledCollidersShareOneKitMesh)
{
    Mesh* quad = NewQuad();
    const int32_t before = TriangleMeshes();
    MeshCollider* a = NewMeshCollider("A", quad, Vector3f(0.0f, 0.0f, 0.0f));
    MeshCollider* b = NewMeshCollider("B", quad, Vector3f(5.0f, 0.0f, 0.0f));
    ASSERT_NE(a->GetShape(), nullptr);
    ASSERT_NE(b->GetShape(), nullptr);
    EXPECT_EQ(TriangleMeshes(), before + 1) << "cooked once";
    EXPECT_EQ(a->GetShape()->GetMesh(), b->GetShape()->GetMesh());
    EXPECT_TRUE(a->UsesSharedKitMesh());

    // Gone with its collider, the first object leaves the shared mesh to the second.
    DestroyObjectOrComponent(a);
    RaycastHit hit{};
    // B's quad covers x from 4 to 6, so 5.5 lies on it and well away from A's place at the origin.
    ASSERT_TRUE(HitsFromAbove(Vector3f(5.5f, 0.0f, 0.2f), &hit));
    EXPECT_EQ(hit.collider, b);
    EXPECT_FALSE(HitsFromAbove(Vector3f(0.0f, 0.0f, 0.0f)));
    EXPECT_EQ(TriangleMeshes(), before + 1);

    // Scaled, it cooks a private copy with the scale in its vertices.
    b->GetGameObject()->GetComponent<Transform>()->SetLocalScale(Vector3f(3.0f, 1.0f, 3.0f));
    ASSERT_NE(b->GetShape(), nullptr);
    EXPECT_FALSE(b->UsesSharedKitMesh());
    // The shared kit mesh stays with the mesh although no collider uses it now, and the private
    // one adds to it: 1 + 1 above the starting count.
    EXPECT_EQ(TriangleMeshes(), before + 2);
    // Scaled by 3 the quad covers x from 2 to 8 and z from -3 to 3. Unscaled it would end at x = 6
    // and z = 1, so this ray hits only if the scale was cooked in.
    EXPECT_TRUE(HitsFromAbove(Vector3f(7.5f, 0.0f, 2.5f)));
    // Its private mesh goes with its shape.
    b->SetEnabled(false);
    EXPECT_EQ(TriangleMeshes(), before + 1);
}

TEST_F(MeshColliderTest, AStaleMeshCooksPrivateCopies)
{
    Mesh* quad = NewQuad();
    MeshCollider* first = NewMeshCollider("First", quad, Vector3f(0.0f, 0.0f, 0.0f));
    ASSERT_TRUE(first->UsesSharedKitMesh());
    // Only the uv: still fresh.
    const Vector2f uv[4] = {{0, 0}, {2, 0}, {2, 2}, {0, 2}};
    quad->SetUV(uv, 4);
    EXPECT_FALSE(quad->IsCollisionStale());
    const std::vector<Vector3f> raised = {{-1, 1, -1}, {1, 1, -1}, {1, 1, 1}, {-1, 1, 1}};
    // Same corners, lifted from y = 0 to y = 1. The height a ray reports then tells which version
    // of the vertices a collider was cooked from.
    quad->SetVertices(raised.data(), 4);
    ASSERT_TRUE(quad->IsCollisionStale());
    MeshCollider* second = NewMeshCollider("Second", quad, Vector3f(5.0f, 0.0f, 0.0f));
    ASSERT_NE(second->GetShape(), nullptr);
    EXPECT_FALSE(second->UsesSharedKitMesh());
    RaycastHit hit{};
    ASSERT_TRUE(HitsFromAbove(Vector3f(5.0f, 0.0f, 0.0f), &hit));
    EXPECT_NEAR(hit.point.y, 1.0f, 1e-4f) << "cooked from the new vertices";
    // The first keeps the shared mesh it was built with.
    ASSERT_TRUE(HitsFromAbove(Vector3f(0.0f, 0.0f, 0.0f), &hit));
    EXPECT_NEAR(hit.point.y, 0.0f, 1e-4f);
}

TEST_F(MeshColliderTest, AMirroredObjectCooksFlippedWinding)
{
    Mesh* quad = NewQuad();
    MeshCollider* collider = Add<MeshCollider>(NewObject("Mirror", Vector3f(0.0f, 0.0f, 0.0f)));
    // The scale is in place before the mesh is set, so the first shape is already cooked for the
    // mirrored object.
    collider->GetGameObject()->GetComponent<Transform>()->SetLocalScale(Vector3f(-2.0f, 1.0f, 1.0f));
    collider->SetSharedMesh(quad);
    ASSERT_NE(collider->GetShape(), nullptr);
    EXPECT_FALSE(collider->UsesSharedKitMesh());
    // One negative axis turns each triangle's winding around, and the kit mesh carries a mark that
    // this was taken into account.
    EXPECT_TRUE(collider->GetShape()->GetMesh()->IsFlipped());
    // A factor of -2 widens the quad to x from -2 to 2; at 1.8 the unscaled quad, ending at 1,
    // would be missed.
    EXPECT_TRUE(HitsFromAbove(Vector3f(1.8f, 0.0f, 0.0f)));
}

TEST_F(MeshColliderTest, OneTriangleCooksTwiceNoTrianglesNone)
{
    Mesh* single = NewMesh("Single", {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}}, {0, 1, 2});
    MeshCollider* one = NewMeshCollider("One", single, Vector3f(0.0f, 0.0f, 0.0f));
    ASSERT_NE(one->GetShape(), nullptr);
    // Three indices pass CreateShape's check for more than two, and the cooking then stores the
    // single triangle as two: 2 * 3 = 6 indices.
    EXPECT_EQ(one->GetShape()->GetMesh()->GetIndices().size(), 6u);
    EXPECT_TRUE(HitsFromAbove(Vector3f(0.2f, 0.0f, 0.2f)));

    Mesh* empty = NewMesh("Empty", {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}}, {});
    ScopedLogRecorder log;
    MeshCollider* none = NewMeshCollider("None", empty, Vector3f(5.0f, 0.0f, 0.0f));
    // An empty index list ends CreateShape before any cooking is tried, so this is not an error
    // and nothing is logged.
    EXPECT_EQ(none->GetShape(), nullptr);
    EXPECT_TRUE(log.Entries().empty());
    // And no mesh at all.
    none->SetSharedMesh(nullptr);
    EXPECT_EQ(none->GetShape(), nullptr);
    EXPECT_TRUE(log.Entries().empty());
}

TEST_F(MeshColliderTest, TheSameMeshAgainDoesNothingADisabledColliderOnlyStores)
{
    Mesh* quad = NewQuad();
    MeshCollider* collider = NewMeshCollider("Quad", quad, Vector3f(0.0f, 0.0f, 0.0f));
    PhysicsKit::Shape* shape = collider->GetShape();
    ASSERT_NE(shape, nullptr);
    collider->SetSharedMesh(quad);
    // The id equals the one noted at the last build, so SetSharedMesh returns before it would
    // release and remake the shape.
    EXPECT_EQ(collider->GetShape(), shape);

    MeshCollider* disabled = Add<MeshCollider>(NewObject("Disabled", Vector3f(5.0f, 0.0f, 0.0f)));
    disabled->SetEnabled(false);
    disabled->SetSharedMesh(quad);
    EXPECT_EQ(disabled->GetSharedMesh(), quad);
    EXPECT_EQ(disabled->GetShape(), nullptr);
    EXPECT_FALSE(HitsFromAbove(Vector3f(5.0f, 0.0f, 0.0f)));
    disabled->SetEnabled(true);
    EXPECT_NE(disabled->GetShape(), nullptr);

    // Flags on a collider without a shape are only stored.
    disabled->SetEnabled(false);
    disabled->SetConvex(true);
    disabled->SetSmoothSphereCollisions(true);
    EXPECT_EQ(disabled->GetShape(), nullptr);
    disabled->SetEnabled(true);
    ASSERT_NE(disabled->GetShape(), nullptr);
    // Both settings reach the shape only now: CreateShape and AttachMeshShape read the stored
    // values when enabling builds it.
    EXPECT_EQ(disabled->GetShape()->GetType(), PhysicsKit::ShapeType::Convex);
    EXPECT_EQ(disabled->GetShape()->GetTypeFlags(), PhysicsKit::MeshShapeFlag::kSmoothSphereCollisions);
}

TEST_F(MeshColliderTest, DestroyingTheMeshReleasesShapesBeforeItsKitMeshes)
{
    Mesh* quad = NewQuad();
    const int32_t before = TriangleMeshes();
    MeshCollider* a = NewMeshCollider("A", quad, Vector3f(0.0f, 0.0f, 0.0f));
    MeshCollider* b = NewMeshCollider("B", quad, Vector3f(5.0f, 0.0f, 0.0f));
    // Both colliders hang on this single shared kit mesh, so both shapes have to be gone before it
    // can be released.
    ASSERT_EQ(TriangleMeshes(), before + 1);
    Forget(quad);
    Object::DeleteWithAllocator(quad);
    // Each collider was in the mesh's user list, and the delete message made its handler release
    // the shape.
    EXPECT_EQ(a->GetShape(), nullptr);
    EXPECT_EQ(b->GetShape(), nullptr);
    // The shared kit mesh went with its mesh; destroying the colliders alone would have left it.
    EXPECT_EQ(TriangleMeshes(), before);
    EXPECT_FALSE(HitsFromAbove(Vector3f(0.0f, 0.0f, 0.0f)));
}

TEST_F(MeshColliderTest, ReparentingUnderABodyReusesTheKitMesh)
{
    Mesh* quad = NewQuad();
    MeshCollider* collider = NewMeshCollider("Floor", quad, Vector3f(0.0f, 0.0f, 0.0f));
    ASSERT_NE(collider->GetShape(), nullptr);
    PhysicsKit::CollisionMesh* kitMesh = collider->GetShape()->GetMesh();
    const int32_t cooked = TriangleMeshes();
    Fenra::GameObject& root = NewObject("Body", Vector3f(0.0f, 0.0f, 0.0f));
    Rigidbody* body = Add<Rigidbody>(root);
    body->SetIsKinematic(true);
    collider->GetGameObject()->GetComponent<Transform>()->SetParent(root.GetComponent<Transform>());
    ASSERT_NE(collider->GetShape(), nullptr);
    EXPECT_EQ(collider->GetAttachedRigidbody(), body);
    // RebuildShape takes the kit mesh from the old shape and attaches it to the new one, so both
    // the pointer and the count stay the same.
    EXPECT_EQ(collider->GetShape()->GetMesh(), kitMesh);
    EXPECT_EQ(TriangleMeshes(), cooked);
    EXPECT_TRUE(HitsFromAbove(Vector3f(0.5f, 0.0f, 0.5f)));
}

TEST_F(MeshColliderTest, ConvexCollidersHitTheirHull)
{
    Mesh* tetra = NewMesh("Tetra", {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}, {0, 1, 0}}, {0, 1, 2, 0, 3, 1, 0, 2, 3, 1, 3, 2});
    MeshCollider* collider = Add<MeshCollider>(NewObject("Hull", Vector3f(0.0f, 0.0f, 0.0f)));
    // Set while there is no mesh, so it is only stored; the first shape built is then already a
    // hull.
    collider->SetConvex(true);
    collider->SetSharedMesh(tetra);
    ASSERT_NE(collider->GetShape(), nullptr);
    EXPECT_EQ(collider->GetShape()->GetType(), PhysicsKit::ShapeType::Convex);
    RaycastHit hit{};
    ASSERT_TRUE(HitsFromAbove(Vector3f(0.1f, 0.0f, 0.1f), &hit));
    // The slanted face runs through (1, 0, 0), (0, 0, 1) and (0, 1, 0), so x + y + z = 1 on it. At
    // x = z = 0.1 the ray meets it at y = 1 - 0.2 = 0.8.
    EXPECT_NEAR(hit.point.y, 0.8f, 1e-3f);
    // An unscaled convex collider shares as well: asking the mesh for its convex kit mesh returns
    // the one the shape already uses.
    EXPECT_EQ(GetSharedConvexMesh(*tetra), collider->GetShape()->GetMesh());
}

// [SECTION] Texture coordinates of hits

TEST_F(MeshColliderTest, TextureCoordinatesInterpolateTheHitTriangle)
{
    Mesh* quad = NewQuad();
    MeshCollider* collider = NewMeshCollider("Quad", quad, Vector3f(0.0f, 0.0f, 0.0f));
    BoxCollider* box = NewBox("Box", Vector3f(10.0f, 0.0f, 0.0f));
    MeshCollider* noMesh = Add<MeshCollider>(NewObject("No mesh"));
    uint32_t corners[3];
    // The expected values go through these vertex indices, so the table does not depend on the
    // order in which the triangle lists its corners.
    ASSERT_TRUE(quad->GetTriangle(0, corners));
    // One lookup and its expected coordinate. The barycentric pair holds the weights of the second
    // and third corner; the first corner gets the rest, 1 - u - v.
    struct Case
    {
        const char* name;
        const Collider* collider;
        Vector2f barycentric;
        // The quad has triangles 0 and 1, so 2 is the first face number without a triangle.
        uint32_t face;
        // Set 1 falls back to set 0 while the mesh has no second set.
        int32_t set;
        Vector2f expected;
    } cases[] = {
        {"(0, 0) is the first corner", collider, {0, 0}, 0, 0, quad->GetUV()[corners[0]]},
        {"(1, 0) is the second corner", collider, {1, 0}, 0, 0, quad->GetUV()[corners[1]]},
        {"(0, 1) is the third corner", collider, {0, 1}, 0, 0, quad->GetUV()[corners[2]]},
        {"set 1 without a second set", collider, {1, 0}, 0, 1, quad->GetUV()[corners[1]]},
        {"no such triangle", collider, {1, 0}, 2, 0, {0, 0}},
        {"a box", box, {1, 0}, 0, 0, {0, 0}},
        {"no mesh", noMesh, {1, 0}, 0, 0, {0, 0}},
        {"no collider", nullptr, {1, 0}, 0, 0, {0, 0}},
    };
    for (const Case& c : cases)
    {
        // The point stays (0, 0, 0) for each case while the expected values differ: in this table
        // the barycentric pair and the face decide the result.
        const Vector2f uv = CalculateRaycastTexCoord(c.collider, c.barycentric, Vector3f(0, 0, 0), c.face, c.set);
        EXPECT_NEAR(uv.x, c.expected.x, 1e-6f) << c.name;
        EXPECT_NEAR(uv.y, c.expected.y, 1e-6f) << c.name;
    }

    // A ray's (u, v) gives the texture coordinate under the hit point: the quad maps x, z in [-1, 1] to [0, 1].
    RaycastHit hit{};
    ASSERT_TRUE(HitsFromAbove(Vector3f(0.5f, 0.0f, -0.25f), &hit));
    EXPECT_EQ(hit.collider, collider);
    const Vector2f uv = CalculateRaycastTexCoord(hit.collider, hit.barycentricCoordinate, hit.point, hit.faceID, 0);
    // u = (0.5 + 1) / 2 = 0.75 from x, and v = (-0.25 + 1) / 2 = 0.375 from z.
    EXPECT_NEAR(uv.x, 0.75f, 1e-4f);
    EXPECT_NEAR(uv.y, 0.375f, 1e-4f);

    const Vector2f second[4] = {{5, 5}, {6, 5}, {6, 6}, {5, 6}};
    quad->SetUV1(second, 4);
    const Vector2f fromSet1 = CalculateRaycastTexCoord(collider, Vector2f(1, 0), Vector3f(0, 0, 0), 0, 1);
    // With a second set present there is no fallback. Its values start at 5, so they cannot be
    // mistaken for the first set's, which end at 1.
    EXPECT_EQ(fromSet1.x, second[corners[1]].x);
    // An empty chosen set answers (0, 0).
    quad->SetUV(nullptr, 0);
    // The second set is still filled, but set 0 does not fall back to it; the fallback goes only
    // from 1 to 0.
    const Vector2f emptySet = CalculateRaycastTexCoord(collider, Vector2f(1, 0), Vector3f(0, 0, 0), 0, 0);
    EXPECT_EQ(emptySet.x, 0.0f);
    EXPECT_EQ(emptySet.y, 0.0f);
}

TEST_F(MeshColliderTest, AStoredUvSetShorterThanTheVerticesIsNotReadPastItsEnd)
{
    MeshTest::StoredMesh stored = MeshTest::StoredMesh::Triangle();
    stored.name = "Short uv";
    // A single coordinate for a mesh of three vertices: an unchecked lookup of the other two would
    // read beyond the array.
    stored.uv = {{0.5f, 0.5f}};
    Mesh* mesh = ObjectTest::Create<Mesh>(Mesh::kClassID);
    assets.push_back(mesh);
    // As read, before the load checks drop the set: the lookup itself must not trust its length.
    ASSERT_TRUE(ReadObjectFromMemory(*mesh, stored.Write(), 0));
    // Makes sure the short set is still there; had it been dropped already, the zeros below would
    // say nothing about the length check.
    ASSERT_EQ(mesh->GetUV().size(), 1u);
    MeshCollider* collider = NewMeshCollider("Short", mesh, Vector3f(0.0f, 0.0f, 0.0f));
    // Each pair puts the full weight on one corner, so the three vertices are looked up in turn.
    // The one whose coordinate is stored gives (0, 0) as well: a set that is too short is refused
    // as a whole.
    for (const Vector2f& barycentric : {Vector2f(0, 0), Vector2f(1, 0), Vector2f(0, 1)})
    {
        const Vector2f uv = CalculateRaycastTexCoord(collider, barycentric, Vector3f(0, 0, 0), 0, 0);
        EXPECT_EQ(uv.x, 0.0f);
        EXPECT_EQ(uv.y, 0.0f);
    }
}

// [SECTION] Cooking

TEST_F(MeshColliderTest, LoadingThreadCooksWhatTheUsageFlagsAsk)
{
    MeshTest::StoredMesh stored = MeshTest::StoredMesh::Triangle();
    // With these flags both kinds get cooked, as the checks below show; false asks for the
    // triangle mesh and true for the convex one.
    stored.usageFlags = 6;
    const int32_t triangles = GetPhysicsSDK()->GetTriangleMeshCount();
    const int32_t convexes = GetPhysicsSDK()->GetConvexMeshCount();

    Mesh* threaded = ObjectTest::Create<Mesh>(Mesh::kClassID);
    assets.push_back(threaded);
    ASSERT_TRUE(ReadObjectFromMemory(*threaded, stored.Write(), 0));
    // This step leaves only cooked streams. The AfterLoad that follows turns them into kit meshes,
    // so the two have to run in this order.
    threaded->AfterLoadThreaded();
    EXPECT_TRUE(threaded->HasCookedCollisionStream(false));
    EXPECT_TRUE(threaded->HasCookedCollisionStream(true));
    threaded->AfterLoad(AfterLoadMode::LoadedOnLoadingThread);
    EXPECT_NE(threaded->GetSharedCollisionObject(false), nullptr);
    EXPECT_NE(threaded->GetSharedCollisionObject(true), nullptr);
    EXPECT_EQ(GetPhysicsSDK()->GetTriangleMeshCount(), triangles + 1);
    EXPECT_EQ(GetPhysicsSDK()->GetConvexMeshCount(), convexes + 1);
    // A collider takes the mesh cooked while loading.
    MeshCollider* collider = NewMeshCollider("Loaded", threaded, Vector3f(0.0f, 0.0f, 0.0f));
    ASSERT_NE(collider->GetShape(), nullptr);
    EXPECT_EQ(collider->GetShape()->GetMesh(), threaded->GetSharedCollisionObject(false));
    // Still one more than at the start: the collider found the finished kit mesh and cooked
    // nothing.
    EXPECT_EQ(GetPhysicsSDK()->GetTriangleMeshCount(), triangles + 1);

    Mesh* synchronous = ObjectTest::Create<Mesh>(Mesh::kClassID);
    assets.push_back(synchronous);
    ASSERT_TRUE(ReadObjectFromMemory(*synchronous, stored.Write(), 0));
    // Without the threaded step nothing is cooked here, whatever the flags ask for. The first
    // request cooks the kind it needs, and the other kind stays absent.
    synchronous->AfterLoad(AfterLoadMode::LoadedOnMainThread);
    EXPECT_EQ(synchronous->GetSharedCollisionObject(false), nullptr);
    EXPECT_EQ(synchronous->GetSharedCollisionObject(true), nullptr);
    EXPECT_NE(GetSharedTriangleMesh(*synchronous), nullptr);
    EXPECT_EQ(synchronous->GetSharedCollisionObject(true), nullptr);
}

TEST_F(MeshColliderTest, BadCollisionDataFromAFileGivesOneErrorAndNoShape)
{
    // One way to damage a stored triangle, with the exact reason the cooking must give for
    // refusing it.
    struct Case
    {
        const char* name;
        void (*corrupt)(MeshTest::StoredMesh&);
        const char* fault;
    } cases[] = {
        {"index past the vertex count",
         [](MeshTest::StoredMesh& m) {
             m.collisionTriangles = {0, 1, 9};
         },
         "its collision triangles refer to vertices that do not exist"},
        {"count not a multiple of 3",
         [](MeshTest::StoredMesh& m) {
             // The indices themselves are in range; only their number is wrong, as 4 leaves one
             // over after the first triangle.
             m.collisionTriangles = {0, 1, 2, 0};
         },
         "its collision index count is not a multiple of 3"},
        {"vertex count above the positions", [](MeshTest::StoredMesh& m) { m.collisionVertexCount = 40; },
         "its collision vertex count exceeds its vertices"},
    };
    for (const Case& c : cases)
    {
        MeshTest::StoredMesh stored = MeshTest::StoredMesh::Triangle();
        stored.name = c.name;
        stored.usageFlags = 6;
        c.corrupt(stored);
        const std::vector<uint8_t> bytes = stored.Write();

        // Cooked as read, before the mesh's checks, the data is refused with the reason.
        Mesh* raw = ObjectTest::Create<Mesh>(Mesh::kClassID);
        assets.push_back(raw);
        ASSERT_TRUE(ReadObjectFromMemory(*raw, bytes, 0)) << c.name;
        Matrix4x4f identity;
        identity.SetIdentity();
        MemoryStream stream(nullptr, 0);
        const char* fault = nullptr;
        // The triangle kind is tried here and the convex kind through CreatePhysicsMesh below, so
        // both are seen to refuse the data.
        EXPECT_FALSE(CookCollisionMesh(*raw, false, identity, 1, stream, &fault)) << c.name;
        EXPECT_STREQ(fault, c.fault) << c.name;
        // A refused mesh leaves the stream untouched, so no partial record is there to be loaded.
        EXPECT_EQ(stream.GetWrittenSize(), 0u) << c.name;
        {
            ScopedLogRecorder log;
            EXPECT_EQ(CreatePhysicsMesh(*raw, true, identity, 1), nullptr) << c.name;
            ASSERT_EQ(log.Entries().size(), 1u) << c.name;
            // The mesh carries the case's name, and the logged message must contain it so that the
            // faulty asset can be found.
            EXPECT_NE(log.Entries()[0].message.find(c.name), std::string::npos) << c.name;
        }

        // Loaded on the loading thread: one error (the load checks'), no kit mesh, no shape.
        ScopedLogRecorder log;
        Mesh* loaded = ObjectTest::Create<Mesh>(Mesh::kClassID);
        assets.push_back(loaded);
        ASSERT_TRUE(ReadObjectFromMemory(*loaded, bytes, 0)) << c.name;
        loaded->AfterLoadThreaded();
        loaded->AfterLoad(AfterLoadMode::LoadedOnLoadingThread);
        EXPECT_EQ(loaded->GetSharedCollisionObject(false), nullptr) << c.name;
        EXPECT_EQ(loaded->GetSharedCollisionObject(true), nullptr) << c.name;
        MeshCollider* collider = NewMeshCollider(c.name, loaded, Vector3f(0.0f, 0.0f, 0.0f));
        EXPECT_EQ(collider->GetShape(), nullptr) << c.name;
        // Counted after the collider was made as well, so neither the kit mesh creation nor the
        // collider reported the same fault again.
        EXPECT_EQ(CountErrors(log), 1) << c.name;
        DestroyObjectOrComponent(collider);
    }
}

TEST_F(MeshColliderTest, TheKitBuildsNothingFromAnEmptyOrTruncatedStream)
{
    PhysicsKit::SDK& sdk = *GetPhysicsSDK();
    const std::vector<Vector3f> points = {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}};
    // The same three points twice, the second time with the opposite winding, so the surface has a
    // side facing each way.
    const uint32_t triangles[6] = {0, 1, 2, 0, 2, 1};
    PhysicsKit::CollisionMeshDesc desc;
    desc.pointCount = 3;
    desc.points = points.data();
    desc.triangleCount = 2;
    desc.triangles = triangles;
    MemoryStream cooked(nullptr, 0);
    ASSERT_TRUE(PhysicsKit::CookTriangleMesh(desc, cooked));
    {
        ScopedLogRecorder log;
        MemoryStream empty(nullptr, 0);
        EXPECT_EQ(sdk.CreateTriangleMesh(empty), nullptr);
        // An empty stream gives null without a message, whereas a record that breaks off is
        // reported as an error below.
        EXPECT_TRUE(log.Entries().empty());
    }
    // Copied at its written length because reads are bounded by the capacity, and the grown stream
    // has at least 4096 bytes. Only a stream over exactly the bytes to be kept ends where the cut
    // is.
    std::vector<uint8_t> bytes(cooked.GetData(), cooked.GetData() + cooked.GetWrittenSize());
    // The first cut loses nothing but the last byte; the other two keep just the first 30 and 25
    // bytes.
    for (size_t cut : {bytes.size() - 1, size_t(30), size_t(25)})
    {
        ScopedLogRecorder log;
        MemoryStream truncated(bytes.data(), cut);
        EXPECT_EQ(sdk.CreateTriangleMesh(truncated), nullptr) << cut;
        EXPECT_EQ(CountErrors(log), 1) << cut;
    }
    // A triangle record is no convex one.
    ScopedLogRecorder log;
    MemoryStream whole(bytes.data(), bytes.size());
    EXPECT_EQ(sdk.CreateConvexMesh(whole), nullptr);
    // A new stream starts reading at 0 again, whatever the refused attempt has consumed from the
    // other one.
    MemoryStream again(bytes.data(), bytes.size());
    PhysicsKit::CollisionMesh* mesh = sdk.CreateTriangleMesh(again);
    ASSERT_NE(mesh, nullptr);
    // Made directly through the SDK, this kit mesh belongs to no Mesh that would release it, so
    // the test does.
    sdk.ReleaseTriangleMesh(*mesh);
    // Cooking refuses an index outside the points.
    const uint32_t outside[6] = {0, 1, 3, 0, 1, 2};
    desc.triangles = outside;
    MemoryStream refused(nullptr, 0);
    EXPECT_FALSE(PhysicsKit::CookTriangleMesh(desc, refused));
    EXPECT_EQ(refused.GetWrittenSize(), 0u);
}
