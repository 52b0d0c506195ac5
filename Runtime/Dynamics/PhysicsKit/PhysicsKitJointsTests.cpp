/*
 * Runs revolute, six-dof and distance joints through a live scene and checks what they keep,
 * refuse, hold and break. The fixture gives each test a new SDK whose errors land in `output` and
 * a scene whose joint breaks land in `reports`, so a refusal shows as a message count and a break
 * as an entry. Tests mostly start from a helper's valid description, change the part under test,
 * create the joint, step the scene at 1/60 s and then read the body's pose or the joint's own
 * measure. Gravity is on from the start; tests it would disturb set it to zero before they create
 * bodies.
 */
#include "Runtime/Dynamics/PhysicsKit/PhysicsKitInternal.h"
#include "Runtime/Math/FloatMath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace
{
    // Keeps only the text of each error: the tests count messages and don't match their wording,
    // so code, file and line are dropped.
    class JointKitOutput final : public PhysicsKit::OutputStream
    {
    public:
        void ReportError(PhysicsKit::ErrorCode, const char* message, const char*, int32_t) override
        {
            messages.push_back(message);
        }
        void Print(const char*) override {}
        std::vector<std::string> messages;
    };

    // Records breaks in the order they arrive. The pointer is compared with the description's
    // userData, not with the joint, which the scene releases after the report.
    struct JointBreaks final : PhysicsKit::JointBreakReport
    {
        void OnJointBreak(float impulse, void* joint) override { breaks.push_back({impulse, joint}); }
        std::vector<std::pair<float, void*>> breaks;
    };

    // Sixty steps make one second. An impulse expected from a force is that force times this
    // value.
    constexpr float kJointStep = 1.0f / 60.0f;

    class JointKitTest : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            sdk = PhysicsKit::CreateSDK(output);
            // A fatal failure in SetUp makes gtest skip the test body, so no test runs with a null
            // SDK or scene.
            ASSERT_NE(sdk, nullptr);
            scene = sdk->CreateScene();
            scene->SetGravity(Vector3f(0.0f, -9.81f, 0.0f));
            scene->SetJointBreakReport(&reports);
        }

        // Makes a dynamic body that a joint can take as body 0 or body 1; the orientation is left
        // at its default, which the joint helpers below rely on.
        PhysicsKit::Actor* Body(const Vector3f& position, float mass)
        {
            PhysicsKit::ActorDesc desc;
            desc.position = position;
            desc.mass = mass;
            return scene->CreateActor(desc);
        }

        // Sets no mass, which leaves the actor static: a joint must refuse it as one of its
        // bodies.
        PhysicsKit::Actor* Ground()
        {
            PhysicsKit::ActorDesc desc;
            desc.position = Vector3f(0.0f, -5.0f, 0.0f);
            return scene->CreateActor(desc);
        }

        /// A hinge of the body to the world about world z through the body's centre, the normal along y.
        PhysicsKit::RevoluteJointDesc DoorHinge(PhysicsKit::Actor* body)
        {
            PhysicsKit::RevoluteJointDesc desc;
            desc.actor[0] = body;
            // The same axis and normal serve the body's frame and the world's, so the hinge starts
            // at angle 0 only while the body is unrotated.
            desc.localAxis[0] = desc.localAxis[1] = Vector3f(0.0f, 0.0f, 1.0f);
            desc.localNormal[0] = desc.localNormal[1] = Vector3f(0.0f, 1.0f, 0.0f);
            // Body 0's anchor stays at its own origin, so the world anchor has to be where the
            // body is now. Moving the body between this call and the creation would start the
            // joint pulled apart.
            desc.localAnchor[1] = body->GetGlobalPose().position;
            return desc;
        }

        // Fixes the body to the world where it stands, with all six motions locked. The frames
        // keep their default axis z and normal y, so the x motion runs along world z, the y motion
        // along world y and the z motion along the world x line. Tests free or load single motions
        // from here.
        PhysicsKit::SixDofJointDesc Locked(PhysicsKit::Actor* body)
        {
            PhysicsKit::SixDofJointDesc desc;
            desc.actor[0] = body;
            desc.localAnchor[1] = body->GetGlobalPose().position;
            desc.xMotion = desc.yMotion = desc.zMotion = PhysicsKit::JointMotion::Locked;
            desc.twistMotion = desc.swing1Motion = desc.swing2Motion = PhysicsKit::JointMotion::Locked;
            return desc;
        }

        void Steps(int count)
        {
            for (int i = 0; i < count; ++i)
                scene->Simulate(kJointStep);
        }

        // Both sinks are declared before `sdk` so that they outlive it: members are destroyed in
        // reverse order, and SetUp hands these two to the SDK and its scene.
        JointKitOutput output;
        JointBreaks reports;
        std::unique_ptr<PhysicsKit::SDK> sdk;
        PhysicsKit::Scene* scene = nullptr;
    };
} // namespace

