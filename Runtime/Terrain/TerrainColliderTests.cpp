/*
 * Exercises the terrain collider inside a physics world: resting contact, ray hits, placement,
 * rebuilding, release, tree capsules and the serialized form. The tests build terrain data from a
 * height function, hand it to a collider on a new object and then compare what the physics scene
 * reports with values worked out from the terrain's size and position. Most of the geometry uses
 * 33 samples a side, which makes 32 cells, so a 32-unit terrain has cells one unit wide. Data made
 * here is recorded in the fixture's assets list, and a test that deletes its data must take it out
 * of that list first.
 */
#include "Runtime/Terrain/TerrainCollider.h"

#include "Runtime/Dynamics/CapsuleCollider.h"
#include "Runtime/Dynamics/PhysicsTestSupport.h"
#include "Runtime/Dynamics/SphereCollider.h"
#include "Runtime/Serialize/SerializeTestSupport.h"
#include "Runtime/Terrain/TerrainData.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{
    class TerrainColliderTest : public PhysicsTest::World
    {
    protected:
        // The collider learns that its data is being destroyed through this handler, so the test
        // that deletes the data depends on it.
        void RegisterTestHandlers() override { TerrainCollider::RegisterMessages(); }

        /// Terrain data of side samples over size, its heights from f(u, v) normalized.
        template <class Shape> TerrainData* NewTerrain(int32_t side, const Vector3f& size, Shape f)
        {
            TerrainData* data = ObjectTest::Create<TerrainData>(TerrainData::kClassID);
            assets.push_back(data);
            Heightmap& heightmap = data->GetHeightmap();
            heightmap.SetResolution(side);
            heightmap.SetSize(size);
            std::vector<float> values(static_cast<size_t>(side) * side);
            // Rows run along z and x varies fastest. Dividing by side - 1 makes the last sample
            // land exactly on 1, so side must be at least 2.
            for (int32_t y = 0; y < side; ++y)
                for (int32_t x = 0; x < side; ++x)
                    values[static_cast<size_t>(y) * side + x] = f(static_cast<float>(x) / static_cast<float>(side - 1),
                                                                  static_cast<float>(y) / static_cast<float>(side - 1));
            EXPECT_TRUE(heightmap.SetHeights(0, 0, side, side, values.data(), false));
            return data;
        }

        /// A round hill with a flat top: 1 within 0.1 of the centre, falling to 0 at 0.45.
        static float Hill(float u, float v)
        {
            // Between the two radii the height is linear: a distance of 0.275 gives (0.45 - 0.275)
            // / 0.35 = 0.5. The clamp holds the top at 1 and the corners, about 0.707 away, at 0.
            const float d = std::sqrt((u - 0.5f) * (u - 0.5f) + (v - 0.5f) * (v - 0.5f));
            return std::clamp((0.45f - d) / 0.35f, 0.0f, 1.0f);
        }

        TerrainCollider* NewTerrainCollider(TerrainData* data, const Vector3f& position = Vector3f(0.0f, 0.0f, 0.0f))
        {
            Fenra::GameObject& ground = NewObject("Ground", position);
            TerrainCollider* collider = Add<TerrainCollider>(ground);
            // The object is already in place when the data arrives, so this call builds the shape
            // there. Null equals the empty reference of a new collider and builds nothing.
            collider->SetTerrainData(data);
            return collider;
        }

        void Step(int count)
        {
            for (int i = 0; i < count; ++i)
                manager->FixedUpdate();
        }
    };
} // namespace

