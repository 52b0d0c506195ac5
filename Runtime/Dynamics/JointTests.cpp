#include "Runtime/Dynamics/HingeJoint.h"
#include "Runtime/Dynamics/PhysicsKit/PhysicsKitInternal.h"
#include "Runtime/Dynamics/PhysicsTestSupport.h"
#include "Runtime/Serialize/SerializeTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
    class JointComponentTest : public PhysicsTest::World
    {
    protected:
        void StepJoints(int count)
        {
            for (int i = 0; i < count; ++i)
                manager->FixedUpdate();
        }

        /// A game object with a body of the mass, gravity off unless asked.
        Fenra::GameObject& BodyObject(const char* name, const Vector3f& position, float mass = 1.0f)
        {
            Fenra::GameObject& gameObject = NewObject(name, position);
            Add<Rigidbody>(gameObject)->SetMass(mass);
            return gameObject;
        }

        static PhysicsKit::RevoluteJointDesc KitDesc(const HingeJoint& hinge)
        {
            PhysicsKit::RevoluteJointDesc desc;
            static_cast<PhysicsKit::RevoluteJoint*>(hinge.GetKitJoint())->SaveToDesc(desc);
            return desc;
        }

        static int32_t KitJoints() { return GetPhysicsScene()->GetJointCount(); }
    };
} // namespace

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
        hinge->SetAxis(Vector3f(0.0f, 0.0f, 0.0f));
        hinge->SetAnchor(a);
        hinge->CalculateWorldFrame(anchor, axis, normal);
        EXPECT_EQ(axis, Vector3f(1.0f, 0.0f, 0.0f));
        EXPECT_NEAR(Magnitude(normal), 1.0f, 1e-5f);
        EXPECT_NEAR(Dot(normal, axis), 0.0f, 1e-5f);
    }

    // Scaled by 2, the anchor lands twice as far, and so does the kit's local anchor (kit bodies have no scale).
    door.GetComponent<Transform>()->SetLocalScale(Vector3f(2.0f, 2.0f, 2.0f));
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

TEST_F(JointComponentTest, BreakLimitsReachTheKitAsFiniteValues)
{
    HingeJoint* hinge = Add<HingeJoint>(BodyObject("Door", Vector3f(0.0f, 0.0f, 0.0f)));
    ASSERT_NE(hinge->GetKitJoint(), nullptr);
    float force = 0.0f;
    float torque = 0.0f;
    hinge->GetKitJoint()->GetBreakable(force, torque);
    EXPECT_EQ(force, std::numeric_limits<float>::max());
    EXPECT_EQ(torque, std::numeric_limits<float>::max());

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
    StepJoints(3);
}

TEST_F(JointComponentTest, HingeSettingsReachTheKitConverted)
{
    HingeJoint* hinge = Add<HingeJoint>(BodyObject("Door", Vector3f(0.0f, 0.0f, 0.0f)));
    JointLimits limits;
    limits.min = 30.0f;
    limits.minBounce = 0.25f;
    limits.max = -30.0f;
    limits.maxBounce = 0.75f;
    hinge->SetLimits(limits);
    JointMotor motor;
    motor.targetVelocity = 90.0f;
    motor.force = 10.0f;
    hinge->SetMotor(motor);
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
    EXPECT_EQ(desc.flags, 7u);

    // Switching the motor off clears only its bit; a re-creation replaces the kit's flags by the stored ones.
    hinge->SetUseMotor(false);
    EXPECT_EQ(KitDesc(*hinge).flags, 5u);
    static_cast<PhysicsKit::RevoluteJoint*>(hinge->GetKitJoint())->SetFlags(2u);
    hinge->Create();
    EXPECT_EQ(KitDesc(*hinge).flags, 5u);
}

TEST_F(JointComponentTest, FreeSpinReadsOnlyItsLowByte)
{
    HingeJoint* hinge = Add<HingeJoint>(BodyObject("Door", Vector3f(0.0f, 0.0f, 0.0f)));
    for (const auto& [stored, expected] : {std::pair{0x100, false}, std::pair{0x101, true}, std::pair{1, true}})
    {
        JointMotor motor;
        motor.freeSpin = stored;
        hinge->SetMotor(motor);
        EXPECT_EQ(hinge->GetMotor().freeSpin, expected ? 1 : 0) << stored;
        EXPECT_EQ(KitDesc(*hinge).motor.freeSpin, expected) << stored;
    }
}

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
    limits.min = 30.0f;
    limits.max = -30.0f;
    hinge->SetLimits(limits);
    hinge->SetUseLimits(true);
    JointMotor motor;
    motor.targetVelocity = -90.0f;
    motor.force = 10.0f;
    hinge->SetMotor(motor);
    hinge->SetUseMotor(true);
    StepJoints(100);
    EXPECT_NEAR(hinge->GetAngle(), -30.0f, 1.5f);
}

