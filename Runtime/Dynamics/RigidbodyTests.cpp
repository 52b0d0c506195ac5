#include "Runtime/Dynamics/Rigidbody.h"

#include "Runtime/Dynamics/PhysicsTestSupport.h"

#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/ObjectTestSupport.h"
#include "Runtime/Dynamics/BoxCollider.h"
#include "Runtime/Dynamics/CapsuleCollider.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Dynamics/RaycastCollider.h"
#include "Runtime/Dynamics/SphereCollider.h"
#include "Runtime/Filters/Mesh/LodMesh.h"
#include "Runtime/Filters/Mesh/MeshFilter.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Input/TimeManager.h"
#include "tests/LogRecorder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace
{
    class RigidbodyTest : public PhysicsTest::World
    {
    protected:
        // Goes through the manager rather than the scene, so messages are dispatched and
        // transforms written as part of the step. Tests that inspect the contact queue call
        // Simulate themselves instead.
        void Step(int count = 1)
        {
            for (int i = 0; i < count; ++i)
                manager->FixedUpdate();
        }

        // Compares the whole text, so a message with extra words around it does not count. Entries
        // are counted from the recorder's creation on.
        static int32_t Count(const ScopedLogRecorder& log, const std::string& message)
        {
            int32_t count = 0;
            for (const RecordedLogEntry& entry : log.Entries())
                count += entry.message == message ? 1 : 0;
            return count;
        }
    };
} // namespace

TEST_F(RigidbodyTest, BodyAddedAtRunTimeFollowsForcesAndGravity)
{
    Fenra::GameObject& walker = NewObject("Walker");
    Rigidbody* body = Add<Rigidbody>(walker);
    ASSERT_NE(body->GetActor(), nullptr);
    EXPECT_TRUE(body->IsInMainScene());
    EXPECT_FLOAT_EQ(body->GetMass(), 1.0f);
    EXPECT_EQ(body->GetInertiaTensor(), Vector3f(1.0f, 1.0f, 1.0f));

    // Mode 0 scales by the step: 100 * 0.02 / 1 gives 2 rad/s about x before drag. The force below
    // gives 70 * 0.02 / 1 = 1.4 m/s in the same way, and gravity adds -9.81 * 0.02 = -0.1962 m/s
    // on y.
    body->AddRelativeTorque(Vector3f(100.0f, 0.0f, 0.0f), 0);
    body->AddForce(Vector3f(70.0f, 0.0f, 0.0f), 0);
    Step();
    EXPECT_NEAR(body->GetVelocity().x, 1.4f, 1e-5f);
    EXPECT_NEAR(body->GetVelocity().y, -0.1962f, 1e-5f);
    // The angular drag of 0.05 takes its share of the step.
    EXPECT_NEAR(body->GetAngularVelocity().x, 2.0f * (1.0f - 0.05f * 0.02f), 1e-4f);
    EXPECT_LT(body->GetAngularVelocity().x, 2.0f);

    // Clears what the first step left behind, so the fall below starts at rest from the origin.
    body->SetVelocity(Vector3f(0.0f, 0.0f, 0.0f));
    body->SetPosition(Vector3f(0.0f, 0.0f, 0.0f));
    // Velocity is advanced before position, so step n moves the body by n * 9.81 * 0.02 * 0.02.
    // Over 50 steps that is 0.003924 * 1275 = 5.0031 m, a little more than the 4.905 m of the
    // exact formula. The tolerance of 1 mm tells the two apart.
    Step(50);
    EXPECT_NEAR(walker.GetComponent<Transform>()->GetPosition().y, -5.0031f, 1e-3f);
}

// The mask keeps bits 1 to 6, which sum to 126, and drops the rest of 0xFFFF. Freezing rotation
// sets the three bits worth 112 and leaves the others: 2 becomes 114, and unfreezing 114 gives 2
// again.
TEST_F(RigidbodyTest, ConstraintsKeepOnlyTheFreezeBits)
{
    Rigidbody* body = Add<Rigidbody>(NewObject("Body"));
    struct Case
    {
        int32_t set;
        bool freezeRotation;
        int32_t expected;
    } cases[] = {{0xFFFF, false, 126}, {2, true, 114}, {114, false, 2}};
    for (const Case& c : cases)
    {
        body->SetConstraints(c.set);
        // The first row must skip this call: SetFreezeRotation(false) would clear the 112 and
        // leave 14, hiding what SetConstraints alone keeps.
        if (c.freezeRotation || c.set == 114)
            body->SetFreezeRotation(c.freezeRotation);
        EXPECT_EQ(body->GetConstraints(), c.expected) << c.set;
    }
}

// With force 10, mass 2 and a step of 0.02, the modes differ in whether they multiply by the step
// and divide by the mass. Mode 0 does both (0.1), modes 1 and 3 only divide (5), modes 2 and 4 do
// neither (10), and mode 5 only multiplies (0.2).
TEST_F(RigidbodyTest, ForceModesOnMassTwoInZeroGravity)
{
    manager->SetGravity(Vector3f(0.0f, 0.0f, 0.0f));
    struct Case
    {
        int32_t mode;
        float expected;
    } cases[] = {{0, 10.0f * 0.02f / 2.0f}, {1, 10.0f / 2.0f}, {2, 10.0f},
                 {3, 10.0f / 2.0f},         {4, 10.0f},        {5, 10.0f * 0.02f}};
    for (const Case& c : cases)
    {
        // A new body for each mode starts at rest, so no speed carries over from the row before.
        // The bodies share a place but have no colliders, so they do not push each other.
        Rigidbody* body = Add<Rigidbody>(NewObject("Body"));
        body->SetMass(2.0f);
        body->AddForce(Vector3f(10.0f, 0.0f, 0.0f), c.mode);
        Step();
        EXPECT_NEAR(body->GetVelocity().x, c.expected, 1e-5f) << "mode " << c.mode;
    }
}

// Checks both directions of control: forces and gravity leave a kinematic body alone, while moving
// its transform carries the body along at the next step. The force of 100 would otherwise show as
// 2 m/s.
TEST_F(RigidbodyTest, KinematicBodiesIgnoreForcesAndTheirTransformDrivesThem)
{
    Fenra::GameObject& gameObject = NewObject("Kinematic");
    Rigidbody* body = Add<Rigidbody>(gameObject);
    body->SetIsKinematic(true);
    body->AddForce(Vector3f(100.0f, 0.0f, 0.0f), 0);
    gameObject.GetComponent<Transform>()->SetPosition(Vector3f(3.0f, 0.0f, 0.0f));
    EXPECT_TRUE(body->IsTransformDriven());
    Step();
    EXPECT_EQ(body->GetVelocity(), Vector3f(0.0f, 0.0f, 0.0f));
    EXPECT_NEAR(body->GetPosition().x, 3.0f, 1e-5f);
    // Gravity is still on in this scene, so a y of 0 shows that it did not pull the body either.
    EXPECT_NEAR(gameObject.GetComponent<Transform>()->GetPosition().y, 0.0f, 1e-6f);
}

// A mass must be finite and above zero. A refused value leaves the 3 set before in force, and the
// refusal is logged rather than passed on to the kit, where it would spoil the later velocities.
TEST_F(RigidbodyTest, NonFiniteMassIsRefusedAndTheOldMassKept)
{
    Rigidbody* body = Add<Rigidbody>(NewObject("Body"));
    body->SetMass(3.0f);
    // Created after the valid mass is set, so that call cannot contribute to the count at the end.
    // Four bad masses call for at least four entries; the infinite force may add more.
    ScopedLogRecorder log;
    for (float bad : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(), 0.0f, -1.0f})
    {
        body->SetMass(bad);
        EXPECT_FLOAT_EQ(body->GetMass(), 3.0f);
    }
    body->AddForce(Vector3f(std::numeric_limits<float>::infinity(), 0.0f, 0.0f), 0);
    Step();
    EXPECT_TRUE(std::isfinite(body->GetVelocity().x));
    EXPECT_GE(log.Entries().size(), 4u);
}

// Deactivating takes the body out of the main scene but keeps its actor, which is what carries the
// velocity of 4 over to the next activation.
TEST_F(RigidbodyTest, InactiveObjectsParkTheirBodyWithItsVelocity)
{
    Fenra::GameObject& gameObject = NewObject("Parked");
    Rigidbody* body = Add<Rigidbody>(gameObject);
    body->SetVelocity(Vector3f(0.0f, 0.0f, 4.0f));
    gameObject.Deactivate(DeactivateMode::Normal);
    EXPECT_FALSE(body->IsInMainScene());
    EXPECT_NE(body->GetActor(), nullptr);
    gameObject.Activate();
    EXPECT_TRUE(body->IsInMainScene());
    EXPECT_NEAR(body->GetVelocity().z, 4.0f, 1e-6f);
}

