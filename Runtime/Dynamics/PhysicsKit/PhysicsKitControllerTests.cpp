/*
 * Drives kinematic capsule controllers through a small physics scene and checks where they end,
 * which flags a move answers and what the reports are told. The shared fixture builds an SDK, a
 * scene and a floor for each test; tests add static boxes, make a controller, move it, then
 * compare its position with figures worked out from radius, half length and skin. Errors and hits
 * are collected in recorders owned by the fixture, so a test can count them after the calls that
 * caused them. Controllers have to be purged before the SDK goes, since their bodies live in its
 * scene.
 */
#include "Runtime/Dynamics/PhysicsKit/PhysicsKit.h"
#include "Runtime/Dynamics/PhysicsKit/PhysicsKitController.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace
{
    using PhysicsKit::ControllerFlag::kAbove;
    using PhysicsKit::ControllerFlag::kBelow;
    using PhysicsKit::ControllerFlag::kSides;

    // Keeps the text of each reported error so that a test can tell a refusal, which adds a
    // message, from a move that merely did nothing.
    class ControllerKitOutput final : public PhysicsKit::OutputStream
    {
    public:
        void ReportError(PhysicsKit::ErrorCode, const char* message, const char*, int32_t) override
        {
            // The text is copied into a std::string, so it stays readable after the callback
            // returns.
            messages.push_back(message);
        }
        void Print(const char*) override {}
        std::vector<std::string> messages;
    };

    // Records what moves touched. Shapes and controllers go to separate lists because the tests
    // check that a touched controller does not also appear as a shape.
    class ControllerKitHits final : public PhysicsKit::ControllerHitReport
    {
    public:
        int32_t OnShapeHit(const PhysicsKit::ControllerShapeHit& hit) override
        {
            shapes.push_back(hit.shape);
            // Overwritten by each hit, so after a move it describes the last shape reported; its
            // pointers are borrowed and own nothing.
            last = hit;
            return PhysicsKit::kControllerNoAction;
        }
        int32_t OnControllerHit(PhysicsKit::Controller&, PhysicsKit::Controller& other) override
        {
            controllers.push_back(&other);
            return PhysicsKit::kControllerNoAction;
        }
        std::vector<PhysicsKit::Shape*> shapes;
        std::vector<PhysicsKit::Controller*> controllers;
        PhysicsKit::ControllerShapeHit last;
    };

    // The capsule of the moves: height 2, radius 0.3, step 0.3, slope limit 45 degrees, skin 0.08.
    constexpr float kControllerRadius = 0.3f;
    // Half the distance between the caps' centres, not half the whole capsule: foot to centre is
    // 0.7 + 0.3 = 1.0.
    constexpr float kControllerHalfLength = 0.7f;
    constexpr float kControllerSkin = 0.08f;
    // Resting on the floor: the skin between the capsule's foot and the floor's top at 0.
    constexpr float kControllerRestY = kControllerSkin + kControllerRadius + kControllerHalfLength;

    // One world per test: output, SDK, scene, floor, controllers and the hit recorder. Member
    // order matters, because C++ destroys members in reverse: the manager goes before the SDK, and
    // the SDK before the output it was created with.
    class ControllerKitTest : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            sdk = PhysicsKit::CreateSDK(output);
            ASSERT_NE(sdk, nullptr);
            scene = sdk->CreateScene();
            // The floor: top at y = 0.
            Box(Vector3f(0.0f, -0.5f, 0.0f), Vector3f(20.0f, 0.5f, 20.0f));
        }

        // The controllers go before the scene they are in.
        void TearDown() override
        {
            controllers.PurgeControllers();
            // Emptied by assignment, so the recorder keeps its address and controllers made after
            // the next SetUp can be handed the same pointer.
            hits = ControllerKitHits();
            output.messages.clear();
            sdk.reset();
        }

        // Takes half extents, so a box centred at y = 0.125 with a half height of 0.125 spans 0 to
        // 0.25. Returns the actor's first shape for comparison with reported hits, or null when no
        // actor was made.
        PhysicsKit::Shape* Box(const Vector3f& center, const Vector3f& halfExtents,
                               const Quaternionf& rotation = Quaternionf::identity)
        {
            PhysicsKit::ShapeDesc desc;
            desc.type = PhysicsKit::ShapeType::Box;
            desc.dimensions = halfExtents;
            PhysicsKit::Pose pose;
            pose.position = center;
            pose.rotation = rotation;
            PhysicsKit::Actor* actor = scene->CreateStaticActor(desc, pose);
            return actor != nullptr ? actor->GetShape(0) : nullptr;
        }

        /// A ramp rising along +x at the angle from the floor at x = foot.
        PhysicsKit::Shape* Ramp(float foot, float degrees)
        {
            const float angle = degrees * 3.14159265f / 180.0f;
            const Vector3f along(std::cos(angle), std::sin(angle), 0.0f);
            const Vector3f normal(-std::sin(angle), std::cos(angle), 0.0f);
            const float halfLength = 3.0f, halfThickness = 0.5f;
            // Going half the length up the slope and half the thickness back along the normal puts
            // the lower edge of the top face exactly at (foot, 0, 0), so the ramp starts flush
            // with the floor.
            const Vector3f center = Vector3f(foot, 0.0f, 0.0f) + along * halfLength - normal * halfThickness;
            // A quaternion for a turn about z takes half the angle: at 60 degrees, z = sin 30 =
            // 0.5 and w = cos 30 = 0.866.
            const Quaternionf rotation(0.0f, 0.0f, std::sin(angle * 0.5f), std::cos(angle * 0.5f));
            return Box(center, Vector3f(halfLength, halfThickness, 2.0f), rotation);
        }

        PhysicsKit::Controller* NewController(const Vector3f& position, float stepOffset = 0.3f,
                                              float slopeLimitDegrees = 45.0f)
        {
            PhysicsKit::CapsuleControllerDesc desc;
            desc.position = PhysicsKit::Vector3d(position);
            desc.radius = kControllerRadius;
            // The description measures height between the caps' centres, so 1.4 here gives a
            // capsule 1.4 + 2 * 0.3 = 2 tall.
            desc.height = 2.0f * kControllerHalfLength;
            desc.stepOffset = stepOffset;
            desc.skinWidth = kControllerSkin;
            // The limit is passed as a cosine, 45 degrees becoming about 0.707. At 90 degrees
            // float rounding can make the cosine a hair below zero, which the description would
            // refuse, hence the clamp.
            desc.slopeLimit = std::max(std::cos(slopeLimitDegrees * 3.14159265f / 180.0f), 0.0f);
            desc.climbingMode = PhysicsKit::ClimbingMode::Constrained;
            desc.callback = &hits;
            return controllers.CreateController(*scene, desc);
        }

        /// Walks along the direction in steps of 0.1 with a little gravity each; the flags of the last step.
        static uint32_t Walk(PhysicsKit::Controller& controller, const Vector3f& direction, int steps)
        {
            uint32_t flags = 0;
            // The small downward part makes each step look for ground again; without it a walk
            // over flat floor would have no reason to report kBelow. All groups are active and the
            // minimum distance is 0, so no step is dropped as too short.
            for (int i = 0; i < steps; ++i)
                flags = controller.Move(direction * 0.1f + Vector3f(0.0f, -0.02f, 0.0f), ~0u, 0.0f);
            return flags;
        }

        ControllerKitOutput output;
        std::unique_ptr<PhysicsKit::SDK> sdk;
        PhysicsKit::Scene* scene = nullptr;
        PhysicsKit::ControllerManager controllers;
        ControllerKitHits hits;
    };
} // namespace

