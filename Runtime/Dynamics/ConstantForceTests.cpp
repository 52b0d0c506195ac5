/*
 * Checks the component at two levels. PushBody alone is run against a spy body that writes its
 * calls down as text, and the other behaviour is seen in a physics world where Step updates the
 * fixed behaviours before the physics. Pushed builds the usual subject, a body without gravity
 * pushed along +x, so that any speed it gains comes from the constant force.
 */
#include "Runtime/Dynamics/ConstantForce.h"

#include "Runtime/BaseClasses/BehaviourManager.h"
#include "Runtime/Dynamics/PhysicsTestSupport.h"
#include "Runtime/Serialize/SerializeTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
    /// Records the force calls a constant force makes, with their vectors and modes.
    struct ConstantForceSpyBody
    {
        void AddForce(const Vector3f& v, int32_t mode) { Record("force", v, mode); }
        void AddRelativeForce(const Vector3f& v, int32_t mode) { Record("relativeForce", v, mode); }
        void AddTorque(const Vector3f& v, int32_t mode) { Record("torque", v, mode); }
        void AddRelativeTorque(const Vector3f& v, int32_t mode) { Record("relativeTorque", v, mode); }
        // Components are cut to whole numbers, so 1.5 and 1 read the same; tests that compare
        // these strings need whole-number vectors.
        void Record(const char* what, const Vector3f& v, int32_t mode)
        {
            calls.push_back(std::string(what) + "(" + std::to_string(int(v.x)) + "," + std::to_string(int(v.y)) + "," +
                            std::to_string(int(v.z)) + ") mode " + std::to_string(mode));
        }
        // Kept in call order, so a comparison with the full list also fails on swapped, missing or
        // extra calls.
        std::vector<std::string> calls;
    };

    class ConstantForceTest : public PhysicsTest::World
    {
    protected:
        void SetUp() override
        {
            World::SetUp();
            // Must come before a test adds a ConstantForce: without a manager AddToUpdateLists
            // links nothing and the component would never be stepped.
            CreateBehaviourManagers();
        }
        void TearDown() override
        {
            // The world goes down while the behaviour managers still exist, since components may
            // still be linked in their lists.
            World::TearDown();
            DestroyBehaviourManagers();
        }

        /// One fixed step as the player runs it: the fixed behaviours, then the physics.
        void Step(int count = 1)
        {
            for (int i = 0; i < count; ++i)
            {
                // The push has to come before the physics to count in the same step. The other way
                // round, five steps would integrate only four pushes, giving 0.4 m/s instead of
                // 0.5.
                GetFixedBehaviourManager().Update();
                manager->FixedUpdate();
            }
        }

        /// A weightless body with a constant force pushing along +x.
        ConstantForce* Pushed(const char* name)
        {
            Fenra::GameObject& gameObject = NewObject(name, Vector3f(0.0f, 10.0f, 0.0f));
            Rigidbody* body = Add<Rigidbody>(gameObject);
            // Gravity would add speed along y, which the test of the turned body expects to stay
            // at zero.
            body->SetUseGravity(false);
            ConstantForce* push = Add<ConstantForce>(gameObject);
            push->SetForce(Vector3f(5.0f, 0.0f, 0.0f));
            return push;
        }

        static Rigidbody* BodyOf(const ConstantForce* push) { return push->GetGameObject()->GetComponent<Rigidbody>(); }
    };
} // namespace

TEST_F(ConstantForceTest, PushesWithTheFourVectorsInOrderAndForceMode)
{
    // Made without a game object, which is enough here because PushBody uses only the four
    // vectors. The test therefore deletes it itself at the end.
    ConstantForce* push = ObjectTest::Create<ConstantForce>(ConstantForce::kClassID);
    push->Reset();
    push->SetForce(Vector3f(1.0f, 2.0f, 3.0f));
    push->SetRelativeForce(Vector3f(4.0f, 5.0f, 6.0f));
    push->SetTorque(Vector3f(7.0f, 8.0f, 9.0f));
    push->SetRelativeTorque(Vector3f(0.0f, 5.0f, 0.0f));
    ConstantForceSpyBody spy;
    push->PushBody(spy);
    EXPECT_EQ(spy.calls, (std::vector<std::string>{"force(1,2,3) mode 0", "relativeForce(4,5,6) mode 0",
                                                   "torque(7,8,9) mode 0", "relativeTorque(0,5,0) mode 0"}));
    EXPECT_EQ(push->GetRelativeTorque(), Vector3f(0.0f, 5.0f, 0.0f));

    push->Reset();
    EXPECT_EQ(push->GetForce(), Vector3f(0.0f, 0.0f, 0.0f));
    EXPECT_EQ(push->GetRelativeForce(), Vector3f(0.0f, 0.0f, 0.0f));
    EXPECT_EQ(push->GetTorque(), Vector3f(0.0f, 0.0f, 0.0f));
    EXPECT_EQ(push->GetRelativeTorque(), Vector3f(0.0f, 0.0f, 0.0f));
    Object::DeleteWithAllocator(push);
}