TEST_F(JointKitTest, RevoluteDefaultsAreTheKitsOwn)
{
    const PhysicsKit::RevoluteJointDesc desc;
    EXPECT_FLOAT_EQ(desc.projectionDistance, 1.0f);
    EXPECT_FLOAT_EQ(desc.projectionAngle, 0.0872665f);
    EXPECT_EQ(desc.flags, 0u);
    // The header writes the largest float out as a literal; this check and the one on maxForce
    // compare it with the platform's own value.
    EXPECT_FLOAT_EQ(desc.motor.velTarget, std::numeric_limits<float>::max());
    EXPECT_FLOAT_EQ(desc.motor.maxForce, 0.0f);
    EXPECT_FALSE(desc.motor.freeSpin);
    EXPECT_FLOAT_EQ(desc.limit.low.hardness, 1.0f);
    EXPECT_FLOAT_EQ(desc.limit.high.restitution, 0.0f);
    EXPECT_FLOAT_EQ(desc.maxForce, std::numeric_limits<float>::max());
}

TEST_F(JointKitTest, RefusedDescriptionsMakeNoJoint)
{
    PhysicsKit::Actor* door = Body(Vector3f(0.0f, 0.0f, 0.0f), 1.0f);
    PhysicsKit::Actor* other = Body(Vector3f(2.0f, 0.0f, 0.0f), 1.0f);
    PhysicsKit::Actor* ground = Ground();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // Each case spoils one thing in a description that is otherwise accepted, so the refusal can
    // be put down to it. No flag is set in the base, which shows that limit, motor and spring
    // values are checked even while they are switched off. For "low above high", low becomes 1
    // while high keeps its default 0.
    const std::vector<std::pair<const char*, std::function<void(PhysicsKit::RevoluteJointDesc&)>>> cases = {
        {"no body 0", [](PhysicsKit::RevoluteJointDesc& d) { d.actor[0] = nullptr; }},
        {"the same body twice", [door](PhysicsKit::RevoluteJointDesc& d) { d.actor[1] = door; }},
        {"a static actor", [ground](PhysicsKit::RevoluteJointDesc& d) { d.actor[1] = ground; }},
        {"an axis of length 2", [](PhysicsKit::RevoluteJointDesc& d) { d.localAxis[0] = Vector3f(0, 0, 2); }},
        {"a normal along the axis", [](PhysicsKit::RevoluteJointDesc& d) { d.localNormal[1] = Vector3f(0, 0, 1); }},
        {"a NaN anchor", [nan](PhysicsKit::RevoluteJointDesc& d) { d.localAnchor[0].x = nan; }},
        {"an infinite anchor", [inf](PhysicsKit::RevoluteJointDesc& d) { d.localAnchor[1].y = inf; }},
        {"break force 0", [](PhysicsKit::RevoluteJointDesc& d) { d.maxForce = 0.0f; }},
        {"an infinite break torque", [inf](PhysicsKit::RevoluteJointDesc& d) { d.maxTorque = inf; }},
        {"low above high", [](PhysicsKit::RevoluteJointDesc& d) { d.limit.low.value = 1.0f; }},
        {"restitution 2", [](PhysicsKit::RevoluteJointDesc& d) { d.limit.high.restitution = 2.0f; }},
        {"a NaN hardness", [nan](PhysicsKit::RevoluteJointDesc& d) { d.limit.low.hardness = nan; }},
        {"a negative motor force", [](PhysicsKit::RevoluteJointDesc& d) { d.motor.maxForce = -1.0f; }},
        {"a negative damper", [](PhysicsKit::RevoluteJointDesc& d) { d.spring.damper = -1.0f; }},
        {"a NaN spring target", [nan](PhysicsKit::RevoluteJointDesc& d) { d.spring.targetValue = nan; }},
        {"projection angle 0.01", [](PhysicsKit::RevoluteJointDesc& d) { d.projectionAngle = 0.01f; }},
        {"a negative projection distance", [](PhysicsKit::RevoluteJointDesc& d) { d.projectionDistance = -1.0f; }},
    };
    for (const auto& [name, spoil] : cases)
    {
        // Cleared per case, so the count of one below belongs to this case alone.
        output.messages.clear();
        PhysicsKit::RevoluteJointDesc desc = DoorHinge(door);
        // Set before `spoil` runs, because two of the cases replace body 1 themselves.
        desc.actor[1] = other;
        spoil(desc);
        EXPECT_EQ(scene->CreateRevoluteJoint(desc), nullptr) << name;
        EXPECT_EQ(output.messages.size(), 1u) << name;
        EXPECT_EQ(scene->GetJointCount(), 0) << name;
    }

    PhysicsKit::SixDofJointDesc sixDof = Locked(door);
    // The enum has a fixed underlying type, so it can hold 7, a value that names no motion; the
    // description has to be refused instead of being read as one of the three.
    sixDof.twistMotion = static_cast<PhysicsKit::JointMotion>(7);
    EXPECT_EQ(scene->CreateSixDofJoint(sixDof), nullptr);
    EXPECT_EQ(scene->GetJointCount(), 0);
}

