/*
 * Runs wheel shapes on a real kit SDK and checks them against values worked out by hand. The
 * fixture gives every test a fresh SDK and scene; tests that need a wheel put it on a 10 kg body,
 * then query it at once or step the scene by 0.02 s first. Kit errors go to a recording stream, so
 * a refused description can be counted by its messages.
 */
#include "Runtime/Dynamics/PhysicsKit/PhysicsKit.h"
#include "Runtime/Dynamics/PhysicsKit/PhysicsKitWheels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace
{
    using namespace PhysicsKit;

    // Keeps the error texts as copies, so a test can count them after the kit call has returned.
    class WheelKitOutput final : public OutputStream
    {
    public:
        void ReportError(ErrorCode, const char* message, const char*, int32_t) override { messages.push_back(message); }
        void Print(const char*) override {}
        std::vector<std::string> messages;
    };

    class PhysicsKitWheelsTest : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            sdk = CreateSDK(output);
            // A fatal failure here keeps gtest from running the test body, which would use the
            // scene.
            ASSERT_NE(sdk, nullptr);
            scene = sdk->CreateScene();
            scene->SetGravity(Vector3f(0.0f, -9.81f, 0.0f));
        }

        Actor* Floor()
        {
            ShapeDesc desc;
            desc.dimensions = Vector3f(20.0f, 0.5f, 20.0f);
            // The tag's address lets the resting test recognise this shape as the ground its wheel
            // reports.
            desc.userData = &floorTag;
            Pose pose;
            pose.position = Vector3f(0.0f, -0.5f, 0.0f);
            return scene->CreateStaticActor(desc, pose);
        }

        /// A 10 kg body at the height with one wheel under its centre (radius 0.3, travel 0.2).
        WheelShape* WheelOnBody(float height, Actor** body = nullptr)
        {
            BodyDesc desc;
            desc.pose.position = Vector3f(0.0f, height, 0.0f);
            desc.mass = 10.0f;
            Actor* actor = scene->CreateBody(desc);
            if (body != nullptr)
                *body = actor;
            ShapeDesc shape;
            shape.type = ShapeType::Wheel;
            // The description only points at the fixture's settings, so what a test changes in
            // them before this call goes into the wheel.
            shape.wheel = &wheel;
            return AsWheel(actor->CreateShape(shape));
        }

        // Declared before the SDK and so destroyed after it: the kit can still report errors while
        // it shuts down.
        WheelKitOutput output;
        std::unique_ptr<SDK> sdk;
        Scene* scene = nullptr;
        // With 2000 N/m the body's 98.1 N press the spring in by about 0.049 m, well within the
        // travel of 0.2 m.
        WheelShapeDesc wheel = []
        {
            WheelShapeDesc desc;
            desc.radius = 0.3f;
            desc.suspensionTravel = 0.2f;
            desc.suspension.spring = 2000.0f;
            desc.suspension.damper = 200.0f;
            return desc;
        }();
        int floorTag = 0;
    };
} // namespace

TEST_F(PhysicsKitWheelsTest, TheTireFunctionRisesToItsExtremumAndSettlesAtItsAsymptote)
{
    // The last number scales both forces: 20000 x 2 = 40000 at slip 1 and 10000 x 2 = 20000 from
    // slip 2 on. Half the extremum slip already gives 30000, not 20000, so the rise is no straight
    // line, and slip -0.5 gives the same force as 0.5.
    const TireFunctionDesc function{1.0f, 20000.0f, 2.0f, 10000.0f, 2.0f};
    struct Case
    {
        float slip;
        float force;
    };
    const Case cases[] = {{0.0f, 0.0f},     {0.5f, 30000.0f}, {-0.5f, 30000.0f}, {1.0f, 40000.0f},
                          {1.5f, 30000.0f}, {2.0f, 20000.0f}, {50.0f, 20000.0f}};
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(function.Evaluate(c.slip), c.force) << c.slip;
    EXPECT_TRUE(TireFunctionDesc().IsValid());
}