TEST_F(ConstantForceTest, ARelativeForceFollowsTheBodysTurn)
{
    ConstantForce* push = Pushed("Turned");
    // The force set by Pushed already points along +x, the direction the turned force should take.
    // Left in, it would satisfy the check on x by itself.
    push->SetForce(Vector3f(0.0f, 0.0f, 0.0f));
    push->SetRelativeForce(Vector3f(0.0f, 0.0f, 1.0f));
    // A quarter turn about y carries the body's own +z onto the world's +x, so (0, 0, 1) pushes as
    // (1, 0, 0).
    push->GetGameObject()->GetComponent<Transform>()->SetRotation(
        AxisAngleToQuaternion(Vector3f(0.0f, 1.0f, 0.0f), 3.14159265f * 0.5f));
    Step(10);
    const Vector3f velocity = BodyOf(push)->GetVelocity();
    // Ten steps of 1 N on 1 kg give about 0.2 m/s, well over this bound.
    EXPECT_GT(velocity.x, 0.1f);
    EXPECT_NEAR(velocity.y, 0.0f, 1e-4f);
    EXPECT_NEAR(velocity.z, 0.0f, 1e-4f);
}

TEST_F(ConstantForceTest, AppliesEachStepOnlyWhileEnabledActiveAndOnASimulatedBody)
{
    struct Case
    {
        const char* name;
        // A plain function pointer: the lambdas below capture nothing and reach the body through
        // the component they are given.
        void (*prepare)(ConstantForce&);
        bool moves;
    };
    const Case cases[] = {
        {"enabled", [](ConstantForce&) {}, true},
        {"disabled", [](ConstantForce& push) { push.SetEnabled(false); }, false},
        {"inactive object", [](ConstantForce& push) { push.GetGameObject()->Deactivate(DeactivateMode::Normal); },
         false},
        {"kinematic body", [](ConstantForce& push) { BodyOf(&push)->SetIsKinematic(true); }, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ConstantForce* push = Pushed(c.name);
        c.prepare(*push);
        Step(5);
        // One step of 5 N on a 1 kg body gives 0.1 m/s; five give 0.5.
        const float speed = BodyOf(push)->GetVelocity().x;
        if (c.moves)
            EXPECT_NEAR(speed, 0.5f, 1e-3f);
        else
            EXPECT_EQ(speed, 0.0f);
        // Clears the world so that the next case does not share it with this body; each is placed
        // at the same point.
        DestroyObjects();
    }
}

TEST_F(ConstantForceTest, DoesNothingOnceItsBodyIsDestroyed)
{
    ConstantForce* push = Pushed("Bodiless");
    // Past the requirement check, as when a script's destroy call goes through.
    ASSERT_TRUE(DestroyObjectOrComponent(BodyOf(push), true));
    ASSERT_EQ(push->GetGameObject()->GetComponent<Rigidbody>(), nullptr);
    // Recording starts after the body is destroyed, so only messages from the steps are counted.
    ScopedLogRecorder log;
    Step(3);
    EXPECT_EQ(CountErrors(log), 0);
    // Still being listed shows that the steps did reach FixedUpdate and that it coped with the
    // missing body.
    EXPECT_TRUE(push->IsAddedToManager());
}

TEST_F(ConstantForceTest, TheFileFormIsTheBehaviourThenTheFourVectorsAndRoundTrips)
{
    ConstantForce* push = Pushed("Saved");
    push->SetRelativeTorque(Vector3f(0.0f, 5.0f, 0.0f));
    std::vector<std::string> fields;
    const ObjectTest::RecordingTransfer described = ObjectTest::DescribeFields(*push);
    for (const auto& field : described.fields)
        fields.push_back(field.name);
    // Guards the step back by four from the end. Only the last four names are compared, so the
    // base class may have any fields before them.
    ASSERT_GE(fields.size(), 4u);
    EXPECT_EQ(std::vector<std::string>(fields.end() - 4, fields.end()),
              (std::vector<std::string>{"m_Force", "m_RelativeForce", "m_Torque", "m_RelativeTorque"}));
    const std::vector<uint8_t> bytes = SerializeTest::WriteValue(*push);
    ConstantForce* copy = ObjectTest::Create<ConstantForce>(ConstantForce::kClassID);
    ASSERT_TRUE(SerializeTest::ReadValue(*copy, bytes));
    // Comparing the bytes covers all serialized fields, including those the two checks below do
    // not name.
    EXPECT_EQ(SerializeTest::WriteValue(*copy), bytes);
    EXPECT_EQ(copy->GetForce(), Vector3f(5.0f, 0.0f, 0.0f));
    EXPECT_EQ(copy->GetRelativeTorque(), Vector3f(0.0f, 5.0f, 0.0f));
    Object::DeleteWithAllocator(copy);
}
