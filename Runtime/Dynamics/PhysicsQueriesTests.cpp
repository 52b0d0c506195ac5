/*
 * Checks the scene queries against small worlds whose answers can be worked out by hand. Each test
 * places boxes through the fixture, casts or overlaps through the manager, a body or a collider,
 * and compares the collider, distance or count with the geometry. Further tests cover what must
 * stay unseen, such as disabled, inactive and parked objects, and input the kit refuses, where a
 * log recorder counts the errors. The list queries return references to reused vectors, so a test
 * must read a result before it repeats the same query.
 */
#include "Runtime/Dynamics/PhysicsTestSupport.h"

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Dynamics/SphereCollider.h"

#include <cmath>
#include <limits>

namespace
{
    using QueryTest = PhysicsTest::World;
    constexpr float kEndless = std::numeric_limits<float>::infinity();
    constexpr uint32_t kQueryAllLayers = 0xFFFFFFFFu;
    // All bits but bit 2, the same mask value as the benchmark's touch query.
    const uint32_t kSkipLayer2 = static_cast<uint32_t>(-5);
} // namespace

TEST_F(QueryTest, RaysFollowDistanceAndLayerMask)
{
    NewBox("Near layer 2", Vector3f(3.0f, 0.0f, 0.0f), 2);
    NewBox("Layer 8", Vector3f(6.0f, 0.0f, 0.0f), 8);
    // The box is one unit wide, so its near face is at 999999.5. The case with a distance of
    // 999990 ends 9.5 units short of it.
    NewBox("Far", Vector3f(1e6f, 0.0f, 0.0f), 0);
    const Ray ray = RayFrom(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(1.0f, 0.0f, 0.0f));
    struct Case
    {
        const char* name;
        float distance;
        uint32_t mask;
        // The name of the box that must be hit; an empty string stands for a miss.
        const char* expected;
        // True where the kit refuses the distance and logs an error, as opposed to a plain miss,
        // which logs nothing.
        bool kitError;
    } cases[] = {
        {"everything", kEndless, kQueryAllLayers, "Near layer 2", false},
        {"-5 skips layer 2", 1000.0f, kSkipLayer2, "Layer 8", false},
        {"only layer 8", kEndless, 1u << 8, "Layer 8", false},
        {"layer 0 at a million units", kEndless, 1u, "Far", false},
        {"short of layer 0", 999990.0f, 1u, "", false},
        {"mask 0", kEndless, 0u, "", false},
        {"distance 0", 0.0f, kQueryAllLayers, "", true},
        {"negative distance", -1.0f, kQueryAllLayers, "", true},
    };
    for (const Case& c : cases)
    {
        // A fresh recorder for each case keeps one case's errors out of the next one's count.
        ScopedLogRecorder log;
        RaycastHit hit{};
        const bool found = manager->Raycast(ray, c.distance, hit, c.mask);
        EXPECT_EQ(found, c.expected[0] != '\0') << c.name;
        EXPECT_EQ(found ? NameOf(hit.collider) : std::string(), c.expected) << c.name;
        EXPECT_EQ(manager->RaycastTest(ray, c.distance, c.mask), found) << c.name;
        // Two errors, because Raycast and RaycastTest each pass the refused distance to the kit
        // once.
        EXPECT_EQ(CountErrors(log), c.kitError ? 2 : 0) << c.name;
    }
    RaycastHit far{};
    ASSERT_TRUE(manager->Raycast(ray, kEndless, far, 1u));
    // Measured from the impact: the distance keeps its digits a million units out.
    EXPECT_NEAR(far.distance, 1e6f - 0.5f, 0.07f);
    // Floats just below a million are 0.0625 apart, so a tolerance of 0.07 allows an error of one
    // step.
    EXPECT_NEAR(far.point.x, 1e6f - 0.5f, 0.07f);
    EXPECT_NEAR(far.normal.x, -1.0f, 1e-4f);
}

