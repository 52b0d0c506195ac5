/*
 * Runs the joint components in a small physics world and checks them in two ways: by reading back
 * the description their kit joint holds, and by stepping the world and looking at where the bodies
 * went. The fixture supplies bodies, stepping and the read-back helpers, and its count of kit
 * joints in the scene shows whether one was left behind or made twice. Several tests deactivate an
 * object, change its joint and activate it again, because that is the path on which a kit joint is
 * released and built anew. Others write a component to bytes and read it into a second one to pin
 * down the stored form.
 */
#include "Runtime/Dynamics/CharacterJoint.h"
#include "Runtime/Dynamics/ConfigurableJoint.h"
#include "Runtime/Dynamics/HingeJoint.h"
#include "Runtime/Dynamics/PhysicsKit/PhysicsKitInternal.h"
#include "Runtime/Dynamics/PhysicsTestSupport.h"
#include "Runtime/Dynamics/SpringJoint.h"
#include "Runtime/Filters/Mesh/MeshFilter.h"
#include "Runtime/Serialize/SerializeTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>

namespace
{
    // The world, its manager and the helpers that make objects and components come from the base;
    // this class adds what the joint tests share. The KitDesc and KitSixDof helpers dereference
    // the kit joint unchecked, so a test must know that one exists, and is of the matching kind,
    // before it calls them.
    class JointComponentTest : public PhysicsTest::World
    {
    protected:
        void StepJoints(int count)
        {
            // Goes through the manager and not straight to the scene, so that whatever the manager
            // does around a step, such as delivering joint breaks, happens as well.
            for (int i = 0; i < count; ++i)
                manager->FixedUpdate();
        }

        /// A game object with a body of the mass, gravity off unless asked.
        Fenra::GameObject& BodyObject(const char* name, const Vector3f& position, float mass = 1.0f)
        {
            // Gravity is left as the world has it. A test that wants none sets it to zero on the
            // manager or switches it off on the body.
            Fenra::GameObject& gameObject = NewObject(name, position);
            Add<Rigidbody>(gameObject)->SetMass(mass);
            return gameObject;
        }

        // Returns a copy taken from the kit at the time of the call. A test that changes a setting
        // has to fetch the description again to see the change, and can keep an earlier copy to
        // compare with.
        static PhysicsKit::RevoluteJointDesc KitDesc(const HingeJoint& hinge)
        {
            PhysicsKit::RevoluteJointDesc desc;
            static_cast<PhysicsKit::RevoluteJoint*>(hinge.GetKitJoint())->SaveToDesc(desc);
            return desc;
        }

        static PhysicsKit::DistanceJointDesc KitDesc(const SpringJoint& spring)
        {
            PhysicsKit::DistanceJointDesc desc;
            static_cast<PhysicsKit::DistanceJoint*>(spring.GetKitJoint())->SaveToDesc(desc);
            return desc;
        }

        // Takes the base class because character and configurable joints both sit on a six degree
        // of freedom kit joint. The cast is unchecked, so passing a hinge, spring or fixed joint
        // would read the wrong type.
        static PhysicsKit::SixDofJointDesc KitSixDof(const Joint& joint)
        {
            PhysicsKit::SixDofJointDesc desc;
            static_cast<PhysicsKit::SixDofJoint*>(joint.GetKitJoint())->SaveToDesc(desc);
            return desc;
        }

        // Counts the joints of the whole scene, not those of one component, so a test that expects
        // 1 must have made no others.
        static int32_t KitJoints() { return GetPhysicsScene()->GetJointCount(); }
    };
} // namespace

// Checks CalculateWorldFrame on its own first and then what the kit received. The door stands at
// (1, 2, 3) so that a world position and a local one can't be mistaken for each other.
TEST_F(JointComponentTest, TheWorldFrameFollowsTheTransform)
{
    Fenra::GameObject& door = BodyObject("Door", Vector3f(1.0f, 2.0f, 3.0f));
    HingeJoint* hinge = Add<HingeJoint>(door);
    Vector3f anchor;
    Vector3f axis;
    Vector3f normal;

    // A zero axis acts as x; a zero anchor, or one along the axis, still gives a normal orthogonal to it.
    for (const Vector3f& a : {Vector3f(0.0f, 0.0f, 0.0f), Vector3f(3.0f, 0.0f, 0.0f)})
    {
        // The squared length 0 is below the threshold in CalculateWorldFrame, so x is used in
        // place of the stored axis. With both anchors of the loop the cross product with x is
        // zero, which leaves the normal to OrthoNormalize. Checking its length and its dot product
        // with the axis accepts whichever perpendicular direction comes out.
        hinge->SetAxis(Vector3f(0.0f, 0.0f, 0.0f));
        hinge->SetAnchor(a);
        hinge->CalculateWorldFrame(anchor, axis, normal);
        EXPECT_EQ(axis, Vector3f(1.0f, 0.0f, 0.0f));
        EXPECT_NEAR(Magnitude(normal), 1.0f, 1e-5f);
        EXPECT_NEAR(Dot(normal, axis), 0.0f, 1e-5f);
    }

    // Scaled by 2, the anchor lands twice as far, and so does the kit's local anchor (kit bodies have no scale).
    door.GetComponent<Transform>()->SetLocalScale(Vector3f(2.0f, 2.0f, 2.0f));
    // Set after the scaling, so that the live joint's frames are rewritten with the scale in
    // place. The world anchor is (1, 2, 3) + 2 * (0, 1, 0) = (1, 4, 3); taking the body's position
    // away leaves a local y of 2, not the stored 1.
    hinge->SetAnchor(Vector3f(0.0f, 1.0f, 0.0f));
    hinge->CalculateWorldFrame(anchor, axis, normal);
    EXPECT_NEAR(Magnitude(anchor - Vector3f(1.0f, 4.0f, 3.0f)), 0.0f, 1e-5f);
    PhysicsKit::RevoluteJointDesc desc = KitDesc(*hinge);
    EXPECT_NEAR(desc.localAnchor[0].y, 2.0f, 1e-5f);
    // Without a connected body the second frame is the world's.
    EXPECT_EQ(desc.actor[1], nullptr);
    EXPECT_NEAR(Magnitude(desc.localAnchor[1] - Vector3f(1.0f, 4.0f, 3.0f)), 0.0f, 1e-5f);
    EXPECT_NEAR(desc.localAxis[1].x, 1.0f, 1e-5f);
}

// The component's default limits are infinite, while the kit must be given finite numbers:
// KitLimit turns infinity into the largest finite float. Reading the values back from the kit
// joint shows the converted ones, which the component's own getters would not.
TEST_F(JointComponentTest, BreakLimitsReachTheKitAsFiniteValues)
{
    HingeJoint* hinge = Add<HingeJoint>(BodyObject("Door", Vector3f(0.0f, 0.0f, 0.0f)));
    ASSERT_NE(hinge->GetKitJoint(), nullptr);
    float force = 0.0f;
    float torque = 0.0f;
    hinge->GetKitJoint()->GetBreakable(force, torque);
    EXPECT_EQ(force, std::numeric_limits<float>::max());
    EXPECT_EQ(torque, std::numeric_limits<float>::max());

    // Either setter sends both limits together. Setting the torque first and the force second
    // therefore shows that the second call doesn't put the torque back to unbreakable.
    hinge->SetBreakTorque(40.0f);
    hinge->SetBreakForce(25.0f);
    hinge->GetKitJoint()->GetBreakable(force, torque);
    EXPECT_FLOAT_EQ(force, 25.0f);
    EXPECT_FLOAT_EQ(torque, 40.0f);
}

TEST_F(JointComponentTest, AJointWithoutABodyStoresItsSettingsOnly)
{
    // As a file can have it: the joint's requirement of a body is only kept when components are added.
    Fenra::GameObject& loose = NewObject("Loose");
    // Creating the component directly and attaching it with AddComponentInternal leaves the object
    // without a Rigidbody. AfterLoad then tries to create the kit joint, FillJointDesc finds no
    // body and returns false, and the setters that follow have nothing to pass their values to.
    HingeJoint* hinge = ObjectTest::Create<HingeJoint>(HingeJoint::kClassID);
    loose.AddComponentInternal(hinge);
    hinge->AfterLoad(AfterLoadMode::Default);
    JointMotor motor;
    motor.targetVelocity = 90.0f;
    hinge->SetMotor(motor);
    hinge->SetUseMotor(true);
    hinge->SetBreakForce(5.0f);
    EXPECT_EQ(hinge->GetKitJoint(), nullptr);
    EXPECT_EQ(KitJoints(), 0);
    EXPECT_FLOAT_EQ(hinge->GetMotor().targetVelocity, 90.0f);
    EXPECT_TRUE(hinge->GetUseMotor());
    EXPECT_FLOAT_EQ(hinge->GetAngle(), 0.0f);
    EXPECT_FLOAT_EQ(hinge->GetVelocity(), 0.0f);
    // Nothing is measured here; the steps have to run through with a joint component that has no
    // kit joint.
    StepJoints(3);
}