TEST_F(JointKitTest, AJointKeepsItsDescriptionAndItsSettersReplaceParts)
{
    PhysicsKit::Actor* door = Body(Vector3f(0.0f, 1.0f, 0.0f), 1.0f);
    PhysicsKit::RevoluteJointDesc desc = DoorHinge(door);
    desc.flags = PhysicsKit::RevoluteJointFlag::kLimitEnabled | PhysicsKit::RevoluteJointFlag::kSpringEnabled;
    desc.limit.low.value = -0.5f;
    desc.limit.high.value = 0.5f;
    // The value is only compared, so any non-null address will do.
    desc.userData = reinterpret_cast<void*>(static_cast<intptr_t>(31));
    PhysicsKit::RevoluteJoint* joint = scene->CreateRevoluteJoint(desc);
    ASSERT_NE(joint, nullptr);
    EXPECT_EQ(joint->GetState(), PhysicsKit::JointState::Simulating);
    EXPECT_EQ(joint->GetType(), PhysicsKit::JointType::Revolute);
    EXPECT_EQ(joint->GetUserData(), desc.userData);
    EXPECT_EQ(scene->GetJointCount(), 1);

    // SetFlags replaces the whole word and does not add to it: limit and spring (1 | 4) become
    // motor alone (2). The limit values stay stored although their flag is gone, as the saved 0.5
    // shows.
    joint->SetFlags(PhysicsKit::RevoluteJointFlag::kMotorEnabled);
    PhysicsKit::RevoluteJointDesc saved;
    joint->SaveToDesc(saved);
    EXPECT_EQ(saved.flags, PhysicsKit::RevoluteJointFlag::kMotorEnabled);
    EXPECT_FLOAT_EQ(saved.limit.high.value, 0.5f);
    EXPECT_EQ(saved.actor[0], door);

    // A refused part leaves the stored one.
    PhysicsKit::JointLimitPairDesc swapped;
    // High keeps its default 0, so low at 1 lies above it.
    swapped.low.value = 1.0f;
    joint->SetLimits(swapped);
    // The torque of 5 is acceptable by itself, but the pair is refused as a whole: both limits
    // read back as kUnbreakable below.
    joint->SetBreakable(std::numeric_limits<float>::infinity(), 5.0f);
    joint->SetSpring({-1.0f, 0.0f, 0.0f});
    // One message for each of the three refused setters, and none from the accepted calls before
    // them.
    EXPECT_EQ(output.messages.size(), 3u);
    PhysicsKit::JointLimitPairDesc limits;
    joint->GetLimits(limits);
    EXPECT_FLOAT_EQ(limits.low.value, -0.5f);
    float force = 0.0f;
    float torque = 0.0f;
    joint->GetBreakable(force, torque);
    EXPECT_FLOAT_EQ(force, PhysicsKit::kUnbreakable);
    EXPECT_FLOAT_EQ(torque, PhysicsKit::kUnbreakable);

    joint->SetBreakable(10.0f, 20.0f);
    joint->GetBreakable(force, torque);
    EXPECT_FLOAT_EQ(force, 10.0f);
    EXPECT_FLOAT_EQ(torque, 20.0f);

    scene->ReleaseJoint(*joint);
    EXPECT_EQ(scene->GetJointCount(), 0);
}

// The hinge runs through the body's centre, so the motor turns the door in place and its height
// must not change.
TEST_F(JointKitTest, AMotorSpinsAFreeDoorToItsTargetVelocity)
{
    scene->SetGravity(Vector3f(0.0f, 0.0f, 0.0f));
    PhysicsKit::Actor* door = Body(Vector3f(0.0f, 1.0f, 0.0f), 1.0f);
    PhysicsKit::RevoluteJointDesc desc = DoorHinge(door);
    desc.flags = PhysicsKit::RevoluteJointFlag::kMotorEnabled;
    desc.motor.velTarget = float(M_PI) / 2.0f;
    desc.motor.maxForce = 1000.0f;
    PhysicsKit::RevoluteJoint* joint = scene->CreateRevoluteJoint(desc);
    ASSERT_NE(joint, nullptr);
    EXPECT_FLOAT_EQ(joint->GetAngle(), 0.0f);
    // One second at pi / 2 rad/s would give 1.571 rad. The bound of 1.2 below leaves room for the
    // time the door needs to get up to speed.
    Steps(60);
    EXPECT_NEAR(joint->GetVelocity(), float(M_PI) / 2.0f, 0.05f * float(M_PI) / 2.0f);
    // Body 1 is the world, so the joint's velocity must equal the body's own turn about world z,
    // sign included.
    EXPECT_NEAR(door->GetAngularVelocity().z, float(M_PI) / 2.0f, 0.05f * float(M_PI) / 2.0f);
    // Turning about world z only, by about the quarter turn a second at that speed makes.
    EXPECT_GT(joint->GetAngle(), 1.2f);
    EXPECT_NEAR(door->GetGlobalPose().position.y, 1.0f, 1e-3f);

    // Without the motor flag the door keeps its speed but is no longer driven up from rest.
    joint->SetFlags(0);
    // With no motor, gravity or friction in play nothing would slow the door, so it is stopped by
    // hand. A motor still running would bring it back up to speed within the ten steps.
    door->SetAngularVelocity(Vector3f(0.0f, 0.0f, 0.0f));
    Steps(10);
    EXPECT_NEAR(joint->GetVelocity(), 0.0f, 1e-3f);
}