TEST_F(QueryTest, ClosestHitRecordsPointNormalAndDistance)
{
    // The box is two units deep and centred on z = 10, so the ray meets its face at z = 9.
    NewBox("Box", Vector3f(0.0f, 0.0f, 10.0f), 0, Vector3f(2.0f, 2.0f, 2.0f));
    RaycastHit hit{};
    ASSERT_TRUE(manager->Raycast(RayFrom(Vector3f(0.5f, 0.25f, 0.0f), Vector3f(0.0f, 0.0f, 1.0f)), 100.0f, hit,
                                 kQueryAllLayers));
    EXPECT_NEAR(hit.point.z, 9.0f, 1e-3f);
    // The ray runs off the box's centre, which shows that the point is the real impact and not the
    // box's position.
    EXPECT_NEAR(hit.point.x, 0.5f, 1e-4f);
    EXPECT_NEAR(hit.distance, 9.0f, 1e-3f);
    EXPECT_NEAR(hit.normal.z, -1.0f, 1e-4f);
    // A hit on a box carries face 0 and no barycentric position.
    EXPECT_EQ(hit.faceID, 0u);
    EXPECT_EQ(hit.barycentricCoordinate.x, 0.0f);
    EXPECT_EQ(hit.barycentricCoordinate.y, 0.0f);
}

TEST_F(QueryTest, RaycastAllListsEveryBoxAndEmptiesOnAMiss)
{
    for (int i = 0; i < 3; ++i)
        NewBox("Box", Vector3f(0.0f, 0.0f, 5.0f + 3.0f * i));
    const std::vector<RaycastHit>& hits =
        manager->RaycastAll(RayFrom(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 1.0f)), kEndless, kQueryAllLayers);
    ASSERT_EQ(hits.size(), 3u);
    // The distances are copied out, since the vector belongs to the manager and the next
    // RaycastAll empties it.
    std::vector<float> distances;
    for (const RaycastHit& hit : hits)
        distances.push_back(hit.distance);
    // Sorted first because the test does not rely on the order of the hits. The boxes at 5, 8 and
    // 11 have near faces at 4.5, 7.5 and 10.5.
    std::sort(distances.begin(), distances.end());
    EXPECT_NEAR(distances[0], 4.5f, 1e-3f);
    EXPECT_NEAR(distances[2], 10.5f, 1e-3f);
    // The upward ray misses, and the three earlier hits must be gone from the shared vector.
    EXPECT_TRUE(
        manager->RaycastAll(RayFrom(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, 1.0f, 0.0f)), kEndless, kQueryAllLayers)
            .empty());
}

TEST_F(QueryTest, TriggersAreHitAsTheSettingWasWhenTheirShapeWasMade)
{
    // The setting is on while the first trigger is made and off while the second is, so each shape
    // keeps a different answer.
    manager->SetRaycastsHitTriggers(true);
    BoxCollider* seen = NewBox("Seen trigger", Vector3f(0.0f, 0.0f, 3.0f));
    seen->SetIsTrigger(true);
    manager->SetRaycastsHitTriggers(false);
    BoxCollider* hidden = Add<BoxCollider>(NewObject("Hidden trigger", Vector3f(2.0f, 0.0f, 3.0f)));
    hidden->SetIsTrigger(true);
    // A change afterwards reaches neither shape.
    manager->SetRaycastsHitTriggers(true);
    RaycastHit hit{};
    EXPECT_TRUE(
        manager->Raycast(RayFrom(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 1.0f)), 10.0f, hit, kQueryAllLayers));
    // Found although the setting was turned off in between: the shape keeps the value it was made
    // with.
    EXPECT_EQ(hit.collider, seen);
    EXPECT_FALSE(
        manager->RaycastTest(RayFrom(Vector3f(2.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 1.0f)), 10.0f, kQueryAllLayers));
}