// Follows one child collider through its owners: static while no parent has a body, part of the
// parent's actor once a body is added there, and static again when that body is destroyed. The
// shape may be rebuilt at each change of owner, so it is asked for again instead of being kept.
TEST_F(RigidbodyTest, CollidersAttachToTheNearestActiveBodyAndFallBackToStatic)
{
    Fenra::GameObject& parent = NewObject("Parent");
    Fenra::GameObject& child = CreateGameObject("Child", {"Transform"});
    child.GetComponent<Transform>()->SetParent(parent.GetComponent<Transform>());
    BoxCollider* box = Add<BoxCollider>(child);
    ASSERT_NE(box->GetShape(), nullptr);
    EXPECT_EQ(box->GetAttachedRigidbody(), nullptr);

    // A body added at run time takes over the collider that was static.
    Rigidbody* body = Add<Rigidbody>(parent);
    EXPECT_EQ(box->GetAttachedRigidbody(), body);
    // The body has no collider on its own object; the one shape is the child's.
    EXPECT_EQ(body->GetActor()->GetShapeCount(), 1);

    // Released, the body sends its colliders to static actors.
    DestroyObjectOrComponent(body);
    ASSERT_NE(box->GetShape(), nullptr);
    EXPECT_EQ(box->GetAttachedRigidbody(), nullptr);

    // Disabling and enabling recreate; the same value twice does nothing.
    PhysicsKit::Shape* before = box->GetShape();
    box->SetEnabled(true);
    EXPECT_EQ(box->GetShape(), before);
    box->SetEnabled(false);
    EXPECT_EQ(box->GetShape(), nullptr);
    box->SetEnabled(true);
    EXPECT_NE(box->GetShape(), nullptr);
}

// A trigger does not weigh. If it did, the sphere's centre at y 1 would pull the centre of mass
// there; instead the body falls back to a centre of zero and an inertia of 1 on each axis, while
// the mass stays as set.
TEST_F(RigidbodyTest, TriggerOnlyBodyHasUnitInertiaAndCentreZero)
{
    Fenra::GameObject& gameObject = NewObject("Trigger");
    SphereCollider* sphere = Add<SphereCollider>(gameObject);
    sphere->SetCenter(Vector3f(0.0f, 1.0f, 0.0f));
    sphere->SetIsTrigger(true);
    Rigidbody* body = Add<Rigidbody>(gameObject);
    body->SetMass(2.0f);
    EXPECT_EQ(body->GetCenterOfMass(), Vector3f(0.0f, 0.0f, 0.0f));
    EXPECT_EQ(body->GetInertiaTensor(), Vector3f(1.0f, 1.0f, 1.0f));
    EXPECT_FLOAT_EQ(body->GetMass(), 2.0f);
}

TEST_F(RigidbodyTest, MassChangeAfterSettingTheCentreSetsOnlyTheMass)
{
    Fenra::GameObject& gameObject = NewObject("Box");
    Add<BoxCollider>(gameObject);
    Rigidbody* body = Add<Rigidbody>(gameObject);
    body->SetMass(6.0f);
    // A unit box of mass 6: m (1 + 1) / 12 on each axis.
    EXPECT_NEAR(body->GetInertiaTensor().x, 1.0f, 1e-4f);
    // An explicit centre stops the mass properties from being worked out from the shapes again.
    // Doubling the mass to 12 would otherwise double the inertia of 1 and move the centre back to
    // zero.
    body->SetCenterOfMass(Vector3f(0.0f, 0.5f, 0.0f));
    const Vector3f inertia = body->GetInertiaTensor();
    body->SetMass(12.0f);
    EXPECT_FLOAT_EQ(body->GetMass(), 12.0f);
    EXPECT_EQ(body->GetInertiaTensor(), inertia);
    EXPECT_EQ(body->GetCenterOfMass(), Vector3f(0.0f, 0.5f, 0.0f));
}

// A collider added at run time fits the object's local bounds (its mesh's, until renderers exist); without any it
// takes its reset values.
TEST_F(RigidbodyTest, CollidersAddedAtRunTimeFitTheObjectsLocalBounds)
{
    // From (-1, 0, -3) to (0, 3, 1): centre (-0.5, 1.5, -1), extent (0.5, 1.5, 2).
    Mesh* block = NewMesh("Block", {{-1, 0, -3}, {0, 3, 1}, {0, 0, -3}}, {0, 1, 2});
    const Vector3f centre(-0.5f, 1.5f, -1.0f);
    // Returns a reference wrapper because a lambda with a deduced return type would otherwise
    // return the object by value. The wrapper converts back to a reference when passed to Add.
    auto newObject = [&](const char* name, bool withMesh)
    {
        Fenra::GameObject& gameObject = NewObject(name);
        // The mesh has to be in place before the collider is added, because the fit is taken at
        // that moment.
        if (withMesh)
            Add<MeshFilter>(gameObject)->SetSharedMesh(block);
        return std::ref(gameObject);
    };
    for (const bool withMesh : {true, false})
    {
        SCOPED_TRACE(withMesh ? "with a mesh" : "without bounds");
        const Vector3f expectedCentre = withMesh ? centre : Vector3f(0.0f, 0.0f, 0.0f);

        BoxCollider* box = Add<BoxCollider>(newObject("Box", withMesh));
        EXPECT_EQ(box->GetSize(), withMesh ? Vector3f(1.0f, 3.0f, 4.0f) : Vector3f(1.0f, 1.0f, 1.0f));
        EXPECT_EQ(box->GetCenter(), expectedCentre);

        SphereCollider* sphere = Add<SphereCollider>(newObject("Sphere", withMesh));
        // The extents are (0.5, 1.5, 2), so the z extent wins. A sphere that wide covers the
        // bounds along each axis, though not their corners.
        EXPECT_FLOAT_EQ(sphere->GetRadius(), withMesh ? 2.0f : 0.5f) << "the largest extent";
        EXPECT_EQ(sphere->GetCenter(), expectedCentre);

        CapsuleCollider* capsule = Add<CapsuleCollider>(newObject("Capsule", withMesh));
        // Here y is left out: the larger of 0.5 and 2 is 2. The height of 3 is kept as it is
        // although it is less than twice the radius; the shape's own numbers are limited later,
        // when scale is folded in.
        EXPECT_FLOAT_EQ(capsule->GetRadius(), withMesh ? 2.0f : 0.5f) << "the larger of the x and z extents";
        EXPECT_FLOAT_EQ(capsule->GetHeight(), withMesh ? 3.0f : 1.0f) << "twice the y extent";
        EXPECT_EQ(capsule->GetCenter(), expectedCentre);
        EXPECT_EQ(capsule->GetDirection(), 1) << "the direction stays";

        RaycastCollider* ray = Add<RaycastCollider>(newObject("Ray", withMesh));
        EXPECT_FLOAT_EQ(ray->GetLength(), withMesh ? 1.5f : 1.0f) << "the bounds' half height";
        EXPECT_EQ(ray->GetCenter(), expectedCentre);
    }
    // A mesh filter without a mesh gives no bounds either.
    Fenra::GameObject& empty = NewObject("Empty filter");
    Add<MeshFilter>(empty);
    // The filter alone is not enough: the box comes out with its reset size of 1, as it does on an
    // object without a filter.
    EXPECT_EQ(Add<BoxCollider>(empty)->GetSize(), Vector3f(1.0f, 1.0f, 1.0f));
}