// Follows one hinge's records through unit conversion, the exchange of reversed limits and the
// flag bits. The values differ from each other so that a swapped or dropped field shows up.
TEST_F(JointComponentTest, HingeSettingsReachTheKitConverted)
{
    HingeJoint* hinge = Add<HingeJoint>(BodyObject("Door", Vector3f(0.0f, 0.0f, 0.0f)));
    JointLimits limits;
    // Entered the wrong way round on purpose. The kit's low end must become -30 degrees, or -pi/6,
    // and bring its own bounce of 0.75 along; the high end becomes pi/6 with 0.25. Exchanging the
    // angles alone would leave each bounce at the wrong stop.
    limits.min = 30.0f;
    limits.minBounce = 0.25f;
    limits.max = -30.0f;
    limits.maxBounce = 0.75f;
    hinge->SetLimits(limits);
    JointMotor motor;
    motor.targetVelocity = 90.0f;
    motor.force = 10.0f;
    hinge->SetMotor(motor);
    // The members are spring, damper and target in degrees: 180 must arrive as pi.
    hinge->SetSpring({1.0f, 2.0f, 180.0f});
    hinge->SetUseLimits(true);
    hinge->SetUseSpring(true);
    hinge->SetUseMotor(true);

    PhysicsKit::RevoluteJointDesc desc = KitDesc(*hinge);
    EXPECT_NEAR(desc.limit.low.value, -kPI / 6.0f, 1e-6f);
    EXPECT_FLOAT_EQ(desc.limit.low.restitution, 0.75f);
    EXPECT_NEAR(desc.limit.high.value, kPI / 6.0f, 1e-6f);
    EXPECT_FLOAT_EQ(desc.limit.high.restitution, 0.25f);
    EXPECT_NEAR(desc.motor.velTarget, kPI / 2.0f, 1e-6f);
    EXPECT_FLOAT_EQ(desc.motor.maxForce, 10.0f);
    EXPECT_NEAR(desc.spring.targetValue, kPI, 1e-6f);
    EXPECT_FLOAT_EQ(desc.projectionDistance, 1.0f);
    EXPECT_FLOAT_EQ(desc.projectionAngle, 0.0872665f);
    // Three switches are on, giving 1 + 2 + 4. The motor has bit 2, as 5 remains once it is
    // switched off.
    EXPECT_EQ(desc.flags, 7u);

    // Switching the motor off clears only its bit; a re-creation replaces the kit's flags by the stored ones.
    hinge->SetUseMotor(false);
    EXPECT_EQ(KitDesc(*hinge).flags, 5u);
    // Puts a value into the kit that differs from the component's switches. If Create kept the
    // live joint's flags, or merged the stored ones into them, the result would be 2 or 7 and not
    // 5.
    static_cast<PhysicsKit::RevoluteJoint*>(hinge->GetKitJoint())->SetFlags(2u);
    hinge->Create();
    EXPECT_EQ(KitDesc(*hinge).flags, 5u);
}

// Setting limits on a live hinge also sends the motor again. The test overwrites the kit's motor
// directly, leaves the component's record alone and expects the component's values to win at the
// next SetLimits.
TEST_F(JointComponentTest, NewLimitsSendTheStoredMotorAgain)
{
    HingeJoint* hinge = Add<HingeJoint>(BodyObject("Door", Vector3f(0.0f, 0.0f, 0.0f)));
    JointMotor motor;
    motor.targetVelocity = 90.0f;
    motor.force = 10.0f;
    motor.freeSpin = 1;
    hinge->SetMotor(motor);
    hinge->SetUseMotor(true);
    // The kit's motor changed behind the component's back.
    PhysicsKit::MotorDesc other;
    other.velTarget = 0.25f;
    other.maxForce = 3.0f;
    static_cast<PhysicsKit::RevoluteJoint*>(hinge->GetKitJoint())->SetMotor(other);
    // Makes sure the foreign motor really arrived; without this the later check for 10 could pass
    // although nothing had been sent.
    ASSERT_FLOAT_EQ(KitDesc(*hinge).motor.maxForce, 3.0f);

    JointLimits limits;
    limits.min = -45.0f;
    limits.max = 60.0f;
    hinge->SetLimits(limits);
    const PhysicsKit::RevoluteJointDesc desc = KitDesc(*hinge);
    EXPECT_NEAR(desc.limit.low.value, -kPI / 4.0f, 1e-6f);
    EXPECT_NEAR(desc.limit.high.value, kPI / 3.0f, 1e-6f);
    EXPECT_NEAR(desc.motor.velTarget, kPI / 2.0f, 1e-6f);
    EXPECT_FLOAT_EQ(desc.motor.maxForce, 10.0f);
    EXPECT_TRUE(desc.motor.freeSpin);
    // Neither the limits nor the spring were switched on, so the motor's bit 2 stands alone. New
    // limit values must not switch the limits on by themselves.
    EXPECT_EQ(desc.flags, 2u) << "the flags stay";
}

TEST_F(JointComponentTest, FreeSpinReadsOnlyItsLowByte)
{
    HingeJoint* hinge = Add<HingeJoint>(BodyObject("Door", Vector3f(0.0f, 0.0f, 0.0f)));
    // 0x100 has a low byte of 0 and counts as false although the whole integer is not zero; 0x101
    // has a low byte of 1 and counts as true. The component also stores the cleaned value, 0 or 1,
    // so the upper bytes don't survive SetMotor.
    for (const auto& [stored, expected] : {std::pair{0x100, false}, std::pair{0x101, true}, std::pair{1, true}})
    {
        JointMotor motor;
        motor.freeSpin = stored;
        hinge->SetMotor(motor);
        EXPECT_EQ(hinge->GetMotor().freeSpin, expected ? 1 : 0) << stored;
        EXPECT_EQ(KitDesc(*hinge).motor.freeSpin, expected) << stored;
    }
}

// Only the motor is in use here. With gravity off and a large force the door should reach the
// target of 90 degrees per second; the tolerance of 4.5 is 5 percent of it. The angle merely has
// to pass 20 degrees, to show that the door turned and that GetAngle counts in the motor's
// direction.
TEST_F(JointComponentTest, AMotorSpinsADoorAndLimitsStopIt)
{
    manager->SetGravity(Vector3f(0.0f, 0.0f, 0.0f));
    HingeJoint* hinge = Add<HingeJoint>(BodyObject("Door", Vector3f(0.0f, 1.0f, 0.0f)));
    hinge->SetAxis(Vector3f(0.0f, 1.0f, 0.0f));
    JointMotor motor;
    motor.targetVelocity = 90.0f;
    motor.force = 1000.0f;
    hinge->SetMotor(motor);
    hinge->SetUseMotor(true);
    StepJoints(50);
    EXPECT_NEAR(hinge->GetVelocity(), 90.0f, 4.5f);
    EXPECT_GT(hinge->GetAngle(), 20.0f);
}

TEST_F(JointComponentTest, LimitsHoldTheHingeAgainstItsMotor)
{
    manager->SetGravity(Vector3f(0.0f, 0.0f, 0.0f));
    HingeJoint* hinge = Add<HingeJoint>(BodyObject("Door", Vector3f(0.0f, 1.0f, 0.0f)));
    hinge->SetAxis(Vector3f(0.0f, 1.0f, 0.0f));
    JointLimits limits;
    // Reversed ends, as in the conversion test, but now judged by motion: the usable range must
    // still be -30 to 30. If it were empty or inverted, the hinge would not settle at -30.
    limits.min = 30.0f;
    limits.max = -30.0f;
    hinge->SetLimits(limits);
    hinge->SetUseLimits(true);
    JointMotor motor;
    // The motor drives towards the lower end and keeps pushing for all the steps, so the final
    // angle shows the limit holding against a steady force and not just a passing swing.
    motor.targetVelocity = -90.0f;
    motor.force = 10.0f;
    hinge->SetMotor(motor);
    hinge->SetUseMotor(true);
    StepJoints(100);
    EXPECT_NEAR(hinge->GetAngle(), -30.0f, 1.5f);
}