TEST_F(JointKitTest, LimitsHoldTheAngleUnderATorque)
{
    scene->SetGravity(Vector3f(0.0f, 0.0f, 0.0f));
    PhysicsKit::Actor* door = Body(Vector3f(0.0f, 1.0f, 0.0f), 1.0f);
    PhysicsKit::RevoluteJointDesc desc = DoorHinge(door);
    desc.flags = PhysicsKit::RevoluteJointFlag::kLimitEnabled;
    desc.limit.low.value = -float(M_PI) / 6.0f;
    desc.limit.high.value = float(M_PI) / 6.0f;
    PhysicsKit::RevoluteJoint* joint = scene->CreateRevoluteJoint(desc);
    ASSERT_NE(joint, nullptr);
    // The second pass begins with the door resting at +pi / 6, so it has to cross the whole range
    // before the low limit stops it.
    for (const float sign : {1.0f, -1.0f})
    {
        for (int i = 0; i < 120; ++i)
        {
            // The torque is renewed before each step, so the door is still being pressed against
            // the limit when the angle is read. Without the limit it would keep gaining speed.
            door->AddTorque(Vector3f(0.0f, 0.0f, sign * 5.0f), PhysicsKit::ForceMode::Force, false);
            scene->Simulate(kJointStep);
        }
        EXPECT_NEAR(joint->GetAngle(), sign * float(M_PI) / 6.0f, 0.03f) << sign;
    }
}

TEST_F(JointKitTest, ASpringPullsTheHingeToItsTarget)
{
    scene->SetGravity(Vector3f(0.0f, 0.0f, 0.0f));
    PhysicsKit::Actor* door = Body(Vector3f(0.0f, 1.0f, 0.0f), 1.0f);
    PhysicsKit::RevoluteJointDesc desc = DoorHinge(door);
    desc.flags = PhysicsKit::RevoluteJointFlag::kSpringEnabled;
    // In order: spring, damper, target angle. No other torque acts on the hinge, so it comes to
    // rest at the target itself, 0.5 rad, with no offset.
    desc.spring = {20.0f, 2.0f, 0.5f};
    PhysicsKit::RevoluteJoint* joint = scene->CreateRevoluteJoint(desc);
    ASSERT_NE(joint, nullptr);
    // Ten seconds, for the swing about the target to die out.
    Steps(600);
    EXPECT_NEAR(joint->GetAngle(), 0.5f, 0.02f);
}

TEST_F(JointKitTest, ALockedJointHoldsItsBodyInTheWorld)
{
    PhysicsKit::Actor* box = Body(Vector3f(1.0f, 2.0f, 3.0f), 2.0f);
    PhysicsKit::SixDofJoint* joint = scene->CreateSixDofJoint(Locked(box));
    ASSERT_NE(joint, nullptr);
    EXPECT_EQ(joint->GetType(), PhysicsKit::JointType::SixDof);
    // In free fall 100 steps would drop the box by more than 13 m, so staying within a millimetre
    // means the joint carries its full weight.
    Steps(100);
    const Vector3f position = box->GetGlobalPose().position;
    EXPECT_LT(Magnitude(position - Vector3f(1.0f, 2.0f, 3.0f)), 1e-3f);
    EXPECT_TRUE(reports.breaks.empty());
}

TEST_F(JointKitTest, FreeMotionsLetTheBodyFall)
{
    PhysicsKit::Actor* box = Body(Vector3f(0.0f, 2.0f, 0.0f), 1.0f);
    PhysicsKit::SixDofJointDesc desc = Locked(box);
    // The y motion runs along the normal, which is world y here: the one direction gravity pulls
    // in. The x position checked below stays locked.
    desc.yMotion = PhysicsKit::JointMotion::Free;
    ASSERT_NE(scene->CreateSixDofJoint(desc), nullptr);
    // Half a second of free fall is about 1.2 m, which takes the box from 2 to below 1.
    Steps(30);
    const Vector3f position = box->GetGlobalPose().position;
    EXPECT_LT(position.y, 1.0f);
    EXPECT_NEAR(position.x, 0.0f, 1e-3f);
}

TEST_F(JointKitTest, AJointBreaksAboveItsForceAndIsReportedOnce)
{
    struct Case
    {
        float maxForce;
        bool breaks;
    };
    // The body weighs 2 * 9.81 = 19.62 N, which is above the first limit and below the second. The
    // step's impulse is 19.62 / 60, about 0.327.
    for (const Case& c : {Case{10.0f, true}, Case{100.0f, false}})
    {
        reports.breaks.clear();
        PhysicsKit::Actor* box = Body(Vector3f(0.0f, 2.0f, 0.0f), 2.0f);
        PhysicsKit::SixDofJointDesc desc = Locked(box);
        desc.maxForce = c.maxForce;
        desc.userData = box;
        // The joint isn't kept, because after a break the scene has already released it and a
        // stored pointer would dangle.
        ASSERT_NE(scene->CreateSixDofJoint(desc), nullptr);
        scene->Simulate(kJointStep);
        if (c.breaks)
        {
            ASSERT_EQ(reports.breaks.size(), 1u);
            // The 2 kg body's weight, over one step.
            EXPECT_NEAR(reports.breaks[0].first, 2.0f * 9.81f * kJointStep, 0.05f);
            EXPECT_EQ(reports.breaks[0].second, box);
            EXPECT_EQ(scene->GetJointCount(), 0);
            // The body now falls freely, by about 0.15 m in ten steps, and the broken joint must
            // not be reported again.
            Steps(10);
            EXPECT_EQ(reports.breaks.size(), 1u);
            EXPECT_LT(box->GetGlobalPose().position.y, 1.9f);
        }
        else
        {
            // With the step above this makes 200, enough to show a slow drift or a late break.
            Steps(199);
            EXPECT_TRUE(reports.breaks.empty());
            EXPECT_EQ(scene->GetJointCount(), 1);
            EXPECT_NEAR(box->GetGlobalPose().position.y, 2.0f, 1e-3f);
        }
        // Takes the body away before the next round; a joint that held would go unbound with it
        // and drop out of the joint count.
        scene->ReleaseActor(*box);
    }
}