TEST_F(QueryTest, DisabledInactiveAndParkedAreNeverHit)
{
    // Three ways of being out of reach stand side by side at x = 0, 2 and 4: a disabled collider,
    // an inactive object without a body, and an object whose body gets parked later.
    BoxCollider* disabled = NewBox("Disabled", Vector3f(0.0f, 0.0f, 3.0f));
    disabled->SetEnabled(false);
    Fenra::GameObject& inactive = NewObject("Inactive", Vector3f(2.0f, 0.0f, 3.0f));
    Add<BoxCollider>(inactive);
    inactive.Deactivate(DeactivateMode::Normal);
    // A body's shapes move to the parked scene with it while its object is inactive.
    Fenra::GameObject& parked = NewObject("Parked", Vector3f(4.0f, 0.0f, 3.0f));
    Add<BoxCollider>(parked);
    Rigidbody* body = Add<Rigidbody>(parked);
    body->SetUseGravity(false);
    // While the third object is still active its ray must hit, which proves that the later miss
    // comes from parking it.
    for (float x : {0.0f, 2.0f, 4.0f})
        EXPECT_TRUE(manager->RaycastTest(RayFrom(Vector3f(x, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 1.0f)), 10.0f,
                                         kQueryAllLayers) == (x == 4.0f))
            << x;
    parked.Deactivate(DeactivateMode::Normal);
    for (float x : {0.0f, 2.0f, 4.0f})
        EXPECT_FALSE(
            manager->RaycastTest(RayFrom(Vector3f(x, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 1.0f)), 10.0f, kQueryAllLayers))
            << x;
    // One ray along x passes through all three places, so the list query must leave them out as
    // well.
    EXPECT_TRUE(
        manager->RaycastAll(RayFrom(Vector3f(0.0f, 0.0f, 3.0f), Vector3f(1.0f, 0.0f, 0.0f)), 10.0f, kQueryAllLayers)
            .empty());
}

TEST_F(QueryTest, TheRayTestHookIsTheManagersRaycastTest)
{
    NewBox("Box", Vector3f(0.0f, 5.0f, 0.0f), 3);
    // The call goes through the base class pointer, as it does for code that knows only
    // GameManager, and must reach the physics manager's override.
    GameManager* hook = static_cast<GameManager*>(GetGameManager(ManagerSlot::kPhysicsManager));
    ASSERT_EQ(hook, manager);
    const Ray up = RayFrom(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, 1.0f, 0.0f));
    // The box is on layer 3, so the full mask and bit 3 hit it while bit 4 misses.
    for (uint32_t mask : {kQueryAllLayers, 1u << 3, 1u << 4})
        EXPECT_EQ(hook->RaycastTest(up, 10.0f, mask), mask != (1u << 4)) << mask;
}

TEST_F(QueryTest, BodiesMovedByAStepAreFoundWhereTheyAre)
{
    Fenra::GameObject& falling = NewObject("Falling", Vector3f(0.0f, 0.0f, 0.0f));
    Add<BoxCollider>(falling);
    Rigidbody* body = Add<Rigidbody>(falling);
    body->SetVelocity(Vector3f(0.0f, 0.0f, 50.0f));
    // Without gravity the body keeps its height, and z is the one coordinate that changes.
    body->SetUseGravity(false);
    for (int i = 0; i < 10; ++i)
        manager->FixedUpdate();
    // Ten steps of 0.02 s at 50 units per second: 10 units along z.
    RaycastHit hit{};
    // The ray drops at z = 10. The box started out covering z from -0.5 to 0.5, so a query using
    // the old place would miss.
    ASSERT_TRUE(manager->Raycast(RayFrom(Vector3f(0.0f, 5.0f, 10.0f), Vector3f(0.0f, -1.0f, 0.0f)), 10.0f, hit,
                                 kQueryAllLayers));
    EXPECT_EQ(hit.collider, falling.GetComponent<BoxCollider>());
}

// [SECTION] Casts, sweeps and overlaps