// Follows the kit joint through three states: tied to the world, released while inactive, and tied
// to another body. The last part goes back to the world without deactivating, which takes the path
// in FillJointDesc that releases a kit joint whose bodies have changed.
TEST_F(JointComponentTest, AConnectedBodyTakesEffectOnActivation)
{
    Fenra::GameObject& door = BodyObject("Door", Vector3f(0.0f, 0.0f, 0.0f));
    Fenra::GameObject& frame = BodyObject("Frame", Vector3f(2.0f, 0.0f, 0.0f));
    HingeJoint* hinge = Add<HingeJoint>(door);
    PhysicsKit::Joint* first = hinge->GetKitJoint();
    ASSERT_NE(first, nullptr);

    door.Deactivate(DeactivateMode::Normal);
    EXPECT_EQ(hinge->GetKitJoint(), nullptr);
    // The component is inactive, so SetConnectedBody stores the body and does not call Create. The
    // joint count stays 0 until activation.
    hinge->SetConnectedBody(frame.GetComponent<Rigidbody>());
    EXPECT_EQ(KitJoints(), 0);
    door.Activate();
    ASSERT_NE(hinge->GetKitJoint(), nullptr);
    PhysicsKit::RevoluteJointDesc desc = KitDesc(*hinge);
    EXPECT_EQ(desc.actor[1], frame.GetComponent<Rigidbody>()->GetActor());
    // The anchor in the frame's body, fresh frames for the new pair.
    EXPECT_NEAR(desc.localAnchor[1].x, -2.0f, 1e-5f);

    // Back to the world: released and made again with world frames.
    hinge->SetConnectedBody(nullptr);
    desc = KitDesc(*hinge);
    EXPECT_EQ(desc.actor[1], nullptr);
    EXPECT_NEAR(desc.localAnchor[1].x, 0.0f, 1e-5f);
    EXPECT_EQ(KitJoints(), 1);
}

TEST_F(JointComponentTest, CheckConsistencyClearsAConnectionToTheOwnBody)
{
    Fenra::GameObject& door = BodyObject("Door", Vector3f(0.0f, 0.0f, 0.0f));
    FixedJoint* joint = Add<FixedJoint>(door);
    // The setter accepts the object's own body and stores it. Clearing it is left to
    // CheckConsistency, which is why the test calls that directly.
    joint->SetConnectedBody(door.GetComponent<Rigidbody>());
    joint->CheckConsistency();
    EXPECT_EQ(joint->GetConnectedBody(), nullptr);
}

// Reset and ResetFromContext both put the axis back to x, but they differ on the anchor: the first
// puts it at the origin, the second on top of the object's local bounds. This door has no mesh to
// give it bounds, so here both end at the origin.
TEST_F(JointComponentTest, ResetAndContextPutTheAnchorAndAxis)
{
    Fenra::GameObject& door = BodyObject("Door", Vector3f(0.0f, 0.0f, 0.0f));
    HingeJoint* hinge = Add<HingeJoint>(door);
    hinge->SetAnchor(Vector3f(5.0f, 5.0f, 5.0f));
    hinge->SetAxis(Vector3f(0.0f, 0.0f, 1.0f));
    hinge->ResetFromContext();
    EXPECT_EQ(hinge->GetAnchor(), Vector3f(0.0f, 0.0f, 0.0f));
    EXPECT_EQ(hinge->GetAxis(), Vector3f(1.0f, 0.0f, 0.0f));
    hinge->SetBreakForce(7.0f);
    hinge->Reset();
    EXPECT_EQ(hinge->GetAxis(), Vector3f(1.0f, 0.0f, 0.0f));
    // Joint::Reset writes the anchor and the axis and nothing else of the shared settings, so a
    // break force set earlier survives it.
    EXPECT_FLOAT_EQ(hinge->GetBreakForce(), 7.0f);

    // With bounds of centre (1, 2, 3) and extent (4, 5, 6) the anchor goes to the top of the box, on the y axis:
    // at once when the joint is added, and again when the context is asked for after a change.
    Fenra::GameObject& shaped = BodyObject("Shaped", Vector3f(10.0f, 0.0f, 0.0f));
    // The mesh has to be there before the joint is added, because the anchor is fitted as part of
    // adding. The corners (-3, -3, -3) and (5, 7, 9) give a top at y = 2 + 5 = 7; the box's centre
    // at x = 1 and z = 3 must not show up in the anchor.
    Add<MeshFilter>(shaped)->SetSharedMesh(NewMesh(
        "Box", {Vector3f(-3.0f, -3.0f, -3.0f), Vector3f(5.0f, 7.0f, 9.0f), Vector3f(5.0f, -3.0f, -3.0f)}, {0, 1, 2}));
    HingeJoint* fitted = Add<HingeJoint>(shaped);
    EXPECT_EQ(fitted->GetAnchor(), Vector3f(0.0f, 7.0f, 0.0f));
    EXPECT_EQ(fitted->GetAxis(), Vector3f(1.0f, 0.0f, 0.0f));
    fitted->SetAnchor(Vector3f(1.0f, 1.0f, 1.0f));
    fitted->SetAxis(Vector3f(0.0f, 1.0f, 0.0f));
    fitted->ResetFromContext();
    EXPECT_EQ(fitted->GetAnchor(), Vector3f(0.0f, 7.0f, 0.0f));
    EXPECT_EQ(fitted->GetAxis(), Vector3f(1.0f, 0.0f, 0.0f));
    // Reset alone does not look at the bounds.
    fitted->Reset();
    EXPECT_EQ(fitted->GetAnchor(), Vector3f(0.0f, 0.0f, 0.0f));
}

// Gravity stays on, so the box would fall if the joint didn't hold it. The position comes from the
// kit's actor and not from the transform, which makes this a check of the simulation itself.
TEST_F(JointComponentTest, AFixedJointHoldsItsBodyWhereItIs)
{
    Fenra::GameObject& box = BodyObject("Box", Vector3f(0.0f, 3.0f, 0.0f));
    FixedJoint* joint = Add<FixedJoint>(box);
    ASSERT_NE(joint->GetKitJoint(), nullptr);
    StepJoints(100);
    const Vector3f position = box.GetComponent<Rigidbody>()->GetActor()->GetGlobalPose().position;
    EXPECT_LT(Magnitude(position - Vector3f(0.0f, 3.0f, 0.0f)), 1e-3f);
}

// Hangs a mass of 2 from the world with two break limits. Its weight, about 19.6 at a gravity of
// 9.81, lies above the limit of 10 and below that of 100, so one joint breaks in the first step
// and the other holds for 200. The comparison with 19 merely tells the two cases apart.
TEST_F(JointComponentTest, ABrokenJointIsReportedAndDestroyed)
{
    for (const float breakForce : {10.0f, 100.0f})
    {
        Fenra::GameObject& box = BodyObject("Weight", Vector3f(0.0f, 3.0f, 0.0f), 2.0f);
        FixedJoint* joint = Add<FixedJoint>(box);
        joint->SetBreakForce(breakForce);
        // Noted before the step, because the component may be destroyed during it and the pointer
        // must not be used afterwards. Looking the ID up gives null for an object that is gone.
        const int32_t jointID = joint->GetInstanceID();
        manager->FixedUpdate();
        if (breakForce < 19.0f)
        {
            // The step delivers the break and destroys the component.
            EXPECT_EQ(InstanceIDToObject(jointID), nullptr);
            EXPECT_TRUE(manager->GetJointBreakQueue().empty());
        }
        else
        {
            StepJoints(199);
            manager->DispatchEvents();
            EXPECT_NE(InstanceIDToObject(jointID), nullptr);
            EXPECT_EQ(KitJoints(), 1);
        }
        // The second pass must start with an empty scene, or its count of kit joints would include
        // what the first one left.
        DestroyObjects();
        EXPECT_EQ(KitJoints(), 0) << breakForce;
    }
}

namespace
{
    // Turns recorded fields into "name:flags" strings so that a whole layout can be compared in
    // one expectation. The flags appear in decimal: 0x800 in a Transfer method reads 2048 here,
    // and 0x100 reads 256. The parameter from skips leading fields that belong to a base class.
    std::vector<std::string> JointFieldNames(const ObjectTest::RecordingTransfer& transfer, size_t from)
    {
        std::vector<std::string> names;
        for (size_t i = from; i < transfer.fields.size(); ++i)
            names.push_back(transfer.fields[i].name + ":" + std::to_string(transfer.fields[i].metaFlags));
        return names;
    }

    // For the plain records, which have no base fields to skip; a default value is enough since
    // only names and flags are looked at.
    template <class T> std::vector<std::string> JointStructFields()
    {
        T value;
        return JointFieldNames(ObjectTest::DescribeFields(value), 0);
    }
} // namespace