// The kit shapes carry no scale, so the colliders multiply it into their sizes. A sphere takes the
// largest absolute factor: radius 0.5 under (-2, 1, 1) becomes 1.0, and under (1, 3, 2) it becomes
// 1.5. A radius that comes to zero, by itself or through the scale, is raised to 1e-5.
TEST_F(RigidbodyTest, ColliderDimensionsFoldScaleIntoTheShape)
{
    struct Case
    {
        Vector3f scale;
        float radius;
        float expectedSphere;
    } cases[] = {{Vector3f(-2.0f, 1.0f, 1.0f), 0.5f, 1.0f},
                 {Vector3f(1.0f, 3.0f, 2.0f), 0.5f, 1.5f},
                 {Vector3f(1.0f, 1.0f, 1.0f), 0.0f, 1e-5f},
                 {Vector3f(0.0f, 0.0f, 0.0f), 0.5f, 1e-5f}};
    for (const Case& c : cases)
    {
        Fenra::GameObject& gameObject = NewObject("Scaled");
        gameObject.GetComponent<Transform>()->SetLocalScale(c.scale);
        SphereCollider* sphere = Add<SphereCollider>(gameObject);
        sphere->SetRadius(c.radius);
        EXPECT_FLOAT_EQ(sphere->GetKitRadius(), c.expectedSphere);
        BoxCollider* box = Add<BoxCollider>(NewObject("Box"));
        box->GetGameObject()->GetComponent<Transform>()->SetLocalScale(c.scale);
        const Vector3f half = box->GetKitHalfExtents();
        EXPECT_GE(half.x, 0.0f);
        // A side of 1 gives a half extent of 0.5 times the absolute scale, so -2 yields 1.0 and
        // not -1.0. Unlike the sphere's radius, a box under zero scale keeps a half extent of 0.
        EXPECT_FLOAT_EQ(half.x, std::fabs(c.scale.x) * 0.5f);
    }
    CapsuleCollider* capsule = Add<CapsuleCollider>(NewObject("Capsule"));
    // The kit's height is the straight part between the two caps. The defaults, height 1 and
    // radius 0.5, leave 1 - 2 * 0.5 = 0, which is raised to 1e-5.
    EXPECT_FLOAT_EQ(capsule->GetKitHeight(), 1e-5f);
    Fenra::GameObject& wide = NewObject("Wide");
    wide.GetComponent<Transform>()->SetLocalScale(Vector3f(4.0f, 1.0f, 1.0f));
    CapsuleCollider* along = Add<CapsuleCollider>(wide);
    along->SetDirection(0);
    along->SetHeight(6.0f);
    // The radius takes the factor 4 from x and becomes 0.5 * 4 = 2. The height does not take it,
    // even though the capsule lies along x: 6 - 2 * 2 = 2. With the factor it would be 24 - 4 =
    // 20.
    EXPECT_FLOAT_EQ(along->GetKitRadius(), 2.0f);
    EXPECT_FLOAT_EQ(along->GetKitHeight(), 2.0f);
}

// Checks the turn twice, as a world pose on a static actor and as a local pose on a body.
// Direction 1 gives a half turn rather than none, which points the capsule's axis down but leaves
// its form unchanged. A value outside 0 to 2, such as 7, is handled like 1.
TEST_F(RigidbodyTest, CapsuleDirectionTurnsTheKitShape)
{
    // The kit's capsule lies along its own y axis; the direction turns it onto the asked axis.
    const float quarter = 3.14159265f * 0.5f;
    struct Case
    {
        int32_t direction;
        Vector3f axis;
        float angle;
        Vector3f capsuleAxis;
    } cases[] = {{0, Vector3f(0.0f, 0.0f, 1.0f), quarter, Vector3f(-1.0f, 0.0f, 0.0f)},
                 {2, Vector3f(1.0f, 0.0f, 0.0f), quarter, Vector3f(0.0f, 0.0f, 1.0f)},
                 {1, Vector3f(1.0f, 0.0f, 0.0f), 2.0f * quarter, Vector3f(0.0f, -1.0f, 0.0f)},
                 {7, Vector3f(1.0f, 0.0f, 0.0f), 2.0f * quarter, Vector3f(0.0f, -1.0f, 0.0f)}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.direction);
        const Quaternionf expected = AxisAngleToQuaternion(c.axis, c.angle);

        CapsuleCollider* fixed = Add<CapsuleCollider>(NewObject("Static", Vector3f(3.0f, 0.0f, 0.0f)));
        fixed->SetDirection(c.direction);
        ASSERT_NE(fixed->GetShape(), nullptr);
        ASSERT_FALSE(fixed->GetShape()->GetActor().IsDynamic());
        const Quaternionf placed = fixed->GetShape()->GetGlobalPose().rotation;
        // A quaternion and its negative describe the same rotation, so the absolute value of the
        // dot product is compared with 1.
        EXPECT_NEAR(std::fabs(Dot(placed, expected)), 1.0f, 1e-5f);
        // Rotating the y axis checks the sense of the turn too: a quarter turn about z takes y to
        // -x, and one about x takes y to z.
        const Vector3f along = RotateVectorByQuat(placed, Vector3f(0.0f, 1.0f, 0.0f));
        EXPECT_NEAR(along.x, c.capsuleAxis.x, 1e-5f);
        EXPECT_NEAR(along.y, c.capsuleAxis.y, 1e-5f);
        EXPECT_NEAR(along.z, c.capsuleAxis.z, 1e-5f);

        // On a body the turn is the shape's pose in the body's frame.
        Fenra::GameObject& moving = NewObject("Moving", Vector3f(-3.0f, 0.0f, 0.0f));
        CapsuleCollider* carried = Add<CapsuleCollider>(moving);
        carried->SetDirection(c.direction);
        // Added after the collider, so the static shape is taken over by the new body with its
        // turn intact. The shape is fetched afresh below for that reason.
        Add<Rigidbody>(moving);
        ASSERT_NE(carried->GetShape(), nullptr);
        ASSERT_TRUE(carried->GetShape()->GetActor().IsDynamic());
        EXPECT_NEAR(std::fabs(Dot(carried->GetShape()->GetLocalPose().rotation, expected)), 1.0f, 1e-5f);
    }
}

// A bad size is not remembered as reported: each attempt to build the shape logs again and leaves
// the collider without one.
TEST_F(RigidbodyTest, NonFiniteSizeLogsTheIllegalParametersErrorAtEveryAttempt)
{
    Fenra::GameObject& gameObject = NewObject("Bad");
    BoxCollider* box = Add<BoxCollider>(gameObject);
    ScopedLogRecorder log;
    // Disabled first, so that setting the size does not itself try to build a shape. The two
    // enabling calls below are then the two attempts counted, and the disabling between them is
    // needed because enabling twice in a row does nothing.
    box->SetEnabled(false);
    box->SetSize(Vector3f(std::numeric_limits<float>::quiet_NaN(), 1.0f, 1.0f));
    box->SetEnabled(true);
    box->SetEnabled(false);
    box->SetEnabled(true);
    EXPECT_EQ(box->GetShape(), nullptr);
    EXPECT_EQ(Count(log, "This collider has some illegal parameters. Choose 'Reset' in the component popup menu to "
                         "fix it."),
              2);
}

TEST_F(RigidbodyTest, IgnoreCollisionNeedsBothShapes)
{
    BoxCollider* a = Add<BoxCollider>(NewObject("A"));
    BoxCollider* b = Add<BoxCollider>(NewObject("B"));
    // A disabled collider has no shape, so there is no pair of shapes for the kit to ignore. The
    // manager then logs one error for the call.
    b->SetEnabled(false);
    ScopedLogRecorder log;
    manager->IgnoreCollision(*a, *b, true);
    EXPECT_EQ(Count(log, "Ignore collision failed. Both colliders need to be activated when calling this "
                         "IgnoreCollision"),
              1);
}

// The ball's centre starts at 1.2 and touches at 1.0, the box's top of 0.5 plus the radius of 0.5.
// Falling 0.2 m takes about ten steps, so the limit of 50 ends the loop only when no contact is
// reported.
TEST_F(RigidbodyTest, SphereBodyFallingOnAStaticBoxReportsItsContact)
{
    Fenra::GameObject& ground = NewObject("Ground");
    BoxCollider* box = Add<BoxCollider>(ground);
    box->SetSize(Vector3f(10.0f, 1.0f, 10.0f));
    // Stands in for a component that wants enter and exit messages. Without it the pair would
    // queue no record and the loop would find nothing.
    box->OnSupportedMessagesChanged(2);
    Fenra::GameObject& ball = NewObject("Ball", Vector3f(0.0f, 1.2f, 0.0f));
    SphereCollider* sphere = Add<SphereCollider>(ball);
    Rigidbody* body = Add<Rigidbody>(ball);
    body->OnSupportedMessagesChanged(2);
    bool began = false;
    for (int i = 0; i < 50 && !began; ++i)
    {
        // Simulating directly leaves the records in the queue for the checks; the manager's own
        // update would dispatch them within the call.
        GetPhysicsScene()->Simulate(0.02f);
        for (const ContactRecord& record : manager->GetContactQueue())
        {
            began = began || (record.events & PhysicsKit::ContactFlag::kOnStartTouch) != 0;
            // The kit may put either object on side A, so the checks accept both orders.
            EXPECT_TRUE(record.bodyA == body || record.bodyB == body);
            EXPECT_TRUE(record.colliderA == box || record.colliderB == box);
            for (const ContactRecordPoint& point : record.points)
                EXPECT_TRUE(point.firstCollider == sphere || point.secondCollider == sphere);
        }
        manager->DispatchEvents();
    }
    EXPECT_TRUE(began);
    // The box's centre is at 0, so a ball above it has not dropped through.
    EXPECT_GT(body->GetPosition().y, 0.0f);
}

// [SECTION] Event dispatch

namespace
{
    // A component class of the table that this engine has no code for stands in for a native receiver.
    constexpr int32_t kReceiverClassID = 17;

    // The class id in the base is the key under which RegisterTestHandlers registers its
    // functions. A different id here would leave the receivers deaf.
    class EventReceiver : public ObjectTest::StandIn<kReceiverClassID, ObjectTest::RecordingComponent>
    {
    public:
        using StandIn::StandIn;
    };