// Turns the box about world y, a locked swing, with 50 N m: above the first limit and below the
// second.
TEST_F(JointKitTest, AJointBreaksAboveItsTorque)
{
    scene->SetGravity(Vector3f(0.0f, 0.0f, 0.0f));
    for (const float maxTorque : {10.0f, 100.0f})
    {
        reports.breaks.clear();
        PhysicsKit::Actor* box = Body(Vector3f(0.0f, 2.0f, 0.0f), 1.0f);
        PhysicsKit::SixDofJointDesc desc = Locked(box);
        desc.maxTorque = maxTorque;
        ASSERT_NE(scene->CreateSixDofJoint(desc), nullptr);
        // The first limit may give way in an early step; the remaining steps then turn a free body
        // and must add no second report.
        for (int i = 0; i < 5; ++i)
        {
            box->AddTorque(Vector3f(0.0f, 50.0f, 0.0f), PhysicsKit::ForceMode::Force, false);
            scene->Simulate(kJointStep);
        }
        EXPECT_EQ(reports.breaks.size(), maxTorque < 50.0f ? 1u : 0u) << maxTorque;
        EXPECT_EQ(scene->GetJointCount(), maxTorque < 50.0f ? 0 : 1) << maxTorque;
        scene->ReleaseActor(*box);
    }
}

TEST_F(JointKitTest, ReleasingABodyLeavesItsJointUnbound)
{
    PhysicsKit::Actor* a = Body(Vector3f(0.0f, 1.0f, 0.0f), 1.0f);
    PhysicsKit::Actor* b = Body(Vector3f(2.0f, 1.0f, 0.0f), 1.0f);
    PhysicsKit::RevoluteJointDesc desc = DoorHinge(a);
    desc.actor[1] = b;
    // In b's frame this point is world (2, 1, 0) + (-2, 0, 0) = (0, 1, 0), the centre of a, so
    // both anchors meet. It replaces the world anchor that DoorHinge filled in.
    desc.localAnchor[1] = Vector3f(-2.0f, 0.0f, 0.0f);
    PhysicsKit::RevoluteJoint* joint = scene->CreateRevoluteJoint(desc);
    ASSERT_NE(joint, nullptr);
    // Unlike a break, this leaves the joint object alive: it can still be asked for its state and
    // has to be released by its owner, as is done at the end.
    scene->ReleaseActor(*b);
    EXPECT_EQ(joint->GetState(), PhysicsKit::JointState::Unbound);
    EXPECT_EQ(scene->GetJointCount(), 0);
    EXPECT_FLOAT_EQ(joint->GetAngle(), 0.0f);
    EXPECT_FLOAT_EQ(joint->GetVelocity(), 0.0f);
    // An unbound joint takes no new description and the step ignores it.
    joint->LoadFromDesc(DoorHinge(a));
    // The description loaded is a valid one, yet it doesn't bring the joint back into the world.
    EXPECT_EQ(scene->GetJointCount(), 0);
    Steps(5);
    scene->ReleaseJoint(*joint);
    // An unbound joint ignores a load silently; it does not raise a kit error as a refusal does.
    EXPECT_TRUE(output.messages.empty());
}

TEST_F(JointKitTest, LoadingADescriptionRebuildsTheJointOnItsNewBodies)
{
    scene->SetGravity(Vector3f(0.0f, 0.0f, 0.0f));
    PhysicsKit::Actor* a = Body(Vector3f(0.0f, 1.0f, 0.0f), 1.0f);
    PhysicsKit::Actor* b = Body(Vector3f(3.0f, 1.0f, 0.0f), 1.0f);
    PhysicsKit::RevoluteJoint* joint = scene->CreateRevoluteJoint(DoorHinge(a));
    ASSERT_NE(joint, nullptr);
    PhysicsKit::RevoluteJointDesc desc;
    joint->SaveToDesc(desc);
    desc.actor[0] = b;
    // The world anchor has to move along with the body, or the joint would drag b to where a was
    // held.
    desc.localAnchor[1] = Vector3f(3.0f, 1.0f, 0.0f);
    joint->LoadFromDesc(desc);
    // Loading rebuilds the same joint and must not leave a second one behind.
    EXPECT_EQ(scene->GetJointCount(), 1);
    a->SetLinearVelocity(Vector3f(1.0f, 0.0f, 0.0f));
    b->SetLinearVelocity(Vector3f(1.0f, 0.0f, 0.0f));
    // Both bodies are pushed at 1 m/s for half a second. The freed one travels about 0.5 m, while
    // the one now hinged stays within a centimetre.
    Steps(30);
    EXPECT_GT(a->GetGlobalPose().position.x, 0.4f);
    EXPECT_NEAR(b->GetGlobalPose().position.x, 3.0f, 1e-2f);

    // A refused description keeps the joint as it was.
    desc.localAxis[0] = Vector3f(0.0f, 0.0f, 0.0f);
    joint->LoadFromDesc(desc);
    EXPECT_EQ(output.messages.size(), 1u);
    PhysicsKit::RevoluteJointDesc kept;
    joint->SaveToDesc(kept);
    EXPECT_EQ(kept.actor[0], b);
    EXPECT_FLOAT_EQ(kept.localAxis[0].z, 1.0f);
}