TEST_F(QueryTest, CapsuleCastReachesAMillionUnitsWhenEndless)
{
    NewBox("Far", Vector3f(0.0f, 0.0f, 5e5f), 0, Vector3f(4.0f, 4.0f, 4.0f));
    // Lies beyond the finite length that replaces infinity for sweeps, so even an endless cast
    // must not reach it.
    NewBox("Too far", Vector3f(10.0f, 0.0f, 2e6f), 0, Vector3f(4.0f, 4.0f, 4.0f));
    RaycastHit hit{};
    ASSERT_TRUE(manager->CapsuleCast(Vector3f(0.0f, -0.5f, 0.0f), Vector3f(0.0f, 0.5f, 0.0f), 0.5f,
                                     Vector3f(0.0f, 0.0f, 1.0f), kEndless, hit, kQueryAllLayers));
    EXPECT_EQ(NameOf(hit.collider), "Far");
    // The box's near face is 2 units before its centre and the capsule's radius takes another 0.5,
    // so the sweep stops 2.5 units short of 5e5.
    EXPECT_NEAR(hit.distance, 5e5f - 2.5f, 0.5f);
    EXPECT_EQ(hit.barycentricCoordinate.x, 0.0f);
    EXPECT_FALSE(manager->CapsuleCast(Vector3f(10.0f, 0.0f, 0.0f), Vector3f(10.0f, 0.0f, 0.0f), 0.5f,
                                      Vector3f(0.0f, 0.0f, 1.0f), kEndless, hit, kQueryAllLayers));
    // A capsule whose ends meet is a sphere.
    ASSERT_TRUE(manager->CapsuleCast(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 0.0f), 1.0f,
                                     Vector3f(0.0f, 0.0f, 1.0f), 1e6f, hit, 1u));
    // Half the box's depth (2) plus the sphere's radius (1) leaves the contact 3 units before the
    // centre.
    EXPECT_NEAR(hit.distance, 5e5f - 3.0f, 0.5f);
}

TEST_F(QueryTest, CapsuleCastAllStopsAt128)
{
    // The last box stands at 3 + 2 * 129 = 261, well within the distance of 1000, so it is the
    // buffer's size that limits the list.
    for (int i = 0; i < 130; ++i)
        NewBox("Box", Vector3f(0.0f, 0.0f, 3.0f + 2.0f * i));
    const std::vector<RaycastHit>& hits =
        manager->CapsuleCastAll(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.2f, 0.0f), 0.2f,
                                Vector3f(0.0f, 0.0f, 1.0f), 1000.0f, kQueryAllLayers);
    EXPECT_EQ(hits.size(), 128u);
    // The first face is at 2.5 and the radius is 0.2, so the capsule starts clear of every box and
    // no distance may be zero.
    for (const RaycastHit& hit : hits)
        EXPECT_GT(hit.distance, 0.0f);
    // Mask 0 matches nothing, and the 128 hits of the call before must not remain.
    EXPECT_EQ(manager
                  ->CapsuleCastAll(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.2f, 0.0f), 0.2f,
                                   Vector3f(0.0f, 0.0f, 1.0f), 1000.0f, 0u)
                  .size(),
              0u);
}

TEST_F(QueryTest, BodySweepsSkipTheBodyAndNeedAnActor)
{
    NewBox("Wall", Vector3f(0.0f, 0.0f, 5.0f), 7);
    Fenra::GameObject& mover = NewObject("Mover");
    Add<SphereCollider>(mover);
    Rigidbody* body = Add<Rigidbody>(mover);
    RaycastHit hit{};
    ASSERT_TRUE(body->SweepTest(Vector3f(0.0f, 0.0f, 1.0f), kEndless, hit));
    EXPECT_EQ(NameOf(hit.collider), "Wall");
    // The wall's near face is at 4.5, and the sphere touches it after 4 units, which puts its
    // radius at 0.5.
    EXPECT_NEAR(hit.distance, 4.0f, 0.05f);
    // A size of 1 means the wall alone is listed: the body's own sphere does not count as a hit.
    ASSERT_EQ(body->SweepTestAll(Vector3f(0.0f, 0.0f, 1.0f), 10.0f).size(), 1u);
    EXPECT_FALSE(body->SweepTest(Vector3f(0.0f, 0.0f, -1.0f), 10.0f, hit));

    Fenra::GameObject& sleeper = NewObject("Sleeper");
    Add<SphereCollider>(sleeper);
    Rigidbody* parked = Add<Rigidbody>(sleeper);
    // Deactivating the object parks its body, and both sweeps must then find nothing, although the
    // wall still stands in the way.
    sleeper.Deactivate(DeactivateMode::Normal);
    EXPECT_TRUE(parked->SweepTestAll(Vector3f(0.0f, 0.0f, 1.0f), 10.0f).empty());
    EXPECT_FALSE(parked->SweepTest(Vector3f(0.0f, 0.0f, 1.0f), 10.0f, hit));
}