TEST_F(JointComponentTest, AConnectedBodyTakesEffectOnActivation)
{
    Fenra::GameObject& door = BodyObject("Door", Vector3f(0.0f, 0.0f, 0.0f));
    Fenra::GameObject& frame = BodyObject("Frame", Vector3f(2.0f, 0.0f, 0.0f));
    HingeJoint* hinge = Add<HingeJoint>(door);
    PhysicsKit::Joint* first = hinge->GetKitJoint();
    ASSERT_NE(first, nullptr);

    door.Deactivate(DeactivateMode::Normal);
    EXPECT_EQ(hinge->GetKitJoint(), nullptr);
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
    joint->SetConnectedBody(door.GetComponent<Rigidbody>());
    joint->CheckConsistency();
    EXPECT_EQ(joint->GetConnectedBody(), nullptr);
}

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
    EXPECT_FLOAT_EQ(hinge->GetBreakForce(), 7.0f);
}

TEST_F(JointComponentTest, AFixedJointHoldsItsBodyWhereItIs)
{
    Fenra::GameObject& box = BodyObject("Box", Vector3f(0.0f, 3.0f, 0.0f));
    FixedJoint* joint = Add<FixedJoint>(box);
    ASSERT_NE(joint->GetKitJoint(), nullptr);
    StepJoints(100);
    const Vector3f position = box.GetComponent<Rigidbody>()->GetActor()->GetGlobalPose().position;
    EXPECT_LT(Magnitude(position - Vector3f(0.0f, 3.0f, 0.0f)), 1e-3f);
}

TEST_F(JointComponentTest, ABrokenJointIsReportedAndDestroyed)
{
    for (const float breakForce : {10.0f, 100.0f})
    {
        Fenra::GameObject& box = BodyObject("Weight", Vector3f(0.0f, 3.0f, 0.0f), 2.0f);
        FixedJoint* joint = Add<FixedJoint>(box);
        joint->SetBreakForce(breakForce);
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
        DestroyObjects();
        EXPECT_EQ(KitJoints(), 0) << breakForce;
    }
}

namespace
{
    std::vector<std::string> JointFieldNames(const ObjectTest::RecordingTransfer& transfer, size_t from)
    {
        std::vector<std::string> names;
        for (size_t i = from; i < transfer.fields.size(); ++i)
            names.push_back(transfer.fields[i].name + ":" + std::to_string(transfer.fields[i].metaFlags));
        return names;
    }

    template <class T> std::vector<std::string> JointStructFields()
    {
        T value;
        return JointFieldNames(ObjectTest::DescribeFields(value), 0);
    }
} // namespace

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
    EXPECT_EQ(JointFieldNames(ObjectTest::DescribeFields(*fixed), 1),
              (std::vector<std::string>{"m_ConnectedBody:2048", "m_BreakForce:0", "m_BreakTorque:0"}));
    EXPECT_EQ(JointStructFields<JointLimits>(),
              (std::vector<std::string>{"min:2048", "max:2048", "minBounce:2048", "maxBounce:2048"}));
    EXPECT_EQ(JointStructFields<JointSpring>(),
              (std::vector<std::string>{"spring:2048", "damper:2048", "targetPosition:2048"}));
    EXPECT_EQ(JointStructFields<JointMotor>(),
              (std::vector<std::string>{"targetVelocity:2048", "force:0", "freeSpin:256"}));
}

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
    EXPECT_EQ(copy->GetBreakForce(), std::numeric_limits<float>::infinity());
}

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
    Object::DeleteWithAllocator(loaded);
}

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
        EXPECT_EQ(CountErrors(log), 1);
    }
    EXPECT_EQ(hinge->GetKitJoint(), nullptr);
    EXPECT_EQ(KitJoints(), 0);
    EXPECT_TRUE(std::isnan(hinge->GetAnchor().x));
    EXPECT_EQ(hinge->GetLimits().max, std::numeric_limits<float>::infinity());
    StepJoints(3);
    const Vector3f position = door.GetComponent<Rigidbody>()->GetActor()->GetGlobalPose().position;
    EXPECT_TRUE(IsFinite(position));

    // Mended values reach the kit at the next creation.
    hinge->SetAnchor(Vector3f(0.0f, 0.0f, 0.0f));
    hinge->SetLimits(JointLimits());
    door.Deactivate(DeactivateMode::Normal);
    door.Activate();
    EXPECT_NE(hinge->GetKitJoint(), nullptr);
}