namespace
{
    /// A distance joint of the body to the world point given, anchored at the body's centre.
    PhysicsKit::DistanceJointDesc DistanceToWorld(PhysicsKit::Actor* body, const Vector3f& point, float minDistance,
                                                  float maxDistance)
    {
        PhysicsKit::DistanceJointDesc desc;
        desc.actor[0] = body;
        desc.localAnchor[1] = point;
        desc.minDistance = minDistance;
        desc.maxDistance = maxDistance;
        // Enables both ends and clears everything else, so a caller who wants the spring has to
        // add its flag afterwards. Body 0's anchor keeps its default, the body's origin.
        desc.flags =
            PhysicsKit::DistanceJointFlag::kMaxDistanceEnabled | PhysicsKit::DistanceJointFlag::kMinDistanceEnabled;
        return desc;
    }
} // namespace

TEST_F(JointKitTest, DistanceDefaultsAreZeroAndBadOnesAreRefused)
{
    const PhysicsKit::DistanceJointDesc defaults;
    EXPECT_EQ(defaults.maxDistance, 0.0f);
    EXPECT_EQ(defaults.minDistance, 0.0f);
    EXPECT_EQ(defaults.spring.spring, 0.0f);
    EXPECT_EQ(defaults.spring.damper, 0.0f);
    EXPECT_EQ(defaults.spring.targetValue, 0.0f);
    EXPECT_EQ(defaults.flags, 0u);

    PhysicsKit::Actor* body = Body(Vector3f(0.0f, 0.0f, 0.0f), 1.0f);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The base has no spring flag, so the spring and damper cases show that those values are
    // checked even while the spring is off.
    const std::vector<std::pair<const char*, std::function<void(PhysicsKit::DistanceJointDesc&)>>> cases = {
        {"a negative minimum", [](PhysicsKit::DistanceJointDesc& d) { d.minDistance = -1.0f; }},
        {"a negative maximum", [](PhysicsKit::DistanceJointDesc& d) { d.maxDistance = -0.5f; }},
        {"a NaN maximum", [nan](PhysicsKit::DistanceJointDesc& d) { d.maxDistance = nan; }},
        {"an infinite minimum",
         [](PhysicsKit::DistanceJointDesc& d) { d.minDistance = std::numeric_limits<float>::infinity(); }},
        {"a negative spring", [](PhysicsKit::DistanceJointDesc& d) { d.spring.spring = -2.0f; }},
        {"a negative damper", [](PhysicsKit::DistanceJointDesc& d) { d.spring.damper = -0.2f; }},
        {"a NaN anchor", [nan](PhysicsKit::DistanceJointDesc& d) { d.localAnchor[1].z = nan; }},
    };
    for (const auto& [name, spoil] : cases)
    {
        output.messages.clear();
        PhysicsKit::DistanceJointDesc desc = DistanceToWorld(body, Vector3f(0.0f, 1.0f, 0.0f), 0.0f, 1.0f);
        spoil(desc);
        EXPECT_EQ(scene->CreateDistanceJoint(desc), nullptr) << name;
        EXPECT_EQ(output.messages.size(), 1u) << name;
        EXPECT_EQ(scene->GetJointCount(), 0) << name;
    }
}

TEST_F(JointKitTest, ADistanceJointHoldsAHungBodyWithinItsRange)
{
    // Hung 1 below the world point on a range of [0.5, 2]: gravity takes it to the far end, no further.
    PhysicsKit::Actor* weight = Body(Vector3f(0.0f, -1.0f, 0.0f), 2.0f);
    PhysicsKit::DistanceJoint* joint =
        scene->CreateDistanceJoint(DistanceToWorld(weight, Vector3f(0.0f, 0.0f, 0.0f), 0.5f, 2.0f));
    ASSERT_NE(joint, nullptr);
    EXPECT_EQ(joint->GetType(), PhysicsKit::JointType::Distance);
    // The distance can be read before the first step, since it follows from where the anchors are
    // now.
    EXPECT_NEAR(joint->GetDistance(), 1.0f, 1e-5f);
    float farthest = 0.0f;
    // Watched on each step, because an overshoot that is pulled back would not show in the final
    // distance.
    for (int i = 0; i < 240; ++i)
    {
        Steps(1);
        farthest = std::max(farthest, joint->GetDistance());
    }
    EXPECT_LT(farthest, 2.05f);
    EXPECT_NEAR(joint->GetDistance(), 2.0f, 0.02f);

    // Pushed up towards the point, the near end stops it.
    weight->SetLinearVelocity(Vector3f(0.0f, 20.0f, 0.0f));
    // Starts above the range's far end, so the first reading replaces it. At 20 m/s the body
    // covers a third of a metre per step and meets the near end within a few steps.
    float nearest = 10.0f;
    for (int i = 0; i < 30; ++i)
    {
        Steps(1);
        nearest = std::min(nearest, joint->GetDistance());
    }
    EXPECT_GT(nearest, 0.45f);
}