    // A message as its receiver saw it. Equality covers the three fields, so a test can compare a
    // whole delivery at once; the other side is compared by address.
    struct Delivery
    {
        std::string message;
        std::string receiver;
        /// Collision messages: the other side's body (or collider when it has none); trigger messages: the other
        /// collider.
        const Fenra::Component* other = nullptr;
        bool operator==(const Delivery&) const = default;
    };

    // A function-local static, because the handlers are plain functions with no fixture to write
    // to. The list keeps its entries until someone clears it.
    std::vector<Delivery>& Deliveries()
    {
        static std::vector<Delivery> s_Deliveries;
        return s_Deliveries;
    }

    /// Runs before the delivery is recorded; may change the scene as a script's handler would.
    void (*s_OnDelivery)(const Delivery&) = nullptr;

    void Remember(const Delivery& delivery)
    {
        // Stored before the callback runs, so a callback that changes the scene already finds its
        // own delivery in the list, and deliveries it sets off come after it.
        Deliveries().push_back(delivery);
        if (s_OnDelivery != nullptr)
            s_OnDelivery(delivery);
    }

    // The handler's arguments do not say which message arrived. Taking the identifier as a
    // template argument makes a separate function for each message, which can then record the
    // right name.
    template <const MessageIdentifier* Message>
    void RecordCollision(Fenra::Component* receiver, int32_t, MessageData& data)
    {
        const ContactRecord& record = *data.GetPointer<ContactRecord>();
        // A set receivingSide means the receiver is side B, so the other side is A. The dispatcher
        // delivers the same record to both sides, so this has to be read during the call.
        const Fenra::Component* otherBody = record.receivingSide ? record.bodyA : record.bodyB;
        const Fenra::Component* otherCollider = record.receivingSide ? record.colliderA : record.colliderB;
        // A static collider has no body, so the collider itself stands for that side: a ball on
        // the ground hears of the ground's box, and the ground hears of the ball's body.
        Remember(
            {Message->name, receiver->GetGameObject()->GetName(), otherBody != nullptr ? otherBody : otherCollider});
    }

    // Delivery has no room for the number, so it is kept here. Tests set it to zero before they
    // dispatch.
    float s_LastBreakImpulse = 0.0f;

    // A break message carries a float and no partner, hence the null for the other side.
    void RecordJointBreak(Fenra::Component* receiver, int32_t, MessageData& data)
    {
        s_LastBreakImpulse = data.GetFloat();
        Remember({kOnJointBreak.name, receiver->GetGameObject()->GetName(), nullptr});
    }

    // The payload is the other collider itself rather than a record, so no side has to be chosen.
    template <const MessageIdentifier* Message>
    void RecordTrigger(Fenra::Component* receiver, int32_t, MessageData& data)
    {
        Remember({Message->name, receiver->GetGameObject()->GetName(), data.GetPointer<Collider>()});
    }

    // Adds receivers that log what they hear. Its scenes are built from MakeBallOverGround or by
    // hand, then stepped, and the recorded deliveries are compared by receiver or by position in
    // the list.
    class DispatchTest : public RigidbodyTest
    {
    protected:
        void SetUp() override
        {
            // Cleared before the base builds the world, so an entry or callback left by the test
            // before cannot take part in this one.
            Deliveries().clear();
            s_OnDelivery = nullptr;
            RigidbodyTest::SetUp();
        }
        // The last argument names the payload's type and has to agree with what the function
        // unpacks: a contact record for collisions, a collider for triggers, a float for a joint
        // break.
        void RegisterTestHandlers() override
        {
            MessageHandler::RegisterMessageHandler(kReceiverClassID, kOnCollisionEnter,
                                                   &RecordCollision<&kOnCollisionEnter>, MessageData::kCollision);
            MessageHandler::RegisterMessageHandler(kReceiverClassID, kOnCollisionStay,
                                                   &RecordCollision<&kOnCollisionStay>, MessageData::kCollision);
            MessageHandler::RegisterMessageHandler(kReceiverClassID, kOnCollisionExit,
                                                   &RecordCollision<&kOnCollisionExit>, MessageData::kCollision);
            MessageHandler::RegisterMessageHandler(kReceiverClassID, kOnTriggerEnter, &RecordTrigger<&kOnTriggerEnter>,
                                                   Collider::kClassID);
            MessageHandler::RegisterMessageHandler(kReceiverClassID, kOnTriggerStay, &RecordTrigger<&kOnTriggerStay>,
                                                   Collider::kClassID);
            MessageHandler::RegisterMessageHandler(kReceiverClassID, kOnTriggerExit, &RecordTrigger<&kOnTriggerExit>,
                                                   Collider::kClassID);
            MessageHandler::RegisterMessageHandler(kReceiverClassID, kOnJointBreak, &RecordJointBreak,
                                                   MessageData::kFloat);
        }
        void TearDown() override
        {
            // Reset before the world is torn down. A callback may hold pointers to objects of this
            // test and must not run while they are being destroyed.
            s_OnDelivery = nullptr;
            RigidbodyTest::TearDown();
        }

        /// A receiver wanting the messages of the mask (2: enter and exit, 1: stay).
        static void AddReceiver(Fenra::GameObject& gameObject, uint32_t mask)
        {
            EventReceiver* receiver = ObjectTest::CreateUnregistered<EventReceiver>();
            // Set before the component joins the object, so the object finds the mask in place
            // when it takes the component in.
            receiver->supportedMessages = mask;
            gameObject.AddComponentInternal(receiver);
        }

        /// A static 10 x 1 x 10 box with its top at y 0.5, and a unit sphere body resting just above it.
        void MakeBallOverGround(uint32_t groundMask, uint32_t ballMask)
        {
            Fenra::GameObject& ground = NewObject("Ground");
            groundBox = Add<BoxCollider>(ground);
            groundBox->SetSize(Vector3f(10.0f, 1.0f, 10.0f));
            if (groundMask != 0)
                AddReceiver(ground, groundMask);
            // The ball's lowest point is at 1.05 - 0.5 = 0.55, so it has 0.05 m to fall. At 0.02 s
            // a step it gets there in about five steps, well within the 25 that the tests run.
            Fenra::GameObject& ball = NewObject("Ball", Vector3f(0.0f, 1.05f, 0.0f));
            ballSphere = Add<SphereCollider>(ball);
            ballBody = Add<Rigidbody>(ball);
            if (ballMask != 0)
                AddReceiver(ball, ballMask);
        }

        // Keeps the order of delivery. Objects are told apart by name, so two receivers with the
        // same name would be mixed.
        std::vector<std::string> Messages(const std::string& receiver) const
        {
            std::vector<std::string> messages;
            for (const Delivery& delivery : Deliveries())
                if (delivery.receiver == receiver)
                    messages.push_back(delivery.message);
            return messages;
        }

        BoxCollider* groundBox = nullptr;
        SphereCollider* ballSphere = nullptr;
        Rigidbody* ballBody = nullptr;
    };

    int32_t CountOf(const std::vector<std::string>& messages, const std::string& message)
    {
        return static_cast<int32_t>(std::count(messages.begin(), messages.end(), message));
    }
} // namespace

TEST_F(DispatchTest, BodyLandingOnAStaticBoxTellsBothSidesAndPartingEndsIt)
{
    MakeBallOverGround(2, 2);
    Step(25);
    // Stops the test here when fewer arrived, since the lines below index the first two entries.
    ASSERT_GE(Deliveries().size(), 2u);
    // Side by side: each receiver hears of the other side, the box of the body, the body of the box.
    const Delivery ballEnter{"OnCollisionEnter", "Ball", groundBox};
    const Delivery groundEnter{"OnCollisionEnter", "Ground", ballBody};
    // Which side is told first depends on the kit's order of the pair, so both orders pass.
    EXPECT_TRUE((Deliveries()[0] == ballEnter && Deliveries()[1] == groundEnter) ||
                (Deliveries()[0] == groundEnter && Deliveries()[1] == ballEnter));
    EXPECT_EQ(Deliveries().size(), 2u) << "nobody wants OnCollisionStay";

    // Lifting the ball 20 m up ends the touch without a bounce. The velocity is cleared as well,
    // and two steps are enough for the kit to notice the parting.
    ballBody->SetPosition(Vector3f(0.0f, 20.0f, 0.0f));
    ballBody->SetVelocity(Vector3f(0.0f, 0.0f, 0.0f));
    Step(2);
    EXPECT_EQ(Messages("Ball"), (std::vector<std::string>{"OnCollisionEnter", "OnCollisionExit"}));
    EXPECT_EQ(Messages("Ground"), (std::vector<std::string>{"OnCollisionEnter", "OnCollisionExit"}));
}