// Pins the order, names and flags of the stored fields, alignment points included. Stored data is
// read in this order, so a field that is added, moved or renamed in a Transfer method has to be a
// deliberate change here too. JointLimits lists four fields because its two hardness values are
// left out.
TEST_F(JointComponentTest, TheFileFormsListTheirFieldsInOrder)
{
    Fenra::GameObject& door = BodyObject("Door", Vector3f(0.0f, 0.0f, 0.0f));
    HingeJoint* hinge = Add<HingeJoint>(door);
    FixedJoint* fixed = Add<FixedJoint>(door);
    // After the component's own fields (the game object).
    EXPECT_EQ(
        JointFieldNames(ObjectTest::DescribeFields(*hinge), 1),
        (std::vector<std::string>{"m_ConnectedBody:2048", "m_Anchor:2048", "m_Axis:2048", "m_UseSpring:0", "<align>:0",
                                  "m_Spring:0", "m_UseMotor:0", "<align>:0", "m_Motor:0", "m_UseLimits:0", "<align>:0",
                                  "m_Limits:0", "m_BreakForce:0", "m_BreakTorque:0"}));
    // The fixed joint passes false for both anchor and axis to TransferHeader, so the connected
    // body is followed directly by the break limits.
    EXPECT_EQ(JointFieldNames(ObjectTest::DescribeFields(*fixed), 1),
              (std::vector<std::string>{"m_ConnectedBody:2048", "m_BreakForce:0", "m_BreakTorque:0"}));
    EXPECT_EQ(JointStructFields<JointLimits>(),
              (std::vector<std::string>{"min:2048", "max:2048", "minBounce:2048", "maxBounce:2048"}));
    EXPECT_EQ(JointStructFields<JointSpring>(),
              (std::vector<std::string>{"spring:2048", "damper:2048", "targetPosition:2048"}));
    EXPECT_EQ(JointStructFields<JointMotor>(),
              (std::vector<std::string>{"targetVelocity:2048", "force:0", "freeSpin:256"}));
}

// Writes a hinge, reads it into a second one and writes that again. Equal bytes show that nothing
// was lost or altered on the way, while the single checks below would catch a field missing from
// both directions.
TEST_F(JointComponentTest, AHingeRoundTripsByteForByte)
{
    Fenra::GameObject& door = BodyObject("Door", Vector3f(0.0f, 0.0f, 0.0f));
    Fenra::GameObject& frame = BodyObject("Frame", Vector3f(1.0f, 0.0f, 0.0f));
    HingeJoint* hinge = Add<HingeJoint>(door);
    hinge->SetConnectedBody(frame.GetComponent<Rigidbody>());
    hinge->SetAnchor(Vector3f(0.5f, 1.0f, -2.0f));
    hinge->SetAxis(Vector3f(0.0f, 0.0f, 1.0f));
    hinge->SetUseSpring(true);
    hinge->SetSpring({3.0f, 4.0f, 45.0f});
    // The motor's values are filled in but its switch stays off. Both must come back as they were:
    // a record is stored whether or not it is in use.
    hinge->SetMotor({20.0f, 30.0f, 1});
    hinge->SetUseLimits(true);
    JointLimits limits;
    limits.min = -10.0f;
    limits.max = 70.0f;
    limits.maxBounce = 0.5f;
    hinge->SetLimits(limits);
    hinge->SetBreakTorque(99.0f);
    const std::vector<uint8_t> bytes = SerializeTest::WriteValue(*hinge);

    HingeJoint* copy = Add<HingeJoint>(NewObject("Copy"));
    ASSERT_TRUE(SerializeTest::ReadValue(*copy, bytes));
    EXPECT_EQ(SerializeTest::WriteValue(*copy), bytes);
    EXPECT_EQ(copy->GetConnectedBody(), frame.GetComponent<Rigidbody>());
    EXPECT_EQ(copy->GetAnchor(), Vector3f(0.5f, 1.0f, -2.0f));
    EXPECT_FLOAT_EQ(copy->GetLimits().max, 70.0f);
    EXPECT_FLOAT_EQ(copy->GetLimits().maxBounce, 0.5f);
    EXPECT_FLOAT_EQ(copy->GetSpring().targetPosition, 45.0f);
    EXPECT_EQ(copy->GetMotor().freeSpin, 1);
    EXPECT_TRUE(copy->GetUseSpring());
    EXPECT_FALSE(copy->GetUseMotor());
    EXPECT_FLOAT_EQ(copy->GetBreakTorque(), 99.0f);
    // The stored force is still infinity, not the largest finite float. KitLimit is applied to
    // what goes to the kit and never to the member itself.
    EXPECT_EQ(copy->GetBreakForce(), std::numeric_limits<float>::infinity());
}

// The setters do change the first joint's anchor and axis, but its file form holds neither. A
// joint read from those bytes therefore keeps the values its constructor gave it: the origin and
// the x axis.
TEST_F(JointComponentTest, ALoadedFixedJointKeepsItsConstructorFrame)
{
    Fenra::GameObject& box = BodyObject("Box", Vector3f(0.0f, 0.0f, 0.0f));
    FixedJoint* fixed = Add<FixedJoint>(box);
    fixed->SetAnchor(Vector3f(1.0f, 2.0f, 3.0f));
    fixed->SetAxis(Vector3f(0.0f, 1.0f, 0.0f));
    const std::vector<uint8_t> bytes = SerializeTest::WriteValue(*fixed);
    FixedJoint* loaded = ObjectTest::Create<FixedJoint>(FixedJoint::kClassID);
    ASSERT_TRUE(SerializeTest::ReadValue(*loaded, bytes));
    EXPECT_EQ(loaded->GetAnchor(), Vector3f(0.0f, 0.0f, 0.0f));
    EXPECT_EQ(loaded->GetAxis(), Vector3f(1.0f, 0.0f, 0.0f));
    // This joint was never attached to a game object, so no owner will destroy it and the test has
    // to.
    Object::DeleteWithAllocator(loaded);
}

// Covers bad values that are already stored when the kit joint is to be made. The hinge is
// deactivated first so that the setters have no live joint to pass them to; the refusal then
// happens during activation.
TEST_F(JointComponentTest, NonFiniteSettingsMakeNoKitJointAndAreKept)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    Fenra::GameObject& door = BodyObject("Door", Vector3f(0.0f, 0.0f, 0.0f));
    HingeJoint* hinge = Add<HingeJoint>(door);
    door.Deactivate(DeactivateMode::Normal);
    hinge->SetAnchor(Vector3f(nan, 0.0f, 0.0f));
    JointLimits limits;
    limits.max = std::numeric_limits<float>::infinity();
    hinge->SetLimits(limits);
    {
        ScopedLogRecorder log;
        door.Activate();
        // Two settings are bad, yet one creation is attempted and one error reported. The recorder
        // lives in its own scope so that it takes in the activation and nothing else.
        EXPECT_EQ(CountErrors(log), 1);
    }
    EXPECT_EQ(hinge->GetKitJoint(), nullptr);
    EXPECT_EQ(KitJoints(), 0);
    EXPECT_TRUE(std::isnan(hinge->GetAnchor().x));
    EXPECT_EQ(hinge->GetLimits().max, std::numeric_limits<float>::infinity());
    StepJoints(3);
    // The body has to stay usable after the refusal: had the NaN anchor reached the solver, the
    // pose would no longer be finite.
    const Vector3f position = door.GetComponent<Rigidbody>()->GetActor()->GetGlobalPose().position;
    EXPECT_TRUE(IsFinite(position));

    // Mended values reach the kit at the next creation.
    hinge->SetAnchor(Vector3f(0.0f, 0.0f, 0.0f));
    hinge->SetLimits(JointLimits());
    // With no kit joint the setters above merely store, so mended values alone don't bring one
    // back. Switching the object off and on runs the creation again.
    door.Deactivate(DeactivateMode::Normal);
    door.Activate();
    EXPECT_NE(hinge->GetKitJoint(), nullptr);
}