TEST_F(PhysicsKitWheelsTest, TheDescriptionCheckRefusesWhatNoWheelCanBe)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case
    {
        const char* name;
        // A plain function pointer takes only lambdas without captures, so the cases spell out NaN
        // and infinity and cannot use the two locals above.
        void (*spoil)(WheelShapeDesc&);
    };
    const Case cases[] = {
        {"zero radius", [](WheelShapeDesc& d) { d.radius = 0.0f; }},
        {"NaN radius", [](WheelShapeDesc& d) { d.radius = std::numeric_limits<float>::quiet_NaN(); }},
        {"negative travel", [](WheelShapeDesc& d) { d.suspensionTravel = -0.1f; }},
        {"infinite travel", [](WheelShapeDesc& d) { d.suspensionTravel = std::numeric_limits<float>::infinity(); }},
        {"zero inverse mass", [](WheelShapeDesc& d) { d.inverseWheelMass = 0.0f; }},
        {"negative damper", [](WheelShapeDesc& d) { d.suspension.damper = -1.0f; }},
        {"NaN target", [](WheelShapeDesc& d) { d.suspension.targetValue = std::numeric_limits<float>::quiet_NaN(); }},
        {"extremum at asymptote", [](WheelShapeDesc& d) { d.lateralTireForceFunction.extremumSlip = 2.0f; }},
        {"zero asymptote value", [](WheelShapeDesc& d) { d.longitudinalTireForceFunction.asymptoteValue = 0.0f; }},
        {"infinite motor", [](WheelShapeDesc& d) { d.motorTorque = std::numeric_limits<float>::infinity(); }},
    };
    Actor* body = nullptr;
    ASSERT_NE(WheelOnBody(2.0f, &body), nullptr);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Starts from the good settings again, so that one field alone makes the description
        // invalid.
        WheelShapeDesc bad = wheel;
        c.spoil(bad);
        EXPECT_FALSE(bad.IsValid());
        ShapeDesc shape;
        shape.type = ShapeType::Wheel;
        shape.wheel = &bad;
        // Cleared for each case: a refusal has to report exactly one error, neither none nor one
        // for each check.
        output.messages.clear();
        EXPECT_EQ(body->CreateShape(shape), nullptr);
        EXPECT_EQ(output.messages.size(), 1u);
    }
    ShapeDesc without;
    without.type = ShapeType::Wheel;
    EXPECT_EQ(body->CreateShape(without), nullptr) << "no settings";
    // A wheel pushes a body: a static actor takes none.
    ShapeDesc onStatic;
    onStatic.type = ShapeType::Wheel;
    onStatic.wheel = &wheel;
    EXPECT_EQ(scene->CreateStaticActor(onStatic, Pose()), nullptr);

    // The refused shapes left nothing on the body, so index 0 is still the wheel made at the
    // start.
    WheelShape* live = AsWheel(body->GetShape(0));
    ASSERT_NE(live, nullptr);
    // The setters must drop values that are not finite and keep the old ones, as checked below for
    // each of the four.
    for (float value : {nan, inf})
    {
        live->SetRadius(value);
        live->SetMotorTorque(value);
        live->SetSteerAngle(value);
        live->SetInverseWheelMass(value);
    }
    EXPECT_FLOAT_EQ(live->GetRadius(), 0.3f);
    EXPECT_EQ(live->GetMotorTorque(), 0.0f);
    EXPECT_EQ(live->GetSteerAngle(), 0.0f);
    EXPECT_FLOAT_EQ(live->GetInverseWheelMass(), 1.0f);
}