// The masks decide what is reported for the pair, not what each receiver hears of it. With masks 3
// and 2 the ball asked for enter and exit alone, yet it hears stay because the ground wants it.
// With mask 1 the ground still hears enter. A side without a receiver hears nothing.
TEST_F(DispatchTest, StayIsReportedOnlyWhenOneSideWantsItAndFollowsBothEnters)
{
    struct Case
    {
        uint32_t groundMask;
        uint32_t ballMask;
        bool stay;
    } cases[] = {{2, 2, false}, {3, 2, true}, {2, 3, true}, {1, 0, true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "ground " << c.groundMask << ", ball " << c.ballMask);
        // Removing the last row's objects may have delivered exits, and old entries would upset
        // both the counts and the first two messages.
        Deliveries().clear();
        MakeBallOverGround(c.groundMask, c.ballMask);
        Step(25);
        const std::vector<std::string> ground = Messages("Ground");
        const std::vector<std::string> ball = Messages("Ball");
        EXPECT_EQ(CountOf(ground, "OnCollisionStay") > 0, c.stay && c.groundMask != 0);
        EXPECT_EQ(CountOf(ball, "OnCollisionStay") > 0, c.stay && c.ballMask != 0);
        // The first report of a touch carries both events: both sides enter before either stays.
        std::vector<std::string> firstTwo;
        // Bounded by the list's size, as a row with a single receiver might deliver fewer than two
        // messages.
        for (size_t i = 0; i < Deliveries().size() && i < 2; ++i)
            firstTwo.push_back(Deliveries()[i].message);
        if (c.groundMask != 0 && c.ballMask != 0)
        {
            EXPECT_EQ(firstTwo, (std::vector<std::string>{"OnCollisionEnter", "OnCollisionEnter"}));
        }
        else
        {
            ASSERT_FALSE(firstTwo.empty());
            EXPECT_EQ(firstTwo[0], "OnCollisionEnter");
        }
        // One enter for each side that has a receiver, even though the touch lasted through many
        // steps.
        EXPECT_EQ(CountOf(ground, "OnCollisionEnter") + CountOf(ball, "OnCollisionEnter"),
                  (c.groundMask != 0 ? 1 : 0) + (c.ballMask != 0 ? 1 : 0));
        DestroyGameObjectHierarchy(*groundBox->GetGameObject());
        DestroyGameObjectHierarchy(*ballBody->GetGameObject());
        // The pair was destroyed by hand. Emptying the list keeps the fixture from holding
        // pointers to objects that are gone, and the next row builds its pair in the same place.
        objects.clear();
    }
}

// A pair in which nobody wants messages should cost no record. The queue is looked at between the
// simulation and the dispatch, the moment at which a record would be there.
TEST_F(DispatchTest, PairWithoutReceiversQueuesNoRecord)
{
    MakeBallOverGround(0, 0);
    bool touched = false;
    for (int i = 0; i < 25; ++i)
    {
        GetPhysicsScene()->Simulate(0.02f);
        EXPECT_TRUE(manager->GetContactQueue().empty());
        manager->DispatchEvents();
        // The centre rests at 1.0 when the surfaces just meet, so anything lower means a slight
        // overlap, which proves that there was a contact to report. Above 0.9 at the end means the
        // box held the ball.
        touched = touched || ballBody->GetPosition().y < 1.0f;
    }
    EXPECT_TRUE(touched) << "the ball settled on the box";
    EXPECT_GT(ballBody->GetPosition().y, 0.9f);
    EXPECT_TRUE(Deliveries().empty());
}

// Entering a trigger yields two messages, and the trigger's own object comes first. The second
// must still arrive, with the right collider, after the first handler has released the ball's
// shape.
TEST_F(DispatchTest, TriggersTellTheTriggerObjectFirstEvenWhenItsHandlerReleasesTheOtherShape)
{
    Fenra::GameObject& zone = NewObject("Zone");
    BoxCollider* trigger = Add<BoxCollider>(zone);
    trigger->SetSize(Vector3f(4.0f, 4.0f, 4.0f));
    trigger->SetIsTrigger(true);
    // Mask 0 asks for no collision messages, yet both trigger messages are expected: triggers do
    // not depend on the mask.
    AddReceiver(zone, 0);
    // The zone's top is at 2 and the ball's lowest point at 2.1, so it starts outside and falls
    // in, which makes the enter a real event.
    Fenra::GameObject& ball = NewObject("Ball", Vector3f(0.0f, 2.6f, 0.0f));
    SphereCollider* sphere = Add<SphereCollider>(ball);
    Rigidbody* body = Add<Rigidbody>(ball);
    AddReceiver(ball, 0);
    ASSERT_EQ(sphere->GetAttachedRigidbody(), body);

    // The zone's handler disables the ball's collider, releasing its shape before the ball hears of it.
    static SphereCollider* s_Sphere;
    s_Sphere = sphere;
    s_OnDelivery = [](const Delivery& delivery)
    {
        if (delivery.receiver == "Zone" && delivery.message == "OnTriggerEnter")
            s_Sphere->SetEnabled(false);
    };
    for (int i = 0; i < 25 && Deliveries().size() < 2; ++i)
        Step();
    // The loop also ends after 25 steps, so the count has to be checked before the entries are
    // read.
    ASSERT_EQ(Deliveries().size(), 2u);
    EXPECT_EQ(Deliveries()[0], (Delivery{"OnTriggerEnter", "Zone", sphere}));
    EXPECT_EQ(Deliveries()[1], (Delivery{"OnTriggerEnter", "Ball", trigger}));
    EXPECT_EQ(sphere->GetShape(), nullptr);
}

// With interpolation on, the transform shows a pose between the last two steps while the body
// keeps the true one. Per frame the clock advances, BeginFixedSteps restores the true pose, the
// due steps run, and EndFixedSteps writes the blended pose.
TEST_F(RigidbodyTest, InterpolationShowsTheAverageOfTheLastTwoStepsAtHalfAStep)
{
    TimeManager time(nullptr, ObjectCreationMode::Normal);
    // Every frame advances the clock by 0.01 s, half of the 0.02 s step.
    time.SetCaptureFramerate(100);
    // The manager now points at a local object. It has to be taken out again before the function
    // ends, or the slot would be left dangling.
    SetGameManager(ManagerSlot::kTimeManager, &time);
    manager->SetGravity(Vector3f(0.0f, 0.0f, 0.0f));
    Fenra::GameObject& gameObject = NewObject("Gliding");
    Rigidbody* body = Add<Rigidbody>(gameObject);
    body->SetInterpolation(Rigidbody::kInterpolate);
    body->SetAngularDrag(0.0f);
    body->SetVelocity(Vector3f(1.0f, 0.0f, 0.0f));
    Transform& transform = *gameObject.GetComponent<Transform>();

    int halfSteps = 0;
    int steps = 0;
    for (int frame = 0; frame < 12; ++frame)
    {
        time.Update();
        manager->BeginFixedSteps();
        while (time.StepFixedTime())
        {
            // The true pose is back before the step.
            EXPECT_NEAR(transform.GetPosition().x, body->GetPosition().x, 1e-5f);
            manager->FixedStep();
            ++steps;
        }
        manager->EndFixedSteps();
        // How far the clock has run past the last fixed step, as a share of one step: 0.01 / 0.02
        // gives 0.5.
        const double fraction = (time.GetCurTime() - time.GetFixedTime()) / time.GetFixedDeltaTime();
        // Frames right on a step show another blend and are passed over. The comparison has some
        // slack because the times are sums of rounded values.
        if (steps >= 2 && std::fabs(fraction - 0.5) < 1e-3)
        {
            ++halfSteps;
            // Halfway between the pose before the last step and the pose after it.
            EXPECT_NEAR(transform.GetPosition().x, body->GetPosition().x - 0.5f * 0.02f, 1e-4f);
        }
    }
    SetGameManager(ManagerSlot::kTimeManager, nullptr);
    // Keeps the test from passing without having compared anything. Twelve frames of 0.01 s hold
    // about six steps, and roughly every second frame falls halfway.
    EXPECT_GE(halfSteps, 3);
}