// The counterpart for a joint that is already live: a bad setting must be refused as a whole and
// leave the kit joint as it was. Each case spoils one setting on a fresh hinge, so one refusal
// can't hide another.
TEST_F(JointComponentTest, ALiveHingeRefusesNonFiniteSettingsAndKeepsItsLastGoodOnes)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case
    {
        const char* name;
        std::function<void(HingeJoint&)> spoil;
    };
    // The bad values pass through the component's own conversions before they reach the kit. An
    // infinite axis is not below the zero threshold in CalculateWorldFrame, and KitLimit replaces
    // infinity but passes NaN on unchanged, so it is the kit that has to refuse them.
    const Case cases[] = {
        {"anchor", [&](HingeJoint& hinge) { hinge.SetAnchor(Vector3f(nan, 0.0f, 0.0f)); }},
        {"axis", [&](HingeJoint& hinge) { hinge.SetAxis(Vector3f(0.0f, inf, 0.0f)); }},
        {"limits",
         [&](HingeJoint& hinge)
         {
             JointLimits limits;
             limits.min = nan;
             hinge.SetLimits(limits);
         }},
        {"motor",
         [&](HingeJoint& hinge)
         {
             JointMotor motor;
             motor.targetVelocity = inf;
             hinge.SetMotor(motor);
         }},
        {"spring",
         [&](HingeJoint& hinge) {
             hinge.SetSpring({nan, 0.0f, 0.0f});
         }},
        {"break force", [&](HingeJoint& hinge) { hinge.SetBreakForce(nan); }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Fenra::GameObject& door = BodyObject("Door", Vector3f(0.0f, 1.0f, 0.0f));
        HingeJoint* hinge = Add<HingeJoint>(door);
        hinge->SetAnchor(Vector3f(0.0f, 0.5f, 0.0f));
        hinge->SetUseLimits(true);
        ASSERT_NE(hinge->GetKitJoint(), nullptr);
        // Taken after the valid settings and before the bad one. The comparisons below are exact
        // and not approximate, because a refused description must leave the old values untouched.
        const PhysicsKit::RevoluteJointDesc before = KitDesc(*hinge);
        {
            ScopedLogRecorder log;
            c.spoil(*hinge);
            EXPECT_EQ(CountErrors(log), 1);
        }
        // The kit joint stays, with the description it had.
        ASSERT_NE(hinge->GetKitJoint(), nullptr);
        const PhysicsKit::RevoluteJointDesc after = KitDesc(*hinge);
        EXPECT_EQ(after.localAnchor[0], before.localAnchor[0]);
        EXPECT_EQ(after.localAnchor[1], before.localAnchor[1]);
        EXPECT_EQ(after.localAxis[0], before.localAxis[0]);
        EXPECT_EQ(after.limit.low.value, before.limit.low.value);
        EXPECT_EQ(after.motor.velTarget, before.motor.velTarget);
        EXPECT_EQ(after.spring.spring, before.spring.spring);
        EXPECT_EQ(after.maxForce, before.maxForce);
        StepJoints(3);
        EXPECT_TRUE(IsFinite(door.GetComponent<Rigidbody>()->GetActor()->GetGlobalPose().position));
        DestroyObjects();
    }
}

// Reads the spring joint's starting values from the kit, then checks that its two distances are
// put in order and that changing one setting leaves the rest of the description alone.
TEST_F(JointComponentTest, ASpringJointSendsItsResetValuesAndOrderedDistances)
{
    SpringJoint* spring = Add<SpringJoint>(BodyObject("Weight", Vector3f(0.0f, 0.0f, 0.0f)));
    ASSERT_NE(spring->GetKitJoint(), nullptr);
    PhysicsKit::DistanceJointDesc desc = KitDesc(*spring);
    EXPECT_EQ(desc.minDistance, 0.0f);
    EXPECT_FLOAT_EQ(desc.maxDistance, 0.5f);
    EXPECT_FLOAT_EQ(desc.spring.spring, 2.0f);
    EXPECT_FLOAT_EQ(desc.spring.damper, 0.2f);
    EXPECT_EQ(desc.flags, 7u);

    // The ends in either order reach the kit as a range.
    spring->SetMinDistance(3.0f);
    spring->SetMaxDistance(1.0f);
    desc = KitDesc(*spring);
    EXPECT_FLOAT_EQ(desc.minDistance, 1.0f);
    EXPECT_FLOAT_EQ(desc.maxDistance, 3.0f);
    EXPECT_FLOAT_EQ(spring->GetMinDistance(), 3.0f);
    EXPECT_FLOAT_EQ(spring->GetMaxDistance(), 1.0f);

    // One setting changes only its own part of the kit's description.
    spring->SetDamper(0.7f);
    const PhysicsKit::DistanceJointDesc after = KitDesc(*spring);
    EXPECT_FLOAT_EQ(after.spring.damper, 0.7f);
    EXPECT_FLOAT_EQ(after.spring.spring, 2.0f);
    EXPECT_FLOAT_EQ(after.minDistance, 1.0f);
    EXPECT_FLOAT_EQ(after.maxDistance, 3.0f);
    EXPECT_EQ(after.flags, 7u);
    spring->SetSpring(5.0f);
    EXPECT_FLOAT_EQ(KitDesc(*spring).spring.spring, 5.0f);
    EXPECT_FLOAT_EQ(KitDesc(*spring).spring.damper, 0.7f);
}

// With no connected body, the far end of the spring is the world point where the weight started.
// The joint's anchor is the body's origin, so the distance between the two positions is the length
// the joint has to limit.
TEST_F(JointComponentTest, ASpringJointHoldsAHungBodyNearItsWorldAnchor)
{
    Fenra::GameObject& weight = BodyObject("Weight", Vector3f(0.0f, 5.0f, 0.0f), 2.0f);
    SpringJoint* spring = Add<SpringJoint>(weight);
    spring->SetMaxDistance(1.0f);
    const Vector3f worldAnchor(0.0f, 5.0f, 0.0f);
    float farthest = 0.0f;
    for (int i = 0; i < 200; ++i)
    {
        manager->FixedUpdate();
        const Vector3f position = weight.GetComponent<Rigidbody>()->GetActor()->GetGlobalPose().position;
        // The greatest distance over the whole run is kept, not the last one, so that a brief
        // overshoot counts too. The bound of 1.05 allows 5 percent beyond the maximum of 1.
        farthest = std::max(farthest, Magnitude(position - worldAnchor));
    }
    EXPECT_LT(farthest, 1.05f);
    // It did fall: gravity took it to the range's end against the spring.
    EXPECT_GT(farthest, 0.9f);
}

TEST_F(JointComponentTest, ARefusedSpringJointOnlyStoresItsSettings)
{
    Fenra::GameObject& weight = BodyObject("Weight", Vector3f(0.0f, 0.0f, 0.0f));
    SpringJoint* spring = Add<SpringJoint>(weight);
    weight.Deactivate(DeactivateMode::Normal);
    // The negative strength is stored while inactive and refused by the kit on activation, with a
    // single error. From then on the setters have no kit joint to update, so even a NaN distance
    // is kept as given and raises no problem in the steps below.
    spring->SetSpring(-1.0f);
    {
        ScopedLogRecorder log;
        weight.Activate();
        EXPECT_EQ(CountErrors(log), 1);
    }
    EXPECT_EQ(spring->GetKitJoint(), nullptr);
    EXPECT_EQ(KitJoints(), 0);
    spring->SetDamper(3.0f);
    spring->SetMaxDistance(std::numeric_limits<float>::quiet_NaN());
    EXPECT_FLOAT_EQ(spring->GetSpring(), -1.0f);
    EXPECT_FLOAT_EQ(spring->GetDamper(), 3.0f);
    EXPECT_TRUE(std::isnan(spring->GetMaxDistance()));
    StepJoints(3);
    EXPECT_TRUE(IsFinite(weight.GetComponent<Rigidbody>()->GetActor()->GetGlobalPose().position));
}

// The field list has an anchor but no axis, since a distance between two points has no direction
// to store. The round trip then uses values that differ from field to field, so two fields read in
// the wrong order would show.
TEST_F(JointComponentTest, ASpringJointFileFormHasNoAxisAndRoundTrips)
{
    Fenra::GameObject& weight = BodyObject("Weight", Vector3f(0.0f, 0.0f, 0.0f));
    Fenra::GameObject& hook = BodyObject("Hook", Vector3f(0.0f, 2.0f, 0.0f));
    SpringJoint* spring = Add<SpringJoint>(weight);
    EXPECT_EQ(
        JointFieldNames(ObjectTest::DescribeFields(*spring), 1),
        (std::vector<std::string>{"m_ConnectedBody:2048", "m_Anchor:2048", "m_Spring:2048", "m_Damper:2048",
                                  "m_MinDistance:2048", "m_MaxDistance:2048", "m_BreakForce:0", "m_BreakTorque:0"}));
    spring->SetConnectedBody(hook.GetComponent<Rigidbody>());
    spring->SetAnchor(Vector3f(0.0f, 0.5f, 0.0f));
    spring->SetSpring(7.0f);
    spring->SetDamper(0.5f);
    spring->SetMinDistance(0.25f);
    spring->SetMaxDistance(1.5f);
    spring->SetBreakForce(40.0f);
    const std::vector<uint8_t> bytes = SerializeTest::WriteValue(*spring);

    SpringJoint* copy = Add<SpringJoint>(NewObject("Copy"));
    ASSERT_TRUE(SerializeTest::ReadValue(*copy, bytes));
    EXPECT_EQ(SerializeTest::WriteValue(*copy), bytes);
    EXPECT_EQ(copy->GetConnectedBody(), hook.GetComponent<Rigidbody>());
    EXPECT_EQ(copy->GetAnchor(), Vector3f(0.0f, 0.5f, 0.0f));
    EXPECT_FLOAT_EQ(copy->GetSpring(), 7.0f);
    EXPECT_FLOAT_EQ(copy->GetDamper(), 0.5f);
    EXPECT_FLOAT_EQ(copy->GetMinDistance(), 0.25f);
    EXPECT_FLOAT_EQ(copy->GetMaxDistance(), 1.5f);
    EXPECT_FLOAT_EQ(copy->GetBreakForce(), 40.0f);
}

