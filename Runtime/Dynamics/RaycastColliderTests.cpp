/*
 * Checks how the ray collider's capsule follows length, centre, scale, trigger flag and parent, by
 * reading the kit shape back after a change. Each test builds its objects in a World fixture, and
 * SegmentEnds turns a shape's pose and height into two world points to compare with expected ends.
 * Where an effect is delayed, the test first asserts the unchanged state and then takes the step
 * that applies it.
 */
#include "Runtime/Dynamics/PhysicsTestSupport.h"

namespace
{
    using RaycastColliderTest = PhysicsTest::World;
    constexpr uint32_t kRaycastAllLayers = 0xFFFFFFFFu;

    /// The segment's world ends: the kit capsule's axis, from its centre by half its height both ways.
    void SegmentEnds(const PhysicsKit::Shape& shape, Vector3f& top, Vector3f& bottom)
    {
        const PhysicsKit::Pose pose = shape.GetGlobalPose();
        // The second dimension is the full height, so half of it reaches from the centre to either
        // end.
        const Vector3f axis = RotateVectorByQuat(pose.rotation, Vector3f(0.0f, shape.GetDimensions().y * 0.5f, 0.0f));
        top = pose.position - axis;
        bottom = pose.position + axis;
        if (top.y < bottom.y)
            std::swap(top, bottom);
    }
} // namespace

TEST_F(RaycastColliderTest, ScaledLengthRunsDownFromTheScaledCentre)
{
    // The local centre 0.5 times scale 2 puts the top at 5 + 1 = 6, and the length 1 times 2 puts
    // the bottom at 6 - 2 = 4.
    Fenra::GameObject& wheel = NewObject("Wheel", Vector3f(1.0f, 5.0f, 0.0f));
    wheel.GetComponent<Transform>()->SetLocalScale(Vector3f(1.0f, 2.0f, 1.0f));
    RaycastCollider* ray = Add<RaycastCollider>(wheel);
    ray->SetCenter(Vector3f(0.0f, 0.5f, 0.0f));
    ASSERT_NE(ray->GetShape(), nullptr);
    EXPECT_EQ(ray->GetShape()->GetType(), PhysicsKit::ShapeType::Capsule);
    EXPECT_EQ(ray->GetShape()->GetTypeFlags(), PhysicsKit::CapsuleFlag::kSweptShape);
    EXPECT_FLOAT_EQ(ray->GetShape()->GetDimensions().y, 2.0f);
    EXPECT_FLOAT_EQ(ray->GetShape()->GetDimensions().x, RaycastCollider::kRayRadius);
    Vector3f top, bottom;
    SegmentEnds(*ray->GetShape(), top, bottom);
    EXPECT_NEAR(top.y, 6.0f, 1e-4f);
    EXPECT_NEAR(bottom.y, 4.0f, 1e-4f);
    EXPECT_NEAR(top.x, 1.0f, 1e-4f);
    // A ray across the segment finds it.
    RaycastHit hit{};
    // The ray travels at height 5, the middle of the segment, and at z 0 exactly, since the
    // capsule is only 1e-5 thick.
    ASSERT_TRUE(manager->Raycast(RayFrom(Vector3f(-5.0f, 5.0f, 0.0f), Vector3f(1.0f, 0.0f, 0.0f)), 10.0f, hit,
                                 kRaycastAllLayers));
    EXPECT_EQ(hit.collider, ray);
}

TEST_F(RaycastColliderTest, ALengthChangeMovesNothingUntilTheTransformChanges)
{
    Fenra::GameObject& holder = NewObject("Holder", Vector3f(0.0f, 3.0f, 0.0f));
    RaycastCollider* ray = Add<RaycastCollider>(holder);
    ASSERT_NE(ray->GetShape(), nullptr);
    // With length 1 the middle sits at 3 - 0.5 = 2.5, and it must still be there after the length
    // becomes 3.
    const PhysicsKit::Pose before = ray->GetShape()->GetGlobalPose();
    ray->SetLength(3.0f);
    EXPECT_FLOAT_EQ(ray->GetShape()->GetDimensions().y, 3.0f);
    EXPECT_EQ(ray->GetShape()->GetGlobalPose().position, before.position);
    holder.GetComponent<Transform>()->SetPosition(Vector3f(0.0f, 3.0f, 0.0f) + Vector3f(0.0f, 0.0f, 0.0f));
    // This move poses the shape again with length 3, so the segment now runs from 4 down to 1.
    holder.GetComponent<Transform>()->SetPosition(Vector3f(0.0f, 4.0f, 0.0f));
    Vector3f top, bottom;
    SegmentEnds(*ray->GetShape(), top, bottom);
    EXPECT_NEAR(top.y, 4.0f, 1e-4f);
    EXPECT_NEAR(bottom.y, 1.0f, 1e-4f);
}