// Runs the same walk against five obstacles, bounding the final x, the rise above the resting
// height and the flags of the last step, which show whether the capsule is still being held back
// at the end.
TEST_F(ControllerKitTest, MovesSlideClimbAndStopAsTheObstacleAllows)
{
    enum class Obstacle
    {
        None,
        LowStep,
        HighStep,
        GentleRamp,
        SteepRamp,
    };
    struct Case
    {
        const char* name;
        Obstacle obstacle;
        float minX;
        float maxX;
        float minRise;
        float maxRise;
        uint32_t lastFlags;
    };
    // The obstacles begin at x = 1; the walk goes 2 m along +x from x = 0.
    const Case cases[] = {
        {"floor", Obstacle::None, 1.99f, 2.01f, -0.001f, 0.001f, kBelow},
        {"0.25 step climbed", Obstacle::LowStep, 1.99f, 2.01f, 0.249f, 0.251f, kBelow},
        {"0.35 step stops", Obstacle::HighStep, 0.55f, 0.72f, -0.001f, 0.001f, kSides | kBelow},
        {"30 degree ramp walked", Obstacle::GentleRamp, 1.6f, 2.01f, 0.4f, 0.7f, kBelow},
        {"60 degree ramp stops", Obstacle::SteepRamp, 0.7f, 0.9f, -0.001f, 0.001f, kSides | kBelow},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The framework has already run SetUp once, so the world is torn down first and then
        // rebuilt; each case then starts with only the floor, no old obstacle or controller, and
        // empty recorders.
        TearDown();
        SetUp();
        switch (c.obstacle)
        {
            // The top is at 0.25, under the step offset of 0.3, so the capsule climbs it and ends
            // 0.25 higher after the full 2 m.
            case Obstacle::LowStep:
                Box(Vector3f(3.0f, 0.125f, 0.0f), Vector3f(2.0f, 0.125f, 2.0f));
                break;
            // The top is at 0.35, over the step offset of 0.3, so the face at x = 1 acts as a
            // wall. The centre should stop near 1 - 0.3 - 0.08 = 0.62, inside the bounds 0.55 to
            // 0.72.
            case Obstacle::HighStep:
                Box(Vector3f(3.0f, 0.175f, 0.0f), Vector3f(2.0f, 0.175f, 2.0f));
                break;
            // Below the 45 degree limit. At x = 2 the slope itself is tan 30 = 0.58 high, and the
            // round foot rides slightly higher on an incline, so a rise of up to 0.7 is allowed.
            case Obstacle::GentleRamp:
                Ramp(1.0f, 30.0f);
                break;
            // Above the 45 degree limit, so it blocks. The round foot meets the slope before the
            // centre reaches x = 1, at roughly 0.78.
            case Obstacle::SteepRamp:
                Ramp(1.0f, 60.0f);
                break;
            case Obstacle::None:
                break;
        }
        PhysicsKit::Controller* controller = NewController(Vector3f(0.0f, kControllerRestY, 0.0f));
        ASSERT_NE(controller, nullptr);
        const uint32_t flags = Walk(*controller, Vector3f(1.0f, 0.0f, 0.0f), 20);
        const PhysicsKit::Vector3d& p = controller->GetPosition();
        EXPECT_GE(p.x, c.minX);
        EXPECT_LE(p.x, c.maxX);
        EXPECT_GE(p.y - kControllerRestY, c.minRise);
        EXPECT_LE(p.y - kControllerRestY, c.maxRise);
        EXPECT_EQ(flags, c.lastFlags);
        EXPECT_TRUE(output.messages.empty());
    }
}