TEST_F(TerrainColliderTest, ASphereDroppedOnTheHillSettlesOnTheSurface)
{
    manager->SetGravity(Vector3f(0.0f, -9.81f, 0.0f));
    TerrainData* data = NewTerrain(33, Vector3f(32.0f, 8.0f, 32.0f), Hill);
    TerrainCollider* collider = NewTerrainCollider(data);
    ASSERT_NE(collider->GetShape(), nullptr);
    EXPECT_EQ(data->GetHeightmap().GetColliderCount(), 1u);

    // The ball starts 0.3 and 0.2 units off the centre at (16, 16). The flat top reaches 0.1 * 32
    // = 3.2 units out, so the ball comes down on level ground and should not roll.
    Fenra::GameObject& ball = NewObject("Ball", Vector3f(16.3f, 12.0f, 15.8f));
    Add<SphereCollider>(ball);
    Add<Rigidbody>(ball);
    Step(250);
    const Vector3f at = ball.GetComponent<Transform>()->GetPosition();
    // The terrain stands at the origin, so dividing by its size alone gives the normalized
    // coordinates.
    const float surface = data->GetHeightmap().GetInterpolatedHeight(at.x / 32.0f, at.z / 32.0f);
    EXPECT_NEAR(surface, 8.0f, 1e-3f) << "on the flat top";
    // The sphere's centre rests one radius, 0.5, above the surface.
    EXPECT_NEAR(at.y, surface + 0.5f, 1e-3f);
}

TEST_F(TerrainColliderTest, ARayOntoTheSummitHitsItWithTheTextureCoordinateOfTheInverseSize)
{
    // Width and depth differ so that a mix-up of x and z would show in the texture coordinate.
    TerrainData* data = NewTerrain(33, Vector3f(64.0f, 8.0f, 32.0f), Hill);
    TerrainCollider* collider = NewTerrainCollider(data, Vector3f(-10.0f, 2.0f, 5.0f));
    ASSERT_NE(collider->GetShape(), nullptr);
    EXPECT_EQ(collider->GetInverseSize(), Vector3f(1.0f / 64.0f, 1.0f / 8.0f, 1.0f / 32.0f));
    RaycastHit hit;
    // The summit is half the size away from the position: x = -10 + 32 = 22 and z = 5 + 16 = 21.
    // Its top is at 2 + 8 = 10.
    ASSERT_TRUE(manager->Raycast(RayFrom(Vector3f(22.0f, 50.0f, 21.0f), Vector3f(0.0f, -1.0f, 0.0f)), 100.0f, hit,
                                 0xFFFFFFFFu));
    EXPECT_EQ(hit.collider, collider);
    EXPECT_NEAR(hit.point.y, 10.0f, 1e-3f);
    const Vector2f uv = CalculateRaycastTexCoord(hit.collider, hit.barycentricCoordinate, hit.point, hit.faceID, 0);
    EXPECT_NEAR(uv.x, 0.5f, 1e-5f);
    EXPECT_NEAR(uv.y, 0.5f, 1e-5f);

    // On the slopes the kit splits each cell along the same diagonal as the heightmap's interpolation.
    const Heightmap& heightmap = data->GetHeightmap();
    // All five points lie between 0.1 and 0.45 from the centre, where the height varies. (0.3,
    // 0.41) falls at (0.6, 0.12) within its cell and (0.7, 0.62) at (0.4, 0.84), which are on
    // opposite sides of either diagonal, so both triangles of a cell are tried.
    const Vector2f slopes[] = {{0.3f, 0.41f}, {0.31f, 0.3f}, {0.7f, 0.62f}, {0.65f, 0.8f}, {0.2f, 0.5f}};
    for (const Vector2f& at : slopes)
    {
        const Vector3f above(-10.0f + 64.0f * at.x, 50.0f, 5.0f + 32.0f * at.y);
        ASSERT_TRUE(manager->Raycast(RayFrom(above, Vector3f(0.0f, -1.0f, 0.0f)), 100.0f, hit, 0xFFFFFFFFu));
        EXPECT_NEAR(hit.point.y, 2.0f + heightmap.GetInterpolatedHeight(at.x, at.y), 1e-3f) << at.x << " " << at.y;
        const Vector2f texture = CalculateRaycastTexCoord(hit.collider, hit.barycentricCoordinate, hit.point, 0, 0);
        EXPECT_NEAR(texture.x, at.x, 1e-5f);
        EXPECT_NEAR(texture.y, at.y, 1e-5f);
    }
}