TEST_F(RaycastColliderTest, TheRadiusIsTheOneOfTheShapesMaking)
{
    struct Case
    {
        bool triggerAtCreation;
        float radius;
    } cases[] = {{true, RaycastCollider::kTriggerRadius}, {false, RaycastCollider::kRayRadius}};
    for (const Case& c : cases)
    {
        Fenra::GameObject& holder = NewObject("Holder");
        RaycastCollider* ray = Add<RaycastCollider>(holder);
        // Adding the component already made a shape with the trigger flag off. The flag is set
        // while disabled so that enabling makes a shape which reads it.
        ray->SetEnabled(false);
        ray->SetIsTrigger(c.triggerAtCreation);
        ray->SetEnabled(true);
        ASSERT_NE(ray->GetShape(), nullptr);
        EXPECT_FLOAT_EQ(ray->GetShape()->GetDimensions().x, c.radius) << c.triggerAtCreation;
        // Clearing or setting the flag afterwards keeps the radius.
        ray->SetIsTrigger(!c.triggerAtCreation);
        // The scale change rewrites the dimensions through ApplyScale, which must carry the radius
        // over while the height becomes 1 x 3.
        holder.GetComponent<Transform>()->SetLocalScale(Vector3f(1.0f, 3.0f, 1.0f));
        EXPECT_FLOAT_EQ(ray->GetShape()->GetDimensions().x, c.radius) << c.triggerAtCreation;
        EXPECT_FLOAT_EQ(ray->GetShape()->GetDimensions().y, 3.0f) << c.triggerAtCreation;
    }
}

TEST_F(RaycastColliderTest, ABodysMassNeverChanges)
{
    Fenra::GameObject& car = NewObject("Car");
    Rigidbody* body = Add<Rigidbody>(car);
    body->SetUseGravity(false);
    Add<BoxCollider>(car)->SetSize(Vector3f(2.0f, 1.0f, 4.0f));
    body->SetMass(3.0f);
    // The reference values are taken with the box and the mass in place but before the wheel
    // exists, so a later difference could only come from the ray collider or the updates below.
    const Vector3f inertia = body->GetInertiaTensor();
    const Vector3f center = body->GetCenterOfMass();
    Fenra::GameObject& wheel = NewObject("Wheel", Vector3f(1.0f, -1.0f, 2.0f));
    wheel.GetComponent<Transform>()->SetParent(car.GetComponent<Transform>());
    RaycastCollider* ray = Add<RaycastCollider>(wheel);
    // The wheel has no body of its own, so its collider attaches to the one on its parent; without
    // this the mass checks would prove nothing.
    ASSERT_EQ(ray->GetAttachedRigidbody(), body);
    ray->SetLength(2.0f);
    ray->SetCenter(Vector3f(0.0f, 0.5f, 0.0f));
    wheel.GetComponent<Transform>()->SetLocalScale(Vector3f(1.0f, 2.0f, 1.0f));
    // Even a mass update for another reason leaves the segment out.
    body->SetMass(3.0f);
    Add<BoxCollider>(NewObject("Unrelated"));
    EXPECT_FLOAT_EQ(body->GetMass(), 3.0f);
    EXPECT_EQ(body->GetInertiaTensor(), inertia);
    EXPECT_EQ(body->GetCenterOfMass(), center);
}

TEST_F(RaycastColliderTest, ReparentingLeavesItOnItsBody)
{
    Fenra::GameObject& first = NewObject("First");
    Rigidbody* firstBody = Add<Rigidbody>(first);
    firstBody->SetIsKinematic(true);
    Fenra::GameObject& second = NewObject("Second", Vector3f(5.0f, 0.0f, 0.0f));
    Rigidbody* secondBody = Add<Rigidbody>(second);
    secondBody->SetIsKinematic(true);
    Fenra::GameObject& wheel = NewObject("Wheel");
    wheel.GetComponent<Transform>()->SetParent(first.GetComponent<Transform>());
    RaycastCollider* ray = Add<RaycastCollider>(wheel);
    ASSERT_EQ(ray->GetAttachedRigidbody(), firstBody);
    wheel.GetComponent<Transform>()->SetParent(second.GetComponent<Transform>());
    // The ray collider's TransformChanged looks up no new parent body, so the attachment made at
    // creation holds.
    EXPECT_EQ(ray->GetAttachedRigidbody(), firstBody);
    // The next rebuild finds the new body.
    ray->SetEnabled(false);
    ray->SetEnabled(true);
    EXPECT_EQ(ray->GetAttachedRigidbody(), secondBody);
}