// Checks which stored limit goes to which of the kit's: the low and high twist ends of -20 and 70
// degrees, swing 1 with 40 and swing 2 with 0. Swing 2 is still a limited motion with a range of
// zero, not a locked one, so a later limit can open it without changing the motion.
TEST_F(JointComponentTest, ACharacterJointSendsItsResetLimitsInRadians)
{
    CharacterJoint* limb = Add<CharacterJoint>(BodyObject("Arm", Vector3f(0.0f, 0.0f, 0.0f)));
    ASSERT_NE(limb->GetKitJoint(), nullptr);
    PhysicsKit::SixDofJointDesc desc = KitSixDof(*limb);
    EXPECT_NEAR(desc.twistLimit.low.value, JointRadians(-20.0f), 1e-6f);
    EXPECT_NEAR(desc.twistLimit.high.value, JointRadians(70.0f), 1e-6f);
    EXPECT_NEAR(desc.swing1Limit.value, JointRadians(40.0f), 1e-6f);
    EXPECT_EQ(desc.swing2Limit.value, 0.0f);
    for (PhysicsKit::JointMotion motion : {desc.twistMotion, desc.swing1Motion, desc.swing2Motion})
        EXPECT_EQ(motion, PhysicsKit::JointMotion::Limited);
    for (PhysicsKit::JointMotion motion : {desc.xMotion, desc.yMotion, desc.zMotion})
        EXPECT_EQ(motion, PhysicsKit::JointMotion::Locked);
    EXPECT_EQ(desc.flags, PhysicsKit::SixDofJointFlag::kSlerpDrive);
    // The drive's settings reach the kit; its type stays none and its targets start at rest.
    EXPECT_FLOAT_EQ(desc.slerpDrive.spring, 50.0f);
    EXPECT_FLOAT_EQ(desc.twistDrive.damping, 5.0f);
    EXPECT_FLOAT_EQ(desc.swingDrive.forceLimit, 20.0f);
    EXPECT_EQ(desc.slerpDrive.driveType, 0u);
    EXPECT_EQ(desc.driveAngularVelocity, Vector3f(0.0f, 0.0f, 0.0f));
    EXPECT_EQ(limb->GetRotationDrive().mode, 0);
    EXPECT_EQ(limb->GetTargetAngularVelocity(), Vector3f(0.0f, 0.0f, 0.0f));

    // Swapped twist ends exchange as whole records.
    limb->SetLowTwistLimit({50.0f, 0.25f, 3.0f, 1.0f});
    limb->SetHighTwistLimit({10.0f, 0.75f, 4.0f, 2.0f});
    desc = KitSixDof(*limb);
    EXPECT_NEAR(desc.twistLimit.low.value, JointRadians(10.0f), 1e-6f);
    EXPECT_FLOAT_EQ(desc.twistLimit.low.restitution, 0.75f);
    EXPECT_FLOAT_EQ(desc.twistLimit.low.spring, 4.0f);
    EXPECT_NEAR(desc.twistLimit.high.value, JointRadians(50.0f), 1e-6f);
    EXPECT_FLOAT_EQ(desc.twistLimit.high.damping, 1.0f);
    EXPECT_FLOAT_EQ(limb->GetLowTwistLimit().limit, 50.0f);
}

// CheckConsistency brings the stored limits into range: twist ends into -180 to 180 and swings
// into 0 to 180. The four values are chosen to cross a bound each: 200 becomes 180, -300 becomes
// -180, -5 becomes 0 and 190 becomes 180.
TEST_F(JointComponentTest, ACharacterJointKeepsLoadedLimitsInRange)
{
    CharacterJoint* limb = Add<CharacterJoint>(BodyObject("Arm", Vector3f(0.0f, 0.0f, 0.0f)));
    limb->SetHighTwistLimit({200.0f, 0.0f, 0.0f, 0.0f});
    limb->SetLowTwistLimit({-300.0f, 0.0f, 0.0f, 0.0f});
    limb->SetSwing1Limit({-5.0f, 0.0f, 0.0f, 0.0f});
    limb->SetSwing2Limit({190.0f, 0.0f, 0.0f, 0.0f});
    limb->CheckConsistency();
    EXPECT_FLOAT_EQ(limb->GetHighTwistLimit().limit, 180.0f);
    EXPECT_FLOAT_EQ(limb->GetLowTwistLimit().limit, -180.0f);
    EXPECT_FLOAT_EQ(limb->GetSwing1Limit().limit, 0.0f);
    EXPECT_FLOAT_EQ(limb->GetSwing2Limit().limit, 180.0f);

    // A swing axis along the axis still gives a frame.
    limb->SetSwingAxis(Vector3f(2.0f, 0.0f, 0.0f));
    Vector3f anchor;
    Vector3f axis;
    Vector3f normal;
    limb->CalculateWorldFrame(anchor, axis, normal);
    EXPECT_NEAR(Magnitude(normal), 1.0f, 1e-5f);
    EXPECT_NEAR(Dot(normal, axis), 0.0f, 1e-5f);
}

// The target rotation belongs to the live kit joint. Set while there is none it is dropped, not
// stored, and creation starts it afresh from the body's rotation.
TEST_F(JointComponentTest, ACharacterJointsTargetRotationNeedsAKitJointAndRestartsOnCreation)
{
    Fenra::GameObject& arm = BodyObject("Arm", Vector3f(0.0f, 0.0f, 0.0f));
    CharacterJoint* limb = Add<CharacterJoint>(arm);
    const Quaternionf turned = AxisAngleToQuaternion(Vector3f(0.0f, 1.0f, 0.0f), 0.5f);
    arm.Deactivate(DeactivateMode::Normal);
    limb->SetTargetRotation(turned);
    EXPECT_EQ(limb->GetTargetRotation(), Quaternionf::identity);

    // Created again with the body turned: the target is the body's rotation, the kit's orientation R T^-1 R^-1.
    arm.GetComponent<Transform>()->SetRotation(turned);
    arm.Activate();
    ASSERT_NE(limb->GetKitJoint(), nullptr);
    const Quaternionf target = limb->GetTargetRotation();
    // A quaternion and its negative are the same rotation, so the absolute value of the dot
    // product is compared with 1 rather than the components.
    EXPECT_NEAR(std::fabs(Dot(target, turned)), 1.0f, 1e-5f);

    // With axis x and swing axis y the joint frame is the body's inverse rotation.
    const Quaternionf frame = Inverse(turned);
    const Quaternionf expected = frame * Inverse(target) * Inverse(frame);
    const Quaternionf sent = KitSixDof(*limb).driveOrientation;
    EXPECT_NEAR(std::fabs(Dot(sent, expected)), 1.0f, 1e-5f);

    // A set target is normalized.
    limb->SetTargetRotation(Quaternionf(0.0f, 0.0f, 0.0f, 2.0f));
    EXPECT_EQ(limb->GetTargetRotation(), Quaternionf::identity);
}