TEST_F(QueryTest, OverlapSphereTestsTheShapesNotTheirBounds)
{
    // The near face is at 0.7, inside the sphere of radius 1.
    NewBox("Touching", Vector3f(0.0f, 0.0f, 1.2f));
    // Its bounds reach into the sphere's, its corner stays out of the sphere.
    NewBox("Corner outside", Vector3f(1.3f, 1.3f, 0.0f));
    NewBox("Layer 5", Vector3f(-1.2f, 0.0f, 0.0f), 5);
    // The nearest edge of the corner box is at (0.8, 0.8), about 1.13 from the centre, so it stays
    // out; the layer 5 box reaches in to 0.7.
    const std::vector<Collider*>& all = manager->OverlapSphere(Vector3f(0.0f, 0.0f, 0.0f), 1.0f, kQueryAllLayers);
    std::vector<std::string> names;
    for (Collider* collider : all)
        names.push_back(NameOf(collider));
    // Sorted because the order in which the shapes are found is not part of the check.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"Layer 5", "Touching"}));
    // With bit 5 cleared the touching box is the one left.
    EXPECT_EQ(manager->OverlapSphere(Vector3f(0.0f, 0.0f, 0.0f), 1.0f, ~(1u << 5)).size(), 1u);
    EXPECT_TRUE(manager->CheckSphere(Vector3f(0.0f, 0.0f, 0.0f), 1.0f, 1u));
    // Its box meets the corner box's, the sphere stays short of the corner.
    EXPECT_FALSE(manager->CheckSphere(Vector3f(1.95f, 1.95f, 0.0f), 0.19f, kQueryAllLayers));
    EXPECT_TRUE(manager->CheckCapsule(Vector3f(0.0f, 0.0f, -3.0f), Vector3f(0.0f, 0.0f, 3.0f), 0.1f, 1u));
    // At y = 3 the capsule passes above everything; the highest box ends at 1.8.
    EXPECT_FALSE(manager->CheckCapsule(Vector3f(0.0f, 3.0f, -3.0f), Vector3f(0.0f, 3.0f, 3.0f), 0.1f, kQueryAllLayers));
}

TEST_F(QueryTest, OverlapSphereListsAColliderOncePerShape)
{
    Fenra::GameObject& root = NewObject("Body");
    Rigidbody* body = Add<Rigidbody>(root);
    body->SetUseGravity(false);
    Add<BoxCollider>(root);
    Fenra::GameObject& child = NewObject("Child", Vector3f(0.0f, 0.0f, 0.5f));
    // Parenting puts the child's box under the root's body, so two colliders belong to one body.
    child.GetComponent<Transform>()->SetParent(root.GetComponent<Transform>());
    Add<BoxCollider>(child);
    const std::vector<Collider*>& found = manager->OverlapSphere(Vector3f(0.0f, 0.0f, 0.2f), 0.5f, kQueryAllLayers);
    ASSERT_EQ(found.size(), 2u);
    // The query names colliders, not bodies, so the two entries must differ.
    EXPECT_NE(found[0], found[1]);
}

TEST_F(QueryTest, AColliderRaysItsOwnShape)
{
    BoxCollider* box = NewBox("Box", Vector3f(0.0f, 0.0f, 8.0f));
    // Stands between the ray's start and the tested box, where a scene query would hit it first.
    NewBox("In front", Vector3f(0.0f, 0.0f, 4.0f));
    RaycastHit hit{};
    ASSERT_TRUE(box->Raycast(RayFrom(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 1.0f)), kEndless, hit));
    EXPECT_EQ(hit.collider, box);
    EXPECT_NEAR(hit.distance, 7.5f, 1e-3f);
    // The near face is at 7.5, so a ray of 7 units falls short.
    EXPECT_FALSE(box->Raycast(RayFrom(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 1.0f)), 7.0f, hit));
    box->SetEnabled(false);
    // Disabling removes the shape, which is the case Collider::Raycast answers with false before
    // it casts.
    ASSERT_EQ(box->GetShape(), nullptr);
    EXPECT_FALSE(box->Raycast(RayFrom(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 1.0f)), kEndless, hit));
}