TEST_F(ControllerKitTest, AMoveIntoAWallAtFortyFiveDegreesKeepsItsTangentialPart)
{
    PhysicsKit::Shape* wall = Box(Vector3f(1.0f, 1.5f, 0.0f), Vector3f(0.5f, 1.5f, 5.0f));
    PhysicsKit::Controller* controller = NewController(Vector3f(0.0f, kControllerRestY, 0.0f));
    ASSERT_NE(controller, nullptr);
    // The wall faces -x, so sliding removes only the x part of the motion; the slight downward
    // part is what brings the floor into the flags and the hits.
    const uint32_t flags = controller->Move(Vector3f(0.6f, -0.01f, 0.6f), ~0u, 0.0f);
    EXPECT_EQ(flags, kSides | kBelow);
    const PhysicsKit::Vector3d& p = controller->GetPosition();
    // Stopped a skin's width or less before the wall's face at x = 0.5, and the whole of z kept.
    EXPECT_LE(p.x, 0.5 - kControllerRadius);
    EXPECT_GE(p.x, 0.5 - kControllerRadius - kControllerSkin - 1e-3);
    EXPECT_NEAR(p.z, 0.6, 1e-3);
    // The floor and the wall, once each.
    ASSERT_EQ(hits.shapes.size(), 2u);
    // The order in which floor and wall are reported is left open.
    EXPECT_TRUE(hits.shapes[0] == wall || hits.shapes[1] == wall);
    // The length is that of the requested motion, sqrt(0.36 + 0.36 + 0.0001) = 0.849, not the
    // shorter way actually travelled.
    EXPECT_NEAR(hits.last.length, std::sqrt(0.72f + 0.0001f), 1e-4f);
}