// Three colliders sit under the root: one enabled, one disabled and one on an inactive object. The
// new body must gather the first and must not wake the other two.
TEST_F(RigidbodyTest, BodyAddedAtRunTimeTakesOnlyEnabledCollidersOfActiveObjects)
{
    Fenra::GameObject& root = NewObject("Root");
    BoxCollider* enabled = Add<BoxCollider>(root);
    Fenra::GameObject& disabledHolder = CreateGameObject("Disabled", {"Transform"});
    disabledHolder.GetComponent<Transform>()->SetParent(root.GetComponent<Transform>());
    SphereCollider* disabled = Add<SphereCollider>(disabledHolder);
    // The collider is switched off while its object stays active; the capsule below is the
    // reverse, enabled on an inactive object. Both lack a shape, for different reasons.
    disabled->SetEnabled(false);
    Fenra::GameObject& sleeper = CreateGameObject("Inactive", {"Transform"});
    sleeper.GetComponent<Transform>()->SetParent(root.GetComponent<Transform>());
    CapsuleCollider* inactive = Add<CapsuleCollider>(sleeper);
    sleeper.Deactivate(DeactivateMode::Normal);
    ASSERT_EQ(inactive->GetShape(), nullptr);

    Rigidbody* body = Add<Rigidbody>(root);
    EXPECT_EQ(enabled->GetAttachedRigidbody(), body);
    EXPECT_EQ(disabled->GetShape(), nullptr);
    EXPECT_EQ(inactive->GetShape(), nullptr);
    EXPECT_EQ(body->GetActor()->GetShapeCount(), 1);

    // Activated later, the child joins the body.
    sleeper.Activate();
    // The capsule looks for a body when it is activated, so it finds the root's although it was
    // absent when that body was added.
    EXPECT_EQ(inactive->GetAttachedRigidbody(), body);
    EXPECT_EQ(body->GetActor()->GetShapeCount(), 2);
}

// Destroying at once from a handler would pull objects out from under the running dispatch, so the
// call is refused and logged. The same call succeeds once the dispatch is over.
TEST_F(DispatchTest, HandlersMayNotDestroyImmediately)
{
    MakeBallOverGround(2, 2);
    static Fenra::GameObject* s_Ground;
    static bool s_Destroyed;
    s_Ground = groundBox->GetGameObject();
    // Starts as true, so the check below fails if the handler never ran as well as if the
    // destruction went through.
    s_Destroyed = true;
    s_OnDelivery = [](const Delivery& delivery)
    {
        if (delivery.receiver == "Ball" && delivery.message == "OnCollisionEnter")
            s_Destroyed = DestroyObjectOrComponent(s_Ground);
    };
    ScopedLogRecorder log;
    Step(25);
    ASSERT_FALSE(Messages("Ball").empty());
    EXPECT_FALSE(s_Destroyed);
    EXPECT_EQ(Count(log, "Destroying object immediately is not permitted during physics trigger and contact "
                         "callbacks. You must use Destroy instead."),
              1);
    EXPECT_NE(groundBox->GetShape(), nullptr) << "the ground is still there";
    // Outside the dispatch it may go.
    EXPECT_TRUE(DestroyObjectOrComponent(s_Ground));
    // The ground was destroyed here, so its pointer is taken out of the fixture's list of objects.
    objects.erase(std::find(objects.begin(), objects.end(), s_Ground));
}

// [SECTION] Forces, placement, flags and errors

TEST_F(RigidbodyTest, ExplosionsFallOffWithTheRadiusAndPushUpFromInside)
{
    manager->SetGravity(Vector3f(0.0f, 0.0f, 0.0f));
    struct Case
    {
        const char* name;
        Vector3f centre;
        float radius;
        Vector3f velocity;
    } cases[] = {
        {"radius 0: the full force", Vector3f(5.0f, 0.0f, 0.0f), 0.0f, Vector3f(-10.0f, 0.0f, 0.0f)},
        {"4.5 of radius 10 away", Vector3f(5.0f, 0.0f, 0.0f), 10.0f, Vector3f(-5.5f, 0.0f, 0.0f)},
        {"beyond the radius", Vector3f(5.0f, 0.0f, 0.0f), 2.0f, Vector3f(0.0f, 0.0f, 0.0f)},
        {"inside the bounds: straight up", Vector3f(0.2f, 0.1f, 0.0f), 3.0f, Vector3f(0.0f, 10.0f, 0.0f)},
    };
    for (const Case& c : cases)
    {
        Fenra::GameObject& crate = NewObject("Crate");
        Add<BoxCollider>(crate);
        Rigidbody* body = Add<Rigidbody>(crate);
        body->AddExplosionForce(10.0f, c.centre, c.radius, 0.0f, 1);
        Step();
        EXPECT_NEAR(body->GetVelocity().x, c.velocity.x, 1e-4f) << c.name;
        EXPECT_NEAR(body->GetVelocity().y, c.velocity.y, 1e-4f) << c.name;
        EXPECT_NEAR(body->GetVelocity().z, c.velocity.z, 1e-4f) << c.name;
        // Takes the crate out of the scene, since the next one is created at the same place and
        // the two boxes would push each other apart.
        crate.Deactivate(DeactivateMode::Normal);
    }
    Fenra::GameObject& held = NewObject("Held");
    Add<BoxCollider>(held);
    Rigidbody* kinematic = Add<Rigidbody>(held);
    kinematic->SetIsKinematic(true);
    // Radius 0 would give an ordinary body the full 10 m/s, so a zero velocity shows that the
    // kinematic body ignored the blast.
    kinematic->AddExplosionForce(10.0f, Vector3f(5.0f, 0.0f, 0.0f), 0.0f, 0.0f, 1);
    Step();
    EXPECT_EQ(kinematic->GetVelocity(), Vector3f(0.0f, 0.0f, 0.0f));
}

// Losing its parent takes the collider away from the body at once, with no step in between. It
// gets a static shape at the same world place, y 2, and the body's actor is left with none.
TEST_F(RigidbodyTest, AColliderReparentedToNoParentTurnsStatic)
{
    Fenra::GameObject& root = NewObject("Body");
    Rigidbody* body = Add<Rigidbody>(root);
    body->SetUseGravity(false);
    Fenra::GameObject& child = NewObject("Child", Vector3f(0.0f, 2.0f, 0.0f));
    child.GetComponent<Transform>()->SetParent(root.GetComponent<Transform>());
    BoxCollider* box = Add<BoxCollider>(child);
    ASSERT_EQ(box->GetAttachedRigidbody(), body);
    child.GetComponent<Transform>()->SetParent(nullptr);
    ASSERT_NE(box->GetShape(), nullptr);
    EXPECT_EQ(box->GetAttachedRigidbody(), nullptr);
    EXPECT_FALSE(box->GetShape()->GetActor().IsDynamic());
    EXPECT_NEAR(box->GetShape()->GetGlobalPose().position.y, 2.0f, 1e-5f);
    EXPECT_EQ(body->GetActor()->GetShapeCount(), 0);
}

// Two equal boxes at x 0 and x 2 balance at x 1. Turning the side box into a trigger removes its
// weight and moves the centre to 0; turning it back restores 1, so both rows start from the same
// state.
TEST_F(RigidbodyTest, TriggerFlagsFollowTheRaySettingAndTheMassFollowsTheTrigger)
{
    Fenra::GameObject& root = NewObject("Body");
    Rigidbody* body = Add<Rigidbody>(root);
    body->SetUseGravity(false);
    Add<BoxCollider>(root);
    Fenra::GameObject& side = NewObject("Side", Vector3f(2.0f, 0.0f, 0.0f));
    side.GetComponent<Transform>()->SetParent(root.GetComponent<Transform>());
    BoxCollider* sideBox = Add<BoxCollider>(side);
    ASSERT_NEAR(body->GetCenterOfMass().x, 1.0f, 1e-4f);
    struct Case
    {
        bool raysHitTriggers;
        uint32_t flags;
    } cases[] = {{true, 7u}, {false, 7u | 0x40u}};
    for (const Case& c : cases)
    {
        // Set before the box turns into a trigger. With the setting off, the trigger's shape
        // carries the extra flag 0x40 on top of 7.
        manager->SetRaycastsHitTriggers(c.raysHitTriggers);
        sideBox->SetIsTrigger(true);
        EXPECT_EQ(sideBox->GetShape()->GetFlags(), c.flags) << c.raysHitTriggers;
        // The trigger no longer weighs: the centre of mass returns to the root's box.
        EXPECT_NEAR(body->GetCenterOfMass().x, 0.0f, 1e-4f) << c.raysHitTriggers;
        sideBox->SetIsTrigger(false);
        EXPECT_EQ(sideBox->GetShape()->GetFlags(), 0u) << c.raysHitTriggers;
        EXPECT_NEAR(body->GetCenterOfMass().x, 1.0f, 1e-4f) << c.raysHitTriggers;
    }
}