TEST_F(QueryTest, NonFiniteRaysAreRefusedByTheKit)
{
    NewBox("Box", Vector3f(0.0f, 0.0f, 3.0f));
    RaycastHit hit{};
    // A valid ray hits first, which shows that the later miss is due to the NaN and not to the
    // scene.
    EXPECT_TRUE(
        manager->Raycast(RayFrom(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 1.0f)), 5.0f, hit, kQueryAllLayers));
    // Starts after the valid ray, so the single error counted below belongs to the refused one.
    ScopedLogRecorder log;
    EXPECT_FALSE(manager->Raycast(Ray(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(std::nanf(""), 0.0f, 1.0f)), 5.0f, hit,
                                  kQueryAllLayers));
    EXPECT_EQ(CountErrors(log), 1);
}

TEST_F(QueryTest, AShapeMovedWithinItsBodyIsFoundAtOnce)
{
    Fenra::GameObject& holder = NewObject("Holder");
    Rigidbody* body = Add<Rigidbody>(holder);
    body->SetIsKinematic(true);
    BoxCollider* box = Add<BoxCollider>(holder);
    // Moved inside the body without a step: the query still finds it where it is now.
    box->SetCenter(Vector3f(0.0f, 0.0f, 20.0f));
    const Ray down = RayFrom(Vector3f(0.0f, 5.0f, 20.0f), Vector3f(0.0f, -1.0f, 0.0f));
    RaycastHit hit{};
    ASSERT_TRUE(manager->Raycast(down, 10.0f, hit, kQueryAllLayers));
    EXPECT_EQ(hit.collider, box);
    // The box's former place at the origin must be empty at once as well.
    EXPECT_FALSE(
        manager->RaycastTest(RayFrom(Vector3f(0.0f, 5.0f, 0.0f), Vector3f(0.0f, -1.0f, 0.0f)), 10.0f, kQueryAllLayers));
    // A static box moved by its centre likewise.
    BoxCollider* still = NewBox("Still", Vector3f(50.0f, 0.0f, 0.0f));
    // The centre is an offset from the object, so the box now stands at (50, 0, 7).
    still->SetCenter(Vector3f(0.0f, 0.0f, 7.0f));
    ASSERT_TRUE(manager->Raycast(RayFrom(Vector3f(50.0f, 5.0f, 7.0f), Vector3f(0.0f, -1.0f, 0.0f)), 10.0f, hit,
                                 kQueryAllLayers));
    EXPECT_EQ(hit.collider, still);
}

TEST_F(QueryTest, QueriesBeforeTheWorldExistsFindNothingAndLogNothing)
{
    // As at start-up, before the kit has made its world.
    PhysicsManager::CleanupClass();
    // A null scene is the condition each query checks before it calls the kit.
    ASSERT_EQ(GetPhysicsScene(), nullptr);
    ScopedLogRecorder log;
    const Ray ray = RayFrom(Vector3f(0.0f, 5.0f, 0.0f), Vector3f(0.0f, -1.0f, 0.0f));
    RaycastHit hit;
    EXPECT_FALSE(manager->RaycastTest(ray, kEndless, kAllLayers));
    EXPECT_FALSE(manager->Raycast(ray, kEndless, hit, kAllLayers));
    EXPECT_TRUE(manager->RaycastAll(ray, kEndless, kAllLayers).empty());
    EXPECT_FALSE(
        manager->CapsuleCast(Vector3f(0, 0, 0), Vector3f(0, 1, 0), 0.5f, Vector3f(1, 0, 0), kEndless, hit, kAllLayers));
    EXPECT_TRUE(manager->OverlapSphere(Vector3f(0, 0, 0), 1.0f, kAllLayers).empty());
    EXPECT_FALSE(manager->CheckSphere(Vector3f(0, 0, 0), 1.0f, kAllLayers));
    // An empty log shows that the queries return early instead of passing a bad call on to the
    // kit.
    EXPECT_TRUE(log.Entries().empty());
    // Starts the kit again after the cleanup above, before the fixture is torn down.
    PhysicsManager::StartKit();
}