TEST_F(ControllerKitTest, AMoveUpUnderACeilingReportsAbove)
{
    // The capsule's top is at 2.08; the ceiling's underside at 2.5.
    Box(Vector3f(0.0f, 3.0f, 0.0f), Vector3f(2.0f, 0.5f, 2.0f));
    PhysicsKit::Controller* controller = NewController(Vector3f(0.0f, kControllerRestY, 0.0f));
    ASSERT_NE(controller, nullptr);
    // Of the 1 m asked for, only 2.5 - 2.08 - 0.08 = 0.34 is free, taking the centre from 1.08 to
    // 1.42. The comparison is exact, so kBelow must not be set although the move began on the
    // floor.
    EXPECT_EQ(controller->Move(Vector3f(0.0f, 1.0f, 0.0f), ~0u, 0.0f), kAbove);
    EXPECT_NEAR(controller->GetPosition().y, 2.5 - kControllerSkin - kControllerRadius - kControllerHalfLength, 1e-3);
}

TEST_F(ControllerKitTest, ShortNonFiniteAndFilteredMovesAreNotPerformed)
{
    PhysicsKit::Controller* controller = NewController(Vector3f(0.0f, 3.0f, 0.0f));
    ASSERT_NE(controller, nullptr);
    // 0.05 is shorter than the minimum distance of 0.1. Such a move is skipped quietly, unlike the
    // non-finite ones below, which add one error each.
    EXPECT_EQ(controller->Move(Vector3f(0.0f, -0.05f, 0.0f), ~0u, 0.1f), 0u);
    EXPECT_EQ(controller->GetPosition().y, 3.0);
    EXPECT_TRUE(output.messages.empty());

    EXPECT_EQ(controller->Move(Vector3f(NAN, 0.0f, 0.0f), ~0u, 0.0f), 0u);
    EXPECT_EQ(controller->Move(Vector3f(0.0f, -INFINITY, 0.0f), ~0u, 0.0f), 0u);
    EXPECT_EQ(controller->GetPosition().y, 3.0);
    EXPECT_EQ(output.messages.size(), 2u);

    // Group 0 left out of the active groups: the floor is not there for this move.
    EXPECT_EQ(controller->Move(Vector3f(0.0f, -5.0f, 0.0f), ~1u, 0.0f), 0u);
    // 3 - 5 = -2 puts the centre well under the floor's top at 0, so the capsule went straight
    // through and the whole displacement was applied.
    EXPECT_NEAR(controller->GetPosition().y, -2.0, 1e-6);
    EXPECT_TRUE(hits.shapes.empty());
}

TEST_F(ControllerKitTest, RefusedDescriptionsMakeNoController)
{
    struct Case
    {
        const char* name;
        // A plain function pointer is enough because the lambdas below capture nothing.
        void (*spoil)(PhysicsKit::CapsuleControllerDesc&);
    };
    const Case cases[] = {
        {"negative skin", [](PhysicsKit::CapsuleControllerDesc& d) { d.skinWidth = -0.1f; }},
        {"negative step", [](PhysicsKit::CapsuleControllerDesc& d) { d.stepOffset = -0.1f; }},
        {"NaN radius", [](PhysicsKit::CapsuleControllerDesc& d) { d.radius = NAN; }},
        {"zero height", [](PhysicsKit::CapsuleControllerDesc& d) { d.height = 0.0f; }},
        {"infinite position", [](PhysicsKit::CapsuleControllerDesc& d) { d.position.y = INFINITY; }},
        {"slope limit above 1", [](PhysicsKit::CapsuleControllerDesc& d) { d.slopeLimit = 1.5f; }},
    };
    // The floor is already in the scene, so the check is for an unchanged count rather than zero:
    // a refused description must not leave a body behind.
    const int32_t actorsBefore = scene->GetActorCount();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A fresh description is valid by its defaults, so the one spoiled field is the sole cause
        // of the refusal.
        PhysicsKit::CapsuleControllerDesc desc;
        c.spoil(desc);
        output.messages.clear();
        EXPECT_EQ(controllers.CreateController(*scene, desc), nullptr);
        EXPECT_EQ(output.messages.size(), 1u);
    }
    EXPECT_EQ(controllers.GetControllerCount(), 0);
    EXPECT_EQ(scene->GetActorCount(), actorsBefore);
}