TEST_F(TerrainColliderTest, TheShapeSitsUnrotatedAndUnscaledAtThePosition)
{
    TerrainData* data = NewTerrain(33, Vector3f(32.0f, 8.0f, 32.0f), Hill);
    TerrainCollider* collider = NewTerrainCollider(data, Vector3f(3.0f, -1.0f, 4.0f));
    Transform* transform = collider->GetGameObject()->GetComponent<Transform>();
    // This is 45 degrees about y. It is set after the shape was built, so the checks cover a later
    // transform change and not just the first placement.
    transform->SetRotation(Quaternionf(0.0f, 0.3826834f, 0.0f, 0.9238795f));
    transform->SetLocalScale(Vector3f(2.0f, 3.0f, 2.0f));
    ASSERT_NE(collider->GetShape(), nullptr);
    const PhysicsKit::Pose pose = collider->GetShape()->GetGlobalPose();
    EXPECT_EQ(pose.position, Vector3f(3.0f, -1.0f, 4.0f));
    EXPECT_EQ(pose.rotation, Quaternionf::identity);
    RaycastHit hit;
    // The summit stays at x = 3 + 16 and z = 4 + 16. A scale of 3 in y would have lifted it to 23
    // instead of 7.
    ASSERT_TRUE(manager->Raycast(RayFrom(Vector3f(19.0f, 50.0f, 20.0f), Vector3f(0.0f, -1.0f, 0.0f)), 100.0f, hit,
                                 0xFFFFFFFFu));
    EXPECT_NEAR(hit.point.y, 7.0f, 1e-3f) << "the summit at height 8 above y = -1, unscaled";
}

TEST_F(TerrainColliderTest, SettingTheSameDataTwiceBuildsOnceAndTheDataGoingReleasesTheShape)
{
    TerrainData* data = NewTerrain(33, Vector3f(32.0f, 8.0f, 32.0f), Hill);
    TerrainCollider* collider = NewTerrainCollider(data);
    PhysicsKit::Shape* first = collider->GetShape();
    ASSERT_NE(first, nullptr);
    // Counted with the field in the scene, so its release must lower the number by exactly one.
    const int32_t statics = GetPhysicsScene()->GetStaticShapeCount();
    collider->SetTerrainData(data);
    EXPECT_EQ(collider->GetShape(), first) << "the same data is not built again";
    EXPECT_EQ(collider->GetTerrainData(), data);

    // 257 contains the bit of 256 but is a different value, and only an exact 256 releases the
    // shape.
    collider->OnTerrainChanged(257);
    EXPECT_NE(collider->GetShape(), nullptr);
    collider->OnTerrainChanged(256);
    EXPECT_EQ(collider->GetShape(), nullptr);
    EXPECT_EQ(GetPhysicsScene()->GetStaticShapeCount(), statics - 1);
    EXPECT_EQ(data->GetHeightmap().GetColliderCount(), 0u);

    // The release left the data reference set, so setting the same data now would return early.
    // Going through null makes the next call a real change.
    collider->SetTerrainData(nullptr);
    collider->SetTerrainData(data);
    ASSERT_NE(collider->GetShape(), nullptr);
    // Destroying the data (it tells its users first) releases the shape through the message.
    data->AddUser(collider->GetGameObject());
    // The entry goes before the object does, so the list never holds a deleted pointer.
    assets.erase(std::find(assets.begin(), assets.end(), data));
    Object::DeleteWithAllocator(data);
    EXPECT_EQ(collider->GetShape(), nullptr);
    // Nothing clears m_TerrainData in the collider; the reference simply no longer resolves to an
    // object.
    EXPECT_EQ(collider->GetTerrainData(), nullptr);
}