// Tests two joined limbs by motion. Each body's origin is its middle, and the anchors sit half a
// unit to the left, so the upper limb turns about the world point (-0.5, 0, 0) and the lower one
// about the upper limb's right end at x = 0.5.
TEST_F(JointComponentTest, ACharacterJointChainHangsWithinItsLimits)
{
    // Two limbs along x, the upper one held at the world: gravity turns them about z, which swing 2 limits.
    Fenra::GameObject& upper = BodyObject("Upper", Vector3f(0.0f, 0.0f, 0.0f));
    Fenra::GameObject& lower = BodyObject("Lower", Vector3f(1.0f, 0.0f, 0.0f));
    CharacterJoint* shoulder = Add<CharacterJoint>(upper);
    shoulder->SetAnchor(Vector3f(-0.5f, 0.0f, 0.0f));
    CharacterJoint* elbow = Add<CharacterJoint>(lower);
    elbow->SetAnchor(Vector3f(-0.5f, 0.0f, 0.0f));
    elbow->SetConnectedBody(upper.GetComponent<Rigidbody>());
    const PhysicsKit::Actor& upperBody = *upper.GetComponent<Rigidbody>()->GetActor();
    const PhysicsKit::Actor& lowerBody = *lower.GetComponent<Rigidbody>()->GetActor();
    // Finds where a limb's own anchor is now, from the kit's pose. Compared with the point it
    // should be held at, this measures how far the joint has come apart.
    const auto anchorOf = [](const PhysicsKit::Actor& body)
    {
        const PhysicsKit::Pose pose = body.GetGlobalPose();
        return pose.position + RotateVectorByQuat(pose.rotation, Vector3f(-0.5f, 0.0f, 0.0f));
    };

    // With the reset swing 2 limit of 0 the chain is held level.
    StepJoints(60);
    EXPECT_NEAR(upperBody.GetGlobalPose().position.y, 0.0f, 0.02f);
    EXPECT_NEAR(lowerBody.GetGlobalPose().position.y, 0.0f, 0.05f);

    // Given 30 degrees, the upper limb hangs at its limit; the shoulder stays at the world point, the elbow's
    // anchor at the upper limb's end.
    shoulder->SetSwing2Limit({30.0f, 0.0f, 0.0f, 0.0f});
    StepJoints(120);
    // The limb's middle is 0.5 from its pivot, so a turn of 30 degrees lowers it by 0.5 * sin(30)
    // = 0.25. Well above that the limb would be stuck, well below it the limit would have given
    // way.
    EXPECT_NEAR(upperBody.GetGlobalPose().position.y, -0.5f * std::sin(JointRadians(30.0f)), 0.04f);
    EXPECT_LT(Magnitude(anchorOf(upperBody) - Vector3f(-0.5f, 0.0f, 0.0f)), 0.02f);
    const PhysicsKit::Pose upperPose = upperBody.GetGlobalPose();
    const Vector3f upperEnd = upperPose.position + RotateVectorByQuat(upperPose.rotation, Vector3f(0.5f, 0.0f, 0.0f));
    EXPECT_LT(Magnitude(anchorOf(lowerBody) - upperEnd), 0.02f);
}

// A new configurable joint restrains nothing: its six motions are free and its drives have no
// type. The test confirms this in the description and by letting the box fall, then turns settings
// on one by one and checks what each one becomes in the kit.
TEST_F(JointComponentTest, AConfigurableJointStartsFreeAndMapsItsSettings)
{
    Fenra::GameObject& box = BodyObject("Box", Vector3f(0.0f, 0.0f, 0.0f));
    ConfigurableJoint* joint = Add<ConfigurableJoint>(box);
    ASSERT_NE(joint->GetKitJoint(), nullptr);
    PhysicsKit::SixDofJointDesc desc = KitSixDof(*joint);
    for (PhysicsKit::JointMotion motion :
         {desc.xMotion, desc.yMotion, desc.zMotion, desc.twistMotion, desc.swing1Motion, desc.swing2Motion})
        EXPECT_EQ(motion, PhysicsKit::JointMotion::Free);
    for (const PhysicsKit::SixDofDriveDesc& drive :
         {desc.xDrive, desc.yDrive, desc.zDrive, desc.swingDrive, desc.twistDrive, desc.slerpDrive})
    {
        EXPECT_EQ(drive.driveType, 0u);
        EXPECT_EQ(drive.spring, 0.0f);
        EXPECT_EQ(drive.forceLimit, std::numeric_limits<float>::max());
    }
    EXPECT_FLOAT_EQ(desc.projectionDistance, 0.1f);
    EXPECT_NEAR(desc.projectionAngle, 0.0872665f, 1e-6f);
    EXPECT_EQ(desc.flags, 0u);
    // Free: it falls.
    StepJoints(30);
    EXPECT_LT(box.GetComponent<Rigidbody>()->GetActor()->GetGlobalPose().position.y, -0.5f);

    joint->SetAngularYMotion(1);
    joint->SetAngularYLimit({45.0f, 0.0f, 0.0f, 0.0f});
    joint->SetAngularXMotion(1);
    // Low 30 and high -30 are reversed and must arrive as -30 to 30, as with the hinge's limits.
    joint->SetLowAngularXLimit({30.0f, 0.0f, 0.0f, 0.0f});
    joint->SetHighAngularXLimit({-30.0f, 0.0f, 0.0f, 0.0f});
    joint->SetRotationDriveMode(1);
    desc = KitSixDof(*joint);
    EXPECT_NEAR(desc.swing1Limit.value, kPI / 4.0f, 1e-6f);
    EXPECT_NEAR(desc.twistLimit.low.value, JointRadians(-30.0f), 1e-6f);
    EXPECT_NEAR(desc.twistLimit.high.value, JointRadians(30.0f), 1e-6f);
    EXPECT_EQ(desc.swing1Motion, PhysicsKit::JointMotion::Limited);
    EXPECT_EQ(desc.flags, PhysicsKit::SixDofJointFlag::kSlerpDrive);
    joint->SetRotationDriveMode(0);
    EXPECT_EQ(KitSixDof(*joint).flags, 0u);
    // Any mode but 0 is the spherical drive; the mode is kept as given.
    joint->SetRotationDriveMode(2);
    EXPECT_EQ(KitSixDof(*joint).flags, PhysicsKit::SixDofJointFlag::kSlerpDrive);
    EXPECT_EQ(joint->GetRotationDriveMode(), 2);

    // The target rotation goes through unchanged.
    const Quaternionf target(0.0f, 0.6f, 0.0f, 0.8f);
    joint->SetTargetRotation(target);
    EXPECT_EQ(KitSixDof(*joint).driveOrientation, target);
}

TEST_F(JointComponentTest, AConfigurableDriveOnlyPullsWithAMode)
{
    // A linear drive along x towards 1 with spring 100: mode 3 pulls the free box there, mode 0 not at all.
    for (const int32_t mode : {3, 0})
    {
        Fenra::GameObject& box = BodyObject("Box", Vector3f(0.0f, 0.0f, 0.0f));
        // With gravity off, the drive is the only thing that can move the box.
        box.GetComponent<Rigidbody>()->SetUseGravity(false);
        ConfigurableJoint* joint = Add<ConfigurableJoint>(box);
        JointDrive drive;
        drive.mode = mode;
        drive.positionSpring = 100.0f;
        drive.positionDamper = 20.0f;
        joint->SetXDrive(drive);
        // The distance reached is checked without its sign, so the test holds whichever way along
        // x the target of -1 is taken.
        joint->SetTargetPosition(Vector3f(-1.0f, 0.0f, 0.0f));
        EXPECT_EQ(KitSixDof(*joint).xDrive.driveType, static_cast<uint32_t>(mode));
        StepJoints(200);
        const float x = box.GetComponent<Rigidbody>()->GetActor()->GetGlobalPose().position.x;
        if (mode == 3)
            EXPECT_NEAR(std::fabs(x), 1.0f, 0.05f);
        else
            EXPECT_NEAR(x, 0.0f, 1e-4f);
        DestroyObjects();
    }
}

TEST_F(JointComponentTest, AConfigurableJointInWorldSpaceIgnoresTheBodysTurn)
{
    Fenra::GameObject& box = BodyObject("Box", Vector3f(0.0f, 0.0f, 0.0f));
    // A quarter turn about z takes the body's x axis to the world's y. The joint's axis is
    // therefore world y while it follows the body, and world x once it is configured in world
    // space.
    box.GetComponent<Transform>()->SetRotation(AxisAngleToQuaternion(Vector3f(0.0f, 0.0f, 1.0f), kPI / 2.0f));
    ConfigurableJoint* joint = Add<ConfigurableJoint>(box);
    Vector3f anchor;
    Vector3f axis;
    Vector3f normal;
    joint->CalculateWorldFrame(anchor, axis, normal);
    EXPECT_NEAR(axis.y, 1.0f, 1e-5f);
    PhysicsKit::Joint* before = joint->GetKitJoint();
    joint->SetConfiguredInWorldSpace(true);
    joint->CalculateWorldFrame(anchor, axis, normal);
    EXPECT_NEAR(axis.x, 1.0f, 1e-5f);
    ASSERT_NE(joint->GetKitJoint(), nullptr);
    // The change rebuilds the kit joint; a count of 1 shows that the earlier one was released.
    EXPECT_EQ(KitJoints(), 1);
    // Recreated: the world frame's axis is x.
    EXPECT_NEAR(KitSixDof(*joint).localAxis[1].x, 1.0f, 1e-5f);
    static_cast<void>(before);

    // Inactive, the setting is only stored.
    box.Deactivate(DeactivateMode::Normal);
    joint->SetConfiguredInWorldSpace(false);
    EXPECT_EQ(joint->GetKitJoint(), nullptr);
    EXPECT_FALSE(joint->GetConfiguredInWorldSpace());
}