TEST_F(ControllerKitTest, AnotherControllerBlocksAndGoesToTheControllerCallbackOnly)
{
    PhysicsKit::Controller* mover = NewController(Vector3f(0.0f, kControllerRestY, 0.0f));
    PhysicsKit::Controller* standing = NewController(Vector3f(1.5f, kControllerRestY, 0.0f));
    ASSERT_NE(mover, nullptr);
    ASSERT_NE(standing, nullptr);
    mover->Move(Vector3f(1.5f, -0.01f, 0.0f), ~0u, 0.0f);
    // Two capsules of radius 0.3 touch at 0.6 between centres, so the mover may not get past 1.5 -
    // 0.6 = 0.9.
    EXPECT_LE(mover->GetPosition().x, 1.5 - 2.0 * kControllerRadius);
    ASSERT_EQ(hits.controllers.size(), 1u);
    EXPECT_EQ(hits.controllers[0], standing);
    // The floor only.
    EXPECT_EQ(hits.shapes.size(), 1u);

    // With its collisions off the other one is passed through.
    standing->SetCollision(false);
    // Cleared so that the check for no controller hits covers the second move alone.
    hits.controllers.clear();
    mover->Move(Vector3f(2.0f, 0.0f, 0.0f), ~0u, 0.0f);
    EXPECT_GT(mover->GetPosition().x, 2.0);
    EXPECT_TRUE(hits.controllers.empty());
    // Switching collisions off does not break the link from the body back to its controller.
    EXPECT_EQ(controllers.FindController(standing->GetActor()), standing);
}

TEST_F(ControllerKitTest, AFastMoveDoesNotTunnelThroughAThinBox)
{
    // Thicker than the skin, far thinner than one move.
    Box(Vector3f(5.0f, 1.5f, 0.0f), Vector3f(0.05f, 1.5f, 5.0f));
    PhysicsKit::Controller* controller = NewController(Vector3f(0.0f, kControllerRestY, 0.0f));
    ASSERT_NE(controller, nullptr);
    // The near face is at 4.95 and the box is 0.1 thick, so a test of the end position alone would
    // miss it. Only the side flag is checked; others may be set too.
    EXPECT_NE(controller->Move(Vector3f(50.0f, 0.0f, 0.0f), ~0u, 0.0f) & kSides, 0u);
    EXPECT_LT(controller->GetPosition().x, 4.95 - kControllerRadius);
}

TEST_F(ControllerKitTest, TheBodyFollowsThePositionAndRaysSeeTheCapsule)
{
    PhysicsKit::Controller* controller = NewController(Vector3f(0.0f, kControllerRestY, 0.0f));
    ASSERT_NE(controller, nullptr);
    controller->SetPosition(PhysicsKit::Vector3d(4.0, 2.0, 1.0));
    EXPECT_EQ(controller->GetPosition().x, 4.0);
    PhysicsKit::RaycastHitInfo hit;
    ASSERT_TRUE(scene->RaycastClosestShape(Vector3f(4.0f, 2.0f, -5.0f), Vector3f(0.0f, 0.0f, 1.0f), 10.0f, ~0u, hit));
    // No Simulate call comes between the teleport and the ray, so this holds only if SetPosition
    // moves the body itself.
    EXPECT_EQ(hit.shape, controller->GetActor().GetShape(0));
    // The ray runs along +z through the capsule's middle at z = 1, so it meets the surface one
    // radius earlier, at 0.7.
    EXPECT_NEAR(hit.worldImpact.z, 1.0f - kControllerRadius, 5e-3f);

    controller->SetRadius(0.5f);
    ASSERT_TRUE(scene->RaycastClosestShape(Vector3f(4.0f, 2.0f, -5.0f), Vector3f(0.0f, 0.0f, 1.0f), 10.0f, ~0u, hit));
    // The wider radius brings the surface to 1 - 0.5 = 0.5, again without a simulation step.
    EXPECT_NEAR(hit.worldImpact.z, 0.5f, 5e-3f);
    controller->SetPosition(PhysicsKit::Vector3d(NAN, 0.0, 0.0));
    EXPECT_EQ(controller->GetPosition().x, 4.0);
    controllers.ReleaseController(*controller);
    EXPECT_EQ(controllers.GetControllerCount(), 0);
    // The ray runs level at y = 2, above the floor, so with the capsule's body gone nothing is
    // left to hit. The controller pointer must not be used after the release.
    EXPECT_FALSE(scene->RaycastClosestShape(Vector3f(4.0f, 2.0f, -5.0f), Vector3f(0.0f, 0.0f, 1.0f), 10.0f, ~0u, hit));
}