TEST_F(TerrainColliderTest, HeightChangesRebuildTheShapeOverThePatchedField)
{
    TerrainData* data = NewTerrain(33, Vector3f(32.0f, 8.0f, 32.0f), [](float, float) { return 0.0f; });
    TerrainCollider* collider = NewTerrainCollider(data);
    ASSERT_NE(collider->GetShape(), nullptr);
    const std::vector<float> raised(4 * 4, 0.5f);
    // The block covers samples 10 to 13 in x and 12 to 15 in z.
    ASSERT_TRUE(data->GetHeightmap().SetHeights(10, 12, 4, 4, raised.data(), false));
    ASSERT_NE(collider->GetShape(), nullptr);
    // The rebuild unlinks the collider's node before linking it again, so the count stays at one.
    EXPECT_EQ(data->GetHeightmap().GetColliderCount(), 1u);
    RaycastHit hit;
    // The ray lands in the cell between samples 11 and 12 in x and 13 and 14 in z. All four
    // corners are raised, so the height is 0.5 * 8 = 4 wherever the cell is split.
    ASSERT_TRUE(manager->Raycast(RayFrom(Vector3f(11.5f, 50.0f, 13.5f), Vector3f(0.0f, -1.0f, 0.0f)), 100.0f, hit,
                                 0xFFFFFFFFu));
    EXPECT_NEAR(hit.point.y, 4.0f, 1e-3f);
    EXPECT_EQ(data->GetHeightmap().GetNxHeightField()->GetSample(11, 13).height, 16383);
    EXPECT_EQ(data->GetHeightmap().GetNxHeightField()->GetSample(11, 13).materialIndex0, 0x80);

    data->GetHeightmap().SetSize(Vector3f(64.0f, 4.0f, 64.0f));
    // Cells are now two units wide, so (23, 27) is the same spot at (11.5, 13.5) in samples, and
    // its height is 0.5 * 4 = 2.
    ASSERT_TRUE(manager->Raycast(RayFrom(Vector3f(23.0f, 50.0f, 27.0f), Vector3f(0.0f, -1.0f, 0.0f)), 100.0f, hit,
                                 0xFFFFFFFFu));
    EXPECT_NEAR(hit.point.y, 2.0f, 1e-3f) << "the new size reached the shape";
}

TEST_F(TerrainColliderTest, TreesWithCapsulePrefabsBecomeStaticCapsules)
{
    TerrainData* data = NewTerrain(33, Vector3f(100.0f, 10.0f, 100.0f), [](float, float) { return 0.0f; });
    // The prefab stands far away on layer 5: its layer must reach the tree's shape, but its
    // position must not.
    Fenra::GameObject& prefab = NewObject("Tree", Vector3f(500.0f, 0.0f, 0.0f), 5);
    CapsuleCollider* capsule = Add<CapsuleCollider>(prefab);
    capsule->SetRadius(0.5f);
    capsule->SetHeight(2.0f);
    TreePrototype kind;
    kind.prefab = &prefab;
    data->GetTreeDatabase().GetTreePrototypes().push_back(kind);
    TreeInstance tree;
    tree.position = Vector3f(0.6f, 0.3f, 0.45f);
    tree.widthScale = 2.0f;
    tree.heightScale = 2.0f;
    data->GetTreeDatabase().GetInstances().push_back(tree);
    TreeInstance stray = tree;
    // There is one prototype, so index 3 has no match. This tree must be logged and skipped
    // without stopping the other.
    stray.index = 3;
    data->GetTreeDatabase().GetInstances().push_back(stray);

    // Recording starts before the collider is made, because setting the data already creates the
    // trees.
    ScopedLogRecorder log;
    TerrainCollider* collider = NewTerrainCollider(data);
    ASSERT_EQ(collider->GetTreeShapes().size(), 1u);
    ASSERT_EQ(log.Entries().size(), 1u);
    EXPECT_EQ(log.Entries()[0].message, "Prototype for tree missing.");
    EXPECT_EQ(log.Entries()[0].file, "Runtime/Graphics/Heightmap");
    EXPECT_EQ(log.Entries()[0].line, 896);

    const PhysicsKit::Shape* shape = collider->GetTreeShapes()[0];
    EXPECT_EQ(shape->GetType(), PhysicsKit::ShapeType::Capsule);
    // Radius 0.5 times width scale 2 is 1, and height 2 times height scale 2 is 4, so the straight
    // part in y is 4 - 2 = 2.
    EXPECT_FLOAT_EQ(shape->GetDimensions().x, 1.0f);
    EXPECT_FLOAT_EQ(shape->GetDimensions().y + 2.0f * shape->GetDimensions().x, 4.0f) << "total height";
    EXPECT_EQ(shape->GetGroup(), 5);
    const PhysicsKit::Pose pose = shape->GetGlobalPose();
    // The fractions 0.6, 0.3 and 0.45 of the size (100, 10, 100), with the collider at the origin,
    // give (60, 3, 45).
    EXPECT_NEAR(pose.position.x, 60.0f, 1e-4f);
    EXPECT_NEAR(pose.position.y, 3.0f, 1e-4f);
    EXPECT_NEAR(pose.position.z, 45.0f, 1e-4f);

    const int32_t statics = GetPhysicsScene()->GetStaticShapeCount();
    collider->ReleaseShape();
    EXPECT_TRUE(collider->GetTreeShapes().empty());
    EXPECT_EQ(GetPhysicsScene()->GetStaticShapeCount(), statics - 2) << "the field and the tree";
    // The switch changes no existing shapes; it is read at the next CreateShape.
    collider->SetCreateTreeColliders(false);
    collider->CreateShape(nullptr);
    EXPECT_TRUE(collider->GetTreeShapes().empty());
}