TEST_F(PhysicsKitWheelsTest, AWheelFollowsTheCollisionShapesAndIsNeverHitByRays)
{
    Actor* body = nullptr;
    WheelShape* wheelShape = WheelOnBody(5.0f, &body);
    ShapeDesc box;
    box.dimensions = Vector3f(0.2f, 0.2f, 0.2f);
    // Made after the wheel, yet expected at index 0: wheels are listed behind the collision shapes
    // whatever the order of creation.
    Shape* boxShape = body->CreateShape(box);
    ASSERT_EQ(body->GetShapeCount(), 2);
    EXPECT_EQ(body->GetShape(0), boxShape);
    EXPECT_EQ(body->GetShape(1), wheelShape);
    RaycastHitInfo hit;
    ASSERT_TRUE(scene->RaycastClosestShape(Vector3f(0.0f, 10.0f, 0.0f), Vector3f(0.0f, -1.0f, 0.0f), 20.0f, ~0u, hit));
    EXPECT_EQ(hit.shape, boxShape);
    // Nothing touches a wheel by contact: ignoring a pair with one is nothing to keep.
    scene->SetShapePairIgnored(*wheelShape, *boxShape, true);
    EXPECT_FALSE(scene->IsShapePairIgnored(*wheelShape, *boxShape));
    body->ReleaseShape(*wheelShape);
    EXPECT_EQ(body->GetShapeCount(), 1);
}

TEST_F(PhysicsKitWheelsTest, AWheelRestsOnItsSpringAndLosesItsGroundWhenTheGroundGoes)
{
    Actor* floor = Floor();
    Actor* body = nullptr;
    WheelShape* wheelShape = WheelOnBody(0.45f, &body);
    ASSERT_NE(wheelShape, nullptr);
    // 150 steps of 0.02 s give the damper 3 s to bring the body to rest.
    for (int i = 0; i < 150; ++i)
        scene->Simulate(0.02f);
    WheelContactData contact;
    Shape* ground = wheelShape->GetContact(contact);
    ASSERT_NE(ground, nullptr);
    EXPECT_EQ(ground->GetUserData(), &floorTag);
    // Weight over spring: 98.1 N / 2000 N/m.
    const float compression = 0.2f + 0.3f - (body->GetGlobalPose().position.y - contact.contactPoint.y);
    // The expected value is 0.049 m, with 5 percent or about 0.0025 m allowed either way.
    EXPECT_NEAR(compression, 10.0f * 9.81f / 2000.0f, 0.05f * 10.0f * 9.81f / 2000.0f);
    EXPECT_NEAR(contact.contactForce, 98.1f, 1.0f);
    // The contact position is the travel still left: 0.2 - 0.049 = 0.151 m.
    EXPECT_NEAR(contact.contactPosition, 0.2f - compression, 1e-3f);

    scene->ReleaseActor(*floor);
    // A marker value: a call that finds no ground must leave the caller's data untouched. The
    // contact has to be gone right after the release, before another step runs.
    contact.contactForce = -1.0f;
    EXPECT_EQ(wheelShape->GetContact(contact), nullptr) << "no shape left to stand on";
    EXPECT_EQ(contact.contactForce, -1.0f);
    scene->Simulate(0.02f);
    EXPECT_EQ(wheelShape->GetContact(contact), nullptr);
}

TEST_F(PhysicsKitWheelsTest, InTheAirTheMotorSpinsTheWheelAndTheBrakeStopsIt)
{
    // There is no floor in this scene, so motor and brake alone change the axle speed.
    WheelShape* wheelShape = WheelOnBody(50.0f);
    wheelShape->SetInverseWheelMass(0.5f);
    wheelShape->SetMotorTorque(10.0f);
    for (int i = 0; i < 10; ++i)
        scene->Simulate(0.02f);
    // 10 N m x 0.5 x 0.2 s.
    EXPECT_NEAR(wheelShape->GetAxleSpeed(), 1.0f, 1e-4f);
    wheelShape->SetMotorTorque(0.0f);
    wheelShape->SetBrakeTorque(100.0f);
    // One step of braking can take off 100 x 0.5 x 0.02 = 1 rad/s, as much as the motor built up.
    // The result must be exactly zero: a brake stops the wheel and does not turn it backwards.
    scene->Simulate(0.02f);
    EXPECT_EQ(wheelShape->GetAxleSpeed(), 0.0f);
}