TEST_F(ControllerKitTest, APointSizedControllerWithoutSkinDoesNotTunnelEither)
{
    // Half a metre thick, across x = 5 .. 5.5, far wider than any of the moves.
    Box(Vector3f(5.25f, 0.0f, 0.0f), Vector3f(0.25f, 50.0f, 50.0f));
    const float sizes[] = {1e-6f, 1e-5f, 1e-3f};
    const Vector3f motions[] = {Vector3f(10.0f, 0.0f, 0.0f), Vector3f(10.0f, 0.0f, 10.0f), Vector3f(30.0f, 0.0f, 30.0f),
                                Vector3f(20.0f, 20.0f, 20.0f), Vector3f(40.0f, -0.5f, 5.0f)};
    for (const float size : sizes)
    {
        PhysicsKit::CapsuleControllerDesc desc;
        desc.position = PhysicsKit::Vector3d(1e-6, 1.0, 1e-6);
        desc.radius = size;
        desc.height = size;
        desc.skinWidth = 0.0f;
        desc.stepOffset = 0.0f;
        desc.slopeLimit = 0.0f;
        desc.climbingMode = PhysicsKit::ClimbingMode::Constrained;
        PhysicsKit::Controller* controller = controllers.CreateController(*scene, desc);
        ASSERT_NE(controller, nullptr);
        for (const Vector3f& motion : motions)
        {
            SCOPED_TRACE(testing::Message()
                         << "size " << size << ", motion " << motion.x << " " << motion.y << " " << motion.z);
            // One controller serves all five motions, so each has to start again in front of the
            // wall.
            controller->SetPosition(PhysicsKit::Vector3d(1e-6, 1.0, 1e-6));
            EXPECT_NE(controller->Move(motion, ~0u, 0.0f) & kSides, 0u);
            // The bound is the far face: what is ruled out is coming out behind the wall, not
            // stopping at an exact spot.
            EXPECT_LT(controller->GetPosition().x, 5.5);
        }
        // Released before the next size is made, so that no controller from an earlier round
        // stands in the way.
        controllers.ReleaseController(*controller);
    }
}

namespace
{
    // Keeps the user data pointer of whatever entered a trigger and ignores other statuses.
    class ControllerKitTriggers final : public PhysicsKit::TriggerReport
    {
    public:
        void OnTrigger(void*, void* other, uint32_t status) override
        {
            if (status == PhysicsKit::TriggerFlag::kOnEnter)
                entered.push_back(other);
        }
        std::vector<void*> entered;
    };
} // namespace

TEST_F(ControllerKitTest, AStaticTriggerHearsTheCapsuleEnter)
{
    ControllerKitTriggers triggers;
    scene->SetTriggerReport(&triggers);
    PhysicsKit::ShapeDesc zone;
    // Half extents of 1 around x = 3 make the zone span x = 2 to 4, clear of the capsule, which
    // starts at x = 0 and reaches only to 0.3.
    zone.dimensions = Vector3f(1.0f, 1.0f, 1.0f);
    zone.flags = PhysicsKit::ShapeFlag::kTrigger;
    PhysicsKit::Pose pose;
    pose.position = Vector3f(3.0f, 1.0f, 0.0f);
    ASSERT_NE(scene->CreateStaticActor(zone, pose), nullptr);
    PhysicsKit::CapsuleControllerDesc desc;
    desc.position = PhysicsKit::Vector3d(0.0, kControllerRestY, 0.0);
    desc.radius = kControllerRadius;
    desc.height = 2.0f * kControllerHalfLength;
    // Any distinct address will do as a mark; the test later looks for this same pointer in the
    // trigger report.
    desc.userData = &desc;
    PhysicsKit::Controller* controller = controllers.CreateController(*scene, desc);
    ASSERT_NE(controller, nullptr);
    scene->Simulate(0.02f);
    EXPECT_TRUE(triggers.entered.empty());
    // Triggers do not stop the capsule.
    controller->Move(Vector3f(3.0f, 0.0f, 0.0f), ~0u, 0.0f);
    EXPECT_NEAR(controller->GetPosition().x, 3.0, 1e-6);
    scene->Simulate(0.02f);
    ASSERT_EQ(triggers.entered.size(), 1u);
    EXPECT_EQ(triggers.entered[0], &desc);
    // The report is a local of this test, while the scene lives on until TearDown, so the scene
    // must let go of it first.
    scene->SetTriggerReport(nullptr);
}