// The logged file and position tell which path met the bad pose: the static actor's, the shape on
// a body, or the capsule's own. They are part of what is checked, so the numbers in the table have
// to match what the colliders report.
TEST_F(RigidbodyTest, NonFinitePosesLogTheirLine)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        const char* name;
        bool onBody;
        bool capsule;
        std::string file;
        int32_t line;
    } cases[] = {
        {"static box", false, false, "Runtime/Dynamics/Collider", 150},
        {"box on a body", true, false, "Runtime/Dynamics/Collider", 134},
        {"capsule on a body", true, true, "Runtime/Dynamics/CapsuleCollider", 242},
    };
    for (const Case& c : cases)
    {
        Fenra::GameObject& root = NewObject("Root");
        if (c.onBody)
            Add<Rigidbody>(root)->SetUseGravity(false);
        // The position is already NaN when the collider is added below, so the first attempt to
        // build a shape runs into it.
        Fenra::GameObject& child = NewObject("Lost", Vector3f(nan, 0.0f, 0.0f));
        child.GetComponent<Transform>()->SetParent(root.GetComponent<Transform>(), false);
        ScopedLogRecorder log;
        if (c.capsule)
            Add<CapsuleCollider>(child);
        else
            Add<BoxCollider>(child);
        bool found = false;
        // One entry has to match in text, file and position together. Other entries may stand
        // beside it, as the bad pose can trouble other code too.
        for (const RecordedLogEntry& entry : log.Entries())
            found |= entry.message == "Invalid parameter because it was infinity or nan." && entry.file == c.file &&
                     entry.line == c.line;
        EXPECT_TRUE(found) << c.name;
    }
}

// With the kit refusing actors, a collider must end up without a shape, and the log must tell a
// static actor's request from a body's. Afterwards the colliders must be able to recover.
TEST_F(RigidbodyTest, AKitThatRefusesActorsLogsWhereItWasAsked)
{
    const std::string message = "Could not create actor. Maybe you are using too many colliders or rigidbodies in "
                                "your scene?";
    // Every attempt logs the line of the actor it asked for: 271 a static actor, 247 a body's.
    auto linesOf = [&message](const ScopedLogRecorder& log)
    {
        std::vector<int32_t> lines;
        for (const RecordedLogEntry& entry : log.Entries())
            if (entry.message == message && entry.file == "Runtime/Dynamics/Collider")
                lines.push_back(entry.line);
        return lines;
    };
    PhysicsKit::SetActorFailureForTesting(true);
    BoxCollider* staticBox = nullptr;
    BoxCollider* bodyBox = nullptr;
    Rigidbody* body = nullptr;
    std::vector<int32_t> staticLines, bodyLines;
    {
        ScopedLogRecorder log;
        staticBox = Add<BoxCollider>(NewObject("Loose"));
        staticLines = linesOf(log);
    }
    {
        Fenra::GameObject& carried = NewObject("Carried");
        // Added before the recorder starts, so what the body logs for itself stays out of the
        // collider's list.
        body = Add<Rigidbody>(carried);
        ScopedLogRecorder log;
        bodyBox = Add<BoxCollider>(carried);
        bodyLines = linesOf(log);
    }
    // The switch is global to the kit. It is turned off before the first ASSERT, because a failed
    // one leaves the function and later tests would get no actors.
    PhysicsKit::SetActorFailureForTesting(false);
    EXPECT_EQ(staticBox->GetShape(), nullptr);
    EXPECT_EQ(bodyBox->GetShape(), nullptr);
    EXPECT_EQ(body->GetActor(), nullptr);
    ASSERT_FALSE(staticLines.empty());
    ASSERT_FALSE(bodyLines.empty());
    // A count equal to the size means that no other position appears among the entries. The lists
    // were checked for being empty above, as an empty one would pass here.
    EXPECT_EQ(std::count(staticLines.begin(), staticLines.end(), 271), static_cast<long>(staticLines.size()));
    EXPECT_EQ(std::count(bodyLines.begin(), bodyLines.end(), 247), static_cast<long>(bodyLines.size()));
    // Once the kit accepts again, enabling builds the shape.
    staticBox->SetEnabled(false);
    staticBox->SetEnabled(true);
    EXPECT_NE(staticBox->GetShape(), nullptr);
}

// The two bodies fly apart, the parent falling and moving towards -z and the child level towards
// +z. After each step the child's world position must equal that of its body, which holds only if
// the parent's transform was written first.
TEST_F(RigidbodyTest, ParentsAreWrittenBeforeTheirChildren)
{
    Fenra::GameObject& parent = NewObject("Parent", Vector3f(0.0f, 10.0f, 0.0f));
    Rigidbody* parentBody = Add<Rigidbody>(parent);
    Fenra::GameObject& child = NewObject("Child", Vector3f(3.0f, 10.0f, 0.0f));
    child.GetComponent<Transform>()->SetParent(parent.GetComponent<Transform>());
    Rigidbody* childBody = Add<Rigidbody>(child);
    childBody->SetUseGravity(false);
    childBody->SetVelocity(Vector3f(0.0f, 0.0f, 5.0f));
    parentBody->SetVelocity(Vector3f(0.0f, 0.0f, -5.0f));
    for (int i = 0; i < 5; ++i)
    {
        Step();
        // Had the child been written first, moving the parent afterwards would have dragged it along.
        const Vector3f written = child.GetComponent<Transform>()->GetPosition();
        EXPECT_NEAR(written.x, childBody->GetPosition().x, 1e-4f) << i;
        EXPECT_NEAR(written.y, childBody->GetPosition().y, 1e-4f) << i;
        EXPECT_NEAR(written.z, childBody->GetPosition().z, 1e-4f) << i;
    }
    // The child has no gravity and keeps its height of 10 while its parent drops, so it was not
    // carried along.
    EXPECT_NEAR(childBody->GetPosition().y, 10.0f, 1e-4f);
    EXPECT_LT(parentBody->GetPosition().y, 10.0f);
}

// [SECTION] Dispatch details

TEST_F(DispatchTest, AStaticActorTakesTheGroupOfTheMessagesItsObjectWants)
{
    struct Case
    {
        uint32_t mask;
        uint16_t group;
    } cases[] = {{0u, 0}, {2u, 1}, {1u, 2}, {3u, 2}};
    for (const Case& c : cases)
    {
        Fenra::GameObject& wall = NewObject("Wall");
        BoxCollider* box = Add<BoxCollider>(wall);
        // The receiver comes after the box, so the static actor already exists and has to change
        // its group when the component is added.
        if (c.mask != 0)
            AddReceiver(wall, c.mask);
        ASSERT_NE(box->GetShape(), nullptr);
        EXPECT_EQ(box->GetShape()->GetActor().GetActorGroup(), c.group) << c.mask;
    }
}

// The foot's lowest point is at 1.1 and the cart's box ends at 2.5, so the foot reaches the
// ground's top at 0.5 first. The record still names the cart's box, the first collider of the
// body, while its points name the sphere that touches.
TEST_F(DispatchTest, ACompoundsRecordNamesItsFirstColliderAndItsPointsTheTouchingOne)
{
    Fenra::GameObject& ground = NewObject("Ground");
    Add<BoxCollider>(ground)->SetSize(Vector3f(10.0f, 1.0f, 10.0f));
    AddReceiver(ground, 2);
    Fenra::GameObject& cart = NewObject("Cart", Vector3f(0.0f, 3.0f, 0.0f));
    BoxCollider* first = Add<BoxCollider>(cart);
    Rigidbody* body = Add<Rigidbody>(cart);
    Fenra::GameObject& foot = NewObject("Foot", Vector3f(0.0f, 1.6f, 0.0f));
    foot.GetComponent<Transform>()->SetParent(cart.GetComponent<Transform>());
    SphereCollider* touching = Add<SphereCollider>(foot);
    ASSERT_EQ(touching->GetAttachedRigidbody(), body);
    bool seen = false;
    s_OnDelivery = nullptr;
    for (int i = 0; i < 60 && !seen; ++i)
    {
        PhysicsKit::Scene* scene = GetPhysicsScene();
        scene->Simulate(0.02f);
        for (const ContactRecord& record : manager->GetContactQueue())
        {
            // The cart may be on either side of the record, so its side is found once and used for
            // the collider and the points alike.
            const bool cartIsA = record.bodyA == body;
            const Collider* cartCollider = cartIsA ? record.colliderA : record.colliderB;
            EXPECT_EQ(cartCollider, first);
            // Without points the loop below would check nothing.
            ASSERT_FALSE(record.points.empty());
            for (const ContactRecordPoint& point : record.points)
                EXPECT_EQ(cartIsA ? point.firstCollider : point.secondCollider, touching);
            seen = true;
        }
        manager->DispatchEvents();
    }
    EXPECT_TRUE(seen);
}