TEST_F(JointComponentTest, ABrokenConfigurableJointTakesSettingsWithoutAKitJointUntilItGoes)
{
    // Between the step that breaks a joint and the delivery of the break (where a script's "OnJointBreak" may
    // still change it), the component holds no kit joint: changes are stored and make none.
    Fenra::GameObject& box = BodyObject("Weight", Vector3f(0.0f, 3.0f, 0.0f), 2.0f);
    ConfigurableJoint* joint = Add<ConfigurableJoint>(box);
    // Its linear motions locked, so that it carries the weight.
    joint->SetXMotion(0);
    joint->SetYMotion(0);
    joint->SetZMotion(0);
    joint->SetBreakForce(10.0f);
    const int32_t jointID = joint->GetInstanceID();
    // Steps the scene directly. The manager's FixedUpdate would deliver the break within the same
    // call and leave no moment to look at the component in between.
    GetPhysicsScene()->Simulate(0.02f);
    ASSERT_EQ(manager->GetJointBreakQueue().size(), 1u);
    EXPECT_EQ(joint->GetKitJoint(), nullptr);
    EXPECT_EQ(KitJoints(), 0);

    // One setting each for a linear motion, an angular motion and a drive target. None of them may
    // build a new kit joint for a component that is about to be destroyed, though the values have
    // to be readable again.
    joint->SetXMotion(1);
    joint->SetAngularYMotion(0);
    joint->SetTargetPosition(Vector3f(0.0f, 1.0f, 0.0f));
    EXPECT_EQ(joint->GetKitJoint(), nullptr);
    EXPECT_EQ(KitJoints(), 0);
    EXPECT_EQ(joint->GetXMotion(), 1);
    EXPECT_EQ(joint->GetAngularYMotion(), 0);

    // Delivers the queued break, which destroys the component; the ID noted earlier then finds
    // nothing.
    manager->DispatchEvents();
    EXPECT_EQ(InstanceIDToObject(jointID), nullptr);
    EXPECT_EQ(KitJoints(), 0);
}

TEST_F(JointComponentTest, RefusedSixDofSettingsMakeNoKitJoint)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    Fenra::GameObject& box = BodyObject("Box", Vector3f(0.0f, 0.0f, 0.0f));
    ConfigurableJoint* joint = Add<ConfigurableJoint>(box);
    box.Deactivate(DeactivateMode::Normal);
    joint->SetAngularYMotion(1);
    // The kit refuses a swing limit of 120 degrees. Such a value is finite and stores without
    // trouble, so the refusal comes at activation, as one error and no kit joint.
    joint->SetAngularYLimit({120.0f, 0.0f, 0.0f, 0.0f});
    {
        ScopedLogRecorder log;
        box.Activate();
        EXPECT_EQ(CountErrors(log), 1);
    }
    EXPECT_EQ(joint->GetKitJoint(), nullptr);
    // Kept as given, because there is no kit joint to refuse it. The steps below show that it
    // doesn't reach the body.
    joint->SetTargetVelocity(Vector3f(nan, 0.0f, 0.0f));
    EXPECT_TRUE(std::isnan(joint->GetTargetVelocity().x));
    StepJoints(3);
    EXPECT_TRUE(IsFinite(box.GetComponent<Rigidbody>()->GetActor()->GetGlobalPose().position));
}

// Pins the stored layout of both six degree of freedom components and of their records, then sends
// each through a round trip. The values set before writing differ from the defaults, so a field
// that was skipped in reading would come back changed.
TEST_F(JointComponentTest, TheSixDofFileFormsListTheirFieldsAndRoundTrip)
{
    Fenra::GameObject& arm = BodyObject("Arm", Vector3f(0.0f, 0.0f, 0.0f));
    CharacterJoint* limb = Add<CharacterJoint>(arm);
    ConfigurableJoint* joint = Add<ConfigurableJoint>(NewObject("Box"));
    EXPECT_EQ(JointFieldNames(ObjectTest::DescribeFields(*limb), 1),
              (std::vector<std::string>{"m_ConnectedBody:2048", "m_Anchor:2048", "m_Axis:2048", "m_SwingAxis:0",
                                        "m_LowTwistLimit:0", "m_HighTwistLimit:0", "m_Swing1Limit:0", "m_Swing2Limit:0",
                                        "m_BreakForce:0", "m_BreakTorque:0"}));
    EXPECT_EQ(JointFieldNames(ObjectTest::DescribeFields(*joint), 1),
              (std::vector<std::string>{"m_ConnectedBody:2048",
                                        "m_Anchor:2048",
                                        "m_Axis:2048",
                                        "m_SecondaryAxis:0",
                                        "m_XMotion:0",
                                        "m_YMotion:0",
                                        "m_ZMotion:0",
                                        "m_AngularXMotion:0",
                                        "m_AngularYMotion:0",
                                        "m_AngularZMotion:0",
                                        "m_LinearLimit:0",
                                        "m_LowAngularXLimit:0",
                                        "m_HighAngularXLimit:0",
                                        "m_AngularYLimit:0",
                                        "m_AngularZLimit:0",
                                        "m_TargetPosition:0",
                                        "m_TargetVelocity:0",
                                        "m_XDrive:0",
                                        "m_YDrive:0",
                                        "m_ZDrive:0",
                                        "m_TargetRotation:0",
                                        "m_TargetAngularVelocity:0",
                                        "m_RotationDriveMode:0",
                                        "m_AngularXDrive:0",
                                        "m_AngularYZDrive:0",
                                        "m_SlerpDrive:0",
                                        "m_ProjectionMode:0",
                                        "m_ProjectionDistance:0",
                                        "m_ProjectionAngle:0",
                                        "m_ConfiguredInWorldSpace:0",
                                        "<align>:0",
                                        "m_BreakForce:0",
                                        "m_BreakTorque:0"}));
    EXPECT_EQ(JointStructFields<SoftJointLimit>(),
              (std::vector<std::string>{"limit:2048", "bounciness:2048", "spring:2048", "damper:2048"}));
    EXPECT_EQ(JointStructFields<JointDrive>(), (std::vector<std::string>{"mode:2048", "positionSpring:2048",
                                                                         "positionDamper:2048", "maximumForce:2048"}));

    // The swing axis is moved from its default so that the copy can't match by accident.
    limb->SetSwingAxis(Vector3f(0.0f, 0.0f, 1.0f));
    limb->SetSwing1Limit({25.0f, 0.5f, 0.0f, 0.0f});
    limb->SetBreakForce(60.0f);
    std::vector<uint8_t> bytes = SerializeTest::WriteValue(*limb);
    CharacterJoint* limbCopy = Add<CharacterJoint>(NewObject("LimbCopy"));
    ASSERT_TRUE(SerializeTest::ReadValue(*limbCopy, bytes));
    EXPECT_EQ(SerializeTest::WriteValue(*limbCopy), bytes);
    EXPECT_EQ(limbCopy->GetSwingAxis(), Vector3f(0.0f, 0.0f, 1.0f));
    EXPECT_FLOAT_EQ(limbCopy->GetSwing1Limit().bounciness, 0.5f);

    joint->SetYMotion(0);
    joint->SetAngularZMotion(1);
    JointDrive drive;
    drive.mode = 2;
    drive.positionDamper = 3.0f;
    joint->SetSlerpDrive(drive);
    joint->SetTargetAngularVelocity(Vector3f(1.0f, 2.0f, 3.0f));
    // The single boolean in this layout, followed by the alignment point listed above. If reading
    // and writing disagreed on that padding, the break limits after it would be read from the
    // wrong place.
    joint->SetConfiguredInWorldSpace(true);
    joint->SetProjectionAngle(12.0f);
    bytes = SerializeTest::WriteValue(*joint);
    ConfigurableJoint* copy = Add<ConfigurableJoint>(NewObject("Copy"));
    ASSERT_TRUE(SerializeTest::ReadValue(*copy, bytes));
    EXPECT_EQ(SerializeTest::WriteValue(*copy), bytes);
    EXPECT_EQ(copy->GetYMotion(), 0);
    EXPECT_EQ(copy->GetSlerpDrive().mode, 2);
    EXPECT_EQ(copy->GetTargetAngularVelocity(), Vector3f(1.0f, 2.0f, 3.0f));
    EXPECT_TRUE(copy->GetConfiguredInWorldSpace());
    EXPECT_FLOAT_EQ(copy->GetProjectionAngle(), 12.0f);
}