TEST_F(JointKitTest, ADistanceSpringSettlesWhereItBalancesGravity)
{
    // A free range, the spring pulling towards the point: it rests where k x = m g.
    PhysicsKit::Actor* weight = Body(Vector3f(0.0f, -1.0f, 0.0f), 1.0f);
    PhysicsKit::DistanceJointDesc desc = DistanceToWorld(weight, Vector3f(0.0f, 0.0f, 0.0f), 0.0f, 10.0f);
    // The target length 0 is the world point itself, and the range of [0, 10] keeps both limits
    // out of play. The pull 20 x equals the weight 9.81 at x = 0.4905.
    desc.spring = {20.0f, 4.0f, 0.0f};
    desc.flags |= PhysicsKit::DistanceJointFlag::kSpringEnabled;
    PhysicsKit::DistanceJoint* joint = scene->CreateDistanceJoint(desc);
    ASSERT_NE(joint, nullptr);
    Steps(600);
    EXPECT_NEAR(joint->GetDistance(), 9.81f / 20.0f, 0.02f);
    EXPECT_TRUE(IsFinite(weight->GetGlobalPose().position));

    // Without the spring flag the same joint lets it fall to the range's end.
    PhysicsKit::DistanceJointDesc saved;
    joint->SaveToDesc(saved);
    EXPECT_FLOAT_EQ(saved.spring.spring, 20.0f);
    // Clears just the spring's bit, so both limits stay on. The stiffness of 20 remains in the
    // description but no longer pulls, and the body drops from about 0.49 to the new end at 1.5.
    saved.flags &= ~PhysicsKit::DistanceJointFlag::kSpringEnabled;
    saved.maxDistance = 1.5f;
    joint->LoadFromDesc(saved);
    Steps(240);
    EXPECT_NEAR(joint->GetDistance(), 1.5f, 0.02f);
}

TEST_F(JointKitTest, ADistanceJointBreaksAndReportsItsImpulse)
{
    PhysicsKit::Actor* weight = Body(Vector3f(0.0f, -1.0f, 0.0f), 2.0f);
    PhysicsKit::DistanceJointDesc desc = DistanceToWorld(weight, Vector3f(0.0f, 0.0f, 0.0f), 0.0f, 1.0f);
    // The body hangs exactly at the range's end, so the limit soon carries its 19.62 N, well above
    // 5. The impulse reported must be more than 5 / 60, about 0.083.
    desc.maxForce = 5.0f;
    int marker = 0;
    // Only the address matters: it shows that the report passes userData back unchanged.
    desc.userData = &marker;
    ASSERT_NE(scene->CreateDistanceJoint(desc), nullptr);
    EXPECT_EQ(scene->GetJointCount(), 1);
    Steps(3);
    ASSERT_EQ(reports.breaks.size(), 1u);
    EXPECT_EQ(reports.breaks[0].second, &marker);
    EXPECT_GT(reports.breaks[0].first, 5.0f * kJointStep);
    EXPECT_EQ(scene->GetJointCount(), 0);
}