// Puts a break record into the queue by hand, so no joint has to be simulated. The dispatcher must
// look the joint up by its id, tell its object, and then destroy it.
TEST_F(DispatchTest, AJointBreakRecordTellsTheObjectAndDestroysTheJoint)
{
    constexpr int32_t kHingeJointClassID = 59;
    using StandInJoint = ObjectTest::StandIn<kHingeJointClassID, ObjectTest::RecordingComponent>;
    Fenra::GameObject& door = NewObject("Door");
    AddReceiver(door, 0);
    StandInJoint* joint = ObjectTest::CreateUnregistered<StandInJoint>();
    door.AddComponentInternal(joint);
    // Taken while the joint exists. After the dispatch the pointer is dead, and the id is the way
    // to ask whether the object is still there.
    const int32_t jointID = joint->GetInstanceID();
    manager->GetJointBreakQueue().push_back({250.0f, jointID});
    Deliveries().clear();
    s_LastBreakImpulse = 0.0f;
    manager->DispatchEvents();
    EXPECT_EQ(Messages("Door"), (std::vector<std::string>{"OnJointBreak"}));
    EXPECT_FLOAT_EQ(s_LastBreakImpulse, 250.0f);
    EXPECT_EQ(InstanceIDToObject(jointID), nullptr) << "the joint is destroyed";
    EXPECT_TRUE(manager->GetJointBreakQueue().empty());
    // A record for a joint already gone is skipped.
    manager->GetJointBreakQueue().push_back({250.0f, jointID});
    manager->DispatchEvents();
    EXPECT_TRUE(manager->GetJointBreakQueue().empty());
    // Still the one message from the first dispatch, so the stale record reached nobody.
    EXPECT_EQ(Messages("Door").size(), 1u);
}

namespace
{
    /// A ball shot along z at a thin wall 5 m ahead, in zero gravity, with the kit's continuous detection on as
    /// a world reset turns it on for current content.
    class FastBallTest : public RigidbodyTest
    {
    protected:
        void SetUp() override
        {
            RigidbodyTest::SetUp();
            manager->SetGravity(Vector3f(0.0f, 0.0f, 0.0f));
            // Without this parameter the detection mode of a body has no effect, as the test with
            // it switched off shows.
            GetPhysicsSDK()->SetParameter(PhysicsKit::Parameter::ContinuousCollisionDetection, 1.0f);
        }
        void TearDown() override
        {
            // The parameter belongs to the kit and not to the world, so it is put back to 0 for
            // the tests that follow.
            GetPhysicsSDK()->SetParameter(PhysicsKit::Parameter::ContinuousCollisionDetection, 0.0f);
            RigidbodyTest::TearDown();
        }

        // Without a body the wall is static and null is returned. A moving wall weighs 1000
        // against the ball's 1, so the hit barely shifts it and the wall stays near z 5.
        Rigidbody* Wall(bool moving)
        {
            BoxCollider* wall = NewBox("Wall", Vector3f(0.0f, 0.0f, 5.0f), 0, Vector3f(4.0f, 4.0f, 0.05f));
            if (!moving)
                return nullptr;
            Rigidbody* body = Add<Rigidbody>(*wall->GetGameObject());
            body->SetMass(1000.0f);
            return body;
        }

        Rigidbody* Ball(int32_t mode, float speed)
        {
            Fenra::GameObject& ball = NewObject("Ball");
            Rigidbody* body = Add<Rigidbody>(ball);
            Add<SphereCollider>(ball)->SetRadius(0.1f);
            body->SetCollisionDetectionMode(mode);
            body->SetVelocity(Vector3f(0.0f, 0.0f, speed));
            return body;
        }
    };
} // namespace

TEST_F(FastBallTest, ContinuousDetectionStopsAFastBallAtAThinWall)
{
    struct Case
    {
        int32_t mode;
        float speed;
        bool movingWall;
        bool stops;
    } cases[] = {
        {0, 5.0f, false, true},    // slow enough for discrete steps
        {0, 200.0f, false, false}, // 4 m a step jumps the 5 cm wall
        {1, 200.0f, false, true},  {2, 200.0f, false, true},
        {1, 200.0f, true, false}, // mode 1 stops at static things only
        {2, 200.0f, true, true},
    };
    for (const Case& c : cases)
    {
        Wall(c.movingWall);
        Rigidbody* ball = Ball(c.mode, c.speed);
        // Long enough for a ball that is not stopped to give itself away: 10 steps at 200 m/s
        // cover 40 m, and 100 steps at 5 m/s cover 10 m.
        Step(c.speed > 100.0f ? 10 : 100);
        const float z = ball->GetPosition().z;
        if (c.stops)
            EXPECT_LT(z, 5.0f) << "mode " << c.mode << " at " << c.speed << (c.movingWall ? " (moving wall)" : "");
        else
            EXPECT_GT(z, 10.0f) << "mode " << c.mode << " at " << c.speed << (c.movingWall ? " (moving wall)" : "");
        // Clears the wall and the ball, so the next row's ball flies in an empty scene.
        DestroyObjects();
    }
}

// Mode 1 stops this same ball when the parameter is on. With it off, the ball covers its 40 m as
// if the wall were absent.
TEST_F(FastBallTest, WithTheKitsContinuousDetectionOffNoBodySweeps)
{
    GetPhysicsSDK()->SetParameter(PhysicsKit::Parameter::ContinuousCollisionDetection, 0.0f);
    Wall(false);
    Rigidbody* ball = Ball(1, 200.0f);
    Step(10);
    EXPECT_GT(ball->GetPosition().z, 10.0f);
}

TEST_F(FastBallTest, SkeletonsFollowTheModeAndMeshCollidersGetNone)
{
    Rigidbody* ball = Ball(0, 0.0f);
    PhysicsKit::Shape* shape = ball->GetActor()->GetShape(0);
    ASSERT_NE(shape, nullptr);
    EXPECT_EQ(shape->GetCcdSkeletonRadius(), 0.0f);

    struct Case
    {
        int32_t mode;
        float radius;
        bool againstBodies;
    } cases[] = {{1, 0.05f, false}, {2, 0.05f, true}, {0, 0.0f, false}};
    for (const Case& c : cases)
    {
        ball->SetCollisionDetectionMode(c.mode);
        // Fetched again after the change, as the pointer from before it may no longer be the
        // actor's shape.
        shape = ball->GetActor()->GetShape(0);
        ASSERT_NE(shape, nullptr);
        EXPECT_FLOAT_EQ(shape->GetCcdSkeletonRadius(), c.radius) << "mode " << c.mode;
        EXPECT_EQ((shape->GetFlags() & PhysicsKit::ShapeFlag::kDynamicDynamicCCD) != 0, c.againstBodies);
    }

    Fenra::GameObject& rock = NewObject("Rock");
    Rigidbody* body = Add<Rigidbody>(rock);
    body->SetCollisionDetectionMode(1);
    MeshCollider* hull = Add<MeshCollider>(rock);
    // Set before the mesh, so the first shape built is already a convex one, the kind a moving
    // body can carry.
    hull->SetConvex(true);
    hull->SetSharedMesh(
        NewMesh("Tetrahedron", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {0, 2, 1, 0, 1, 3, 0, 3, 2, 1, 2, 3}));
    ASSERT_NE(hull->GetShape(), nullptr);
    // The body is in mode 1, which gave the ball a skeleton, so the zero comes from the shape
    // being a mesh.
    EXPECT_EQ(hull->GetShape()->GetCcdSkeletonRadius(), 0.0f);
}

TEST_F(RigidbodyTest, SolverIterationsReachTheSolver)
{
    // The top box's distance from where it started after ten unit boxes on a floor settle for 2 s.
    auto topDrift = [this](int32_t iterations)
    {
        // Set before the boxes are made, since each body takes over the count when it is created.
        manager->SetSolverIterationCount(iterations);
        NewBox("Floor", Vector3f(0.0f, -0.5f, 0.0f), 0, Vector3f(20.0f, 1.0f, 20.0f));
        Rigidbody* top = nullptr;
        for (int i = 0; i < 10; ++i)
        {
            // The floor's top is at 0, so the centres lie at 0.5, 1.5 and so on up to 9.5, and the
            // boxes start just touching. The last one made is the top one.
            Fenra::GameObject& box = NewObject("Box", Vector3f(0.0f, 0.5f + float(i), 0.0f));
            top = Add<Rigidbody>(box);
            Add<BoxCollider>(box);
            EXPECT_EQ(top->GetActor()->GetSolverIterationCount(), iterations);
        }
        Step(100);
        // The distance in space counts sinking and sliding sideways alike, so one number covers
        // both a compressed stack and a toppled one.
        const float drift = Magnitude(top->GetPosition() - Vector3f(0.0f, 9.5f, 0.0f));
        // The next run builds its stack in the same place and needs the scene empty.
        DestroyObjects();
        return drift;
    };
    const float ten = topDrift(10);
    const float one = topDrift(1);
    // Ten iterations keep the stack within a few centimetres of its height (the contacts' own give); one lets it
    // sink into itself and topple.
    EXPECT_LT(ten, 0.15f);
    EXPECT_GT(one, 1.0f) << "ten iterations " << ten << ", one " << one;
    EXPECT_LT(topDrift(30), ten) << "more iterations, a stiffer stack";
}