TEST_F(TerrainColliderTest, WithoutDataOrARefusedFieldThereIsNoShape)
{
    TerrainCollider* none = NewTerrainCollider(nullptr);
    EXPECT_EQ(none->GetShape(), nullptr);
    // A heightmap never sized has no samples: the kit refuses its field and the collider stays without shape.
    TerrainData* empty = ObjectTest::Create<TerrainData>(TerrainData::kClassID);
    assets.push_back(empty);
    ScopedLogRecorder log;
    // This time the data differs from the stored null, so the build runs and stops at the missing
    // field.
    none->SetTerrainData(empty);
    EXPECT_EQ(empty->GetHeightmap().GetNxHeightField(), nullptr);
    EXPECT_EQ(none->GetShape(), nullptr);
}

TEST_F(TerrainColliderTest, TheFileFormHasTheDataAndTreeSwitchAfterAnAlignment)
{
    TerrainData* data = NewTerrain(33, Vector3f(32.0f, 8.0f, 32.0f), Hill);
    TerrainCollider* collider = NewTerrainCollider(data);
    const ObjectTest::RecordingTransfer described = ObjectTest::DescribeFields(*collider);
    std::vector<std::string> names;
    for (const auto& field : described.fields)
        names.push_back(field.name);
    // The base class writes its fields first, so only the last three belong to this class.
    const std::vector<std::string> tail(names.end() - 3, names.end());
    EXPECT_EQ(tail, (std::vector<std::string>{"<align>", "m_TerrainData", "m_CreateTreeColliders"}));

    // The switch starts out true, so a false in the copy can only have come from the bytes.
    collider->SetCreateTreeColliders(false);
    const std::vector<uint8_t> bytes = SerializeTest::WriteValue(*collider);
    TerrainCollider* copy = Add<TerrainCollider>(NewObject("Copy"));
    ASSERT_TRUE(SerializeTest::ReadValue(*copy, bytes));
    EXPECT_EQ(copy->GetTerrainData(), data);
    EXPECT_FALSE(copy->GetCreateTreeColliders());
    // Writing the copy again must give the same bytes, which also covers the base's fields.
    EXPECT_EQ(SerializeTest::WriteValue(*copy), bytes);
}