TEST_F(JointKitTest, SixDofDescriptionsOutsideTheirRangesAreRefused)
{
    PhysicsKit::Actor* body = Body(Vector3f(0.0f, 0.0f, 0.0f), 1.0f);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    using D = PhysicsKit::SixDofJointDesc;
    using M = PhysicsKit::JointMotion;
    // Makes the swings limited, so their values count, and leaves neither free, so the bound is pi
    // and not pi / 2.
    const auto allLimited = [](D& d) { d.twistMotion = d.swing1Motion = d.swing2Motion = M::Limited; };
    // Each case spoils a default description, whose six motions are all free. The twist,
    // restitution, spring and drive cases leave the motions free, so these values are checked even
    // when nothing uses them.
    const std::vector<std::pair<const char*, std::function<void(D&)>>> cases = {
        {"a limited swing above pi",
         [&](D& d)
         {
             allLimited(d);
             d.swing1Limit.value = 3.5f;
         }},
        {"a limited swing below 0",
         [&](D& d)
         {
             allLimited(d);
             d.swing2Limit.value = -0.1f;
         }},
        {"a swing above pi/2 beside a free one",
         [](D& d)
         {
             d.swing1Motion = M::Limited;
             // 2.0 is below pi but above pi / 2 (about 1.571), so it is refused only because swing
             // 2 is still free.
             d.swing1Limit.value = 2.0f;
         }},
        {"a twist below -pi", [](D& d) { d.twistLimit.low.value = -3.5f; }},
        {"a twist above pi", [](D& d) { d.twistLimit.high.value = 3.5f; }},
        {"twist low above high",
         [](D& d)
         {
             // Both values lie within [-pi, pi]; only their order is wrong.
             d.twistLimit.low.value = 0.5f;
             d.twistLimit.high.value = 0.2f;
         }},
        {"the slerp drive with an angular motion locked",
         [](D& d)
         {
             d.twistMotion = M::Locked;
             d.flags = PhysicsKit::SixDofJointFlag::kSlerpDrive;
         }},
        {"the gear with the twist locked",
         [](D& d)
         {
             d.twistMotion = M::Locked;
             d.flags = PhysicsKit::SixDofJointFlag::kGearEnabled;
         }},
        {"restitution 2", [](D& d) { d.swing1Limit.restitution = 2.0f; }},
        {"a negative limit spring", [](D& d) { d.twistLimit.high.spring = -1.0f; }},
        {"a negative linear limit", [](D& d) { d.linearLimit.value = -1.0f; }},
        {"drive type 4", [](D& d) { d.xDrive.driveType = 4; }},
        {"a NaN drive spring", [nan](D& d) { d.slerpDrive.spring = nan; }},
        {"a negative force limit", [](D& d) { d.twistDrive.forceLimit = -1.0f; }},
        {"a NaN orientation", [nan](D& d) { d.driveOrientation.w = nan; }},
        {"an infinite drive velocity", [](D& d) { d.driveAngularVelocity.y = std::numeric_limits<float>::infinity(); }},
        {"a NaN projection angle", [nan](D& d) { d.projectionAngle = nan; }},
    };
    for (const auto& [name, spoil] : cases)
    {
        output.messages.clear();
        D desc;
        desc.actor[0] = body;
        spoil(desc);
        EXPECT_EQ(scene->CreateSixDofJoint(desc), nullptr) << name;
        EXPECT_EQ(output.messages.size(), 1u) << name;
        EXPECT_EQ(scene->GetJointCount(), 0) << name;
    }

    // Their edges are accepted: both swings at pi when both are limited, the twist at -pi .. pi.
    D edges;
    edges.actor[0] = body;
    // Limited is not Locked, so the slerp drive set below is allowed together with these motions.
    allLimited(edges);
    edges.swing1Limit.value = edges.swing2Limit.value = kPI;
    edges.twistLimit.low.value = -kPI;
    edges.twistLimit.high.value = kPI;
    edges.flags = PhysicsKit::SixDofJointFlag::kSlerpDrive;
    EXPECT_NE(scene->CreateSixDofJoint(edges), nullptr);
}

TEST_F(JointKitTest, AVelocityDriveTurnsTheBodyAndAPositionDriveHoldsItsTarget)
{
    scene->SetGravity(Vector3f(0.0f, 0.0f, 0.0f));
    PhysicsKit::Actor* wheel = Body(Vector3f(0.0f, 0.0f, 0.0f), 1.0f);
    PhysicsKit::SixDofJointDesc desc;
    desc.actor[0] = wheel;
    // The three angular motions stay free, so the wheel can turn in place and only the drive acts
    // on its spin.
    desc.xMotion = desc.yMotion = desc.zMotion = PhysicsKit::JointMotion::Locked;
    // In order: type, spring, damping, force limit. A velocity drive pulls with its damping, so
    // the spring can be 0.
    desc.twistDrive = {PhysicsKit::SixDofDriveType::kVelocity, 0.0f, 50.0f, 100.0f};
    desc.driveAngularVelocity = Vector3f(2.0f, 0.0f, 0.0f);
    PhysicsKit::SixDofJoint* joint = scene->CreateSixDofJoint(desc);
    ASSERT_NE(joint, nullptr);
    // The check below takes the absolute value: it fixes the rate of the turn, not its direction.
    Steps(60);
    // About the joint's axis, the frames' x: body 0 turns against the world at the target's rate.
    EXPECT_NEAR(std::fabs(wheel->GetAngularVelocity().z), 2.0f, 0.1f);

    // A position drive along the frames' x (the axis, world z here) pulls a body to its target and holds it there.
    PhysicsKit::Actor* slider = Body(Vector3f(5.0f, 0.0f, 0.0f), 1.0f);
    PhysicsKit::SixDofJointDesc pull;
    pull.actor[0] = slider;
    pull.localAnchor[1] = Vector3f(5.0f, 0.0f, 0.0f);
    // The position part pulls with the spring of 100, and the velocity part brakes towards the
    // default target velocity 0. For 1 kg a damping of 20 is critical, 2 * sqrt(100 * 1), so the
    // slider settles without swinging past.
    pull.xDrive = {PhysicsKit::SixDofDriveType::kPosition | PhysicsKit::SixDofDriveType::kVelocity, 100.0f, 20.0f,
                   PhysicsKit::kUnbreakable};
    PhysicsKit::SixDofJoint* drive = scene->CreateSixDofJoint(pull);
    ASSERT_NE(drive, nullptr);
    // Set after creation, so the new target has to reach a joint that is already in the world;
    // until then the drive's target is the place where the slider stands.
    drive->SetDrivePosition(Vector3f(0.5f, 0.0f, 0.0f));
    Steps(240);
    EXPECT_NEAR(std::fabs(slider->GetGlobalPose().position.z), 0.5f, 0.02f);
    // All motions are free and only the x drive is set, so no sideways force may arise from the
    // pull along world z.
    EXPECT_NEAR(slider->GetGlobalPose().position.x, 5.0f, 1e-3f);
}
